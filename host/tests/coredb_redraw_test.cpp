// The redraw into real pixels, viewports on a device, render scenes and packed DIBs of bitmaps.
#include "coredb_redraw_fixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace redrawtest {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Extents (0, 0) - (100, 50) in 300 x 100 pixels: two pixels a unit, centred across.
int Col(double x) {
    return static_cast<int>(std::floor(50 + 2 * x));
}
int Row(double y) {
    return static_cast<int>(std::floor(100 - 2 * y));
}

// Whether the pixel's centre lies within `margin` pixels of the convex quadrilateral (either turn).
bool NearQuad(const double (&q)[4][2], double px, double py, double margin) {
    double area = 0;
    for (int i = 0; i < 4; ++i)
        area += q[i][0] * q[(i + 1) % 4][1] - q[(i + 1) % 4][0] * q[i][1];
    const double sign = area > 0 ? 1 : -1;
    for (int i = 0; i < 4; ++i) {
        const double ex = q[(i + 1) % 4][0] - q[i][0], ey = q[(i + 1) % 4][1] - q[i][1];
        const double cross = (ex * (py - q[i][1]) - ey * (px - q[i][0])) * sign / std::hypot(ex, ey);
        if (cross < -margin) return false;
    }
    return true;
}

} // namespace redrawtest

using namespace redrawtest;

TEST_F(RedrawTest, LinesOfWidthZeroLandOnTheRowsAndColumnsOfTheFitCentredInAWiderRectangle) {
    Line({{10, 20.25}, {90, 20.25}}, kRed);
    Line({{70.25, 5}, {70.25, 45}}, kBlue);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    const int row = Row(20.25), col = Col(70.25);
    ASSERT_EQ(row, 59);
    ASSERT_EQ(col, 190);
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            COLORREF expected = kWhite;
            if (x == col && y > Row(45) && y <= Row(5)) // LineTo leaves out the last pixel
                expected = kBlue;
            else if (y == row && x >= Col(10) && x < Col(90))
                expected = kRed;
            if (canvas_->At(x, y) != expected && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << canvas_->At(x, y);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RedrawTest, AClosedGraphicIsFilledWithItsBrushUnlessTheViewportHidesFills) {
    GraphicStruct* square = Line({{20, 10}, {40, 10}, {40, 30}, {20, 30}}, kBlack);
    GraphicRecSetClosed(square, GRAPHIC_CLOSED);
    GraphicSetBrushStyle(square, 1); // "Solid Fill"
    GraphicSetBrushColor(square, static_cast<LONG>(kGreen));
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    for (int y = Row(30) + 2; y < Row(10) - 1; ++y)
        for (int x = Col(20) + 2; x < Col(40) - 1; ++x)
            ASSERT_EQ(canvas_->At(x, y), kGreen) << x << ", " << y;
    EXPECT_EQ(canvas_->At(Col(20), Row(20)), kBlack); // the outline over the fill
    EXPECT_EQ(canvas_->At(Col(20) - 2, Row(20)), kWhite);

    EXPECT_EQ(ViewportGetDisplayFlags(vp_), DWORD(VIEWPORT_DISPLAY_LINE_WIDTHS | VIEWPORT_DISPLAY_FILLS));
    Show(0, 0, 100, 50, 300, 100);
    ViewportSetDisplayFlags(vp_, VIEWPORT_DISPLAY_LINE_WIDTHS);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(30), Row(20)), kWhite);
    EXPECT_EQ(canvas_->At(Col(20), Row(20)), kBlack);
}

TEST_F(RedrawTest, AHatchBrushDrawsItsLinesInTheBrushColourInsideTheOutline) {
    TableStruct* brushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    const LONG hatch = BrushStyleNew(brushes, "Lines", BRUSH_KIND_HATCH);
    ASSERT_NE(BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0, 0, 0.25, 0, 5, 0, nullptr)), 0);
    GraphicStruct* square = Line({{20, 10}, {40, 10}, {40, 30}, {20, 30}}, kBlack);
    GraphicRecSetClosed(square, GRAPHIC_CLOSED);
    GraphicSetBrushStyle(square, hatch);
    GraphicSetBrushColor(square, static_cast<LONG>(kBlue));
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    // Lines at y = 15.25, 20.25 and 25.25, nothing between them.
    for (double y : {15.25, 20.25, 25.25})
        EXPECT_EQ(canvas_->At(Col(30), Row(y)), kBlue) << y;
    EXPECT_EQ(canvas_->At(Col(30), Row(17.75)), kWhite);
    EXPECT_EQ(canvas_->At(Col(10), Row(20.25)), kWhite);
}

