"""A graphic's Properties and a query set from a script, through `gxhost script` as a user runs one."""

import textwrap

from conftest import script_lines


def test_properties_and_query_set_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add(); gs = d.Graphics
        c = gs.Add(2)
        c.Properties("PenColor").Value = 0xFF0000
        print(hex(c.Properties("PenColor").Value), c.Properties("PenColor").Type)
        print([p.Name for p in c.Properties][:3])
        c.Properties.Add("Weight", 2.5); print(c.Properties("Weight").Value)
        try:
            c.Properties("Nothing")
        except gxcom.ComError as e:
            print(hex(e.hresult), e.description)
        c.Name = "ring"; gs.Add(11).Name = "wall"
        print(gs.QuerySet('Name like "r*" or Type = "CIRCLE"').Count, gs.QuerySet('Type = "GRAPHIC"').Count)
        try:
            gs.QuerySet('Name like')
        except gxcom.ComError as e:
            print(hex(e.hresult))
        """))
    assert lines == [
        "0xff0000 3",
        "['PenColor', 'PenStyle', 'PenWidth']",
        "2.5",
        "0x8002000b Element requested was not found in collection.",
        "1 1",
        "0x80070057",
    ]
