#!/usr/bin/env bash
# Makes docs/twist-animation.gif, the README's animation: the default object
# with its twists growing from none to two turns, made by
# examples/twist-animation.sh small and with few colours, so that the file
# stays small.
#
# usage: docs/make-animation.sh [KORVELAN]
#   KORVELAN defaults to build/src/app/korvelan (built by `make run`).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
korvelan=$(realpath -- "${1:-$top/build/src/app/korvelan}")
[ -x "$korvelan" ] || { echo "no korvelan at $korvelan: run 'make run' first" >&2; exit 1; }
command -v convert > /dev/null || { echo "ImageMagick's convert is missing: scripts/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
KORVELAN=$korvelan "$top/examples/twist-animation.sh" --dir "$work" --size 150x200 --colors 24 > /dev/null
cp "$work/twist-animation.gif" "$top/docs/twist-animation.gif"
echo "wrote $top/docs/twist-animation.gif"
