#!/usr/bin/env python3
"""Draws the palette window's bitmaps as 24-bit BMP files beside this script:

- palette_toolbar.bmp: the toolbar's 16 x 15 images, one per button in the toolbar's order (Refresh,
  Activate, Select By, Edit Properties, Create New, Create Template, Delete, Options, Open As Separate
  Palette, then the kind buttons of layers, layer templates, work planes, views, cameras, camera
  templates, lights, light templates, named graphics and categories), on the button face (C0C0C0);
- palette_kinds.bmp: 20 images of 16 x 16, image k shows kind k (image 0 and the kinds above 16 a plain
  folder), on white, the image list's mask colour;
- palette_separate_kinds.bmp: 18 images of 16 x 15 on the button face, image j shows kind j + 1; a
  separate palette appends them to its toolbar's images for its Refresh button.

Run it after changing a picture: python3 draw_palette_bitmaps.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

FACE = (0xC0, 0xC0, 0xC0)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0, 0, 0)
DARK = (0x40, 0x40, 0x40)
GREY = (0x80, 0x80, 0x80)
BLUE = (0x20, 0x50, 0xC0)
LIGHTBLUE = (0x90, 0xB8, 0xF0)
GREEN = (0x20, 0x90, 0x30)
RED = (0xC8, 0x20, 0x20)
YELLOW = (0xF8, 0xD8, 0x20)
ORANGE = (0xF0, 0x90, 0x20)
PAPER = (0xF8, 0xF8, 0xF0)
PURPLE = (0x80, 0x40, 0xA0)
TEAL = (0x10, 0x90, 0x90)


class Image(bmpimage.Image):
    def box(self, x0, y0, x1, y1, inside, outline=BLACK):
        self.fill(x0, y0, x1, y1, inside)
        self.rect(x0, y0, x1, y1, outline)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def disc(self, cx, cy, r, inside, outline=BLACK):
        for y in range(self.h):
            for x in range(self.w):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    self.set(x, y, outline if d > (r - 1) ** 2 else inside)


# ---- the kinds' pictures, drawn into a 16 x 15 area from the top-left (ox, oy) -------------------------


def sheet(im, x, y, c):
    """A layer: a flat sheet seen at an angle."""
    pts = [(x + 3, y), (x + 10, y), (x + 7, y + 3), (x, y + 3)]
    for i in range(4):
        im.line(*pts[i], *pts[(i + 1) % 4], BLACK)
    for row in range(1, 3):
        im.line(x + 3 - row + 1, y + row, x + 10 - row - 1, y + row, c)


def layers(im, ox, oy):
    for i, c in enumerate((BLUE, GREEN, YELLOW)):
        sheet(im, ox + 2, oy + 2 + 4 * i, c)


def set_badge(im, ox, oy):
    """A set kind: its member's picture with a bracket at the right."""
    im.line(ox + 13, oy + 1, ox + 15, oy + 1, DARK)
    im.line(ox + 15, oy + 1, ox + 15, oy + 13, DARK)
    im.line(ox + 13, oy + 13, ox + 15, oy + 13, DARK)


