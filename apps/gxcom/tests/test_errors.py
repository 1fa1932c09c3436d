"""What a failing call tells a script, through `gxhost script`: every failure carries a description of
its own (the member's report, else the system's text of its code), never one left from an earlier
call, and a call that succeeds leaves nothing behind."""

import textwrap

from conftest import script_lines

# Each failing call, run right after a call that succeeds (a graphic's Type, which meets a failure of
# its own on the way), with the code and the description it must carry.
CASES = [
    ("d.Graphics(99)", 0x8002000B, "Array index is out of bounds."),
    ("d.Graphics('none')", 0x8002000B, "Element requested was not found in collection."),
    ("d.Graphics(1.5)", 0x80020005, "Input parameter type mismatch."),
    ("d.Graphics.QuerySet('Name like')", 0x80070057,
     "The query does not parse at its end (character 10): a text in quotes is wanted there."),
    ("d.Graphics.GraphicFromID(9999)", 0x8000FFFF,
     "Unexpected internal condition encountered. No graphic of the drawing has the ID 9999."),
    ("d.Graphics.AddGraphic(None)", 0x80004003, "Invalid pointer supplied for output parameter."),
    ("d.Layers('none')", 0x8002000B, "Element requested was not found in collection."),
    ("d.Layers(0).Delete()", 0x80004005,
     "The object cannot be deleted because other objects have references to it."),
    ("d.Layers.Add('')", 0x80004005, "Internal DBAPI failure. A layer needs a name."),
    ("d.Styles.Add('x')", 0x80004001, "Method not implemented."),
    ("d.Views('1')", 0x80020005, "Input parameter type mismatch."),
    ("d.Views(0).PickPoint('a', 'b')", 0x80020005, "Type mismatch."),
    ("d.Properties('none')", 0x8002000B, "Element requested was not found in collection."),
    ("g.Properties(999)", 0x8002000B, "Array index is out of bounds."),
    ("g.Properties.Add('PenColor', 1)", 0x8000FFFF,
     'Unexpected internal condition encountered. The graphic has a property "PenColor" already.'),
    ("g.Attributes.Add('x', 1)", 0x80004005,
     "Method not supported. Attributes come from the block's attribute definitions; Properties.Add adds a property."),
    ("g.Vertices('x')", 0x80020005, "Input parameter type mismatch."),
    ("g.RotateAxis(1, 0, 0, 0)", 0x80070057, "The parameter is incorrect."),
    ("g.Transform(None)", 0x80004003, "Invalid pointer supplied for output parameter."),
    ("g.Block", 0x80004005, "Interface not supported."),
    ("g.Surface", 0x80040154, "Class not registered"),
    ("g.MoveRelative('a', 1, 1)", 0x80020005, "Type mismatch."),
    ("gone.Type", 0x80040007, "Object no longer exists."),
    ("m.Invert()", 0x80004005, "Matrix is not orhogonal"),
    ("app.Tools('none')", 0x80070057, "One or more arguments are invalid"),
    ("app.CommandBars.Add('x', gxcom.Missing, True)", 0x80070057, "The parameter is incorrect."),
    ("app.CommandBars.FindControl(0)", 0x80004005, "Unspecified error"),
    ("app.CommandBars.FindControlId(0)", 0x80004005, "Unspecified error"),
    ("setattr(app.CommandBars(0), 'Height', 5.0)", 0x80004005, "Unspecified error"),
    ("setattr(app.CommandBars(0), 'Left', 5.0)", 0x80004001, "Method not implemented."),
    ("app.CommandBars(0).Controls.Add(104)", 0x80070057, "One or more arguments are invalid"),
    ("app.Windows.Count", 0x80004001, "Method not implemented."),
    ("app.TieMethods.Add('x')", 0x80004001, "Method not implemented."),
    ("d.TieSets.TieSet(g, g)", 0x8002000B, "Element requested was not found in collection."),
    ("d.SaveAs('/nonexistent/folder/x.stl')", 0x80004005,
     "cannot save /nonexistent/folder/x.stl: its folder /nonexistent/folder does not exist"),
    ("setattr(d.PageSetup, 'Columns', 0)", 0x80070057, "One or more arguments are invalid"),
    ("setattr(app.Options, 'CoordinateStyle', 'abc')", 0x80020005, "Type mismatch."),
    ("app.GetProfileInt()", 0x8002000F, "Parameter not optional."),
]


def test_each_failure_tells_its_own_error_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        g = d.Graphics.AddLineSingle(0, 0, 0, 10, 10, 0)
        gone = d.Graphics.Add(11)
        gone.Delete()
        m = gxcom.CreateObject("ZEMOGX.Matrix")
        m.Scale(0, 0, 0)
        for call in %r:
            g.Type
            try:
                eval(call)
                print(call, "succeeded")
            except gxcom.ComError as e:
                print(call, hex(e.hresult), e.description)
        # A failure, then a call that succeeds, then a failure of the arguments alone: the last tells
        # only its own.
        try:
            d.Layers("none")
        except gxcom.ComError:
            pass
        print(g.Type)
        try:
            g.Name = [1, 2]
        except gxcom.ComError as e:
            print(hex(e.hresult), e.description)
        """ % [call for call, _, _ in CASES]))
    assert lines == ["%s %s %s" % (call, hex(code), text) for call, code, text in CASES] + [
        "GRAPHIC",
        "0x80020005 Type mismatch.",
    ]


def test_only_optional_arguments_may_be_left_out_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        dashed = d.LineStyles("Dashed")
        calls = [
            ("GetDashes()", lambda: dashed.GetDashes()),
            ("Layers.Add()", lambda: d.Layers.Add()),
        ]
        for label, call in calls:
            try:
                print(label, call())
            except gxcom.ComError as e:
                print(label, hex(e.hresult), e.description)
        dashes = gxcom.Ref()
        print(dashed.GetDashes(dashes), dashes.value)
        print(d.Layers.Add("Walls").Name)   # the optional settings left out
        """))
    assert lines == [
        "GetDashes() 0x8002000f Parameter not optional.",
        "Layers.Add() 0x8002000f Parameter not optional.",
        "None [0.5, -0.25]",
        "Walls",
    ]
