# What CMake needs to know of WASI, for which it has no platform file of its
# own (cmake/wasm32-wasi.cmake puts this folder on CMAKE_MODULE_PATH): a
# program is a WebAssembly module, .wasm, linked whole.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
