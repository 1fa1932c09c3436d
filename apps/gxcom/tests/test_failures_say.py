"""What a script hears: a failure names what failed (the argument and its value, the layer or view it
asked for, the device that is not open); an open tells what its reader left out as a ComWarning; a
save into the file another open drawing has is refused naming that drawing; file names travel with
their undecodable bytes; the README's words on events, message boxes and sinks hold."""

import math
import os
import warnings

import pytest

import gxcom
from conftest import script_lines


@pytest.fixture
def app(registered_home):
    application = gxcom.CreateObject("ZEMOGX.Application")
    yield application
    application.Drawings.Close()


def failure(call):
    with pytest.raises(gxcom.ComError) as caught:
        call()
    return caught.value


def test_a_failure_names_what_failed(app):
    d = app.Drawings.Add()
    g = d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
    v = d.ActiveView
    d.NamedViews.Add("Plan", 0, 0, 5, 5)
    other = app.Drawings.Add()
    elsewhere = other.NamedViews.Add("Plan", 0, 0, 5, 5)
    cases = [
        (lambda: setattr(g, "Layer", "nosuch"), 0x80070057,
         'Layer takes no "nosuch": no layer of the drawing has that name or number.'),
        (lambda: v.ZoomToNamedView("none"), 0x80004005,
         'NamedView takes no "none": no named view of the drawing has that name or number.'),
        (lambda: v.ZoomToNamedView(7), 0x80004005,
         "NamedView takes no 7: no named view of the drawing has that name or number."),
        (lambda: v.ZoomToNamedView(g), 0x80020005,
         "NamedView takes a name, an index or a NamedView, not an object."),
        (lambda: v.ZoomToNamedView(elsewhere), 0x80070057, "NamedView is a named view of another drawing."),
        # A new drawing's full view keeps no rectangle until an import gives it the drawing's extents.
        (lambda: v.ZoomToNamedView("Full View"), 0x80004005, 'The named view "Full View" keeps no rectangle.'),
        (lambda: d.NamedViews("Full View").BoundingBox, 0x80004005, 'The named view "Full View" keeps no rectangle.'),
        (lambda: v.CloseBitmapBitsDC(), 0x80004005, "No bitmap is open: OpenBitmapDC opens one first."),
        (lambda: v.CloseMetafileBitsDC(), 0x80004005, "No metafile is open: OpenMetafileDC opens one first."),
        (lambda: v.CloseBitmapDC(), 0x80004005, "No bitmap is open: OpenBitmapDC opens one first."),
        (lambda: d.Graphics.AddGraphic(g), 0x80040007, "The object cannot be a member of two collections."),
    ]
    for call, code, words in cases:
        e = failure(call)
        assert (hex(e.hresult), e.description.endswith(words)) == (hex(code), True), e.description
    # A device open refuses the other kind and a second open, saying which is open.
    v.Update = False
    v.ScreenWidth, v.ScreenHeight = 40, 30
    v.ZoomToExtents()
    v.OpenBitmapDC()
    for call in (v.OpenBitmapDC, v.OpenMetafileDC, v.CloseMetafileBitsDC):
        assert failure(call).description == "A bitmap is open: CloseBitmapDC (or its Bits or Pict form) closes it first."
    assert len(bytes(v.CloseBitmapBitsDC())) > 40
    # The object form of ZoomToNamedView works as the name does.
    shown = []
    for plan in ("Plan", d.NamedViews("Plan")):
        v.ZoomToExtents()
        v.ZoomToNamedView(plan)
        shown.append((v.ViewLeft, v.ViewTop, v.ViewWidth, v.ViewHeight))
    assert shown[0] == shown[1] and shown[0][2] >= 5.0


