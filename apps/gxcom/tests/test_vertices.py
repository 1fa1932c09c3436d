"""Vertices of a Graphic and a free-standing Vertex from a script, through `gxhost script` as a user
runs one."""

import subprocess
import textwrap

from conftest import GXHOST, host_env


def test_vertices_through_gxhost_script(tmp_path):
    script = tmp_path / "vertices.py"
    script.write_text(textwrap.dedent("""\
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
    home = tmp_path / "home"
    home.mkdir()
    run = subprocess.run([GXHOST, "script", str(script)], env=host_env(home), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
    assert lines == [
        "True 4",
        "[(0.0, 0.0, True), (15.0, 10.0, True), (10.0, 0.0, True), (0.0, 0.0, True)]",
        "3.0 0.0 0.0",
        "0x8000ffff",
    ]
