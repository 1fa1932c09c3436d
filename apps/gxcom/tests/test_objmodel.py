"""The object model answers what it lists and says what failed: every property a fresh graphic lists
reads, counts reach what they count, bad values are refused (naming the argument) and change nothing,
an export that writes nothing fails, each failure's description says what failed, and proxies of one
COM object are one key of a set."""

import os
import resource
import signal
import socket
import subprocess
import sys
import types

import pytest

import gxcom
from conftest import GXHOST, SERVER, host_env

E_FAIL = 0x80004005
E_INVALIDARG = 0x80070057
E_UNEXPECTED = 0x8000FFFF
TYPE_MISMATCH = 0x80020005
OVERFLOW = 0x8002000A
OLE_BLANK = 0x80040007
CLASS_STRING = 0x800401F3
LIB_NOT_REGISTERED = 0x8002801D

# A facet whose three corners lie on one line: a graphic that an IGES file can hold nothing of.
FLAT_FACET_OBJ = "v 0 0 0\nv 1 2 3\nv -1 -2 -3\nf 1 2 3\n"


@pytest.fixture(scope="module")
def app(registered_home):
    return gxcom.CreateObject("ZEMOGX.Application")


@pytest.fixture
def w(app, tmp_path):
    """A drawing with a line and two layers besides "0", marked saved."""
    d = app.Drawings.Add()
    d.Layers.Add("LX")
    d.Layers.Add("LY")
    g = d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
    d.Saved = True
    yield types.SimpleNamespace(app=app, d=d, g=g, tmp=tmp_path)
    d.Close(False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def state(w):
    """What a refused call must leave as it was."""
    d = w.d
    return (d.Saved, d.Graphics.Count, d.Layers.Count, d.Blocks.Count, w.g.Properties("Layer").Value,
            sorted(os.listdir(w.tmp)))


# ---- properties listed read a value ---------------------------------------------------------------

# Kinds the host makes graphics of (a number Graphics.Add takes), and a shape of each kind of marker.
KINDS = [1, 2, 3, 4, 5, 6, 7, 11, 14, 15, 16, 17, 18, 128]


def unreadable(graphic):
    """The properties of a graphic that cannot be reached or read, by index and by name."""
    props = graphic.Properties
    bad = []
    listed = list(props)
    if len(listed) != props.Count:
        bad.append(("Count", props.Count, "enumerated", len(listed)))
    for i in range(props.Count):
        try:
            p = props(i)
            p.Value
            props(p.Name).Value
        except gxcom.ComError as e:
            bad.append((i, e.description))
    return bad


def test_every_property_a_fresh_graphic_lists_reads(w):
    d = w.d
    made = {"kind %d" % kind: d.Graphics.Add(kind) for kind in KINDS}
    made.update({"regen " + r.Name: d.Graphics.Add(11, r.Name) for r in w.app.RegenMethods})
    made.update({"AddDot": d.Graphics.AddDot(0, 0, 0), "AddText": d.Graphics.AddText("t", 0, 0, 0, 1)})
    assert len(made) > 50
    bad = {label: unreadable(g) for label, g in made.items()}
    assert {label: b for label, b in bad.items() if b} == {}
    # Defaults as the classes draw them, typed as their schema says.
    sphere = d.Graphics.Add(11, "KVW40SPHERE")
    assert [sphere.Properties(n).Value for n in ("Segments1", "Segments2", "Half")] == [14, 14, 0]
    assert d.Graphics.AddDot(0, 0, 0).Properties("Size").Value == 0.25
    multiline = d.Graphics.Add(11, "KV_Multiline")
    assert (multiline.Properties("Scale").Value, multiline.Properties("LineCount").Value) == (1.0, 0)
    light = d.Graphics.Add(11, "KVLight")
    assert (light.Properties("LightOn").Value, light.Properties("LightColor").Value) == (True, 0xFFFFFF)
    # A value set is read back in place of the default.
    sphere.Properties("Segments1").Value = 20
    assert sphere.Properties("Segments1").Value == 20


def test_counts_reach_what_they_count(w):
    for label, props in [("drawing", w.d.Properties), ("application", w.app.Properties),
                         ("style", w.d.Styles(0).Properties), ("graphic", w.g.Properties)]:
        names = [p.Name for p in props]
        assert len(names) == props.Count, label
        assert props(props.Count - 1).Name == names[-1], label
        with pytest.raises(gxcom.ComError) as past:
            props(props.Count)
        assert past.value.hresult == 0x8002000B, label


# ---- bad values are refused and change nothing -----------------------------------------------------

REFUSALS = [
    ("a layer name the drawing lacks", lambda w: setattr(w.g.Properties("Layer"), "Value", "nosuchlayer"),
     E_INVALIDARG, 'Layer takes no "nosuchlayer": no layer of the drawing has that name or number.'),
    ("a layer number the drawing lacks", lambda w: setattr(w.g.Properties("Layer"), "Value", 999),
     E_INVALIDARG, "Layer takes no 999: no layer"),
    ("a colour that is no number", lambda w: w.d.Layers.Add("L2", Color="red"),
     TYPE_MISMATCH, 'Color takes a number, not "red".'),
    ("a flag that is no truth value", lambda w: w.d.Layers.Add("L2", Visible="maybe"),
     TYPE_MISMATCH, 'Visible takes True or False, not "maybe".'),
    ("an order that is no number", lambda w: w.d.Layers.Add("L2", ZOrder=[1, 2]),
     TYPE_MISMATCH, "ZOrder takes a number, not an array."),
    ("a layer without a name", lambda w: w.d.Layers.Add(""), E_FAIL, "A layer needs a name."),
    ("a graphic type the host has not", lambda w: w.d.Graphics.Add(999),
     E_INVALIDARG, "GraphicType 999 is no kind of graphic the host makes."),
    ("a graphic type between the host's", lambda w: w.d.Graphics.Add(9),
     E_INVALIDARG, "GraphicType 9 is no kind"),
    ("a regen method the application has not", lambda w: w.d.Graphics.Add(11, "NoSuchRegen"),
     E_INVALIDARG, 'RegenMethod "NoSuchRegen" is no regeneration method of the application.'),
    ("Undo times that are no number", lambda w: w.d.Undo("x"), TYPE_MISMATCH, 'Times takes a number, not "x".'),
    ("Redo times that are no number", lambda w: w.d.Redo([1]), TYPE_MISMATCH, "Times takes a number, not an array."),
    ("an unknown filter for SaveAs", lambda w: w.d.SaveAs(str(w.tmp / "x.igs"), "BOGUS"),
     E_INVALIDARG, 'Filter "BOGUS" is none of the application\'s filters.'),
    ("an unknown filter for SaveCopyAs", lambda w: w.d.SaveCopyAs(str(w.tmp / "x.igs"), 99),
     E_INVALIDARG, "Filter 99 is none of the application's filters."),
    ("an unknown filter for Open", lambda w: w.app.Drawings.Open(str(w.tmp / "x.stl"), False, "BOGUS"),
     E_INVALIDARG, 'Filter "BOGUS" is none'),
    ("numbers that are no whole points", lambda w: w.d.Graphics.AddPolylines(1, [0, 0, 0, 1, 1], False),
     E_INVALIDARG, "Coords holds 5 numbers, which give each of the 1 polylines no equal share"),
    ("a polyline of one point", lambda w: w.d.Graphics.AddPolylines(1, [0, 0, 0], False),
     E_INVALIDARG, "Coords holds 3 numbers"),
    ("unequal shares of the points", lambda w: w.d.Graphics.AddPolylines(2, [0] * 9, True),
     E_INVALIDARG, "each of the 2 polylines"),
    ("no polylines", lambda w: w.d.Graphics.AddPolylines(0, [0] * 6, True),
     E_INVALIDARG, "NumberOfPolylines 0 is no count of polylines."),
    ("a line strip of one point", lambda w: w.d.Graphics.AddPolys(2, [0, 0, 0]),
     E_INVALIDARG, "a polygon of Type 2 needs at least 2."),
    ("a graphic of another drawing for a block", lambda w: w.app.Drawings.Add().Blocks.Add("B", w.g),
     E_INVALIDARG, "Graphic lies among no graphics of the drawing."),
]


@pytest.mark.parametrize("what, call, code, words", REFUSALS, ids=[r[0] for r in REFUSALS])
def test_bad_values_are_refused_and_change_nothing(w, what, call, code, words):
    before = state(w)
    with pytest.raises(gxcom.ComError) as refused:
        call(w)
    assert hex(refused.value.hresult) == hex(code)
    assert words in refused.value.description
    assert state(w) == before


def test_blocks_add_makes_the_block_of_the_graphic_given(w):
    d, g = w.d, w.g
    h = d.Graphics.AddCircleCenterAndPoint(5, 5, 0, 6, 5, 0)
    copied = d.Blocks.Add("Copied", g)
    assert (copied.Graphics.Count, copied.Graphics(0).Type, d.Graphics.Count) == (1, "GRAPHIC", 2)
    insert = gxcom.Ref()
    moved = d.Blocks.Add("Moved", h, gxcom.Missing, gxcom.Missing, gxcom.Missing, False, True, insert)
    assert (moved.Graphics.Count, moved.Graphics(0).Type) == (1, "CIRCLE")
    assert [x.Type for x in d.Graphics] == ["GRAPHIC", "INSERT"] and insert.value.Type == "INSERT"
    # Within a group, the group's child alone.
    group = d.Graphics.AddGroup("G")
    inner = group.Graphics.AddLineSingle(0, 0, 0, 3, 0, 0)
    assert d.Blocks.Add("Inner", inner).Graphics.Count == 1 and group.Graphics.Count == 1


# ---- an export that writes nothing fails -----------------------------------------------------------

def test_an_export_that_would_write_nothing_fails_both_roads(app, tmp_path):
    source = tmp_path / "flat.obj"
    source.write_text(FLAT_FACET_OBJ)
    d = app.Drawings.Open(str(source))
    assert d.Graphics.Count == 1
    words = "Nothing to export: the file would hold nothing of the 1 graphic taken"
    with pytest.raises(gxcom.ComError) as script:
        d.SaveAs(str(tmp_path / "flat.igs"))
    assert script.value.hresult == E_FAIL
    assert script.value.description.startswith(words)
    convert = subprocess.run([GXHOST, "convert", str(source), str(tmp_path / "converted.igs")],
                             env=host_env(tmp_path), capture_output=True, text=True)
    assert convert.returncode == 1 and words in convert.stderr
    assert not (tmp_path / "flat.igs").exists() and not (tmp_path / "converted.igs").exists()
    # The formats that hold the facet write it.
    d.SaveCopyAs(str(tmp_path / "flat.dgn"))
    assert app.Drawings.Open(str(tmp_path / "flat.dgn")).Graphics.Count == 1
    app.Drawings.Close()


# ---- each description says what failed -------------------------------------------------------------

def described(w, served_port):
    """(what, call, HRESULT, the description or its start) of calls that fail."""
    t = w.tmp
    (t / "adir.igs").mkdir()
    dead = free_port()
    return [
        ("a missing file", lambda: w.app.Drawings.Open(str(t / "missing.stl")),
         E_FAIL, "cannot open %s: No such file or directory" % (t / "missing.stl")),
        ("a file in a missing folder", lambda: w.app.Drawings.Open(str(t / "none" / "x.stl")),
         E_FAIL, "cannot open %s: No such file or directory" % (t / "none" / "x.stl")),
        ("a save into a missing folder", lambda: w.d.SaveAs(str(t / "none" / "x.stl")),
         E_FAIL, "cannot save %s: its folder %s does not exist" % (t / "none" / "x.stl", t / "none")),
        ("a save onto a folder", lambda: w.d.SaveAs(str(t / "adir.igs")),
         E_FAIL, "cannot save %s: Is a directory" % (t / "adir.igs")),
        ("an http 404", lambda: w.app.Drawings.Open("http://127.0.0.1:%d/nothing.stl" % served_port),
         E_FAIL, "cannot download http://127.0.0.1:%d/nothing.stl: the server answered with status 404" % served_port),
        ("a refused http port", lambda: w.app.Drawings.Open("http://127.0.0.1:%d/x.stl" % dead),
         E_FAIL, "cannot download http://127.0.0.1:%d/x.stl: 127.0.0.1:%d cannot be reached" % (dead, dead)),
        ("a refused ftp port", lambda: w.app.Drawings.Open("ftp://127.0.0.1:%d/x.stl" % dead),
         E_FAIL, "cannot download ftp://127.0.0.1:%d/x.stl: 127.0.0.1:%d cannot be reached" % (dead, dead)),
        ("an unknown host", lambda: w.app.Drawings.Open("http://nosuchhost.invalid/x.stl"),
         E_FAIL, "cannot download http://nosuchhost.invalid/x.stl: the name of nosuchhost.invalid is not known"),
        ("nan", lambda: w.d.Graphics.AddLineSingle(0, float("nan"), 0, 1, 1, 0),
         E_INVALIDARG, "One or more arguments are invalid: Y0 is no finite number (nan)."),
        ("inf", lambda: w.d.Graphics.AddArcCenterAndPoint(0, 0, 0, 1, 0, 0, 0, float("-inf")),
         E_INVALIDARG, "One or more arguments are invalid: EndAngle is no finite number (-inf)."),
        ("an infinite text height", lambda: w.d.Graphics.AddText("t", 0, 0, 0, float("inf")),
         E_INVALIDARG, "One or more arguments are invalid: Height is no finite number (inf)."),
        ("a polygon the host refuses", lambda: w.d.Graphics.AddLinePolygon(0, 0, 0, 1, 0, 0, 2),
         E_INVALIDARG, "a polygon has 3 to 1024 sides"),
        ("a named colour twice", lambda: (w.app.NamedColors.Add("Twice", 5), w.app.NamedColors.Add("Twice", 6)),
         E_FAIL, 'Internal DBAPI failure. The application has a named colour "Twice" already.'),
        ("a block name twice", lambda: (w.g.Select(), w.d.Graphics.CreateBlock("B1"), w.g.Select(),
                                        w.d.Graphics.CreateBlock("B1")),
         E_FAIL, 'Internal DBAPI failure. The drawing has a block named "B1" already.'),
        ("a reference of a block's name", lambda: (w.d.Blocks.Add("B2", w.g), w.d.Blocks.AddXRef("B2", str(t / "x"))),
         E_FAIL, 'Internal DBAPI failure. The drawing has a block named "B2" already.'),
        ("an edit finished that never began", lambda: w.d.FinishEditContent(),
         E_FAIL, "Internal DBAPI failure. No content of the drawing is being edited: StartEditContent begins an edit."),
        ("a view's edge before it shows anything", lambda: w.d.Views(0).ViewLeft,
         E_FAIL, "Internal DBAPI failure. The view shows no part of the drawing yet: ZoomToExtents gives it one."),
        ("a layer renamed to nothing", lambda: setattr(w.d.Layers("LX"), "Name", ""), E_FAIL, "An entry needs a name."),
        ("a layer renamed to a name taken", lambda: setattr(w.d.Layers("LX"), "Name", "LY"),
         E_FAIL, 'The name "LY" is taken by another entry.'),
        ("a save of a drawing never saved", lambda: w.d.Save(),
         E_UNEXPECTED, "Unexpected internal condition encountered. The drawing has no file yet: SaveAs gives it one."),
        ("a graphic ID no graphic has", lambda: w.d.Graphics.GraphicFromID(-5),
         E_UNEXPECTED, "Unexpected internal condition encountered. No graphic of the drawing has the ID -5."),
        ("a property without a name", lambda: w.g.Properties.Add(""),
         E_UNEXPECTED, "Unexpected internal condition encountered. A property needs a name."),
        ("a property added twice", lambda: w.g.Properties.Add("PenColor", 1),
         E_UNEXPECTED, 'Unexpected internal condition encountered. The graphic has a property "PenColor" already.'),
        ("an attribute added", lambda: w.g.Attributes.Add("Tag", 1),
         E_FAIL, "Method not supported. Attributes come from the block's attribute definitions"),
        ("a query cut short", lambda: w.d.Graphics.QuerySet("Name like"),
         E_INVALIDARG, "The query does not parse at its end (character 10): a text in quotes is wanted there."),
        ("a query with an unknown field", lambda: w.d.Graphics.QuerySet('Type = "A" or Colour = 1'),
         E_INVALIDARG, 'The query does not parse at character 15: a field (Type, Layer, Name, PenColor or ID)'),
        ("a query left open", lambda: w.d.Graphics.QuerySet('(Name = "x"'),
         E_INVALIDARG, 'The query does not parse at its end (character 12): ")" is wanted there.'),
        ("a number compared with like", lambda: w.d.Graphics.QuerySet("ID like 5"),
         E_INVALIDARG, "The query does not parse at character 4: \"=\" or \"<>\" (a number is not compared"),
        ("a number too large for a VARIANT", lambda: w.d.Graphics.AddLineSingle(10 ** 400, 0, 0, 1, 1, 0),
         OVERFLOW, "argument 1 of AddLineSingle: a whole number of 401 digits is too large for a VARIANT"),
        ("a value too large for a VARIANT", lambda: setattr(w.g, "Name", -10 ** 400),
         OVERFLOW, "the value of Name: a whole number of 401 digits is too large"),
        ("a library no one registered", lambda: gxcom.constants("NOPE"),
         LIB_NOT_REGISTERED, 'no type library named "NOPE" is registered in'),
        ("a ProgID no one registered", lambda: gxcom.CreateObject("NOPE.Thing"),
         CLASS_STRING, 'no class is registered as "NOPE.Thing" in'),
    ]


def test_each_failure_says_what_failed(w, tmp_path):
    served = tmp_path / "served"
    served.mkdir()
    server = subprocess.Popen([sys.executable, "-c", SERVER, str(served)], stdout=subprocess.PIPE, text=True,
                              env=host_env(tmp_path))
    try:
        port = int(server.stdout.readline())
        rows = described(w, port)
        seen = {}
        for what, call, code, words in rows:
            try:
                call()
                seen[what] = "succeeded"
            except gxcom.ComError as e:
                seen[what] = (hex(e.hresult), e.description[:len(words)])
    finally:
        server.kill()
        server.wait()
    assert seen == {what: (hex(code), words) for what, _, code, words in rows}


def test_a_save_past_the_file_size_limit_says_so(w):
    w.d.Graphics.AddPolylines(2000, [float(i % 97) for i in range(2000 * 6)], False)
    previous_signal = signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    limit = resource.getrlimit(resource.RLIMIT_FSIZE)
    failures = {}
    try:
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, limit[1]))
        for ext in ("igs", "dgn", "obj", "gxd"):
            try:
                w.d.SaveCopyAs(str(w.tmp / ("big." + ext)))
            except gxcom.ComError as e:
                failures[ext] = (e.hresult, e.description)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, limit)
        signal.signal(signal.SIGXFSZ, previous_signal)
    assert failures == {
        "igs": (E_FAIL, "Write Error: %s: File too large" % (w.tmp / "big.igs")),
        "dgn": (E_FAIL, "Write Error: %s: File too large" % (w.tmp / "big.dgn")),
        "obj": (E_FAIL, "Write Error: %s: File too large" % (w.tmp / "big.obj")),
        "gxd": (E_FAIL, "cannot save %s: a write failed: File too large" % (w.tmp / "big.gxd")),
    }


