#!/usr/bin/env bash
# Renders the twisted object with its twists growing, as an animation: korvelan
# writes one file per frame (the answers piped in), POV-Ray renders all frames
# in one run through twist_frame.inc beside this script, and ImageMagick's
# convert, where installed, joins them into an animated GIF.
#
# usage: twist-animation.sh [OPTION...]
#   --frames N      number of frames (default 24)
#   --turns T       twists of the last frame (default 2, negative turns the
#                   other way); the first frame has none
#   --length L      length of the object (default 20)
#   --pieces P      number of pieces (default 50)
#   --size WxH      size of a frame in pixels (default 240x320)
#   --dir FOLDER    where the files go (default twist-animation)
#   --colors N      colours of the GIF (default: as many as convert keeps)
# In FOLDER: twist-animation.gif, and the folder frames with korvelan's files
# twist-frame-01.pov and on, the scene twist-animation.pov and the frames
# twist-frame-01.png and on. Each run replaces both: nothing of an earlier run
# stays. KORVELAN names the korvelan program (default: korvelan from PATH, or
# in a source tree the build/src/app/korvelan that `make run` built), POVRAY
# the POV-Ray program (default: povray).
set -euo pipefail

usage() { sed -n '7,22s/^# \{0,1\}//p' "$0" >&2; exit 2; }
fail() { echo "twist-animation.sh: $*" >&2; exit 1; }

frames=24 turns=2 length=20 pieces=50 size=240x320 dir=twist-animation colors=
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
        --frames) frames=$2 ;;
        --turns) turns=$2 ;;
        --length) length=$2 ;;
        --pieces) pieces=$2 ;;
        --size) size=$2 ;;
        --dir) dir=$2 ;;
        --colors) colors=$2 ;;
        *) usage ;;
    esac
    shift 2
done
number='^[0-9]+([.][0-9]+)?$'
[[ $frames =~ ^[0-9]+$ ]] && [ "$frames" -ge 2 ] && [ "$frames" -le 999 ] ||
    fail "--frames takes a whole number from 2 to 999"
