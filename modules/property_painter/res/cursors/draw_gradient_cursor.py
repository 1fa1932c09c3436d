#!/usr/bin/env python3
"""Draws the gradient path tool's cursor while a control point moves (1106) as a .cur file beside
this script: a four-way move arrow over a small disc, black with a white rim on a transparent ground,
the hot spot at the centre (15, 15). It draws with the pick cursors' helpers and writes through the
shared cursor writer. Run it again after changing the shape: the .cur file is checked in.
"""
import os

from draw_pick_cursors import blank, circle, curimage, dot, line

HOT = (15, 15)


def move_arrows(img):
    x, y = HOT
    line(img, x, 2, x, 28)
    line(img, 2, y, 28, y)
    for tip, dx, dy in (((x, 2), 1, 1), ((x, 28), 1, -1)):
        line(img, tip[0], tip[1], tip[0] - 4 * dx, tip[1] + 4 * dy)
        line(img, tip[0], tip[1], tip[0] + 4 * dx, tip[1] + 4 * dy)
    for tip, dx in (((2, y), 1), ((28, y), -1)):
        line(img, tip[0], tip[1], tip[0] + 4 * dx, tip[1] - 4)
        line(img, tip[0], tip[1], tip[0] + 4 * dx, tip[1] + 4)


def point_disc(img):
    x, y = HOT
    circle(img, x, y, 4)
    for dy in range(-1, 2):
        for dx in range(-1, 2):
            dot(img, x + dx, y + dy)


def moving_cursor():
    img = blank()
    move_arrows(img)
    point_disc(img)
    return img


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "grad1106.cur"), "wb") as f:
        f.write(curimage.rimmed_cursor(moving_cursor(), HOT))
