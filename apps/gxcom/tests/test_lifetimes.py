"""Objects a script holds keep what they need alive, through `gxhost script` as a user runs one: a drawing
returned from a function outlives the function's Application, every kind of object answers after the
script dropped its parents, and once nothing is held the Application ends with its drawings. Nothing a
script does to an object's parents (closing the drawing, deleting the graphic, quitting) ends the
process."""

import textwrap

from conftest import script_lines

# Each kind of object: how a script reaches it from the Application `a`, a drawing `d` of two lines and
# its first line `g`, and what the script reads of it.
KINDS = r'''
KINDS = [
    ("Application", "a", "o.Name"),
    ("Drawings", "a.Drawings", "o.Count"),
    ("Drawing", "d", "o.Graphics.Count"),
    ("Graphics", "d.Graphics", "o.Count"),
    ("Graphic", "g", "o.Type"),
    ("Enumerator", "iter(d.Graphics)", "next(o).Type"),
    ("Vertices", "g.Vertices", "o.Count"),
    ("Vertex", "g.Vertices(1)", "o.X"),
    ("ReferencePoint", "g.ReferencePoint", "o.X"),
    ("GraphicProperties", "g.Properties", "o.Count > 0"),
    ("GraphicProperty", "g.Properties('PenColor')", "o.Value"),
    ("Attributes", "g.Attributes", "o.Count"),
    ("Matrix", "g.UCS", "o.GetEntry(3, 3)"),
    ("BoundingBox", "g.CalcBoundingBox()", "o.Max.X"),
    ("ExplodedSet", "g.Explode()", "o.Count"),
    ("Layers", "d.Layers", "o.Count"),
    ("Layer", "d.Layers(0)", "o.Name"),
    ("LayersSets", "d.LayersSets", "o.Count"),
    ("Blocks", "d.Blocks", "o.Count"),
    ("LineStyles", "d.LineStyles", "o.Count > 0"),
    ("LineStyle", "d.LineStyles(0)", "o.Name"),
    ("BrushStyles", "d.BrushStyles", "o.Count > 0"),
    ("Styles", "d.Styles", "o.Count > 0"),
    ("Macros", "d.Macros", "o.Count"),
    ("NamedViews", "d.NamedViews", "o.Count"),
    ("NamedView", "d.NamedViews.Add('Plan', 0, 0, 10, 5)", "o.Name"),
    ("Views", "d.Views", "o.Count"),
    ("View", "d.Views(0)", "o.ScreenHeight > 0"),
    ("Camera", "d.Views(0).Camera", "o.Perspective"),
    ("PageSetup", "d.PageSetup", "o.Rows"),
    ("DrawingProperties", "d.Properties", "o.Count > 0"),
    ("DrawingProperty", "d.Properties('TextSize')", "o.Value"),
    ("GraphicSets", "d.GraphicSets", "o.Count"),
    ("GraphicSet", "d.GraphicSets.Add('S')", "o.Count"),
    ("Selection", "d.Selection", "o.Count"),
    ("UndoRecord", "d.AddUndoRecord('Edit')", "o.MenuText"),
    ("Filters", "a.Filters", "o.Count > 0"),
    ("Filter", "a.Filters(0)", "o.Extension"),
    ("NamedColors", "a.NamedColors", "o.Count > 0"),
    ("RegenMethods", "a.RegenMethods", "o.Count > 0"),
    ("AppProperties", "a.Properties", "o.Count > 0"),
    ("Options", "a.Options", "o.CoordinateStyle"),
    ("Tools", "a.Tools", "o.Count > 0"),
    ("Tool", "a.Tools(0)", "o.MenuText != ''"),
    ("CommandBars", "a.CommandBars", "o.Count > 0"),
    ("CommandBar", "a.CommandBars(0)", "o.Name != ''"),
]


def parents():
    a = gxcom.CreateObject("ZEMOGX.Application")
    d = a.Drawings.Add()
    g = d.Graphics.AddLineSingle(0, 0, 0, 3, 4, 0)
    d.Graphics.AddLineSingle(1, 1, 0, 2, 2, 0)
    return a, d, g


def read(text, o):
    try:
        return repr(eval(text))
    except gxcom.ComError as e:
        return e.description
    except AttributeError:  # a kind without the member
        return "-"
'''