@pytest.mark.parametrize("value, shown", [(math.nan, "nan"), (math.inf, "inf"), (-math.inf, "-inf")])
def test_a_number_that_is_not_finite_is_named_with_its_argument(app, value, shown):
    d = app.Drawings.Add()
    g = d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
    vertex = g.Vertices(0)
    calls = [
        ("X", lambda: setattr(vertex, "X", value)),
        ("Y", lambda: setattr(vertex, "Y", value)),
        ("Z", lambda: setattr(vertex, "Z", value)),
        ("X", lambda: setattr(g.ReferencePoint, "X", value)),
        ("Y", lambda: g.MoveRelative(0, value, 0)),
        ("Z", lambda: g.MoveAbsolute(0, 0, value)),
        ("YRef", lambda: g.MoveAbsolute(0, 0, 0, 1, value, 1)),
        ("XScale", lambda: g.Scale(value, 1, 1)),
        ("ZRef", lambda: g.Scale(2, 2, 2, 0, 0, value)),
        ("Angle", lambda: g.RotateAxis(value)),
        ("YAxis", lambda: g.RotateAxis(1, 0, value, 1)),
        ("X", lambda: g.Vertices.Add(value, 0, 0)),
        ("Z", lambda: g.Vertices.Add(0, 0, value)),
    ]
    before = [(p.X, p.Y, p.Z) for p in g.Vertices]
    for name, call in calls:
        e = failure(call)
        assert (hex(e.hresult), e.description) == (
            "0x80070057", f"One or more arguments are invalid: {name} is no finite number ({shown})."), name
    assert [(p.X, p.Y, p.Z) for p in g.Vertices] == before


def test_every_imported_graphic_answers_its_layer(app, tmp_path):
    obj = tmp_path / "points.obj"
    obj.write_text("v 0 0 0\nv 1 1 0\nv 2 0 0\np 1 2\nl 1 3\n")
    iges = os.path.join(os.environ["GX_SAMPLES_DIR"], "iges")
    files = [str(obj)] + [os.path.join(iges, f) for f in ("sample_curves.igs", "unit_sphere.igs")]
    for name in files:
        d = app.Drawings.Open(name)
        layers = {layer.Name for layer in d.Layers}
        assert d.Graphics.Count > 0, name
        for g in d.Graphics:
            assert g.Layer.Name in layers, (name, g.Type)
        d.Close()


# Files whose reader leaves something out, with what it tells.
LEFT_OUT = [
    ("flat.stl",
     "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 3 0\nendloop\nendfacet\n"
     "facet normal 0 0 1\nouter loop\nvertex 1 1 1\nvertex 1 1 1\nvertex 1 1 1\nendloop\nendfacet\nendsolid t\n",
     "{}: 1 facet whose three corners are one point left out"),
    ("short.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2\n", "{}: 1 face of fewer than three corners left out"),
]


@pytest.mark.parametrize("name, text, told", LEFT_OUT, ids=[c[0] for c in LEFT_OUT])
def test_an_open_tells_what_its_reader_left_out(app, tmp_path, name, text, told):
    path = tmp_path / name
    path.write_text(text)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        d = app.Drawings.Open(str(path))
    heard = [(hex(w.message.hresult), w.message.description) for w in caught
             if isinstance(w.message, gxcom.ComWarning)]
    assert heard == [("0x40202", told.format(path))]
    # Told once: the next save hears only its own, and an open of a whole file tells nothing.
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        d.SaveCopyAs(str(tmp_path / "copy.igs"))
        app.Drawings.Open(str(tmp_path / "copy.igs"))
    assert [w for w in caught if isinstance(w.message, gxcom.ComWarning)] == []