TEST_F(RedrawTest, DashesAreTheLineStylesItemsTimesThePenScaleInPixels) {
    TableStruct* styles = LineStyleGetHandle(d_);
    const double pattern[] = {4, -2};
    const LONG style = LineStyleNew(styles, "DashTest", 0, 1, 2, pattern);
    GraphicStruct* line = Line({{10, 20.25}, {90, 20.25}}, kRed);
    GraphicSetPenStyle(line, style);
    GraphicSetPenScale(line, 1.5); // 6 units on, 3 off: 12 and 6 pixels
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    std::string seen, expected;
    for (int x = Col(10); x < Col(90); ++x) {
        seen += canvas_->At(x, Row(20.25)) == kRed ? 'x' : '.';
        expected += (x - Col(10)) % 18 < 12 ? 'x' : '.';
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(RedrawTest, WidthsAreDrawingUnitsUnlessTheViewportHidesThem) {
    GraphicStruct* line = Line({{10, 20}, {90, 20}}, kRed);
    GraphicSetPenWidth(line, 2.0); // four pixels
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    auto thickness = [&] {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            n += canvas_->At(Col(50), y) == kRed;
        return n;
    };
    EXPECT_EQ(thickness(), 4);
    Show(0, 0, 100, 50, 300, 100);
    ViewportSetDisplayFlags(vp_, VIEWPORT_DISPLAY_FILLS);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(thickness(), 1);
}

TEST_F(RedrawTest, ATextsInkStaysInsideTheFrameTextUpdateLaysOut) {
    // Straight and turned, one line and two: the glyphs stand at the engine's advances.
    struct Case {
        double angle;
        const char* text;
        WORD justification;
    };
    const Case cases[] = {{0.0, "Hello, gWorld", 0},
                          {0.5, "Jog My quill", TEXT_JUST_CENTRE | TEXT_JUST_MIDDLE},
                          {0.0, "two\nlines Wg", TEXT_JUST_LEFT | TEXT_JUST_TOP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
        VertexStruct* at = VertexNewEx(30, 25, 0);
        ASSERT_NE(TextSetVWHAEx(text, at, 0, 6, c.angle, c.text, c.justification), 0);
        VertexDispose(&at);
        ASSERT_NE(TextUpdate(text), 0);
        GraphicSetPenColor(text, static_cast<LONG>(kBlack));
        GraphicAdd(DrawingGetModelRoot(d_), text);
        Show(0, 0, 100, 50, 300, 100);
        ASSERT_EQ(Redraw(), 1);
        double quad[4][2];
        for (int k = 0; k < 4; ++k) {
            const VertexStruct* v = GraphicVertexAt(text, k + 1);
            quad[k][0] = 50 + 2 * VertexGetX(v);
            quad[k][1] = 100 - 2 * VertexGetY(v);
        }
        const std::vector<POINT> ink = canvas_->Ink();
        ASSERT_GT(ink.size(), 100u);
        double lo = 1e9, hi = -1e9;
        for (const POINT& p : ink) {
            EXPECT_TRUE(NearQuad(quad, p.x + 0.5, p.y + 0.5, 1.0)) << p.x << ", " << p.y;
            const double along = (p.x + 0.5) * std::cos(c.angle) - (p.y + 0.5) * std::sin(c.angle);
            lo = std::min(lo, along);
            hi = std::max(hi, along);
        }
        // The ink fills most of the frame's width.
        EXPECT_GT(hi - lo, 0.8 * 2 * TextGetW(text));
        GraphicDispose(&text);
    }
}

TEST_F(RedrawTest, TextsAdvanceByTheirGlyphsOwnWidthsAndSqueezeToTheWidthAsked) {
    // The sans face's advances (units of a 2048 em; the cell is 2384 units high) of the characters used.
    const std::pair<char, int> faceAdvances[] = {
        {'0', 1303}, {'1', 1303}, {'r', 842},  {'t', 803},  {' ', 651},  {'i', 569},  {'W', 2025}, {'m', 1995},
        {'L', 1141}, {'a', 1255}, {'n', 1298}, {'c', 1126}, {'h', 1298}, {'P', 1235}, {'o', 1253}, {'s', 1067},
        {'l', 569},  {'e', 1260}, {'q', 1300}, {'u', 1298}, {'k', 1186}, {'f', 721},  {'x', 1212}};
    auto advanceOf = [&](const std::string& text) {
        double sum = 0;
        for (char ch : text)
            for (const auto& [c, a] : faceAdvances)
                if (c == ch) sum += a;
        return sum;
    };
    struct Case {
        std::string text;
        double widthFactor; // of the natural width; 0: the text's own
        int glyphs;         // separate ink runs along the line (0: not counted)
    };
    const Case cases[] = {
        {"0000000000", 0, 10},  {"1111111111", 0, 10}, {"rrrrrrrrrr", 0, 10},    {"iiiiiiiiii", 0, 10},
        {"WWWWWWWWWW", 0, 0},   {"Latin1chart", 0, 0}, {"Position tolerance", 0, 0}, {"the quick fox", 0, 0},
        {"mmmmmmmmmm", 0.5, 0}, {"1111111111", 2, 10}, {"Latin1chart", 0.75, 0},
    };
    // Each text on a row of its own: a cell of 30 pixels (6 units at 5 pixels a unit), 50 pixels apart.
    const int rows = static_cast<int>(std::size(cases));
    std::vector<GraphicStruct*> texts;
    for (int i = 0; i < rows; ++i) {
        GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
        VertexStruct* at = VertexNewEx(2, 10.0 * (rows - i) - 9, 0);
        ASSERT_NE(TextSetVWHAEx(text, at, 0, 6, 0, cases[i].text.c_str(), 0), 0);
        if (cases[i].widthFactor > 0) {
            ASSERT_NE(TextSetVWHAEx(text, at, cases[i].widthFactor * TextGetW(text), 6, 0, cases[i].text.c_str(), 0),
                      0);
        }
        VertexDispose(&at);
        ASSERT_NE(TextUpdate(text), 0);
        GraphicSetPenColor(text, static_cast<LONG>(kBlack));
        GraphicAdd(DrawingGetModelRoot(d_), text);
        texts.push_back(text);
    }
    Show(0, 0, 200, 10.0 * rows, 1000, 50 * rows);
    ASSERT_EQ(Redraw(), 1);
    const std::filesystem::path out = std::filesystem::path(HOST_TEST_OUTPUT_DIR) / "redraw";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(gx::SavePng(canvas_->bitmap(), (out / "text_advances.png").string()));

    // A 30-pixel cell has a 30 * 2048 / 2384 pixel em: a character advances by its units times this.
    const double pixelsPerUnit = 30.0 / 2384;
    const double bearings = 0.25 * 30 * 2048 / 2384; // what the side bearings of the ends take off the ink
    for (int i = 0; i < rows; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        std::vector<bool> column(1000, false);
        for (int y = 50 * i; y < 50 * (i + 1); ++y)
            for (int x = 0; x < 1000; ++x)
                if (canvas_->At(x, y) != kWhite) column[x] = true;
        const auto first = std::find(column.begin(), column.end(), true);
        ASSERT_NE(first, column.end());
        const auto last = std::find(column.rbegin(), column.rend(), true);
        const double ink = double(column.rend() - last) - double(first - column.begin());
        const double expected = advanceOf(c.text) * pixelsPerUnit * (c.widthFactor > 0 ? c.widthFactor : 1.0);
        EXPECT_NEAR(ink, expected, bearings * (c.widthFactor > 1 ? c.widthFactor : 1.0));
        EXPECT_NEAR(5 * TextGetW(texts[i]), expected, 0.5);
        if (c.glyphs > 0) {
            int runs = 0;
            for (int x = 1; x < 1000; ++x)
                runs += column[x] && !column[x - 1];
            EXPECT_EQ(runs, c.glyphs);
        }
    }
}

TEST_F(RedrawTest, LayersByLayerAndByBlockResolveAndAnInvisibleLayerLeavesNothing) {
    const TableEntry off =
        LayerNew(d_, "Off", 0, 0, 0, static_cast<LONG>(kRed), HOST_LINESTYLE_SOLID, 0, 0.0);
    const TableEntry blue =
        LayerNew(d_, "Blue", 1, 0, 0, static_cast<LONG>(kBlue), HOST_LINESTYLE_SOLID, 0, 0.0);
    GraphicSetLayer(Line({{10, 20.25}, {90, 20.25}}, static_cast<LONG>(kRed)), off);
    GraphicStruct* hidden = Line({{10, 25.25}, {90, 25.25}}, static_cast<LONG>(kRed));
    GraphicRecSetFlags(hidden, GraphicRecFlags(hidden) & ~DWORD{GRAPHIC_FLAG_VISIBLE});
    GraphicStruct* attribute = NewGraphic(GRAPHIC_KIND_TEXT);
    ASSERT_NE(TextSetVWHAEx(attribute, nullptr, 0, 10, 0, "hidden", 0), 0);
    const WORD flags = TEXT_ATTRIBUTE_HIDDEN;
    ASSERT_NE(GraphicTextSetAttribute(attribute, &flags, "TAG"), 0);
    GraphicAdd(DrawingGetModelRoot(d_), attribute);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_TRUE(canvas_->Ink().empty());

    // By layer: the layer's colour; by block: the colour of the insert that shows the block.
    GraphicSetLayer(Line({{10, 30.25}, {90, 30.25}}, HOST_COLOR_BYLAYER), blue);
    GraphicStruct* root = NewGraphic(GRAPHIC_KIND_BLOCK);
    Line({{10, 10.25}, {90, 10.25}}, HOST_COLOR_BYBLOCK, root);
    TableStruct* blocks = BlocksFromDrawing(d_);
    const TableEntry block = BlocksAddBlock(blocks, "B", root);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    ASSERT_NE(InsertSetData(insert, blocks, block, nullptr), 0);
    GraphicSetPenColor(insert, static_cast<LONG>(kGreen));
    GraphicAdd(DrawingGetModelRoot(d_), insert);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(50), Row(30.25)), kBlue);
    EXPECT_EQ(canvas_->At(Col(50), Row(10.25)), kGreen);
    EXPECT_EQ(canvas_->At(Col(50), Row(20.25)), kWhite);
}

TEST_F(RedrawTest, APaperSpaceViewportShowsModelSpaceClippedToItsFrameWithItsLayers) {
    const TableEntry other = LayerNew(d_, "Other", 1, 0, 0, 0, HOST_LINESTYLE_SOLID, 0, 0.0);
    Line({{-1000, 50}, {1000, 50}}, static_cast<LONG>(kRed));
    GraphicSetLayer(Line({{-1000, 60}, {1000, 60}}, static_cast<LONG>(kBlue)), other);
    GraphicStruct* frame = NewGraphic(GRAPHIC_KIND_VIEWPORT);
    GraphicSetPenColor(frame, static_cast<LONG>(kBlack));
    ASSERT_NE(ViewportGraphicSetVertices(frame, 20, 10, 60, 40), 0);
    ViewportSetExtentsEx(ViewportGraphicGetViewport(frame), 0, 0, 0, 100, 100, 0, VIEWPORT_EXTENTS_MODEL);
    ASSERT_NE(ViewportGraphicAddVisibleLayer(frame, "0"), 0);
    GraphicAdd(DrawingGetPaperRoot(d_), frame);
    Show(0, 0, 100, 50, 300, 100, true);
    ASSERT_EQ(Redraw(), 1);
    // Model (x, 50) lies on the paper at y = 25 (100 x 100 fitted into 40 x 30 about (40, 25)).
    for (const POINT& p : canvas_->Ink()) {
        EXPECT_GE(p.x, Col(20));
        EXPECT_LE(p.x, Col(60));
        EXPECT_GE(p.y, Row(40));
        EXPECT_LE(p.y, Row(10));
        EXPECT_NE(canvas_->At(p.x, p.y), kBlue) << p.x << ", " << p.y;
    }
    EXPECT_EQ(canvas_->At(Col(40), Row(25)), kRed);
    EXPECT_EQ(canvas_->At(Col(20), Row(25)), kBlack);
}

TEST_F(RedrawTest, ArcsAndFilledCirclesFollowTheirRadius) {
    GraphicStruct* circle = NewGraphic(GRAPHIC_KIND_ARC);
    ASSERT_NE(ArcSetXYR(circle, 50, 25, 0, 10), 0);
    GraphicSetPenColor(circle, static_cast<LONG>(kBlack));
    GraphicSetBrushStyle(circle, 1);
    GraphicSetBrushColor(circle, static_cast<LONG>(kGreen));
    GraphicAdd(DrawingGetModelRoot(d_), circle);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(50), Row(25)), kGreen);
    EXPECT_EQ(canvas_->At(Col(56), Row(31)), kGreen); // inside, at radius 8.5
    EXPECT_EQ(canvas_->At(Col(61), Row(25)), kWhite);
    for (const POINT& p : canvas_->Ink()) {
        const double r = std::hypot((p.x + 0.5 - 150) / 2, (p.y + 0.5 - 50) / 2);
        EXPECT_LE(r, 10.5) << p.x << ", " << p.y;
    }
}

