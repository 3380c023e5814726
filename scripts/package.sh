#!/usr/bin/env bash
# Builds the release artefacts of korvelan into DIST:
#   korvelan_VERSION_amd64.deb, korvelan_VERSION_arm64.deb     Debian packages
#   korvelan-VERSION-linux-x86_64.tar.gz, -linux-aarch64.tar.gz one folder each
#   korvelan-VERSION-windows-x86_64.zip                         korvelan.exe
#   korvelan-VERSION.tar.gz                                     the source
#   SHA256SUMS                                                  over all of them
#   scripts/package.sh BUILD_PREFIX DIST
# With --native, only the package for the machine at hand, built with its own
# compiler: the Debian package where dpkg-deb is found, else the Linux
# archive; it needs cmake, make, a C++ compiler, tar and gzip, and no cross
# compiler, zip or wine:
#   scripts/package.sh --native BUILD_PREFIX DIST
# The programs are built in BUILD_PREFIX-amd64, -arm64 and -windows (-native);
# what each package holds is what `cmake --install` puts into a staging
# folder. The version is the CMake project version. Building the same commit
# again, in any folder, gives the same bytes: every time stamp is the commit's
# time (SOURCE_DATE_EPOCH), archive entries are sorted and owned by root with
# fixed modes, and no build path reaches a program. In an unpacked source
# archive, which has no git, the commit, its time and the list of files come
# from the archive's .source-release and .source-files.
set -euo pipefail
native=false
if [ "${1:-}" = --native ]; then
    native=true
    shift
fi
if [ $# -ne 2 ]; then
    echo "usage: scripts/package.sh [--native] BUILD_PREFIX DIST" >&2
    exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd -P)
build_prefix=$(realpath -m "$1")
dist=$(realpath -m "$2")
jobs=${JOBS:-2}
maintainer="The korvelan authors <korvelan@example.org>"

fail() {
    echo "package: $*" >&2
    exit 1
}

version=$("$top/scripts/version.sh")

# The commit and its time: from git in a checkout (only if this folder is
# the checkout's top, not a folder inside another repository), else from the
# unpacked source archive.
from_git=false
if [ "$(git -C "$top" rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
    from_git=true
    commit=$(git -C "$top" rev-parse HEAD)
    epoch=$(git -C "$top" log -1 --format=%ct)
    if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
        echo "package: warning: changes not committed; the packages are not those of" \
             "commit $commit" >&2
    fi
elif [ -f "$top/.source-release" ] && [ -f "$top/.source-files" ]; then
    commit=$(sed -n 's/^commit=//p' "$top/.source-release")
    epoch=$(sed -n 's/^epoch=//p' "$top/.source-release")
else
    fail "$top is neither a git checkout nor an unpacked source archive"
fi
[[ "$epoch" =~ ^[0-9]+$ ]] || fail "no commit time found"
export SOURCE_DATE_EPOCH=$epoch
export TZ=UTC LC_ALL=C
umask 022

missing=()
tools=(cmake make tar gzip zip dpkg-deb sha256sum aarch64-linux-gnu-g++ x86_64-w64-mingw32-g++-posix)
if $native; then
    tools=(cmake make tar gzip)
fi
for tool in "${tools[@]}"; do
    command -v "$tool" > /dev/null || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]} (scripts/install-deps.sh installs them)"

work=$build_prefix-stage
rm -rf "$work"
mkdir -p "$work" "$dist"
$native || rm -f "$dist"/korvelan[_-]* "$dist/SHA256SUMS"

# A text as one word of the shell: 'it'\''s'.
shell_quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

# Builds the program in DIR (extra CMake options after it). The build paths
# are mapped to "." so that no build's folder is written into a program.
# The flags reach the compiler through the shell, so each path is quoted
# there: a folder may hold blanks.
build() {
    local dir=$1
    shift
    cmake -S "$top" -B "$dir" --log-level=WARNING \
        -DKORVELAN_TESTS=OFF -DKORVELAN_BENCH=OFF \
        "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$(shell_quoted "$top")=. -ffile-prefix-map=$(shell_quoted "$dir")=." \
        "$@"
    MAKEFLAGS=--no-print-directory cmake --build "$dir" -j "$jobs"
}

# Installs the build in DIR for PREFIX into the staging folder DEST (the
# tree under PREFIX is DEST/PREFIX), the program stripped. The install writes
# the documents that name installed paths with PREFIX's
# (cmake/installed-docs.cmake).
stage() {
    local dir=$1 prefix=$2 dest=$3
    DESTDIR=$dest cmake --install "$dir" --prefix "$prefix" --strip > /dev/null
}

