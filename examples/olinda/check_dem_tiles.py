#!/usr/bin/env python3
"""Checks the example's DEM dataset against independent tools.

  check_dem_tiles.py <make_dem_tiles program> <grid.asc> <data folder>

1. The converter, run again into a scratch folder, makes exactly the files of
   the data folder (dataset.ini and every tile).
2. Every tile sample is projected to UTM zone 25 south by cs2cs (PROJ) and
   looked up in the grid by gdallocationinfo (GDAL): the sample holds the
   height of the cell under it, and no data off the grid. Samples within a
   millimetre of a cell edge are left out: there the two projections may
   pick different cells.
3. A copy of the grid with a 5 x 5 hole of NODATA cells makes tiles with no
   data exactly over the hole, as 2 checks them; a copy without its .prj is
   refused, naming it.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

OFFSET, SCALE = 999900, 100
EDGE = 0.001  # metres


def read_tiles(folder):
    tiles = {}
    for name in sorted(os.listdir(os.path.join(folder, 'tiles'))):
        with open(os.path.join(folder, 'tiles', name), 'rb') as f:
            tiles[name] = f.read()
    return tiles


def main():
    program, grid, data = sys.argv[1:4]
    failures = []

    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([program, grid, scratch], check=True, stdout=subprocess.DEVNULL)
        for name in ('dataset.ini',):
            if open(os.path.join(scratch, name), 'rb').read() != open(os.path.join(data, name), 'rb').read():
                failures.append('%s differs from what the converter makes' % name)
        made, kept = read_tiles(scratch), read_tiles(data)
        if made != kept:
            names = sorted(set(made) ^ set(kept)) or [n for n in made if made[n] != kept.get(n)]
            failures.append('tiles differ from what the converter makes: %s' % names[:5])

    check_samples(grid, kept, failures, 10000)

    with tempfile.TemporaryDirectory() as scratch:
        holed = os.path.join(scratch, 'holed.asc')
        with open(grid) as f:
            lines = f.read().split('\n')
        first = next(i for i, line in enumerate(lines) if line.split() and not line.split()[0][0].isalpha())
        nodata = '-9999'
        lines.insert(first, 'NODATA_value ' + nodata)
        for r in range(first + 1 + 50, first + 1 + 55):
            values = lines[r].split()
            values[50:55] = [nodata] * 5
            lines[r] = ' '.join(values)
        with open(holed, 'w') as f:
            f.write('\n'.join(lines))
        out = os.path.join(scratch, 'holed')
        made = subprocess.run([program, holed, out], capture_output=True, text=True)
        if made.returncode == 0:
            failures.append('a grid without its .prj was not refused')
        elif 'holed.prj' not in made.stderr:
            failures.append('the refusal does not name the .prj: %r' % made.stderr)
        shutil.copy(os.path.splitext(grid)[0] + '.prj', os.path.join(scratch, 'holed.prj'))
        subprocess.run([program, holed, out], check=True, stdout=subprocess.DEVNULL)
        holes = check_samples(holed, read_tiles(out), failures, 10000, float(nodata))
        if holes < 4:
            failures.append('only %d samples in the hole have no data' % holes)

    print('%d tiles' % len(kept))
    for f in failures:
        print('FAIL', f)
    return 1 if failures else 0


def check_samples(grid, kept, failures, least, nodata=None):
    """Every sample against cs2cs and gdallocationinfo; the number of samples
    on the grid in its NODATA cells."""
    head = {}
    with open(grid) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0][0].isalpha():
                head[parts[0].lower()] = float(parts[1])
            elif parts:
                break
    x0, y0, cs = head['xllcorner'], head['yllcorner'], head['cellsize']

    samples = []  # (tile, row, column, raw, lat, lon)
    for name, b in kept.items():
        rows, cols, scale, bits = struct.unpack_from('<4H', b, 4)
        offset = struct.unpack_from('<i', b, 28)[0]
        min_lat, max_lat, min_lon, max_lon = struct.unpack_from('<4d', b, 32)
        if (b[:4], scale, bits, offset) != (b'!DEM', SCALE, 32, OFFSET) or len(b) != 64 + rows * cols * 4:
            failures.append('%s: unexpected head' % name)
            continue
        raw = struct.unpack_from('<%dI' % (rows * cols), b, 64)
        dlat, dlon = (max_lat - min_lat) / (rows - 3), (max_lon - min_lon) / (cols - 3)
        for r in range(rows):
            for c in range(cols):
                samples.append((name, r, c, raw[r * cols + c],
                                math.degrees(min_lat + (r - 1) * dlat), math.degrees(min_lon + (c - 1) * dlon)))

    text = ''.join('%.12f %.12f\n' % (s[5], s[4]) for s in samples)
    out = subprocess.run(['cs2cs', '-f', '%.6f', '+proj=latlong', '+ellps=GRS80', '+to',
                          '+proj=utm', '+zone=25', '+south', '+ellps=GRS80'],
                         input=text, capture_output=True, text=True, check=True).stdout.split('\n')
    xy = [tuple(float(v) for v in line.split()[:2]) for line in out if line.strip()]
    assert len(xy) == len(samples)

    keep = []
    for s, (x, y) in zip(samples, xy):
        fx, fy = (x - x0) / cs, (y - y0) / cs
        if min(abs(fx - round(fx)), abs(fy - round(fy))) * cs < EDGE:
            continue
        keep.append((s, x, y))
    query = ''.join('%.6f %.6f\n' % (x, y) for _, x, y in keep)
    values = subprocess.run(['gdallocationinfo', '-valonly', '-geoloc', grid], input=query,
                            capture_output=True, text=True, check=True).stdout.split('\n')
    checked = inside = holes = 0
    for (s, x, y), v in zip(keep, values):
        v = v.strip()
        hole = v != '' and nodata is not None and float(v) == nodata
        want = 0 if v == '' or hole else int(math.floor(float(v) * SCALE + 0.5)) + OFFSET
        checked += 1
        inside += v != ''
        holes += hole
        if s[3] != want and len(failures) < 20:
            failures.append('%s: %s row %d column %d (%.3f, %.3f): tile %d, grid %s'
                            % (grid, s[0], s[1], s[2], x, y, s[3], v))
    if inside < least:
        failures.append('%s: only %d samples on the grid' % (grid, inside))
    print('%s: %d samples checked, %d on the grid, %d in NODATA cells' % (grid, checked, inside, holes))
    return holes


if __name__ == '__main__':
    sys.exit(main())
