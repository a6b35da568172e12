#!/usr/bin/env python3
"""Draws the UI library's image strips (PNG, RGB, 16 x 15 pictures side by
side, light grey 192,192,192 transparent): bitmap_102.png, the UI manager's
own pictures, and bitmap_103.png, the check-box and radio pictures of item
trees (their state images).

Run from this folder: python3 draw_image_strips.py."""
import struct
import zlib

W, H = 16, 15
GREY = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
DARK = (64, 64, 64)
MID = (128, 128, 128)
BLUE = (40, 90, 200)
YELLOW = (240, 200, 60)
BROWN = (170, 120, 30)
RED = (210, 40, 40)
GREEN = (40, 160, 60)


def png(path, pixels, w, h):
    raw = b''.join(b'\0' + bytes(c for p in pixels[y * w:(y + 1) * w] for c in p) for y in range(h))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


class Strip:
    def __init__(self, count):
        self.count = count
        self.px = [GREY] * (count * W * H)

    def put(self, i, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y * self.count * W + i * W + x] = c

    def rect(self, i, x0, y0, x1, y1, fill, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = edge and (x in (x0, x1) or y in (y0, y1))
                self.put(i, x, y, edge if border else fill)

    def save(self, path):
        png(path, self.px, self.count * W, H)


def folder(s, i, open_=False):
    s.rect(i, 1, 2, 6, 4, YELLOW, BROWN)
    s.rect(i, 1, 4, 14, 13, YELLOW, BROWN)
    if open_:
        s.rect(i, 3, 7, 15, 13, (250, 225, 120), BROWN)


def page(s, i):
    s.rect(i, 3, 1, 12, 14, WHITE, DARK)
    for y in (4, 6, 8, 10):
        for x in range(5, 11):
            s.put(i, x, y, MID)
    s.put(i, 12, 1, GREY)
    s.put(i, 11, 1, GREY)
    s.put(i, 12, 2, GREY)
    s.put(i, 11, 2, DARK)


def own_strip():
    s = Strip(113)
    # 0: a window.
    s.rect(0, 1, 2, 14, 13, WHITE, DARK)
    s.rect(0, 2, 3, 13, 4, BLUE)
    # 1: the property grid: rows of names and values.
    s.rect(1, 1, 1, 14, 13, WHITE, DARK)
    for y in (4, 7, 10):
        for x in range(2, 14):
            s.put(1, x, y, MID)
    for y in range(2, 13):
        s.put(1, 6, y, MID)
    # 2: legend settings: colour bars and a pen.
    for n, c in enumerate((RED, GREEN, BLUE)):
        s.rect(2, 1, 2 + 4 * n, 5, 4 + 4 * n, c, DARK)
    for k in range(7):
        s.put(2, 8 + k, 13 - k, BROWN)
        s.put(2, 9 + k, 13 - k, BROWN)
    # 3: the legend: swatches with their captions.
    for n, c in enumerate((RED, GREEN, BLUE)):
        s.rect(3, 1, 1 + 5 * n, 5, 3 + 5 * n, c, DARK)
        for x in range(7, 15):
            s.put(3, x, 2 + 5 * n, DARK)
    # 4: a root of settings: a cog-like square.
    s.rect(4, 3, 3, 12, 12, BLUE, DARK)
    s.rect(4, 6, 6, 9, 9, WHITE)
    for x, y in ((7, 1), (8, 1), (7, 14), (8, 14), (1, 7), (1, 8), (14, 7), (14, 8)):
        s.put(4, x, y, DARK)
    # 26: a folder of settings pages.
    folder(s, 26)
    # 111: the marker beside the page shown.
    for k in range(5):
        for y in range(7 - k, 8 + k):
            s.put(111, 9 - k, y, BLACK)
    # 112: a settings page.
    page(s, 112)
    s.save('bitmap_102.png')


def item_strip():
    # The state pictures of item trees, in the order the trees write them:
    # 0 none; 1 to 3 a check box empty, ticked and mixed; 4 to 6 a radio
    # circle the same way.
    s = Strip(7)
    for i in range(1, 7):
        radio = i >= 4
        state = i - 4 if radio else i - 1
        for y in range(1, 14):
            for x in range(2, 15):
                dx, dy = 2 * x - 16, 2 * y - 14
                d2 = dx * dx + dy * dy
                if radio and d2 > 169:
                    continue
                edge = d2 > 121 if radio else x in (2, 14) or y in (1, 13)
                c = DARK if edge else WHITE
                if not edge and state == 1:
                    if radio:
                        mark = d2 < 36
                    else:
                        mark = (4 <= x <= 7 and y - x in (3, 4)) or (7 <= x <= 12 and x + y in (17, 18))
                    if mark:
                        c = (32, 32, 32)
                if not edge and state == 2 and (d2 < 36 if radio else 5 <= x <= 11 and 4 <= y <= 10):
                    c = MID
                s.put(i, x, y, c)
    s.save('bitmap_103.png')


own_strip()
item_strip()
