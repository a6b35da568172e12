#!/usr/bin/env python3
"""Independent reader of a simulation log set, written from the file tables.

Usage: logset_reader.py BASE [drawing | units [--cells] | rivers | storages] [--flat]
       logset_reader.py --status BASE...   (one "ok" or "bad" line per set)
Prints one JSON object describing the set: the headers, every block header
(with the draw records at its end for a drawing set, or with "units" the
plane unit records that open each result block, with "rivers" those, the
river steps after them and the breach, pump and weir parts, with "storages"
the basin and storage values, found back from the block's end) and the
extension records, the known kinds decoded; --flat prints one "path=value"
line per leaf instead.
Exits with 2 and a message when the set is not well formed or cannot be
read; -h or --help prints this text.
"""
import json
import struct
import sys

DATA_MAGIC, INDEX_MAGIC, EXT_MAGIC = b"FlxD", b"FlxI", b"FlxE"
VERSIONS = range(0x01000001, 0x01000005)
BLOCK_FIELDS = [
    ("simTime", "q", 0), ("wallMs", "q", 8), ("dt", "f", 16), ("wetUnits", "i", 20),
    ("riverSteps", "i", 24), ("drawPoints", "i", 28), ("drawLines", "i", 32),
    ("channels", "i", 36), ("prConnUnits", "i", 40), ("drConnUnits", "i", 44),
    ("zero48", "i", 48), ("basins", "i", 52), ("storages", "i", 56),
    ("movableWeirs", "i", 60), ("throttled", "i", 64), ("breaches", "i", 68),
    ("pumps", "i", 72), ("storages2", "i", 76),
]


def fail(text):
    print(text, file=sys.stderr)
    raise SystemExit(2)


def short_header(raw, magic, name):
    if len(raw) < 16:
        fail(name + ": short header")
    m, version, created = struct.unpack_from("<4sIq", raw, 0)
    if m != magic:
        fail(name + ": bad magic")
    if version not in VERSIONS:
        fail(name + ": bad version")
    return {"version": version, "created": created}


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
        asked = len(sys.argv) >= 2
        print(__doc__.strip(), file=sys.stdout if asked else sys.stderr)
        raise SystemExit(0 if asked else 2)
    if sys.argv[1] == "--status":
        for base in sys.argv[2:]:
            try:
                read_set(base, False)
                print("ok")
            except (SystemExit, OSError, struct.error):
                print("bad")
        return
    try:
        out = read_set(sys.argv[1], "drawing" in sys.argv[2:])
    except OSError as e:
        fail("%s: %s" % (e.filename or sys.argv[1], e.strerror or e))
    if "--flat" in sys.argv[2:]:
        flatten("", out)
    else:
        print(json.dumps(out, indent=1))


