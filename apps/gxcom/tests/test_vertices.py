"""Vertices of a Graphic and a free-standing Vertex from a script, through `gxhost script` as a user
runs one."""

import textwrap

from conftest import script_lines


def test_vertices_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        g = gxcom.CreateObject("ZEMOGX.Graphic")
        v = g.Vertices
        v.Add(0, 0, 0); v.Add(10, 0, 0)
        v.Add(10, 10, 0, After=v(0))
        v.AddClose(); print(g.Closed, v.Count)
        v(1).X = 15
        print([(p.X, p.Y, p.PenDown) for p in v])
        p = gxcom.CreateObject("ZEMOGX.Vertex")
        p.X = 3
        print(p.X, p.Y, p.Z)
        try:
            p.Parent
        except gxcom.ComError as e:
            print(hex(e.hresult & 0xFFFFFFFF))
        """))
    assert lines == [
        "True 4",
        "[(0.0, 0.0, True), (15.0, 10.0, True), (10.0, 0.0, True), (0.0, 0.0, True)]",
        "3.0 0.0 0.0",
        "0x8000ffff",
    ]
