"""Matrices and a Graphic from a script: by ProgID, through `gxhost script` as a user runs one."""

import subprocess
import textwrap

from conftest import GXHOST, host_env


def test_matrix_and_graphic_through_gxhost_script(tmp_path):
    script = tmp_path / "graphics.py"
    script.write_text(textwrap.dedent("""\
        import gxcom, math
        app = gxcom.CreateObject("ZEMOGX.Application")
        m = gxcom.CreateObject("ZEMOGX.Matrix")
        m.Translate(10, 0, 0)
        m.Rotate(0, 0, 1, math.pi / 2, Concat=True)
        a = gxcom.Ref(None); m.GetArray(a); print(len(a.value), [round(x, 9) for x in a.value[3]])
        print(round(m.GetEntry(0, 3), 9), round(m.GetEntry(1, 3), 9))
        try:
            m.GetEntry(4, 0)
        except gxcom.ComError as e:
            print(hex(e.hresult), e.description)
        g = gxcom.CreateObject("ZEMOGX.Graphic")
        g.Name = "probe"; print(g.Name, g.Type, g.Drawing)
        """))
    home = tmp_path / "home"
    home.mkdir()
    run = subprocess.run([GXHOST, "script", str(script)], env=host_env(home), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
    assert lines == [
        "4 [0.0, 10.0, 0.0, 1.0]",
        "0.0 10.0",
        "0x8002000b Array index is out of bounds.",
        "probe GRAPHIC None",
    ]
