#!/usr/bin/env python3
"""Draws the style manager's palette pictures as 24-bit BMP files beside this script: a stack of three
style swatches (a hatched one, a filled one and a line one) on the button face (C0C0C0).

Written to sm_palette_small.bmp (16 x 16, bitmap 6001) and sm_palette_large.bmp (24 x 23, bitmap
6002). Run it after changing a picture: python3 draw_palette_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

FACE = (0xC0, 0xC0, 0xC0)
BLACK = (0, 0, 0)
WHITE = (0xFF, 0xFF, 0xFF)
BLUE = (0x20, 0x40, 0xB0)
ORANGE = (0xE8, 0x90, 0x20)
GREEN = (0x10, 0x90, 0x20)


def card(im, x0, y0, x1, y1, colour, kind):
    """One swatch card: white face, black frame and its sample."""
    im.fill(x0, y0, x1, y1, WHITE)
    im.rect(x0, y0, x1, y1, BLACK)
    if kind == "fill":
        im.fill(x0 + 2, y0 + 2, x1 - 2, y1 - 2, colour)
    elif kind == "hatch":
        for x in range(x0 + 1, x1):
            for y in range(y0 + 1, y1):
                if (x + y) % 3 == 0:
                    im.set(x, y, colour)
    else:
        for y in range(y0 + 2, y1 - 1, 2):
            im.fill(x0 + 2, y, x1 - 2, y, colour)


def picture(w, h):
    im = bmpimage.Image(w, h, FACE)
    step = max(2, w // 6)
    cw, ch = w - 2 * step - 1, h - 2 * step - 1
    card(im, 0, 0, cw, ch, GREEN, "lines")
    card(im, step, step, step + cw, step + ch, ORANGE, "hatch")
    card(im, 2 * step, 2 * step, 2 * step + cw, 2 * step + ch, BLUE, "fill")
    return im


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    picture(16, 16).save(os.path.join(here, "sm_palette_small.bmp"))
    picture(24, 23).save(os.path.join(here, "sm_palette_large.bmp"))
