#!/usr/bin/env python3
"""Draws the wizard picture of the source and save pages as wizard.bmp beside this script (bitmap
155; 24 bits, 80 x 120, colours of the standard 16-colour palette): a teal panel holding a sheet of
comma-separated rows above a small three-box chart with its connectors.

Run it after changing the picture: python3 draw_wizard_bitmap.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

BLACK = (0x00, 0x00, 0x00)
GREY = (0x80, 0x80, 0x80)
SILVER = (0xC0, 0xC0, 0xC0)
TEAL = (0x00, 0x80, 0x80)
NAVY = (0x00, 0x00, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)
YELLOW = (0xFF, 0xFF, 0x00)
WIDTH, HEIGHT = 80, 120


def box(image, x0, y0, x1, y1, face):
    image.fill(x0 + 2, y0 + 2, x1 + 2, y1 + 2, GREY)  # the shadow, down right
    image.fill(x0, y0, x1, y1, face)
    image.rect(x0, y0, x1, y1, BLACK)


def main():
    image = bmpimage.Image(WIDTH, HEIGHT, TEAL)
    image.rect(0, 0, WIDTH - 1, HEIGHT - 1, BLACK)
    # The sheet of rows: each row a few cells parted by commas (dark dots).
    box(image, 10, 8, 66, 50, WHITE)
    for row in range(5):
        y = 13 + row * 7
        x = 14
        for cell in (9, 14, 11)[: 3 - row % 2]:
            image.fill(x, y, x + cell, y + 1, NAVY)
            image.set(x + cell + 2, y + 2, BLACK)
            x += cell + 5
    # The chart: a title box and two boxes below it, with elbow connectors.
    box(image, 28, 62, 50, 74, YELLOW)
    box(image, 12, 94, 34, 106, SILVER)
    box(image, 44, 94, 66, 106, SILVER)
    for y in range(75, 85):
        image.set(39, y, BLACK)
    for x in range(23, 56):
        image.set(x, 84, BLACK)
    for y in range(84, 94):
        image.set(23, y, BLACK)
        image.set(55, y, BLACK)
    image.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "wizard.bmp"))


if __name__ == "__main__":
    main()
