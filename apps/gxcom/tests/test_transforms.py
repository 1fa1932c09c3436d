"""Transforms of a graphic without a centre given, through `gxhost script`: Scale, RotateAxis and
MoveAbsolute work about the host's reference point of the graphic (its own when it holds one, else the
host's: a polyline's first vertex, a circle's centre), wherever that lies, not about the origin."""

import textwrap

from conftest import script_lines


def test_transforms_work_about_the_reference_point_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import math
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()

        def box(g):
            b = g.CalcBoundingBox()
            return [round(c, 6) + 0.0 for c in (b.Min.X, b.Min.Y, b.Max.X, b.Max.Y)]

        def line():
            return d.Graphics.AddLineSingle(0, 0, 0, 10, 0, 0)

        def rectangle():
            return d.Graphics.AddLineRectangle(10, 10, 0, 20, 30, 0)

        def circle():
            return d.Graphics.AddCircleCenterAndPoint(15, 15, 0, 20, 15, 0)

        def held():
            g = d.Graphics.AddLineSingle(0, 0, 0, 10, 0, 0)
            g.ReferencePoint.X = 10     # the line's own reference point from now on: (10, 0, 0)
            return g

        transforms = [
            ("scale", lambda g: g.Scale(2, 2, 1)),
            ("rotate", lambda g: g.RotateAxis(math.pi / 2)),
            ("move", lambda g: g.MoveAbsolute(100, 50, 0)),
        ]
        def after(make, apply):
            g = make()
            apply(g)
            return box(g)

        for name, make in (("line", line), ("rectangle", rectangle), ("circle", circle), ("held", held)):
            point = make().ReferencePoint
            print(name, (point.X, point.Y), [(label, after(make, apply)) for label, apply in transforms])
        """))
    assert lines == [
        # A line and a rectangle: about the host's reference point, their first vertex.
        "line (5.0, 0.0) [('scale', [0.0, 0.0, 20.0, 0.0]), ('rotate', [0.0, 0.0, 0.0, 10.0]),"
        " ('move', [100.0, 50.0, 110.0, 50.0])]",
        "rectangle (15.0, 20.0) [('scale', [10.0, 10.0, 30.0, 50.0]), ('rotate', [-10.0, 10.0, 10.0, 20.0]),"
        " ('move', [100.0, 50.0, 110.0, 70.0])]",
        "circle (15.0, 15.0) [('scale', [5.0, 5.0, 25.0, 25.0]), ('rotate', [10.0, 10.0, 20.0, 20.0]),"
        " ('move', [95.0, 45.0, 105.0, 55.0])]",
        "held (10.0, 0.0) [('scale', [-10.0, 0.0, 10.0, 0.0]), ('rotate', [10.0, -10.0, 10.0, 0.0]),"
        " ('move', [90.0, 50.0, 100.0, 50.0])]",
    ]
