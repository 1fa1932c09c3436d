// Page layouts: print spaces by name and the active one, the page data of viewport graphics (kept
// through copies and shown by the dump), camera display modes, unit values and scale texts,
// unbounded graphics.
#include "coredb_fixture.h"

#include "coredb.h"
#include "coredb/layouts.h"

TEST_F(DrawingTest, PrintSpacesByNameAndTheActiveOne) {
    // A new drawing comes with print space 1, already active, so the two added next are numbered 2
    // and 3.
    EXPECT_EQ(DrawingGetActivePaperSpace(d_), 1);
    const LONG a = DrawingNewPrintSpace(d_, "Sheet A");
    const LONG b = DrawingNewPrintSpace(d_, "Sheet B");
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    // New print spaces come last in print order, after one moved to the end.
    HostDrawingSetPrintOrder(d_, a, 5);
    // Sheet A now stands at order 5 while only three spaces exist. An order taken from the number
    // of spaces would give Sheet C 4 and sort it as 1, 3, c, 2; it has to go past the highest
    // order in use.
    const LONG c = DrawingNewPrintSpace(d_, "Sheet C");
    std::vector<LONG> order;
    // The walk ends on 0, which is therefore never the number of a print space.
    for (LONG s = DrawingGetFirstPrintSpaceInPrintOrder(d_); s; s = DrawingGetNextPrintSpaceInPrintOrder(d_, s))
        order.push_back(s);
    EXPECT_EQ(order, (std::vector<LONG>{1, 3, 2, c}));
    // "Sheet B" is seven characters, so with its terminator it just fills the buffer.
    char name[8] = "";
    EXPECT_EQ(DrawingGetPrintSpaceName(d_, b, name, sizeof name), 1);
    EXPECT_STREQ(name, "Sheet B");
    EXPECT_EQ(DrawingSetPrintSpaceName(d_, 1, "Layout one"), 1);
    DrawingGetPrintSpaceName(d_, 1, name, sizeof name);
    EXPECT_STREQ(name, "Layout "); // cut to the buffer
    EXPECT_EQ(DrawingSetPrintSpaceName(d_, 99, "x"), 0);
    // The buffer still holds "Layout " here, so the empty text afterwards shows that a failed
    // lookup clears it.
    EXPECT_EQ(DrawingGetPrintSpaceName(d_, 99, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    DrawingSetActivePaperSpace(d_, b);
    DrawingSetActivePaperSpace(d_, 99); // ignored
    EXPECT_EQ(DrawingGetActivePaperSpace(d_), b);
    const std::string dump = HostDumpDrawing(d_);
    // The dump has the whole name: the cut above touched only the caller's buffer.
    EXPECT_NE(dump.find("print space 1 \"Layout one\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("print space 3 \"Sheet B\" active\n"), std::string::npos) << dump;
}

TEST_F(DrawingTest, ViewportGraphicsKeepTheirPageData) {
    LayerNew(d_, "A", 1, 0, 0, 0, 1);
    LayerNew(d_, "B", 0, 0, 0, 0, 1);
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_VIEWPORT);
    GraphicAdd(DrawingGetPaperRoot(d_), g);
    EXPECT_EQ(ViewportGraphicGetVisibleLayer(g, "B"), 0); // the layer's own flag until layers are named
    EXPECT_EQ(ViewportGraphicAddVisibleLayer(g, "B"), 1);
    // Naming a layer twice is no error and answers 1 again.
    EXPECT_EQ(ViewportGraphicAddVisibleLayer(g, "B"), 1);
    EXPECT_EQ(ViewportGraphicGetVisibleLayer(g, "B"), 1);
    // Layer A was made with its flag at 1, yet it is hidden now: once a viewport names layers, the
    // ones it does not name no longer show in it.
    EXPECT_EQ(ViewportGraphicGetVisibleLayer(g, "A"), 0);
    EXPECT_EQ(ViewportGraphicSetScaleString(d_, g, "1 = 0.250000"), 1);
    EXPECT_EQ(ViewportGraphicSetScaleFixed(g, 1), 1);
    // Both numbers are exact in binary, so the copy can be compared without a tolerance.
    EXPECT_EQ(ViewportGraphicSetCorner(g, 1.5f, -2.0f), 1);
    ViewportStruct* vp = ViewportGraphicGetViewport(g);
    ViewportSetCamera(vp, CameraFromMatrix(nullptr));
    CameraSetModeFlags(ViewportGetCamera(vp), CAMERA_MODES_RENDER, 0x200);
    EXPECT_EQ(CameraGetModeFlags(ViewportGetCamera(vp), CAMERA_MODES_RENDER), 0x200u);
    // The mode sets are kept apart: writing the render set leaves set 2 at zero.
    EXPECT_EQ(CameraGetModeFlags(ViewportGetCamera(vp), 2), 0u);

    GraphicStruct* copy = GraphicCopyEx(g, nullptr, nullptr, 0);
    ASSERT_NE(copy, nullptr);
    char text[32] = "";
    ViewportGraphicGetScaleString(copy, text, sizeof text);
    EXPECT_STREQ(text, "1 = 0.250000");
    EXPECT_EQ(ViewportGraphicGetScaleFixed(copy), 1);
    float x = 0, y = 0;
    EXPECT_EQ(ViewportGraphicGetCorner(copy, &x, &y), 1);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(CameraGetModeFlags(ViewportGetCamera(ViewportGraphicGetViewport(copy)), CAMERA_MODES_RENDER), 0x200u);
    // The copy goes under the paper root before its layers are asked about, as g did before its
    // own were named.
    GraphicAdd(DrawingGetPaperRoot(d_), copy);
    EXPECT_EQ(ViewportGraphicGetVisibleLayer(copy, "B"), 1);

    const std::string dump = HostDumpDrawing(d_);
    // The dump puts all the page data on one line; the second word after "modes" is the 0x200 set
    // on the camera above.
    EXPECT_NE(dump.find("shows \"B\" scale \"1 = 0.250000\" fixed corner 1.5 -2 modes 0x0 0x200"), std::string::npos)
        << dump;
    // Other kinds have no page data.
    GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(ViewportGraphicAddVisibleLayer(line, "B"), 0);
    EXPECT_EQ(ViewportGraphicSetScaleFixed(line, 1), 0);
    EXPECT_EQ(ViewportGraphicGetCorner(line, &x, &y), 0);
    // This graphic was never added to the drawing, so the test has to dispose of it itself.
    GraphicDispose(&line);
}

TEST_F(DrawingTest, UnitValuesAndScaleTexts) {
    TableStruct* vars = DrawingRecVarTable(d_);
    double mm = 1.0;
    // A mil is a thousandth of an inch: 25.4 / 1000 = 0.0254 mm.
    TableSetStringVar(vars, 20531, "mil");
    EXPECT_EQ(UnitsGetLUnitValue(vars, 20531, &mm), 1);
    EXPECT_DOUBLE_EQ(mm, 0.0254);
    TableSetStringVar(vars, 20531, "u");
    EXPECT_EQ(UnitsGetLUnitValue(vars, 20531, &mm), 1);
    EXPECT_DOUBLE_EQ(mm, 0.001);
    // Reset to a value that neither unit above gives, so that a failing call that wrote to it
    // would show.
    mm = 1.0;
    EXPECT_EQ(UnitsGetLUnitValue(vars, 20532, &mm), 0); // no paper unit: left as it was
    TableSetStringVar(vars, 20532, "parsec");
    EXPECT_EQ(UnitsGetLUnitValue(vars, 20532, &mm), 0);
    EXPECT_EQ(mm, 1.0);
    WORD flags = 0;
    // The place for the value may be null when only the flags are wanted. Bit 0 is set for the
    // inch-based mil and clear for the metric u.
    AppGetLUnitValue(app_, "mil", 0, nullptr, &flags);
    EXPECT_EQ(flags & 1, 1);
    // The flags still hold the bit from the mil, so the call has to clear it, not just add bits.
    AppGetLUnitValue(app_, "u", 0, nullptr, &flags);
    EXPECT_EQ(flags & 1, 0);
    char text[32];
    // The result is the length without the terminator: four characters for "1 = " and eight for
    // "0.250000".
    EXPECT_EQ(UnitsMakeScaleString(vars, 0.25f, text, sizeof text), 12);
    EXPECT_STREQ(text, "1 = 0.250000");
    // Reading the text back gives the factor it was made from.
    EXPECT_DOUBLE_EQ(DrawingGetScaleValue(d_, text), 0.25);
}

TEST_F(DrawingTest, UnboundedGraphics) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM);
    GraphicSetUnlimited(g, 1);
    // Being unbounded shows in the record as the not-exported flag, which goes again when the
    // setting is taken back.
    EXPECT_EQ(GraphicRecFlags(g) & GRAPHIC_FLAG_NOT_EXPORTED, static_cast<DWORD>(GRAPHIC_FLAG_NOT_EXPORTED));
    GraphicSetUnlimited(g, 0);
    EXPECT_EQ(GraphicRecFlags(g) & GRAPHIC_FLAG_NOT_EXPORTED, 0u);
    // A null graphic is accepted; the check is simply that the call returns.
    GraphicSetUnlimited(nullptr, 1);
    GraphicDispose(&g);
}
