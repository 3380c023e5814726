#!/usr/bin/env bash
# `make run` with no test library visible: from an empty folder, the
# project's Makefile configures and builds the program in a build folder of
# its own and starts it; Enter at every question must write the default file.
# CMake must not have configured the tests, and must have said why. Then
# `make install` with PREFIX and DESTDIR must stage the stripped program, the
# manual page and the documents naming the installed folders, and the
# examples; `make uninstall` must remove all of it. All of it happens in a
# folder whose path holds spaces, a quote, brackets, `*` and `?`, and make
# is started from there with -f, so the Makefile must quote every path and
# take its own files from its own folder. A second install under a prefix
# with such characters, beside a file of the user's, is removed again by
# `make uninstall`, which must leave the user's file.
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
work="$work/a [spaced] 'odd' *? folder"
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
grep -q "GoogleTest not found: the program is built without its tests" run.log ||
    fail "configuring did not say that the tests are left out"
# A user who only builds the program is not sent to the developers' checks.
! grep -n "make test" run.log || fail "make run's notice sends the user to make test"
grep -q "KORVELAN_TESTS:BOOL=OFF" build/CMakeCache.txt || fail "the tests are configured"
[ ! -e build/tests ] || fail "a tests folder was configured"
grep -q "^\[ KORVELAN V1.0 \]$" run.log || fail "no banner"
grep -q "^POV data file twist.pov created.$" run.log || fail "no success message"
cmp -s twist.pov "$golden" || fail "twist.pov differs from $golden"
status=0
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -f "$source_dir/Makefile" install \
    BUILD="$work/build" JOBS=2 PREFIX=/usr DESTDIR="$work/stage" > install.log 2>&1 ||
    status=$?
[ "$status" -eq 0 ] || { cat install.log >&2; fail "make install ended with status $status"; }
prefix=$work/stage/usr
for file in bin/korvelan share/man/man1/korvelan.1 share/doc/korvelan/KORVELAN.doc \
    share/doc/korvelan/LICENSE share/korvelan/examples/twist_scene.pov \
    share/korvelan/examples/twist_frame.inc share/korvelan/examples/README.md \
    share/korvelan/examples/render-twist.sh share/korvelan/examples/twist-animation.sh; do
    [ -s "$prefix/$file" ] || fail "make install left out $file"
done
for program in bin/korvelan share/korvelan/examples/render-twist.sh \
    share/korvelan/examples/twist-animation.sh; do
    [ -x "$prefix/$program" ] || fail "the installed $program cannot be run"
done
if command -v readelf > /dev/null; then
    ! readelf -S "$prefix/bin/korvelan" | grep -q -e '\.debug_' -e '\.symtab' ||
        fail "the installed korvelan is not stripped"
fi
printf '\n\n\n\n\n\n' | "$prefix/bin/korvelan" > installed.log 2>&1 || fail "the installed korvelan failed"
cmp -s twist.pov "$golden" || fail "the installed korvelan wrote another twist.pov"
installed_size=$(wc -c < "$prefix/bin/korvelan")

# The installed manual page and KORVELAN.doc name the folders of this install,
# not those of the default prefix; KORVELAN.doc keeps its CR LF line ends.
page=$prefix/share/man/man1/korvelan.1
manual=$prefix/share/doc/korvelan/KORVELAN.doc
for document in "$page" "$manual"; do
    ! grep -n /usr/local "$document" || fail "${document#"$work"/} names /usr/local"
    grep -q /usr/share/korvelan/examples "$document" ||
        fail "${document#"$work"/} does not name /usr/share/korvelan/examples"
done
grep -q "/usr/share/doc/korvelan/KORVELAN\.doc" "$page" ||
    fail "the manual page does not name /usr/share/doc/korvelan/KORVELAN.doc"
[ "$(grep -c $'\r$' "$manual")" -eq "$(wc -l < "$manual")" ] ||
    fail "the installed KORVELAN.doc has lines without CR LF"