def read_set(base, drawing):
    exts = (".fsaidx", ".fsadat", None) if drawing else (".fsxidx", ".fsxdat", ".fsxext")
    index = open(base + exts[0], "rb").read()
    data = open(base + exts[1], "rb").read()
    out = {"index": short_header(index, INDEX_MAGIC, "index")}
    if len(data) < 76:
        fail("data: short header")
    out["data"] = short_header(data, DATA_MAGIC, "data")
    cells_x, cells_y, head_size = struct.unpack_from("<iii", data, 16)
    if (cells_x, cells_y) != (30, 30) or not 1 <= head_size <= 80:
        fail("data: bad unit size or block-header size")
    mesh, rx, ry, interval, calc, sim, lat, lon, flags, zone, pad = struct.unpack_from("<fffiIqddHBB", data, 28)
    out["data"].update(blockHeaderSize=head_size, meshSize=mesh, terrainResolX=rx, terrainResolY=ry,
                       logInterval=interval, calcTime=calc, simTime=sim, originLat=lat, originLon=lon,
                       flags=flags, utmZone=zone, pad=pad)
    times = [out["index"]["created"], out["data"]["created"]]

    blocks = []
    count = (len(index) - 16) // 8
    for n in range(count):
        pos = struct.unpack_from("<q", index, 16 + 8 * n)[0]
        if pos < 76 or pos + head_size > len(data):
            fail("index entry %d beyond the data file" % n)
        head = data[pos:pos + head_size] + bytes(80 - head_size)
        block = {"pos": pos}
        for name, fmt, off in BLOCK_FIELDS:
            block[name] = struct.unpack_from("<" + fmt, head, off)[0]
        if drawing:
            at = pos + 80
            points, lines = block["drawPoints"], block["drawLines"]
            if at + 20 * points + 36 * lines > len(data):
                fail("block %d: draw records beyond the data file" % n)
            block["points"] = [list(struct.unpack_from("<dd4B", data, at + 20 * k)) for k in range(points)]
            at += 20 * points
            block["lines"] = [list(struct.unpack_from("<dddd4B", data, at + 36 * k)) for k in range(lines)]
        elif "units" in sys.argv[2:] or "rivers" in sys.argv[2:]:
            read_plane_units(data, pos + 80, block, n)
            if "rivers" in sys.argv[2:]:
                read_river_steps(data, pos + 80 + UNIT_RECORD * block["wetUnits"], block, n)
        blocks.append(block)
    if not drawing and "storages" in sys.argv[2:]:
        for n, block in enumerate(blocks):
            end = blocks[n + 1]["pos"] if n + 1 < len(blocks) else len(data)
            read_storage_steps(data, end, block, n)
    out["blocks"] = blocks

    if exts[2]:
        ext = open(base + exts[2], "rb").read()
        out["ext"] = short_header(ext, EXT_MAGIC, "ext")
        times.append(out["ext"]["created"])
        records, at = [], 16
        while at + 8 <= len(ext):
            kind, length = struct.unpack_from("<ii", ext, at)
            at += 8
            if length < 0 or at + length > len(ext):
                fail("ext: record beyond the file")
            records.append({"kind": kind, "length": length, "payload": ext[at:at + length].hex()})
            decode_record(records[-1], ext[at:at + length])
            at += length
        if at != len(ext):
            fail("ext: trailing bytes")
        out["records"] = records
    out["sameCreation"] = len(set(times)) == 1
    if not out["sameCreation"]:
        fail("creation times differ: the files are not of one set")
    return out


UNIT_RECORD = 15316


def decode_record(record, payload):
    """The fields of the records whose layout this reader knows: ditch cells
    (kind 4), storages (kind 7), basins (kind 8), unit ground levels (kind 10)
    and the river records."""
    kind, length = record["kind"], record["length"]
    if kind in (7, 8):
        decode_storage_record(record, payload)
    elif kind == 4:
        if length < 12 or (length - 12) % 52:
            fail("ext: ditch cell record of %d bytes" % length)
        river_id, n, zero = struct.unpack_from("<iii", payload, 0)
        if n != (length - 12) // 52 or zero != 0:
            fail("ext: ditch cell record header disagrees with its length")
        rows = []
        for k in range(n):
            s, lat, lon, z, shape, a, b = struct.unpack_from("<ddddidd", payload, 12 + 52 * k)
            rows.append({"s": s, "lat": lat, "lon": lon, "z": z, "shape": shape, "a": a, "b": b})
        record.update(riverId=river_id, rows=rows)
    elif kind == 10:
        if length != 3608:
            fail("ext: ground record of %d bytes" % length)
        i0, j0 = struct.unpack_from("<ii", payload, 0)
        ground = struct.unpack_from("<900f", payload, 8)
        record.update(i0=i0, j0=j0, groundMin=min(ground), groundMax=max(ground), ground0=ground[0],
                      ground899=ground[899])
    elif kind in RIVER_RECORDS:
        record.update(RIVER_RECORDS[kind](payload))


