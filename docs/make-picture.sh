#!/usr/bin/env bash
# Makes docs/twisted-object.png, the README's picture: korvelan writes the
# default job (Enter at all six questions) and POV-Ray renders it through
# examples/twist_scene.pov and examples/twist_frame.inc.
#
# usage: docs/make-picture.sh [KORVELAN]
#   KORVELAN defaults to build/src/app/korvelan (built by `make run`).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
korvelan=$(realpath -- "${1:-$top/build/src/app/korvelan}")
picture=$top/docs/twisted-object.png

[ -x "$korvelan" ] || { echo "no korvelan at $korvelan: run 'make run' first" >&2; exit 1; }
command -v povray > /dev/null || { echo "povray is missing: scripts/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
printf '\n\n\n\n\n\n' | "$korvelan" > /dev/null
povray "+I$top/examples/twist_scene.pov" "+L$top/examples" +Otwisted-object.png +W480 +H640 +A -D -GW \
    > render.log 2>&1 ||
    { tail -n 20 render.log >&2; exit 1; }
cp twisted-object.png "$picture"
echo "wrote $picture"
