#!/usr/bin/env python3
"""Draws the part-script palette's toolbar bitmaps as 24-bit BMP files beside this script, 16 x 15
images on the button face (C0C0C0, shown through):

- ppm_mainbar.bmp (toolbar 3020): New, Open, Save, Play, Update mode;
- ppm_identbar.bmp (toolbar 3024): View Identifier.

Run it after changing a picture: python3 draw_toolbar_bitmaps.py
"""
import os
import struct

FACE = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0, 0, 0)
GREY = (0x80, 0x80, 0x80)
YELLOW = (0xF0, 0xD0, 0x40)
DARKYELLOW = (0xA0, 0x80, 0x10)
BLUE = (0x20, 0x40, 0xB0)
GREEN = (0x10, 0x90, 0x20)
RED = (0xC0, 0x20, 0x20)

W, H = 16, 15


class Image:
    def __init__(self):
        self.px = [[FACE] * W for _ in range(H)]

    def set(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)


def new_page():
    im = Image()
    im.fill(3, 1, 12, 13, WHITE)
    im.rect(3, 1, 12, 13, BLACK)
    im.fill(10, 1, 12, 3, FACE)  # the folded corner
    for i in range(3):
        im.set(9 + i, 1 + i, BLACK)
    im.set(9, 2, BLACK)
    im.set(9, 3, BLACK)
    im.set(10, 3, BLACK)
    return im


def open_folder():
    im = Image()
    im.fill(1, 4, 13, 12, DARKYELLOW)
    im.rect(1, 4, 13, 12, BLACK)
    im.fill(2, 3, 6, 3, BLACK)
    for y in range(7, 13):  # the open flap
        x0 = 4 + (12 - y) // 2
        im.fill(x0, y, 14, y, YELLOW)
        im.set(x0, y, BLACK)
    im.fill(4, 7, 14, 7, BLACK)
    return im


def save_disk():
    im = Image()
    im.fill(2, 1, 13, 13, BLUE)
    im.rect(2, 1, 13, 13, BLACK)
    im.fill(4, 1, 11, 6, WHITE)
    im.fill(5, 9, 10, 13, GREY)
    im.fill(8, 10, 9, 12, BLACK)
    return im


def play():
    im = Image()
    for x in range(4, 13):
        half = (x - 4) * 6 // 8
        im.fill(x, 7 - (6 - half), x, 7 + (6 - half), GREEN)
    return im


def update_mode():
    im = Image()
    # Two arrows chasing each other round a square: the part is updated in place.
    im.fill(3, 3, 11, 3, RED)
    im.fill(11, 3, 11, 8, RED)
    im.fill(9, 7, 13, 7, RED)
    im.fill(10, 8, 12, 8, RED)
    im.set(11, 9, RED)
    im.fill(4, 11, 12, 11, BLUE)
    im.fill(4, 6, 4, 11, BLUE)
    im.fill(2, 7, 6, 7, BLUE)
    im.fill(3, 6, 5, 6, BLUE)
    im.set(4, 5, BLUE)
    return im


def view_identifier():
    im = Image()
    # "x=" under a magnifying glass.
    im.rect(2, 2, 8, 8, BLACK)
    im.fill(3, 3, 7, 7, WHITE)
    im.set(4, 4, BLUE)
    im.set(6, 4, BLUE)
    im.set(5, 5, BLUE)
    im.set(4, 6, BLUE)
    im.set(6, 6, BLUE)
    for i in range(4):
        im.set(9 + i, 9 + i, BLACK)
        im.set(10 + i, 9 + i, BLACK)
    return im


def write_bmp(path, images):
    width = W * len(images)
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up
        row = bytearray()
        for im in images:
            for x in range(W):
                r, g, b = im.px[y][x]
                row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(here, "ppm_mainbar.bmp"), [new_page(), open_folder(), save_disk(), play(), update_mode()])
    write_bmp(os.path.join(here, "ppm_identbar.bmp"), [view_identifier()])