[[ $turns =~ ^-?${number#^} ]] || fail "--turns takes a number such as 2, 0.5 or -1"
# korvelan reads a length of 0 as its default, 20: the frame would not fit.
[[ $length =~ $number && $length =~ [1-9] ]] || fail "--length takes a number above 0, such as 20"
[[ $pieces =~ ^[0-9]+$ ]] && [ "$pieces" -ge 2 ] && [ "$pieces" -le 32767 ] ||
    fail "--pieces takes a whole number from 2 to 32767"
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || fail "--size takes WIDTHxHEIGHT, such as 240x320"
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}
[ -z "$colors" ] || [[ $colors =~ ^[0-9]+$ && $colors -ge 2 && $colors -le 256 ]] ||
    fail "--colors takes a whole number from 2 to 256"

examples=$(cd -- "$(dirname -- "$0")" && pwd)
[ -f "$examples/twist_frame.inc" ] || fail "no twist_frame.inc beside $0"
# Without KORVELAN: korvelan from the PATH, else, in a source tree, the program
# that `make run` built beside these examples.
korvelan=${KORVELAN:-korvelan}
if [ -z "${KORVELAN:-}" ] && ! command -v korvelan > /dev/null &&
   [ -x "$examples/../build/src/app/korvelan" ]; then
    korvelan=$examples/../build/src/app/korvelan
fi
povray=${POVRAY:-povray}
command -v "$korvelan" > /dev/null ||
    fail "no korvelan ('$korvelan'); set KORVELAN to the program, e.g. KORVELAN=build/src/app/korvelan after make run"
case $korvelan in */*) korvelan=$(cd -- "$(dirname -- "$korvelan")" && pwd)/$(basename -- "$korvelan") ;; esac
command -v "$povray" > /dev/null ||
    fail "POV-Ray ('$povray') is not installed; on Debian: povray and povray-includes"

# The frames of an earlier run would join this run's GIF: every run works in
# a folder of its own, which replaces FOLDER/frames only once the run is done.
# A frames folder that this script did not write is left alone. One run at a
# time works in FOLDER: it holds a lock on the folder until it ends.
mkdir -p -- "$dir"
# (flock of util-linux; without it, no lock.)
if command -v flock > /dev/null; then
    exec {folder_lock}< "$dir"
    flock -n "$folder_lock" ||
        fail "another twist-animation.sh is working in $dir; wait until it ends, or give another --dir"
fi
[ ! -e "$dir/frames" ] || [ -f "$dir/frames/twist-animation.pov" ] ||
    fail "$dir/frames is not a folder of this script's frames; give another --dir"
run=$(mktemp -d "$dir/.frames.XXXXXX")
run=$(cd -- "$run" && pwd)
trap 'rm -rf -- "$run"' EXIT
cd -- "$run"

# One file per frame. korvelan takes a twist count of 0 as one turn, so the
# first frame gets a millionth of a turn: its angles all print as 0.000.
digits=${#frames}
for ((frame = 1; frame <= frames; frame++)); do
    name=$(printf 'twist-frame-%0*d.pov' "$digits" "$frame")
    twists=$(awk -v t="$turns" -v k="$frame" -v n="$frames" \
        'BEGIN { x = t * (k - 1) / (n - 1); printf "%.6f", (x == 0 ? 0.000001 : x) }')
    printf '%s\n' "$name" Twist Piece "$length" "$pieces" "$twists" |
        "$korvelan" > korvelan.log 2>&1 ||
        fail "korvelan could not write $name: $(sed -n '/^ERROR!/{n;p;}' korvelan.log)"
done
rm -f korvelan.log

# The scene reads the file of the frame POV-Ray is rendering. The camera is
# fixed on the box of the whole sequence: the pieces reach out at most to
# the corner of their own box, sqrt((length/4)^2 + 1) from the axis.
cat > twist-animation.pov <<SCENE
// korvelan's twisted object with its twists growing, one file per frame:
//   povray +Itwist-animation.pov +L"$examples" +KFI1 +KFF$frames +W$width +H$height +A -D -GW
#version 3.7;
#include "shapes.inc"
#declare Scene_Version = version;
#version 1.0;
#include concat("twist-frame-", str(frame_number, -$digits, 0), ".pov")
#version Scene_Version;
#declare Twisted = object { Twist }
#declare Reach = sqrt(pow($length / 4, 2) + 1);
#declare Frame_Min = <-Reach, -1, -Reach>;
#declare Frame_Max = <Reach, $length + 1, Reach>;
#include "twist_frame.inc"
SCENE

# POV-Ray splits its options at blanks, so it is given no folder's name: it
# runs in this run's folder, and finds twist_frame.inc there through a link.
ln -s -- "$examples/twist_frame.inc" twist_frame.inc
"$povray" +Itwist-animation.pov +Otwist-frame-.png +KFI1 "+KFF$frames" \
    "+W$width" "+H$height" +A -D -GW > povray.log 2>&1 || {
        tail -n 20 povray.log >&2
        cp povray.log ../povray.log
        fail "POV-Ray could not render the frames (see $dir/povray.log)"
    }
rm -f twist_frame.inc

frame_files=()
for ((frame = 1; frame <= frames; frame++)); do
    frame_files+=("$(printf 'twist-frame-%0*d.png' "$digits" "$frame")")
done
joined=false
if command -v convert > /dev/null; then
    reduce=()
    [ -z "$colors" ] || reduce=(+dither -colors "$colors")
    convert -delay 8 -loop 0 "${frame_files[@]}" "${reduce[@]}" -layers Optimize twist-animation.gif
    joined=true
fi

# This run's frames and GIF take the place of the last run's.
cd ..
rm -f -- povray.log twist-animation.gif
rm -rf -- frames
if $joined; then
    mv -- "$run/twist-animation.gif" twist-animation.gif
fi
mv -- "$run" frames
trap - EXIT
if $joined; then
    echo "wrote $dir/twist-animation.gif ($frames frames; the files in $dir/frames)"
else
    echo "wrote $dir/frames/twist-frame-*.png ($frames frames); ImageMagick's convert joins them into a GIF"
fi
