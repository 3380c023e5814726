# Native build for the libFuzzer targets (clang 14): the program's code is
# instrumented for coverage and checked by ASan and UBSan; only the fuzz
# targets link the libFuzzer driver (-fsanitize=fuzzer, see tests/fuzz).
#   scripts/fuzz.sh build-fuzz 60
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)

set(fuzz_flags "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "${fuzz_flags}")
set(CMAKE_CXX_FLAGS_INIT "${fuzz_flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fsanitize=address,undefined")
