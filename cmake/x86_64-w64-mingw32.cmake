# Cross build of korvelan.exe for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64, the -posix compilers). Everything the compiler
# brings is linked in, so korvelan.exe imports only system DLLs (KERNEL32 and
# the C run-time) and needs nothing beside it. Test programs run under wine;
# CTest puts the emulator in front of every target it starts.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# libstdc++, libgcc and winpthread linked in: no libstdc++-6.dll,
# libgcc_s_seh-1.dll or libwinpthread-1.dll to ship. No link time in the
# program's header, so that the same sources give the same korvelan.exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under wine (scripts/wine.sh: no display, no Mono or Gecko
# installers), with its prefix inside the build folder, not in the home
# folder. `make test-windows` sets the prefix up before the tests.
# The Makefile reads the prefix from the cache.
set(KORVELAN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "wine's prefix for the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine.sh ${KORVELAN_WINE_PREFIX})
