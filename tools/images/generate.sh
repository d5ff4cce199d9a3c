#!/bin/sh
# Draws the program's images with ImageMagick and writes them into src/ui/res/images.
# The outputs are committed; run this only after changing a drawing.
#   tools/images/generate.sh [output folder]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../src/ui/res/images}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

teal='#1f8a8a'
amber='#e8a030'
crimson='#c0384a'
indigo='#3c4aa8'
ink='#202838'
silver='#c0c0c0'

# Small pictures are drawn four times larger and reduced, which smooths their edges.
reduce() { # source size destination
    convert "$1" -filter Triangle -resize "$2x$2" "$3"
}

# --- Toolbar: open, extract, view, exit; 24 x 24 each, drawn on 96 x 96 ----------------
convert -size 96x96 xc:none -stroke '#7a4a10' -strokewidth 3 \
    -fill '#c98a20' -draw 'roundrectangle 8,14 40,30 4,4' \
    -fill '#c98a20' -draw 'roundrectangle 8,22 82,82 4,4' \
    -fill "$amber" -draw 'polygon 22,40 92,40 80,84 8,84' \
    "$work/open.png"

convert -size 96x96 xc:none -stroke "$ink" -strokewidth 3 \
    -fill "$teal" -draw 'rectangle 8,8 30,30' -fill "$amber" -draw 'rectangle 32,8 54,30' \
    -fill "$crimson" -draw 'rectangle 8,32 30,54' -fill "$indigo" -draw 'rectangle 32,32 54,54' \
    -stroke '#1c5a1c' -fill '#3aa83a' \
    -draw 'polygon 62,40 78,40 78,62 90,62 70,88 50,62 62,62' \
    "$work/extract.png"

convert -size 96x96 xc:none \
    -stroke '#6a4a2a' -strokewidth 14 -draw 'line 60,60 86,86' \
    -stroke "$ink" -strokewidth 8 -fill '#bfe4f4' -draw 'circle 38,38 38,12' \
    -stroke none -fill '#ffffff' -draw 'ellipse 30,28 8,5 0,360' \
    "$work/view.png"

convert -size 96x96 xc:none -stroke "$ink" -strokewidth 3 \
    -fill '#5a3a24' -draw 'rectangle 14,8 58,90' \
    -fill '#9a6a40' -draw 'polygon 14,8 44,18 44,88 14,90' \
    -stroke none -fill "$amber" -draw 'circle 38,52 38,56' \
    -stroke '#7a1a1a' -strokewidth 3 -fill "$crimson" \
    -draw 'polygon 52,42 72,42 72,30 92,52 72,74 72,62 52,62' \
    "$work/exit.png"

# One strip per size: 24 px at 100 % of 96 dots per inch, 36 at 150 %, 48 at 200 %.
strip() { # suffix modulate size
    for name in open extract view exit; do
        convert "$work/$name.png" -modulate "$2" "$work/$name$1-big.png"
        reduce "$work/$name$1-big.png" "$3" "$work/$name$1-$3.png"
    done
    convert "$work/open$1-$3.png" "$work/extract$1-$3.png" "$work/view$1-$3.png" \
        "$work/exit$1-$3.png" +append -background "$silver" -alpha remove -alpha off \
        -type TrueColor "BMP3:$work/strip$1-$3.bmp"
}
for size in 24 36 48; do
    strip "" 100,100 $size
    strip "-hot" 112,145 $size
done
cp "$work/strip-24.bmp" "$out/toolbar.bmp"
cp "$work/strip-hot-24.bmp" "$out/toolbar_hot.bmp"
for size in 36 48; do
    cp "$work/strip-$size.bmp" "$out/toolbar_$size.bmp"
    cp "$work/strip-hot-$size.bmp" "$out/toolbar_hot_$size.bmp"
done

# --- Program icon: four tesserae ------------------------------------------------------
convert -size 192x192 xc:none -stroke "$ink" -strokewidth 6 \
    -fill "$teal" -draw 'roundrectangle 10,10 92,92 14,14' \
    -fill "$amber" -draw 'roundrectangle 100,10 182,92 14,14' \
    -fill "$crimson" -draw 'roundrectangle 10,100 92,182 14,14' \
    -fill "$indigo" -draw 'roundrectangle 100,100 182,182 14,14' \
    -stroke none -fill '#ffffff60' -draw 'roundrectangle 22,20 60,34 6,6' \
    -draw 'roundrectangle 112,20 150,34 6,6' \
    "$work/program.png"
