// Solids, surfaces and cones saved as DXF and read by ezdxf: the wireframe converter's blocks (solid
// mode 0) pass ezdxf's audit with the blocks, INSERTs, LINEs and ELLIPSEs the converter draws; the
// sample's two solids become ACIS bodies (solid mode 1) that ezdxf's ACIS reader loads, and
// wireframe blocks that pass the audit. A missing ezdxf skips locally and fails under CI=true.
#include "solidfixture.h"

#include "convert/acisfixture.h"
#include "peerfixture.h"

#include "commandtest.h"
#include "v7feed/v7feed.h"

#include <cmath>
#include <numbers>

namespace bridge_solids_peer_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::Point3D;

constexpr double kPi = std::numbers::pi;

// The audit, then each entity of model space and of the blocks it inserts (nested ones too): its
// type, and for an INSERT its block's name ("blkhdr" for the converters' own blocks), for a 3DSOLID
// the faces of each ACIS body and its layer.
const char* const kEzdxfScript = R"PY(
import sys, ezdxf
from ezdxf.acis import api
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for e in a.errors + a.fixes: print("finding", e.message)
name = lambda n: "blkhdr" if n.startswith("blkhdr_") else n
def walk(entities, depth):
    for e in entities:
        t = e.dxftype()
        if t == "INSERT":
            print("  " * depth + "INSERT " + name(e.dxf.name))
            walk(doc.blocks.get(e.dxf.name), depth + 1)
        elif t == "3DSOLID":
            print("  " * depth + "3DSOLID " + e.dxf.layer + " faces " +
                  " ".join(str(len(list(f for l in b.lumps() for s in l.shells() for f in s.faces())))
                           for b in api.load(e.acis_data)))
        else:
            print("  " * depth + t)
walk(doc.modelspace(), 0)
)PY";

class BridgeSolidPeers : public BridgePeer {
protected:
    // Model 0 of the design converted in solid mode `mode`, saved as DXF, listed by ezdxf.
    std::vector<std::string> Listed(const std::shared_ptr<Dgn8::Design>& design, int mode) {
        RecordingTuner caller;
        caller.answers["GetSolidMode"] = mode;
        const std::string path = Save(design, "solids.dxf", &caller);
        EXPECT_TRUE(caller.errors.empty());
        return RunPython(kEzdxfScript, path);
    }
};

TEST_F(BridgeSolidPeers, WireframeBlocksPassEzdxfsAudit) {
    if (!acisfixture::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    DesignBuilder b;
    // A solid of projection between two squares.
    b.Begin3DObject(19, 0, 1).Vertices(6, solidtest::Square(0)).Vertices(6, solidtest::Square(4));
    for (size_t i = 0; i < 4; ++i) {
        const Point3D p = solidtest::Square(0)[i];
        b.Line(p, {p.x, p.y, 4}).Class(4);
    }
    b.End().Id(60);
    // A surface of revolution of a segment a quarter turn about Z.
    b.Begin3DObject(18, 8, 1).Line({3, 0, 0}, {3, 0, 2}).Line({0, 3, 0}, {0, 3, 2});
    b.Arc({0, 0, 0}, 3, 3, 0, kPi / 2).Class(4).End().Id(61);
    // A cone and a bilinear B-spline surface.
    Dgn8::ConeValues cone;
    cone.firstCenter = {10, 0, 0};
    cone.secondCenter = {10, 0, 5};
    cone.firstRadius = 2;
    cone.secondRadius = 1;
    b.Cone(cone).Id(62);
    Dgn8::BSplineSurfaceData surface;
    surface.orderU = surface.orderV = 2;
    surface.poleCountU = surface.poleCountV = 2;
    surface.poles = {{20, 0, 0}, {20, 4, 0}, {24, 0, 1}, {24, 4, 1}};
    b.BSplineSurface(surface).Id(63);
    const std::vector<std::string> listed = Listed(b.Build(), 0);
    std::vector<std::string> expected = {"audit 0 0", "INSERT Solid(60)", "  INSERT blkhdr"};
    expected.insert(expected.end(), 12, "    LINE"); // both squares and the four rules
    // The profile at both angles and the arcs its ends turn on; the cone's circles and four sides, in
    // model space as the surface's isolines are.
    expected.insert(expected.end(), {"INSERT Surface(61)", "  INSERT blkhdr", "    ELLIPSE", "    ELLIPSE",
                                     "    LINE", "    LINE", "INSERT blkhdr", "  ELLIPSE", "  ELLIPSE"});
    expected.insert(expected.end(), 4, "  LINE");
    expected.insert(expected.end(), {"INSERT blkhdr"});
    size_t isolines = 0;
    for (size_t i = expected.size(); i < listed.size() && listed[i].rfind("  ", 0) == 0; ++i)
        ++isolines;
    EXPECT_GT(isolines, 0u);
    ASSERT_GE(listed.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(listed.begin(),
                                       listed.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_EQ(listed.size(), expected.size() + isolines);
}

// With the modeller a cone is an ACIS body: its two circular faces and its side.
TEST_F(BridgeSolidPeers, ConesAreAcisBodies) {
    if (!acisfixture::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    Dgn8::ConeValues cone;
    cone.firstCenter = {10, 0, 0};
    cone.secondCenter = {10, 0, 5};
    cone.firstRadius = 2;
    cone.secondRadius = 1;
    DesignBuilder b;
    b.TableLevel(4, "Cones").Cone(cone).Level(4);
    EXPECT_EQ(Listed(b.Build(), 1), (std::vector<std::string>{"audit 0 0", "3DSOLID Cones faces 3"}));
}

// dgnlib_e4.dgn holds two solids of projection between two squares.
TEST_F(BridgeSolidPeers, TheSampleSolidsAreAcisBodiesOrWireframeBlocks) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/dgnlib_e4.dgn";
    REQUIRE_SAMPLE(sample);
    if (!acisfixture::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    std::shared_ptr<Dgn8::Design> design;
    ASSERT_EQ(Dgn8::ReadV7Design(sample, design), 0u);
    EXPECT_EQ(Listed(design, 1), (std::vector<std::string>{"audit 0 0", "3DSOLID Unnamed Level 10 faces 6",
                                                           "3DSOLID Unnamed Level 10 faces 6"}));
    std::vector<std::string> blocks = Listed(design, 0);
    std::vector<std::string> expected = {"audit 0 0"};
    for (const char* solid : {"INSERT Solid(19264)", "INSERT Solid(20604)"}) { // ids: file offsets
        expected.insert(expected.end(), {solid, "  INSERT blkhdr"});
        expected.insert(expected.end(), 12, "    LINE");
    }
    EXPECT_EQ(blocks, expected);
}

} // namespace bridge_solids_peer_test
