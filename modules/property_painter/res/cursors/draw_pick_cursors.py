#!/usr/bin/env python3
"""Draws the pick tools' eleven 32 x 32 monochrome cursors as .cur files beside this script.

Define cursors are a cross hair with the tool's sign below right; select cursors a pick box with the
sign of the shape they take. Each shape is black with a white rim on a transparent ground; the hot
spot is the centre of the cross hair or the pick box (10, 10). Run it again after changing a shape:
the .cur files are checked in.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../cmake"))
import curimage  # noqa: E402

SIZE = curimage.SIZE
HOT = (10, 10)


blank = curimage.blank


def dot(img, x, y):
    if 0 <= x < SIZE and 0 <= y < SIZE:
        img[y][x] = 1


def line(img, x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        dot(img, round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))


def rect(img, x0, y0, x1, y1):
    line(img, x0, y0, x1, y0)
    line(img, x1, y0, x1, y1)
    line(img, x1, y1, x0, y1)
    line(img, x0, y1, x0, y0)


def circle(img, cx, cy, r):
    for i in range(72):
        a = i * 2 * math.pi / 72
        dot(img, round(cx + r * math.cos(a)), round(cy + r * math.sin(a)))


def cross_hair(img):
    x, y = HOT
    line(img, x, 0, x, y - 3)
    line(img, x, y + 3, x, 20)
    line(img, 0, y, x - 3, y)
    line(img, x + 3, y, 20, y)


def pick_box(img):
    x, y = HOT
    rect(img, x - 4, y - 4, x + 4, y + 4)


def sign_point(img):
    for dy in range(-2, 3):
        for dx in range(-2, 3):
            if dx * dx + dy * dy <= 5:
                dot(img, 25 + dx, 25 + dy)


def sign_length(img):
    line(img, 18, 25, 31, 25)
    line(img, 18, 22, 18, 28)
    line(img, 31, 22, 31, 28)


def sign_space_length(img):
    for x0 in (18, 24, 30):
        line(img, x0, 25, min(x0 + 2, 31), 25)
    line(img, 18, 22, 18, 28)
    line(img, 31, 22, 31, 28)


def sign_offset(img):
    line(img, 18, 30, 30, 18)
    line(img, 30, 18, 26, 18)
    line(img, 30, 18, 30, 22)
    dot(img, 18, 30)


def sign_angle(img):
    line(img, 18, 30, 31, 30)
    line(img, 18, 30, 28, 20)
    for i in range(8):
        a = -i * (math.pi / 4) / 7
        dot(img, round(18 + 8 * math.cos(a)), round(30 + 8 * math.sin(a)))


def sign_line(img):
    line(img, 18, 30, 30, 18)


def sign_circle(img):
    circle(img, 25, 25, 5)


def sign_polyline(img):
    line(img, 18, 30, 22, 19)
    line(img, 22, 19, 31, 22)
    line(img, 31, 22, 27, 31)
    line(img, 27, 31, 18, 30)


def cursor(base, sign):
    img = blank()
    base(img)
    sign(img)
    return img


CURSORS = {
    1175: (pick_box, sign_circle),
    1176: (pick_box, sign_line),
    1177: (pick_box, sign_polyline),
    1178: (cross_hair, sign_point),
    1179: (cross_hair, sign_length),
    1180: (cross_hair, sign_offset),
    1181: (cross_hair, sign_circle),
    1182: (cross_hair, sign_line),
    1183: (cross_hair, sign_polyline),
    1184: (cross_hair, sign_space_length),
    1185: (cross_hair, sign_angle),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for number, (base, sign) in CURSORS.items():
        with open(os.path.join(here, f"pick{number}.cur"), "wb") as f:
            f.write(curimage.rimmed_cursor(cursor(base, sign), HOT))