def read_plane_units(data, at, block, n):
    """The plane unit records that open a result block: 30 x 30 interior
    cells with a flag byte, depth, level and the two velocities."""
    count = block["wetUnits"]
    if count < 0 or at + UNIT_RECORD * count > len(data):
        fail("block %d: plane unit records beyond the data file" % n)
    units, total = [], 0.0
    for k in range(count):
        i0, j0, i1, j1 = struct.unpack_from("<iiii", data, at)
        if (i1 - i0, j1 - j0) != (30, 30):
            fail("block %d: unit record %d does not span 30 x 30 cells" % (n, k))
        flags = data[at + 16:at + 916]
        depth = struct.unpack_from("<900f", data, at + 916)
        level = struct.unpack_from("<900f", data, at + 4516)
        uv = struct.unpack_from("<1800f", data, at + 8116)
        for c in range(900):
            if bool(flags[c] & 0x10) != (depth[c] > 0):
                fail("block %d: unit record %d: the wet flag of cell %d disagrees with its depth" % (n, k, c))
            if flags[c] & 0xC0:
                fail("block %d: unit record %d: cell %d has flag bits 6 or 7" % (n, k, c))
        depth_sum = sum(float(d) for d in depth)
        total += depth_sum
        units.append({"i0": i0, "j0": j0, "wetCells": sum(1 for d in depth if d > 0), "depthSum": depth_sum,
                      "maxLevel": max(level), "maxSpeed": max(abs(v) for v in uv),
                      "flagsHex": flags.hex() if "--cells" in sys.argv else ""})
        at += UNIT_RECORD
    block["units"] = units
    block["depthSum"] = total


def river_cells(payload):
    """Kind 1: {riverId, n, 0}, then per engine cell S, left and right bank
    elevations, lowest channel and section elevations, both bank crossings."""
    river, n, zero = struct.unpack_from("<iii", payload, 0)
    if n < 0 or len(payload) != 12 + 72 * n or zero != 0:
        fail("ext: river cell record of a wrong length")
    names = ("s", "leftBank", "rightBank", "channelBed", "lowest", "leftLat", "leftLon", "rightLat", "rightLon")
    return {"riverId": river, "cells": [dict(zip(names, struct.unpack_from("<9d", payload, 12 + 72 * k)))
                                         for k in range(n)]}


def bank_lines(payload):
    """Kind 12: {riverId, left count, 0}, then (S, lat, lon) per bank point."""
    river, left, zero = struct.unpack_from("<iii", payload, 0)
    total = (len(payload) - 12) // 24
    if left < 0 or left > total or len(payload) != 12 + 24 * total or zero != 0:
        fail("ext: bank line record of a wrong length")
    rows = [list(struct.unpack_from("<3d", payload, 12 + 24 * k)) for k in range(total)]
    return {"riverId": river, "left": rows[:left], "right": rows[left:]}


