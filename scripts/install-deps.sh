#!/usr/bin/env bash
# Installs the Debian packages the build and the checks need, when they are missing.
# Runs apt-get only as root and only for packages that are not installed yet.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libmpfr-dev)
# The aarch64 build under qemu: the cross compiler, and Debian's arm64
# multiarch packages for MPFR and for the run-time libraries qemu loads.
# The sanitizer build and the fuzzers: clang with its runtime libraries.
packages+=(g++-aarch64-linux-gnu qemu-user libmpfr-dev:arm64 libgmp-dev:arm64)
packages+=(libc6:arm64 libstdc++6:arm64)
packages+=(clang libclang-rt-14-dev)
# The Windows build, korvelan.exe, and its checks under wine: the mingw-w64
# compiler with POSIX threads (the -posix compilers) and 64-bit wine.
packages+=(g++-mingw-w64-x86-64-posix wine wine64)
# The render checks: POV-Ray and its include files (shapes.inc declares Sphere);
# ImageMagick and a font for the labels of the gallery and the animation's GIF.
packages+=(povray povray-includes imagemagick fonts-dejavu-core)
# The lint of the manual page, python3 for the check of the documents against
# the program, and pandoc, which makes the reference's forms from its source
# (scripts/make-manual.sh) and reads the Markdown documents for the check.
packages+=(mandoc groff-base python3 pandoc)
# The packages of `make package` and their checks: zip, lintian, and man-db
# for `man -w` on the installed manual page (dpkg-deb and tar are in every
# Debian).
packages+=(zip unzip lintian man-db)
# The page (`make web`, test-web): clang 16 for the WebAssembly module with
# the wasm32 WASI C and C++ libraries, and Chromium for the page's checks;
# node and npm for the page's JavaScript, unless the machine has its own.
packages+=(clang-16 lld-16 wasi-libc libc++-16-dev-wasm32 libc++abi-16-dev-wasm32)
packages+=(libclang-rt-16-dev-wasm32 chromium)
# The page's checks in a second engine: Firefox on a virtual X display.
packages+=(firefox-esr xvfb xauth)
command -v node > /dev/null || packages+=(nodejs)
command -v npm > /dev/null || packages+=(npm)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
    exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' &&
   ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
