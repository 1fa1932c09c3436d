"""Drawings from a script: an STL file opened, saved as IGES and opened again, saved as STL and opened
again; the same file over a loopback web server; the drawing events reaching a sink; the conversion
example through `gxhost script`; and one undoable step of many deletions, taken back, with a copy
kept."""

import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import gxcom
from conftest import GXHOST, SERVER, host_env, script_lines

# A square pyramid: two facets of the base and four sides.
PYRAMID = [
    ((0, 0, 0), (0, 10, 0), (10, 10, 0)),
    ((0, 0, 0), (10, 10, 0), (10, 0, 0)),
    ((0, 0, 0), (10, 0, 0), (5, 5, 8)),
    ((10, 0, 0), (10, 10, 0), (5, 5, 8)),
    ((10, 10, 0), (0, 10, 0), (5, 5, 8)),
    ((0, 10, 0), (0, 0, 0), (5, 5, 8)),
]


def write_stl(path):
    lines = ["solid pyramid"]
    for facet in PYRAMID:
        lines += ["facet normal 0 0 0", "outer loop"]
        lines += ["vertex %g %g %g" % v for v in facet]
        lines += ["endloop", "endfacet"]
    lines.append("endsolid pyramid")
    path.write_text("\n".join(lines) + "\n")


class Events:
    def __init__(self):
        self.opened = []
        self.closing = []

    def DrawingOpen(self, drawing):
        self.opened.append(drawing.Name)

    def DrawingBeforeClose(self, drawing, cancel):
        self.closing.append(drawing.Name)


def extents(drawing):
    return [list(drawing.Properties(name).Value) for name in ("ExtentsMin", "ExtentsMax")]


def same_box(a, b):
    return all(x == pytest.approx(y, abs=1e-9) for corner_a, corner_b in zip(a, b) for x, y in zip(corner_a, corner_b))


def test_stl_to_iges_and_back(registered_home, tmp_path):
    stl = tmp_path / "part.stl"
    write_stl(stl)
    app = gxcom.CreateObject("ZEMOGX.Application")
    app.Drawings.Close()
    events = Events()
    cid = app.ConnectEvents(gxcom.Sink(events))
    drawings = app.Drawings

    d = drawings.Open(str(stl))
    assert (d.Name, d.FullName, d.Graphics.Count) == (str(stl), str(stl), 1)  # one mesh surface
    assert app.ActiveDrawing == d == drawings(0) == drawings.Item(str(stl).upper())
    box = extents(d)
    assert box == [[0, 0, 0], [10, 10, 8]]
    igs = tmp_path / "part.igs"
    d.SaveAs(str(igs))
    assert d.Name == str(igs)
    d.Close()
    assert drawings.Count == 0

    e = drawings.Open(str(igs))
    assert e.Graphics.Count == len(PYRAMID)  # the facets as graphics of their own
    assert same_box(extents(e), box)
    back = tmp_path / "back.stl"
    e.SaveAs(str(back))
    f = drawings.Open(str(back))
    assert f.Graphics.Count == 1 and same_box(extents(f), box)
    assert [x.Name for x in drawings] == [str(back), str(back)]  # e took the new name too

    drawings.Close()
    assert drawings.Count == 0
    assert events.opened == [str(stl), str(igs), str(back)]
    assert events.closing == [str(igs), str(back), str(back)]
    app.DisconnectEvents(cid)

    # The written STL is one that other programs read.
    if shutil.which("assimp") is None:
        if os.environ.get("CI") == "true":
            pytest.fail("assimp is missing")
        pytest.skip("assimp is missing")
    info = subprocess.run(["assimp", "info", str(back)], capture_output=True, text=True)
    assert info.returncode == 0, info.stdout + info.stderr
    assert "Faces:" in info.stdout and " 6" in info.stdout.split("Faces:")[1].splitlines()[0]


