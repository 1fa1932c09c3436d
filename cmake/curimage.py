"""Monochrome 32 x 32 cursor files (.cur) for the resource scripts.

A picture is a list of rows of pixels. `cursor_file` takes the two bit planes as a cursor stores them
(XOR 1 is white, AND 1 lets the screen show through); `rimmed_cursor` takes a black shape and gives it
a white rim one pixel wide on a transparent ground.
"""
import struct

SIZE = 32


def blank(value=0):
    return [[value] * SIZE for _ in range(SIZE)]


def rim(img):
    """The pixels around the shape, one pixel wide."""
    out = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            if img[y][x]:
                continue
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    yy, xx = y + dy, x + dx
                    if 0 <= yy < SIZE and 0 <= xx < SIZE and img[yy][xx]:
                        out[y][x] = 1
    return out


def rows(bits):
    """Bottom-up rows of 1-bit pixels, 4 bytes each."""
    data = b""
    for y in reversed(range(SIZE)):
        value = 0
        for x in range(SIZE):
            value = (value << 1) | bits[y][x]
        data += struct.pack(">I", value)
    return data


def cursor_file(xor, mask, hot, colours=0):
    """The bytes of a one-image .cur file; `colours` is the directory entry's colour count."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + rows(xor) + rows(mask)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, colours, 0, hot[0], hot[1], len(image), 6 + 16)
    return directory + entry + image


def rimmed_cursor(img, hot):
    """A black shape with a white rim on a transparent ground."""
    edge = rim(img)
    mask = [[0 if img[y][x] or edge[y][x] else 1 for x in range(SIZE)] for y in range(SIZE)]
    return cursor_file(edge, mask, hot)
