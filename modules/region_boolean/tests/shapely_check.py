#!/usr/bin/env python3
"""The regions the boolean tool leaves in a drawing, checked by shapely.

For each fixture pair and operation, `gxhost tool FILE "Modify|2D Boolean Operations|OP" --point A
--point B --dump` runs the tool on the two closed polylines of FILE; the vertex loops of the result
regions are read from the dump and compared with shapely's union, difference or intersection of the
input figures: the polygon count must agree, and the area within 100 * 1e-7 times the perimeter.

Then a table of pairs drawn by a script (polylines with the closed bit, holes as pen-up runs, circles
of the host): squares, L shapes, figures with holes and circles, at scales 1e-3, 1 and 1e6. Polygon
results must give shapely's area within 1e-9 of it, keep every vertex of the inputs and repeat
no vertex (to 12 digits); a result of circles its area within the chords'
stray (100 * 1e-7 or a millionth of the radius, whichever is larger) times the perimeter.

Usage: shapely_check.py GXHOST MODULE_DIR DATA_DIR [PART PARTS]. Skipped (exit 77) when shapely is
missing, unless CI=true, where that fails. Given PART and PARTS, only every PARTS-th pair from the
PART-th on (counting from 0, fixture pairs first, then drawn pairs) is checked, in a home of its own:
PARTS runs at once check every pair once.
"""
import json
import math
import os
import re
import subprocess
import sys
import tempfile

try:
    from shapely.geometry import Point, Polygon
    from shapely.ops import unary_union
except ImportError:
    if os.environ.get("CI") == "true":
        print("shapely is missing (python3-shapely)")
        sys.exit(1)
    print("skipped: shapely is missing (python3-shapely)")
    sys.exit(77)

EPSILON = 1e-7

# file, operation, the two clicks (a vertex of each figure).
CASES = [
    ("squares.obj", "Add", "0,0", "3,3"),
    ("squares.obj", "Subtract", "0,0", "3,3"),
    ("squares.obj", "Intersect", "0,0", "3,3"),
    ("cross.obj", "Add", "0,1", "1,0"),
    ("cross.obj", "Subtract", "0,1", "1,0"),
    ("cross.obj", "Intersect", "0,1", "1,0"),
]


def read_figures(path):
    """The closed polylines of an OBJ file ("l" statements over "v" vertices), in file order."""
    vertices, figures = [], []
    with open(path) as f:
        for line in f:
            words = line.split("#")[0].split()
            if not words:
                continue
            if words[0] == "v":
                vertices.append((float(words[1]), float(words[2])))
            elif words[0] == "l":
                figures.append(Polygon([vertices[int(i) - 1] for i in words[1:]]))
    return figures


def expected(first, second, operation):
    if operation == "Add":
        return first.union(second)
    if operation == "Subtract":
        return first.difference(second)
    return first.intersection(second)


def polygons_of(geometry):
    if geometry.is_empty:
        return []
    return list(geometry.geoms) if hasattr(geometry, "geoms") else [geometry]


VERTEX = re.compile(r"\(([^()]*)\)")


def result_regions(dump):
    """The graphics of the dump's model space as a list of polygons: each graphic's loops (split where
    the pen rises), the first loop of each the outer one, the others its holes."""
    polygons = []
    for graphic in result_loops(dump):
        rings = [r for r in graphic if len(r) >= 3]
        if rings:
            polygons.append(Polygon(rings[0], rings[1:]))
    return polygons

