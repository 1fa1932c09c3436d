// Walks over blocks inserted in one another: extents, nesting, redraws and pictures cost what the
// drawing stores, not the product of its insert counts, and follow blocks as deep as the exports do;
// and what the redraw makes of pens, backgrounds and custom graphics.
#include "coredb/blocks.h"
#include "coredb_redraw_fixture.h"

#include <cmath>
#include <numbers>
#include <string>

namespace walktest {

constexpr COLORREF kInk = RGB(0, 0, 0);

// Blocks B0 .. B<levels>: B0 holds a line from (0, 0) to (1, 1), each next one inserts the one before
// at (0, 0) and (1, 0), turned by `degrees` about z; model space inserts the last. Answers the insert.
GraphicStruct* Doubling(DrawingStruct* d, int levels, double degrees) {
    TableStruct* blocks = BlocksFromDrawing(d);
    TableEntry previous = 0;
    for (int i = 0; i <= levels; ++i) {
        GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
        if (i == 0) {
            GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
            for (double t : {0.0, 1.0}) {
                VertexStruct* v = VertexNewEx(t, t, 0);
                GraphicVertexAdd(line, v);
                VertexDispose(&v);
            }
            GraphicSetPenColor(line, HOST_COLOR_BYBLOCK);
            GraphicAdd(root, line);
        }
        for (int copy = 0; i > 0 && copy < 2; ++copy) {
            MatrixStruct* turned = MatrixRotateZEx(nullptr, degrees * std::numbers::pi / 180);
            VertexStruct* at = VertexNewEx(copy, 0, 0);
            MatrixStruct* placed = MatrixOffsetEx(turned, at);
            GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
            InsertSetData(insert, blocks, previous, placed);
            GraphicSetPenColor(insert, HOST_COLOR_BYBLOCK);
            GraphicAdd(root, insert);
            MatrixDispose(&placed);
            VertexDispose(&at);
            MatrixDispose(&turned);
        }
        previous = BlocksAddBlock(blocks, ("B" + std::to_string(i)).c_str(), root);
    }
    GraphicStruct* top = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
    InsertSetData(top, blocks, previous, nullptr);
    GraphicSetPenColor(top, static_cast<LONG>(kInk));
    GraphicAdd(DrawingGetModelRoot(d), top);
    return top;
}

// Blocks C0 .. C<count - 1>: C0 holds a line from (0, 0) to (0, 1), each next one inserts the one
// before one unit further along x; model space inserts the last, so the line lies at x = count.
void Chain(DrawingStruct* d, int count) {
    TableStruct* blocks = BlocksFromDrawing(d);
    TableEntry previous = 0;
    VertexStruct* step = VertexNewEx(1, 0, 0);
    MatrixStruct* moved = MatrixOffsetEx(nullptr, step);
    for (int i = 0; i <= count; ++i) {
        GraphicStruct* root = i < count ? GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1)
                                        : DrawingGetModelRoot(d);
        if (i == 0) {
            GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
            for (double y : {0.0, 1.0}) {
                VertexStruct* v = VertexNewEx(0, y, 0);
                GraphicVertexAdd(line, v);
                VertexDispose(&v);
            }
            GraphicSetPenColor(line, static_cast<LONG>(kInk));
            GraphicAdd(root, line);
        } else {
            GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
            InsertSetData(insert, blocks, previous, moved);
            GraphicAdd(root, insert);
        }
        if (i < count) previous = BlocksAddBlock(blocks, ("C" + std::to_string(i)).c_str(), root);
    }
    MatrixDispose(&moved);
    VertexDispose(&step);
}

} // namespace walktest

using namespace walktest;

