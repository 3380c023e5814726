# Cross build for 64-bit ARM Linux (Debian's g++-aarch64-linux-gnu), whose
# `long double` has a 113-bit significand: the platform where the software
# extended format has to stand on its own. Test programs run under user-mode
# qemu; CTest puts the emulator in front of every target it starts.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The cross toolchain's C library and libstdc++ live in /usr/aarch64-linux-gnu;
# the program links against them.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)

# At run time every shared library, the loader included, comes from Debian's
# arm64 multiarch packages in their usual places (libc6:arm64, libstdc++6:arm64,
# and libmpfr6:arm64 which the MPFR tests need), hence "-L /". The usual
# "-L /usr/aarch64-linux-gnu" would take the loader from the cross tree while
# the loader finds libc.so.6 of the multiarch package first: two builds of the
# C library in one process, and every fork() in the guest then hangs.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# Libraries and headers only for the target; programs (the build's own tools)
# from the host. "/" in the root path reaches Debian's multiarch arm64
# packages (libmpfr-dev:arm64 lands in /usr/lib/aarch64-linux-gnu).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config, if a module asks it, describes the arm64 packages.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
