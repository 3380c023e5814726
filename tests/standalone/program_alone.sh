#!/usr/bin/env bash
# `make run` with no test library visible: from an empty folder, the
# project's Makefile configures and builds the program in a build folder of
# its own and starts it; Enter at every question must write the default file.
# CMake must not have configured the tests, and must have said why. Then
# `make install` with PREFIX and DESTDIR must stage the stripped program, the
# manual page, the documents and the examples.
#   usage: program_alone.sh MAKE SOURCE_DIR WORK_DIR DEFAULT_GOLDEN
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 MAKE SOURCE_DIR WORK_DIR DEFAULT_GOLDEN" >&2; exit 2; }
make=$1
source_dir=$(realpath -- "$2")
work=$3
golden=$(realpath -- "$4")

fail() {
    echo "FAIL: $*" >&2
    [ -f run.log ] && { echo "--- make run said:" >&2; tail -n 30 run.log >&2; }
    exit 1
}

rm -rf -- "$work"
mkdir -p -- "$work"
cd -- "$work"
work=$(pwd)

# A make started by CTest under `make test` would take the outer make's
# variables and job server; this one starts afresh.
status=0
printf '\n\n\n\n\n\n' |
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -f "$source_dir/Makefile" run \
        BUILD="$work/build" JOBS=2 \
        CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
        > run.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "make run ended with status $status"
grep -q "GoogleTest not found, the tests are not built" run.log ||
    fail "configuring did not say that the tests are left out"
grep -q "KORVELAN_TESTS:BOOL=OFF" build/CMakeCache.txt || fail "the tests are configured"
[ ! -e build/tests ] || fail "a tests folder was configured"
grep -q "^\[ KORVELAN V1.0 \]$" run.log || fail "no banner"
grep -q "^POV data file twist.pov created.$" run.log || fail "no success message"
cmp -s twist.pov "$golden" || fail "twist.pov differs from $golden"
status=0
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -f "$source_dir/Makefile" install \
    BUILD="$work/build" JOBS=2 PREFIX=/opt/korvelan DESTDIR="$work/stage" > install.log 2>&1 ||
    status=$?
[ "$status" -eq 0 ] || { cat install.log >&2; fail "make install ended with status $status"; }
prefix=$work/stage/opt/korvelan
for file in bin/korvelan share/man/man1/korvelan.1 share/doc/korvelan/KORVELAN.doc \
    share/doc/korvelan/LICENSE share/korvelan/examples/twist_scene.pov \
    share/korvelan/examples/twist_frame.inc share/korvelan/examples/README.md; do
    [ -s "$prefix/$file" ] || fail "make install left out $file"
done
[ -x "$prefix/bin/korvelan" ] || fail "the installed korvelan cannot be run"
if command -v readelf > /dev/null; then
    ! readelf -S "$prefix/bin/korvelan" | grep -q -e '\.debug_' -e '\.symtab' ||
        fail "the installed korvelan is not stripped"
fi
printf '\n\n\n\n\n\n' | "$prefix/bin/korvelan" > installed.log 2>&1 || fail "the installed korvelan failed"
cmp -s twist.pov "$golden" || fail "the installed korvelan wrote another twist.pov"
echo "PASS: make run built and ran korvelan without the test libraries; make install staged it"
echo "installed program: $(wc -c < "$prefix/bin/korvelan") bytes, built: $(wc -c < build/src/app/korvelan) bytes"
