"""Matrices and a Graphic from a script: by ProgID, through `gxhost script` as a user runs one."""

import textwrap

from conftest import script_lines


def test_matrix_and_graphic_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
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
    assert lines == [
        "4 [0.0, 10.0, 0.0, 1.0]",
        "0.0 10.0",
        "0x8002000b Array index is out of bounds.",
        "probe GRAPHIC None",
    ]
