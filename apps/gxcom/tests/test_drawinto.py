"""Scripts draw: lines, a circle, a text and a fan of triangles into a drawing through `gxhost script`,
saved as DGN through the translator and, the selection only, as IGES; GDAL and Open CASCADE read the
files back."""

import os
import re
import shutil
import subprocess
import textwrap

import pytest

from conftest import GXHOST, script_lines

SCRIPT = """\
import gxcom
app = gxcom.CreateObject("ZEMOGX.Application")
d = app.Drawings.Add(); gs = d.Graphics
for i in range(100):
    gs.AddLineSingle(0, i, 0, 50, i, 0)
gs.AddCircleCenterAndPoint(25, 50, 0, 25, 70, 0)
gs.AddText("Plan", 0, -10, 0, 5, Angle=0)
fan = [0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, -10, 0, 0]
tris = gs.AddPolys(gxcom.constants("ZEMOGX").zemoTriangleFan, fan)   # a temporary GraphicSet
print(tris.Count)                                  # 4 closed triangles
print([t.Closed for t in tris])
gs.MoveRelative(100, 0, 0)
d.SaveAs(r"{plan}")                                # through the DGN translator
sel = d.Selection
sel.AddGraphic(gs(0)); sel.SaveAs(r"{one}")       # only the selected line
print(sel.Count, sel(0).Name == gs(0).Name, gs.Count)
s = d.GraphicSets.Add("marks")
s.AddDot(1, 1, 0); s.AddLineSingle(0, 0, 0, 1, 1, 0)
s.SetForAll("PenColor", 255)
print(s.Count, [g.Properties("PenColor").Value for g in s])
"""


def peer(name):
    if shutil.which(name) is None and not os.path.exists(name):
        if os.environ.get("CI") == "true":
            pytest.fail(name + " is missing")
        pytest.skip(name + " is missing")


def test_a_script_draws_saves_and_saves_the_selection(tmp_path):
    plan = tmp_path / "plan.dgn"
    one = tmp_path / "one.igs"
    lines = script_lines(tmp_path, SCRIPT.format(plan=plan, one=one))
    assert lines == ["4", "[True, True, True, True]", "1 True 106", "2 [255, 255]"]
    assert plan.exists() and one.exists()

    peer("ogrinfo")
    listing = subprocess.run(["ogrinfo", "-ro", "-al", "-q", str(plan)], capture_output=True, text=True)
    assert listing.returncode == 0 and "ERROR" not in listing.stdout + listing.stderr, listing.stderr
    # The 100 lines, moved to x 100-150, each at its own y.
    found = set()
    for m in re.finditer(r"LINESTRING(?: Z)? \(([-\d.e]+) ([-\d.e]+)(?: [-\d.e]+)?,([-\d.e]+) ([-\d.e]+)", listing.stdout):
        x0, y0, x1, y1 = (float(v) for v in m.groups())
        if abs(x0 - 100) < 1e-6 and abs(x1 - 150) < 1e-6 and abs(y0 - y1) < 1e-6:
            found.add(round(y0))
    assert found == set(range(100))
    assert "Plan" in listing.stdout
    polygons = re.findall(r"POLYGON", listing.stdout)
    assert len(polygons) >= 4

    checker = os.path.join(os.path.dirname(GXHOST), "iges_occt_check")
    peer(checker)
    check = subprocess.run([checker, str(one)], capture_output=True, text=True)
    assert check.returncode == 0, check.stderr
    entities = {e[1]: int(e[3]) for e in (line.split() for line in check.stdout.splitlines()) if e[0] == "entity"}
    # One line; of the rest only the file's level and property entities, no circle, text or triangle.
    assert entities.pop("110") == 1, check.stdout
    assert set(entities) <= {"402", "406"}, check.stdout
