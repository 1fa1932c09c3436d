"""A graphic's geometry from a script: arc data, properties, its box, a query set, the distance to a
point and a coordinate system put in place, through `gxhost script` as a user runs one."""

import textwrap

from conftest import script_lines


def test_geometry_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add(); gs = d.Graphics
        c = gs.Add(2); c.ArcSet(1, 1, 0, 2)
        r = gxcom.Ref([0.0] * 10); c.GetArcData(r)
        print(r.value)
        c.Properties("PenColor").Value = 0xFF0000
        print([p.Name for p in c.Properties][:3])
        box = c.CalcBoundingBox(); print(box.Min.X, box.Max.X)
        c.Name = "ring"; gs.Add(11).Name = "wall"
        print(gs.QuerySet('Name like "r*" or Type = "CIRCLE"').Count)
        try:
            c.GetArcData(gxcom.Ref(None))
        except gxcom.ComError as e:
            print(hex(e.hresult))
        p, part = gxcom.Ref(None), gxcom.Ref(None)
        print(c.GetDistance(6, 1, 0, p, part), p.value.X, part.value.Type)
        m = d.UCS; m.Translate(0, 0, 5)
        w = gs.Add(11); w.UCS = m; print(w.UCS.GetEntry(2, 3))
        d.Undo(); print(w.UCS.GetEntry(2, 3))
        """))
    assert lines == [
        "[1.0, 1.0, 0.0, 3.0, 1.0, 0.0, 1.0, 0.0, 6.283185307179586, 1.0]",
        "['PenColor', 'PenStyle', 'PenWidth']",
        "-1.0 3.0",
        "1",
        "0x8000ffff",
        "3.0 3.0 CIRCLE",
        "5.0",
        "0.0",
    ]