def rows_after_id(payload, size, fmt, names):
    if (len(payload) - 4) % size or len(payload) < 4:
        fail("ext: river record of a wrong length")
    river = struct.unpack_from("<i", payload, 0)[0]
    rows = [dict(zip(names, struct.unpack_from("<" + fmt, payload, 4 + size * k)))
            for k in range((len(payload) - 4) // size)]
    return {"riverId": river, "rows": rows}


RIVER_RECORDS = {
    1: river_cells,
    9: lambda p: rows_after_id(p, 16, "4i", ("riverCell", "right", "planeI", "planeJ")),
    12: bank_lines,
    13: lambda p: rows_after_id(p, 4, "i", ("pumpId",)),
    15: lambda p: rows_after_id(p, 33, "3d2fB", ("lat", "lon", "distance", "riverBed", "plane", "direction")),
    16: lambda p: rows_after_id(p, 12, "id", ("weirId", "distance")),
}


def read_river_steps(data, at, block, n):
    """The river steps after the plane unit records: {riverId, n, 0}, depth,
    level, velocity and discharge per cell, then a depth code byte per cell."""
    rivers = []
    for k in range(block["riverSteps"]):
        if at + 12 > len(data):
            fail("block %d: river step %d beyond the data file" % (n, k))
        river, cells, zero = struct.unpack_from("<iii", data, at)
        if cells < 0 or zero != 0 or at + 12 + 17 * cells > len(data):
            fail("block %d: river step %d malformed" % (n, k))
        at += 12
        values = {}
        for name in ("depth", "level", "velocity", "discharge"):
            values[name] = list(struct.unpack_from("<%df" % cells, data, at))
            at += 4 * cells
        values["depthCode"] = list(data[at:at + cells])
        at += cells
        rivers.append(dict(riverId=river, **values))
    block["rivers"] = rivers
    read_structure_steps(data, at, block, n)


def read_structure_steps(data, at, block, n):
    """What follows the river steps, as far as the weirs: channel depths, the
    plane-river and drain-river exchanges, breaches (length, discharge,
    river, plane and levee levels), basins, storages, pumps (status and five
    values), weirs (crest levels)."""
    what = "block %d" % n

    def take(fmt, count=1):
        nonlocal at
        size = struct.calcsize("<" + fmt) * count
        if count < 0 or at + size > len(data):
            fail(what + ": step parts beyond the data file")
        values = [struct.unpack_from("<" + fmt, data, at + k * struct.calcsize("<" + fmt)) for k in range(count)]
        at += size
        return values

    for _ in range(block["channels"]):
        (count,), = take("i")
        if count < 1:
            fail(what + ": bad channel depth count")
        # count is the cell count + 1: the cells' depths, then the last again.
        take("f", count)
    block["prExchange"] = [v[0] for v in take("f", block["prConnUnits"])]
    block["drExchange"] = [v[0] for v in take("f", block["drConnUnits"])]
    block["breachSteps"] = [dict(zip(("length", "discharge", "riverLevel", "planeLevel", "leveeLevel"), v))
                            for v in take("ddfff", block["breaches"])]
    take("5f", block["basins"])
    take("2f", block["storages"])
    block["pumpSteps"] = [{"status": v[0], "values": list(v[1:])} for v in take("i5f", block["pumps"])]
    block["weirSteps"] = [v[0] for v in take("f", block["movableWeirs"])]


def decode_storage_record(record, payload):
    """Kind 7: per storage int32 id and 8 bytes of its capacity (a double);
    kind 8: per basin int32 id, double 0 and double level range."""
    size = {7: 12, 8: 20}.get(record["kind"])
    if size is None:
        return
    if len(payload) % size:
        fail("ext: a kind %d record of %d bytes" % (record["kind"], len(payload)))
    rows = []
    for at in range(0, len(payload), size):
        if size == 12:
            sid, capacity = struct.unpack_from("<id", payload, at)
            rows.append({"id": sid, "capacity": capacity})
        else:
            sid, zero, span = struct.unpack_from("<idd", payload, at)
            rows.append({"id": sid, "zero": zero, "levelRange": span})
    record["rows"] = rows


def read_storage_steps(data, end, block, n):
    """The block ends with the drawing records; before them, in reverse:
    the storage flows (8 bytes each), the weir steps (4 each), the pump
    steps (24 each), the storage values (8 each) and the basin values (20
    each)."""
    storages, basins = block["storages"], block["basins"]
    if storages != block["storages2"]:
        fail("block %d: the two storage counts differ" % n)
    at = end - 20 * block["drawPoints"] - 36 * block["drawLines"]
    flows_at = at - 8 * storages
    storages_at = flows_at - 4 * block["movableWeirs"] - 24 * block["pumps"] - 8 * storages
    basins_at = storages_at - 20 * basins
    if basins < 0 or storages < 0 or basins_at < block["pos"] + 80 + UNIT_RECORD * block["wetUnits"]:
        fail("block %d: basin and storage values do not fit the block" % n)
    block["basinValues"] = [dict(zip(("depth", "level", "volume", "qIn", "qOut"),
                                     struct.unpack_from("<5f", data, basins_at + 20 * k))) for k in range(basins)]
    block["storageValues"] = [dict(zip(("volume", "level", "qIn", "qOut"),
                                       struct.unpack_from("<ff", data, storages_at + 8 * k) +
                                       struct.unpack_from("<ff", data, flows_at + 8 * k))) for k in range(storages)]


def flatten(path, value):
    if isinstance(value, dict):
        for key, item in value.items():
            flatten(path + "." + key if path else key, item)
    elif isinstance(value, list):
        print("%s.size=%d" % (path, len(value)))
        for n, item in enumerate(value):
            flatten("%s.%d" % (path, n), item)
    elif isinstance(value, float):
        print("%s=%r" % (path, value))
    else:
        print("%s=%s" % (path, str(value).lower() if isinstance(value, bool) else value))


if __name__ == "__main__":
    main()
