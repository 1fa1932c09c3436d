// DGN solids on the import road (DGNREAD, the DGN library's V7 reader, the bridge and the host's DWG
// translator): without the host's 3D modeller the tuner answers solid mode 0 and the sample's two
// solids arrive as wireframe blocks inserted into model space; with it they become 3DSOLIDs, which the
// host's DWG translator restores into the modeller as solid graphics.
#include "dgnhostfixture.h"
#include "commandtest.h"
#include "v7fixture.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"
#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffcurve.h"
#include "v7/isffstream.h"

#include <coredb.h>
#include <coredb/geometry.h>
#include <hostapp.h>
#include <modeler3d.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace solidimport_test {

class SolidImport : public DgnHostTest {
protected:
    // What a file holds at its top level: the solids' components (type, class, points) and the
    // number of facets and of lines.
    struct Written {
        std::vector<std::string> solids;
        int facets = 0;
        int edges = 0; // lines and line strings
    };
    // The drawing written as DGN (`name` in the test's folder), and what the file holds.
    Written Write(const char* name) {
        const std::string path = File(name);
        EXPECT_EQ(Module().Write(path.c_str(), 0, DrawingGetModelRoot(d_), d_, app_, 1), 0);
        Written w;
        CIsffStream in;
        CDgnLoader loader;
        EXPECT_EQ(in.Open(path.c_str()), 1);
        loader.Load(in);
        for (const CIsffNode& node : loader.GetElements()) {
            const CRecHeader* e = node.GetElement();
            if (e->GetType() == 6 && !e->IsComplex()) ++w.facets;
            if ((e->GetType() == 3 || e->GetType() == 4) && !e->IsComplex()) ++w.edges;
            if (e->GetType() != 19 || !node.GetChildren()) continue;
            const auto* header = static_cast<const CIsffSurface3D*>(e);
            std::string solid = "surface " + std::to_string(header->GetSurfaceType()) + " boundary " +
                                std::to_string(header->GetBoundaryCount()) + ":";
            for (const CIsffNode& child : *node.GetChildren()) {
                const auto* c = static_cast<const CIsffShape*>(child.GetElement());
                solid += " " + std::to_string(c->GetType()) + "/" + std::to_string(c->GetClass());
                if (c->GetProperties() & 0x8000) solid += "/hole";
                for (int i = 0; i < c->GetVertexCount(); ++i) {
                    const CVertex v = c->GetVertex(i);
                    char p[80];
                    std::snprintf(p, sizeof p, " (%.6g %.6g %.6g)", v.GetX(), v.GetY(), v.GetZ());
                    solid += p;
                }
            }
            w.solids.push_back(solid);
        }
        return w;
    }
    void SetUp() override {
        DgnHostTest::SetUp();
        TkResetCounters();
    }
    void TearDown() override {
        HostSet3DModelerAvailable(true);
        DgnHostTest::TearDown();
    }
    std::vector<std::string> BlockNames() const {
        std::vector<std::string> names;
        TableStruct* blocks = BlocksFromDrawing(d_);
        char name[260];
        HostPosition pos = 0;
        for (TableEntry e = TableEntryFirst(blocks, &pos); e != 0; e = TableEntryNext(blocks, &pos))
            if (TableEntryGetName(blocks, e, name, sizeof name) > 0) names.emplace_back(name);
        return names;
    }

};

