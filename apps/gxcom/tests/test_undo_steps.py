"""What a script relies on to keep a user's work, run by `gxhost script` as a user runs one: every edit
marks the drawing modified and is one undo step, undone in order; a block needs graphics and goes once
nothing shows it."""

import textwrap

from conftest import script_lines

# Each edit starts from a drawing of two lines, a text and a layer "Walls", saved. After the edit the
# drawing reads as modified; one Undo gives back the value the edit changed, and leaves the fixture's
# graphics; Redo makes the edit again.
EDITS = r'''
import gxcom
app = gxcom.CreateObject("ZEMOGX.Application")

EDITS = [
    # name, edit, the value it changes
    ("AddLineSingle", "d.Graphics.AddLineSingle(0, 0, 0, 5, 5, 0)", "d.Graphics.Count"),
    ("Layers.Add", "d.Layers.Add('Doors')", "d.Layers.Count"),
    ("MoveRelative", "b.MoveRelative(5, 0, 0)", "b.Vertices(0).X"),
    ("Vertex.X", "b.Vertices(0).X = 7", "b.Vertices(0).X"),
    ("Vertices.Add", "b.Vertices.Add(3, 3, 0)", "b.Vertices.Count"),
    ("Vertex.Delete", "b.Vertices(1).Delete()", "b.Vertices.Count"),
    ("PenColor", "b.Properties('PenColor').Value = 255", "b.Properties('PenColor').Value"),
    ("Graphic.Layer", "b.Layer = 'Walls'", "b.Properties('Layer').Value"),
    ("Graphic.Name", "b.Name = 'wall'", "b.Name"),
    ("Visible", "b.Visible = False", "b.Visible"),
    ("TextSet", "t.TextSet('changed')", "t.Name"),
    ("Layer.Name", "d.Layers('Walls').Name = 'Rooms'", "d.Layers(d.Layers.Count - 1).Name"),
    ("Layer.Color", "d.Layers('Walls').Color = 255", "d.Layers('Walls').Color"),
    ("CreateBlock", "b.Select(); d.Graphics.CreateBlock('Unit')", "d.Blocks.Count"),
    ("CreateBlock moving", "b.Select(); d.Graphics.CreateBlock('Unit', CopyGraphics=False)", "d.Graphics.Count"),
    ("AddPolylines", "d.Graphics.AddPolylines(3, [float(i) for i in range(18)], False)", "d.Graphics.Count"),
]

for name, edit, value in EDITS:
    d = app.Drawings.Add()
    a = d.Graphics.AddLineSingle(0, 0, 0, 1, 0, 0)
    b = d.Graphics.AddLineSingle(0, 1, 0, 1, 1, 0)
    t = d.Graphics.AddText("text", 0, 2, 0, 1)
    d.Layers.Add("Walls")
    d.Saved = True
    before = eval(value)
    exec(edit)
    saved = d.Saved
    after = eval(value)
    undone = d.Undo()
    back = eval(value)
    graphics = d.Graphics.Count
    d.Redo()
    print(name, saved, after != before, undone, back == before, graphics, eval(value) == after)
    d.Close(False)
'''


def test_each_edit_marks_the_drawing_and_is_one_undo_step(tmp_path):
    lines = script_lines(tmp_path, EDITS)
    # name, Saved after the edit, value changed, Undo's answer, value back, graphics after Undo,
    # Redo made the edit again
    fixture = "3"
    assert lines == [
        f"{name} False True True True {graphics} True"
        for name, graphics in [
            ("AddLineSingle", fixture),
            ("Layers.Add", fixture),
            ("MoveRelative", fixture),
            ("Vertex.X", fixture),
            ("Vertices.Add", fixture),
            ("Vertex.Delete", fixture),
            ("PenColor", fixture),
            ("Graphic.Layer", fixture),
            ("Graphic.Name", fixture),
            ("Visible", fixture),
            ("TextSet", fixture),
            ("Layer.Name", fixture),
            ("Layer.Color", fixture),
            ("CreateBlock", fixture),
            ("CreateBlock moving", fixture),
            ("AddPolylines", fixture),
        ]
    ]


def test_undo_takes_back_the_edits_in_order_and_saving_clears_the_mark(tmp_path):
    saved = tmp_path / "plan.obj"
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        print(d.Saved)
        d.Graphics.AddLineSingle(0, 0, 0, 1, 0, 0)
        b = d.Graphics.AddLineSingle(0, 1, 0, 1, 1, 0)
        colour = b.Properties("PenColor").Value
        b.Properties("PenColor").Value = 255
        b.Vertices(0).X = 5
        print(d.Saved)
        d.SaveAs(%r)
        print(d.Saved)
        d.Undo()
        print(d.Saved, d.Graphics.Count, b.Vertices(0).X, b.Properties("PenColor").Value)
        d.Undo()
        print(d.Graphics.Count, b.Vertices(0).X, b.Properties("PenColor").Value == colour)
        d.Undo()
        print(d.Graphics.Count)
        """ % str(saved)))
    assert lines == [
        "True",
        "False",
        "True",
        "False 2 0.0 255",  # the vertex moves back; the line and its colour stay
        "2 0.0 True",  # then the colour goes back
        "1",  # only then the line goes
    ]


def test_a_block_needs_graphics_and_goes_once_nothing_shows_it(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        g = d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
        for make in ("d.Graphics.CreateBlock('Empty')", "g.Graphics.CreateBlock('Empty')"):
            try:
                eval(make)
                print("made")
            except gxcom.ComError as e:
                print(hex(e.hresult), e.description)
        print(d.Blocks.Count)
        g.Select()
        unit = d.Graphics.CreateBlock("Unit")
        insert = d.Graphics.AddBlockInsertion("Unit", 5, 5, 0)
        try:
            unit.Delete()
        except gxcom.ComError as e:
            print(e.description)
        insert.Delete()
        unit.Delete()
        print(d.Blocks.Count)
        d.Undo()
        print(d.Blocks.Count, d.Blocks(0).Name, d.Graphics.Count)
        d.Undo()
        print(d.Graphics.Count)
        """))
    assert lines == [
        "0x80070057 no graphic is selected to make the block of",
        "0x80070057 no graphic is selected to make the block of",
        "0",
        "The object cannot be deleted because other objects have references to it.",
        "0",
        "1 Unit 1",  # the block comes back first
        "2",  # then its insert
    ]
