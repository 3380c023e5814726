# Build for the browser: WebAssembly for WASI, with Debian's clang 16 and its
# wasm32 WASI libraries (clang-16, lld-16, wasi-libc, libc++-16-dev-wasm32,
# libc++abi-16-dev-wasm32, libclang-rt-16-dev-wasm32). `make web` builds the
# page's module with it, the target korvelan_web of web/CMakeLists.txt:
#   cmake -S . -B build-web/module -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DKORVELAN_TESTS=OFF
#   cmake --build build-web/module --target korvelan_web
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# CMake has no platform file for WASI: cmake/Platform/WASI.cmake.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# Debian keeps the WASI C++ headers and libraries apart from the C ones,
# where a plain --sysroot finds none of them. WASI's libc++ has no
# exceptions.
set(CMAKE_CXX_FLAGS_INIT
    "-isystem /usr/lib/llvm-16/include/wasm32-wasi/c++/v1 -isystem /usr/include/wasm32-wasi -fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L/usr/lib/llvm-16/lib/wasm32-wasi -L/usr/lib/wasm32-wasi")

# A module is linked whole, with no shared libraries to choose against.
set(KORVELAN_STATIC OFF CACHE BOOL "A WebAssembly module is always linked whole")
