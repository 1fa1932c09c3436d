"""What a script relies on to keep a user's work, run by `gxhost script` as a user runs one: every edit
marks the drawing modified and is one undo step, undone in order; a block needs graphics and goes once
nothing shows it."""

import subprocess
import textwrap

from conftest import GXHOST, host_env, script_lines

# Each edit starts from a drawing of two lines, a text and a layer "Walls" (and what its row sets up),
# saved. After the edit the drawing reads as modified; one Undo gives back the value the edit changed and
# the graphics the drawing had; Redo makes the edit again.
EDITS = r'''
import os, sys
import gxcom
app = gxcom.CreateObject("ZEMOGX.Application")

# The drawing a reference names: one line.
part = os.path.join(sys.argv[1], "part.gxd")
p = app.Drawings.Add()
p.Graphics.AddLineSingle(0, 0, 0, 2, 2, 0)
p.SaveAs(part)
p.Close(False)

EDITS = [
    # name, what is set up first, edit, the value it changes
    ("AddLineSingle", "", "d.Graphics.AddLineSingle(0, 0, 0, 5, 5, 0)", "d.Graphics.Count"),
    ("Layers.Add", "", "d.Layers.Add('Doors')", "d.Layers.Count"),
    ("MoveRelative", "", "b.MoveRelative(5, 0, 0)", "b.Vertices(0).X"),
    ("Vertex.X", "", "b.Vertices(0).X = 7", "b.Vertices(0).X"),
    ("Vertices.Add", "", "b.Vertices.Add(3, 3, 0)", "b.Vertices.Count"),
    ("Vertex.Delete", "", "b.Vertices(1).Delete()", "b.Vertices.Count"),
    ("PenColor", "", "b.Properties('PenColor').Value = 255", "b.Properties('PenColor').Value"),
    ("Graphic.Layer", "", "b.Layer = 'Walls'", "b.Properties('Layer').Value"),
    ("Graphic.Name", "", "b.Name = 'wall'", "b.Name"),
    ("Visible", "", "b.Visible = False", "b.Visible"),
    ("TextSet", "", "t.TextSet('changed')", "t.Name"),
    ("Layer.Name", "", "d.Layers('Walls').Name = 'Rooms'", "d.Layers(d.Layers.Count - 1).Name"),
    ("Layer.Color", "", "d.Layers('Walls').Color = 255", "d.Layers('Walls').Color"),
    ("CreateBlock", "", "b.Select(); d.Graphics.CreateBlock('Unit')", "d.Blocks.Count"),
    ("CreateBlock moving", "", "b.Select(); d.Graphics.CreateBlock('Unit', CopyGraphics=False)", "d.Graphics.Count"),
    ("AddPolylines", "", "d.Graphics.AddPolylines(3, [float(i) for i in range(18)], False)", "d.Graphics.Count"),
    ("NamedViews.Add", "", "d.NamedViews.Add('Plan', 0, 0, 100, 50)", "d.NamedViews.Count"),
    ("NamedView.Delete", "d.NamedViews.Add('Old', 0, 0, 1, 1)", "d.NamedViews('Old').Delete()",
     "d.NamedViews.Count"),
    ("LineStyles.Add", "", "d.LineStyles.Add('Dots', [0.5, -0.25])", "d.LineStyles.Count"),
    ("BrushStyles.Add", "", "d.BrushStyles.Add('Cross', 4)", "d.BrushStyles.Count"),
    ("Blocks.AddXRef", "", "d.Blocks.AddXRef('Part', part)", "d.Blocks.Count"),
    ("drawing property", "", "d.Properties('TextSize').Value = 3.0", "d.Properties('TextSize').Value"),
    ("Explode insert", "b.Select(); d.Graphics.CreateBlock('Unit'); d.UnselectAll(); "
     "i = d.Graphics.AddBlockInsertion('Unit', 5, 5, 0)", "i.Explode()", "[x.Type for x in d.Graphics]"),
    ("Explode group", "i = d.Graphics.AddGroup('G'); i.Graphics.AddLineSingle(0, 0, 0, 1, 0, 0); "
     "i.Graphics.AddLineSingle(0, 1, 0, 1, 1, 0)", "i.Explode()", "[x.Type for x in d.Graphics]"),
    ("Explode polyline", "b.Vertices.Add(2, 2, 0)", "b.Explode()", "d.Graphics.Count"),
    ("Attribute value", "a.Select(); d.Graphics.CreateBlock('Tag').AddAttributeDefinition('PART', 0, 0, 0, 0.2); "
     "d.UnselectAll(); i = d.Graphics.AddBlockInsertion('Tag', 5, 5, 0)", "i.Attributes('PART').Value = 42",
     "i.Attributes('PART').Value"),
]

for name, setup, edit, value in EDITS:
    d = app.Drawings.Add()
    a = d.Graphics.AddLineSingle(0, 0, 0, 1, 0, 0)
    b = d.Graphics.AddLineSingle(0, 1, 0, 1, 1, 0)
    t = d.Graphics.AddText("text", 0, 2, 0, 1)
    d.Layers.Add("Walls")
    exec(setup)
    d.Saved = True
    before = eval(value)
    graphics = d.Graphics.Count
    exec(edit)
    saved = d.Saved
    after = eval(value)
    undone = d.Undo()
    back = eval(value)
    same = d.Graphics.Count == graphics
    d.Redo()
    print(name, saved, after != before, undone, back == before, same, eval(value) == after)
    d.Close(False)
'''


