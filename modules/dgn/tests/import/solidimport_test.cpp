// DGN solids on the import road (DGNREAD, the DGN library's V7 reader, the bridge and the host's DWG
// translator): without the host's 3D modeller the tuner answers solid mode 0 and the sample's two
// solids arrive as wireframe blocks inserted into model space; with it they become 3DSOLIDs, which the
// host's DWG translator restores into the modeller as solid graphics.
#include "dgnhostfixture.h"
#include "commandtest.h"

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

#include <filesystem>
#include <string>
#include <vector>

namespace solidimport_test {

class SolidImport : public DgnHostTest {
protected:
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
    // What a file holds at its top level: the solids' components (type, class, points) and the
    // number of facets and of lines.
    struct Written {
        std::vector<std::string> solids;
        int facets = 0;
        int edges = 0; // lines and line strings
    };
    auto write = [&](const char* name) {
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
    };
    const Written kept = write("kept.dgn");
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
    const Written changed = write("changed.dgn");
    EXPECT_EQ(changed.solids, std::vector<std::string>{kept.solids[1]});
    EXPECT_EQ(kept.edges, 0);
    EXPECT_GE(changed.edges, 4) << "the stretched box's edges";
}

} // namespace solidimport_test
