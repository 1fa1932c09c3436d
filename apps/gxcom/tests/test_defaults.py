"""The Application's graphic defaults from a script, through `gxhost script`: the word on the top of
the stack that PushGraphicDefaults makes is what new graphics start from, whichever way they are
made, until PopGraphicDefaults takes it away."""

import textwrap

from conftest import script_lines


def test_new_graphics_take_the_pushed_defaults_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        makers = [
            ("line", lambda: d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)),
            ("graphic", lambda: d.Graphics.Add(11)),
            ("circle", lambda: d.Graphics.AddCircleCenterAndPoint(0, 0, 0, 1, 0, 0)),
            ("set graphic", lambda: d.GraphicSets.Add("s").AddLineSingle(0, 0, 0, 1, 1, 0)),
        ]

        def flags():
            return [(name, (g.Editable, g.Visible, g.Cosmetic, g.Unbounded))
                    for name, g in ((name, make()) for name, make in makers)]

        print("none", flags())
        print(app.PushGraphicDefaults(False, False))          # neither editable nor visible
        print("pushed", flags())
        print(app.PushGraphicDefaults(Cosmetic=True, Unbounded=True))  # on top of the first
        print("both", flags())
        app.PopGraphicDefaults(0)
        print("popped", flags())
        """))
    states = lambda bits: str([(name, bits) for name in ("line", "graphic", "circle", "set graphic")])
    assert lines == [
        "none " + states((True, True, False, False)),
        "1",
        "pushed " + states((False, False, False, False)),
        "2",
        "both " + states((False, False, True, True)),
        "popped " + states((True, True, False, False)),
    ]
