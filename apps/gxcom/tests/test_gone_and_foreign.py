"""What a script meets when it calls an object whose target is gone, hands a member an object of another
drawing, or gives a value the drawing cannot hold: each is refused with what it is, and the drawing is
left as it was."""

import pytest

import gxcom

GONE = "Object no longer exists."
E_INVALIDARG = 0x80070057


@pytest.fixture(scope="module")
def app(registered_home):
    return gxcom.CreateObject("ZEMOGX.Application")


class World:
    """Two drawings: `d` with a line `g`, a text, a layer "W" and a block "B"; `other` with a line and a
    layer "W" of its own."""

    def __init__(self, app):
        self.app = app
        self.d = app.Drawings.Add()
        self.g = self.d.Graphics.AddLineSingle(0, 0, 0, 3, 4, 0)
        self.text = self.d.Graphics.AddText("note", 1, 1, 0, 2.5)
        self.w = self.d.Layers.Add("W")
        self.d.Graphics.AddLineSingle(5, 5, 0, 6, 6, 0).Select()
        self.block = self.d.Graphics.CreateBlock("B")
        self.d.UnselectAll()
        self.other = app.Drawings.Add()
        self.og = self.other.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
        self.ow = self.other.Layers.Add("W")
        self.d.Saved = True

    def state(self):
        """What the script can see of the drawing `d` (and of `other`, when open)."""
        def of(d):
            return (d.Graphics.Count, [(l.Name, l.Count) for l in d.Layers], [b.Name for b in d.Blocks],
                    [(x.Type, x.Layer.Name) for x in d.Graphics], d.PageSetup.LeftMargin)
        return of(self.d), of(self.other), self.d.Saved


@pytest.fixture
def world(app):
    w = World(app)
    yield w
    app.Drawings.Close()


def refused(call):
    with pytest.raises(gxcom.ComError) as e:
        call()
    return e.value


def put(obj, name, value):
    return lambda: setattr(obj, name, value)


def put_(name, value):
    return lambda o: setattr(o, name, value)


# ---- gone targets ------------------------------------------------------------------------------------

# Each kind of target that can go: how a script holds it, how it goes, and the members it then calls
# (reads, puts, methods and a walk of its elements).
GONE_TARGETS = [
    ("deleted layer", lambda w: w.w, lambda w, o: o.Delete(),
     [lambda o: o.Color, put_("Color", 5), put_("Visible", False), put_("Name", "Z"),
      lambda o: o.AddLineSingle(0, 0, 0, 1, 1, 0), lambda o: [x.Delete() for x in o], lambda o: o.Count]),
    ("vertex of a deleted graphic", lambda w: w.g.Vertices(1), lambda w, o: w.g.Delete(),
     [lambda o: o.X, put_("Y", 9.0), lambda o: o.Duplicate()]),
    ("deleted graphic", lambda w: w.g, lambda w, o: o.Delete(),
     [lambda o: o.Application, lambda o: o.Layer, put_("Name", "x"), lambda o: o.Clone()]),
    ("deleted block", lambda w: w.block, lambda w, o: o.Delete(),
     [lambda o: o.Name, put_("Name", "C"), lambda o: o.Duplicate("C")]),
    ("deleted named view", lambda w: w.d.NamedViews.Add("Plan", 0, 0, 10, 5), lambda w, o: o.Delete(),
     [lambda o: o.Name, put_("Name", "Side"), lambda o: o.Duplicate("Side")]),
    ("closed drawing's page setup", lambda w: w.d.PageSetup, lambda w, o: w.d.Close(False),
     [lambda o: o.LeftMargin, put_("LeftMargin", 3.0), lambda o: o.FitOnOnePage(10, 10)]),
    ("closed drawing's graphics", lambda w: w.d.Graphics, lambda w, o: w.d.Close(False),
     [lambda o: o.Count, lambda o: list(o), lambda o: o.AddLineSingle(0, 0, 0, 1, 1, 0)]),
    ("closed drawing's selection", lambda w: w.d.Selection, lambda w, o: w.d.Close(False),
     [lambda o: o.Count, lambda o: list(o)]),
    ("closed drawing's layer", lambda w: w.w, lambda w, o: w.d.Close(False),
     [lambda o: o.Name, put_("Color", 5), lambda o: list(o)]),
    ("closed drawing's blocks", lambda w: w.d.Blocks, lambda w, o: w.d.Close(False),
     [lambda o: o.Count, lambda o: list(o)]),
    ("closed drawing's graphic sets", lambda w: w.d.GraphicSets, lambda w, o: w.d.Close(False),
     [lambda o: o.Count, lambda o: o.Add("S")]),
    ("closed drawing's views", lambda w: w.d.Views, lambda w, o: w.d.Close(False), [lambda o: o.Count]),
    ("closed drawing", lambda w: w.d, lambda w, o: o.Close(False),
     [lambda o: o.Graphics, lambda o: o.Name, put_("Saved", True)]),
]



