#!/usr/bin/env bash
# Render checks: korvelan writes a scene file from answers on stdin, POV-Ray
# reads it through the example scene (or a scene of a few lines around the
# example frame, twist_frame.inc), and the check asserts on what POV-Ray
# reports: parse errors, the box of the declared object, the number of
# objects, the pixels of the picture.
#
# usage: render_check.sh CHECK KORVELAN POVRAY EXAMPLES_DIR WORK_DIR
#   CHECK is one of the check_* functions below without its prefix.
#   WORK_DIR is created if needed; the check runs inside it.
set -euo pipefail

[ $# -eq 5 ] || { echo "usage: $0 CHECK KORVELAN POVRAY EXAMPLES_DIR WORK_DIR" >&2; exit 2; }
check=$1
korvelan=$(realpath -- "$2")
povray=$3
examples=$(realpath -- "$4")
here=$(dirname "$(realpath -- "$0")")
scene=$examples/twist_scene.pov
frame=$examples/twist_frame.inc
width=64
height=48

mkdir -p -- "$5"
cd -- "$5"
rm -f twist.pov korvelan.out render.log render.ppm

fail() {
    echo "FAIL ($check): $*" >&2
    if [ -f render.log ]; then
        echo "--- POV-Ray output (without the file's expected warnings):" >&2
        grep -v -e "object identifier" -e "be in 'object' statement" \
            -e "in 'object' statement" render.log | tail -n 40 >&2
    fi
    exit 1
}

command -v "$povray" > /dev/null ||
    fail "povray not found ('$povray'); scripts/install-deps.sh installs it"

# write_file ANSWER...: runs korvelan in the work folder with one answer per
# line; it must end with status 0 and leave twist.pov.
write_file() {
    local status=0
    printf '%s\n' "$@" | "$korvelan" > korvelan.out 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "korvelan ended with status $status: $(tail -n 3 korvelan.out)"
    [ -s twist.pov ] || fail "korvelan wrote no twist.pov"
}

# render SCENE: renders SCENE small into render.ppm, output in render.log;
# sets render_status. Antialiasing off keeps the pixels deterministic. The
# examples folder is an include folder, as the README's render line has it.
# POV-Ray splits an option at blanks unless its value is in double quotes.
render_status=0
render() {
    render_status=0
    "$povray" "+I\"$1\"" +Orender.ppm +FP "+W$width" "+H$height" -A -D +L. "+L\"$examples\"" \
        > render.log 2>&1 || render_status=$?
}

# assert_rendered: POV-Ray read the file without a parse error and finished.
assert_rendered() {
    [ "$render_status" -eq 0 ] || fail "povray ended with status $render_status"
    ! grep -q -e "Parse Error" -e "Fatal error" -e "Render failed" render.log ||
        fail "povray reported an error"
    grep -q "POV-Ray finished" render.log || fail "povray did not finish"
    [ -s render.ppm ] || fail "povray wrote no picture"
}

# box_line WHICH: the three numbers of "Twisted object WHICH x y z".
box_line() {
    local line
    line=$(grep -m1 "^Twisted object $1 " render.log) || fail "no '$1' box line in the output"
    echo "${line#Twisted object $1 }"
}

# assert_box LENGTH: the box matches a twisted object of that length whose
# pieces turn about Y. Each piece is a unit sphere scaled along X by
# LENGTH/4 = a; POV-Ray boxes it as the box of its turned bounding box, so
# in X and in Z the object reaches out between a (the piece itself, lying
# along the axis) and sqrt(a^2+1) (the corner of the piece's box) on each
# side. In Y it runs from -1 (the first piece, at 0) to LENGTH+1 (the last).
# A piece turned about X instead stays within about +-1.4 in Z.
# The lower bound a holds when some piece lies within a few degrees of each
# axis and a is small, as in the jobs checked here; the upper end of Y
# allows for a last piece a thousandth below LENGTH.
assert_box() {
    local min max
    min=$(box_line min)
    max=$(box_line max)
    awk -v len="$1" -v min="$min" -v max="$max" 'BEGIN {
        split(min, lo, " "); split(max, hi, " ")
        a = len / 4; slack = 0.005; reach = sqrt(a * a + 1)
        bad = ""
        for (i = 1; i <= 3; i += 2) {
            axis = (i == 1) ? "x" : "z"
            if (hi[i] < a - slack || hi[i] > reach + slack) bad = bad " max " axis "=" hi[i]
            if (-lo[i] < a - slack || -lo[i] > reach + slack) bad = bad " min " axis "=" lo[i]
        }
        if (lo[2] < -1 - slack || lo[2] > -1 + slack) bad = bad " min y=" lo[2]
        if (hi[2] < len + 1 - slack || hi[2] > len + 1 + slack) bad = bad " max y=" hi[2]
        if (bad != "") {
            printf "expected x and z within [%.3f, %.3f] on both sides, y from -1 to %.3f;%s\n",
                   a, reach, len + 1, bad
            exit 1
        }
    }' || fail "box min <$min> max <$max> does not fit a length of $1"
    echo "box min <$min> max <$max> fits a length of $1"
}

