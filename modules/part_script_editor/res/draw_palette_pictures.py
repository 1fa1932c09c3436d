#!/usr/bin/env python3
"""Draws the part-script palette's pictures as 24-bit BMP files beside this script: a script page
with a bracket drawn on it, on the button face (C0C0C0).

- ppm_small.bmp (bitmap 3006): 16 x 16;
- ppm_large.bmp (bitmap 3007): 24 x 24.

Run it after changing the picture: python3 draw_palette_pictures.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

FACE = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0, 0, 0)
BLUE = (0x20, 0x40, 0xB0)
GREEN = (0x10, 0x90, 0x20)


def picture(size):
    """A page with three script lines and an L-shaped bracket in its lower right corner."""
    s = size / 16.0
    im = bmpimage.Image(size, size, FACE)

    def sc(v):
        return int(round(v * s))

    im.fill(sc(2), sc(1), sc(13), sc(14), WHITE)
    im.rect(sc(2), sc(1), sc(13), sc(14), BLACK)
    for row in (3, 5, 7):
        im.fill(sc(4), sc(row), sc(4 + (11 - row)), sc(row), GREEN if row == 3 else BLUE)
    # The bracket: an L of two thick bars with a hole.
    im.fill(sc(7), sc(9), sc(8), sc(15) - 1, BLACK)
    im.fill(sc(7), sc(14) - 1, sc(15) - 1, sc(15) - 1, BLACK)
    im.set(sc(12), sc(14), WHITE)
    return im


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    picture(16).save(os.path.join(here, "ppm_small.bmp"))
    picture(24).save(os.path.join(here, "ppm_large.bmp"))
