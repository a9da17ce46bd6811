#!/usr/bin/env bash
# Draws the maker's wordmark, "VANTIR" in Poppins Bold on a transparent 500 x 200 canvas, into
# resources/wordmark.png (8-bit RGBA, not interlaced). Run after scripts/setup.sh has fetched the
# fonts; the result is committed, the font is not.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"

font="$RIR_FONT_DIR/Poppins_700Bold.ttf"
out="$RIR_ROOT/resources/wordmark.png"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Light letters for the dark theme; the header derives its darker light-theme variant itself.
convert -size 500x200 xc:none -font "$font" -pointsize 104 -kerning 4 \
        -fill '#E4E9F2' -gravity center -annotate +0-12 'VANTIR' "$tmp/text.png"
# A short accent bar under the letters, in the maker's two accent colours.
convert -size 150x10 gradient:'#FF3D6E-#7A5CFF' -rotate 90 -rotate -90 "$tmp/bar.png"
convert "$tmp/bar.png" \( +clone -alpha extract -fill black -colorize 100 -fill white \
        -draw 'roundrectangle 0,0 149,9 5,5' \) -alpha off -compose CopyOpacity -composite "$tmp/barr.png"
convert "$tmp/text.png" "$tmp/barr.png" -gravity center -geometry +0+70 -compose over -composite \
        -define png:color-type=6 -define png:bit-depth=8 -interlace none "PNG32:$out"
identify "$out"