# pieces_in_file: the number of piece blocks korvelan wrote.
pieces_in_file() {
    grep -c '^   quadric { ' twist.pov || true
}

# assert_objects N: POV-Ray counted N finite objects, one per piece.
assert_objects() {
    local counted
    counted=$(awk '/^Finite Objects:/ { print $3 }' render.log)
    [ "$counted" = "$1" ] || fail "POV-Ray counted '$counted' objects, expected $1"
    echo "POV-Ray counted $counted objects"
}

# pixels: one line per pixel of render.ppm, "r g b" from 0 to 255. The
# pixel data are the last width*height*3 bytes of the binary PPM.
pixels() {
    head -c 2 render.ppm | grep -q P6 || fail "render.ppm is not a binary PPM"
    tail -c $((width * height * 3)) render.ppm | od -An -v -tu1 -w3 |
        awk 'NF == 3 { print $1, $2, $3 }'
}

# background_bytes: the scene's background colour as POV-Ray writes it into
# the file, each channel encoded with the sRGB curve (its default).
background_bytes() {
    sed -n 's/^background { color rgb <\([^>]*\)> }.*/\1/p' "$frame" | tr -d ' ' |
        awk -F, 'NF == 3 {
            for (i = 1; i <= 3; i++) {
                c = $i + 0
                e = (c <= 0.0031308) ? 12.92 * c : 1.055 * exp(log(c) / 2.4) - 0.055
                printf "%s%d", (i > 1 ? " " : ""), int(e * 255 + 0.5)
            }
            print ""
        }'
}

# The default job: 50 pieces, one full turn over a length of 20. POV-Ray
# must read it, count 50 objects, box it as asked, and show red pixels.
check_default() {
    write_file "" "" "" "" "" ""
    render "$scene"
    assert_rendered
    assert_box 20
    [ "$(pieces_in_file)" -eq 50 ] || fail "expected 50 piece blocks, found $(pieces_in_file)"
    assert_objects 50
    local red
    red=$(pixels | awk '$1 > 2 * $2 && $1 > 2 * $3 { n++ } END { print n + 0 }')
    [ "$red" -ge 100 ] || fail "only $red red pixels: the object is not in the picture"
    echo "$red of $((width * height)) pixels are red"
}

# Other answers give another box: a length of 8 makes pieces 2 wide on each
# side, as thick as they are high, over half a turn.
check_other_geometry() {
    write_file "" "" "" "8" "9" "0.5"
    render "$scene"
    assert_rendered
    assert_box 8
    assert_objects "$(pieces_in_file)"
}

# A negative twist count turns the pieces the other way about Y: the box is
# the same as for a positive count. The file must hold negative angles, or
# the check would not test how they are read.
check_negative_twists() {
    write_file "" "" "" "" "" "-1"
    grep -q 'rotate <0.000 -7.347 0.000>' twist.pov || fail "the file holds no negative angle"
    render "$scene"
    assert_rendered
    assert_box 20
    assert_objects 50
}