TEST_F(SolidImport, WithoutTheModellerTheSampleSolidsBecomeBlocks) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/dgnlib_e4.dgn";
    REQUIRE_SAMPLE(sample);
    HostSet3DModelerAvailable(false);
    ASSERT_EQ(Read(sample), 1);
    const std::vector<GraphicStruct*> inserts = ModelGraphics(GRAPHIC_KIND_INSERT);
    EXPECT_EQ(inserts.size(), 2u);
    // Nothing beside them: the holder of the design's header is data beside the graphics.
    EXPECT_EQ(ModelGraphics().size(), 2u);
    HostPosition at = 0;
    GraphicStruct* holder = GraphicFirst(DrawingGetModelRoot(d_), &at, 0, GRAPHIC_CHILD_DATA);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(GraphicRecKind(holder), GRAPHIC_KIND_EED);
    std::vector<std::string> solids;
    for (const std::string& name : BlockNames())
        if (name.rfind("Solid(", 0) == 0) solids.push_back(name);
    EXPECT_EQ(solids, (std::vector<std::string>{"Solid(19264)", "Solid(20604)"}));

    // With the modeller the solids are 3DSOLIDs, which the DWG translator makes solid graphics of: two
    // cubes of side 0.1, one on the other.
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    HostSet3DModelerAvailable(true);
    ASSERT_EQ(Read(sample), 1);
    const std::vector<GraphicStruct*> bodies = ModelGraphics(GRAPHIC_KIND_CUSTOM);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(ModelGraphics().size(), 2u);
    ExtentsStruct* box = ExtentsNewEx();
    for (GraphicStruct* g : bodies) {
        EXPECT_EQ(GraphicRecRegenID(g), RegenMethodFromName(app_, "KVW60ACISSOLID"));
        EXPECT_TRUE(GraphicAddBodyExtents(g, box, nullptr));
    }
    const double want[6] = {0, -0.05, 394.55, 0.1, 0.05, 394.75};
    const double got[6] = {ExtentsGetX1(box), ExtentsGetY1(box), ExtentsGetZ1(box),
                           ExtentsGetX2(box), ExtentsGetY2(box), ExtentsGetZ2(box)};
    ExtentsDispose(&box);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-6) << k;
}

// The sample's solids of projection come back from a DGN copy as the elements they were: a solid
// (type 19) whose components are its two boundary shapes and four rule lines (class 4), at the points
// of the sample. A body changed since the import is no longer what its element makes: it goes out as
// its tessellation does, as any other body: the tessellation shows only the sides on the body's edges,
// so the writer draws those edges as lines rather than every facet as a shape.
TEST_F(SolidImport, AnUnchangedBodyGoesBackAsTheElementItWasMadeOf) {
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/dgnlib_e4.dgn";
    REQUIRE_SAMPLE(sample);
    ASSERT_EQ(Read(sample), 1);
    const std::vector<GraphicStruct*> bodies = ModelGraphics(GRAPHIC_KIND_CUSTOM);
    ASSERT_EQ(bodies.size(), 2u);
    const Written kept = Write("kept.dgn");
    ASSERT_EQ(kept.solids.size(), 2u);
    EXPECT_EQ(kept.facets, 0);
    EXPECT_EQ(kept.solids[0],
              "surface 0 boundary 0: 6/0 (0 0.05 394.55) (0 -0.05 394.55) (0 -0.05 394.65) (0 0.05 394.65) "
              "(0 0.05 394.55) 6/0 (0.1 0.0499875 394.55) (0.1 -0.05 394.55) (0.1 -0.05 394.65) "
              "(0.1 0.0499875 394.65) (0.1 0.0499875 394.55) 3/4 (0 0.05 394.55) (0.1 0.0499875 394.55) 3/4 "
              "(0 -0.05 394.55) (0.1 -0.05 394.55) 3/4 (0 -0.05 394.65) (0.1 -0.05 394.65) 3/4 "
              "(0 0.05 394.65) (0.1 0.0499875 394.65)");

    // The first body stretched along x in the modeller: the second solid stays, the first is its edges.
    IHost3DModeler* modeler = AppGet3DModeler(app_);
    ASSERT_NE(modeler, nullptr);
    VertexStruct factors{};
    factors.x = 2;
    factors.y = 1;
    factors.z = 1;
    MatrixStruct* stretch = MatrixScaleEx(nullptr, &factors);
    const int stretched = modeler->TransformBody(GraphicGetAcisProperty(bodies[0]), stretch);
    MatrixDispose(&stretch);
    ASSERT_NE(stretched, 0);
    GraphicSetDirty(bodies[0], 1);
    const Written changed = Write("changed.dgn");
    EXPECT_EQ(changed.solids, std::vector<std::string>{kept.solids[1]});
    EXPECT_EQ(kept.edges, 0);
    EXPECT_GE(changed.edges, 4) << "the stretched box's edges";
}

