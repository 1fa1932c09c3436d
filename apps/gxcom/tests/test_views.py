"""A view of a drawing rendered to an image without a window, by a script run through `gxhost script`:
a packed DIB made a .bmp file, and a metafile made a placeable .wmf file, read back by peers."""

import os
import shutil
import struct
import subprocess
import textwrap

import pytest

from conftest import GXHOST, host_env

# One flat triangle: three segments, x 0 ... 10 and y 0 ... 5 in a 200 x 120 view.
TRIANGLE = ((0, 0, 0), (10, 0, 0), (0, 5, 0))

SCRIPT = """\
import gxcom, struct, sys

def bmp_file_header(dib_size):
    return b"BM" + struct.pack("<IHHI", 14 + dib_size, 0, 0, 14 + 40)

app = gxcom.CreateObject("ZEMOGX.Application")
dwg = app.Drawings.Open(sys.argv[1])
v = dwg.ActiveView
v.Update = False
v.ScreenWidth, v.ScreenHeight = 200, 120
v.ZoomToExtents()
print("update", v.Update, v.ScreenWidth, v.ScreenHeight)
v.OpenBitmapDC()
v.Refresh()
dib = bytes(v.CloseBitmapBitsDC())
open(sys.argv[2] + ".bmp", "wb").write(bmp_file_header(len(dib)) + dib)
v.OpenMetafileDC(); v.Refresh()
open(sys.argv[2] + ".wmf", "wb").write(bytes(v.CloseMetafileBitsDC()))
for x, y in ((5, 0), (0, 2.5), (5, 2.5), (2, 2)):
    sx, sy = gxcom.Ref(0.0), gxcom.Ref(0.0)
    v.ViewToScreen(x, y, sx, sy)
    print("at", int(sx.value), int(sy.value))
"""


def peer_missing(what):
    if os.environ.get("CI") == "true":
        pytest.fail(what + " is missing")
    pytest.skip(what + " is missing")


def placeable(wmf, width, height):
    """The 22-byte head of a placeable metafile: key, handle, bounding box, units per inch, checksum."""
    words = struct.unpack("<10H", struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0))
    checksum = 0
    for w in words:
        checksum ^= w
    return struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0, checksum) + wmf


def records(wmf):
    at = 18
    while at + 6 <= len(wmf):
        size, function = struct.unpack_from("<IH", wmf, at)
        yield function, wmf[at + 6:at + 2 * size]
        if size < 3:
            break
        at += 2 * size


def test_a_script_renders_a_view_to_a_bitmap_and_a_metafile(tmp_path):
    stl = tmp_path / "plan.stl"
    stl.write_text("solid t\nfacet normal 0 0 1\nouter loop\n" +
                   "".join("vertex %g %g %g\n" % p for p in TRIANGLE) + "endloop\nendfacet\nendsolid t\n")
    script = tmp_path / "render.py"
    script.write_text(SCRIPT)
    home = tmp_path / "home"
    home.mkdir()
    out = tmp_path / "plan"
    run = subprocess.run([GXHOST, "script", str(script), str(stl), str(out)], env=host_env(home),
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
    assert lines[0] == "update True 200.0 120.0"
    at = [tuple(int(n) for n in line.split()[1:]) for line in lines[1:]]

    bmp = (out.with_suffix(".bmp")).read_bytes()
    assert bmp[:2] == b"BM" and struct.unpack_from("<I", bmp, 2)[0] == len(bmp)
    width, height, planes, bits = struct.unpack_from("<iiHH", bmp, 18)
    assert (width, height, bits) == (200, 120, 24)
    stride = (width * 3 + 3) & ~3

    def pixel(x, y):  # bottom-up rows
        p = 54 + (height - 1 - y) * stride + 3 * x
        return tuple(bmp[p:p + 3])

    ink = [(x, y) for y in range(height) for x in range(width) if pixel(x, y) != (255, 255, 255)]
    assert ink
    # The triangle's two straight edges lie on the row and column ViewToScreen gives; inside is white.
    (bx, by), (lx, ly), _, (ix, iy) = at
    assert pixel(bx, by) != (255, 255, 255)
    assert pixel(lx, ly) != (255, 255, 255)
    assert pixel(ix, iy) == (255, 255, 255)

    wmf = out.with_suffix(".wmf").read_bytes()
    assert struct.unpack_from("<HHH", wmf, 0) == (1, 9, 0x300)
    assert struct.unpack_from("<I", wmf, 6)[0] * 2 == len(wmf)
    segments = 0
    for function, params in records(wmf):
        if function in (0x0325, 0x0324):  # polyline, polygon
            n = struct.unpack_from("<h", params)[0]
            segments += n - 1 if function == 0x0325 else n
    assert segments == 3

    # Peers: Pillow reads the bitmap as the script wrote it; wmf2svg draws the metafile.
    try:
        from PIL import Image
    except ImportError:
        Image = None
    if Image is None:
        peer_missing("python3-pil")
    else:
        with Image.open(out.with_suffix(".bmp")) as image:
            assert image.size == (200, 120)
            rgb = image.convert("RGB")
            assert all(rgb.getpixel((x, y)) == pixel(x, y)[::-1] for y in range(0, 120, 7) for x in range(0, 200, 3))
    wmf2svg = shutil.which("wmf2svg")
    if not wmf2svg:
        peer_missing("wmf2svg (libwmf-bin)")
    placed = tmp_path / "plan_placeable.wmf"
    placed.write_bytes(placeable(wmf, 200, 120))
    svg = subprocess.run([wmf2svg, str(placed)], capture_output=True, text=True)
    assert svg.returncode == 0, svg.stderr
    text = svg.stdout
    assert text.count("<line") + text.count("<polyline") + text.count("<polygon") >= 1
