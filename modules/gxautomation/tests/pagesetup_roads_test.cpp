// A Drawing's PageSetup on both roads: in the host's drawing object the layout goes to that object
// (the drawing's own paper and sheet corners stay); without it the layout is written into the drawing.
#include "moduletest.h"

namespace pagesetup_roads_test {

class PageSetupRoads : public DrawingRoadsTest {};

TEST_P(PageSetupRoads, LayoutGoesToTheHostObjectOrIntoTheDrawing) {
    Drawings* drawings = nullptr;
    ASSERT_EQ(app_object_->get_Drawings(&drawings), S_OK);
    VARIANT missing = moduletest::VarMissing();
    IDrawing* drawing = nullptr;
    ASSERT_EQ(drawings->Add(&missing, &drawing), S_OK);
    LONG handle = 0;
    ASSERT_EQ(drawing->get__Handle(&handle), S_OK);
    DrawingStruct* d = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    ASSERT_NE(d, nullptr);
    PageSetup* ps = nullptr;
    ASSERT_EQ(drawing->get_PageSetup(&ps), S_OK);
    PageSetup* again = nullptr;
    ASSERT_EQ(drawing->get_PageSetup(&again), S_OK);
    EXPECT_EQ(again, ps); // made once
    again->Release();

    ASSERT_EQ(ScriptCode(gx::ole::DispatchPut(ps, u"PrinterOrientation", moduletest::VarI2(1))), S_OK);
    ASSERT_EQ(ScriptCode(gx::ole::DispatchPut(ps, u"Columns", moduletest::VarI2(3))), S_OK);
    LONG width = 0, height = 0;
    DrawingGetPaperSize(d, &width, &height);
    VertexStruct* corner = VertexNewEx();
    const bool cornerSet = TableGetVertexVar(DrawingRecVarTable(d), DRAWING_VAR_EXT_MAX, corner);
    PageSetupStruct record{};
    const bool handedOver = HostDrawingPageSetup(d, &record);
    if (GetParam()) {
        ASSERT_TRUE(handedOver);
        EXPECT_EQ(record.columns, 3);
        EXPECT_EQ(record.landscape, 1);
        EXPECT_EQ(record.paperWidth, 2794);
        EXPECT_EQ(width, 2159); // the drawing's own paper stays
        EXPECT_FALSE(cornerSet);
    } else {
        EXPECT_FALSE(handedOver);
        EXPECT_EQ(width, 2794);
        EXPECT_TRUE(cornerSet);
        EXPECT_NEAR(VertexGetX(corner), (3 * 279.4) / 25.4, 1e-9); // three pages across, in inches
    }
    VertexDispose(&corner);
    ps->Release();
    drawing->Release();
    drawings->Release();
}

INSTANTIATE_TEST_SUITE_P(Roads, PageSetupRoads, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HostObject" : "Coredb"; });

} // namespace pagesetup_roads_test
