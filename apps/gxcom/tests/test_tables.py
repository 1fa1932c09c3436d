"""The Application's tables from a script: properties read and put by public name, the filters of the
module folder as `gxhost formats` lists them, named colours, regeneration methods, and the example
script through `gxhost script`."""

import os
import subprocess

import gxcom
from conftest import GXHOST, host_env


def formats(home):
    """(identifier, extension, capability) of each translator `gxhost formats` lists."""
    out = subprocess.run([GXHOST, "formats"], env=host_env(home), check=True, capture_output=True,
                         text=True).stdout.splitlines()
    header = next((i for i, line in enumerate(out) if line.strip().startswith("EXT ")), None)
    if header is None:
        return set()
    columns = {name: out[header].index(name) for name in ("EXT", "DESCRIPTION", "IDENTIFIER", "IMPORT",
                                                           "EXPORT", "FILE")}

    def cell(line, name, following):
        return line[columns[name]:columns[following]].strip()

    rows = set()
    for line in out[header + 1:]:
        reads = cell(line, "IMPORT", "EXPORT") == "yes"
        writes = cell(line, "EXPORT", "FILE") == "yes"
        rows.add((cell(line, "IDENTIFIER", "IMPORT"), cell(line, "EXT", "DESCRIPTION"),
                  2 if reads and writes else 0 if reads else 1))
    return rows


def test_the_users_script(registered_home):
    app = gxcom.CreateObject("ZEMOGX.Application")

    p = app.Properties("TextSize")
    assert (p.Name, p.Value, p.Type) == ("TextSize", 0.2, 5)  # the settings document's default
    p.Value = "2.5"  # converted to the host type
    assert app.Properties("$TEXTSIZE").Value == 2.5
    assert app.Properties("PenStyle").Name == "LineType"
    assert app.Properties("ExtentsMax").Value == [12.0, 9.0, 0.0]

    filters = {(f.Name, f.Extension, f.Capability) for f in app.Filters}
    assert filters == formats(registered_home)
    assert all(f.FilterString == f"{f.Description} (*.{f.Extension})|*.{f.Extension}|" for f in app.Filters)

    c = app.NamedColors.Add("Ochre", 0x2277CC)
    assert (c.Red, c.Green, c.Blue) == (0xCC / 255, 0x77 / 255, 0x22 / 255)
    c.Hue = 0.5
    assert hex(c.Color) == "0xcccc21"
    assert app.NamedColors("Ochre").Color == c.Color
    assert [n.Name for n in app.NamedColors][-1] == "Ochre"

    methods = [(m.Name, m.Type) for m in app.RegenMethods]
    assert ("KVW30CURVE", 0) in methods
    assert len(methods) == app.RegenMethods.Count


def test_errors_of_the_tables(registered_home):
    app = gxcom.CreateObject("ZEMOGX.Application")
    for bad, hresult in (("NoSuchSetting", 0x8002000B), (2.0, 0x80020005), (-1, 0x8002000B)):
        try:
            app.Properties(bad)
        except gxcom.ComError as e:
            assert e.hresult == hresult, bad
        else:
            raise AssertionError(f"Item({bad!r}) answered")
    red = app.NamedColors("Red")
    try:
        red.Color = -1
    except gxcom.ComError as e:
        # E_INVALIDARG without a report of the member: the system's text of the code
        assert (e.hresult, e.description) == (0x80070057, "The parameter is incorrect.")
    else:
        raise AssertionError("a negative colour was taken")


def test_the_example_script(registered_home):
    script = os.path.join(os.environ["GX_SOURCE_DIR"], "examples", "settings.py")
    run = subprocess.run([GXHOST, "script", script, "TextSize", "Layer", "Nothing"], env=host_env(registered_home),
                         capture_output=True, text=True)
    assert run.returncode == 1, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0] == "Filters:"
    assert len([line for line in lines if line.startswith("  ")]) == len(formats(registered_home))
    assert lines[-2:] == ["TextSize = 0.2", "Layer = '0'"]
    assert run.stderr.strip() == "Nothing: Element requested was not found in collection."
