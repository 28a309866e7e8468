#!/usr/bin/env bash
# Draws the demo film's pictures: 24 frames of 160 x 120, a ball that bounces
# over a sky and a bar that grows along the bottom. Usage: make_pictures.sh DIR
set -euo pipefail
dir=${1:?usage: make_pictures.sh DIR}
mkdir -p "$dir"
if command -v magick >/dev/null 2>&1; then im=(magick); elif command -v convert >/dev/null 2>&1; then im=(convert); else
  echo "make_pictures.sh: ImageMagick (convert) is needed to draw the pictures" >&2
  exit 1
fi
frames=24
for ((i = 1; i <= frames; i++)); do
  # The ball goes left to right and bounces twice (a parabola per bounce).
  x=$((12 + (136 * (i - 1)) / (frames - 1)))
  t=$(((i - 1) % 12))
  y=$((100 - (t * (11 - t) * 70) / 30))
  "${im[@]}" -size 160x120 gradient:'#2a4a8c'-'#06081a' \
    -fill '#3c7a2c' -draw "rectangle 0,104 159,119" \
    -fill '#ffd040' -stroke '#804010' -strokewidth 2 -draw "circle $x,$y $((x + 10)),$y" \
    -stroke none -fill '#60d0ff' -draw "rectangle 0,112 $(((160 * i) / frames - 1)),119" \
    "$dir/frame$(printf %03d "$i").png"
done
echo "drew $frames pictures in $dir"
