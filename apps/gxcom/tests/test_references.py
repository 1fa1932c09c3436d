"""Chained calls on objects the script does not keep, through `gxhost script`: each object a script
holds keeps what it needs of the objects it came from, whatever the script released."""

import textwrap

from conftest import script_lines


def test_children_keep_their_parents_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        d.Graphics.AddLineSingle(0, 0, 0, 10, 10, 0)
        d.Graphics.AddLineSingle(1, 2, 0, 5, 6, 0)

        def pen_of_temporary():
            d.Graphics(1).Properties("PenColor").Value = 0xFF
            return hex(d.Graphics(1).Properties("PenColor").Value)

        def property_held_alone():
            p = d.Graphics(1).Properties("PenStyle")
            p.Value = 3
            return p.Value, p.Parent.Parent.Type

        def controls_held_alone():
            controls = app.CommandBars.Item("menu").Controls
            return controls.Count, controls.Parent.Name

        def style_property_held_alone():
            p = d.Styles(0).Properties("PenColor")
            return p.Name, p.Parent.Count > 0

        def bars_walked():
            return [b.Name for b in app.CommandBars]

        cases = [
            ("property of a temporary graphic", pen_of_temporary),
            ("property held alone", property_held_alone),
            ("properties walked", lambda: [p.Name for p in d.Graphics(1).Properties][:2]),
            ("values walked", lambda: [p.Value for p in d.Graphics(1).Properties][:2]),
            ("nodes walked", lambda: [(v.X, v.Y) for v in d.Graphics(1).Nodes]),
            ("node held alone", lambda: (lambda v: (v.X, v.Y))(d.Graphics(1).Nodes(1))),
            ("control of a temporary bar", lambda: app.CommandBars.Item("menu").Controls.Item("File").Caption),
            ("controls held alone", controls_held_alone),
            ("pop-up controls", lambda: app.CommandBars.Item("menu").Controls.Item("File").Controls.Count > 0),
            ("style property held alone", style_property_held_alone),
            ("bars walked", bars_walked),
        ]
        for label, call in cases:
            try:
                print(label, "=", call())
            except gxcom.ComError as e:
                print(label, "!", hex(e.hresult), e.description)
        """))
    assert lines == [
        "property of a temporary graphic = 0xff",
        "property held alone = (3, 'GRAPHIC')",
        "properties walked = ['PenColor', 'PenStyle']",
        "values walked = [255, 3]",
        "nodes walked = [(1.0, 2.0), (5.0, 6.0)]",
        "node held alone = (5.0, 6.0)",
        "control of a temporary bar = File",
        "controls held alone = (2, 'Menu')",
        "pop-up controls = True",
        "style property held alone = ('PenColor', True)",
        # The command bars are not enumerated: their collection answers _NewEnum as not implemented.
        "bars walked ! 0x80004001 Method not implemented.",
    ]
