"""Picks, the Views collection and named views from a script, through `gxhost script` as a user runs
one: what lies in a box and under a point, a named view shown, and the views walked."""

import textwrap

from conftest import script_lines


def test_picks_views_and_named_views_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        dwg = app.Drawings.Add()
        for name, points in (("floor", ((0, 0), (40, 0))), ("wall", ((10, 10), (10, 30))),
                             ("far", ((100, 100), (120, 100)))):
            g = dwg.Graphics.Add(11)
            g.Name = name
            for x, y in points:
                g.Vertices.Add(x, y, 0)
        v = dwg.Views.Item(0)
        v.ZoomToExtents()
        hits = v.PickRect(0, 0, 50, 50)
        for i in range(hits.Count):
            e = hits.Item(i)
            print(e.Graphic.Name, round(e.Distance, 3))
        try:
            for e in hits:
                pass
        except gxcom.ComError as e:
            print(hex(e.hresult))
        p = v.PickPoint(10.5, 20, 1.0)
        print(p.Count, p.Item(0).Graphic.Name, [round(c, 3) for c in (p.Item(0).ClosestVertex.X, p.Item(0).ClosestVertex.Y)])
        print(v.PickPoint(60, 60).Count)
        corner = dwg.NamedViews.Add("Corner", 0, 0, 50, 50)
        box = corner.BoundingBox
        print(corner.Name, box.Min.X, box.Max.X, box.Max.Y)
        v.ZoomToNamedView("Corner")
        print(round(v.ViewLeft + v.ViewWidth / 2, 6), v.ViewLeft <= 0 and v.ViewLeft + v.ViewWidth >= 50)
        width = v.ViewWidth
        cam = v.Camera
        cam.Zoom(0.5)
        print(round(v.ViewWidth / width, 6), round(v.ViewLeft + v.ViewWidth / 2, 6))
        w = dwg.Views.Add()
        print(dwg.Views.Count, w.HWND, dwg.Views.Item(1) is not None)
        gxcom.setref(w, "Camera", cam)
        for view in dwg.Views:
            print(view.Drawing.Name == dwg.Name)
        try:
            dwg.Views.Item("1")
        except gxcom.ComError as e:
            print(hex(e.hresult))
        """))
    assert lines == [
        "floor 0.0",
        "wall 18.028",
        "0x80004001",
        "1 wall [10.0, 20.0]",
        "0",
        "Corner 0.0 50.0 50.0",
        "25.0 True",
        "0.5 25.0",
        "2 0 True",
        "True",
        "True",
        "0x80020005",
    ]


def test_a_view_knows_its_place_among_the_views_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        dwg = app.Drawings.Add()
        first = dwg.Views(0)
        added = [dwg.Views.Add(), dwg.Views.Add()]
        print([v.Index for v in dwg.Views], first.Index, [v.Index for v in added])
        added[0].Delete()
        print(dwg.Views.Count, first.Index, added[1].Index)
        """))
    assert lines == ["[0, 1, 2] 0 [1, 2]", "2 0 1"]
