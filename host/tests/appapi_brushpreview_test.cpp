// The scale of a hatch style's preview and the brush-style pickers' refresh.
#include "coredb_fixture.h"

#include <appapi.h>
#include <proppages.h>

namespace brushpreview_test {

using BrushPreviewTest = DrawingTest;


// The widest spacing shows eight times across the rectangle's shorter side: through the outline's
// extents fitted into the rectangle, or in pixels without an outline.
TEST_F(BrushPreviewTest, HatchPreviewScaleFitsEightSpacingsAcross) {
    TableStruct* t = BrushStyleGetHandle(d_);
    const LONG hatch = BrushStyleNew(t, "Lines", BRUSH_KIND_HATCH);
    BrushStyleAddPattern(t, hatch, BrushPatternNew(0, 0, 0, 0, 0.25, 0, nullptr));
    BrushStyleAddPattern(t, hatch, BrushPatternNew(1, 0, 0, 0, -0.5, 0, nullptr)); // the widest, by size
    const RECT rect{0, 0, 200, 100};
    EXPECT_DOUBLE_EQ(GetHatchPreviewScale(t, hatch, nullptr, &rect), 100 / (8 * 0.5));

    // An outline 2 wide and 1 high fits the rectangle exactly: 100 pixels are 1 unit.
    GraphicStruct* outline = GraphicNewEx(d_, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    AddPoint(outline, 0, 0, 0);
    AddPoint(outline, 2, 1, 0);
    EXPECT_DOUBLE_EQ(GetHatchPreviewScale(t, hatch, outline, &rect), 1 / (8 * 0.5));
    // A tall rectangle: the outline's width rules (2 units over 100 pixels), the shorter side is 100.
    const RECT tall{0, 0, 100, 300};
    EXPECT_DOUBLE_EQ(GetHatchPreviewScale(t, hatch, outline, &tall), 100 * (2.0 / 100) / (8 * 0.5));

    const LONG flat = BrushStyleNew(t, "Flat", BRUSH_KIND_HATCH);
    BrushStyleAddPattern(t, flat, BrushPatternNew(0, 0, 0, 0, 0, 0, nullptr));
    const RECT empty{5, 5, 5, 50};
    const LONG bitmap = BrushStyleNew(t, "Pic", BRUSH_KIND_BITMAP);
    EXPECT_EQ(GetHatchPreviewScale(t, flat, outline, &rect), 1.0);
    EXPECT_EQ(GetHatchPreviewScale(t, bitmap, outline, &rect), 1.0);
    EXPECT_EQ(GetHatchPreviewScale(t, 1, outline, &rect), 1.0);
    EXPECT_EQ(GetHatchPreviewScale(t, hatch, outline, &empty), 1.0);
    EXPECT_EQ(GetHatchPreviewScale(t, hatch, outline, nullptr), 1.0);
    EXPECT_EQ(GetHatchPreviewScale(nullptr, hatch, outline, &rect), 1.0);
    GraphicDispose(&outline);
}

TEST_F(BrushPreviewTest, PickerRefreshesAreCountedByKind) {
    CBrushStyleControlC::UpdateAllTables();
    CBrushStyleControlL::UpdateAllTables();
    CBrushStyleControlL::UpdateAllTables();
    EXPECT_EQ(HostBrushPickerUpdates(true), 1);
    EXPECT_EQ(HostBrushPickerUpdates(false), 2); // counted from the fixture's reset
}

} // namespace brushpreview_test
