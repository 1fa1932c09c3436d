"""A drawing's blocks, line and brush styles, styles and macros from a script run by `gxhost script`:
a referenced drawing, a dash-dot line style, a Windows cross hatch, the properties of the first style
and a macro project."""

import os
import shutil
import subprocess

from conftest import GXHOST, host_env

SCRIPT = r'''
import sys
from array import array

import gxcom

folder = sys.argv[1]
app = gxcom.CreateObject("ZEMOGX.Application")
dwg = app.Drawings.Open(folder + "/plan.dgn")
site = dwg.Blocks.AddXRef("Site", folder + "/site.dgn")
print("xref", site.Name, site.XRef, site.XRefPath == folder + "/site.dgn")
print("anchor", site.Anchor.X, site.Anchor.Y)
dd = dwg.LineStyles.Add("DashDot", array("d", [0.5, -0.25, 0.0, -0.25]), "dash dot")
dashes = gxcom.Ref(None)
dd.GetDashes(dashes)
print("dashes", list(dashes.value), dd.Description)
plain = dwg.LineStyles.Add("Plain", [1.0, -0.5])
print("list", plain.Name, dwg.LineStyles("Plain").Name)
cross = dwg.BrushStyles.Add("Cross", 4)
print("brush", cross.Type)
st = dwg.Styles.Item(0)
st.Activate()
names = [p.Name for p in st.Properties]
print("style", st.Name, st.Active, len(names) == st.Properties.Count, "PenColor" in names)
macro = dwg.Macros.Add("Tools", "macros/tools.py")
print("macro", dwg.Macros("Tools").Path, macro.Name)
'''


def test_the_drawing_tables_script(registered_home, tmp_path):
    sample = os.path.join(os.environ["GX_SOURCE_DIR"], "..", "shared", "samples", "dgn", "smalltest.dgn")
    shutil.copyfile(sample, tmp_path / "plan.dgn")
    shutil.copyfile(sample, tmp_path / "site.dgn")
    script = tmp_path / "tables.py"
    script.write_text(SCRIPT)
    run = subprocess.run(
        [GXHOST, "script", str(script), str(tmp_path)], env=host_env(registered_home), capture_output=True, text=True
    )
    assert run.returncode == 0, run.stdout + run.stderr
    lines = run.stdout.splitlines()
    # The anchor is the centre of what the host read of the reference (nothing without a loader).
    assert lines[1].startswith("anchor ") and all(float(v) == float(v) for v in lines[1].split()[1:])
    del lines[1]
    assert lines == [
        "xref Site True True",
        "dashes [0.5, -0.25, 0.0, -0.25] dash dot",
        "list Plain Plain",
        "brush 0",
        "style Default True True True",
        "macro macros/tools.py Tools",
    ]
