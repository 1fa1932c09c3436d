"""Tools and command bars from a script: the user's script of the tools, their properties and the
menus, inline and as the example through `gxhost script`."""

import os
import subprocess

import pytest

import gxcom
from conftest import GXHOST, host_env

PAINTER_TOOLS = ["CMD_COPYPROPERTIES", "CMD_BRUSHEDITOR", "CMD_PICKPOINT", "CMD_PICKANGLE", "CMD_PICKOFFSET",
                 "CMD_PICKANGLEOFFSET", "CMD_PICKLENGTH", "CMD_PICKSPACELENGTH", "CMD_PICKLINE", "CMD_PICKCIRCLE",
                 "CMD_PICKCPL", "CMD_PICKDASHES", "CMD_PICKFENCE", "CMD_GBPATHEDIT"]
# The module folder's tool libraries in file-name order: the console tracker, then the painter.
MODULE_TOOLS = ["CMD_ZOZOZIDRAG"] + PAINTER_TOOLS


def test_tools_properties_and_menus(registered_home, tmp_path):
    app = gxcom.CreateObject("ZEMOGX.Application")
    rows = [(t.ID, t.CommandName, t.MenuText, t.Enabled) for t in app.Tools]
    # The host's own tools, then those of the module folder's tool libraries.
    assert [r[1] for r in rows] == ["LINE", "CIRCLE", "RECTANGLE", "TEXT"] + MODULE_TOOLS
    assert rows[4][2] == "&ZOZOzi"
    assert rows[5][2] == "For&mat Painter" and rows[6][2] == "&Brush Styles"
    assert rows[0][0] + 3 == rows[3][0] and rows[0][2] == "&Line" and rows[0][3] is True
    line = app.Tools.Item("LINE")
    assert line == app.Tools.Item(0) == app.Tools(0)
    line.Properties.Add("Spacing", 2.5)
    assert line.Properties.Item("Spacing").Value == 2.5
    with pytest.raises(gxcom.ComError) as again:
        line.Properties.Add("Spacing", 1)
    assert again.value.hresult == 0x80070057  # E_INVALIDARG: the name was handed out
    assert not line.Active
    line.Activate()
    assert line.Active

    bars = app.CommandBars
    menu = bars.Item("menu")
    assert menu == bars.Item(0) and menu.Name == "Menu"
    popup = menu.Controls.Item("File")
    assert popup.Controls.Count == 2
    btn = popup.Controls.Add(102, 5001)
    assert (btn.Caption, btn.ID, btn.Index) == ("Test", 5001, 2)
    assert bars.FindControlId(102, Caption="Test") == 5001
    saved = tmp_path / "bars.txt"
    bars.Save(str(saved))
    assert '"Test"' in saved.read_text()
    with pytest.raises(gxcom.ComError):
        bars.Open(str(tmp_path / "missing.txt"))
    assert popup.Controls.Count == 3


def test_the_example_script(registered_home, tmp_path):
    script = os.path.join(os.environ["GX_SOURCE_DIR"], "examples", "tools.py")
    saved = tmp_path / "bars.txt"
    run = subprocess.run([GXHOST, "script", script, str(saved)], env=host_env(registered_home),
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].split()[1:] == ["LINE", "&Line", "True"]
    tools = 4 + len(MODULE_TOOLS)
    assert [line.split()[1] for line in lines[:tools]][4:] == MODULE_TOOLS
    assert len(lines) == tools + 2
    assert lines[tools] == "2.5"
    assert lines[tools + 1] == "5001"
    assert saved.read_text().startswith("gxbars 1\n")
