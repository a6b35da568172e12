#!/usr/bin/env python3
"""Draws the progress icons, the slider sprite and the splash picture.

Run from this folder: python3 draw_window_pictures.py. Writes
  progress_102.png, progress_103.png  waiting icons: 8 frames of 32 x 32 side
                                      by side (102 with a bar, 103 without)
  gz_2014.gz                          "slider.bmp", 64 x 16, 32 bits, gzip
  gz_107.gz                           the product picture, 480 x 360, 24 bits,
                                      gzip
The files are kept in the tree and embedded into the library at build time."""
import gzip
import io
import math
import struct
import zlib


def png(path, rows, w, h):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def bmp(rows, w, h, bits):
    """rows from the top, pixels (r, g, b[, a]); stored bottom-up."""
    stride = ((w * bits + 31) // 32) * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for p in row:
            line += bytes((p[2], p[1], p[0])) + (bytes((p[3],)) if bits == 32 else b'')
        line += b'\0' * (stride - len(line))
        data += line
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(data), 0, 0, 54) + header + bytes(data)


def gz(path, name, payload):
    out = io.BytesIO()
    with gzip.GzipFile(filename=name, mode='wb', fileobj=out, mtime=0, compresslevel=9) as g:
        g.write(payload)
    with open(path, 'wb') as f:
        f.write(out.getvalue())


def coverage(inside, x, y, n=4):
    """Share of the pixel's n x n samples for which inside(px, py) holds."""
    hit = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hit += 1
    return hit / (n * n)


def progress_icons():
    for ident, colour in ((102, (30, 110, 200)), (103, (40, 150, 90))):
        w, h = 32 * 8, 32
        rows = [[(0, 0, 0, 0)] * w for _ in range(h)]
        for frame in range(8):
            for k in range(8):
                # Eight drops on a ring; the lead drop is darkest, the tail fades.
                age = (k - frame) % 8
                a = math.pi * 2 * k / 8 - math.pi / 2
                cx, cy, r = 16 + 10 * math.cos(a), 16 + 10 * math.sin(a), 3.2
                shade = 1.0 - age / 9.0
                col = tuple(int(255 - (255 - c) * shade) for c in colour)
                for y in range(int(cy - r) - 1, int(cy + r) + 2):
                    for x in range(int(cx - r) - 1, int(cx + r) + 2):
                        cov = coverage(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, x, y)
                        if cov > 0 and 0 <= x < 32 and 0 <= y < 32:
                            rows[y][frame * 32 + x] = col + (int(round(255 * cov)),)
        png('progress_%d.png' % ident, rows, w, h)


def slider_sprite():
    w, h = 64, 16
    rows = [[(0, 0, 0, 0)] * w for _ in range(h)]
    # Track: a capsule 16 x 7 at (0, 2), light grey with a darker rim.
    def capsule(px, py, x0, y0, x1, y1):
        r = (y1 - y0) / 2
        cy = y0 + r
        cx = min(max(px, x0 + r), x1 - r)
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    for y in range(2, 9):
        for x in range(0, 16):
            outer = coverage(lambda px, py: capsule(px, py, 0, 2, 16, 9), x, y)
            inner = coverage(lambda px, py: capsule(px, py, 1, 3, 15, 8), x, y)
            if outer > 0:
                g = int(110 + 110 * inner)
                rows[y][x] = (g, g, g, int(round(255 * outer)))
    # Thumb: a rounded knob 19 x 11 at (16, 0) in greys (tinted at run time),
    # lighter at the top, with a dark rim.
    for y in range(0, 11):
        for x in range(16, 35):
            outer = coverage(lambda px, py: capsule(px, py, 16.5, 0.5, 34.5, 10.5), x, y)
            inner = coverage(lambda px, py: capsule(px, py, 17.5, 1.5, 33.5, 9.5), x, y)
            if outer > 0:
                g = int(90 + inner * (165 - 60 * y / 10))
                rows[y][x] = (g, g, g, int(round(255 * outer)))
    gz('gz_2014.gz', 'slider.bmp', bmp(rows, w, h, 32))


def splash_picture():
    w, h = 480, 360
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            t = y / (h - 1)
            # Evening sky over a plain: deep blue to teal, then the land.
            r, g, b = 8 + 20 * t, 28 + 70 * t, 70 + 80 * t
            land = 230 + 18 * math.sin(x / 57.0) + 9 * math.sin(x / 19.0 + 1.3)
            if y > land:
                d = (y - land) / (h - land + 1)
                r, g, b = 24 + 30 * d, 58 + 40 * d, 48 + 20 * d
                # Flood water spreading over the low ground, with ripples.
                water = 292 + 10 * math.sin(x / 41.0 + 0.7)
                if y > water:
                    k = 0.5 + 0.5 * math.sin(x / 6.0 + y / 2.5)
                    r, g, b = 30 + 25 * k, 90 + 40 * k, 150 + 50 * k
            # Contour lines of the terrain model across the sky.
            for n in range(5):
                cy = 60 + 34 * n + 14 * math.sin(x / (70.0 + 9 * n) + n)
                dist = abs(y - cy)
                if dist < 1.2 and y < land:
                    a = 0.28 * (1.2 - dist) / 1.2
                    r, g, b = r + (226 - r) * a, g + (154 - g) * a, b + (60 - b) * a
            row.append((int(r), int(g), int(b)))
        rows.append(row)
    gz('gz_107.gz', 'splash.bmp', bmp(rows, w, h, 24))


if __name__ == '__main__':
    progress_icons()
    slider_sprite()
    splash_picture()
