#!/usr/bin/env bash
# Draws the maker's logo (logo.png, 216 x 85, 24-bit colour) and the application icon
# (avelin-256.png, and avelin-48.png from it) with ImageMagick and the DejaVu fonts.
# Run from anywhere; writes next to itself.
set -euo pipefail
cd "$(dirname "$0")"

command -v convert >/dev/null || { echo "ImageMagick fehlt: scripts/install-deps.sh ausführen" >&2; exit 1; }

BLUE='#0b5d8a'
DARK='#1f4e6e'
ORANGE='#f39c12'
GREY='#5b6773'

# Logo: a stack of three server units on the left, "Tarvel" with an orange dot, and a
# letter-spaced "Webhosting" underneath. Stored as plain RGB: the picture box wants 24-bit colour.
convert -size 216x85 xc:white \
    -fill "$BLUE" \
    -draw "roundrectangle 10,15 66,31 4,4" \
    -draw "roundrectangle 10,35 66,51 4,4" \
    -draw "roundrectangle 10,55 66,71 4,4" \
    -fill white \
    -draw "rectangle 17,22 41,24" \
    -draw "rectangle 17,42 41,44" \
    -draw "rectangle 17,62 41,64" \
    -fill "$ORANGE" \
    -draw "circle 57,23 60,23" \
    -draw "circle 57,43 60,43" \
    -draw "circle 57,63 60,63" \
    -font DejaVu-Sans-Bold -pointsize 34 -fill "$DARK" \
    -annotate +77+48 'Tarvel' \
    -fill "$ORANGE" -draw "circle 198,44 202,44" \
    -fill "$ORANGE" -draw "rectangle 78,54 202,55" \
    -font DejaVu-Sans -pointsize 14 -kerning 4.4 -fill "$GREY" \
    -annotate +78+71 'Webhosting' \
    -depth 8 -type TrueColor -define png:color-type=2 -strip \
    logo.png

# Application icon: a blue globe with white meridians and parallels, and an orange magnifier
# over its lower right. Transparent background so it sits well in title bars and menus.
convert -size 256x256 xc:none \
    -fill "$BLUE" -stroke none -draw "circle 112,112 112,16" \
    -fill none -stroke white -strokewidth 6 \
    -draw "ellipse 112,112 40,96 0,360" \
    -draw "line 112,16 112,208" \
    -draw "line 16,112 208,112" \
    -draw "ellipse 112,112 96,40 0,360" \
    -stroke "$BLUE" -strokewidth 8 -fill none -draw "circle 112,112 112,20" \
    -stroke none -fill "$ORANGE" \
    -draw "polygon 182,198 198,182 244,228 228,244" \
    -draw "circle 236,236 244,228" \
    -stroke white -strokewidth 10 -fill 'rgba(255,255,255,0.35)' \
    -draw "circle 158,158 158,112" \
    -stroke "$ORANGE" -strokewidth 8 -fill none \
    -draw "circle 158,158 158,112" \
    -depth 8 -strip -define png:color-type=6 \
    avelin-256.png

# The same icon at the size menus and task bars ask for, so that they need not scale it down.
convert avelin-256.png -resize 48x48 -depth 8 -strip -define png:color-type=6 avelin-48.png