def test_an_unregistered_home_says_how_to_register(tmp_path):
    home = tmp_path / "empty"
    home.mkdir()
    run = subprocess.run(
        [sys.executable, "-c", "import gxcom\ntry:\n    gxcom.CreateObject('ZEMOGX.Application')\n"
         "except gxcom.ComError as e:\n    print(hex(e.hresult), e.description)\n"],
        env=host_env(home) | {"LD_PRELOAD": os.environ.get("LD_PRELOAD", "")}, capture_output=True, text=True)
    assert run.stdout.strip() == ('0x800401f3 no class is registered as "ZEMOGX.Application" in %s '
                                  "(gxhost register registers the modules of the module folder there)" % home)


def test_big_whole_numbers_go_as_doubles(w):
    line = w.d.Graphics.AddLineSingle(10 ** 40, 0, 0, 2 ** 40, 1, 0)
    assert (line.Vertices(0).X, line.Vertices(1).X) == (1e40, float(2 ** 40))


# ---- proxies of one COM object ---------------------------------------------------------------------

def test_proxies_hash_and_compare_by_com_identity(w):
    d = w.d
    made = [d.Graphics.AddDot(i, 0, 0) for i in range(200)]
    again = list(d.Graphics)
    assert again[0] == w.g and hash(again[0]) == hash(w.g)
    assert again[1:] == made and [hash(x) for x in again[1:]] == [hash(x) for x in made]
    assert len({hash(x) for x in made}) == len(made)  # spread, one a graphic
    held = set(made)
    assert all(x in held for x in again[1:]) and w.g not in held
    assert {x: i for i, x in enumerate(again)}[made[7]] == 8
    # One object through another interface is the same key; other objects differ.
    assert d.Graphics(0).Parent == d and d != w.g and (d == 1) is False