TEST_F(RedrawTest, SurfacesDrawTheirVisibleEdgesAndMeshesTheirRowsAndColumns) {
    GraphicStruct* surface = NewGraphic(GRAPHIC_KIND_SURFACE);
    for (auto [x, y] : {std::pair{10.25, 10.25}, {40.25, 10.25}, {40.25, 40.25}, {10.25, 40.25}})
        AddPoint(surface, x, y, 0);
    const int a[] = {0, 1, -3}, b[] = {-1, 2, 3}; // the diagonal 2 -> 0 and 0 -> 2 hidden
    FacetSet(SurfaceFacetAdd(surface, nullptr), a, 3);
    FacetSet(SurfaceFacetAdd(surface, nullptr), b, 3);
    GraphicSetPenColor(surface, static_cast<LONG>(kBlue));
    GraphicAdd(DrawingGetModelRoot(d_), surface);
    GraphicStruct* mesh = NewGraphic(GRAPHIC_KIND_MESH);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            AddPoint(mesh, 60.25 + 10 * j, 10.25 + 20 * i, 0);
    GraphicRecSetMeshSize(mesh, 2, 3);
    GraphicSetPenColor(mesh, static_cast<LONG>(kRed));
    GraphicAdd(DrawingGetModelRoot(d_), mesh);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(25), Row(10.25)), kBlue);
    EXPECT_EQ(canvas_->At(Col(40.25), Row(25)), kBlue);
    EXPECT_EQ(canvas_->At(Col(25.25), Row(25.25)), kWhite); // on the hidden diagonal
    EXPECT_EQ(canvas_->At(Col(70.25), Row(20)), kRed);      // the middle column
    EXPECT_EQ(canvas_->At(Col(75), Row(30.25)), kRed);      // the upper row
    EXPECT_EQ(canvas_->At(Col(75), Row(20)), kWhite);
}

