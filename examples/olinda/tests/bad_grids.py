#!/usr/bin/env python3
"""Grids the tile maker must refuse, quickly and in little memory.

  bad_grids.py <make_dem_tiles program> <a UTM .prj>

Each grid of the table is written with the .prj beside it and converted
under a 256 MB address-space limit (none with KELO_NO_MEMORY_LIMIT set, for
a sanitized build) and a 30 s timeout: it must end with exit
code 1 and a message naming the file and the line. A small grid that is
whole converts.
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

HEADER = "ncols {c}\nnrows {r}\nxllcorner 288776.25\nyllcorner 9110771.4\ncellsize {s}\nNODATA_value -9999\n"

CASES = [
    # (what, grid text, message, or None for a grid that converts)
    ("a claim of 50000 x 50000 over three values", HEADER.format(c=50000, r=50000, s=90) + "1 2 3\n",
     "line 7: the grid ends after 3 of the 2500000000 values its header gives (ncols 50000 x nrows 50000)"),
    ("no values at all", HEADER.format(c=2, r=2, s=90), "line 6: the grid ends after 0 of the 4 values"),
    ("zero columns", HEADER.format(c=0, r=2, s=90) + "1 2\n",
     "line 1: ncols 0 is not a number of columns from 1 to 100000"),
    ("negative rows", HEADER.format(c=2, r=-3, s=90) + "1 2\n",
     "line 2: nrows -3 is not a number of rows from 1 to 100000"),
    ("rows beyond the largest grid", HEADER.format(c=2, r=100001, s=90) + "1 2\n",
     "line 2: nrows 100001 is not a number of rows"),
    ("zero cell size", HEADER.format(c=2, r=2, s=0) + "1 2 3 4\n", "line 5: cellsize 0 is not a cell size"),
    ("negative cell size", HEADER.format(c=2, r=2, s=-90) + "1 2 3 4\n", "line 5: cellsize -90 is not a cell size"),
    ("cell size not a number", HEADER.format(c=2, r=2, s="nan") + "1 2 3 4\n",
     "line 5: cellsize \"nan\" is not a number"),
    ("no rows in the header", "ncols 2\ncellsize 90\n1 2 3 4\n", "the header gives no nrows"),
    ("a value that is no number", HEADER.format(c=2, r=2, s=90) + "1 2\n3 x4\n",
     "line 8: \"x4\" is not a number (value 4 of the grid)"),
    ("a body twice as long as its header", HEADER.format(c=2, r=2, s=90) + "1 2\n3 4\n5 6\n7 8\n",
     "line 9: the grid goes on after the 4 values its header gives (ncols 2 x nrows 2): \"5\""),
    ("a whole small grid", HEADER.format(c=2, r=2, s=90) + "1 2\n3 4\n", None),
]


def limited():
    if not os.environ.get("KELO_NO_MEMORY_LIMIT"):
        resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))


def main():
    program, prj = sys.argv[1:3]
    failures = []
    scratch = tempfile.mkdtemp(prefix="bad_grids_")
    try:
        for n, (what, text, said) in enumerate(CASES):
            grid = os.path.join(scratch, "grid%d.asc" % n)
            with open(grid, "w") as f:
                f.write(text)
            shutil.copy(prj, os.path.join(scratch, "grid%d.prj" % n))
            try:
                made = subprocess.run([program, grid, os.path.join(scratch, "out%d" % n)], capture_output=True,
                                      text=True, timeout=30, preexec_fn=limited)
            except subprocess.TimeoutExpired:
                failures.append("%s: still running after 30 s" % what)
                continue
            if said is None:
                if made.returncode != 0:
                    failures.append("%s: exit code %d: %s" % (what, made.returncode, made.stderr.strip()))
                continue
            if made.returncode != 1:
                failures.append("%s: exit code %d, not 1: %s" % (what, made.returncode, made.stderr.strip()))
            elif grid + ": " + said not in made.stderr:
                failures.append("%s: said %r" % (what, made.stderr.strip()))
    finally:
        shutil.rmtree(scratch)
    for f in failures:
        print("FAIL " + f)
    print("%d of %d grids as expected" % (len(CASES) - len(failures), len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
