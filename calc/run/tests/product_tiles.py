#!/usr/bin/python3
"""Writes rainfall product fixtures with Pillow and zipfile, one command a line on stdin:

  tile PATH MODE WIDTH HEIGHT SEED   an image whose pixel (x, y), y = 0 the top row, holds
                                     (7 x + 13 y + SEED) mod 256 (MODE P: palette index, L: grey,
                                     RGB: all three channels)
  flat PATH INDEX                    a 480 x 480 palette tile of one index
  zip ARCHIVE ENTRY SOURCE           adds SOURCE to ARCHIVE (created on first use) as ENTRY
  bigzip ARCHIVE ENTRY BYTES         adds an entry of BYTES zero bytes, stored
"""
import sys
import zipfile

from PIL import Image


def palette():
    # Any colours will do; the reader uses the indexes. Distinct colours keep
    # Pillow from merging entries.
    return [v for i in range(256) for v in (i, (i * 5) % 256, 255 - i)]


def tile(path, mode, width, height, seed):
    img = Image.new(mode, (width, height))
    values = [(7 * x + 13 * y + seed) % 256 for y in range(height) for x in range(width)]
    if mode == "RGB":
        img.putdata([(v, v, v) for v in values])
    else:
        img.putdata(values)
    if mode == "P":
        img.putpalette(palette())
    img.save(path, optimize=False)


def flat(path, index):
    img = Image.new("P", (480, 480), index)
    img.putpalette(palette())
    img.save(path, optimize=False)


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    cmd = words[0]
    if cmd == "tile":
        tile(words[1], words[2], int(words[3]), int(words[4]), int(words[5]))
    elif cmd == "flat":
        flat(words[1], int(words[2]))
    elif cmd == "zip":
        with zipfile.ZipFile(words[1], "a", zipfile.ZIP_DEFLATED) as z:
            z.write(words[3], words[2])
    elif cmd == "bigzip":
        # Stored, so that only its size can refuse it.
        with zipfile.ZipFile(words[1], "a", zipfile.ZIP_STORED) as z:
            z.writestr(words[2], bytes(int(words[3])))
    else:
        sys.exit("unknown command " + cmd)