def workplanes(im, ox, oy):
    pts = [(ox + 4, oy + 3), (ox + 14, oy + 3), (ox + 10, oy + 12), (ox + 0, oy + 12)]
    for i in range(4):
        im.line(*pts[i], *pts[(i + 1) % 4], BLACK)
    for t in (1, 2):
        im.line(ox + 4 + (10 * t) // 3 - t, oy + 3, ox + (10 * t) // 3, oy + 12, GREY)
        im.line(ox + 4 - (4 * t) // 3 + 1, oy + 3 + 3 * t, ox + 14 - (4 * t) // 3, oy + 3 + 3 * t, GREY)
    im.line(ox + 2, oy + 12, ox + 2, oy + 6, RED)
    im.line(ox + 2, oy + 12, ox + 7, oy + 12, GREEN)


def views(im, ox, oy):
    im.box(ox + 1, oy + 2, ox + 13, oy + 12, WHITE)
    im.fill(ox + 2, oy + 3, ox + 12, oy + 4, BLUE)
    im.box(ox + 4, oy + 6, ox + 10, oy + 10, LIGHTBLUE, DARK)


def cameras(im, ox, oy):
    im.box(ox + 1, oy + 5, ox + 10, oy + 12, DARK, BLACK)
    im.disc(ox + 5, oy + 8, 2, LIGHTBLUE, BLACK)
    im.line(ox + 11, oy + 7, ox + 14, oy + 5, BLACK)
    im.line(ox + 11, oy + 10, ox + 14, oy + 12, BLACK)
    im.line(ox + 14, oy + 5, ox + 14, oy + 12, BLACK)
    im.fill(ox + 3, oy + 3, ox + 6, oy + 4, DARK)


def lights(im, ox, oy):
    im.disc(ox + 7, oy + 6, 4, YELLOW, BLACK)
    im.box(ox + 5, oy + 10, ox + 9, oy + 13, GREY)
    im.set(ox + 7, oy + 0, ORANGE)
    im.set(ox + 1, oy + 6, ORANGE)
    im.set(ox + 13, oy + 6, ORANGE)
    im.set(ox + 2, oy + 1, ORANGE)
    im.set(ox + 12, oy + 1, ORANGE)


def graphics(im, ox, oy):
    im.box(ox + 1, oy + 6, ox + 8, oy + 13, LIGHTBLUE, BLUE)
    im.disc(ox + 10, oy + 5, 4, ORANGE, RED)
    im.line(ox + 1, oy + 2, ox + 6, oy + 2, BLACK)


def categories(im, ox, oy):
    pts = [(ox + 1, oy + 3), (ox + 9, oy + 3), (ox + 14, oy + 8), (ox + 9, oy + 13), (ox + 1, oy + 13)]
    for y in range(oy + 4, oy + 13):
        for x in range(ox + 2, ox + 14):
            if x - ox <= 9 or abs(y - oy - 8) < 14 - (x - ox):
                im.set(x, y, PURPLE)
    for i in range(len(pts)):
        im.line(*pts[i], *pts[(i + 1) % len(pts)], BLACK)
    im.disc(ox + 4, oy + 8, 1, WHITE, WHITE)


def docpages(im, ox, oy):
    im.box(ox + 3, oy + 1, ox + 12, oy + 13, PAPER)
    for y in (4, 6, 8, 10):
        im.line(ox + 5, oy + y, ox + 10, oy + y, GREY)


def windows(im, ox, oy):
    im.box(ox + 1, oy + 2, ox + 14, oy + 12, WHITE)
    im.fill(ox + 2, oy + 3, ox + 13, oy + 4, TEAL)
    im.line(ox + 7, oy + 5, ox + 7, oy + 11, GREY)


def folder(im, ox, oy):
    im.box(ox + 1, oy + 4, ox + 14, oy + 12, YELLOW, DARK)
    im.box(ox + 1, oy + 2, ox + 6, oy + 4, YELLOW, DARK)


def with_set(draw):
    def drawn(im, ox, oy):
        draw(im, ox, oy)
        set_badge(im, ox, oy)

    return drawn


# Kind -> picture (kinds as the module registers them; 4 and 6 are the sets of 3 and 5).
KINDS = {
    1: layers, 2: with_set(layers), 3: workplanes, 4: with_set(workplanes), 5: views, 6: with_set(views),
    7: cameras, 8: with_set(cameras), 9: lights, 10: with_set(lights), 11: graphics, 12: categories,
    13: windows, 14: with_set(windows), 15: docpages, 16: with_set(docpages),
}


# ---- the commands' pictures -------------------------------------------------------------------------


def refresh(im, ox, oy):
    for a in range(0, 360, 12):
        if 300 < a or a < 20:
            continue
        r = math.radians(a)
        im.set(ox + 7 + round(5 * math.cos(r)), oy + 7 - round(5 * math.sin(r)), GREEN)
        im.set(ox + 7 + round(4 * math.cos(r)), oy + 7 - round(4 * math.sin(r)), GREEN)
    im.line(ox + 11, oy + 2, ox + 13, oy + 6, GREEN)
    im.line(ox + 9, oy + 6, ox + 13, oy + 6, GREEN)


def activate(im, ox, oy):
    im.line(ox + 2, oy + 7, ox + 6, oy + 11, GREEN)
    im.line(ox + 2, oy + 8, ox + 6, oy + 12, GREEN)
    im.line(ox + 6, oy + 11, ox + 13, oy + 2, GREEN)
    im.line(ox + 6, oy + 12, ox + 13, oy + 3, GREEN)


def select_by(im, ox, oy):
    for y in range(0, 10):
        for x in range(0, y // 2 + 1):
            im.set(ox + 3 + x, oy + 2 + y, WHITE)
    im.line(ox + 3, oy + 2, ox + 3, oy + 12, BLACK)
    im.line(ox + 3, oy + 2, ox + 9, oy + 8, BLACK)
    im.line(ox + 9, oy + 8, ox + 6, oy + 8, BLACK)
    im.line(ox + 6, oy + 8, ox + 8, oy + 13, BLACK)
    im.line(ox + 3, oy + 12, ox + 5, oy + 10, BLACK)
    im.rect(ox + 10, oy + 10, ox + 14, oy + 13, BLUE)


def properties(im, ox, oy):
    im.box(ox + 2, oy + 1, ox + 13, oy + 13, PAPER)
    for y in (4, 7, 10):
        im.fill(ox + 4, oy + y, ox + 5, oy + y + 1, BLUE)
        im.line(ox + 7, oy + y, ox + 11, oy + y, DARK)


def create_new(im, ox, oy):
    im.box(ox + 2, oy + 3, ox + 11, oy + 13, PAPER)
    im.line(ox + 13, oy + 0, ox + 13, oy + 6, ORANGE)
    im.line(ox + 10, oy + 3, ox + 15, oy + 3, ORANGE)
    im.line(ox + 11, oy + 1, ox + 15, oy + 5, YELLOW)
    im.line(ox + 11, oy + 5, ox + 15, oy + 1, YELLOW)


def create_template(im, ox, oy):
    layers(im, ox - 1, oy - 1)
    set_badge(im, ox, oy)
    im.line(ox + 13, oy + 9, ox + 13, oy + 14, ORANGE)
    im.line(ox + 11, oy + 12, ox + 15, oy + 12, ORANGE)


def delete(im, ox, oy):
    for d in (0, 1):
        im.line(ox + 3 + d, oy + 2, ox + 12 + d, oy + 12, RED)
        im.line(ox + 12 + d, oy + 2, ox + 3 + d, oy + 12, RED)


def options(im, ox, oy):
    im.disc(ox + 7, oy + 7, 5, GREY, DARK)
    im.disc(ox + 7, oy + 7, 2, FACE, DARK)
    for x, y in ((7, 0), (7, 14), (0, 7), (14, 7), (2, 2), (12, 2), (2, 12), (12, 12)):
        im.set(ox + x, oy + y, DARK)


def open_separate(im, ox, oy):
    im.box(ox + 0, oy + 4, ox + 9, oy + 13, WHITE)
    im.fill(ox + 1, oy + 5, ox + 8, oy + 6, BLUE)
    im.box(ox + 6, oy + 0, ox + 15, oy + 9, WHITE)
    im.fill(ox + 7, oy + 1, ox + 14, oy + 2, TEAL)


COMMANDS = [refresh, activate, select_by, properties, create_new, create_template, delete, options,
            open_separate] + [KINDS[k] for k in (1, 2, 3, 5, 7, 8, 9, 10, 11, 12)]


# ---- files ------------------------------------------------------------------------------------------


def strip(pictures, width, height, background):
    im = Image(width * len(pictures), height, background)
    for i, draw in enumerate(pictures):
        if draw:
            draw(im, i * width, 0)
    return im


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    strip(COMMANDS, 16, 15, FACE).save(os.path.join(here, "palette_toolbar.bmp"))
    kinds = [KINDS.get(k, folder) for k in range(20)]
    strip(kinds, 16, 16, WHITE).save(os.path.join(here, "palette_kinds.bmp"))
    separate = [KINDS.get(k, folder) for k in range(1, 19)]
    strip(separate, 16, 15, FACE).save(os.path.join(here, "palette_separate_kinds.bmp"))


if __name__ == "__main__":
    main()