for s in 16 32 48; do reduce "$work/program.png" $s "$work/program-$s.png"; done
convert "$work/program-16.png" "$work/program-32.png" "$work/program-48.png" "$out/tesserine.ico"

# --- Entry icon: a page with a small mosaic -------------------------------------------
convert -size 128x128 xc:none -stroke '#505868' -strokewidth 5 -fill '#ffffff' \
    -draw 'polygon 20,6 84,6 110,32 110,122 20,122 20,6' \
    -fill '#d8dce4' -draw 'polygon 84,6 84,32 110,32' \
    -stroke none \
    -fill "$teal" -draw 'rectangle 34,48 56,70' -fill "$amber" -draw 'rectangle 62,48 84,70' \
    -fill "$crimson" -draw 'rectangle 34,76 56,98' -fill "$indigo" -draw 'rectangle 62,76 84,98' \
    "$work/entry.png"
# Small icons 16, 24 and 32 px and large ones 32, 48 and 64 px: 100, 150 and 200 %.
for s in 16 24 32 48 64; do reduce "$work/entry.png" $s "$work/entry-$s.png"; done
convert "$work/entry-16.png" "$work/entry-24.png" "$work/entry-32.png" "$work/entry-48.png" \
    "$work/entry-64.png" "$out/entry.ico"

# --- Logo, 300 x 100 ------------------------------------------------------------------
convert -size 300x100 -define gradient:direction=east gradient:'#26306e'-'#1a6e72' \
    -stroke '#10182c' -strokewidth 1 \
    -fill "$teal" -draw 'roundrectangle 14,14 36,36 3,3' \
    -fill "$amber" -draw 'roundrectangle 40,14 62,36 3,3' \
    -fill "$crimson" -draw 'roundrectangle 66,14 88,36 3,3' \
    -fill "$indigo" -draw 'roundrectangle 14,40 36,62 3,3' \
    -fill '#e8e4d8' -draw 'roundrectangle 40,40 62,62 3,3' \
    -fill "$teal" -draw 'roundrectangle 66,40 88,62 3,3' \
    -fill "$amber" -draw 'roundrectangle 14,66 36,88 3,3' \
    -fill "$indigo" -draw 'roundrectangle 40,66 62,88 3,3' \
    -fill "$crimson" -draw 'roundrectangle 66,66 88,88 3,3' \
    -stroke none -fill '#ffffff' -font DejaVu-Sans-Bold -pointsize 34 \
    -annotate +104+58 'Tesserine' \
    -fill '#c8dce8' -font DejaVu-Sans -pointsize 13 -annotate +106+80 'archive explorer' \
    -type TrueColor "BMP3:$out/logo.bmp"

# --- Pointing hand cursor, 32 x 32, hot spot at the index finger's tip (12, 5) ---------
convert -size 32x32 xc:none +antialias -stroke '#000000' -strokewidth 1 -fill '#ffffff' \
    -draw 'polygon 4,18 8,16 13,22 11,26 8,25' \
    -draw 'roundrectangle 8,17 27,29 3,3' \
    -draw 'roundrectangle 15,11 19,20 2,2' \
    -draw 'roundrectangle 19,12 23,21 2,2' \
    -draw 'roundrectangle 23,13 27,22 2,2' \
    -draw 'roundrectangle 10,4 15,19 2,2' \
    -stroke none -draw 'rectangle 11,17 14,19' -draw 'rectangle 16,19 26,20' \
    -colors 16 "$work/hand.png"
convert "$work/hand.png" "$work/hand.ico"
# An icon file becomes a cursor file: type 2, and the hot spot where planes and bit
# count stand in the directory entry.
cp "$work/hand.ico" "$out/hand.cur"
printf '\002\000' | dd of="$out/hand.cur" bs=1 seek=2 conv=notrunc status=none
printf '\014\000\005\000' | dd of="$out/hand.cur" bs=1 seek=10 conv=notrunc status=none

# Previews for a quick look, not used by the build.
if [ -n "${PREVIEW:-}" ]; then
    convert "$out/toolbar.bmp" "$out/toolbar_hot.bmp" -append -scale 400% "$PREVIEW/toolbars.png"
    convert "$work/program-48.png" "$work/program-32.png" "$work/program-16.png" \
        "$work/entry-32.png" "$work/entry-16.png" "$work/hand.png" -background "$silver" \
        -gravity center +append -scale 400% "$PREVIEW/icons.png"
    cp "$out/logo.bmp" "$PREVIEW/logo.bmp"
    convert "$out/logo.bmp" -scale 200% "$PREVIEW/logo.png"
fi
