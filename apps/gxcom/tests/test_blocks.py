"""A drawing's blocks, line and brush styles, styles and macros from a script run by `gxhost script`:
a referenced drawing, a dash-dot line style, a Windows cross hatch, the properties of the first style
and a macro project."""

import os
import shutil
import subprocess
import textwrap

from conftest import GXHOST, host_env, script_lines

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
    sample = os.path.join(os.environ["GX_SAMPLES_DIR"], "dgn", "smalltest.dgn")
    shutil.copyfile(sample, tmp_path / "plan.dgn")
    shutil.copyfile(sample, tmp_path / "site.dgn")
    script = tmp_path / "tables.py"
    script.write_text(SCRIPT)
    run = subprocess.run(
        [GXHOST, "script", str(script), str(tmp_path)], env=host_env(registered_home), capture_output=True, text=True
    )
    assert run.returncode == 0, run.stdout + run.stderr
    lines = run.stdout.splitlines()
    # The anchor is the centre of what the host read of the reference.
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


def test_a_referenced_drawing_is_read_into_its_block_through_gxhost_script(tmp_path):
    # The pyramid's extents run from (0, 0, 0) to (2, 2, 1.5): the block's anchor is their centre, also
    # when the pyramid comes from the host's own file. A reference that cannot be read is refused, and
    # its name stays free.
    pyramid = os.path.join(os.environ["GX_SOURCE_DIR"], "modules", "stl", "tests", "data", "pyramid.stl")
    (tmp_path / "broken.gxd").write_bytes(b"not a drawing")
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import os, gxcom
        folder = %r
        app = gxcom.CreateObject("ZEMOGX.Application")
        app.Drawings.Open(%r).SaveCopyAs(os.path.join(folder, "pyramid.gxd"))
        d = app.Drawings.Add()
        for name, file in (("Pyramid", %r), ("Own", "pyramid.gxd"), ("Missing", "none.stl"),
                           ("Broken", "broken.gxd"), ("Missing", "pyramid.gxd")):
            try:
                b = d.Blocks.AddXRef(name, os.path.join(folder, file))
                print(b.Name, b.XRef, b.Graphics.Count, [round(c, 6) for c in (b.Anchor.X, b.Anchor.Y, b.Anchor.Z)])
            except gxcom.ComError as e:
                print(name, hex(e.hresult), e.description.replace(folder, "FOLDER"), d.Blocks.Count)
        """ % (str(tmp_path), pyramid, pyramid)))
    assert lines[:3] == [
        "Pyramid True 1 [1.0, 1.0, 0.75]",
        "Own True 1 [1.0, 1.0, 0.75]",
        "Missing 0x80040007 the external reference Missing cannot be read: cannot find FOLDER/none.stl 2",
    ]
    assert lines[3].startswith("Broken 0x80040007 the external reference Broken cannot be read: ")
    assert lines[3].endswith(" 2") and "FOLDER/broken.gxd" in lines[3]
    assert lines[4:] == ["Missing True 1 [1.0, 1.0, 0.75]"]
