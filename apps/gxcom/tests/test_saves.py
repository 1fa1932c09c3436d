"""Saving from a script run by `gxhost script`: a refused or failed save leaves the file it was to
replace as it was, and the application's events tell a connected sink of saves (which it may refuse),
redraws and the active drawing."""

import os
import subprocess

from conftest import GXHOST, host_env

FACET = b"solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 3 0\nendloop\nendfacet\nendsolid t\n"

REFUSED = r'''
import os, sys
import gxcom
folder = sys.argv[1]
part = os.path.join(folder, "part.stl")
copy = os.path.join(folder, "copy.stl")
app = gxcom.CreateObject("ZEMOGX.Application")
d = app.Drawings.Open(part)
d.Graphics.Clear()
for call in ("d.Save()", "d.SaveAs(part)", "d.SaveCopyAs(part)", "d.SaveCopyAs(copy)"):
    try:
        eval(call)
        print(call, "saved")
    except gxcom.ComError as e:
        print(call, hex(e.hresult), e.description)
    print(d.Saved, d.Name == part, sorted(os.listdir(folder)))
whole = app.Drawings.Open(part)
whole.SaveCopyAs(copy)
print(sorted(os.listdir(folder)))
'''


def run(script, home, folder):
    path = folder.parent / "script.py"
    path.write_text(script)
    run = subprocess.run([GXHOST, "script", str(path), str(folder)], env=host_env(home), capture_output=True,
                         text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    return run.stdout.splitlines()


def test_a_refused_save_keeps_the_file(registered_home, tmp_path):
    folder = tmp_path / "parts"
    folder.mkdir()
    (folder / "part.stl").write_bytes(FACET)
    (folder / "copy.stl").write_bytes(b"kept")
    lines = run(REFUSED, registered_home, folder)
    files = "['copy.stl', 'part.stl']"
    calls = ("d.Save()", "d.SaveAs(part)", "d.SaveCopyAs(part)", "d.SaveCopyAs(copy)")
    # Each refused with the translator's reason; the drawing still modified, its name kept.
    assert lines[:-1] == [
        line for call in calls for line in (f"{call} 0x80004005 No solid objects found", f"False True {files}")
    ]
    # Neither file changed; a save that succeeds replaces the file whole, leaving nothing beside it.
    assert (folder / "part.stl").read_bytes() == FACET
    assert lines[-1] == files
    assert (folder / "copy.stl").read_bytes() not in (b"kept", b"")


EVENTS = r'''
import os, sys
import gxcom
folder = sys.argv[1]
app = gxcom.CreateObject("ZEMOGX.Application")

class Events:
    refuse = False
    def DrawingBeforeSave(self, drawing, save_as, cancel):
        print("DrawingBeforeSave", os.path.basename(drawing.Name), save_as.value)
        cancel.value = self.refuse
    def DrawingAfterSave(self, drawing):
        print("DrawingAfterSave", os.path.basename(drawing.Name))
    def ViewBeforeRedraw(self, drawing, view):
        print("ViewBeforeRedraw", view.ScreenWidth)
    def ViewAfterRedraw(self, drawing, view):
        print("ViewAfterRedraw", view.ScreenWidth)
    def DrawingActivate(self, drawing):
        print("DrawingActivate", drawing.Name)
    def DrawingDeactivate(self, drawing):
        print("DrawingDeactivate", drawing.Name)

events = Events()
d = app.Drawings.Add()
d.Graphics.AddLineSingle(0, 0, 0, 4, 3, 0)
cid = app.ConnectEvents(gxcom.Sink(events))
plan = os.path.join(folder, "plan.obj")
d.SaveAs(plan)
d.Graphics.AddLineSingle(0, 0, 0, 1, 1, 0)
d.Save()
events.refuse = True
d.Graphics.AddLineSingle(0, 0, 0, 2, 1, 0)
for call in ("d.Save()", "d.SaveCopyAs(os.path.join(folder, 'other.obj'))", "d.Close(True)"):
    try:
        eval(call)
        print(call, "done")
    except gxcom.ComError as e:
        print(call, hex(e.hresult), e.description.replace(folder, "FOLDER"))
print(d.Saved, sorted(os.listdir(folder)))
view = d.ActiveView
view.Update = False
view.ScreenWidth, view.ScreenHeight = 120, 80
view.Update = True
view.OpenBitmapDC()
view.Refresh()
view.CloseBitmapBitsDC()
e = app.Drawings.Add()
app.DisconnectEvents(cid)
'''


def test_save_redraw_and_activation_events(registered_home, tmp_path):
    folder = tmp_path / "plans"
    folder.mkdir()
    lines = run(EVENTS, registered_home, folder)
    assert lines == [
        "DrawingBeforeSave Drawing1 True",  # SaveAs: a new name
        "DrawingAfterSave plan.obj",
        "DrawingBeforeSave plan.obj False",
        "DrawingAfterSave plan.obj",
        # refused by the sink: nothing written, the failure said, the modified drawing kept open
        "DrawingBeforeSave plan.obj False",
        "d.Save() 0x80004004 the save of FOLDER/plan.obj was cancelled",
        "DrawingBeforeSave plan.obj True",
        "d.SaveCopyAs(os.path.join(folder, 'other.obj')) 0x80004004 the save of FOLDER/other.obj was cancelled",
        "DrawingBeforeSave plan.obj False",
        "d.Close(True) 0x80004004 the save of FOLDER/plan.obj was cancelled",
        "False ['plan.obj']",
        "ViewBeforeRedraw 120.0",
        "ViewAfterRedraw 120.0",
        # a new drawing becomes the active one
        f"DrawingDeactivate {folder}/plan.obj",
        "DrawingActivate Drawing2",
    ]
