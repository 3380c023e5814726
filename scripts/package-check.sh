#!/usr/bin/env bash
# The package phase of `make test`: builds every release artefact with
# scripts/package.sh and checks each as a user meets it, on the default
# answers (six empty lines), whose file must be the golden one:
#   - lintian on both Debian packages: no error, no warning;
#   - the package of this machine built alone (package.sh --native) the same,
#     byte for byte, as the release's;
#   - as root, the amd64 package installed with apt-get, korvelan run from
#     the PATH and its manual page found by `man -w`, then purged, leaving
#     none of its files or folders behind (skipped, with a message, when not
#     run as root);
#   - the arm64 package's program under qemu-aarch64, and its manual page
#     naming the project version;
#   - both Linux archives unpacked and their programs run (aarch64 under qemu),
#     every path that their README lists there;
#   - the Windows zip unpacked: what its README.txt lists is what it holds,
#     no bash script; its text files in CR LF; its KORVELAN.doc names no
#     /usr/local path and no script; korvelan.exe run under wine;
#   - the source archive unpacked in an empty folder and built and run with
#     `make run`, without git; then `make package` there, a second build from
#     scratch in other folders, must give every artefact byte for byte.
#   scripts/package-check.sh BUILD_PREFIX DIST
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: scripts/package-check.sh BUILD_PREFIX DIST" >&2
    exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd -P)
build_prefix=$(realpath -m "$1")
dist=$(realpath -m "$2")
version=$("$top/scripts/version.sh")
golden=$top/tests/e2e/golden/default.pov
check=$build_prefix-check
rm -rf "$check"
mkdir -p "$check"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# run_default WHAT COMMAND...: runs COMMAND on the default answers in an
# empty folder of its own; the file it writes must be the golden one.
run_default() {
    local what=$1
    shift
    local dir
    dir=$(mktemp -d "$check/run.XXXX")
    if (cd "$dir" && printf '\n\n\n\n\n\n' | "$@" > console.txt 2>&1) &&
       cmp -s "$dir/twist.pov" "$golden"; then
        echo "ok: $what writes the default file"
    else
        fail "$what: the default file is missing or differs; the console said:"
        cat "$dir/console.txt"
    fi
}

"$top/scripts/package.sh" "$build_prefix" "$dist"
deb_amd64=$dist/korvelan_${version}_amd64.deb
deb_arm64=$dist/korvelan_${version}_arm64.deb

echo "--- lintian"
if lintian --fail-on error,warning --display-info "$deb_amd64" "$deb_arm64" \
       > "$check/lintian.txt" 2>&1; then
    lintian_status=0
else
    lintian_status=$?
fi
grep -v '^running with root privileges' "$check/lintian.txt" || true
if [ $lintian_status -eq 0 ]; then
    echo "ok: lintian reports no error and no warning"
else
    fail "lintian reports errors or warnings (status $lintian_status)"
fi

echo "--- the package of this machine alone, with its own compiler"
# `make package-native` builds the same package as the release does for this
# machine: the same bytes as its artefact in DIST.
if "$top/scripts/package.sh" --native "$build_prefix" "$check/native" > "$check/native.txt" 2>&1; then
    made=$(sed -n 's/^package: \(\/.*\)$/\1/p' "$check/native.txt" | tail -n 1)
    if [ -n "$made" ] && [ -f "$made" ] && cmp -s "$made" "$dist/$(basename "$made")"; then
        echo "ok: the native $(basename "$made") is the release's, byte for byte"
    else
        fail "the native package '${made:-none}' is not the release's $(basename "${made:-none}")"
    fi
else
    fail "package.sh --native; it said:"
    cat "$check/native.txt"
fi

echo "--- the amd64 package installed"
status() { dpkg-query -W -f='${Status}' korvelan 2>/dev/null || true; }
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package needs root (make test runs as root in CI)"
elif [ -n "$(status)" ] && [ "$(status)" != "unknown ok not-installed" ]; then
    fail "a korvelan package is on this system already ($(status)); it is left alone"
elif [ -e /usr/bin/korvelan ]; then
    fail "/usr/bin/korvelan exists already, not from a package; it is left alone"