# The drawn pairs: each figure a list of rings (the first the outer one, the others its holes) or
# ("circle", cx, cy, r); the clicks are a vertex of each figure.
def square(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def ell(x, y, a, b):
    """An L of size a with arms b wide, its corner at (x, y)."""
    return [(x, y), (x + a, y), (x + a, y + b), (x + b, y + b), (x + b, y + a), (x, y + a)]


def scaled(figure, k):
    if figure[0] == "circle":
        return ("circle", figure[1] * k, figure[2] * k, figure[3] * k)
    return [[(x * k, y * k) for x, y in ring] for ring in figure]


BASE_PAIRS = [
    ("squares", [square(0, 0, 2, 2)], [square(1, 1, 3, 3)]),
    ("L shapes", [ell(0, 0, 3, 1)], [ell(0.5, 0.5, 3, 1)]),
    ("square with a hole and a square", [square(0, 0, 4, 4), square(1, 1, 3, 3)], [square(2, -1, 5, 2)]),
    ("two squares with holes", [square(0, 0, 4, 4), square(1, 1, 2, 2)], [square(2.5, 2.5, 6.5, 6.5), square(3, 3, 5, 5)]),
    ("square and circle", [square(0, 0, 2, 2)], ("circle", 2, 1.3, 1)),
    ("circles", ("circle", 0, 0, 2), ("circle", 2, 0, 2)),
]
DRAWN = [(name + (" x%g" % k if k != 1 else ""), scaled(a, k), scaled(b, k))
         for k in (1e-3, 1, 1e6) for name, a, b in BASE_PAIRS]

MAKE_SCRIPT = """
import gxcom, json, sys
app = gxcom.CreateObject("ZEMOGX.Application")
d = app.Drawings.Add()
for figure in json.loads(open(sys.argv[2]).read()):
    if figure[0] == "circle":
        _, cx, cy, r = figure
        d.Graphics.AddCircleCenterAndPoint(cx, cy, 0, cx + r, cy, 0)
        continue
    # One ring: its corners, closed by the closed bit. With holes each ring repeats its first
    # vertex, and each hole starts with the pen up.
    g = d.Graphics.Add(11)
    for k, ring in enumerate(figure):
        for i, (x, y) in enumerate(ring):
            g.Vertices.Add(x, y, 0, not (k > 0 and i == 0))
        if len(figure) > 1:
            g.Vertices.Add(ring[0][0], ring[0][1], 0, True)
    g.Closed = True
d.SaveAs(sys.argv[1])
"""


def shape_of(figure):
    if figure[0] == "circle":
        _, cx, cy, r = figure
        return Point(cx, cy).buffer(r, 4096)
    return Polygon(figure[0], figure[1:])


def click_of(figure):
    if figure[0] == "circle":
        return "%r,%r" % (figure[1] + figure[3], figure[2])
    return "%r,%r" % figure[0][0]


def input_vertices(*figures):
    out = set()
    for f in figures:
        if f[0] != "circle":
            for ring in f:
                out.update(ring)
    return out


def result_loops(dump):
    """The vertex loops of the model space's graphics, as read from the dump (full precision is not
    printed there: the vertices are compared at the dump's six significant digits)."""
    loops = []
    in_model = False
    for line in dump.splitlines():
        if line == "model space":
            in_model = True
            continue
        if in_model and not line.startswith(" "):
            break
        if not in_model or " vertices " not in line:
            continue
        graphic = []
        for m in VERTEX.finditer(line.split(" vertices ", 1)[1]):
            words = m.group(1).split()
            if not graphic or "up" in words[3:]:
                graphic.append([])
            graphic[-1].append((float(words[0]), float(words[1])))
        loops.append(graphic)
    return loops


def check_drawn(gxhost, env, work, drawn):
    failures = 0
    count = 0
    for name, a, b in drawn:
        figures = os.path.join(work, "figures.json")
        with open(figures, "w") as f:
            json.dump([a, b], f)
        drawing = os.path.join(work, "pair.gxd")
        make = subprocess.run([gxhost, "script", os.path.join(work, "make.py"), drawing, figures],
                              env=env, capture_output=True, text=True)
        if make.returncode != 0:
            print("FAIL %s: the drawing was not made: %s" % (name, make.stderr.strip() or make.stdout.strip()))
            failures += 1
            continue
        first, second = shape_of(a), shape_of(b)
        circles = a[0] == "circle" or b[0] == "circle"
        exact = input_vertices(a, b)
        for operation in ("Add", "Subtract", "Intersect"):
            count += 1
            label = "%s %s" % (name, operation)
            want = polygons_of(expected(first, second, operation))
            run = subprocess.run([gxhost, "tool", drawing, "Modify|2D Boolean Operations|" + operation,
                                  "--point", click_of(a), "--point", click_of(b), "--dump"],
                                 env=env, capture_output=True, text=True)
            if run.returncode != 0 or "message box" in run.stdout:
                print("FAIL %s: gxhost answered %d: %s" % (label, run.returncode, (run.stderr + run.stdout)[-400:]))
                failures += 1
                continue
            graphics = result_loops(run.stdout)
            got = [Polygon(g[0], g[1:]) for g in graphics if g and len(g[0]) >= 3]
            area_got = sum(p.area for p in got)
            area_want = sum(p.area for p in want)
            scale = math.sqrt(max(first.area, second.area))
            if circles:
                radius = max(f[3] for f in (a, b) if f[0] == "circle")
                stray = max(100 * EPSILON, 1e-6 * radius)
                tolerance = stray * (first.length + second.length) + 1e-9 * area_want
            else:
                tolerance = 1e-9 * area_want
            problems = []
            if len(got) != len(want):
                problems.append("%d polygons, shapely %d" % (len(got), len(want)))
            if abs(area_got - area_want) > tolerance:
                problems.append("area %.12g, shapely %.12g" % (area_got, area_want))
            # Vertices compared to 12 digits: a vertex the boolean carried through its own arithmetic
            # may differ from the input's in its last bit.
            digits = lambda p: tuple(float("%.12g" % c) for c in p)
            printed = {digits(p) for p in exact}
            for g in graphics:
                for loop in g:
                    # (Chords of a large circle put a crossing within a hair of a
                    # vertex: repeats are looked for in polygon results only.)
                    if circles:
                        continue
                    closed = loop[:-1] if len(loop) > 1 and loop[-1] == loop[0] else loop
                    if len(set(closed)) != len(closed):
                        problems.append("a loop repeats a vertex: %s" % (loop,))
                    # Every vertex is an input vertex as printed, or lies on both boundaries.
                    for p in closed:
                        if digits(p) in printed:
                            continue
                        on = lambda s: s.boundary.distance(Point(p)) <= 1e-5 * scale
                        if not (on(first) and on(second)):
                            problems.append("vertex %s is neither an input vertex nor a crossing" % (p,))
            if not circles:
                kept = {digits(p) for w in want for p in list(w.exterior.coords) +
                        [c for i in w.interiors for c in i.coords]} & printed
                found = {digits(p) for g in graphics for loop in g for p in loop}
                missing = kept - found
                if missing:
                    problems.append("input vertices moved or lost: %s" % sorted(missing)[:4])
            if problems:
                print("FAIL %s: %s" % (label, "; ".join(problems)))
                failures += 1
            else:
                print("ok %s: %d polygons, area %.12g" % (label, len(got), area_got))
    return count, failures



def main():
    gxhost, modules, data = sys.argv[1:4]
    part, parts = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else (0, 1)
    mine = lambda pairs, first: [p for i, p in enumerate(pairs, first) if i % parts == part]
    cases, drawn_pairs = mine(CASES, 0), mine(DRAWN, len(CASES))
    failures = 0
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, GX_HOME=home, GX_MODULE_DIR=modules)
        subprocess.run([gxhost, "register", "RegionBoolean"], env=env, check=True, capture_output=True)
        for name, operation, a, b in cases:
            first, second = read_figures(os.path.join(data, name))
            want = polygons_of(expected(first, second, operation))
            run = subprocess.run([gxhost, "tool", os.path.join(data, name),
                                  "Modify|2D Boolean Operations|" + operation, "--point", a, "--point", b, "--dump"],
                                 env=env, capture_output=True, text=True)
            got = result_regions(run.stdout) if run.returncode == 0 else None
            tolerance = 100 * EPSILON * (first.length + second.length) + 1e-9
            label = "%s %s" % (name, operation)
            if got is None:
                print("FAIL %s: gxhost answered %d: %s" % (label, run.returncode, run.stderr.strip()))
                failures += 1
                continue
            area_got = sum(p.area for p in got)
            area_want = sum(p.area for p in want)
            if len(got) != len(want) or abs(area_got - area_want) > tolerance:
                print("FAIL %s: %d polygons of area %.9g, shapely %d of %.9g" %
                      (label, len(got), area_got, len(want), area_want))
                failures += 1
            else:
                print("ok %s: %d polygons, area %.9g" % (label, len(got), area_got))
        with open(os.path.join(home, "make.py"), "w") as f:
            f.write(MAKE_SCRIPT)
        drawn, drawn_failures = check_drawn(gxhost, env, home, drawn_pairs)
    total = len(cases) + drawn
    failures += drawn_failures
    print("%d passed, %d failed" % (total - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
