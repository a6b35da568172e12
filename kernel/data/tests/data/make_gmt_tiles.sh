#!/bin/sh
# Draws the pattern tiles of the tile-server tests with ImageMagick: zoom 2,
# 256-square RGB, red = pixel column, green = pixel row from the top, blue =
# 32 x tile column + 4 x tile row + 2; and one 512-square tile.
set -e
cd "$(dirname "$0")"
args="-size 256x256 xc:black -channel R -fx i/255 -channel G -fx j/255 +channel"
for x in 0 1 2 3; do
  mkdir -p gmt_tiles/2/$x
  for y in 0 1 2 3; do
    args="$args ( +clone -channel B -fx $((32 * x + 4 * y + 2))/255 +channel -write PNG24:gmt_tiles/2/$x/$y.png +delete )"
  done
done
# shellcheck disable=SC2086
/usr/bin/convert $args null:
/usr/bin/convert -size 512x512 xc:black -channel R -fx i/511 +channel PNG24:gmt_tile_512.png