else
    if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
             "$deb_amd64" > "$check/apt.txt" 2>&1; then
        fail "apt-get install of $deb_amd64; it said:"
        cat "$check/apt.txt"
    fi
    mapfile -t installed < <(dpkg-query -L korvelan 2>/dev/null)
    echo "installed: ${#installed[@]} paths"
    if [ "$(command -v korvelan)" = /usr/bin/korvelan ]; then
        run_default "korvelan from the PATH" korvelan
    else
        fail "korvelan is not /usr/bin/korvelan on the PATH"
    fi
    page=$(man -w korvelan 2>&1 || true)
    if [ "$page" = /usr/share/man/man1/korvelan.1.gz ]; then
        echo "ok: man -w korvelan finds $page"
    else
        fail "man -w korvelan: $page"
    fi
    if ! DEBIAN_FRONTEND=noninteractive apt-get purge -y -q korvelan > "$check/apt.txt" 2>&1; then
        fail "apt-get purge korvelan; it said:"
        cat "$check/apt.txt"
    fi
    if [ -n "$(status)" ] && [ "$(status)" != "unknown ok not-installed" ]; then
        fail "after the purge the package is still known: $(status)"
    fi
    # Shared folders such as /usr/share/man/man1 stay; korvelan's own go.
    left=()
    for path in "${installed[@]}"; do
        if [ -e "$path" ] && { [ ! -d "$path" ] || [[ "$path" == *korvelan* ]]; }; then
            left+=("$path")
        fi
    done
    if [ ${#left[@]} -eq 0 ]; then
        echo "ok: the purge left none of the package's ${#installed[@]} paths behind"
    else
        fail "left behind after the purge: ${left[*]}"
    fi
fi

echo "--- the arm64 package and the Linux archives"
dpkg-deb -x "$deb_arm64" "$check/deb-arm64"
run_default "the arm64 package's korvelan under qemu" qemu-aarch64 "$check/deb-arm64/usr/bin/korvelan"
# The manual page's header names the version; it is written by hand, so a
# new project version that it misses shows here.
if ! zcat "$check/deb-arm64/usr/share/man/man1/korvelan.1.gz" | grep -q "^\.TH .*\"korvelan $version\""; then
    fail "the manual page's .TH line does not name korvelan $version, the project version"
fi
for machine in x86_64 aarch64; do
    name=korvelan-$version-linux-$machine
    mkdir -p "$check/tar-$machine"
    tar -C "$check/tar-$machine" -xzf "$dist/$name.tar.gz"
    runner=()
    if [ "$machine" = aarch64 ]; then
        runner=(qemu-aarch64)
    fi
    run_default "$name/bin/korvelan" "${runner[@]}" "$check/tar-$machine/$name/bin/korvelan"
    # The README's list of what the folder holds: lines "    bin/..." or
    # "    share/...".
    listed=$(awk '/^    (bin|share)\// { print $1 }' "$check/tar-$machine/$name/README" 2>/dev/null || true)
    missing=0
    for path in $listed; do
        [ -e "$check/tar-$machine/$name/$path" ] || { fail "$name/README lists $path, which is not there"; missing=1; }
    done
    if [ -z "$listed" ]; then
        fail "$name/README is missing or lists no file"
    elif [ $missing -eq 0 ]; then
        echo "ok: $name holds the $(echo "$listed" | wc -l) paths its README lists"
    fi
done

echo "--- the Windows zip"
name=korvelan-$version-windows-x86_64
unzip -q "$dist/$name.zip" -d "$check/zip"
for text in KORVELAN.doc LICENSE.txt README.txt; do
    if [ ! -s "$check/zip/$name/$text" ] || grep -qv $'\r$' "$check/zip/$name/$text"; then
        fail "$name/$text is missing or has lines without CR LF"
    fi
done
# README.txt lists the folder's contents under "What is in this folder", one
# name at the start of each line indented by four.
listed=$(tr -d '\r' < "$check/zip/$name/README.txt" |
         awk '/^What is in this folder/ { on = 1 } on && /^    [^ ]/ { print $1 }' | sort)
held=$(cd "$check/zip/$name" && ls -A | sort)
if [ -n "$listed" ] && [ "$listed" = "$held" ]; then
    echo "ok: $name holds what its README.txt lists: $(echo $held)"
else
    fail "$name/README.txt lists $(echo $listed), the folder holds $(echo $held)"
fi
scripts=$(cd "$check/zip" && find . -name '*.sh')
[ -z "$scripts" ] || fail "the zip holds bash scripts: $scripts"
# Windows has no /usr/local, and the scripts are not there.
if grep -n -e /usr/local -e '[a-z]\.sh\b' "$check/zip/$name/KORVELAN.doc"; then
    fail "$name/KORVELAN.doc names a /usr/local path or a script (the lines above)"
elif ! grep -q '^ON WINDOWS'$'\r''$' "$check/zip/$name/KORVELAN.doc"; then
    fail "$name/KORVELAN.doc has lost its part ON WINDOWS"
elif [ -z "$scripts" ]; then
    echo "ok: no bash script in the zip, and its KORVELAN.doc names none and no /usr/local path"
fi
prefix=$check/wine-prefix
"$top/scripts/wine-server.sh" start "$prefix" > /dev/null 2>&1
run_default "$name/korvelan.exe under wine" "$top/scripts/wine.sh" "$prefix" "$check/zip/$name/korvelan.exe"
"$top/scripts/wine-server.sh" stop "$prefix"

echo "--- the source archive, built without git"
source=$check/source
mkdir -p "$source"
tar -C "$source" -xzf "$dist/korvelan-$version.tar.gz"
unpacked=$source/korvelan-$version
# The make of this phase passes its variables on; the unpacked tree's make
# must see none of them.
clean_make=(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MAKEOVERRIDES make --no-print-directory -C "$unpacked")
if [ -e "$unpacked/.git" ]; then
    fail "the source archive holds .git"
fi
rm -f "$unpacked/twist.pov"
if printf '\n\n\n\n\n\n' | "${clean_make[@]}" run > "$check/source-run.txt" 2>&1 &&
   cmp -s "$unpacked/twist.pov" "$golden"; then
    echo "ok: make run in the unpacked source archive writes the default file"
else
    fail "make run in the unpacked source archive; it said:"
    cat "$check/source-run.txt"
fi

echo "--- a second build from the source archive, compared byte for byte"
if "${clean_make[@]}" package > "$check/second-build.txt" 2>&1; then
    for file in $(awk '{ print $2 }' "$dist/SHA256SUMS") SHA256SUMS; do
        if cmp "$dist/$file" "$unpacked/dist/$file"; then
            echo "ok: $file is the same"
        else
            fail "$file differs in the second build"
        fi
    done
else
    fail "make package in the unpacked source archive; it said:"
    cat "$check/second-build.txt"
fi

echo "--- the artefacts"
(cd "$dist" && ls -l --time-style=+ korvelan[_-]* SHA256SUMS)
if [ $failures -ne 0 ]; then
    echo "$failures package checks failed"
    exit 1
fi
