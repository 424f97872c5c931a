#!/usr/bin/env python3
"""Draws the program's own artwork as 24-bit BMP files: the banner (850 x 55), the logo
(210 x 180) and the window icon (48 x 48). Run it from anywhere; it writes next to itself.
With --ico FILE it writes only the Windows program's icon: the window icon's picture drawn at
16, 24, 32, 48, 64 and 256 pixels (the build makes it; it is kept nowhere else)."""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bmp(path, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):          # bottom-up rows
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - w * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def png_bytes(w, h, pixel, alpha=False):
    raw = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y) + ((255,) if alpha else ()))
                   for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0))
    return png + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_png(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, pixel))


def write_ico(path, sizes, picture):
    """An icon file with one opaque 32-bit PNG image per size; picture(size) -> pixel function."""
    images = [png_bytes(n, n, picture(n), alpha=True) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def inside(poly, x, y):
    """Even-odd point-in-polygon test."""
    c = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def monogram(cx, cy, s):
    """The Z monogram inside a ring, centred at (cx, cy), s = ring radius. Returns a coverage
    function f(x, y) -> 0..1 with 4 x 4 supersampling."""
    z = [(-0.55, -0.5), (0.55, -0.5), (0.55, -0.3), (-0.22, 0.32), (0.55, 0.32), (0.55, 0.5),
         (-0.55, 0.5), (-0.55, 0.3), (0.22, -0.32), (-0.55, -0.32)]
    zpoly = [(cx + px * s, cy + py * s) for px, py in z]

    def hit(x, y):
        d = math.hypot(x - cx, y - cy)
        if 0.86 * s <= d <= s:
            return True
        return inside(zpoly, x, y)

    def cov(x, y):
        n = 0
        for sy in range(4):
            for sx in range(4):
                if hit(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                    n += 1
        return n / 16

    return cov


def banner():
    band = 24
    mark = monogram(30, 12, 10)

    def px(x, y):
        if y < band:
            if x < 60:
                g = int(round(255 * mark(x, y)))
                return (g, g, g)
            stripe = ((x + y) // 9) % 2
            v = 255 if stripe == 0 else 214
            return (v, v, v)
        if y == band:
            return (120, 120, 120)
        return (0, 0, 0)

    write_bmp(os.path.join(HERE, "banner.bmp"), 850, 55, px)


def logo():
    mark = monogram(105, 90, 80)

    def px(x, y):
        g = int(round(255 * mark(x, y)))
        return (g, g, g)

    write_bmp(os.path.join(HERE, "logo.bmp"), 210, 180, px)


def icon_picture(size):
    """The window icon's picture at `size` pixels: the monogram, its ring 22/48 of the size."""
    mark = monogram(size / 2, size / 2, size * 22 / 48)

    def px(x, y):
        g = int(round(255 * mark(x, y)))
        return (g, g, g)

    return px


def icon():
    px = icon_picture(48)
    write_bmp(os.path.join(HERE, "icon.bmp"), 48, 48, px)
    # The same picture for the desktop's icon theme.
    write_png(os.path.join(HERE, "zentrove.png"), 48, 48, px)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--ico":
        write_ico(sys.argv[2], [16, 24, 32, 48, 64, 256], icon_picture)
        sys.exit(0)
    banner()
    logo()
    icon()