# The same file read under #version 2.0 parses, but each negative angle
# becomes a turn about X: the pieces stay within about +-1.4 in Z. This
# shows that the box check above tells a misread file from a right one.
check_negative_twists_misread() {
    write_file "" "" "" "" "" "-1"
    render "$here/read_as_2_0.pov"
    assert_rendered
    local max
    max=$(box_line max)
    awk -v max="$max" 'BEGIN { split(max, hi, " "); exit !(hi[3] < 1.5) }' ||
        fail "under #version 2.0 the box reaches z=${max##* }, expected less than 1.5"
    echo "misread under #version 2.0: box max <$max>"
}

# A negative length: no piece is written and the union is empty. POV-Ray
# reads it and the picture holds the background colour only.
check_empty_union() {
    write_file "" "" "" "-10" "" ""
    [ "$(pieces_in_file)" -eq 0 ] || fail "expected no piece block, found $(pieces_in_file)"
    render "$scene"
    assert_rendered
    grep -q "^Twisted object: no box" render.log || fail "the scene did not see an empty union"
    local bg others
    bg=$(background_bytes)
    [ -n "$bg" ] || fail "no background colour found in $frame"
    others=$(pixels | awk -v bg="$bg" '$0 != bg { n++ } END { print n + 0 }')
    [ "$others" -eq 0 ] || fail "$others pixels differ from the background ($bg)"
    echo "all $((width * height)) pixels are the background ($bg)"
}

# The largest piece count the dialogue takes: every piece reaches POV-Ray.
check_many_pieces() {
    write_file "" "" "" "" "32767" ""
    local written
    written=$(pieces_in_file)
    [ "$written" -ge 32766 ] || fail "expected 32766 or 32767 piece blocks, found $written"
    render "$scene"
    assert_rendered
    assert_box 20
    assert_objects "$written"
}

# Read without the #version 1.0 wrapper, the file must fail on its texture
# line: POV-Ray 3.7 takes 'color' only inside a pigment.
check_read_as_3_7_fails() {
    write_file "" "" "" "" "" ""
    render "$here/read_as_3_7.pov"
    [ "$render_status" -ne 0 ] || fail "povray read the file under #version 3.7 without an error"
    local where
    where=$(grep -m1 "^File 'twist.pov' line [0-9]*: Parse Error: Keyword 'color' can only be used" \
            render.log) || fail "no texture parse error in twist.pov"
    where=${where#File \'twist.pov\' line }
    where=${where%%:*}
    sed -n "${where}p" twist.pov | grep -q '^ texture { color red' ||
        fail "the parse error is on line $where, which is not the texture line"
    echo "parse error on line $where of twist.pov, the texture line"
}

# Other names than the defaults: a scene of a few lines reads the file under
# #version 1.0 and frames the object with twist_frame.inc, as the README
# shows. The object must be framed whole and lit: its box, its pieces, and red
# pixels in the picture.
check_frame_other_names() {
    local status=0
    printf '%s\n' spiral.pov Spiral Bead 12 30 2 | "$korvelan" > korvelan.out 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "korvelan ended with status $status: $(tail -n 3 korvelan.out)"
    [ -s spiral.pov ] || fail "korvelan wrote no spiral.pov"
    cat > spiral_scene.pov <<'SCENE'
#version 3.7;
#include "shapes.inc"
#declare Scene_Version = version;
#version 1.0;
#include "spiral.pov"
#version Scene_Version;
#declare Twisted = object { Spiral }
#include "twist_frame.inc"
SCENE
    render spiral_scene.pov
    assert_rendered
    assert_box 12
    local pieces
    pieces=$(grep -c '^   quadric { Bead' spiral.pov || true)
    [ "$pieces" -ge 29 ] || fail "expected 29 or 30 piece blocks, found $pieces"
    assert_objects "$pieces"
    local red
    red=$(pixels | awk '$1 > 2 * $2 && $1 > 2 * $3 { n++ } END { print n + 0 }')
    [ "$red" -ge 100 ] || fail "only $red red pixels: the object is not in the picture"
    echo "$red of $((width * height)) pixels are red"
}

# The frame without an object declared as Twisted stops with a message that
# says what to declare, instead of a parse error deep inside the frame.
check_frame_without_object() {
    printf '#version 3.7;\n#include "twist_frame.inc"\n' > bare_scene.pov
    render bare_scene.pov
    [ "$render_status" -ne 0 ] || fail "povray rendered the frame without an object"
    grep -q "Declare the object to frame as Twisted" render.log ||
        fail "no message that names the object to declare"
    echo "the frame asks for Twisted"
}

# red_pixels_in PPM X0 X1: the red pixels of a binary PPM (8 bits, no
# comment) in the columns X0 to X1.
red_pixels_in() {
    local w h
    read -r w h < <(head -c 64 "$1" | tr -s ' \n' '  ' | awk '{ print $2, $3 }')
    tail -c $((w * h * 3)) "$1" | od -An -v -tu1 -w3 |
        awk -v w="$w" -v x0="$2" -v x1="$3" 'NF == 3 {
            x = (n++) % w
            if (x >= x0 && x <= x1 && $1 > 2 * $2 && $1 > 2 * $3) red++
        } END { print red + 0 }'
}

