"""The regenerated section line from a script: its type comes from SectionCallout.so, loaded by the
application's start, and its properties answer through the module."""

import textwrap

from conftest import script_lines


def test_section_line_properties_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        g = d.Graphics.Add(11, "SectionCallout")
        p = g.Properties
        print(p.Item("$VERSION").Value, p.Item("$HEIGHT").Value, p.Item("ExplodeScale").Value)
        p.Item("ExplodeScale").Value = 2
        print(p.Item("$HEIGHT").Value, p.Item("ExplodeScale").Value)
        p.Item("$height").Value = 0
        print(p.Item("$HEIGHT").Value, p.Item("PenColor").Value)
        """))
    assert lines == ["1 10.0 1.0", "20.0 1.0", "0.0 -3"]
