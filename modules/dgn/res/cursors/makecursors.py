#!/usr/bin/env python3
"""Draws the cell grid's seven 32 x 32 monochrome cursors as .cur files beside this script.

Each shape is black with a white rim on a transparent ground; the hot spot is where the shape points.
Run it again after changing a shape: the .cur files are checked in.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../cmake"))
import curimage  # noqa: E402

SIZE = curimage.SIZE
blank = curimage.blank


def line(img, x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        img[round(y0 + (y1 - y0) * i / steps)][round(x0 + (x1 - x0) * i / steps)] = 1


def fill_triangle(img, a, b, c):
    xs, ys = (a[0], b[0], c[0]), (a[1], b[1], c[1])
    def side(p, q, r):
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    for y in range(min(ys), max(ys) + 1):
        for x in range(min(xs), max(xs) + 1):
            d = (side(a, b, (x, y)), side(b, c, (x, y)), side(c, a, (x, y)))
            if all(v >= 0 for v in d) or all(v <= 0 for v in d):
                img[y][x] = 1


def rect(img, x0, y0, x1, y1):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = 1


def arrow_right():  # hot spot 16, 7
    img = blank()
    rect(img, 2, 5, 10, 9)
    fill_triangle(img, (10, 0), (10, 14), (16, 7))
    return img


def arrow_down():  # hot spot 7, 16
    img = blank()
    rect(img, 5, 2, 9, 10)
    fill_triangle(img, (0, 10), (14, 10), (7, 16))
    return img


def double_horizontal():  # hot spot 12, 8
    img = blank()
    rect(img, 11, 0, 13, 16)
    rect(img, 4, 7, 20, 9)
    fill_triangle(img, (4, 3), (4, 13), (0, 8))
    fill_triangle(img, (20, 3), (20, 13), (24, 8))
    return img


def double_vertical():  # hot spot 8, 11
    img = blank()
    rect(img, 0, 10, 16, 12)
    rect(img, 7, 4, 9, 18)
    fill_triangle(img, (3, 4), (13, 4), (8, 0))
    fill_triangle(img, (3, 18), (13, 18), (8, 22))
    return img


def text_beam():  # hot spot 3, 8
    img = blank()
    line(img, 3, 1, 3, 15)
    line(img, 0, 0, 2, 0)
    line(img, 4, 0, 6, 0)
    line(img, 0, 16, 2, 16)
    line(img, 4, 16, 6, 16)
    return img


def arrow_up_right():  # hot spot 31, 0
    img = blank()
    fill_triangle(img, (31, 0), (19, 0), (31, 12))
    for d in range(3):
        line(img, 25 - d, 4, 14 - d, 15)
        line(img, 27, 6 + d, 16, 17 + d)
    return img


def arrow_up_left():  # hot spot 0, 0
    img = blank()
    fill_triangle(img, (0, 0), (0, 16), (11, 11))
    rect(img, 6, 11, 8, 20)
    return img


CURSORS = {
    101: (arrow_right, (16, 7)),
    102: (arrow_down, (7, 16)),
    103: (double_horizontal, (12, 8)),
    104: (double_vertical, (8, 11)),
    105: (text_beam, (3, 8)),
    106: (arrow_up_right, (31, 0)),
    107: (arrow_up_left, (0, 0)),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for number, (draw, hot) in CURSORS.items():
        with open(os.path.join(here, f"grid{number}.cur"), "wb") as f:
            f.write(curimage.rimmed_cursor(draw(), hot))
