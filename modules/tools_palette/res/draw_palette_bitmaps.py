#!/usr/bin/env python3
"""Draws the tools palette's bitmaps as 24-bit BMP files beside this script, on the button face
(C0C0C0, shown through):

- palette_toolbar.bmp (toolbar 1010, 16 x 15 images): Select, Edit Tool, Hyperlink, Templates,
  Options;
- palette_small.bmp (16 x 15) and palette_large.bmp (32 x 30): the palette's picture, a panel of
  three tool groups.

Run it after changing a picture: python3 draw_palette_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

FACE = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0, 0, 0)
GREY = (0x80, 0x80, 0x80)
BLUE = (0x20, 0x40, 0xB0)
LIGHTBLUE = (0x90, 0xB0, 0xE8)
GREEN = (0x10, 0x90, 0x20)
RED = (0xC0, 0x20, 0x20)

W, H = 16, 15


def blank(w=W, h=H):
    return bmpimage.Image(w, h, FACE)


def arrow():
    """Select: a pointer arrow."""
    im = blank()
    for y in range(1, 12):
        im.set(4, y, BLACK)
        w = min(y - 1, 6)
        im.fill(5, y, 4 + w, y, WHITE if y < 11 else BLACK)
        im.set(4 + w + 1 if y < 8 else 5 + w, y, BLACK)
    im.fill(7, 11, 8, 13, BLACK)
    return im


def edit_tool():
    """Edit Tool: a pencil over a line."""
    im = blank()
    for i in range(9):
        im.fill(4 + i, 10 - i, 5 + i, 11 - i, RED)
    im.set(3, 12, BLACK)
    im.fill(1, 13, 14, 13, BLUE)
    return im


def hyperlink():
    """Hyperlink: two chain links."""
    im = blank()
    im.rect(1, 5, 8, 9, BLUE)
    im.rect(7, 5, 14, 9, GREEN)
    return im


def templates():
    """Templates: a list of three rows."""
    im = blank()
    im.fill(2, 2, 13, 12, WHITE)
    im.rect(2, 2, 13, 12, BLACK)
    for y in (4, 7, 10):
        im.fill(4, y, 11, y, GREY)
    return im


def options():
    """Options: a small triangle under a bar."""
    im = blank()
    im.fill(3, 4, 12, 5, BLACK)
    for i in range(4):
        im.fill(4 + i, 8 + i, 11 - i, 8 + i, BLACK)
    return im


def palette_picture(scale):
    """Three groups, each a caption bar and two tool rows."""
    im = blank(W * scale, H * scale)
    for g in range(3):
        y0 = (1 + g * 5) * scale - (scale - 1) if g else 1
        im.fill(1, y0, W * scale - 2, y0 + scale, BLUE)
        for r in range(2):
            y = y0 + scale + 1 + r * scale + (r * (scale // 2))
            im.fill(3, y, 3 + 2 * scale, min(y + scale - 1, H * scale - 1), LIGHTBLUE)
            im.fill(5 + 2 * scale, y, W * scale - 3, y, GREY)
    return im


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    bmpimage.strip([arrow(), edit_tool(), hyperlink(), templates(), options()]).save(os.path.join(here, "palette_toolbar.bmp"))
    palette_picture(1).save(os.path.join(here, "palette_small.bmp"))
    palette_picture(2).save(os.path.join(here, "palette_large.bmp"))


if __name__ == "__main__":
    main()
