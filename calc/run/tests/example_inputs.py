#!/usr/bin/env python3
"""The water a project puts into a calculation, worked out from its files
alone: rain of the precipitation areas that fall on plane cells, and the
inflow series of the rivers.

Usage: example_inputs.py PROJECT SETTINGS SECONDS [RESULT_SET_BASE]
Prints "rain=..", "rainCells=..", "catchmentCells=..", "inflow=.." lines
(m3, cells). Plane cells are those of the mesh in UTM (pyproj) whose centres
lie inside an area's polygon. An area that rains through watershed
delineation rains on the terrain cells of the catchments inside it; those
cells are what the analysis of the terrain found, so they are read from the
catchment records of the run's result set. Series are piecewise linear, held
at their ends; a precipitation area holds each second's rate for the second.
"""
import math
import struct
import sys

import pyproj
from lxml import etree
from shapely.geometry import Point, Polygon


def series(text):
    numbers = [float(v) for v in text.split()]
    count = int(numbers[0]) if numbers else 0
    return [(numbers[1 + 2 * k], numbers[2 + 2 * k]) for k in range(count)]


def integral(points, t0, t1):
    if not points:
        return 0.0

    def value(t):
        if t <= points[0][0]:
            return points[0][1]
        for (ta, va), (tb, vb) in zip(points, points[1:]):
            if t <= tb:
                return va if tb == ta else va + (vb - va) * (t - ta) / (tb - ta)
        return points[-1][1]

    # Exact for a piecewise-linear series: trapezoids between all breaks.
    breaks = sorted({t0, t1} | {t for t, _ in points if t0 < t < t1})
    return sum((value(a) + value(b)) / 2 * (b - a) for a, b in zip(breaks, breaks[1:]))


def catchment_cells(base):
    """(column, row) of every catchment cell: records of kind 5 in the
    extension file, 20 bytes per cell."""
    ext = open(base + ".fsxext", "rb").read()
    cells, at = set(), 16
    while at + 8 <= len(ext):
        kind, length = struct.unpack_from("<ii", ext, at)
        at += 8
        if kind == 5:
            for k in range(0, length, 20):
                cells.add(struct.unpack_from("<ii", ext, at + k))
        at += length
    return cells


def step_held(points, seconds):
    """The rain of a precipitation area: the rate at the start of each
    second held over that second (the run looks its series up once a step)."""
    total, t = 0.0, 0.0
    while t < seconds:
        total += value_at(points, t) * min(1.0, seconds - t)
        t += 1.0
    return total


def value_at(points, t):
    if not points or t <= points[0][0]:
        return points[0][1] if points else 0.0
    for (ta, va), (tb, vb) in zip(points, points[1:]):
        if t <= tb:
            return va if tb == ta else va + (vb - va) * (t - ta) / (tb - ta)
    return points[-1][1]


def main():
    project = etree.parse(sys.argv[1]).getroot()
    settings = etree.parse(sys.argv[2]).getroot()
    seconds = float(sys.argv[3])
    mesh = float(settings.findtext("settings/meshSize"))
    terrain = float(settings.findtext("settings/terrainResolX"))
    catchments = catchment_cells(sys.argv[4]) if len(sys.argv) > 4 else set()
    zone = int(project.get("utmZone"))

    rain, cells_total, catchment_total, transformer = 0.0, 0, 0, None
    for area in project.iter("precip"):
        if area.get("valid") != "True":
            continue
        delineation = area.get("watershedDelineation") == "True"
        coords = [[float(v) for v in c.text.split()] for c in area.find("pts")]
        lat0 = math.degrees(coords[0][0])
        if transformer is None:
            south = lat0 < 0
            crs = pyproj.CRS.from_dict({"proj": "utm", "zone": zone, "south": south, "ellps": "GRS80"})
            transformer = pyproj.Transformer.from_crs("EPSG:4326", crs, always_xy=True)
            offset = 10000000.0 if south else 0.0
        plane = []
        for lat, lon in coords:
            x, y = transformer.transform(math.degrees(lon), math.degrees(lat))
            plane.append((x, y - offset))
        polygon = Polygon(plane)
        depth = step_held(series(area.get("precip")), seconds) / 3600000.0
        if delineation:
            count = sum(1 for i, j in catchments if polygon.contains(Point((i + 0.5) * terrain, (j + 0.5) * terrain)))
            catchment_total += count
            rain += count * terrain * terrain * depth
            continue
        xmin, ymin, xmax, ymax = polygon.bounds
        count = 0
        for j in range(math.floor(ymin / mesh), math.floor(ymax / mesh) + 1):
            for i in range(math.floor(xmin / mesh), math.floor(xmax / mesh) + 1):
                if polygon.contains(Point((i + 0.5) * mesh, (j + 0.5) * mesh)):
                    count += 1
        cells_total += count
        rain += count * mesh * mesh * depth

    inflow = 0.0
    for tag in ("river", "diffusionalRiver", "ditch", "lateralInflow"):
        for item in project.iter(tag):
            if item.get("valid") == "True" and item.get("inflow"):
                inflow += integral(series(item.get("inflow")), 0.0, seconds)

    print("rain=%.3f" % rain)
    print("rainCells=%d" % cells_total)
    print("catchmentCells=%d" % catchment_total)
    print("inflow=%.3f" % inflow)


if __name__ == "__main__":
    main()