# `make uninstall` with the same DESTDIR removes every file of the install and
# korvelan's own folders, and nothing else: a file of another program stays.
mkdir -p "$prefix/share/doc/other"
echo other > "$prefix/share/doc/other/README"
status=0
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -f "$source_dir/Makefile" uninstall \
    BUILD="$work/build" DESTDIR="$work/stage" > uninstall.log 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat uninstall.log >&2; fail "make uninstall ended with status $status"; }
left=$(cd "$work/stage" && find . \( \( -type f ! -path ./usr/share/doc/other/README \) -o -name '*korvelan*' \) -print)
[ -z "$left" ] || fail "make uninstall left: $left"
[ -f "$prefix/share/doc/other/README" ] || fail "make uninstall removed another program's file"
# An install under a prefix of odd characters, beside a program of the
# user's in its bin folder: `make uninstall` removes the install's files and
# korvelan's own folders, and takes no character as a pattern.
prefix="$work/apps [v1] *? 'x'/korvelan"
mkdir -p -- "$prefix/bin"
echo mine > "$prefix/bin/mytool"
status=0
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -f "$source_dir/Makefile" install \
    BUILD="$work/build" JOBS=2 PREFIX="$prefix" > install.log 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat install.log >&2; fail "make install under '$prefix' ended with status $status"; }
[ -x "$prefix/bin/korvelan" ] || fail "make install under '$prefix' left out bin/korvelan"
status=0
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -f "$source_dir/Makefile" uninstall \
    BUILD="$work/build" PREFIX="$prefix" > uninstall.log 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat uninstall.log >&2; fail "make uninstall under '$prefix' ended with status $status"; }
[ "$(cat -- "$prefix/bin/mytool" 2>&1)" = mine ] || fail "make uninstall removed the user's bin/mytool"
left=$(cd -- "$prefix" && find . \( \( -type f ! -path ./bin/mytool \) -o -name '*korvelan*' \) -print)
[ -z "$left" ] || fail "make uninstall under '$prefix' left: $left"
# From any folder, the Makefile's toolchain files are its own.
(cd / && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -n -f "$source_dir/Makefile" test-asan \
    BUILD="$work/build" > "$work/dry-run.log" 2>&1) || fail "make -n test-asan from / failed"
# The Makefile gives each path in single quotes, a quote in it as '\''.
grep -qF -- "${source_dir//\'/\'\\\'\'}/cmake/sanitize.cmake" dry-run.log ||
    fail "make -f from another folder does not name the project's own cmake/sanitize.cmake"
# `make run` where GoogleTest is found but a tool of the tests is not (GNU
# MPFR's header, hidden from CMake): the tests are configured, and the missing
# tool must not show as a CMake warning before the program's banner.
status=0
printf '\n\n\n\n\n\n' |
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL "$make" -f "$source_dir/Makefile" run \
        BUILD="$work/build-tests-found" JOBS=2 CMAKE_FLAGS=-DCMAKE_IGNORE_PATH=/usr/include \
        > run.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "make run with GoogleTest found ended with status $status"
grep -q "KORVELAN_TESTS:BOOL=ON" build-tests-found/CMakeCache.txt ||
    fail "GoogleTest was not found, so the tests' tool checks did not run"
grep -q "MPFR_INCLUDE_DIR:PATH=MPFR_INCLUDE_DIR-NOTFOUND" build-tests-found/CMakeCache.txt ||
    fail "GNU MPFR's header was found; the missing tool is not shown"
! grep -n -A3 "CMake Warning" run.log || fail "make run showed a CMake warning (above)"
grep -q "^POV data file twist.pov created.$" run.log || fail "no success message"

echo "PASS: make run built and ran korvelan without the test libraries, and without a warning for a test tool; make install staged it, make uninstall removed it"
echo "installed program: $installed_size bytes, built: $(wc -c < build/src/app/korvelan) bytes"