// Two solids of projection of one box, 4 x 4 x 2, each with a square hole through it, one near its
// left side and one near its right: bodies of as many faces in the same box. Given the body of the
// other (the hole moved within the box), a solid is no longer what its element makes: it goes out as
// its edges (lines), and the other stays its element.
TEST_F(SolidImport, ABodyChangedWithinItsBoxIsNoLongerItsElement) {
    using v7fixture::Shape;
    auto square = [](double x0, double y0, double side, double z) {
        return std::vector<CVertex>{CVertex(x0, y0, z), CVertex(x0 + side, y0, z), CVertex(x0 + side, y0 + side, z),
                                    CVertex(x0, y0 + side, z), CVertex(x0, y0, z)};
    };
    auto solid = [&](CIsffOutStream& out, double holeX) {
        std::vector<std::vector<CVertex>> outlines;
        CIsffSurface3D header(19);
        header.SetSurfaceType(0);
        header.SetBoundaryCount(1); // two boundary elements: the outline and the hole
        std::vector<CIsffShape> parts;
        for (double z : {0.0, 2.0}) {
            parts.push_back(Shape(6, square(0, 0, 4, z)));
            parts.push_back(Shape(6, square(holeX, 1.5, 1, z)));
            parts.back().SetProperties(parts.back().GetProperties() | 0x8000);
        }
        // The rule lines between the two profiles' corners.
        std::vector<CIsffLine> rules;
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i < 4; ++i) {
                CIsffLine rule;
                rule.SetStartPoint(parts[k].GetVertex(i));
                rule.SetEndPoint(parts[k + 2].GetVertex(i));
                rule.SetClass(4);
                rules.push_back(rule);
            }
        header.SetElementCount(static_cast<int>(parts.size() + rules.size()));
        v7fixture::Look(header, 1, 3);
        header.Write(out);
        for (CIsffShape& part : parts) {
            part.SetComplex(1);
            part.Write(out);
        }
        for (CIsffLine& rule : rules) {
            v7fixture::Look(rule, 1, 3);
            rule.SetComplex(1);
            rule.Write(out);
        }
        out.FinishElement();
        out.PatchWord(header.m_totalLength.m_position,
                      static_cast<unsigned short>((out.GetPosition() - header.m_totalLength.m_position) / 2));
    };
    const dgntest::Bytes design = v7fixture::Design3D().Make([&](CIsffOutStream& out) {
        solid(out, 0.5);
        solid(out, 2.5);
    });
    const std::string path = File("holes.dgn");
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(design.data()), static_cast<std::streamsize>(design.size()));
    }
    ASSERT_EQ(Read(path), 1);
    const std::vector<GraphicStruct*> bodies = ModelGraphics(GRAPHIC_KIND_CUSTOM);
    ASSERT_EQ(bodies.size(), 2u);
    IHost3DModeler* modeler = AppGet3DModeler(app_);
    ASSERT_NE(modeler, nullptr);
    // Bodies alike in what the writer compared before: as many faces, one box.
    EXPECT_EQ(modeler->GetFaceCount(GraphicGetAcisProperty(bodies[0])), 10);
    EXPECT_EQ(modeler->GetFaceCount(GraphicGetAcisProperty(bodies[1])), 10);
    double boxes[2][6];
    for (int i = 0; i < 2; ++i) {
        ExtentsStruct* box = ExtentsNewEx();
        ASSERT_TRUE(GraphicAddBodyExtents(bodies[i], box, nullptr));
        const double b[6] = {ExtentsGetX1(box), ExtentsGetY1(box), ExtentsGetZ1(box),
                             ExtentsGetX2(box), ExtentsGetY2(box), ExtentsGetZ2(box)};
        std::copy(b, b + 6, boxes[i]);
        ExtentsDispose(&box);
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(boxes[0][k], boxes[1][k], 1e-9) << k;

    const Written kept = Write("kept.dgn");
    ASSERT_EQ(kept.solids.size(), 2u);
    EXPECT_EQ(kept.facets, 0);
    EXPECT_NE(kept.solids[0].find("/hole (0.5 1.5 0)"), std::string::npos) << kept.solids[0];

    // The first solid gets a copy of the second's body: its hole moved from the left to the right.
    GraphicSetAcisProperty(bodies[0], modeler->CopyBody(GraphicGetAcisProperty(bodies[1])));
    GraphicSetDirty(bodies[0], 1);
    const Written changed = Write("changed.dgn");
    EXPECT_EQ(changed.solids, std::vector<std::string>{kept.solids[1]});
    EXPECT_EQ(kept.edges, 0);
    EXPECT_GE(changed.edges, 4) << "the box's and the hole's edges";
}

} // namespace solidimport_test
