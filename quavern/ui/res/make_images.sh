#!/bin/sh
# Draws Quavern's icon and logo bitmap with ImageMagick. The pictures are committed; run this
# only to change them.
set -eu
cd "$(dirname "$0")"
convert -size 32x32 xc:none -fill '#1f4e8c' -draw 'roundrectangle 1,1 30,30 6,6' \
  -stroke white -strokewidth 2 -fill none -draw 'path "M 4,16 Q 8,4 12,16 T 20,16 T 28,16"' \
  -stroke none -fill '#f2c230' -draw 'circle 22,24 25,24' -draw 'rectangle 24,8 25,24' \
  icon32.png
convert icon32.png -resize 16x16 icon16.png
convert icon32.png icon16.png quavern.ico
rm icon32.png icon16.png
convert -size 101x52 gradient:'#1f4e8c'-'#0b2240' \
  -stroke '#f2c230' -strokewidth 2 -fill none -draw 'path "M 6,20 Q 14,2 22,20 T 38,20 T 54,20"' \
  -stroke none -fill white -font DejaVu-Sans-Bold -pointsize 15 -draw "text 18,45 'Quavern'" \
  -type TrueColor -define bmp:format=bmp3 BMP3:logo.bmp
