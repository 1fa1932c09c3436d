"""A drawing's Graphics and GraphicSets from a script, through `gxhost script` as a user runs one."""

import textwrap

from conftest import script_lines


def test_graphics_and_sets_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        gs = d.Graphics
        for name in ("wall", "door", "wall"):
            gs.Add(11).Name = name
        walls = d.GraphicSets.Add("walls")
        for g in gs:
            if g.Name == "wall": walls.AddGraphic(g)
        walls.Select()
        print(d.GraphicSets("WALLS").Count, gs("DOOR").Index)
        print([g.Selected for g in gs])
        removed = gs.Remove(0); print(gs.Count, removed.Name)
        try:
            gs.Item(1.0)
        except gxcom.ComError as e:
            print(hex(e.hresult), e.description)
        temporary = d.GraphicSets.Add("t", True); print(d.GraphicSets.Count)
        del temporary; print(d.GraphicSets.Count)
        try:
            d.GraphicSets(5)
        except gxcom.ComError as e:
            print(hex(e.hresult), e.description)
        gs.Clear(); print(gs.Count, walls.Count)
        """))
    assert lines == [
        "2 1",
        "[True, False, True]",
        "2 wall",
        "0x80020005 Input parameter type mismatch.",
        "2",
        "1",
        "0x8002000b Element requested was not found in collection.",
        "0 2",
    ]
