#!/usr/bin/env python3
"""Draws the tolerance tool's pictures as BMP files beside this script (24 bits, only colours of the
standard 16-colour palette):

- tool_small.bmp (bitmap 201, 16 x 15): the small button;
- tool_large.bmp (bitmap 202, 24 x 23): the large button.

Each shows a feature control frame: a white box of two cells, a position mark (a circle with a
cross) in the first and a short tolerance stroke in the second. Silver is the button face. Run it
after changing a picture: python3 draw_tool_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

BLACK = (0x00, 0x00, 0x00)
NAVY = (0x00, 0x00, 0x80)
SILVER = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)


class Image(bmpimage.Image):
    def __init__(self, width, height, colour=SILVER):
        super().__init__(width, height, colour)

    def save(self, name):
        super().save(os.path.join(os.path.dirname(os.path.abspath(__file__)), name))


def frame(width, height):
    image = Image(width, height)
    box_h = height * 3 // 5
    top = (height - box_h) // 2
    bottom = top + box_h - 1
    left, right = 1, width - 2
    split = left + box_h - 1
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            edge = y in (top, bottom) or x in (left, right, split)
            image.set(x, y, BLACK if edge else WHITE)
    # The position mark: a circle and its cross in the first cell.
    cx = (left + split) / 2
    cy = (top + bottom) / 2
    r = (split - left) / 2 - 1.5
    for y in range(top + 1, bottom):
        for x in range(left + 1, split):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if abs(d - r * 0.7) < 0.5 or x == int(round(cx)) or y == int(round(cy)):
                image.set(x, y, NAVY)
    # The tolerance value: a stroke in the second cell.
    mid = int(round(cy))
    for x in range(split + 2, right - 1):
        image.set(x, mid, NAVY)
    return image


frame(16, 15).save("tool_small.bmp")
frame(24, 23).save("tool_large.bmp")
