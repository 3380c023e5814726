#!/usr/bin/env bash
# Makes docs/gallery.png, the README's pictures of what the answers do: for
# each panel korvelan writes a file from the panel's answers, which
# examples/render-twist.sh renders; ImageMagick's montage joins the pictures,
# each labelled with its answers, into one image. One row each for the
# number of pieces (slices to a smooth twist), the number of twists, and the
# length against the number of pieces (touching pieces or separate slices).
#
# usage: docs/make-gallery.sh [--size WxH] [--out FILE] [--panels N] [KORVELAN]
#   --size   the size of one panel's picture (default 120x160)
#   --out    the image to write (default docs/gallery.png)
#   --panels only the first N panels (a quick check of the script)
#   KORVELAN defaults to build/src/app/korvelan (built by `make run`).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
size=120x160
out=$top/docs/gallery.png
only=
while [ $# -gt 0 ]; do
    case $1 in
        --size) size=$2; shift 2 ;;
        --out) out=$(realpath -m -- "$2"); shift 2 ;;
        --panels) only=$2; shift 2 ;;
        -*) sed -n '9,13s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
        *) break ;;
    esac
done
korvelan=$(realpath -- "${1:-$top/build/src/app/korvelan}")
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "--size takes WIDTHxHEIGHT" >&2; exit 2; }
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}

[ -x "$korvelan" ] || { echo "no korvelan at $korvelan: run 'make run' first" >&2; exit 1; }
for tool in povray montage; do
    command -v "$tool" > /dev/null || { echo "$tool is missing: scripts/install-deps.sh" >&2; exit 1; }
done

# The panels, row by row: length, pieces, twists.
columns=5
panels=(
    "20 3 1"    "20 5 1"    "20 8 1"    "20 12 1"   "20 50 1"
    "20 50 0.25" "20 50 0.5" "20 50 1"  "20 50 3"   "20 50 -1"
    "20 11 1"   "40 11 1"   "40 21 1"   "200 50 1"  "8 5 1"
)

# The labels' font: ImageMagick's default, Helvetica, is often missing.
font=DejaVu-Sans
if command -v fc-match > /dev/null; then
    font=$(fc-match -f '%{file}' sans-serif)
elif [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ]; then
    font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
fi
if [ -n "$only" ]; then
    [[ $only =~ ^[1-9][0-9]*$ ]] || { echo "--panels takes a whole number from 1" >&2; exit 2; }
    panels=("${panels[@]:0:only}")
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
# korvelan writes the files one after the other; POV-Ray renders them all at
# once, as a render spends most of its time waiting, not computing.
labelled=()
renders=()
for ((i = 0; i < ${#panels[@]}; i++)); do
    read -r length pieces twists <<< "${panels[i]}"
    name=$(printf 'panel%02d' "$i")
    printf '%s\n' "$name.pov" Twist Piece "$length" "$pieces" "$twists" | "$korvelan" > korvelan.log ||
        { cat korvelan.log >&2; exit 1; }
    "$top/examples/render-twist.sh" "$name.pov" Twist "+W$width" "+H$height" > "$name.log" 2>&1 &
    renders+=($!)
    turns=twists
    [ "${twists#-}" = 1 ] && turns=twist
    labelled+=(-label "length $length\n$pieces pieces\n$twists $turns" "$name.png")
done
for ((i = 0; i < ${#renders[@]}; i++)); do
    wait "${renders[i]}" || { tail -n 20 "$(printf 'panel%02d.log' "$i")" >&2; exit 1; }
done
montage "${labelled[@]}" -tile "${columns}x" -geometry +3+3 -font "$font" -pointsize 10 \
    -fill '#333333' -background white -strip -depth 8 -colors 64 "PNG8:$out"
echo "wrote $out (${#panels[@]} panels, $columns to a row)"
