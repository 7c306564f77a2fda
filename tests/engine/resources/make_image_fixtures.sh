#!/usr/bin/env bash
# Makes the PNG and JPEG files the image reader tests decode, with the tools
# other programs use (ImageMagick's convert, libjpeg-turbo's cjpeg), and next
# to each the pixels ImageMagick reports for it, as raw RGBA bytes
# (<file>.rgba). JPEG references are decoded without fancy upsampling, as
# the engine decodes.
#   make_image_fixtures.sh <folder>
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
# The real ImageMagick, not a stand-in earlier on the PATH.
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || CONVERT=convert

# A 13 x 9 picture with colours and an alpha that change over it.
"$CONVERT" -size 13x9 xc: -sparse-color bilinear '0,0 red 12,0 blue 0,8 yellow 12,8 lime' \
  -alpha set -channel A -fx '(i+j)/(w+h-2)' +channel base.png

"$CONVERT" base.png -alpha off PNG24:rgb.png
"$CONVERT" base.png PNG32:rgba.png
"$CONVERT" base.png -depth 16 PNG64:rgba16.png
"$CONVERT" base.png -alpha off -interlace PNG PNG24:interlaced.png
"$CONVERT" base.png -alpha off -colorspace Gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 grey2.png
"$CONVERT" base.png -colorspace Gray -define png:color-type=4 greyalpha.png
"$CONVERT" base.png -alpha off -colors 6 -define png:color-type=3 palette.png
"$CONVERT" base.png -channel A -threshold 50% +channel -colors 6 PNG8:palette-trns.png
for f in rgb rgba rgba16 interlaced grey2 greyalpha palette palette-trns; do
  "$CONVERT" "$f.png" -depth 8 "rgba:$f.png.rgba"
done

"$CONVERT" base.png -alpha off -scale 300% ppm:photo.ppm
cjpeg -quality 85 photo.ppm >baseline.jpg
cjpeg -quality 85 -progressive photo.ppm >progressive.jpg
cjpeg -quality 85 -grayscale photo.ppm >grey.jpg
for f in baseline progressive grey; do
  "$CONVERT" -define jpeg:fancy-upsampling=off "$f.jpg" -alpha opaque -depth 8 "rgba:$f.jpg.rgba"
done
touch .done