def test_each_edit_marks_the_drawing_and_is_one_undo_step(tmp_path):
    script = tmp_path / "edits.py"
    script.write_text(EDITS)
    home = tmp_path / "home"
    home.mkdir()
    run = subprocess.run([GXHOST, "script", str(script), str(tmp_path)], env=host_env(home), capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
    # name, Saved after the edit, value changed, Undo's answer, value back, the graphics back, Redo made
    # the edit again
    names = [line.split('"')[1] for line in EDITS.splitlines() if line.startswith('    ("')]
    assert lines == [f"{name} False True True True True True" for name in names]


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


# What a script still holds of a graphic that is gone refuses every edit, as the graphic does, and records
# nothing: the drawing stays saved and the first Undo takes back the deletion.
GONE_ROUTES = ["g.Delete()", "g.Deleted = True", "group.Delete()", "g.Explode()"]
GONE_EDITS = ["v.X = 5", "v.PenDown = False", "vs.Add(1, 1, 0)", "p.Value = 255", "ps.Add('Weight', 2.5)",
              "g.MoveRelative(1, 0, 0)", "g.Scale(2, 2, 2)", "g.Name = 'x'", "g.Layer = '0'", "r.X = 3",
              "g.Properties('PenColor').Value = 1", "g.Vertices(0).Y = 3"]


def test_edits_through_a_graphic_that_is_gone_fail_and_record_nothing(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        for route in %r:
            for edit in %r:
                d = app.Drawings.Add()
                group = d.Graphics.AddGroup("G")
                # a polyline of two segments, in the group when the route deletes the group
                g = (group if route.startswith("group") else d).Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
                g.Vertices.Add(2, 0, 0)
                v, vs, r = g.Vertices(0), g.Vertices, g.ReferencePoint
                p, ps = g.Properties("PenColor"), g.Properties
                exec(route)
                d.Saved = True
                try:
                    exec(edit)
                    answer = "done"
                except gxcom.ComError as e:
                    answer = e.description
                saved = d.Saved
                d.Undo()  # the deletion, not the refused edit
                print(route, "|", edit, "|", answer, saved, g.Vertices.Count, v.X,
                      g.Properties("PenColor").Value != 1)
                d.Close(False)
        """ % (GONE_ROUTES, GONE_EDITS)))
    assert lines == [f"{route} | {edit} | Object no longer exists. True 3 0.0 True"
                     for route in GONE_ROUTES for edit in GONE_EDITS]


# A number a drawing cannot hold is refused where it would enter a graphic, as AddLineSingle refuses it,
# and the graphic stays as it was.
NON_FINITE = ["v.X = inf", "v.Y = -inf", "v.Z = nan", "free.X = nan", "g.Vertices.Add(inf, 0, 0)",
              "g.Vertices.Add(0, 0, nan)", "g.ReferencePoint.X = inf", "g.MoveRelative(nan, 0, 0)",
              "g.MoveAbsolute(0, inf, 0)", "g.Scale(inf, 1, 1)", "g.RotateAxis(nan)", "g.Transform(m)",
              "d.Graphics.AddLineSingle(0, 0, 0, inf, 1, 0)",
              "d.Graphics.AddPolylines(1, [0.0, 0.0, 0.0, inf, 1.0, 0.0], False)",
              "d.Graphics.AddPolys(2, [0.0, 0.0, 0.0, nan, 1.0, 0.0])",
              "d.Graphics.AddBlockInsertion('Unit', inf, 0, 0)"]


def test_non_finite_numbers_are_refused_where_they_enter(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        inf, nan = float("inf"), float("nan")
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        d.Graphics.AddLineSingle(5, 5, 0, 6, 6, 0).Select()
        d.Graphics.CreateBlock("Unit", CopyGraphics=False)
        g = d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
        v = g.Vertices(1)
        free = gxcom.CreateObject("ZEMOGX.Vertex")
        m = gxcom.CreateObject("ZEMOGX.Matrix")
        m.SetEntry(3, 0, nan)
        d.Saved = True
        for call in %r:
            try:
                exec(call)
                print(call, "accepted")
            except gxcom.ComError as e:
                print(call, hex(e.hresult))
        print(d.Saved, d.Graphics.Count, [(x.X, x.Y, x.Z) for x in g.Vertices], free.X)
        """ % NON_FINITE))
    assert lines == [f"{call} 0x80070057" for call in NON_FINITE] + [
        "True 1 [(0.0, 0.0, 0.0), (1.0, 1.0, 0.0)] 0.0"]


def test_a_kept_graphic_set_marks_the_drawing_and_is_no_undo_step(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
        d.Saved = True
        kept = d.GraphicSets.Add("Kept")
        print(d.Saved)
        d.Saved = True
        scratch = d.GraphicSets.Add("Scratch", True)
        print(d.Saved)
        d.Saved = True
        kept.Delete()
        print(d.Saved, d.GraphicSets.Count)
        print(d.Undo(), d.Graphics.Count)
        """))
    assert lines == [
        "False",
        "True",  # a temporary set is no change of the drawing
        "False 1",
        "True 0",  # the sets are the script's, not the host's: Undo takes back the line
    ]
