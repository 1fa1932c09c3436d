#!/usr/bin/env python3
"""Draws the part-script palette's toolbar bitmaps as 24-bit BMP files beside this script, 16 x 15
images on the button face (C0C0C0, shown through):

- ppm_mainbar.bmp (toolbar 3020): New, Open, Save, Play, Update mode;
- ppm_identbar.bmp (toolbar 3024): View Identifier.

Run it after changing a picture: python3 draw_toolbar_bitmaps.py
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
DARKYELLOW = (0xA0, 0x80, 0x10)
BLUE = (0x20, 0x40, 0xB0)
GREEN = (0x10, 0x90, 0x20)
RED = (0xC0, 0x20, 0x20)

W, H = 16, 15


def blank():
    """A 16 x 15 image on the button face."""
    return bmpimage.Image(W, H, FACE)


def new_page():
    im = blank()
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
    im = blank()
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
    im = blank()
    im.fill(2, 1, 13, 13, BLUE)
    im.rect(2, 1, 13, 13, BLACK)
    im.fill(4, 1, 11, 6, WHITE)
    im.fill(5, 9, 10, 13, GREY)
    im.fill(8, 10, 9, 12, BLACK)
    return im


def play():
    im = blank()
    for x in range(4, 13):
        half = (x - 4) * 6 // 8
        im.fill(x, 7 - (6 - half), x, 7 + (6 - half), GREEN)
    return im


def update_mode():
    im = blank()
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
    im = blank()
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


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    mainbar = [new_page(), open_folder(), save_disk(), play(), update_mode()]
    bmpimage.strip(mainbar).save(os.path.join(here, "ppm_mainbar.bmp"))
    bmpimage.strip([view_identifier()]).save(os.path.join(here, "ppm_identbar.bmp"))
