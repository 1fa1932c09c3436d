#!/usr/bin/env python3
"""Draws the direction page's example pictures as BMP files beside this script (24 bits, 160 x 120,
only colours of the standard 16-colour palette): a small chart of a title box, three boxes below it
and two below the first of them, laid out the four ways the chart can be drawn.

- example_vertical_standard.bmp (bitmap 159): levels downwards, elbow connectors;
- example_vertical_tree.bmp (bitmap 160): levels downwards, straight connectors;
- example_horizontal_standard.bmp (bitmap 161): levels to the right, elbow connectors;
- example_horizontal_tree.bmp (bitmap 162): levels to the right, straight connectors.

Each box has a grey shadow down right, as the chart draws its boxes. Run it after changing a
picture: python3 draw_example_bitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../cmake"))
import bmpimage  # noqa: E402

BLACK = (0x00, 0x00, 0x00)
GREY = (0x80, 0x80, 0x80)
NAVY = (0x00, 0x00, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)
WIDTH, HEIGHT = 160, 120

# The tiny chart: each node with its children, the root first.
CHART = {"root": ["a", "b", "c"], "a": ["a1", "a2"], "b": [], "c": [], "a1": [], "a2": []}


def line(image, x0, y0, x1, y1, c):
    """Bresenham's line, both ends included."""
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        image.set(x0, y0, c)
        if x0 == x1 and y0 == y1:
            return
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def layout(vertical):
    """Box centres: each leaf takes the next slot across, a parent sits over its children."""
    depth, across = {}, {}
    slots = [0]

    def place(node, level):
        depth[node] = level
        kids = CHART[node]
        for kid in kids:
            place(kid, level + 1)
        if kids:
            across[node] = (across[kids[0]] + across[kids[-1]]) / 2
        else:
            across[node] = slots[0]
            slots[0] += 1

    place("root", 0)
    leaves = slots[0]
    out = {}
    for node in CHART:
        if vertical:
            out[node] = (int(round(20 + across[node] * (WIDTH - 40) / (leaves - 1))), 18 + depth[node] * 40)
        else:
            out[node] = (22 + depth[node] * 55, int(round(14 + across[node] * (HEIGHT - 28) / (leaves - 1))))
    return out


def draw(vertical, standard, name):
    image = bmpimage.Image(WIDTH, HEIGHT, WHITE)
    centres = layout(vertical)
    half_w, half_h = (14, 8) if vertical else (16, 8)
    # Connectors first, the boxes over them.
    for parent, kids in CHART.items():
        if not kids:
            continue
        px, py = centres[parent]
        if vertical:
            start = (px, py + half_h)
            ends = [(centres[k][0], centres[k][1] - half_h) for k in kids]
        else:
            start = (px + half_w, py)
            ends = [(centres[k][0] - half_w, centres[k][1]) for k in kids]
        for ex, ey in ends:
            if not standard:
                line(image, start[0], start[1], ex, ey, NAVY)
            elif vertical:
                mid = (start[1] + ey) // 2
                line(image, start[0], start[1], start[0], mid, NAVY)
                line(image, start[0], mid, ex, mid, NAVY)
                line(image, ex, mid, ex, ey, NAVY)
            else:
                mid = (start[0] + ex) // 2
                line(image, start[0], start[1], mid, start[1], NAVY)
                line(image, mid, start[1], mid, ey, NAVY)
                line(image, mid, ey, ex, ey, NAVY)
    for node, (x, y) in centres.items():
        image.fill(x - half_w + 2, y - half_h + 2, x + half_w + 2, y + half_h + 2, GREY)
        image.fill(x - half_w, y - half_h, x + half_w, y + half_h, WHITE)
        image.rect(x - half_w, y - half_h, x + half_w, y + half_h, BLACK)
        # Two lines of text, as short strokes.
        text_w = half_w - 5
        line(image, x - text_w, y - 2, x + text_w, y - 2, BLACK)
        line(image, x - text_w + 3, y + 2, x + text_w - 3, y + 2, GREY)
    image.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), name))


draw(True, True, "example_vertical_standard.bmp")
draw(True, False, "example_vertical_tree.bmp")
draw(False, True, "example_horizontal_standard.bmp")
draw(False, False, "example_horizontal_tree.bmp")
