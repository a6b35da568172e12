#!/usr/bin/python3
"""Writes the data files of gridded conditions from a JSON description, with
numpy and the standard library only, as an independent oracle of the readers.

  data_files.py SPEC.json

SPEC holds a list of files; each names its "kind" (mesh, rainfall, surge) and
"path", and its fields. Values are written little-endian whatever the host.
"""
import gzip
import json
import struct
import sys

import numpy as np


def mesh(f):
    rows, cols = f["rows"], f["cols"]
    values = np.asarray(f["values"], dtype="<i4").reshape(-1)
    head = struct.pack("<Iii", f.get("magic", 0x701C2337), f.get("headerRows", rows), f.get("headerCols", cols))
    return head + values.tobytes()


def rainfall(f):
    lat0, lon0, lat1, lon1 = f["range"]
    times = f["times"]
    head = struct.pack("<I4xddddiii4x", f.get("magic", 0x032F990C), lat0, lon0, lat1, lon1,
                       f["rows"], f["cols"], f.get("frameCount", len(times)))
    body = np.asarray(times, dtype="<i8").tobytes()
    for frame in f["frames"]:
        body += np.asarray(frame, dtype="<f4").reshape(-1).tobytes()
    return head + body


def surge(f):
    g = f["grid"]
    times = f["times"]
    head = struct.pack("<Iiiii4xddddddddddd8x", f.get("magic", 0x1F0944F3), g["rows"], g["cols"],
                       g.get("valuesPerCell", 4), f.get("frameCount", len(times)),
                       g["x0"], g["y0"], g["width"], g["height"], g.get("a", 0.0), g.get("invf", 0.0),
                       g.get("lat0", 0.0), g.get("lon0", 0.0), g.get("k0", 1.0), g.get("fe", 0.0), g.get("fn", 0.0))
    assert len(head) == 120
    texts = b"".join(s.encode("utf-16-le") + b"\0\0" for s in f.get("strings", ["", "", "", "", ""]))
    body = np.asarray(times, dtype="<i8").tobytes()
    for frame in f["frames"]:
        body += np.asarray(frame, dtype="<f4").reshape(-1).tobytes()
    return head + texts + body


def main():
    with open(sys.argv[1]) as fp:
        spec = json.load(fp)
    for f in spec:
        data = {"mesh": mesh, "rainfall": rainfall, "surge": surge}[f["kind"]](f)
        if "cut" in f:
            data = data[: f["cut"]]
        if f["kind"] == "surge" and not f.get("plain", False):
            data = gzip.compress(data)
        with open(f["path"], "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
