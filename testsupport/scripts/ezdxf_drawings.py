# Drawings ezdxf writes, and ezdxf's reading of drawings.
#   make DIR VERSION...  writes DIR/VERSION.dxf for each version (R2000, R2004, ...): layers, a line
#                        type, a block with an insert of it, lines, a circle, an arc, a text, a light
#                        polyline, extended data and a dictionary of the drawing's own under the root
#   read FILE...         per file: the audit's findings (none to report or fix: "audit 0 0"), then
#                        what the drawing holds (layers, the line type GXDASH, model space, named
#                        blocks, the GXDATA dictionary), in the same words for a file of any version
import sys
import ezdxf


def make(folder, versions):
    for version in versions:
        doc = ezdxf.new(version)
        doc.layers.add("Walls", color=3)
        doc.linetypes.add("GXDASH", pattern=[0.75, 0.5, -0.25], description="Dash __ __")
        doc.appids.add("GXTEST")
        door = doc.blocks.new("DOOR", base_point=(0.5, 0))
        door.add_line((0, 0), (1, 0))
        door.add_circle((0, 0), 0.5, dxfattribs={"layer": "Walls"})
        msp = doc.modelspace()
        line = msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "Walls", "linetype": "GXDASH"})
        line.set_xdata("GXTEST", [(1000, "note"), (1070, 7)])
        msp.add_circle((3, 3), 2)
        msp.add_arc((1, 1), 4, 30, 120)
        msp.add_text("hello", dxfattribs={"height": 0.5, "insert": (2, 7)})
        msp.add_lwpolyline([(0, 0), (4, 0), (4, 3)], close=True)
        msp.add_blockref("DOOR", (5, 5), dxfattribs={"rotation": 90})
        own = doc.rootdict.get_required_dict("GXDATA")
        own.add_dict_var("NOTE", "kept")
        doc.saveas("%s/%s.dxf" % (folder, version))


def f(v):
    return "%.10g" % v


def p(v):
    return "(" + ",".join(f(c) for c in v) + ")"


def entity(e):
    t = e.dxftype()
    d = e.dxf
    s = "%s %s %s" % (t, d.layer, d.get("linetype", "BYLAYER"))
    if t == "LINE":
        s += " " + p(d.start) + p(d.end)
    elif t == "CIRCLE":
        s += " " + p(d.center) + f(d.radius)
    elif t == "ARC":
        s += " " + p(d.center) + f(d.radius) + " " + f(d.start_angle) + " " + f(d.end_angle)
    elif t == "TEXT":
        s += " %r %s %s" % (d.text, p(d.insert), f(d.height))
    elif t == "LWPOLYLINE":
        s += " %s %s" % (e.closed, " ".join(p(v) for v in e.get_points("xy")))
    elif t == "INSERT":
        s += " %s %s %s" % (d.name, p(d.insert), f(d.rotation))
    if e.has_xdata("GXTEST"):
        s += " xdata " + " ".join("%d:%s" % (c, v) for c, v in e.get_xdata("GXTEST"))
    return s


def read(files):
    for path in files:
        doc = ezdxf.readfile(path)
        audit = doc.audit()
        print("audit", len(audit.errors), len(audit.fixes))
        for finding in audit.errors + audit.fixes:
            print("finding", finding.message)
        print("layers", " ".join(sorted(l.dxf.name for l in doc.layers)))
        gxdash = doc.linetypes.get("GXDASH") if "GXDASH" in doc.linetypes else None
        if gxdash:
            print("line type GXDASH", repr(gxdash.dxf.description), " ".join(f(v) for v in gxdash.simplified_line_pattern()))
        for e in doc.modelspace():
            print(entity(e))
        for b in doc.blocks:
            # (Not the arrow blocks, "_" names, that ezdxf makes for a drawing whose styles name them.)
            if not b.name.startswith(("*", "_")):
                print("block", b.name, p(b.block.dxf.base_point), "; ".join(entity(e) for e in b))
        own = doc.rootdict.get("GXDATA")
        if own is not None:
            print("GXDATA", " ".join("%s=%s" % (k, own[k].value) for k in own.keys()))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) > 1 and sys.argv[1] == "read":
        read(sys.argv[2:])
    else:
        sys.exit("usage: ezdxf_drawings.py make DIR VERSION... | read FILE...")
