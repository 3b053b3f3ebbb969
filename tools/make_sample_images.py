#!/usr/bin/env python3
"""Writes the pictures of the sample content pack (content/sample/images) as PNG files.

Run from the repository root: python3 tools/make_sample_images.py
Only the standard library is used, so the pictures can be made again anywhere.
"""
import math
import os
import struct
import zlib

OUT = os.path.join("content", "sample", "images")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(v)))) for v in pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def sky(x, y):
    # Teal at the top to sand at the bottom; square, so that the scaled picture has no padding
    # texels at its edges to blend with.
    t = y / 31.0
    top, bottom = (40, 120, 150), (225, 200, 150)
    return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3)) + (255,)


CHIP_COLOURS = [(220, 50, 50), (60, 180, 80), (60, 100, 220), (240, 200, 40)]


def chips(x, y):
    colour = CHIP_COLOURS[x // 64]
    cx, cy = x % 64 - 31.5, y - 31.5
    d = math.hypot(cx, cy)
    alpha = max(0.0, min(1.0, 28.0 - d)) * 255  # a soft one-pixel edge at radius 28
    shade = 1.0 + 0.35 * max(0.0, 1.0 - math.hypot(cx + 9, cy + 9) / 14.0)  # highlight upper left
    return tuple(c * shade for c in colour) + (alpha,)


def glow(x, y):
    d = math.hypot(x - 31.5, y - 31.5) / 32.0
    return (255, 250, 220, max(0.0, 1.0 - d) ** 2 * 160)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "sky.png"), 32, 32, sky)
    write_png(os.path.join(OUT, "chips.png"), 256, 64, chips)
    write_png(os.path.join(OUT, "glow.png"), 64, 64, glow)


if __name__ == "__main__":
    main()
