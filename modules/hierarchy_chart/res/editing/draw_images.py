#!/usr/bin/env python3
"""Draws the editing page's bitmaps and drag cursor (24-bit BMPs on magenta, which is the mask colour,
and a 32 x 32 monochrome cursor). Run in this folder to make the files again."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../cmake"))
import curimage  # noqa: E402

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
NAVY = (0, 0, 128)
WHITE = (255, 255, 255)
RED = (192, 0, 0)
YELLOW = (255, 255, 192)


def bmp(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        data += line
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def canvas(w=16, h=16):
    return [[MAGENTA] * w for _ in range(h)]


def box(img, l, t, r, b, frame, fill):
    for y in range(t, b + 1):
        for x in range(l, r + 1):
            img[y][x] = frame if y in (t, b) or x in (l, r) else fill


def arrow(direction):
    img = canvas()
    # A triangle pointing up, then turned.
    for i in range(6):
        for x in range(7 - i, 9 + i):
            y = 3 + i
            img[y][x] = BLACK
    for y in range(9, 13):
        for x in range(6, 10):
            img[y][x] = BLACK
    if direction == 'down':
        img = img[::-1]
    elif direction == 'left':
        img = [[img[x][y] for x in range(16)] for y in range(16)]
    elif direction == 'right':
        img = [[img[x][y] for x in range(16)][::-1] for y in range(16)]
    return img


def add_child():
    img = canvas()
    box(img, 1, 1, 8, 6, NAVY, YELLOW)
    for y in range(7, 12):
        img[y][4] = BLACK
    for x in range(4, 7):
        img[11][x] = BLACK
    box(img, 7, 9, 14, 14, NAVY, YELLOW)
    return img


def add_sibling():
    img = canvas()
    box(img, 0, 4, 6, 10, NAVY, YELLOW)
    box(img, 9, 4, 15, 10, NAVY, YELLOW)
    for x in range(7, 9):
        img[7][x] = BLACK
    return img


def delete_item():
    img = canvas()
    for i in range(10):
        for d in (0, 1):
            img[3 + i][3 + i + d] = RED
            img[3 + i][12 - i - d] = RED
    return img


def node():
    img = canvas()
    box(img, 1, 3, 14, 12, NAVY, YELLOW)
    for x in range(4, 12):
        img[7][x] = NAVY
    return img


def cursor(path):
    # An arrow with a small box at its tail, hot spot at the arrow's tip (0, 0).
    size = 32
    xor = [[0] * size for _ in range(size)]
    andm = [[1] * size for _ in range(size)]
    for y in range(12):
        for x in range(y + 1):
            andm[y][x] = 0
            inner = 0 < x < y and y < 11
            xor[y][x] = 1 if inner else 0
    for y in range(14, 22):
        for x in range(8, 20):
            andm[y][x] = 0
            edge = y in (14, 21) or x in (8, 19)
            xor[y][x] = 0 if edge else 1

    with open(path, 'wb') as f:
        f.write(curimage.cursor_file(xor, andm, (0, 0), colours=2))


cursor('dragnode.cur')