def test_two_drawings_never_own_one_file(app, tmp_path):
    first = app.Drawings.Add()
    first.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
    held = tmp_path / "a.gxd"
    first.SaveAs(str(held))
    (tmp_path / "link.gxd").symlink_to(held)
    (tmp_path / "sub").mkdir()
    second = app.Drawings.Add()
    second.Graphics.AddLineSingle(0, 0, 0, 5, 5, 0)
    title = second.Name
    spellings = [str(held), str(tmp_path / "link.gxd"), str(tmp_path / "sub" / ".." / "a.gxd"),
                 str(tmp_path / "a.igs")]
    kept = held.read_bytes()
    opened = app.Drawings.Open(str(tmp_path / "a.gxd"))
    first.SaveCopyAs(str(tmp_path / "a.igs"))
    igs = app.Drawings.Open(str(tmp_path / "a.igs"))
    for path in spellings:
        for call in (second.SaveAs, second.SaveCopyAs):
            e = failure(lambda: call(path))
            holder = str(tmp_path / ("a.igs" if path.endswith(".igs") else "a.gxd"))
            assert e.description == (f"cannot save {path}: the drawing {holder} has the file open; close it or "
                                     "save under another name"), path
    assert held.read_bytes() == kept and second.Name == title
    # Once the other drawings let the file go, it may be taken.
    opened.Close()
    igs.Close()
    first.Close()
    second.SaveAs(str(held))
    assert second.Name == str(held)


def test_a_file_name_keeps_its_undecodable_bytes(app, tmp_path):
    d = app.Drawings.Add()
    d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
    folder = str(tmp_path)
    name = os.path.join(folder, "\udcff\udce9.obj")
    d.SaveAs(name)
    assert d.Name == name
    assert os.listdir(os.fsencode(folder)) == [b"\xff\xe9.obj"]
    assert app.Drawings.Open(name).Graphics.Count == 1
    # The host's own file takes UTF-8 names alone: a ComError names the byte.
    for call, verb in ((d.SaveCopyAs, "save"), (app.Drawings.Open, "open")):
        e = failure(lambda: call(os.path.join(folder, "\udcfe.gxd")))
        assert e.description.startswith(f"cannot {verb} {folder}/"), e.description
        assert e.description.endswith(".gxd: its name holds the byte 0xFE, which is no UTF-8 text"), e.description


def test_events_come_through_connect_events(app):
    class Events:
        views = []

        def ViewBeforeRedraw(self, drawing, view):
            self.views.append((drawing.Name, view.Drawing.Name))

    d = app.Drawings.Add()
    d.Graphics.AddLineSingle(0, 0, 0, 4, 3, 0)
    for target in (app, d, d.ActiveView):
        e = failure(lambda: gxcom.advise(target, gxcom.Sink(Events())))
        assert "Application.ConnectEvents(sink)" in e.description
    cid = app.ConnectEvents(gxcom.Sink(Events()))
    v = d.ActiveView
    v.Update = False
    v.ScreenWidth, v.ScreenHeight = 40, 30
    v.ZoomToExtents()
    v.OpenBitmapDC()
    v.Refresh()
    v.CloseBitmapBitsDC()
    app.DisconnectEvents(cid)
    assert Events.views and set(Events.views) == {(d.Name, d.Name)}


SINK_HOLDS_APP = r'''
import functools, os
import gxcom
print = functools.partial(print, flush=True)
os.dup2(1, 2)  # the message boxes' lines among the printed ones
app = gxcom.CreateObject("ZEMOGX.Application")
print(app.MessageBox("plain"), app.MessageBox("yes or no", 4 + 256))
class Events:
    def __init__(self, app):
        self.app = app
app.Drawings.Add()
cid = app.ConnectEvents(gxcom.Sink(Events(app)))
del app
# The sink holds the Application: the one running still has its drawing.
again = gxcom.CreateObject("ZEMOGX.Application")
print(again.Drawings.Count)
again.DisconnectEvents(cid)
del again
print(gxcom.CreateObject("ZEMOGX.Application").Drawings.Count)
'''


def test_message_boxes_and_a_sink_that_holds_the_application(tmp_path):
    assert script_lines(tmp_path, SINK_HOLDS_APP) == ["[Korvan SDK] plain", "[Korvan SDK] yes or no", "1 7", "1", "0"]
