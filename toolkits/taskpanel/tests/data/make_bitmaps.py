#!/usr/bin/env python3
"""Writes the test bitmaps: 24-bit BMPs of 16 x 15 pictures on the mask colour RGB(192, 192, 192),
each picture a filled square of its own colour with a dark frame."""
import struct

MASK = (192, 192, 192)
COLOURS = [(200, 30, 30), (30, 160, 30), (30, 60, 200), (200, 160, 20), (150, 40, 170), (20, 150, 160)]


def write(path, count, w=16, h=15):
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(count * w):
            i, px = divmod(x, w)
            if 2 <= px <= 13 and 2 <= y <= 12:
                c = (40, 40, 40) if px in (2, 13) or y in (2, 12) else COLOURS[i % len(COLOURS)]
            else:
                c = MASK
            row += bytes((c[2], c[1], c[0]))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(bytes(row))
    pixels = b"".join(reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, count * w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)))
        f.write(header + pixels)


write("toolbar.bmp", 4)
write("icons.bmp", 6)
