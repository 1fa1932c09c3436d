"""A Graphic's edits and moves from a script: through `gxhost script` as a user runs one."""

import textwrap

from conftest import script_lines


def test_graphic_edits_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        g = gxcom.CreateObject("ZEMOGX.Graphic")
        m = g.MoveRelative(10, 0, 0); print(m.GetEntry(0, 3))
        c = g.Duplicate(); c.Name = "copy"; print(c.Name, g.Name == "")
        g.Select(); print(g.Selected)
        try:
            g.BringToFront()
        except gxcom.ComError as e:
            print(hex(e.hresult), e.description)
        g.Delete()
        try:
            g.Name
        except gxcom.ComError as e:
            print(e.description)
        print(c.Name)
        """))
    assert lines == [
        "10.0",
        "copy True",
        "True",
        "0x80040007 Object hasn't parent.",
        "Object no longer exists.",
        "copy",
    ]
