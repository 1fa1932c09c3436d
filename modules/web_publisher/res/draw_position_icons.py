#!/usr/bin/env python3
"""Draws the layout dialog's four position icons as 16-colour .ico files: where the page's text stands
against its picture. 2005 text above the picture (32 x 32 and 48 x 48), 2006 text below, 2007 a column
of text left of the picture, 2008 the picture left of a column of text.

Run from this folder: python3 draw_position_icons.py"""
import struct

# The 16-colour palette (the standard VGA colours), as (R, G, B).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, GREY, DARK, SKY, GRASS, SUN, WHITE, TRANSPARENT = 0, 7, 8, 14, 2, 11, 15, None


def canvas(size):
    return [[TRANSPARENT] * size for _ in range(size)]


def fill(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = colour


def picture(img, x0, y0, x1, y1):
    """A framed landscape: sky, a sun, a green hill."""
    fill(img, x0, y0, x1, y1, BLACK)
    fill(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, SKY)
    w, h = x1 - x0 - 2, y1 - y0 - 2
    r = max(1, min(w, h) // 6)
    cx, cy = x0 + 1 + w * 3 // 4, y0 + 1 + h // 4 + 1
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 < x < x1 - 1 and y0 < y < y1 - 1:
                img[y][x] = SUN
    for x in range(x0 + 1, x1 - 1):
        t = (x - x0) / max(1, w)
        top = y0 + 1 + int(h * (0.55 + 0.25 * (2 * t - 1) ** 2))
        for y in range(top, y1 - 1):
            img[y][x] = GRASS


def text_lines(img, x0, y0, x1, y1, gap):
    """Lines of text: dark bars on white paper, the last line shorter."""
    fill(img, x0, y0, x1, y1, WHITE)
    y = y0 + 1
    lines = []
    while y + 1 < y1 - 1:
        lines.append(y)
        y += gap
    for i, ly in enumerate(lines):
        end = x1 - 2 if i < len(lines) - 1 or len(lines) == 1 else x0 + 1 + (x1 - x0 - 3) * 2 // 3
        fill(img, x0 + 1, ly, max(x0 + 2, end), ly + 1, DARK)


def arrangement(kind, size):
    img = canvas(size)
    m = max(1, size // 16)  # margin
    s = size
    if kind == "above":
        text_lines(img, m, m, s - m, m + s // 5, max(2, s // 16))
        picture(img, m, m + s // 5 + m, s - m, s - m)
    elif kind == "below":
        picture(img, m, m, s - m, s - m - s // 5 - m)
        text_lines(img, m, s - m - s // 5, s - m, s - m, max(2, s // 16))
    elif kind == "left":  # a column of text left of the picture
        text_lines(img, m, m, m + s * 3 // 8, s - m, max(2, s // 10))
        picture(img, m + s * 3 // 8 + m, m + s // 8, s - m, s - m - s // 8)
    else:  # the picture left of a column of text
        picture(img, m, m + s // 8, s - m - s * 3 // 8 - m, s - m - s // 8)
        text_lines(img, s - m - s * 3 // 8, m, s - m, s - m, max(2, s // 10))
    return img


def dib(img):
    """A 4-bit icon image: header (height doubled), palette, colour rows and the mask, bottom-up."""
    size = len(img)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor_row = ((size * 4 + 31) // 32) * 4
    and_row = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(xor_row)
        bits = bytearray(and_row)
        for x in range(size):
            c = img[y][x]
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
                c = 0
            row[x // 2] |= c << (4 if x % 2 == 0 else 0)
        xor += row
        mask += bits
    return header + palette + bytes(xor) + bytes(mask)


def write_ico(path, images):
    blobs = [dib(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, blobs):
        size = len(img)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(out + b"".join(blobs))


if __name__ == "__main__":
    write_ico("text_above.ico", [arrangement("above", 32), arrangement("above", 48)])
    write_ico("text_below.ico", [arrangement("below", 32)])
    write_ico("text_left.ico", [arrangement("left", 32)])
    write_ico("text_right.ico", [arrangement("right", 32)])
