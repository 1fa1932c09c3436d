#!/usr/bin/env python3
"""Draws the palette's two drag cursors as monochrome 32 x 32 cursor files beside this script:

- palette_into_set.cur (1005): the arrow with a framed plus below right, a drop that copies the dragged
  object into a set;
- palette_move_rows.cur (1006): the arrow with two rows and an insertion bar below right, a drop that
  moves the list's rows.

Both have their hot spot at the arrow's tip (0, 0). Run it after changing a picture:
python3 draw_palette_cursors.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import curimage  # noqa: E402

SIZE = curimage.SIZE
ARROW = [
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      XX",
]


def canvas():
    # None: transparent, 0: black, 1: white
    return [[None] * SIZE for _ in range(SIZE)]


def draw_arrow(c):
    for y, row in enumerate(ARROW):
        for x, ch in enumerate(row):
            if ch == "X":
                c[y][x] = 0
            elif ch == ".":
                c[y][x] = 1


def box(c, x0, y0, x1, y1, fill):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = y in (y0, y1) or x in (x0, x1)
            c[y][x] = 0 if edge else fill


def into_set():
    c = canvas()
    draw_arrow(c)
    box(c, 14, 18, 26, 30, 1)
    for i in range(16, 25):
        c[24][i] = 0
        c[i][20] = 0
    return c


def move_rows():
    c = canvas()
    draw_arrow(c)
    box(c, 12, 18, 28, 22, 1)
    box(c, 12, 23, 28, 27, 1)
    for x in range(10, 31):
        c[29][x] = 0
        c[30][x] = 0
    return c


def write_cursor(path, c, hotspot=(0, 0)):
    xor = [[1 if v == 1 else 0 for v in row] for row in c]
    mask = [[1 if v is None else 0 for v in row] for row in c]
    with open(path, "wb") as f:
        f.write(curimage.cursor_file(xor, mask, hotspot, colours=2))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_cursor(os.path.join(here, "palette_into_set.cur"), into_set())
    write_cursor(os.path.join(here, "palette_move_rows.cur"), move_rows())
