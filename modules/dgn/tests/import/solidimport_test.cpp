// DGN solids on the import road (DGNREAD, the DGN library's V7 reader, the bridge and the host's DWG
// translator): without the host's 3D modeller the tuner answers solid mode 0 and the sample's two
// solids arrive as wireframe blocks inserted into model space; with it they become 3DSOLIDs, which the
// host's DWG translator restores into the modeller as solid graphics.
#include "dgnhostfixture.h"
#include "commandtest.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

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

} // namespace solidimport_test