def test_the_issues_drawing_outlives_the_function_that_made_its_application(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        def new_drawing():
            a = gxcom.CreateObject("ZEMOGX.Application"); d = a.Drawings.Add()
            d.Graphics.AddLineSingle(0,0,0,1,1,0); return d
        d = new_drawing()
        print(d.Graphics.Count, d.Application.Name)
        print(gxcom.CreateObject("ZEMOGX.Application").Drawings.Add().Graphics.Count)
        app = gxcom.CreateObject("ZEMOGX.Application")
        held = app.Drawings.Add()
        del app
        held.Graphics.AddLineSingle(0, 0, 0, 2, 2, 0)
        print(held.Graphics.Count, held.Application.Drawings.Count)
        del d, held
        print(gxcom.CreateObject("ZEMOGX.Application").Drawings.Count)
        """))
    assert lines == [
        "1 Korvan SDK",
        "0",  # a drawing made through an Application nobody holds
        "1 3",  # the one Application runs on for the held drawings, with all three open
        "0",  # nothing held: the Application ended with its drawings, the next one starts empty
    ]


def test_every_kind_answers_once_its_parents_are_dropped_and_the_application_ends_with_it(tmp_path):
    lines = script_lines(tmp_path, "import gxcom\n" + KINDS + textwrap.dedent("""\
        for kind, expr, probe in KINDS:
            a, d, g = parents()
            o = eval(expr)
            before = read(probe, o)
            del a, d, g
            after = read(probe, o)
            del o
            print(kind, after == before, gxcom.CreateObject("ZEMOGX.Application").Drawings.Count)
        """))
    assert lines == [line.split('"')[1] + " True 0" for line in KINDS.splitlines() if line.startswith('    ("')]


# What each held kind answers once its drawing is closed: the Application's own objects, and the
# values a script was handed (a reference point, a matrix, a box), answer as before; what belonged to
# the drawing reports that it is gone.
GONE = "Object no longer exists."
AFTER_CLOSE = {
    "Application": "'Korvan SDK'", "Drawings": "0", "Drawing": GONE,
    "Graphics": "Unexpected internal condition encountered.", "Graphic": GONE, "Enumerator": GONE,
    "Vertices": GONE, "Vertex": GONE, "ReferencePoint": "1.5", "GraphicProperties": GONE,
    "GraphicProperty": GONE, "Attributes": GONE, "Matrix": "1.0", "BoundingBox": "3.0",
    "ExplodedSet": "0", "Layers": GONE, "Layer": GONE, "LayersSets": GONE, "Blocks": GONE,
    "LineStyles": GONE, "LineStyle": GONE, "BrushStyles": GONE, "Styles": GONE, "Macros": GONE,
    "NamedViews": GONE, "NamedView": GONE, "Views": "0", "View": GONE, "Camera": GONE, "PageSetup": "1",
    "DrawingProperties": GONE, "DrawingProperty": GONE, "GraphicSets": "1", "GraphicSet": "0",
    "Selection": "Unexpected internal condition encountered.", "UndoRecord": "UndoRecord object is invalid.",
    "Filters": "True", "Filter": "'DGN'", "NamedColors": "True", "RegenMethods": "True",
    "AppProperties": "True", "Options": "4096", "Tools": "True", "Tool": "True", "CommandBars": "True",
    "CommandBar": "True",
}


def test_objects_survive_what_happens_to_their_parents(tmp_path):
    # Every kind is held while its drawing is closed, its graphic deleted or the Application quits: it
    # then works or fails with a report, and the process goes on; each scenario leaves nothing behind
    # once the objects are let go.
    lines = script_lines(tmp_path, "import gxcom\n" + KINDS + textwrap.dedent("""\
        for scenario in ("drawing closed", "graphic deleted", "quit"):
            a, d, g = parents()
            held = [(kind, eval(expr), probe) for kind, expr, probe in KINDS]
            if scenario == "drawing closed":
                d.Close(False)
            elif scenario == "graphic deleted":
                g.Delete()
            else:
                a.Quit()
            del a, d, g
            for kind, o, probe in held:
                read("o.Application.Name", o)
                if scenario == "drawing closed":
                    print(kind, "=", read(probe, o))
                else:
                    read(probe, o)
            del held, o
            print(scenario, gxcom.CreateObject("ZEMOGX.Application").Drawings.Count)
        """))
    closed = dict(line.split(" = ", 1) for line in lines if " = " in line)
    assert closed == AFTER_CLOSE
    assert [line for line in lines if " = " not in line] == [
        f"{scenario} 0" for scenario in ("drawing closed", "graphic deleted", "quit")]
