"""The regenerated section line from a script: its type comes from SectionCallout.so, loaded by the
application's start, its properties answer through the module, and its views show the line in plan and
the region otherwise."""

import subprocess
import textwrap
from pathlib import Path

from conftest import GXHOST, host_env, script_lines


def test_section_line_properties_through_gxhost_script(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        g = d.Graphics.Add(11, "SectionCallout")
        p = g.Properties
        print(p.Item("$VERSION").Value, p.Item("$HEIGHT").Value, p.Item("ExplodeScale").Value)
        p.Item("ExplodeScale").Value = 2
        print(p.Item("$HEIGHT").Value, p.Item("ExplodeScale").Value)
        p.Item("$height").Value = 0
        print(p.Item("$HEIGHT").Value, p.Item("PenColor").Value)
        """))
    assert lines == ["1 10.0 1.0", "20.0 1.0", "0.0 -3"]


SECTION_VIEWS = """\
import gxcom, math, struct, sys, zlib

def png(dib, path):
    # A packed DIB (a 40-byte header, then 24-bit rows bottom-up padded to 4 bytes) as an RGB PNG.
    width, height = struct.unpack_from("<ii", dib, 4)
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in range(height):
        row = dib[40 + (height - 1 - y) * stride:][:width * 3]
        rows += b"\\0" + bytes(c for i in range(0, len(row), 3) for c in (row[i + 2], row[i + 1], row[i]))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    open(path, "wb").write(b"\\x89PNG\\r\\n\\x1a\\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows)) +
                           chunk(b"IEND", b""))

def picture(view, path):
    view.ZoomToExtents()
    view.OpenBitmapDC()
    view.Refresh()
    png(bytes(view.CloseBitmapBitsDC()), path)

app = gxcom.CreateObject("ZEMOGX.Application")
d = app.Drawings.Add()
g = d.Graphics.Add(11, "SectionCallout")      # the default line from (0,0,0) to (1,0,0)
g.Properties.Item("$SIDE").Value = 2
g.Properties.Item("$HEIGHT").Value = 10
g.Update()
print(g.Vertices.Count, [(v.X, v.Y) for v in g.Vertices])
v = d.ActiveView
v.Update = False
v.ScreenWidth, v.ScreenHeight = 160, 160
picture(v, sys.argv[1])
# From (1, -1, 1) towards the origin, z up: the view's axes are the matrix's columns.
back = [c / math.sqrt(3) for c in (1, -1, 1)]
up = [c / math.sqrt(6) for c in (-1, 1, 2)]
right = [up[1] * back[2] - up[2] * back[1], up[2] * back[0] - up[0] * back[2], up[0] * back[1] - up[1] * back[0]]
m = gxcom.CreateObject("ZEMOGX.Matrix")
m.SetEntries(right[0], up[0], back[0], 0, right[1], up[1], back[1], 0, right[2], up[2], back[2], 0, 0, 0, 0, 1)
v._Matrix = m
picture(v, sys.argv[2])
"""


def png_pixels(path):
    """The rows of an 8-bit RGB PNG without interlace (as the script writes it): lists of (r, g, b)."""
    import zlib
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        size = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8:10] == b"\x08\x02"
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    rows = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        assert row[0] == 0
        rows.append([tuple(row[1 + 3 * x:4 + 3 * x]) for x in range(width)])
    return rows


def test_section_views_script_shows_the_line_in_plan_and_the_extruded_region_in_iso(tmp_path):
    import os
    kept = Path(os.environ.get("GX_HOME", str(tmp_path))) / "section_views"
    kept.mkdir(parents=True, exist_ok=True)
    plan, iso = kept / "plan.png", kept / "iso.png"
    for picture in (plan, iso):
        if picture.exists():
            picture.unlink()
    script = tmp_path / "section_views.py"
    script.write_text(SECTION_VIEWS)
    home = tmp_path / "home"
    home.mkdir()
    run = subprocess.run([GXHOST, "script", str(script), str(plan), str(iso)], env=host_env(home),
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
    assert lines == ["5 [(0.0, 0.0), (1.0, 0.0), (1.0, -2.0), (0.0, -2.0), (0.0, 0.0)]"]

    def ink_rows(path):
        rows = png_pixels(path)
        assert len(rows) == 160 and len(rows[0]) == 160
        return [y for y, row in enumerate(rows) if any(p != (255, 255, 255) for p in row)]

    # The plan shows the line alone: one horizontal run (a row or two), not the region's rectangle.
    flat = ink_rows(plan)
    assert flat and flat[-1] - flat[0] <= 2
    # The iso view shows the region standing 10 high: ink over many rows.
    tall = ink_rows(iso)
    assert tall and tall[-1] - tall[0] > 40
