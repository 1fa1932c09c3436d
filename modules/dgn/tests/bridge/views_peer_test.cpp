// Views and reference attachments saved as DXF and read by ezdxf: the VIEW records, the active
// viewport and the external-reference blocks with their INSERTs, audited with nothing to fix. A
// missing peer skips locally and fails under CI=true.
#include "peerfixture.h"

namespace bridge_views_peer_test {

using namespace bridgetest;

const char* const kViewsScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
f = lambda v: " ".join("%.6f" % (x + 0.0) for x in v)
for v in sorted(doc.views, key=lambda v: v.dxf.name):
    d = v.dxf
    print("VIEW", d.name, f(tuple(d.center)[:2]), "%.6f %.6f" % (d.height, d.width), f(d.direction), f(d.target))
for p in doc.viewports.get("*ACTIVE"):
    d = p.dxf
    print("VPORT", f(tuple(d.lower_left)[:2]), f(tuple(d.upper_right)[:2]), f(d.target), f(d.direction), "%.6f %.6f" % (d.height, d.aspect_ratio))
for b in doc.blocks:
    if b.block.dxf.flags & 4:
        print("XREF", b.name, b.block.dxf.flags, len(b))
for e in doc.modelspace():
    d = e.dxf
    print(e.dxftype(), d.name, f(d.insert), f((d.xscale, d.yscale, d.zscale)), "%.6f" % d.rotation, f(d.extrusion))
)PY";

using BridgeViewPeers = BridgePeer;

TEST_F(BridgeViewPeers, EzdxfReadsTheViewsTheActiveViewportAndTheExternalReferences) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    Dgn8::DesignBuilder b;
    Dgn8::ViewEntry top;
    top.number = 0;
    top.origin = {10, 20, 0};
    top.dx = 100;
    top.dy = 50;
    top.right = 640;
    top.bottom = 480;
    Dgn8::ViewEntry other = top;
    other.number = 2;
    other.dx = 30;
    b.ViewGroup("Model", {top, other});
    Dgn8::ReferenceValues site;
    site.number = 3;
    site.logicalName = "Site";
    site.fileName = "/designs/site.dgn";
    site.origin = {1, 2, 0};
    site.scale = 2;
    b.Reference(site).Reference(site);
    const std::vector<std::string> lines = RunPython(kViewsScript, Save(b.Build(), "views.dxf"));
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "audit 0 0",
                  "VIEW Model (1) 60.000000 45.000000 50.000000 100.000000 0.000000 0.000000 1.000000 "
                  "0.000000 0.000000 0.000000",
                  "VIEW Model (3) 25.000000 45.000000 50.000000 30.000000 0.000000 0.000000 1.000000 "
                  "0.000000 0.000000 0.000000",
                  "VPORT 0.000000 0.000000 1.000000 1.000000 60.000000 45.000000 0.000000 0.000000 "
                  "0.000000 1.000000 50.000000 2.000000",
                  "XREF Site 68 0",
                  "INSERT Site 1.000000 2.000000 0.000000 2.000000 2.000000 2.000000 0.000000 0.000000 "
                  "0.000000 1.000000",
                  "INSERT Site 1.000000 2.000000 0.000000 2.000000 2.000000 2.000000 0.000000 0.000000 "
                  "0.000000 1.000000",
              }));
}

} // namespace bridge_views_peer_test