TEST_F(RedrawTest, DegenerateExtentsShowOneUnitAndNoViewportOrDeviceDrawsNothing) {
    Line({{5, 5}, {5.4, 5}}, kRed);
    Show(5, 5, 5, 5, 100, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(50, 50), kRed); // one unit over 100 pixels about (5, 5)
    EXPECT_EQ(canvas_->At(89, 50), kRed);
    EXPECT_EQ(canvas_->At(90, 50), kWhite);
    EXPECT_EQ(DrawingRedraw(d_, nullptr, nullptr, 1), 0);
    ViewportSetGDIStuff(vp_, nullptr, nullptr);
    EXPECT_EQ(Redraw(), 0);
    ViewportStruct* empty = ViewportNewEx();
    EXPECT_EQ(DrawingRedraw(d_, empty, nullptr, 1), 0);
    ViewportDispose(&empty);
}

TEST_F(RedrawTest, ViewportSettingsAreKept) {
    ViewportStruct* vp = ViewportNewEx();
    RECT rect{1, 2, 3, 4};
    EXPECT_EQ(ViewportGetRect(vp, &rect), 1);
    EXPECT_EQ(rect.right, 0);
    rect = RECT{0, 0, 200, 100};
    ViewportSetRect(vp, &rect);
    ViewportSetLOGPIXELSX(vp, 18);
    EXPECT_EQ(ViewportGetLOGPIXELSX(vp), 18);
    EXPECT_EQ(ViewportSetExtentsEx(vp, 0, 0, 0, 10, 10, 0, 1), 0);
    EXPECT_EQ(ViewportSetExtentsEx(vp, 0, 0, 0, NAN, 10, 0, VIEWPORT_EXTENTS_MODEL), 0);
    EXPECT_EQ(ViewportSetExtentsEx(vp, 10, 10, 0, 0, 0, 1, VIEWPORT_EXTENTS_PAPER), 1);
    EXPECT_EQ(ViewportGetExtentsMode(vp), VIEWPORT_EXTENTS_PAPER);
    ASSERT_EQ(ViewportNormalizeEx(vp), 1); // grown across, about the middle
    ExtentsStruct* e = ViewportGetExtents(vp);
    EXPECT_DOUBLE_EQ(ExtentsGetX1(e), -5);
    EXPECT_DOUBLE_EQ(ExtentsGetX2(e), 15);
    EXPECT_DOUBLE_EQ(ExtentsGetY2(e), 10);
    ViewportSetExtentsEx(vp, 3, 3, 0, 3, 3, 0, VIEWPORT_EXTENTS_MODEL);
    ASSERT_EQ(ViewportNormalizeEx(vp), 1); // one unit high about the point
    EXPECT_DOUBLE_EQ(ExtentsGetY1(e), 2.5);
    EXPECT_DOUBLE_EQ(ExtentsGetX2(e), 4);

    EXPECT_EQ(ViewportGetMapMode(vp), MM_TEXT);
    EXPECT_EQ(ViewportIsMultiView(vp), 0);
    ViewportSetMultiView(vp, 5);
    EXPECT_EQ(ViewportIsMultiView(vp), 1);
    EXPECT_EQ(ViewportGetBackgroundColor(vp), kWhite);
    ViewportSetDrawing(vp, d_);
    EXPECT_EQ(ViewportGetDrawing(vp), d_);
    DrawingSetModelBackground(d_, RGB(1, 2, 3));
    DrawingSetPaperBackground(d_, 1, RGB(4, 5, 6));
    EXPECT_EQ(ViewportGetBackgroundColor(vp), RGB(1, 2, 3));
    ViewportSetSpaceMode(vp, VIEWPORT_SPACE_PAPER);
    EXPECT_EQ(ViewportGetBackgroundColor(vp), RGB(4, 5, 6));
    EXPECT_EQ(DrawingGetDisplayFlags(d_), DWORD(DRAWING_DISPLAY_FILLS));
    DrawingSetDisplayFlags(d_, 0);
    EXPECT_EQ(DrawingGetDisplayFlags(d_), 0u);

    // Device contexts: the attached one is drawn on until it is detached.
    Canvas a(4, 4), b(4, 4);
    ViewportSetGDIStuff(vp, nullptr, a.dc(), MM_TEXT);
    EXPECT_EQ(ViewportGetDC(vp), a.dc());
    EXPECT_EQ(ViewportGetWindow(vp), nullptr);
    ASSERT_EQ(ViewportAttachDC(vp, b.dc()), 1);
    EXPECT_EQ(ViewportGetDC(vp), b.dc());
    ViewportDetachDC(vp);
    EXPECT_EQ(ViewportGetDC(vp), a.dc());

    // The viewport takes its render scene over.
    RenderSceneStruct* scene = RenderSceneNew();
    ViewportSetRenderScene(vp, scene);
    EXPECT_EQ(ViewportGetRenderScene(vp), scene);
    RenderSceneDispose(&scene);
    EXPECT_EQ(scene, nullptr);
    EXPECT_NE(ViewportGetRenderScene(vp), nullptr);
    ViewportDispose(&vp);
}

