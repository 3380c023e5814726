#!/usr/bin/env bash
# Prints korvelan's version, the one place it is set: the project version in
# CMakeLists.txt. File names and package fields take it from here.
#   scripts/version.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd -P)
version=$(sed -n 's/^project(korvelan VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
if [ -z "$version" ]; then
    echo "no project version in $top/CMakeLists.txt" >&2
    exit 1
fi
echo "$version"
