#!/usr/bin/env python3
"""The water a project puts into a calculation, worked out from its files
alone: rain of the precipitation areas that fall on plane cells, and the
inflow series of the rivers.

Usage: example_inputs.py PROJECT SETTINGS SECONDS
Prints "rain=..", "rainCells=..", "inflow=.." lines (m3, cells).
Plane cells are those of the mesh in UTM (pyproj) whose centres lie inside
an area's polygon; series are piecewise linear, held at their ends.
"""
import math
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


def main():
    project = etree.parse(sys.argv[1]).getroot()
    settings = etree.parse(sys.argv[2]).getroot()
    seconds = float(sys.argv[3])
    mesh = float(settings.findtext("settings/meshSize"))
    zone = int(project.get("utmZone"))

    rain, cells_total, transformer = 0.0, 0, None
    for area in project.iter("precip"):
        if area.get("valid") != "True" or area.get("watershedDelineation") == "True":
            continue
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
        xmin, ymin, xmax, ymax = polygon.bounds
        count = 0
        for j in range(math.floor(ymin / mesh), math.floor(ymax / mesh) + 1):
            for i in range(math.floor(xmin / mesh), math.floor(xmax / mesh) + 1):
                if polygon.contains(Point((i + 0.5) * mesh, (j + 0.5) * mesh)):
                    count += 1
        cells_total += count
        rain += count * mesh * mesh * integral(series(area.get("precip")), 0.0, seconds) / 3600000.0

    inflow = 0.0
    for tag in ("river", "diffusionalRiver", "ditch", "lateralInflow"):
        for item in project.iter(tag):
            if item.get("valid") == "True" and item.get("inflow"):
                inflow += integral(series(item.get("inflow")), 0.0, seconds)

    print("rain=%.3f" % rain)
    print("rainCells=%d" % cells_total)
    print("inflow=%.3f" % inflow)


if __name__ == "__main__":
    main()
