#!/usr/bin/env python3
"""Draws the bitmap of the controls library's toolbar tests beside this script: bars_test.bmp, four
16 x 15 images, each a plain square of its own colour on the button face (C0C0C0), so that a test can
tell the images apart by a pixel.

Run it after changing a picture: python3 draw_test_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../cmake"))
import bmpimage  # noqa: E402

FACE = (0xC0, 0xC0, 0xC0)
COLOURS = [(0xFF, 0, 0), (0, 0x80, 0), (0, 0, 0xFF), (0x80, 0, 0x80)]


def square(colour):
    im = bmpimage.Image(16, 15, FACE)
    im.fill(3, 3, 12, 11, colour)
    return im


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    bmpimage.strip([square(c) for c in COLOURS]).save(os.path.join(here, "bars_test.bmp"))
