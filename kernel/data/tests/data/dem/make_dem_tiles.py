#!/usr/bin/env python3
"""Cuts "!DEM" tiles from ESRI ASCII grids in longitude/latitude and writes,
beside each tile, elevations at random positions computed from the grid:
nearest cell centre and bilinear between the four surrounding centres.

  python3 make_dem_tiles.py   (in this folder)

luxembourg_cut.asc is a 27 x 23 block of the 30-second Luxembourg grid;
olinda_cut.asc the north-west 25 x 21 block of the UTM 25S Olinda grid after
  gdalwarp -t_srs EPSG:4326 -r near -dstnodata -32768 -of AAIGrid
"""
import math
import random
import struct

OFFSET, SCALE, NODATA = 999900, 100, -99999.0


def read_asc(path):
    head, rows = {}, []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0][0].isalpha():
                head[parts[0].lower()] = float(parts[1])
            else:
                rows.append([float(x) for x in parts])
    return head, rows


def cut(asc, out, top, left, nrows, ncols, seed, flag_below=None):
    head, grid = read_asc(asc)
    cs = head.get('cellsize') or head['dx']
    ysize = head.get('cellsize') or head['dy']
    nodata = head.get('nodata_value', -32768)
    total = len(grid)
    # tile row r (0 southmost) is grid row top + nrows - 1 - r
    elev = [[None] * ncols for _ in range(nrows)]
    for r in range(nrows):
        for c in range(ncols):
            v = grid[top + nrows - 1 - r][left + c]
            elev[r][c] = None if v == nodata else v
    lat = lambda r: head['yllcorner'] + (total - 1 - (top + nrows - 1 - r) + 0.5) * ysize
    lon = lambda c: head['xllcorner'] + (left + c + 0.5) * cs
    min_lat, max_lat, min_lon, max_lon = lat(1), lat(nrows - 2), lon(1), lon(ncols - 2)
    raw = []
    for r in range(nrows):
        for c in range(ncols):
            v = elev[r][c]
            raw.append(0 if v is None else int(math.floor(v * SCALE + 0.5)) + OFFSET)
            elev[r][c] = None if v is None else (raw[-1] - OFFSET) / SCALE
    data = b'!DEM' + struct.pack('<HHHHihhiii', nrows, ncols, SCALE, 32, 0, 0, 0, 0, 0, OFFSET)
    data += struct.pack('<dddd', *(math.radians(x) for x in (min_lat, max_lat, min_lon, max_lon)))
    data += struct.pack('<%dI' % len(raw), *raw)
    if flag_below is not None:
        data += bytes(1 if (elev[r][c] is not None and elev[r][c] < flag_below) else 0
                      for r in range(nrows) for c in range(ncols))
    open(out + '.dem', 'wb').write(data)

    rnd = random.Random(seed)
    with open(out + '_expected.csv', 'w') as f:
        f.write('lat_deg,lon_deg,nearest,bilinear,nearest_landside\n')
        for _ in range(200):
            y = rnd.uniform(min_lat, max_lat)
            x = rnd.uniform(min_lon, max_lon)
            fr = (y - lat(0)) / ysize
            fc = (x - lon(0)) / cs
            nr, nc = int(round(fr)), int(round(fc))
            near = elev[nr][nc]
            r0, c0 = min(int(fr), nrows - 2), min(int(fc), ncols - 2)
            fy, fx = fr - r0, fc - c0
            four = [elev[r0][c0], elev[r0][c0 + 1], elev[r0 + 1][c0], elev[r0 + 1][c0 + 1]]
            present = [v for v in four if v is not None]
            if not present:
                bil = NODATA
            else:
                mean = sum(present) / len(present)
                a, b, c, d = (mean if v is None else v for v in four)
                bil = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy
            flag = 1 if (flag_below is not None and near is not None and near < flag_below) else 0
            f.write('%.12f,%.12f,%.4f,%.4f,%d\n' % (y, x, NODATA if near is None else near, bil, flag))


if __name__ == '__main__':
    cut('luxembourg_cut.asc', 'luxembourg', 0, 0, 21, 25, 1, flag_below=300)
    cut('olinda_cut.asc', 'olinda', 0, 0, 21, 25, 2)
