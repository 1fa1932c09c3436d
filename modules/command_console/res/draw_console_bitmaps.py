#!/usr/bin/env python3
"""Draws the console palette's button pictures as BMP files beside this script, in the 16 colours of
the standard palette:

- console_small.bmp (16 x 16) and console_large.bmp (32 x 30): a console window, its title bar on
  top, a prompt '>' and a cursor on its dark page.

Run it after changing a picture: python3 draw_console_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

# The 16 colours of the standard palette, by name.
BLACK = (0x00, 0x00, 0x00)
NAVY = (0x00, 0x00, 0x80)
GREEN = (0x00, 0x80, 0x00)
GREY = (0x80, 0x80, 0x80)
SILVER = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)
LIME = (0x00, 0xFF, 0x00)
BLUE = (0x00, 0x00, 0xFF)
PALETTE = [BLACK, (0x80, 0, 0), GREEN, (0x80, 0x80, 0), NAVY, (0x80, 0, 0x80), (0, 0x80, 0x80), GREY,
           SILVER, (0xFF, 0, 0), LIME, (0xFF, 0xFF, 0), BLUE, (0xFF, 0, 0xFF), (0, 0xFF, 0xFF), WHITE]


def console(w, h):
    """A console window filling a w x h picture on the button face."""
    im = bmpimage.Image(w, h, SILVER)
    title = max(2, h // 8)
    im.fill(0, 0, w - 1, h - 1, BLACK)
    im.fill(1, 1, w - 2, title, NAVY)
    im.set(w - 3, 1 + title // 2, WHITE)
    im.rect(0, 0, w - 1, h - 1, GREY)
    # The prompt '>' and the cursor, scaled with the picture.
    s = max(1, w // 16)
    top = title + 2 + s
    n = 2 * s
    for i in range(n + 1):
        for j in range(s):
            im.set(2 * s + i + j, top + i, LIME)
            im.set(2 * s + i + j, top + 2 * n - i, LIME)
    im.fill(6 * s, top + 2 * n - s + 1, 9 * s - 1, top + 2 * n, WHITE)
    # Lines of earlier output.
    for k, y in enumerate(range(top + 2 * n + 2 * s, h - 2, 2 * s + 1)):
        im.fill(2 * s, y, min(w - 3, 2 * s + (w // 2 if k % 2 else 3 * w // 4)), y + s - 1, GREY)
    for row in im.px:
        for c in row:
            assert c in PALETTE, c
    return im


def tree(im, x, y):
    """A small tree: a root and two children joined by dotted lines."""
    im.fill(x + 1, y + 1, x + 4, y + 3, NAVY)
    for k in range(y + 4, y + 12, 2):
        im.set(x + 2, k, BLACK)
    for k in range(x + 3, x + 7, 2):
        im.set(k, y + 6, BLACK)
        im.set(k, y + 11, BLACK)
    im.fill(x + 7, y + 5, x + 13, y + 7, GREEN)
    im.fill(x + 7, y + 10, x + 13, y + 12, (0xFF, 0, 0))


def lines(im, x, y, colour, count):
    for k in range(count):
        im.fill(x + 2, y + 2 + 3 * k, x + 13 - 3 * (k % 2), y + 3 + 3 * k, colour)


def points(im, x, y):
    for px, py in ((3, 10), (7, 4), (11, 9), (12, 3)):
        im.fill(x + px - 1, y + py - 1, x + px + 1, y + py + 1, BLUE)


def arrow(im, x, y):
    """A small down arrow in the picture's bottom right corner: a menu opens."""
    for i in range(3):
        im.fill(x + 10 + i, y + 10 + i, x + 14 - i, y + 10 + i, BLACK)


def page(im, x, y, dx):
    im.fill(x + dx + 2, y + 1, x + dx + 9, y + 10, WHITE)
    im.rect(x + dx + 2, y + 1, x + dx + 9, y + 10, GREY)
    for k in range(3):
        im.fill(x + dx + 4, y + 3 + 2 * k, x + dx + 7, y + 3 + 2 * k, NAVY)


def strip(height, pictures):
    im = bmpimage.Image(16 * len(pictures), height, SILVER)
    for k, draw in enumerate(pictures):
        draw(im, 16 * k, 0)
    for row in im.px:
        for c in row:
            assert c in PALETTE, c
    return im


def toolbar():
    return strip(15, [
        tree,
        lambda im, x, y: lines(im, x, y, (0xFF, 0, 0), 3),
        points,
        lambda im, x, y: lines(im, x, y, GREEN, 3),
        lambda im, x, y: (lines(im, x, y, BLACK, 2), arrow(im, x, y)),
        lambda im, x, y: (points(im, x, y), arrow(im, x, y)),
    ])


def images():
    return strip(16, [
        tree,
        lambda im, x, y: (lines(im, x, y, BLACK, 2), arrow(im, x, y)),
        lambda im, x, y: (points(im, x, y), arrow(im, x, y)),
        lambda im, x, y: (page(im, x, y, 0), page(im, x, y + 4, 4)),
        lambda im, x, y: (im.fill(x + 2, y + 3, x + 11, y + 14, (0x80, 0x80, 0)), page(im, x, y + 4, 4)),
    ])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    console(16, 16).save(os.path.join(here, "console_small.bmp"))
    console(32, 30).save(os.path.join(here, "console_large.bmp"))
    toolbar().save(os.path.join(here, "console_toolbar.bmp"))
    images().save(os.path.join(here, "console_images.bmp"))


if __name__ == "__main__":
    main()
