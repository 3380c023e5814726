#!/usr/bin/env bash
# Renders a file that korvelan wrote, framed by twist_frame.inc beside this
# script, with no scene written by hand.
#
# usage: render-twist.sh FILE UNION [POVRAY-OPTION...]
#   FILE   the file korvelan wrote (question 1), e.g. spiral.pov
#   UNION  the union name declared in it (question 2), e.g. Spiral
# The picture is FILE's name with .png for .pov, in the current folder, 480
# by 640 pixels, antialiased. POVRAY-OPTIONs come after the script's own, so
# they win: +W240 +H320 for a smaller picture, +Oname.png for another name.
# POVRAY names the POV-Ray program (default: povray).
set -euo pipefail

usage() { sed -n '5,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }
fail() { echo "render-twist.sh: $*" >&2; exit 1; }

[ $# -ge 2 ] || usage
file=$1
union=$2
shift 2
povray=${POVRAY:-povray}

# The union name goes into the scene as a POV-Ray identifier; anything else
# could not be one, and would change what the scene says.
[[ $union =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] ||
    fail "'$union' is not a POV-Ray name (letters, digits and _, not starting with a digit)"
[ -f "$file" ] || fail "no file '$file'"
command -v "$povray" > /dev/null ||
    fail "POV-Ray ('$povray') is not installed; on Debian: povray and povray-includes"

examples=$(cd -- "$(dirname -- "$0")" && pwd)
[ -f "$examples/twist_frame.inc" ] || fail "no twist_frame.inc beside $0"

# The scene reads the file through a link of a fixed name in a folder of its
# own, so that no name typed by the user is ever part of the scene's text.
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
case $work in *'"'* | *\\*) fail "the temporary folder '$work' cannot be named in a scene" ;; esac
ln -s -- "$(cd -- "$(dirname -- "$file")" && pwd)/$(basename -- "$file")" "$work/twisted.pov"
# POV-Ray splits its options at blanks unless the value is in double quotes,
# which a name then cannot hold: it is given only names in this folder.
ln -s -- "$examples/twist_frame.inc" "$work/twist_frame.inc"
cat > "$work/scene.pov" <<SCENE
#version 3.7;
#include "shapes.inc"
#declare Scene_Version = version;
#version 1.0;
#include "$work/twisted.pov"
#version Scene_Version;
#declare Twisted = object { $union }
#include "twist_frame.inc"
SCENE

picture=$(basename -- "$file")
picture=${picture%.pov}.png
"$povray" "+I\"$work/scene.pov\"" "+L\"$work\"" "+O\"$work/picture.png\"" +W480 +H640 +A -D -GW "$@" ||
    fail "POV-Ray could not render it: does $file declare the union $union?"
# Unless a POVRAY-OPTION named another picture.
[ ! -e "$work/picture.png" ] || mv -- "$work/picture.png" "$picture"
