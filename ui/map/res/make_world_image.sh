#!/bin/sh
# Renders the overview map's world image: an equirectangular 4096 x 2048
# JPEG of the whole earth (longitude -180 to 180 left to right, latitude 90
# to -90 top to bottom, pixel centres at the cell centres) from the
# low-resolution shorelines: land and sea in two colours, lakes as sea.
# Needs GMT 6 with its low-resolution shoreline data (Debian: gmt,
# gmt-gshhg-low) and cjpeg; run once by hand, the result is kept beside
# this script. The shoreline data (GSHHG) is free under the GNU LGPL 3; the
# image derived from it is distributed under the same licence.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Land 1, everything wet 0, one cell per output pixel.
gmt grdlandmask -R-180/180/-90/90 -I4096+n/2048+n -r -Dl -A5000 -N0/1/0/1/0 -Gmask.nc
# Rows from the top, one byte per cell.
gmt grd2xyz mask.nc -ZTLc > mask.u8
python3 - mask.u8 world.ppm <<'PY'
import sys
cells = open(sys.argv[1], "rb").read()
assert len(cells) == 4096 * 2048, len(cells)
land, sea = bytes((214, 206, 168)), bytes((156, 188, 220))
with open(sys.argv[2], "wb") as out:
    out.write(b"P6 4096 2048 255\n")
    out.write(b"".join(land if c else sea for c in cells))
PY
cjpeg -quality 85 -optimize world.ppm > "$here/world_4096x2048.jpg"