TEST_F(RedrawTest, InsertsDoublingThirtyLevelsCostWhatTheDrawingStores) {
    // 2^30 lines when spelled out; alike placements turn into 31 places. Turned, they all differ.
    const struct {
        double degrees;
        double x1, y1, x2, y2; // what the extents hold at least
    } rows[] = {{0, 0, 0, 31, 1}, {30, -1, -1, 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.degrees);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        GraphicStruct* top = Doubling(d_, 30, row.degrees);
        const HostInsertMeasure m = HostMeasureInserts(DrawingGetModelRoot(d_));
        EXPECT_EQ(m.depth, 2 * 31 + 1); // insert, block, insert ... B0, its line
        // B0: its root and line; each next: its root, two inserts and two of the one before.
        int64_t block = 2;
        for (int i = 1; i <= 30; ++i)
            block = 3 + 2 * block;
        EXPECT_EQ(m.graphics, block);

        ExtentsStruct* e = ExtentsNewEx();
        ASSERT_EQ(GraphicGetExactExtents(DrawingGetModelRoot(d_), e, nullptr), 1);
        EXPECT_LE(ExtentsGetX1(e), row.x1);
        EXPECT_LE(ExtentsGetY1(e), row.y1);
        EXPECT_GE(ExtentsGetX2(e), row.x2);
        EXPECT_GE(ExtentsGetY2(e), row.y2);
        if (row.degrees == 0) { // placed along the axes: exact
            EXPECT_EQ(ExtentsGetX1(e), 0);
            EXPECT_EQ(ExtentsGetX2(e), 31);
            EXPECT_EQ(ExtentsGetY2(e), 1);
        }
        Show(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetX2(e), ExtentsGetY2(e), 310, 100);
        HostTakeRedrawLeftOut();
        ASSERT_EQ(Redraw(), 1);
        EXPECT_FALSE(canvas_->Ink().empty());
        if (row.degrees == 0) {
            EXPECT_EQ(HostTakeRedrawLeftOut(), 0);
            // Every unit along x holds the line's copies.
            for (int x = 0; x < 31; ++x)
                EXPECT_EQ(canvas_->At(x * 10 + 5, 50), kInk) << x;
        }
        ExtentsDispose(&e);
        // The picture of the insert alone.
        HGLOBAL dib = GraphicMakeDIB(top, d_, SIZE{64, 48}, 0, 0, nullptr, 0);
        EXPECT_NE(dib, nullptr);
        if (dib) GlobalFree(dib);
    }
}

TEST_F(RedrawTest, BlocksNestAsDeepAsTheExportsFollowAndNoDeeper) {
    const struct {
        int blocks;
        bool within;
    } rows[] = {{33, true}, {HOST_MAX_NESTING / 2 - 1, true}, {HOST_MAX_NESTING / 2, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.blocks);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        Chain(d_, row.blocks);
        const HostInsertMeasure m = HostMeasureInserts(DrawingGetModelRoot(d_));
        EXPECT_EQ(m.depth, row.within ? 2 * row.blocks + 1 : HOST_MAX_NESTING + 1);
        ExtentsStruct* e = ExtentsNewEx();
        // The line is all the drawing holds: measured and drawn within the bound, left out past it.
        EXPECT_EQ(GraphicGetExactExtents(DrawingGetModelRoot(d_), e, nullptr), row.within ? 1 : 0);
        if (row.within) {
            EXPECT_EQ(ExtentsGetX1(e), row.blocks);
            Show(row.blocks - 1, 0, row.blocks + 1, 1, 100, 100);
            ASSERT_EQ(Redraw(), 1);
            EXPECT_EQ(canvas_->At(50, 50), kInk);
        }
        ExtentsDispose(&e);
    }
}

TEST_F(RedrawTest, AWalkPastItsBudgetLeavesTheRestOutAndSaysSo) {
    // Turned placements never coincide: 2^24 lines of a drawing that stores 75 graphics.
    Doubling(d_, 24, 10);
    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_EQ(GraphicGetExactExtents(DrawingGetModelRoot(d_), e, nullptr), 1);
    Show(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetX2(e), ExtentsGetY2(e), 64, 64);
    ExtentsDispose(&e);
    HostTakeRedrawLeftOut();
    ASSERT_EQ(Redraw(), 1);
    EXPECT_FALSE(canvas_->Ink().empty());
    EXPECT_GT(HostTakeRedrawLeftOut(), 0);
    EXPECT_EQ(HostTakeRedrawLeftOut(), 0); // taken
}

