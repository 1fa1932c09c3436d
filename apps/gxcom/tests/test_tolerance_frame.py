"""A feature control frame's properties from a script, through `gxhost script`: walked or asked by
name, each reads a value (the one the frame is drawn with until the script sets its own), and what
the script sets is what both roads read back."""

import textwrap

from conftest import script_lines


def test_frame_properties_read_alike_walked_and_by_name_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        names = ["Selected", "Characteristic", "Tolerance", "Datum", "Height"]

        def both(t):
            walked = {p.Name: p.Value for p in t.Properties}
            print([walked[n] for n in names], [t.Properties(n).Value for n in names])

        t = d.Graphics.Add(11, "Tolerance.ANSI")
        both(t)
        for name, value in zip(names, (True, "FLT", "0.05", "B", 2.5)):
            t.Properties(name).Value = value
        both(t)
        both(d.Graphics.Add(11, "Tolerance.ANSI"))
        """))
    assert lines == [
        "[False, 'POS', '0.1', 'A', 0.5] [False, 'POS', '0.1', 'A', 0.5]",
        "[True, 'FLT', '0.05', 'B', 2.5] [True, 'FLT', '0.05', 'B', 2.5]",
        "[False, 'POS', '0.1', 'A', 0.5] [False, 'POS', '0.1', 'A', 0.5]",
    ]
