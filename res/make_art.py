#!/usr/bin/env python3
"""Draws the program's own artwork as 24-bit BMP files: the banner (850 x 55), the logo
(210 x 180) and the window icon (48 x 48), and the desktop's icons: the window icon's picture as
an opaque 48-pixel PNG, and round, transparent outside the ring, at 64, 128 and 256 pixels and as
SVG. Run it from anywhere; it writes next to itself.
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
    """pixel(x, y) -> (r, g, b), or (r, g, b, a) when alpha; an alpha image of (r, g, b) is opaque."""
    raw = b"".join(b"\0" + bytes(c for x in range(w) for c in (pixel(x, y) + (255,))[:4 if alpha else 3])
                   for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0))
    return png + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_png(path, w, h, pixel, alpha=False):
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, pixel, alpha))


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


def coverage(hit):
    """hit(x, y) -> bool as a coverage function f(x, y) -> 0..1 of the pixel at (x, y), with
    4 x 4 supersampling."""
    def cov(x, y):
        n = 0
        for sy in range(4):
            for sx in range(4):
                if hit(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                    n += 1
        return n / 16

    return cov


# The Z of the monogram, in units of the ring's radius around its centre.
Z_SHAPE = [(-0.55, -0.5), (0.55, -0.5), (0.55, -0.3), (-0.22, 0.32), (0.55, 0.32), (0.55, 0.5),
           (-0.55, 0.5), (-0.55, 0.3), (0.22, -0.32), (-0.55, -0.32)]
# The ring lies between these radii, in units of its outer radius.
RING_INNER = 0.86


def monogram(cx, cy, s):
    """The Z monogram inside a ring, centred at (cx, cy), s = ring radius. Returns a coverage
    function f(x, y) -> 0..1 with 4 x 4 supersampling."""
    zpoly = [(cx + px * s, cy + py * s) for px, py in Z_SHAPE]

    def hit(x, y):
        d = math.hypot(x - cx, y - cy)
        if RING_INNER * s <= d <= s:
            return True
        return inside(zpoly, x, y)

    return coverage(hit)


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


def round_icon_picture(size):
    """The window icon's picture at `size` pixels with the black square cut to the ring's disc:
    (r, g, b, a), transparent outside, the colour not premultiplied."""
    c, s = size / 2, size * 22 / 48
    mark = monogram(c, c, s)
    disc = coverage(lambda x, y: math.hypot(x - c, y - c) <= s)

    def px(x, y):
        a = disc(x, y)
        # The mark lies inside the disc: its share of the covered part is the grey.
        g = int(round(255 * min(1.0, mark(x, y) / a))) if a > 0 else 0
        return (g, g, g, int(round(255 * a)))

    return px


def icon_svg():
    """The round icon as SVG, drawn on the 48-pixel grid."""
    c, s = 24, 22
    ring = (1 + RING_INNER) / 2 * s
    points = " ".join(f"{c + px * s:g},{c + py * s:g}" for px, py in Z_SHAPE)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">\n'
            f'  <circle cx="{c}" cy="{c}" r="{s}" fill="#000000"/>\n'
            f'  <circle cx="{c}" cy="{c}" r="{ring:g}" fill="none" stroke="#ffffff" '
            f'stroke-width="{(1 - RING_INNER) * s:g}"/>\n'
            f'  <polygon points="{points}" fill="#ffffff" fill-rule="evenodd"/>\n'
            f'</svg>\n')


def icon():
    px = icon_picture(48)
    write_bmp(os.path.join(HERE, "icon.bmp"), 48, 48, px)
    # The same picture for the desktop's icon theme.
    write_png(os.path.join(HERE, "zentrove.png"), 48, 48, px)
    # The sizes software centres show, with an alpha channel.
    for size in (64, 128, 256):
        write_png(os.path.join(HERE, f"zentrove-{size}.png"), size, size, round_icon_picture(size), alpha=True)
    with open(os.path.join(HERE, "zentrove.svg"), "w") as f:
        f.write(icon_svg())


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--ico":
        write_ico(sys.argv[2], [16, 24, 32, 48, 64, 256], icon_picture)
        sys.exit(0)
    banner()
    logo()
    icon()
