#!/usr/bin/env python3
"""Draws the UI library's cursor and push-pin pictures (PNG, RGBA).

Run from this folder: python3 draw_pictures.py. The pictures are kept in the
tree and embedded into the library at build time; each cursor is 32 x 32
with its hot spot where the shape points (the hot spots themselves live in
the library's cursor table)."""
import math
import struct
import zlib

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def png(path, pixels, w, h):
    raw = b''.join(b'\0' + bytes(c for p in pixels[y * w:(y + 1) * w] for c in p) for y in range(h))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


class Picture:
    def __init__(self, size=32):
        self.n = size
        self.ink = [[None] * size for _ in range(size)]

    def dot(self, x, y, c=BLACK):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.n and 0 <= y < self.n:
            self.ink[y][x] = c

    def line(self, x0, y0, x1, y1, c=BLACK, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        r = (width - 1) / 2
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(-int(math.ceil(r)), int(math.ceil(r)) + 1):
                for dy in range(-int(math.ceil(r)), int(math.ceil(r)) + 1):
                    if abs(dx) <= r + 0.01 and abs(dy) <= r + 0.01:
                        self.dot(x + dx, y + dy, c)

    def polygon(self, pts, c=BLACK):
        for y in range(self.n):
            for x in range(self.n):
                px, py = x + 0.5, y + 0.5
                inside = False
                for i in range(len(pts)):
                    (ax, ay), (bx, by) = pts[i], pts[i - 1]
                    if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
                        inside = not inside
                if inside:
                    self.ink[y][x] = c

    def circle(self, cx, cy, r, c=BLACK, fill=False):
        for y in range(self.n):
            for x in range(self.n):
                d = math.hypot(x - cx, y - cy)
                if (fill and d <= r) or (not fill and abs(d - r) < 0.6):
                    self.ink[y][x] = c

    def rect(self, x0, y0, x1, y1, c=BLACK, fill=True):
        for y in range(y0, y1):
            for x in range(x0, x1):
                if fill or x in (x0, x1 - 1) or y in (y0, y1 - 1):
                    self.dot(x, y, c)

    def pixels(self, outline=True):
        out = []
        for y in range(self.n):
            for x in range(self.n):
                c = self.ink[y][x]
                if c is None and outline:
                    near = any(0 <= x + dx < self.n and 0 <= y + dy < self.n and self.ink[y + dy][x + dx] not in (None, WHITE)
                               for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                    c = WHITE if near else None
                out.append(c or CLEAR)
        return out


def arrow(p, x=3, y=6, c=BLACK):
    p.polygon([(x, y), (x, y + 16), (x + 4, y + 12), (x + 7, y + 18), (x + 9, y + 17), (x + 6, y + 11), (x + 11, y + 11)], c)


def cross(p, cx, cy, arm, width=1):
    p.line(cx - arm, cy, cx + arm, cy, width=width)
    p.line(cx, cy - arm, cx, cy + arm, width=width)


def double_arrow(p, x0, y0, x1, y1):
    p.line(x0, y0, x1, y1, width=2)
    for (ax, ay, bx, by) in ((x0, y0, x1, y1), (x1, y1, x0, y0)):
        a = math.atan2(by - ay, bx - ax)
        tip = [(ax, ay), (ax + 6 * math.cos(a + 0.6), ay + 6 * math.sin(a + 0.6)),
               (ax + 6 * math.cos(a - 0.6), ay + 6 * math.sin(a - 0.6))]
        p.polygon(tip)


def four_arrows(p, cx, cy, arm):
    double_arrow(p, cx - arm, cy, cx + arm, cy)
    double_arrow(p, cx, cy - arm, cx, cy + arm)


def badge(p, kind, x=17, y=20):
    colour = {'plus': (0, 128, 0, 255), 'minus': (192, 0, 0, 255), 'cross': (192, 0, 0, 255),
              'move': (0, 0, 160, 255), 'copy': (0, 128, 0, 255), 'link': (0, 0, 160, 255),
              'remove': (192, 0, 0, 255)}[kind]
    p.rect(x, y, x + 11, y + 11, WHITE)
    p.rect(x, y, x + 11, y + 11, BLACK, fill=False)
    m = x + 5
    n = y + 5
    if kind in ('plus', 'copy'):
        p.line(x + 2, n, x + 8, n, colour, 2)
        p.line(m, y + 2, m, y + 8, colour, 2)
    elif kind in ('minus', 'remove'):
        p.line(x + 2, n, x + 8, n, colour, 2)
    elif kind == 'cross':
        p.line(x + 2, y + 2, x + 8, y + 8, colour, 2)
        p.line(x + 8, y + 2, x + 2, y + 8, colour, 2)
    elif kind == 'move':
        p.line(x + 2, n, x + 8, n, colour)
        p.line(m, y + 2, m, y + 8, colour)
    elif kind == 'link':
        p.line(x + 2, y + 8, x + 8, y + 2, colour, 2)
        p.line(x + 5, y + 2, x + 8, y + 2, colour, 2)
        p.line(x + 8, y + 2, x + 8, y + 5, colour, 2)


def hand(p, closed):
    """A pointing hand (the index finger's tip at 13, 3) or, closed, a fist."""
    skin = (255, 224, 189, 255)
    palm = [(10, 15), (25, 14), (25, 24), (21, 29), (13, 29), (9, 22)]
    p.polygon(palm, skin)
    for i in range(len(palm)):
        p.line(*palm[i - 1], *palm[i])
    # The curled fingers: three knuckles beside the index finger.
    for x0 in (16, 19, 22):
        p.rect(x0, 11 if not closed else 12, x0 + 4, 16, skin)
        p.rect(x0, 11 if not closed else 12, x0 + 4, 16, BLACK, fill=False)
    top = 3 if not closed else 10
    p.rect(11, top, 16, 17, skin)
    p.rect(11, top, 16, 17, BLACK, fill=False)


CURSORS = {
    100: lambda p: (arrow(p), badge(p, 'minus')),
    101: lambda p: arrow(p),
    102: lambda p: (arrow(p), badge(p, 'plus')),
    103: lambda p: (arrow(p), badge(p, 'cross')),
    104: lambda p: arrow(p, 14, 9),
    105: lambda p: cross(p, 12, 12, 11),
    106: lambda p: four_arrows(p, 15, 11, 9),
    107: lambda p: (arrow(p, 10, 10), four_arrows(p, 24, 24, 5)),
    108: lambda p: (arrow(p, 15, 11), four_arrows(p, 9, 24, 5)),
    109: lambda p: (p.circle(11, 13, 5), cross(p, 11, 13, 9)),
    110: lambda p: (p.circle(11, 13, 5, fill=True), cross(p, 11, 13, 9)),
    111: lambda p: (p.rect(8, 9, 17, 18, BLACK, fill=False), cross(p, 12, 13, 10)),
    112: lambda p: cross(p, 12, 12, 8),
    113: lambda p: cross(p, 10, 9, 5),
    114: lambda p: cross(p, 12, 12, 9, 3),
    115: lambda p: (p.line(2, 10, 22, 10), p.line(2, 14, 22, 14), double_arrow(p, 12, 2, 12, 22)),
    116: lambda p: hand(p, False),
    117: lambda p: hand(p, True),
    118: lambda p: hand(p, False),
    119: lambda p: (p.line(5, 4, 5, 12, width=2), p.line(5, 12, 13, 12, width=2), cross(p, 13, 12, 6)),
    120: lambda p: double_arrow(p, 1, 10, 19, 10),
    121: lambda p: (arrow(p), badge(p, 'move')),
    122: lambda p: (arrow(p), badge(p, 'copy')),
    123: lambda p: (arrow(p), badge(p, 'link')),
    124: lambda p: (arrow(p), badge(p, 'remove')),
    125: lambda p: (arrow(p), badge(p, 'cross')),
    2024: lambda p: double_arrow(p, 10, 1, 10, 19),
    2025: lambda p: double_arrow(p, 2, 14, 14, 2),
    2026: lambda p: double_arrow(p, 3, 2, 15, 14),
}


def push_pin():
    """64 x 64: a red head, a grey needle whose tip is 25 px from the left
    and 2 px from the bottom."""
    p = Picture(64)
    p.line(25, 61, 36, 36, (110, 110, 110, 255), 3)
    p.polygon([(28, 40), (48, 32), (52, 22), (40, 10), (30, 14), (24, 28)], (200, 30, 30, 255))
    p.circle(44, 16, 10, (230, 60, 60, 255), fill=True)
    p.circle(41, 13, 3, (255, 190, 190, 255), fill=True)
    return p


if __name__ == '__main__':
    for rid, draw in CURSORS.items():
        p = Picture()
        draw(p)
        png('cursor_%d.png' % rid, p.pixels(), 32, 32)
    png('pushpin.png', push_pin().pixels(), 64, 64)
