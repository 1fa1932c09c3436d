#!/usr/bin/env python3
"""The regions the boolean tool leaves in a drawing, checked by shapely.

For each fixture pair and operation, `gxhost tool FILE "Modify|2D Boolean Operations|OP" --point A
--point B --dump` runs the tool on the two closed polylines of FILE; the vertex loops of the result
regions are read from the dump and compared with shapely's union, difference or intersection of the
input figures: the polygon count must agree, and the area within 100 * 1e-7 times the perimeter (the
enlargement of the second figure on Add).

Usage: shapely_check.py GXHOST MODULE_DIR DATA_DIR. Skipped (exit 77) when shapely is missing, unless
CI=true, where that fails.
"""
import os
import re
import subprocess
import sys
import tempfile

try:
    from shapely.geometry import Polygon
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
    """The graphics of the dump's model space: each line with vertices is one graphic, its loops split
    where a vertex is marked "up" (the pen rises). Answers a list of polygons, the first loop of each
    the outer one, the others its holes."""
    polygons = []
    in_model = False
    for line in dump.splitlines():
        if line == "model space":
            in_model = True
            continue
        if in_model and not line.startswith(" "):
            break
        if not in_model or " vertices " not in line:
            continue
        loops = []
        for m in VERTEX.finditer(line.split(" vertices ", 1)[1]):
            words = m.group(1).split()
            if not loops or "up" in words[3:]:
                loops.append([])
            loops[-1].append((float(words[0]), float(words[1])))
        rings = [r for r in loops if len(r) >= 3]
        if rings:
            polygons.append(Polygon(rings[0], rings[1:]))
    return polygons


def main():
    gxhost, modules, data = sys.argv[1:4]
    failures = 0
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, GX_HOME=home, GX_MODULE_DIR=modules)
        subprocess.run([gxhost, "register", "RegionBoolean"], env=env, check=True, capture_output=True)
        for name, operation, a, b in CASES:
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
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