def test_open_over_http(registered_home, tmp_path, monkeypatch):
    served = tmp_path / "served"
    served.mkdir()
    write_stl(served / "part.stl")
    downloads = tmp_path / "downloads"
    downloads.mkdir()
    monkeypatch.setenv("TMPDIR", str(downloads))
    server = subprocess.Popen(
        [sys.executable, "-c", SERVER, str(served)], stdout=subprocess.PIPE, text=True, env=host_env(tmp_path)
    )
    try:
        port = int(server.stdout.readline())
        app = gxcom.CreateObject("ZEMOGX.Application")
        app.Drawings.Close()
        w = app.Drawings.Open("http://127.0.0.1:%d/part.stl" % port)
        assert w.Graphics.Count == 1
        # The drawing keeps the downloaded file's name, but the file is gone.
        assert os.path.basename(w.Name) == "part.stl" and not os.path.exists(w.Name)
        assert os.listdir(downloads) == []
        with pytest.raises(gxcom.ComError) as missing:
            app.Drawings.Open("http://127.0.0.1:%d/nothing.stl" % port)
        assert missing.value.hresult == 0x80004005  # E_FAIL: an error page is no drawing
        assert os.listdir(downloads) == [] and app.Drawings.Count == 1
        app.Drawings.Close()
    finally:
        server.kill()
        server.wait()


def test_the_conversion_example(registered_home, tmp_path):
    folder = tmp_path / "parts"
    folder.mkdir()
    write_stl(folder / "a.stl")
    write_stl(folder / "b.stl")
    example = os.path.join(os.environ["GX_SOURCE_DIR"], "examples", "convert_all.py")
    run = subprocess.run(
        [GXHOST, "script", example, str(folder), "igs"], env=host_env(registered_home), capture_output=True, text=True
    )
    assert run.returncode == 0, run.stdout + run.stderr
    assert run.stdout.splitlines() == ["a.stl -> a.igs: 1 graphics, 6 written", "b.stl -> b.igs: 1 graphics, 6 written"]
    assert (folder / "a.igs").exists() and (folder / "b.igs").exists()


def test_one_undoable_step_of_deletions(tmp_path):
    part = tmp_path / "part.stl"
    write_stl(part)
    copy = tmp_path / "copy.igs"
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Open(%r)
        n = d.Graphics.Count
        rec = d.AddUndoRecord("Clear all")
        rec.DeleteGraphics(d.Graphics)
        rec.Close()
        print(d.Graphics.Count)
        print(d.Undo(), d.Graphics.Count == n)
        print(d.Saved, d.Name)
        d.SaveCopyAs(%r)
        print(d.Saved, d.Name)
        """ % (str(part), str(copy))))
    assert lines[:2] == ["0", "True True"]
    # The copy changes neither the saved state nor the name.
    assert lines[2] == lines[3]
    assert lines[3].endswith(" " + str(part))
    assert copy.exists()


# DGN designs opened through the Application show their elements, and nothing of what the import
# keeps beside them: lines and shapes are polylines ("GRAPHIC", not roots) like the ones a script
# adds, with the points they have in the design, and no holder of the design's header is listed.
@pytest.mark.parametrize("sample, polylines", [("smalltest", 2), ("gdal_written_3d", 1)])
def test_a_dgn_design_lists_its_elements_as_a_script_makes_them(tmp_path, sample, polylines):
    design = os.path.join(os.environ["GX_SAMPLES_DIR"], "dgn", sample + ".dgn")
    if not os.path.exists(design):
        if os.environ.get("CI") == "true":
            pytest.fail(design + " is missing")
        pytest.skip(design + " is missing")
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Open(%r)
        for g in d.Graphics:
            print(g.Type, g.Root, g.Vertices.Count)
        print(d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0).Type)
        """ % design))
    listed, added = lines[:-1], lines[-1]
    assert added == "GRAPHIC"
    assert all(not line.startswith(("EED", "Unknown Type")) for line in listed), listed
    assert all(line.split()[1] == "False" for line in listed), listed
    shown = [line for line in listed if line.startswith("GRAPHIC ")]
    assert len(shown) == polylines, listed
    assert all(int(line.split()[2]) >= 2 for line in shown), listed


# A dot a script adds (a point graphic) reaches a DGN design as a line of no length, the format's
# point, beside a line: the design opened again lists both as polylines, the dot's two vertices where
# the dot stood.
def test_a_dot_saved_to_dgn_comes_back_where_it_stood(tmp_path):
    design = str(tmp_path / "dot.dgn")
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        print(d.Graphics.AddDot(1.5, 2.5, 0).Type)
        d.Graphics.AddLineSingle(0, 0, 0, 4, 3, 0)
        d.SaveAs(%r)
        for g in app.Drawings.Open(%r).Graphics:
            v = g.Vertices
            print(g.Type, g.Root, " ".join("{:g},{:g}".format(v.Item(i).X, v.Item(i).Y) for i in range(v.Count)))
        """ % (design, design)))
    assert lines == ["KVW30POINT", "GRAPHIC False 1.5,2.5 1.5,2.5", "GRAPHIC False 0,0 4,3"]
