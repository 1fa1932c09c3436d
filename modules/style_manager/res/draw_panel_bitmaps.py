#!/usr/bin/env python3
"""Draws the style manager panel's toolbar bitmap as a 24-bit BMP file beside this script: nine 16 x 15
images on the button face (C0C0C0, shown through), in image order:

0 Create New Style, 1 Rename Style, 2 Delete Style, 3 Delay Style Modification, 4 Apply Style Changes,
5 Clear Style Changes, 6 Edit Profile Geometry, 7 Finish to Edit Geometry, 8 the mark that separates
the first three buttons from the rest.

Written to sm_toolbar.bmp (bitmap 6003). Run it after changing a picture: python3 draw_panel_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

FACE = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0, 0, 0)
GREY = (0x80, 0x80, 0x80)
YELLOW = (0xF0, 0xD0, 0x40)
BLUE = (0x20, 0x40, 0xB0)
LIGHTBLUE = (0x80, 0xB0, 0xF0)
GREEN = (0x10, 0x90, 0x20)
RED = (0xC0, 0x20, 0x20)
BROWN = (0x90, 0x60, 0x20)

W, H = 16, 15


def blank():
    return bmpimage.Image(W, H, FACE)


def swatch(im, x0, y0, x1, y1, colour):
    """A style swatch: a filled square with a black frame."""
    im.fill(x0, y0, x1, y1, colour)
    im.rect(x0, y0, x1, y1, BLACK)


def line(im, x0, y0, x1, y1, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        im.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)


def create_new():
    im = blank()
    swatch(im, 1, 4, 10, 13, LIGHTBLUE)
    # A yellow star at the top right: something new.
    for x, y in ((12, 1), (12, 2), (12, 3), (12, 4), (12, 5), (10, 3), (11, 3), (13, 3), (14, 3),
                 (11, 2), (13, 2), (11, 4), (13, 4)):
        im.set(x, y, YELLOW)
    im.set(12, 3, BLACK)
    return im


def rename():
    im = blank()
    im.fill(1, 4, 14, 11, WHITE)
    im.rect(1, 4, 14, 11, BLACK)
    # "ab" and the text cursor.
    im.fill(3, 7, 5, 7, BLUE)
    im.fill(3, 9, 5, 9, BLUE)
    im.set(3, 8, BLUE)
    im.set(5, 8, BLUE)
    im.fill(7, 5, 7, 9, BLUE)
    im.fill(8, 7, 9, 7, BLUE)
    im.fill(8, 9, 9, 9, BLUE)
    im.set(9, 8, BLUE)
    im.fill(12, 2, 12, 13, BLACK)
    im.fill(11, 2, 13, 2, BLACK)
    im.fill(11, 13, 13, 13, BLACK)
    return im


def delete():
    im = blank()
    swatch(im, 1, 1, 9, 9, LIGHTBLUE)
    for i in range(7):
        for d in (0, 1):
            im.set(7 + i + d, 6 + i, RED)
            im.set(14 - i - d + 1 - 1, 6 + i, RED)
    return im


def delay():
    im = blank()
    # A clock: the change waits.
    for y in range(H):
        for x in range(W):
            r2 = (x - 7.5) ** 2 + (y - 7) ** 2
            if r2 <= 42:
                im.set(x, y, WHITE)
            if 30 <= r2 <= 42:
                im.set(x, y, BLACK)
    im.fill(7, 3, 8, 7, BLACK)
    im.fill(8, 7, 11, 8, BLACK)
    return im


def apply_changes():
    im = blank()
    swatch(im, 1, 1, 9, 9, LIGHTBLUE)
    for x, y in ((6, 10), (7, 11), (8, 12), (9, 11), (10, 10), (11, 9), (12, 8), (13, 7), (14, 6)):
        im.fill(x, y - 1, x, y, GREEN)
    return im


def clear_changes():
    im = blank()
    swatch(im, 1, 1, 9, 9, LIGHTBLUE)
    # A red arrow turning back: the changes go.
    line(im, 6, 12, 13, 12, RED)
    line(im, 6, 11, 13, 11, RED)
    line(im, 13, 12, 13, 7, RED)
    line(im, 14, 12, 14, 7, RED)
    for i in range(3):
        im.fill(6 + i, 9 + i, 6 + i, 14 - i, RED)
    return im


def edit_geometry():
    im = blank()
    # A profile (an L-shaped outline) and a pencil across it.
    line(im, 1, 2, 1, 13, BLUE)
    line(im, 1, 13, 10, 13, BLUE)
    line(im, 10, 13, 10, 10, BLUE)
    line(im, 10, 10, 4, 10, BLUE)
    line(im, 4, 10, 4, 2, BLUE)
    line(im, 4, 2, 1, 2, BLUE)
    for i in range(8):
        im.set(6 + i, 9 - i, YELLOW)
        im.set(7 + i, 9 - i, BROWN)
        im.set(6 + i, 8 - i, BLACK)
    im.set(5, 10, BLACK)
    return im


def finish_geometry():
    im = blank()
    line(im, 1, 2, 1, 13, BLUE)
    line(im, 1, 13, 10, 13, BLUE)
    line(im, 10, 13, 10, 10, BLUE)
    line(im, 10, 10, 4, 10, BLUE)
    line(im, 4, 10, 4, 2, BLUE)
    line(im, 4, 2, 1, 2, BLUE)
    # A flag: the edit is done.
    im.fill(11, 1, 11, 9, BLACK)
    im.fill(12, 1, 15, 4, RED)
    return im


def mark():
    im = blank()
    # An etched upright line in the middle.
    im.fill(7, 1, 7, 13, GREY)
    im.fill(8, 1, 8, 13, WHITE)
    return im


IMAGES = [create_new, rename, delete, delay, apply_changes, clear_changes, edit_geometry, finish_geometry, mark]

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    bmpimage.strip([f() for f in IMAGES]).save(os.path.join(here, "sm_toolbar.bmp"))
