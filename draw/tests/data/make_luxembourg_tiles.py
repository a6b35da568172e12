#!/usr/bin/python3
"""Writes the Luxembourg elevation fixture of the 3-D view tests: the 30"
grid (an ESRI ASCII grid, WGS 84 longitude/latitude, -32768 no data) resampled
bilinearly into "!DEM" tiles of the global tile grid at levels 6 and 7
(32 x 32 cells, one margin sample each side, 16-bit decimetres above -100 m,
raw 0 where there is no data), with the dataset description listing them.

    make_luxembourg_tiles.py luxembourg_1km.asc luxembourg/
"""
import math
import os
import struct
import sys

CELLS = 32
LEVELS = (6, 7)


def read_asc(path):
    with open(path) as f:
        header = {}
        for _ in range(6):
            key, value = f.readline().split()
            header[key.lower()] = float(value)
        values = [float(v) for v in f.read().split()]
    cols, rows = int(header["ncols"]), int(header["nrows"])
    assert len(values) == cols * rows, "grid size"
    grid = [values[r * cols:(r + 1) * cols] for r in range(rows)]
    return header, grid


def sampler(header, grid):
    cols, rows = int(header["ncols"]), int(header["nrows"])
    x0, y0, cs, nodata = header["xllcorner"], header["yllcorner"], header["cellsize"], header["nodata_value"]

    def value(r, c):
        if r < 0 or c < 0 or r >= rows or c >= cols:
            return None
        v = grid[r][c]
        return None if v == nodata else v

    def at(lat_deg, lon_deg):
        # Cell centres: column c at x0 + (c + 0.5) cs, row r (from the north) at y0 + (rows - r - 0.5) cs.
        fc = (lon_deg - x0) / cs - 0.5
        fr = (rows - 0.5) - (lat_deg - y0) / cs
        c, r = math.floor(fc), math.floor(fr)
        u, v = fc - c, fr - r
        total, weight = 0.0, 0.0
        for dr, dc, w in ((0, 0, (1 - u) * (1 - v)), (0, 1, u * (1 - v)), (1, 0, (1 - u) * v), (1, 1, u * v)):
            e = value(r + dr, c + dc)
            if e is not None and w > 0:
                total += e * w
                weight += w
        return total / weight if weight > 1e-9 else None

    return at


def tile_bounds(level, x, y):
    span = math.radians(36.0) / (1 << level)
    max_lat = math.pi / 2 - y * span
    min_lon = -math.pi + x * span
    return max_lat - span, max_lat, min_lon, min_lon + span


def tile_bytes(level, x, y, at):
    min_lat, max_lat, min_lon, max_lon = tile_bounds(level, x, y)
    n = CELLS + 3
    out = bytearray(b"!DEM")
    out += struct.pack("<HHHHiHHiii", n, n, 10, 16, 0, 0, 0, 0, 0, 1000)
    out += struct.pack("<dddd", min_lat, max_lat, min_lon, max_lon)
    dlat, dlon = (max_lat - min_lat) / CELLS, (max_lon - min_lon) / CELLS
    valid = 0
    for i in range(n):
        for j in range(n):
            e = at(math.degrees(min_lat + (i - 1) * dlat), math.degrees(min_lon + (j - 1) * dlon))
            raw = 0 if e is None else max(1, min(65535, round(e * 10) + 1000))
            valid += raw != 0
            out += struct.pack("<H", raw)
    return bytes(out), valid


def main():
    header, grid = read_asc(sys.argv[1])
    folder = sys.argv[2]
    at = sampler(header, grid)
    cs = header["cellsize"]
    lon0, lat0 = header["xllcorner"], header["yllcorner"]
    lon1, lat1 = lon0 + cs * header["ncols"], lat0 + cs * header["nrows"]
    names, blocks = [], []
    for level in LEVELS:
        span = 36.0 / (1 << level)
        x0, x1 = int((lon0 + 180) // span), int((lon1 + 180) // span) + 1
        y0, y1 = int((90 - lat1) // span), int((90 - lat0) // span) + 1
        name = "dem%d" % level
        os.makedirs(os.path.join(folder, name), exist_ok=True)
        for y in range(y0, y1):
            for x in range(x0, x1):
                data, valid = tile_bytes(level, x, y, at)
                if valid:
                    with open(os.path.join(folder, name, "%d_%d.dem" % (x, y)), "wb") as f:
                        f.write(data)
        names.append(name)
        blocks.append("[%s]\ndataType=dem\nlevel=%d\nlocation=%s\nextension=dem\nbounds=%d,%d,%d,%d\n"
                      % (name, level, name, x0, y0, x1, y1))
    with open(os.path.join(folder, "dataset.ini"), "w") as f:
        f.write("[metadataList]\n" + "".join(n + "\n" for n in names) + "".join(blocks))


if __name__ == "__main__":
    main()
