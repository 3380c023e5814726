# Native build of the whole project and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang). Any report ends the program at once, so a
# test that provokes one fails.
#   cmake -S . -B build-asan -DCMAKE_TOOLCHAIN_FILE=cmake/sanitize.cmake
set(CMAKE_C_COMPILER clang)
# Tests that build the program with the machine's compiler leave this build out.
set(KORVELAN_SANITIZERS ON)
set(CMAKE_CXX_COMPILER clang++)

set(sanitize_flags "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "${sanitize_flags}")
set(CMAKE_CXX_FLAGS_INIT "${sanitize_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${sanitize_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${sanitize_flags}")