TEST_F(RedrawTest, AnInsertBelowAPixelIsOnePixelOfItsColour) {
    // A block a hundredth of a unit wide, inserted at (50, 25): at two pixels a unit, one pixel.
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = NewGraphic(GRAPHIC_KIND_BLOCK);
    Line({{0, 0}, {0.01, 0.01}}, HOST_COLOR_BYBLOCK, root);
    const TableEntry block = BlocksAddBlock(blocks, "Speck", root);
    VertexStruct* at = VertexNewEx(50.25, 25.25, 0);
    MatrixStruct* placed = MatrixOffsetEx(nullptr, at);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    InsertSetData(insert, blocks, block, placed);
    GraphicSetPenColor(insert, static_cast<LONG>(RGB(0, 0, 255)));
    GraphicAdd(DrawingGetModelRoot(d_), insert);
    MatrixDispose(&placed);
    VertexDispose(&at);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    const std::vector<POINT> ink = canvas_->Ink();
    ASSERT_EQ(ink.size(), 1u);
    EXPECT_EQ(ink[0].x, 150);
    EXPECT_EQ(ink[0].y, 49);
    EXPECT_EQ(canvas_->At(150, 49), RGB(0, 0, 255));
}

TEST_F(RedrawTest, TheColourOfTheBackgroundIsDrawnInTheContrastingOne) {
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), red = RGB(255, 0, 0);
    const struct {
        COLORREF background, pen, drawn;
    } rows[] = {
        {white, white, black}, {white, black, black}, {white, red, red},
        {black, black, white}, {black, white, white}, {black, red, red},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.background << " " << row.pen);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        DrawingSetModelBackground(d_, row.background);
        Line({{10, 20.25}, {90, 20.25}}, static_cast<LONG>(row.pen));
        Line({{10, 30.25}, {90, 30.25}}, HOST_COLOR_BYBLOCK); // by block at the top: the ink colour
        Show(0, 0, 100, 50, 300, 100);
        PatBlt(canvas_->dc(), 0, 0, 300, 100, row.background == white ? WHITENESS : BLACKNESS);
        ASSERT_EQ(Redraw(), 1);
        EXPECT_EQ(canvas_->At(150, 59), row.drawn);
        EXPECT_EQ(canvas_->At(150, 39), row.background == white ? black : white);
    }
}

TEST_F(RedrawTest, WidthsScaleWithTheViewFromOnePixelToTheWidestLine) {
    // Two pixels a unit in 300 x 100 pixels: the widest line is four pixels.
    const struct {
        double width;
        int pixels;
    } rows[] = {{0, 1}, {0.5, 1}, {1, 2}, {1.5, 3}, {2, 4}, {20, 4}, {1e300, 4}, {INFINITY, 4}, {NAN, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        GraphicSetPenWidth(Line({{10, 20}, {90, 20}}, static_cast<LONG>(kInk)), row.width);
        Show(0, 0, 100, 50, 300, 100);
        ASSERT_EQ(Redraw(), 1);
        int thickness = 0;
        for (int y = 0; y < 100; ++y)
            thickness += canvas_->At(150, y) == kInk;
        EXPECT_EQ(thickness, row.pixels);
    }
}

TEST_F(RedrawTest, ACustomGraphicWithoutGeneratedChildrenIsDrawnByItsClass) {
    // A point is a dot of three pixels a side; another custom graphic, its points.
    GraphicStruct* point = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(point, RegenMethodFromName(app_, "KVW30POINT"));
    AddPoint(point, 50.25, 25.25, 0);
    GraphicSetPenColor(point, static_cast<LONG>(RGB(255, 0, 0)));
    GraphicAdd(DrawingGetModelRoot(d_), point);
    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_CUSTOM);
    AddPoint(plain, 10, 10.25, 0);
    AddPoint(plain, 90, 10.25, 0);
    GraphicSetPenColor(plain, static_cast<LONG>(RGB(0, 0, 255)));
    GraphicAdd(DrawingGetModelRoot(d_), plain);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    int dot = 0;
    for (const POINT& p : canvas_->Ink())
        if (canvas_->At(p.x, p.y) == RGB(255, 0, 0)) {
            ++dot;
            EXPECT_LE(std::abs(p.x - 150), 1);
            EXPECT_LE(std::abs(p.y - 49), 1);
        }
    EXPECT_EQ(dot, 9);
    EXPECT_EQ(canvas_->At(150, 79), RGB(0, 0, 255));
}