TEST_F(RedrawTest, ViewportNewExFailsOnRequest) {
    HostFailCall("ViewportNewEx", 1);
    ViewportStruct* first = ViewportNewEx();
    ViewportStruct* second = ViewportNewEx();
    ViewportStruct* third = ViewportNewEx();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    ViewportDispose(&first);
    ViewportDispose(&third);
}

TEST_F(RedrawTest, RenderScenesPaintTheNearerFacetAndABackgroundRenderByItsEnd) {
    // A red square in front of a blue one that overlaps it, the blue one made last.
    auto square = [&](double x, double y, double z, COLORREF colour) {
        GraphicStruct* s = NewGraphic(GRAPHIC_KIND_SURFACE);
        for (auto [dx, dy] : {std::pair{0.0, 0.0}, {30.0, 0.0}, {30.0, 20.0}, {0.0, 20.0}})
            AddPoint(s, x + dx, y + dy, z);
        const int a[] = {0, 1, 2}, b[] = {0, 2, 3};
        FacetSet(SurfaceFacetAdd(s, nullptr), a, 3);
        FacetSet(SurfaceFacetAdd(s, nullptr), b, 3);
        GraphicSetPenColor(s, static_cast<LONG>(colour));
        GraphicAdd(DrawingGetModelRoot(d_), s);
    };
    square(10, 10, 1, kRed);
    square(25, 20, 0, kBlue);
    Line({{0, 45.25}, {100, 45.25}}, kBlack);
    Show(0, 0, 100, 50, 300, 100);
    RenderSceneStruct* scene = RenderSceneNew();
    EXPECT_EQ(RenderGetAllowBkRender(scene), 1);
    EXPECT_EQ(RenderGetBusy(scene), 0);
    ASSERT_EQ(RenderSceneBeginRender(scene, vp_, d_), 1);
    EXPECT_EQ(RenderGetBusy(scene), 1);
    ASSERT_EQ(RenderSceneDoRender(scene), 1);
    EXPECT_TRUE(canvas_->Ink().empty()); // owed until the end
    ASSERT_EQ(RenderSceneEndRender(scene), 1);
    EXPECT_EQ(RenderGetBusy(scene), 0);
    // Facets facing the viewer, lit from above, right and in front: a shade of their colour.
    const COLORREF red = RGB(224, 0, 0), blue = RGB(0, 0, 224);
    EXPECT_EQ(canvas_->At(Col(30), Row(25)), red); // where both lie
    EXPECT_EQ(canvas_->At(Col(50), Row(35)), blue);
    EXPECT_EQ(canvas_->At(Col(50), Row(45.25)), kBlack);

    // Without background rendering the pixels come at once; the host may hold a scene busy.
    Show(0, 0, 100, 50, 300, 100);
    RenderSetAllowBkRender(scene, 0);
    EXPECT_EQ(RenderGetAllowBkRender(scene), 0);
    HostRenderSceneSetBusy(scene, true);
    EXPECT_EQ(RenderGetBusy(scene), 1);
    ASSERT_EQ(RenderSceneBeginRender(scene, vp_, nullptr), 1);
    ASSERT_EQ(RenderSceneDoRender(scene), 1);
    EXPECT_EQ(canvas_->At(Col(30), Row(25)), red);
    RenderSceneEndRender(scene);
    EXPECT_EQ(RenderGetBusy(scene), 1);
    HostRenderSceneSetBusy(scene, false);
    EXPECT_EQ(RenderGetBusy(scene), 0);
    EXPECT_EQ(RenderSceneDoRender(scene), 0); // not begun

    // Seen from the other side through a camera, the blue square is the near one.
    Show(-50, -25, 50, 25, 300, 100);
    CameraStruct* camera = CameraNewEx();
    VertexStruct* eye = VertexNewEx(50, 25, -100);
    VertexStruct* target = VertexNewEx(50, 25, 0);
    ASSERT_NE(CameraSetParameters(camera, eye, target), 0);
    MatrixStruct* view = CameraGetMatrix(camera);
    VertexStruct* both = VertexNewEx(32, 25, 0);
    VertexTransform(both, view);
    ViewportSetMatrix(vp_, view);
    ASSERT_EQ(RenderSceneBeginRender(scene, vp_, d_), 1);
    RenderSceneDoRender(scene);
    RenderSceneEndRender(scene);
    EXPECT_EQ(canvas_->At(static_cast<int>(150 + 2 * VertexGetX(both)),
                          static_cast<int>(50 - 2 * VertexGetY(both))),
              blue);
    VertexDispose(&both);
    VertexDispose(&eye);
    VertexDispose(&target);
    CameraDispose(&camera);
    RenderSceneDispose(&scene);
}

