#!/usr/bin/env python3
"""Draws the application's mark (src/documents/images/logo.png): a green
rounded square holding a white "V" over a short bar. Standard library only;
run once when the mark changes."""
import math
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4
GREEN = (16, 185, 129)
DARK = (4, 120, 87)
WHITE = (255, 255, 255)


def rounded_square(x, y):
    r, half = 56.0, SIZE / 2 - 4
    dx, dy = max(abs(x - SIZE / 2) - (half - r), 0), max(abs(y - SIZE / 2) - (half - r), 0)
    return math.hypot(dx, dy) <= r


def segment(x, y, ax, ay, bx, by, width):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - ax - t * vx, y - ay - t * vy) <= width / 2


def colour(x, y):
    if not rounded_square(x, y):
        return None
    if segment(x, y, 74, 70, 128, 170, 30) or segment(x, y, 182, 70, 128, 170, 30):
        return WHITE
    if segment(x, y, 96, 202, 160, 202, 14):
        return DARK
    return GREEN


def main(path):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc, hits = [0, 0, 0], 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if c:
                        hits += 1
                        acc = [a + b for a, b in zip(acc, c)]
            if hits:
                row += bytes([a // hits for a in acc] + [255 * hits // (SAMPLES * SAMPLES)])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "src/documents/images/logo.png")
