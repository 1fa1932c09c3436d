"""A script organises a drawing by layers through `gxhost script`: it draws on a layer, selects the
layer's graphics, gathers layers in a set that the active view then shows, and deletes layers (the
special ones refuse)."""

from conftest import script_lines

SCRIPT = """\
import gxcom
app = gxcom.CreateObject("ZEMOGX.Application")
dwg = app.Drawings.Add()
walls = dwg.Layers.Add("Walls", Color=0x0000FF, LineStyle=0.35)
walls.AddLineSingle(0, 0, 0, 100, 0, 0)
walls.AddCircleCenterAndPoint(50, 50, 0, 60, 50, 0)
walls.AddText("Wall A", 10, 5, 0, 2.5)
print(walls.Count, [g.Name for g in walls])
print(walls.Color, walls.Width, dwg.Graphics.Count)
walls.Select()
print(dwg.Selection.Count, all(g.Selected for g in walls))
notes = dwg.Layers.Add("Notes", Visible=False)
notes.AddDot(1, 1, 0)
s = dwg.LayersSets.Add("Structure")
s.AddLayer("Walls")
s.Activate()                      # the active view shows the set
print(s.Count, s(0).Name, dwg.ActiveView.LayersSetID == s.ID)
try:
    dwg.LayersSets.Add("Structure")
except gxcom.ComError as e:
    print(hex(e.hresult & 0xFFFFFFFF))
for special in (dwg.Layers._ObjectFromID(1), dwg.Layers.Add("$constraints")):
    try:
        special.Delete()
    except gxcom.ComError as e:
        print("refused", e.description)
walls.Delete()
print(walls._TableEntryID, s.Count, dwg.Graphics.Count, [g.Layer.Name for g in dwg.Graphics][:1])
"""


def test_a_script_draws_on_layers_and_shows_a_set(tmp_path):
    assert script_lines(tmp_path, SCRIPT) == [
        "3 ['', '', 'Wall A']",               # two unnamed shapes and the text
        "255 0.35 3",
        "3 True",
        "1 Walls True",                        # the active view shows the set
        "0x80070057",                          # a set of that name is there already
        "refused The object cannot be deleted because other objects have references to it.",
        "refused The object cannot be deleted because other objects have references to it.",
        "0 0 4 ['0']",                         # Walls gone: unbound, out of the set, its graphics on layer 1
    ]
