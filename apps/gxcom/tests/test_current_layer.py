"""New graphics lie on the drawing's current layer, through `gxhost script`: in a new drawing before
anything else was asked of it, on the layer the drawing's "Layer" property names, and still after that
layer was renamed or deleted."""

import textwrap

from conftest import script_lines


def test_new_graphics_take_the_current_layer_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        makers = [
            ("line", lambda: d.Graphics.AddLineSingle(0, 0, 0, 10, 10, 0)),
            ("graphic", lambda: d.Graphics.Add(11)),
            ("text", lambda: d.Graphics.AddText("note", 1, 1, 0, 2.5)),
            ("frame", lambda: d.Graphics.Add(11, "Tolerance.ANSI")),   # a method without default properties
        ]

        def show(step):
            made = [(name, make().Layer.Name) for name, make in makers]
            print(step, made, d.Properties("Layer").Value, [(l.Name, l.Count) for l in d.Layers])

        show("new drawing")
        walls = d.Layers.Add("Walls")
        d.Properties("Layer").Value = "Walls"
        show("current Walls")
        walls.Name = "Outer"
        show("renamed")
        d.Layers("Outer").Delete()
        show("deleted")
        """))
    assert lines == [
        "new drawing [('line', '0'), ('graphic', '0'), ('text', '0'), ('frame', '0')] 0 [('0', 4)]",
        "current Walls [('line', 'Walls'), ('graphic', 'Walls'), ('text', 'Walls'), ('frame', 'Walls')] Walls"
        " [('0', 4), ('Walls', 4)]",
        "renamed [('line', 'Outer'), ('graphic', 'Outer'), ('text', 'Outer'), ('frame', 'Outer')] Outer"
        " [('0', 4), ('Outer', 8)]",
        "deleted [('line', '0'), ('graphic', '0'), ('text', '0'), ('frame', '0')] 0 [('0', 16)]",
    ]