// Three bars, each tilted along its length, overlap in a cycle: the first over the second at one
// crossing, the second over the third, the third over the first. No order of whole facets draws them;
// each pixel must show the bar nearest there.
TEST_F(RedrawTest, RenderScenesShowTheNearestFacetAtEachPixelOfFacesOverlappingInACycle) {
    struct Bar {
        double corners[4][2]; // x, y in view units
        COLORREF colour;
        double z0, zx, zy; // z = z0 + zx x + zy y: each bar is flat
        double Z(double x, double y) const { return z0 + zx * x + zy * y; }
    };
    // Across, rising rightwards; down from the top left, rising downwards; down from the top right,
    // falling downwards.
    const Bar bars[] = {
        {{{10, 36}, {90, 36}, {90, 42}, {10, 42}}, RGB(255, 0, 0), -10, 0.2, 0},
        {{{17, 46}, {23, 46}, {58, 4}, {52, 4}}, RGB(0, 255, 0), -10 + 20.0 * 46 / 42, 0, -20.0 / 42},
        {{{77, 46}, {83, 46}, {48, 4}, {42, 4}}, RGB(0, 0, 255), 10 - 20.0 * 46 / 42, 0, 20.0 / 42},
    };
    for (const Bar& b : bars) {
        GraphicStruct* s = NewGraphic(GRAPHIC_KIND_SURFACE);
        for (const auto& c : b.corners)
            AddPoint(s, c[0], c[1], b.Z(c[0], c[1]));
        const int quad[] = {0, 1, 2, 3};
        FacetSet(SurfaceFacetAdd(s, nullptr), quad, 4);
        GraphicSetPenColor(s, static_cast<LONG>(b.colour));
        GraphicAdd(DrawingGetModelRoot(d_), s);
    }
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_NO_FATAL_FAILURE(RenderWhole());

    // Each pixel whose centre lies a pixel or more from every bar's outline, where the nearest two bars
    // there are not about level: the nearest bar's colour in a shade, or white where none is.
    int checked = 0, wrong = 0, shown[3] = {0, 0, 0};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            const double vx = (x + 0.5 - 50) / 2, vy = (100 - (y + 0.5)) / 2; // the centre in view units
            int nearest = -1;
            double best = -HUGE_VAL, second = -HUGE_VAL;
            bool unsure = false;
            for (int i = 0; i < 3; ++i) {
                const bool in = NearQuad(bars[i].corners, vx, vy, -0.5),
                           near = NearQuad(bars[i].corners, vx, vy, 0.5);
                if (in != near) unsure = true; // within a pixel of its outline
                if (!in) continue;
                const double z = bars[i].Z(vx, vy);
                if (z > best) {
                    second = best, best = z, nearest = i;
                } else {
                    second = std::max(second, z);
                }
            }
            if (unsure || best - second < 0.1) continue;
            ++checked;
            const COLORREF got = canvas_->At(x, y);
            bool right = false;
            if (nearest < 0) {
                right = got == kWhite;
            } else {
                // A shade of a pure colour keeps only its channel.
                const COLORREF want = bars[nearest].colour;
                right = got != 0 && (got & ~want) == 0;
                shown[nearest] += right;
            }
            if (!right && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << got << " for bar "
                              << nearest;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 25000);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(shown[i], 500) << "bar " << i;
    // Where each pair crosses, the one above there.
    auto at = [&](double x, double y) { return canvas_->At(Col(x), Row(y)); };
    EXPECT_EQ(at(24, 39) & 0xFFFF00, 0u) << "the first bar (red) over the second";
    EXPECT_EQ(at(50, 10) & 0xFF00FF, 0u) << "the second (green) over the third";
    EXPECT_EQ(at(76, 39) & 0x00FFFF, 0u) << "the third (blue) over the first";
}

// Facets that share a side meet without a pixel between them, whichever way each runs the side: two
// fans of triangles cover squares at a pixel per unit, their corners on whole pixels and their shared
// sides of every slope, the first fan running its triangles one way round, the second the other way.
TEST_F(RedrawTest, RenderScenesLeaveNoPixelBetweenFacetsThatShareASide) {
    constexpr int kSide = 60, kGap = 10;
    for (const bool clockwise : {false, true}) {
        const int left = clockwise ? kSide + kGap : 0;
        GraphicStruct* s = NewGraphic(GRAPHIC_KIND_SURFACE);
        AddPoint(s, left + 23, 37, 0); // the fan's centre, off the middle
        // The rim: every whole point of the square's outline, once round.
        std::vector<std::pair<int, int>> rim;
        for (int i = 0; i < kSide; ++i)
            rim.push_back({i, 0});
        for (int i = 0; i < kSide; ++i)
            rim.push_back({kSide, i});
        for (int i = kSide; i > 0; --i)
            rim.push_back({i, kSide});
        for (int i = kSide; i > 0; --i)
            rim.push_back({0, i});
        for (const auto& [x, y] : rim)
            AddPoint(s, left + x, y, 0);
        const int n = int(rim.size());
        for (int i = 0; i < n; ++i) {
            const int a = 1 + i, b = 1 + (i + 1) % n;
            const int corners[] = {0, clockwise ? b : a, clockwise ? a : b};
            FacetSet(SurfaceFacetAdd(s, nullptr), corners, 3);
        }
        GraphicSetPenColor(s, static_cast<LONG>(RGB(0, 0, 255)));
        GraphicAdd(DrawingGetModelRoot(d_), s);
    }
    Show(0, 0, 2 * kSide + kGap, kSide, 2 * kSide + kGap, kSide);
    ASSERT_NO_FATAL_FAILURE(RenderWhole());
    int gaps = 0;
    for (const int left : {0, kSide + kGap})
        for (int y = 0; y < kSide; ++y)
            for (int x = left; x < left + kSide; ++x)
                if (canvas_->At(x, y) == kWhite && ++gaps < 5) ADD_FAILURE() << "no facet at pixel " << x << ", " << y;
    EXPECT_EQ(gaps, 0);
}

TEST_F(RedrawTest, DibFromBitmapPacksTheRowsBottomUp) {
    Line({{0, 49.75}, {1, 49.75}}, kRed); // the top-left pixels
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    HGLOBAL out = nullptr;
    HGLOBAL dib = DibFromBitmap(canvas_->bitmap(), 0, 0, 0, &out);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib, out);
    const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 300);
    EXPECT_EQ(h.biHeight, 100);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(GlobalSize(dib), 40u + 900u * 100u);
    const BYTE* top = p + 40 + 900 * 99; // the last row in memory
    EXPECT_EQ(top[Col(0) * 3 + 2], 255);
    EXPECT_EQ(top[Col(0) * 3 + 1], 0);
    EXPECT_EQ(p[40], 255); // bottom-left: white
    GlobalUnlock(dib);
    GlobalFree(dib);

    // A bitmap held by handle: 32 bits, rows top-down.
    const BYTE rows[2][2][4] = {{{1, 2, 3, 0}, {4, 5, 6, 0}}, {{7, 8, 9, 0}, {10, 11, 12, 0}}};
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, rows);
    dib = DibFromBitmap(bitmap, 0, 0, 0, nullptr);
    ASSERT_NE(dib, nullptr);
    p = static_cast<const BYTE*>(GlobalLock(dib));
    const BYTE expected[] = {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    EXPECT_EQ(std::memcmp(p + 40, expected, sizeof expected), 0);
    GlobalUnlock(dib);
    GlobalFree(dib);
    DeleteObject(bitmap);

    HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
    out = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(DibFromBitmap(mono, 0, 0, 0, &out), nullptr);
    EXPECT_EQ(out, nullptr);
    DeleteObject(mono);
}

