#!/usr/bin/env python3
"""Draws the program icon and writes it as an .ico of seven PNG images.

Usage: gen_icon.py OUTPUT_ICO

The icon is a rounded blue square with a white list glyph: three rows of a
round bullet and a bar, the rows of a server list. Shapes are described as
signed distance functions on a 256-unit canvas and rendered at every size
with coverage-based anti-aliasing, so small sizes stay crisp. Python's
standard library only; the output is byte-for-byte reproducible.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
CANVAS = 256.0

TOP_COLOUR = (74, 144, 240)
BOTTOM_COLOUR = (28, 88, 196)
GLYPH_COLOUR = (255, 255, 255)

ROW_CENTRES = (82.0, 128.0, 174.0)
BULLET_X, BULLET_RADIUS = 78.0, 15.0
BAR_LEFT, BAR_RIGHT, BAR_HALF_HEIGHT = 116.0, 186.0, 11.0


def rounded_square(x, y):
    """Distance to the background: a square of side 232 with corners of radius 50."""
    centre, half, radius = 128.0, 116.0, 50.0
    qx = abs(x - centre) - (half - radius)
    qy = abs(y - centre) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def capsule(x, y, left, right, cy, half_height):
    """Distance to a horizontal bar with round ends."""
    px = min(max(x, left), right)
    return math.hypot(x - px, y - cy) - half_height


def glyph(x, y):
    """Distance to the white list glyph (union of bullets and bars)."""
    best = float("inf")
    for cy in ROW_CENTRES:
        best = min(best, math.hypot(x - BULLET_X, y - cy) - BULLET_RADIUS)
        best = min(best, capsule(x, y, BAR_LEFT, BAR_RIGHT, cy, BAR_HALF_HEIGHT))
    return best


def coverage(distance_units, scale):
    """Fraction of a pixel covered, from a distance in canvas units."""
    distance_pixels = distance_units * scale
    return min(max(0.5 - distance_pixels, 0.0), 1.0)


def render(size):
    """RGBA rows of the icon at `size` pixels."""
    scale = size / CANVAS
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            # Sample at the pixel centre, in canvas units.
            x = (px + 0.5) / scale
            y = (py + 0.5) / scale
            back = coverage(rounded_square(x, y), scale)
            if back <= 0.0:
                row += b"\0\0\0\0"
                continue
            t = y / CANVAS
            base = [a + (b - a) * t for a, b in zip(TOP_COLOUR, BOTTOM_COLOUR)]
            ink = coverage(glyph(x, y), scale)
            colour = [c + (g - c) * ink for c, g in zip(base, GLYPH_COLOUR)]
            row += bytes(int(round(c)) for c in colour) + bytes([int(round(back * 255))])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An icon file holding PNG images, given as (size, png bytes)."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, data in images)


def main():
    output = sys.argv[1]
    images = [(size, png(size, render(size))) for size in SIZES]
    with open(output, "wb") as out:
        out.write(ico(images))


if __name__ == "__main__":
    main()