# Fixed modes (0755 for folders and for files that anyone may run, 0644 for
# the rest) and the commit's time on everything under DIR.
normalize() {
    local dir=$1
    find "$dir" -type d -exec chmod 0755 {} +
    find "$dir" -type f -perm /111 -exec chmod 0755 {} +
    find "$dir" -type f ! -perm /111 -exec chmod 0644 {} +
    find "$dir" -exec touch -h -d "@$epoch" {} +
}

# A gzip-compressed tar archive OUT of the folder NAME inside DIR.
tar_gz() {
    local dir=$1 name=$2 out=$3
    normalize "$dir/$name"
    tar -C "$dir" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
        --mtime="@$epoch" -cf - "$name" | gzip -9n > "$out"
}

# Text files under DIR get CR LF line ends (those that have them keep them).
crlf() {
    local file
    while IFS= read -r -d '' file; do
        if grep -Iq . "$file"; then
            sed -i 's/\r*$/\r/' "$file"
        fi
    done < <(find "$1" -type f -print0)
}

# The Debian package of ARCH from the tree STAGE installed for /usr: the
# licence as a machine-readable copyright file, a changelog and the manual
# pages compressed (gzip -9n), a control file and the files' checksums.
deb() {
    local arch=$1 stage=$2
    local root=$work/deb-$arch doc
    cp -a "$stage" "$root"
    doc=$root/usr/share/doc/korvelan
    mkdir -p "$doc"
    # The licence is in the copyright file.
    rm -f "$doc/LICENSE"
    {
        echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
        echo "Upstream-Name: korvelan"
        echo "Upstream-Contact: $maintainer"
        echo "Comment: korvelan is linked statically: /usr/bin/korvelan also holds parts"
        echo " of the GNU C library (LGPL-2.1+) and of GCC's C++ run-time library"
        echo " (GPL-3+ with the GCC Runtime Library Exception 3.1), whose licences are"
        echo " in /usr/share/common-licenses."
        echo
        echo "Files: *"
        echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$top/LICENSE")"
        echo "License: Expat"
        sed -n '/^Permission/,$p' "$top/LICENSE" | sed -e 's/^$/./' -e 's/^/ /'
    } > "$doc/copyright"
    {
        echo "korvelan ($version) unstable; urgency=medium"
        echo
        echo "  * korvelan $version."
        echo
        echo " -- $maintainer  $(date -u -R -d "@$epoch")"
    } > "$doc/changelog"
    gzip -9n "$doc/changelog"
    find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
    mkdir -p "$root/usr/share/lintian/overrides"
    cat > "$root/usr/share/lintian/overrides/korvelan" <<'EOF'
# korvelan is linked statically on purpose: it starts about twice as fast as
# when it loads the shared C++ run-time, and the same package installs on
# every Debian or Ubuntu release of its architecture. It is a static
# position-independent executable: an ELF object of the shared type that needs
# no library and no loader, which lintian takes for a shared library without
# its dependency on the C library.
korvelan: shared-library-lacks-prerequisites [usr/bin/korvelan]
EOF
    mkdir -p "$root/DEBIAN"
    (cd "$root" && find usr -type f | sort | xargs md5sum) > "$root/DEBIAN/md5sums"
    # Installed-Size as dpkg-gencontrol counts it: KiB per file, rounded up,
    # and one per folder.
    local size
    size=$(find "$root/usr" \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) |
           awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
    cat > "$root/DEBIAN/control" <<EOF
Package: korvelan
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Section: graphics
Priority: optional
Suggests: povray, povray-includes
Description: writes a POV-Ray scene file of a twisted object
 korvelan asks six questions on the console (the file name, the two names
 to declare, the length, the number of pieces and the number of twists)
 and writes a scene file for the POV-Ray ray tracer. The file declares a
 twisted object: a stack of copies of one piece shape, a sphere stretched
 along X, each turned about the Y axis a little further than the one below
 it. A scene of your own includes the file and places the object by its
 name; an example scene that renders it is included.
EOF
    normalize "$root"
    dpkg-deb --root-owner-group -Zxz --build "$root" "$dist/korvelan_${version}_$arch.deb" > /dev/null
}

# The archive of a Linux build: one folder that holds the tree installed for
# /usr/local, so it runs where it is unpacked or can be copied there; its
# README says how, and that the documents name the /usr/local paths.
linux_tar() {
    local machine=$1 stage=$2
    local name=korvelan-$version-linux-$machine
    mkdir -p "$work/tar-$machine"
    cp -a "$stage/usr/local" "$work/tar-$machine/$name"
    sed -e "s/@VERSION@/$version/g" -e "s/@MACHINE@/$machine/g" "$top/packaging/linux-README.txt" \
        > "$work/tar-$machine/$name/README"
    tar_gz "$work/tar-$machine" "$name" "$dist/$name.tar.gz"
}