@pytest.mark.parametrize("kind, hold, end, calls", GONE_TARGETS, ids=[row[0] for row in GONE_TARGETS])
def test_an_object_whose_target_is_gone_answers_so_to_every_member(world, kind, hold, end, calls):
    held = hold(world)
    end(world, held)
    closed = "closed" in kind
    before = None if closed else world.state()
    for call in calls:
        assert refused(lambda: call(held)).description == GONE
    if not closed:
        assert world.state() == before  # nothing changed: no graphic on layer "0", no rename


def test_a_held_block_and_layer_come_back_with_an_undone_deletion_as_a_graphic_does(world):
    d, g, w = world.d, world.g, world.w
    g.Select()
    block = d.Graphics.CreateBlock("Unit")
    d.Undo()
    assert refused(lambda: block.Name).description == GONE
    d.Redo()
    assert (block.Name, g.Type) == ("Unit", "GRAPHIC")
    w.Delete()
    assert refused(lambda: w.Name).description == GONE
    d.Undo()
    assert (w.Name, w.Count) == ("W", 0)


# ---- objects of another drawing ------------------------------------------------------------------------

# Each member that takes an object, given one of the other drawing: the argument it names.
FOREIGN = [
    ("Graphic.Layer", lambda w: put(w.g, "Layer", w.ow), "Layer"),
    ("Graphics.AddGraphic of a clone", lambda w: lambda: w.d.Graphics.AddGraphic(w.og.Clone()), "Graphic"),
    ("Layer.AddGraphic", lambda w: lambda: w.w.AddGraphic(w.og.Clone()), "Graphic"),
    ("Blocks.Add", lambda w: lambda: w.d.Blocks.Add("C", w.og), "Graphic"),
    ("Selection.AddGraphic", lambda w: lambda: w.d.Selection.AddGraphic(w.og), "Graphic"),
    ("GraphicSet.AddGraphic", lambda w: (lambda s: lambda: s.AddGraphic(w.og))(w.d.GraphicSets.Add("S")),
     "Graphic"),
    ("AddLinePerpendicular", lambda w: lambda: w.d.Graphics.AddLinePerpendicular(w.og, 0, 0, 0, 1, 1, 0),
     "PerpTo"),
    ("Graphic.LineStyle", lambda w: put(w.g, "LineStyle", w.other.LineStyles(0)), "LineStyle"),
    ("Graphic.BrushStyle", lambda w: put(w.g, "BrushStyle", w.other.BrushStyles(0)), "BrushStyle"),
]


@pytest.mark.parametrize("member, call, argument", FOREIGN, ids=[row[0] for row in FOREIGN])
def test_an_object_of_another_drawing_is_refused_naming_the_argument(world, member, call, argument):
    attempt = call(world)
    before = world.state()
    e = refused(attempt)
    assert (hex(e.hresult), e.description) == (
        hex(E_INVALIDARG), "One or more arguments are invalid: %s is an object of another drawing." % argument)
    assert world.state() == before


def test_a_drawing_saved_after_a_refused_foreign_layer_opens_again(world, tmp_path):
    refused(put(world.g, "Layer", world.ow))
    world.d.SaveAs(str(tmp_path / "kept.gxd"))
    again = world.app.Drawings.Open(str(tmp_path / "kept.gxd"))
    assert [x.Layer.Name for x in again.Graphics] == ["0", "0", "0"]


# ---- values the drawing cannot hold -------------------------------------------------------------------