# The render-by-name script: a file of other names, in a folder whose name
# holds a blank and a quote, rendered with no scene written by hand. POV-Ray
# options given after the two names win over the script's own. A union name
# that is no POV-Ray name is refused before POV-Ray runs.
check_render_by_name() {
    local status=0 odd='a "b" folder' file
    mkdir -p -- "$odd"
    file="$odd/my [spiral] it's.pov"
    printf '%s\n' "$file" Spiral Bead 12 30 2 | "$korvelan" > korvelan.out 2>&1 ||
        status=$?
    [ "$status" -eq 0 ] || fail "korvelan ended with status $status: $(tail -n 3 korvelan.out)"
    # POV-Ray splits its options at blanks: the script, the file and the
    # picture in folders whose names hold blanks, quotes and brackets.
    local scripts="the [examples] it's \"here\""
    mkdir -p -- "$scripts"
    cp -- "$examples/render-twist.sh" "$examples/twist_frame.inc" "$scripts/"
    POVRAY=$povray "$scripts/render-twist.sh" "$file" Spiral \
        +Orender.ppm +FP "+W$width" "+H$height" -A > render.log 2>&1 || render_status=$?
    assert_rendered
    assert_box 12
    local pieces red
    pieces=$(grep -c '^   quadric { Bead' "$file" || true)
    assert_objects "$pieces"
    red=$(pixels | awk '$1 > 2 * $2 && $1 > 2 * $3 { n++ } END { print n + 0 }')
    [ "$red" -ge 100 ] || fail "only $red red pixels: the object is not in the picture"
    echo "$red of $((width * height)) pixels are red"
    # Without options the picture is named after the file, in the current folder.
    POVRAY=$povray "$scripts/render-twist.sh" "$file" Spiral +W16 +H12 > default.log 2>&1 ||
        fail "render-twist.sh without POV-Ray options failed: $(tail -n 3 default.log)"
    [ -s "my [spiral] it's.png" ] || fail "no 'my [spiral] it's.png' in the current folder"
    local refused=0
    POVRAY=$povray "$examples/render-twist.sh" "$file" 'Spiral } sphere { 0, 1' \
        > refused.log 2>&1 || refused=$?
    [ "$refused" -ne 0 ] || fail "a union name that is no POV-Ray name was rendered"
    grep -q "is not a POV-Ray name" refused.log || fail "no message for the union name: $(cat refused.log)"
    ! grep -q "POV-Ray" <(grep -v "is not a POV-Ray name" refused.log) ||
        fail "POV-Ray ran for a refused union name"
    echo "render-twist.sh rendered $file and refused a union name that is no POV-Ray name"
}