TEST_F(RedrawTest, ABlockInsertingItselfIsDrawnAndMeasuredOnce) {
    // Two inserts of the block inside it: walked to any depth, they would double at each level.
    GraphicStruct* root = NewGraphic(GRAPHIC_KIND_BLOCK);
    Line({{10, 20.25}, {90, 20.25}}, kRed, root);
    TableStruct* blocks = BlocksFromDrawing(d_);
    const TableEntry block = BlocksAddBlock(blocks, "Self", root);
    for (int i = 0; i < 2; ++i) {
        GraphicStruct* inner = NewGraphic(GRAPHIC_KIND_INSERT);
        ASSERT_NE(InsertSetData(inner, blocks, block, nullptr), 0);
        GraphicAdd(root, inner);
    }
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    ASSERT_NE(InsertSetData(insert, blocks, block, nullptr), 0);
    GraphicAdd(DrawingGetModelRoot(d_), insert);
    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_EQ(GraphicGetExactExtents(DrawingGetModelRoot(d_), e, nullptr), 1);
    EXPECT_DOUBLE_EQ(ExtentsGetX2(e), 90);
    ExtentsDispose(&e);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(50), Row(20.25)), kRed);
}

TEST_F(RedrawTest, AnImageFillsThePixelsBetweenItsCorners) {
    // Two pixels: red on the left, blue on the right.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + 8);
    auto* p = static_cast<BYTE*>(GlobalLock(dib));
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(p, &h, sizeof h);
    const BYTE row[8] = {0, 0, 255, 255, 0, 0, 0, 0};
    std::memcpy(p + sizeof h, row, sizeof row);
    GlobalUnlock(dib);
    GraphicStruct* image = NewGraphic(GRAPHIC_KIND_IMAGE);
    ASSERT_NE(OleGraphicSetBitmap(image, dib, 20, 10, 40, 30), 0);
    GlobalFree(dib);
    GraphicAdd(DrawingGetModelRoot(d_), image);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(25), Row(20)), kRed);
    EXPECT_EQ(canvas_->At(Col(35), Row(20)), kBlue);
    EXPECT_EQ(canvas_->At(Col(45), Row(20)), kWhite);
}

TEST_F(RedrawTest, NonFiniteHugeAndTinyValuesDrawWhatIsFiniteAndNothingElse) {
    const double huge = 1e300;
    Line({{10, 20.25}, {NAN, 5}, {90, 20.25}, {90, 30.25}}, kRed); // a gap where the point is no number
    Line({{-huge, 40.25}, {huge, 40.25}}, kBlue);                  // clipped in doubles
    TableStruct* styles = LineStyleGetHandle(d_);
    const double tiny[] = {1e-300, -1e-300}, vast[] = {huge, -huge}, gaps[] = {-1, -2};
    for (const double* pattern : {tiny, vast, gaps}) {
        const LONG style = LineStyleNew(styles,
                                        pattern == tiny   ? "T"
                                        : pattern == vast ? "V"
                                                          : "G",
                                        0, 1, 2, pattern);
        GraphicSetPenStyle(Line({{10, 45}, {90, 45}}, kBlack), style);
    }
    GraphicStruct* arc = NewGraphic(GRAPHIC_KIND_ARC);
    ArcSetXYR(arc, 50, 25, 0, 1e12);
    GraphicAdd(DrawingGetModelRoot(d_), arc);
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    VertexStruct* at = VertexNewEx(0, 0, 0);
    TextSetVWHAEx(text, at, 0, 1e200, 0, "big", 0);
    VertexDispose(&at);
    GraphicAdd(DrawingGetModelRoot(d_), text);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(90), Row(25)), kRed);      // after the gap
    EXPECT_EQ(canvas_->At(Col(50), Row(20.25)), kWhite); // the segments through the gap
    EXPECT_EQ(canvas_->At(Col(50), Row(40.25)), kBlue);
    // A line of a vast width is as wide as a line gets: four pixels here.
    GraphicSetPenWidth(Line({{10, 5}, {90, 5}}, kBlack), huge);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    int thickness = 0;
    for (int y = Row(5) - 8; y <= Row(5) + 8; ++y)
        thickness += canvas_->At(Col(50), y) == kBlack;
    EXPECT_EQ(thickness, 4);
}

TEST_F(RedrawTest, ACustomGraphicShowsItsGeneratedChildrenInPlaceOfItsOwnPoints) {
    GraphicStruct* custom = NewGraphic(GRAPHIC_KIND_CUSTOM);
    AddPoint(custom, 10, 30.25, 0); // control points, not drawn
    AddPoint(custom, 90, 30.25, 0);
    GraphicSetPenColor(custom, static_cast<LONG>(kBlack));
    GraphicStruct* curve = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(curve, 10, 20.25, 0);
    AddPoint(curve, 90, 20.25, 0);
    GraphicSetPenColor(curve, HOST_COLOR_BYBLOCK); // the custom graphic's colour
    ASSERT_NE(HostGraphicAddGenerated(custom, curve), 0);
    GraphicAdd(DrawingGetModelRoot(d_), custom);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(50), Row(20.25)), kBlack);
    EXPECT_EQ(canvas_->At(Col(50), Row(30.25)), kWhite);
}

