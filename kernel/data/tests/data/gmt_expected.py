#!/usr/bin/env python3
"""Expected pixels of a tile composed by the "gmt:" source from the pattern
tiles of make_gmt_tiles.sh (red = sample column, green = sample row from the
top, blue = 32 x column + 4 x row + 2 of the server tile), computed
independently with Python's own arithmetic.

usage: gmt_expected.py ZOOM CX CY X Y MISSING...  (MISSING: "col,row" of
server tiles that are not served). Prints 256 lines (southernmost first) of
256 items "r,g,b" or "-" for a blank-tile pixel."""
import math
import sys

R = 6378137.0
LIMIT = math.radians(85.0511287798)


def merc_y(phi):
    phi = max(-LIMIT, min(LIMIT, phi))
    return 0.0 if phi == 0 else R * math.log(math.tan(phi / 2 + math.pi / 4))


def main():
    z, cx, cy, x, y = (int(a) for a in sys.argv[1:6])
    missing = {tuple(int(v) for v in a.split(",")) for a in sys.argv[6:]}
    m = 2 ** z
    west = x * 2 * math.pi / cx - math.pi
    east = (x + 1) * 2 * math.pi / cx - math.pi
    north = math.pi / 2 - y * math.pi / cy
    south = math.pi / 2 - (y + 1) * math.pi / cy
    size = 2 * math.pi * R / m  # metres per server tile
    # The rule is separable: a pixel's server row and sample row follow from
    # its row alone, its column and sample column from its column alone.
    cols = []
    for j in range(256):
        xx = (west + j * (east - west) / 256) * R
        col = int(math.floor(xx / (math.pi * R) * m / 2 + m / 2))
        fx = min(max((xx - (col * size - math.pi * R)) / size, 0.0), 0.999999)
        cols.append((col, min(max(int(math.floor(fx * 256)), 0), 255)))
    out = []
    for i in range(256):
        phi = south + i * (north - south) / 256
        yy = merc_y(phi)
        # rows from the top; a point on a tile edge belongs to the tile above
        row = int(math.floor(m / 2 - 1 - math.floor(yy / (math.pi * R) * m / 2)))
        bottom = math.pi * R - (row + 1) * size
        fy = min(max((yy - bottom) / size, 0.0), 0.999999)
        sr = min(max(int(math.floor(fy * 256)), 0), 255)  # from the bottom
        line = []
        for col, sc in cols:
            if abs(phi) > LIMIT or not (0 <= col < m and 0 <= row < m) or (col, row) in missing:
                line.append("-")
            else:
                line.append("%d,%d,%d" % (sc, 255 - sr, 32 * col + 4 * row + 2))
        out.append(" ".join(line))
    print("\n".join(out))


if __name__ == "__main__":
    main()