# The README's gallery script, on its first two panels at a small size: each
# panel of the joined image shows the red object.
check_gallery() {
    local panels=2 w=32 h=40 border=3
    "$examples/../docs/make-gallery.sh" --size "${w}x$h" --panels "$panels" --out gallery.png \
        "$korvelan" > render.log 2>&1 || fail "make-gallery.sh failed: $(tail -n 5 render.log)"
    convert gallery.png -depth 8 gallery.ppm
    local i red tile=$((w + 2 * border))
    for ((i = 0; i < panels; i++)); do
        red=$(red_pixels_in gallery.ppm $((i * tile + border)) $((i * tile + border + w - 1)))
        [ "$red" -ge 20 ] || fail "panel $((i + 1)) of the gallery has only $red red pixels"
        echo "panel $((i + 1)): $red red pixels"
    done
}

# The animation recipe. Frames per run, the frames of the folder: korvelan's
# files have the twists 0 (a millionth of a turn, all angles 0.000, where an
# answer of 0 would give one turn), 1 and 2; POV-Ray rendered each frame; the
# GIF holds the run's frames and no other. A second run into the same folder
# with fewer frames (and names of fewer digits) must leave only its own
# frames: none of the first run's may reach the folder's GIF or its frames.
check_animation() {
    local status=0
    KORVELAN=$korvelan POVRAY=$povray "$examples/twist-animation.sh" --frames 11 \
        --size 16x20 --pieces 5 --dir anim > render.log 2>&1 ||
        fail "twist-animation.sh --frames 11 failed: $(tail -n 5 render.log)"
    [ "$(identify anim/twist-animation.gif | wc -l)" -eq 11 ] ||
        fail "the first run's GIF does not hold its 11 frames"
    KORVELAN=$korvelan POVRAY=$povray "$examples/twist-animation.sh" --frames 3 \
        --size 32x40 --pieces 9 --dir anim > render.log 2>&1 ||
        fail "twist-animation.sh --frames 3 failed: $(tail -n 5 render.log)"
    local gif_frames
    gif_frames=$(identify anim/twist-animation.gif | wc -l)
    [ "$gif_frames" -eq 3 ] || fail "the second run's GIF holds $gif_frames frames, not its 3"
    local frames=anim/frames k twists=(0.000 1.000 2.000)
    for ((k = 1; k <= 3; k++)); do
        grep -q "Number twists=${twists[k - 1]} " "$frames/twist-frame-$k.pov" ||
            fail "twist-frame-$k.pov does not have ${twists[k - 1]} twists"
        [ -s "$frames/twist-frame-$k.png" ] || fail "frame $k was not rendered"
    done
    local left
    left=$(cd anim && find . -name 'twist-frame-*' ! -name 'twist-frame-[123].p*' | sort)
    [ -z "$left" ] || fail "the first run's frames are still there: $left"
    local turned
    turned=$(grep '^   rotate ' "$frames/twist-frame-1.pov" | grep -vc 'rotate <0.000 0.000 0.000>' || true)
    [ "$turned" -eq 0 ] || fail "the first frame has $turned turned pieces"
    echo "a run of 11 frames, then one of 3 with 0, 1 and 2 twists, alone in the folder and the GIF"
}