echo "package: korvelan $version, commit $commit, SOURCE_DATE_EPOCH=$epoch"

# The package of this machine alone: its Debian architecture from dpkg, its
# archive's name from the kernel's machine name.
if $native; then
    dir=$build_prefix-native
    echo "package: building with the machine's compiler"
    build "$dir"
    if command -v dpkg-deb > /dev/null; then
        arch=$(dpkg --print-architecture 2> /dev/null || true)
        [ -n "$arch" ] || fail "dpkg-deb is there, but dpkg does not name the architecture"
        stage "$dir" /usr "$work/stage-native-usr"
        deb "$arch" "$work/stage-native-usr"
        made=$dist/korvelan_${version}_$arch.deb
    else
        machine=$(uname -m)
        stage "$dir" /usr/local "$work/stage-native-local"
        linux_tar "$machine" "$work/stage-native-local"
        made=$dist/korvelan-$version-linux-$machine.tar.gz
    fi
    echo "package: $made"
    exit 0
fi

# Debian packages and archives for amd64 (x86-64) and arm64 (aarch64).
for arch in amd64 arm64; do
    dir=$build_prefix-$arch
    options=()
    machine=x86_64
    if [ "$arch" = arm64 ]; then
        options=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake")
        machine=aarch64
    fi
    echo "package: building for $arch"
    build "$dir" "${options[@]}"
    stage "$dir" /usr "$work/stage-$arch-usr"
    deb "$arch" "$work/stage-$arch-usr"
    stage "$dir" /usr/local "$work/stage-$arch-local"
    linux_tar "$machine" "$work/stage-$arch-local"
done

# Windows: korvelan.exe, the documents and the examples in one folder, text
# with CR LF line ends, files without an extension named .txt, and a short
# text on running it. Manual pages and the bash scripts have no use there;
# its KORVELAN.doc is the reference's Windows form
# (packaging/KORVELAN-windows.doc, made by scripts/make-manual.sh).
echo "package: building for Windows"
dir=$build_prefix-windows
build "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/x86_64-w64-mingw32.cmake"
stage "$dir" /usr/local "$work/stage-windows"
name=korvelan-$version-windows-x86_64
from=$work/stage-windows/usr/local
root=$work/zip/$name
mkdir -p "$root"
cp -a "$from/bin/." "$from/share/doc/korvelan/." "$from/share/korvelan/." "$root/"
find "$root" -name '*.sh' -delete
cp "$top/packaging/KORVELAN-windows.doc" "$root/KORVELAN.doc"
sed "s/@VERSION@/$version/g" "$top/packaging/windows-README.txt" > "$root/README.txt"
for file in "$root"/*; do
    if [ -f "$file" ] && [[ "$(basename "$file")" != *.* ]]; then
        mv "$file" "$file.txt"
    fi
done
crlf "$root"
normalize "$root"
(cd "$work/zip" && find "$name" -type f | sort | zip -X -D -9 -q "$dist/$name.zip" -@)

# The source: the files git tracks (or the unpacked archive's list), and the
# commit, its time and that list for a rebuild without git.
echo "package: source archive"
name=korvelan-$version
root=$work/source/$name
mkdir -p "$root"
if $from_git; then
    files=$(git -C "$top" ls-files)
else
    files=$(grep -v -e '^\.source-files$' -e '^\.source-release$' "$top/.source-files")
fi
(cd "$top" && printf '%s\n' "$files" | tar --verbatim-files-from -T - -cf -) | tar -C "$root" -xf -
printf 'commit=%s\nepoch=%s\n' "$commit" "$epoch" > "$root/.source-release"
printf '%s\n.source-files\n.source-release\n' "$files" | sort > "$root/.source-files"
tar_gz "$work/source" "$name" "$dist/$name.tar.gz"

cd "$dist"
sha256sum "korvelan_${version}_amd64.deb" "korvelan_${version}_arm64.deb" \
    "korvelan-$version-linux-x86_64.tar.gz" "korvelan-$version-linux-aarch64.tar.gz" \
    "korvelan-$version-windows-x86_64.zip" "korvelan-$version.tar.gz" > SHA256SUMS
echo "package: the artefacts in $dist:"
ls -l --time-style=+ "$dist" | tail -n +2
