#!/usr/bin/env python3
"""Draws the property painter module's pictures as BMP files beside this script (24 bits, the colours
of the standard 16-colour palette):

- tools_small.bmp (bitmap 46, 16 x 15 a button), tools_large.bmp (47, 24 x 23 a button),
  tools_small_hot.bmp (48) and tools_large_hot.bmp (49): the fourteen tool buttons side by side in
  tool order, the hot ones on a lit face;
- localmenu.bmp (bitmap 44, 16 x 15 an item, magenta shows through): the painter's local-menu items by
  host id (image = id - 1): palette, mark, mark all, unmark all, and the preset at id 10.

Run it after changing a picture: python3 draw_painter_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

BLACK = (0x00, 0x00, 0x00)
MAROON = (0x80, 0x00, 0x00)
GREEN = (0x00, 0x80, 0x00)
OLIVE = (0x80, 0x80, 0x00)
NAVY = (0x00, 0x00, 0x80)
PURPLE = (0x80, 0x00, 0x80)
TEAL = (0x00, 0x80, 0x80)
GREY = (0x80, 0x80, 0x80)
SILVER = (0xC0, 0xC0, 0xC0)
RED = (0xFF, 0x00, 0x00)
LIME = (0x00, 0xFF, 0x00)
YELLOW = (0xFF, 0xFF, 0x00)
BLUE = (0x00, 0x00, 0xFF)
MAGENTA = (0xFF, 0x00, 0xFF)
AQUA = (0x00, 0xFF, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)
PALETTE = [BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, GREY, SILVER, RED, LIME, YELLOW, BLUE, MAGENTA,
           AQUA, WHITE]


class Pen:
    """Draws on a cell of an image in units of a 16 x 15 grid, scaled to the cell."""

    def __init__(self, image, left, width, height):
        self.im, self.left, self.w, self.h = image, left, width, height
        self.s = width / 16.0

    def px(self, u):
        return int(round(u * self.s))

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.im.px[y][self.left + x] = c

    def line(self, x0, y0, x1, y1, c, dashed=False):
        x0, y0, x1, y1 = self.px(x0), self.px(y0), self.px(x1), self.px(y1)
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err, n = dx + dy, 0
        while True:
            if not dashed or (n // max(2, self.px(2))) % 2 == 0:
                self.dot(x0, y0, c)
            n += 1
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def fill(self, x0, y0, x1, y1, c):
        for y in range(self.px(y0), self.px(y1) + 1):
            for x in range(self.px(x0), self.px(x1) + 1):
                self.dot(x, y, c)

    def rect(self, x0, y0, x1, y1, c, dashed=False):
        self.line(x0, y0, x1, y0, c, dashed)
        self.line(x1, y0, x1, y1, c, dashed)
        self.line(x1, y1, x0, y1, c, dashed)
        self.line(x0, y1, x0, y0, c, dashed)

    def circle(self, cx, cy, r, c, start=0, end=360):
        import math
        steps = max(32, int(8 * r * self.s))
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            self.dot(self.px(cx + r * math.cos(a)), self.px(cy - r * math.sin(a)), c)


Image = bmpimage.Image


def check_box(p, x, y, checked):
    p.fill(x, y, x + 5, y + 5, WHITE)
    p.rect(x, y, x + 5, y + 5, BLACK)
    if checked:
        p.line(x + 1, y + 3, x + 2, y + 4, GREEN)
        p.line(x + 2, y + 4, x + 4, y + 1, GREEN)


# ---- the tools, in tool order --------------------------------------------------------------------
def painter(p):  # a brush over a painted stroke
    p.fill(2, 11, 9, 13, RED)
    p.line(7, 8, 13, 2, MAROON)
    p.line(8, 8, 14, 2, MAROON)
    p.fill(4, 8, 8, 10, OLIVE)
    p.fill(3, 10, 6, 11, BLACK)


def brush_editor(p):  # a hatched swatch
    p.fill(2, 2, 13, 12, WHITE)
    for k in range(-10, 12, 3):
        p.line(max(2, 2 + k), max(2, 2 - k), min(13, 12 + k), min(12, 12 - k), NAVY)
    p.rect(2, 2, 13, 12, BLACK)


def pick_point(p):
    p.line(8, 1, 8, 13, GREY)
    p.line(1, 7, 15, 7, GREY)
    p.fill(7, 6, 9, 8, RED)


def pick_angle(p):
    p.line(2, 12, 14, 12, BLACK)
    p.line(2, 12, 12, 3, BLACK)
    p.circle(2, 12, 7, RED, 0, 42)


def pick_offset(p):
    p.line(2, 4, 14, 4, BLACK)
    p.line(2, 11, 14, 11, BLUE)
    p.line(8, 5, 8, 10, RED)
    p.line(7, 9, 8, 10, RED)
    p.line(9, 9, 8, 10, RED)


def pick_angle_offset(p):
    p.line(1, 13, 11, 3, BLACK)
    p.line(5, 13, 15, 3, BLUE)
    p.circle(1, 13, 5, RED, 0, 45)
    p.line(1, 13, 7, 13, BLACK)


def pick_length(p):
    p.line(2, 8, 14, 8, BLACK)
    p.line(2, 5, 2, 11, RED)
    p.line(14, 5, 14, 11, RED)


def pick_space_length(p):
    p.line(1, 8, 5, 8, BLACK)
    p.line(11, 8, 15, 8, BLACK)
    p.line(5, 5, 5, 11, RED)
    p.line(11, 5, 11, 11, RED)
    p.line(6, 8, 10, 8, GREY, dashed=True)


def pick_line(p):
    p.line(2, 12, 14, 2, BLUE)
    p.rect(6, 5, 10, 9, RED)


def pick_circle(p):
    p.circle(8, 7, 5.5, BLUE)
    p.rect(11, 2, 15, 6, RED)


def pick_closed_polyline(p):
    p.line(2, 12, 6, 2, BLUE)
    p.line(6, 2, 14, 5, BLUE)
    p.line(14, 5, 11, 13, BLUE)
    p.line(11, 13, 2, 12, BLUE)
    p.rect(0, 10, 4, 14, RED)


def pick_dashes(p):
    for x in (1, 6, 11):
        p.line(x, 7, x + 3, 7, BLACK)
    p.line(1, 10, 15, 10, GREY, dashed=True)


def pick_fence(p):
    p.rect(2, 3, 14, 12, BLACK, dashed=True)
    p.fill(13, 11, 15, 13, RED)


def gradient_path(p):
    ramp = [NAVY, BLUE, TEAL, AQUA, WHITE]
    for i, c in enumerate(ramp):
        p.fill(1 + 3 * i, 2, 3 + 3 * i, 12, c)
    p.line(3, 10, 13, 4, BLACK)
    p.fill(2, 9, 4, 11, RED)
    p.fill(12, 3, 14, 5, RED)


TOOLS = [painter, brush_editor, pick_point, pick_angle, pick_offset, pick_angle_offset, pick_length,
         pick_space_length, pick_line, pick_circle, pick_closed_polyline, pick_dashes, pick_fence, gradient_path]


def tool_strip(width, height, hot):
    im = Image(width * len(TOOLS), height, SILVER)
    for i, draw in enumerate(TOOLS):
        p = Pen(im, i * width, width, height)
        if hot:
            p.fill(0, 0, 15, 14, WHITE)
            p.rect(0, 0, 15, 14, GREY)
        draw(p)
    return im


# ---- the local-menu items, by host id ------------------------------------------------------------
def use_palette(p):
    p.fill(1, 1, 14, 13, WHITE)
    p.rect(1, 1, 14, 13, BLACK)
    p.fill(2, 2, 13, 3, NAVY)
    check_box(p, 3, 6, True)
    p.line(9, 8, 12, 8, BLACK)


def mark(p):
    check_box(p, 2, 5, True)
    p.line(8, 7, 14, 7, BLACK)


def mark_all(p):
    check_box(p, 2, 1, True)
    check_box(p, 2, 8, True)
    p.line(8, 3, 14, 3, BLACK)
    p.line(8, 10, 14, 10, BLACK)


def unmark_all(p):
    check_box(p, 2, 1, False)
    check_box(p, 2, 8, False)
    p.line(8, 3, 14, 3, BLACK)
    p.line(8, 10, 14, 10, BLACK)


def preset(p):
    p.fill(2, 6, 10, 13, YELLOW)
    p.rect(2, 6, 10, 13, BLACK)
    p.line(9, 1, 14, 6, RED)
    p.line(14, 1, 9, 6, RED)


MENU = {1: use_palette, 2: mark, 3: mark_all, 4: unmark_all, 10: preset}


def local_menu():
    count = max(MENU)
    im = Image(16 * count, 15, MAGENTA)
    for host_id, draw in MENU.items():
        draw(Pen(im, (host_id - 1) * 16, 16, 15))
    return im


def write_bmp(im, path):
    assert im.colours() <= set(PALETTE), im.colours() - set(PALETTE)
    im.save(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(local_menu(), os.path.join(here, "localmenu.bmp"))
    write_bmp(tool_strip(16, 15, False), os.path.join(here, "tools_small.bmp"))
    write_bmp(tool_strip(24, 23, False), os.path.join(here, "tools_large.bmp"))
    write_bmp(tool_strip(16, 15, True), os.path.join(here, "tools_small_hot.bmp"))
    write_bmp(tool_strip(24, 23, True), os.path.join(here, "tools_large_hot.bmp"))


if __name__ == "__main__":
    main()