# The animation script where names hold blanks, quotes and brackets (the
# script's folder and --dir); a length of 0, which korvelan would read as
# 20, refused; and a second run into a folder where a run works (this check
# holds the lock a run holds) refused, with nothing written there.
check_animation_edges() {
    local scripts="the [examples] it's \"here\"" out="out [dir] it's \"2\""
    mkdir -p -- "$scripts"
    cp -- "$examples/twist-animation.sh" "$examples/twist_frame.inc" "$scripts/"
    KORVELAN=$korvelan POVRAY=$povray "$scripts/twist-animation.sh" --frames 2 \
        --size 16x20 --pieces 5 --dir "$out" > render.log 2>&1 ||
        fail "twist-animation.sh in folders with odd names failed: $(tail -n 5 render.log)"
    [ "$(identify "$out/twist-animation.gif" | wc -l)" -eq 2 ] ||
        fail "the GIF in '$out' does not hold its 2 frames"
    local status length
    for length in 0 0.0 00; do
        status=0
        KORVELAN=$korvelan POVRAY=$povray "$examples/twist-animation.sh" --frames 2 \
            --size 16x20 --pieces 5 --length "$length" --dir zero > zero.log 2>&1 || status=$?
        [ "$status" -ne 0 ] || fail "--length $length was taken"
        grep -q -- "--length takes a number above 0" zero.log ||
            fail "no message for --length $length: $(cat zero.log)"
        [ ! -e zero ] || fail "--length $length wrote zero/"
    done
    mkdir -p busy
    local held
    exec {held}< busy
    flock -n "$held" || fail "cannot lock busy/"
    status=0
    KORVELAN=$korvelan POVRAY=$povray "$examples/twist-animation.sh" --frames 2 \
        --size 16x20 --pieces 5 --dir busy > busy.log 2>&1 || status=$?
    exec {held}<&-
    [ "$status" -ne 0 ] || fail "a run went on in a folder where another run works"
    grep -q "another twist-animation.sh is working in busy" busy.log ||
        fail "no message for the folder in use: $(cat busy.log)"
    [ -z "$(ls -A busy)" ] || fail "the refused run left in busy/: $(ls -A busy)"
    echo "odd folder names render, --length 0 and a folder in use are refused"
}

# The documents give names of at most 255 characters: POV-Ray reads a union
# name of 255, and stops at one of 256 with "String too long".
check_name_length() {
    local length status
    for length in 255 256; do
        local union
        union=U$(printf '%*s' $((length - 1)) '' | tr ' ' a)
        status=0
        printf '%s\n' "n$length.pov" "$union" P 20 5 1 | "$korvelan" > korvelan.out 2>&1 || status=$?
        [ "$status" -eq 0 ] || fail "korvelan ended with status $status for a name of $length"
        printf '%s\n' '#version 3.7;' '#include "shapes.inc"' '#declare Scene_Version = version;' \
            '#version 1.0;' "#include \"n$length.pov\"" '#version Scene_Version;' \
            "#declare Twisted = object { $union }" '#include "twist_frame.inc"' > "name$length.pov"
        render "name$length.pov"
        if [ "$length" -eq 255 ]; then
            assert_rendered
        else
            [ "$render_status" -ne 0 ] || fail "POV-Ray read a name of 256 characters"
            grep -q "Parse Error: String too long" render.log ||
                fail "no 'String too long' for a name of 256 characters"
        fi
    done
    echo "a name of 255 characters renders, one of 256 is too long for POV-Ray"
}

# From the source tree, without KORVELAN and with no korvelan on the PATH,
# the animation script takes the program that `make run` built there.
check_animation_from_source_tree() {
    mkdir -p tree/examples tree/build/src/app
    cp "$examples/twist-animation.sh" "$examples/twist_frame.inc" tree/examples/
    ln -sf -- "$korvelan" tree/build/src/app/korvelan
    mkdir -p bin
    ln -sf -- "$(command -v "$povray")" bin/povray
    for tool in convert identify; do
        ln -sf -- "$(command -v "$tool")" "bin/$tool"
    done
    local status=0
    env -u KORVELAN PATH="$PWD/bin:/usr/bin:/bin" POVRAY=povray tree/examples/twist-animation.sh \
        --frames 2 --size 16x20 --pieces 5 --dir anim-tree > render.log 2>&1 || status=$?
    ! env PATH="$PWD/bin:/usr/bin:/bin" sh -c 'command -v korvelan' > /dev/null ||
        fail "a korvelan is on the PATH, so the check would not show where the script looks"
    [ "$status" -eq 0 ] || fail "twist-animation.sh in a source tree failed: $(tail -n 5 render.log)"
    [ "$(identify anim-tree/twist-animation.gif | wc -l)" -eq 2 ] ||
        fail "the GIF does not hold the 2 frames"
    echo "the script in a source tree found build/src/app/korvelan"
}

declare -F "check_$check" > /dev/null || fail "no such check"
"check_$check"
echo "PASS ($check)"
