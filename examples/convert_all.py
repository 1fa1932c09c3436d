"""Converts every file of a folder to another format and prints the graphic counts of both sides.

    gxhost script examples/convert_all.py FOLDER EXTENSION

Each file the host reads is opened, saved beside itself with the extension given (which chooses the
translator) and the written file opened again to count what it holds. Files that already have that
extension are left alone. The exit status is 1 when a file could not be converted.
"""

import os
import sys

import gxcom

folder, extension = sys.argv[1], sys.argv[2].lstrip(".")
app = gxcom.CreateObject("ZEMOGX.Application")
failed = 0
for name in sorted(os.listdir(folder)):
    source = os.path.join(folder, name)
    stem, ext = os.path.splitext(name)
    if not os.path.isfile(source) or ext[1:].lower() == extension.lower():
        continue
    target = os.path.join(folder, stem + "." + extension)
    try:
        d = app.Drawings.Open(source)
        count = d.Graphics.Count
        d.SaveAs(target)
        d.Close()
        written = app.Drawings.Open(target)
        print("%s -> %s: %d graphics, %d written" % (name, os.path.basename(target), count, written.Graphics.Count))
        written.Close()
    except gxcom.ComError as e:
        failed += 1
        print("%s: %s" % (name, e.description), file=sys.stderr)
sys.exit(1 if failed else 0)