namespace redrawtest {

// The outline of a region as the host's hatch makes it: one closed polyline of rings, each ending
// where it starts, the first vertex of each pen-up.
GraphicStruct* Rings(DrawingStruct* d, const std::vector<std::vector<std::pair<double, double>>>& rings) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    for (const auto& ring : rings)
        for (size_t i = 0; i < ring.size(); ++i) {
            VertexStruct* v = VertexNewEx(ring[i].first, ring[i].second, 0);
            if (i == 0) VertexSetFlags(v, WORD(VertexGetFlags(v) & ~VERTEX_FLAG_DRAWN));
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
    GraphicRecSetClosed(g, GRAPHIC_CLOSED);
    GraphicSetPenColor(g, static_cast<LONG>(kBlack));
    GraphicAdd(DrawingGetModelRoot(d), g);
    return g;
}

// A square ring from (x, y) counterclockwise, closed by its first corner.
std::vector<std::pair<double, double>> Square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// A circle of `n` chords from its rightmost point, closed by it.
std::vector<std::pair<double, double>> Circle(double cx, double cy, double r, int n) {
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i <= n; ++i)
        ring.push_back({cx + r * std::cos(2 * M_PI * (i % n) / n), cy + r * std::sin(2 * M_PI * (i % n) / n)});
    return ring;
}

// The distance from (x, y) to the nearest segment of the rings.
double ToRings(const std::vector<std::vector<std::pair<double, double>>>& rings, double x, double y) {
    double best = 1e300;
    for (const auto& ring : rings)
        for (size_t i = 1; i < ring.size(); ++i) {
            const auto [ax, ay] = ring[i - 1];
            const auto [bx, by] = ring[i];
            const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
            const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
        }
    return best;
}

} // namespace redrawtest

// Each ring of a region closes on itself and nothing joins two rings: no edge from the last ring back
// to the first vertex, in the view (outline and fill), in a graphic's picture and when it is exploded.
// A closed outline of one run still draws its closing edge.
TEST_F(RedrawTest, TheRingsOfARegionCloseOnThemselvesAndNothingJoinsThem) {
    using Rings2 = std::vector<std::vector<std::pair<double, double>>>;
    const struct {
        const char* name;
        Rings2 rings;
    } cases[] = {
        {"a square hole", {Square(10, 5, 30), Square(20, 15, 10)}},
        {"a circular hole", {Square(10, 5, 30), Circle(25, 20, 6, 48)}},
        {"the hole first", {Square(20, 15, 10), Square(10, 5, 30)}},
        {"two holes", {Square(10, 5, 30), Square(13, 8, 5), Circle(30, 25, 4, 24)}},
        {"a region far from its first corner", {Square(60, 5, 30), Square(82, 27, 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        GraphicStruct* region = Rings(d_, c.rings);
        // The edge a join would draw: from the last ring's start back to the first vertex.
        const auto [fx, fy] = c.rings.front().front();
        const auto [lx, ly] = c.rings.back().front();
        Show(0, 0, 100, 50, 300, 100);
        ASSERT_EQ(Redraw(), 1);
        int stray = 0;
        for (const POINT& p : canvas_->Ink())
            if (ToRings(c.rings, (p.x + 0.5 - 50) / 2, (100 - p.y - 0.5) / 2) > 1.0 && ++stray < 5)
                ADD_FAILURE() << "ink off the rings at pixel " << p.x << ", " << p.y;
        EXPECT_EQ(stray, 0);
        EXPECT_EQ(canvas_->At(Col((fx + lx) / 2), Row((fy + ly) / 2)), kWhite);

        // Filled: the fill between the rings, the holes empty, no outline across the fill.
        GraphicSetBrushStyle(region, 1);
        GraphicSetBrushColor(region, static_cast<LONG>(kGreen));
        ASSERT_EQ(Redraw(), 1);
        for (const auto& ring : c.rings)
            for (size_t i = 1; i < ring.size(); ++i) {
                const double mx = (ring[i - 1].first + ring[i].first) / 2, my = (ring[i - 1].second + ring[i].second) / 2;
                bool outline = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        outline = outline || canvas_->At(Col(mx) + dx, Row(my) + dy) == kBlack;
                EXPECT_TRUE(outline) << mx << ", " << my;
            }
        for (const POINT& p : canvas_->Ink()) {
            const double x = (p.x + 0.5 - 50) / 2, y = (100 - p.y - 0.5) / 2;
            if (canvas_->At(p.x, p.y) == kBlack && ToRings(c.rings, x, y) > 1.0 && ++stray < 5)
                ADD_FAILURE() << "outline off the rings at pixel " << p.x << ", " << p.y;
        }
        EXPECT_EQ(stray, 0);

        // The graphic's own picture: 1 pixel a unit over the region's box, white off the rings.
        GraphicSetBrushStyle(region, 0);
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const auto& ring : c.rings)
            for (const auto& [x, y] : ring) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        const int w = static_cast<int>(x1 - x0) + 1, h = static_cast<int>(y1 - y0) + 1;
        HGLOBAL dib = GraphicMakeDIB(region, d_, SIZE{w, h}, 1, 0, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
        const size_t stride = (size_t(w) * 24 + 31) / 32 * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BYTE* q = bytes + 40 + size_t(y) * stride + size_t(x) * 3; // bottom-up rows
                if ((q[0] != 255 || q[1] != 255 || q[2] != 255) && ToRings(c.rings, x0 + x, y0 + y) > 1.5 && ++stray < 5)
                    ADD_FAILURE() << "picture ink off the rings at " << x0 + x << ", " << y0 + y;
            }
        GlobalUnlock(dib);
        GlobalFree(dib);
        EXPECT_EQ(stray, 0);

        // Exploded: one line per drawn segment of the rings, none more.
        size_t segments = 0;
        for (const auto& ring : c.rings)
            segments += ring.size() - 1;
        GraphicStruct* pieces = NewGraphic(GRAPHIC_KIND_PLAIN);
        GraphicAdd(DrawingGetModelRoot(d_), pieces);
        ASSERT_NE(GraphicExplode(region, pieces, d_), 0);
        EXPECT_EQ(static_cast<size_t>(GraphicCount(pieces, 0, GRAPHIC_CHILD_NORMAL)), segments);
    }

    // One run, not ended where it starts: the closing edge is drawn.
    HostDrawingClose(&d_);
    d_ = HostDrawingNew(app_);
    GraphicStruct* square = Line({{10, 5}, {40, 5}, {40, 35}, {10, 35}}, kBlack);
    GraphicRecSetClosed(square, GRAPHIC_CLOSED);
    Show(0, 0, 100, 50, 300, 100);
    ASSERT_EQ(Redraw(), 1);
    EXPECT_EQ(canvas_->At(Col(10), Row(20)), kBlack);
}
