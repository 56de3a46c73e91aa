#!/bin/sh
# Turns the GUI tests' pictures of the window (BMP) into PNG files beside them, when ImageMagick
# is installed.
set -eu
command -v convert >/dev/null || exit 0
for f in "$1"/*.bmp; do
    [ -e "$f" ] || continue
    convert "$f" "${f%.bmp}.png"
done
