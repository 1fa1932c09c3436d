"""The Application's own members from a script: the profile, the options' coordinate style, the
defaults stacks, the BeforeExit event refusing the quit, and the profile example through
`gxhost script`."""

import os
import subprocess

import gxcom
from conftest import GXHOST, host_env


class Events:
    def __init__(self):
        self.exits = 0

    def BeforeExit(self, app, cancel):
        self.exits += 1
        cancel.value = True  # refuse to quit


def test_the_users_script(registered_home):
    app = gxcom.CreateObject("ZEMOGX.Application")
    app.PutProfileString("Script", "LastRun", "today")
    app.PutProfileInt("Script", "Count", 41)
    assert app.GetProfileString("Script", "LastRun", "") == "today"
    assert app.GetProfileInt("Script", "Count", 0) == 41
    assert app.GetProfileInt("Script", "Missing", 7) == 7

    assert app.Options.CoordinateStyle == 4096
    app.SnapModes = 0x24
    app.Options.CoordinateStyle = 8192
    assert app.Options.CoordinateStyle == 8192
    assert app.SnapModes == 0x24  # the style and the snap modes share a word without touching each other

    assert app.PushGraphicDefaults(False) == 1
    assert app.PushGraphicDefaults() == 2
    app.PopGraphicDefaults(0)
    assert app.PushVertexDefaults() == 1
    app.PopVertexDefaults()

    events = Events()
    cid = app.ConnectEvents(gxcom.Sink(events))
    app.Quit()  # refused by the sink: the application stays
    assert events.exits == 1
    assert app.GetProfileString("Script", "LastRun", "") == "today"
    app.DisconnectEvents(cid)
    app.PutProfileInt("Script", "Count", 0)
    assert events.exits == 1


def test_a_mask_without_beforeexit(registered_home):
    app = gxcom.CreateObject("ZEMOGX.Application")
    masked, refusing = Events(), Events()
    first = app.ConnectEvents(gxcom.Sink(masked), 2)  # DrawingNew only
    second = app.ConnectEvents(gxcom.Sink(refusing))
    app.Quit()
    assert (masked.exits, refusing.exits) == (0, 1)
    app.DisconnectEvents(first)
    app.DisconnectEvents(second)


def test_errors(registered_home):
    app = gxcom.CreateObject("ZEMOGX.Application")
    try:
        app.CreateObject("Nobody.Registered")
    except gxcom.ComError as e:
        assert e.hresult == 0x800401F3  # CO_E_CLASSSTRING
    else:
        raise AssertionError("an unregistered ProgID made an object")
    try:
        app.Windows.Count
    except gxcom.ComError as e:
        assert e.hresult == 0x80004001 and e.description  # E_NOTIMPL with error information
    else:
        raise AssertionError("Windows.Count answered")


def test_the_example_script(registered_home):
    script = os.path.join(os.environ["GX_SOURCE_DIR"], "examples", "profile.py")

    def run(*args):
        done = subprocess.run([GXHOST, "script", script, *args], env=host_env(registered_home),
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout.splitlines()

    first = run("Example", "Colour", "ochre")
    assert first[0].startswith("Profile: ") and first[0].endswith("zemogx.ini")
    assert first[1] == "[Example] Colour = 'ochre'"
    assert run("Example", "Colour")[1] == "[Example] Colour = 'ochre'"  # kept in the file
    assert run("--int", "Example", "Size", "12")[1] == "[Example] Size = 12"
    assert run("Example", "Unset")[1] == "[Example] Unset = ''"