# Each value: the call that gives it and the words of the refusal (the argument and the limit).
VALUES = [
    ("a graphic name over 499", lambda w: put(w.g, "Name", "n" * 500),
     "Name has 500 characters; the drawing holds 499 at most."),
    ("a text over 499", lambda w: lambda: w.d.Graphics.AddText("t" * 500, 0, 0, 0, 1),
     "Text has 500 characters; the drawing holds 499 at most."),
    ("a layer name over 127", lambda w: lambda: w.d.Layers.Add("l" * 128),
     "Name has 128 characters; the drawing holds 127 at most."),
    ("a layer renamed over 127", lambda w: put(w.w, "Name", "l" * 128),
     "Name has 128 characters; the drawing holds 127 at most."),
    ("a block name over 127", lambda w: lambda: w.d.Blocks.Add("b" * 200, w.g),
     "Name has 200 characters; the drawing holds 127 at most."),
    ("a NUL in a layer name", lambda w: lambda: w.d.Layers.Add("ab\x00two"),
     "Name holds U+0000 at character 3, which no text or name can hold."),
    ("a NUL in a graphic name", lambda w: put(w.g, "Name", "a\x00"),
     "Name holds U+0000 at character 2, which no text or name can hold."),
    ("a NUL in a property text", lambda w: put(w.d.Properties("Layer"), "Value", "a\x00b"),
     "Value holds U+0000 at character 2, which no text or name can hold."),
    ("the largest double", lambda w: put(w.d.Properties("TextSize"), "Value", 1.797e308),
     "Value is 1.797e+308; the drawing holds numbers up to 1e+100 in size."),
    ("nan", lambda w: put(w.d.Properties("TextSize"), "Value", float("nan")), "Value is no finite number (nan)."),
    ("a text size beyond ten digits", lambda w: put(w.d.Properties("TextSize"), "Value", 1.23456789012345),
     "Value 1.23456789012345 has more digits than the drawing keeps (10 significant digits)."),
    ("a drawing property text over 255", lambda w: put(w.d.Properties("Layer"), "Value", "L" * 256),
     "Value has 256 characters; the drawing holds 255 at most."),
    ("inf", lambda w: put(w.g.Vertices(0), "X", float("inf")), "X is no finite number (inf)."),
    ("a huge margin", lambda w: put(w.d.PageSetup, "LeftMargin", 1e308),
     "LeftMargin is 1e+308; the drawing holds numbers up to 1e+100 in size."),
    ("a negative margin", lambda w: put(w.d.PageSetup, "TopMargin", -1.0), "TopMargin is -1; it takes 0 to"),
    ("a layer order past 16 bits", lambda w: put(w.w, "ZOrder", 65536), "ZOrder is 65536; it takes 0 to 65535."),
    ("a negative layer order", lambda w: put(w.w, "ZOrder", -1), "ZOrder is -1; it takes 0 to 65535."),
    ("a negative layer width", lambda w: put(w.w, "Width", -1.0), "Width is -1; it takes 0 to"),
    ("an ID another graphic has", lambda w: put(w.g, "ID", w.text.ID), "is another graphic's in the drawing."),
    ("an ID below 1", lambda w: put(w.g, "ID", 0), "ID is 0; a graphic's ID is 1 or more."),
    ("a graphic for a layer", lambda w: put(w.g, "Layer", w.text), "Layer takes a layer, its name or its ID, not a graphic."),
    ("a graphic for a line style", lambda w: put(w.g, "LineStyle", w.text), "LineStyle takes a line style"),
    ("a text for SaveChanges", lambda w: lambda: w.d.Close("yes"), 'SaveChanges takes True or False, not "yes".'),
]


@pytest.mark.parametrize("what, call, words", VALUES, ids=[row[0] for row in VALUES])
def test_a_value_the_drawing_cannot_hold_is_refused_naming_it(world, what, call, words):
    attempt = call(world)
    before = world.state()
    e = refused(attempt)
    assert words in e.description
    assert world.state() == before


def test_values_at_the_limits_are_kept_whole(world):
    d, g = world.d, world.g
    g.Name = "n" * 499
    layer = d.Layers.Add("l" * 127)
    world.w.ZOrder = 65535
    world.w.Width = 0.0
    d.PageSetup.LeftMargin = 1e6
    d.Properties("TextSize").Value = 1.234567891
    assert (len(g.Name), len(layer.Name), world.w.ZOrder, d.PageSetup.LeftMargin, d.Properties("TextSize").Value) == (
        499, 127, 65535, 1e6, 1.234567891)
    assert d.Layers.Add("ab").Name == "ab" and len([l for l in d.Layers if l.Name.startswith("ab")]) == 1


@pytest.mark.parametrize("length, told", [(255, []), (256, ["1 text cut to 255 characters (a text element holds no more)"])])
def test_a_dgn_save_says_when_it_cuts_a_text(world, tmp_path, length, told):
    import warnings
    world.d.Graphics.AddText("t" * length, 0, 0, 0, 1)
    path = tmp_path / "cut.dgn"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        world.d.SaveCopyAs(str(path))
    notices = [line.replace(str(path) + ": ", "") for w in caught if isinstance(w.message, gxcom.ComWarning)
               for line in w.message.description.splitlines()]
    assert [n for n in notices if "cut" in n] == told
