#!/usr/bin/env python3
"""Draws the PlaneFigure tool's pictures as BMP files beside this script (24 bits, only colours of
the standard 16-colour palette):

- tools_small.bmp (bitmap 101, 48 x 15): the buttons of Add, Subtract and Intersect, 16 x 15 each;
- tools_large.bmp (bitmap 102, 72 x 23): the same buttons at 24 x 23;
- localmenu.bmp (bitmap 103, 48 x 30): the local menu's "finish" picture, two squares and a tick.

Each button shows two overlapping squares with the part the operation keeps filled. Silver is the
button face. Run it after changing a picture: python3 draw_tool_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

BLACK = (0x00, 0x00, 0x00)
NAVY = (0x00, 0x00, 0x80)
GREEN = (0x00, 0x80, 0x00)
SILVER = (0xC0, 0xC0, 0xC0)
BLUE = (0x00, 0x00, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)


class Image(bmpimage.Image):
    def __init__(self, width, height, colour=SILVER):
        super().__init__(width, height, colour)

    def save(self, name):
        super().save(os.path.join(os.path.dirname(os.path.abspath(__file__)), name))


def inside(x, y, box):
    x0, y0, x1, y1 = box
    return x0 <= x <= x1 and y0 <= y <= y1


def on_edge(x, y, box):
    x0, y0, x1, y1 = box
    return inside(x, y, box) and (x in (x0, x1) or y in (y0, y1))


def button(image, left, width, height, keep):
    """Two squares, the first up left, the second down right; `keep(a, b)` tells which points of
    the result are filled."""
    side = int(round(min(width, height) * 0.6))
    off = int(round(side * 0.5))
    top = (height - side - off) // 2
    start = left + (width - side - off) // 2
    a = (start, top, start + side - 1, top + side - 1)
    b = (start + off, top + off, start + off + side - 1, top + off + side - 1)
    for y in range(height):
        for x in range(left, left + width):
            ia, ib = inside(x, y, a), inside(x, y, b)
            if keep(ia, ib):
                image.set(x, y, BLUE)
            if on_edge(x, y, a) or on_edge(x, y, b):
                image.set(x, y, NAVY if keep(ia, ib) else BLACK)


KEEPS = [lambda a, b: a or b, lambda a, b: a and not b, lambda a, b: a and b]


def buttons(width, height, name):
    image = Image(width * 3, height)
    for i, keep in enumerate(KEEPS):
        button(image, i * width, width, height, keep)
    image.save(name)


def local_menu():
    image = Image(48, 30)
    button(image, 0, 30, 30, KEEPS[0])
    # A tick: the operation is finished.
    for i in range(6):
        for t in range(2):
            image.set(32 + i, 16 + i + t, GREEN)
    for i in range(9):
        for t in range(2):
            image.set(37 + i, 21 - 2 * i + t, GREEN)
    image.save("localmenu.bmp")


if __name__ == "__main__":
    buttons(16, 15, "tools_small.bmp")
    buttons(24, 23, "tools_large.bmp")
    local_menu()
