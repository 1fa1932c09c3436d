// What the export road asks of the host: print spaces in print order, the reading side of the text
// engine, text outlines, GraphicRegen and the geometry of the built-in classes, hatch fills.
#include "appapi.h"
#include "coredb_fixture.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

class ExportSupportTest : public DrawingTest {
protected:
    // The hatch fill of a closed rectangle from (0, 0.5) to (width, 0.5 + height): horizontal lines 1
    // apart, each shifted `shift` along from the one before, in the dashes (negative lengths are gaps).
    GraphicStruct* ExplodeDashedRectangle(const char* name, const std::vector<double>& dashes, double shift,
                                          double width, double height) {
        TableStruct* brushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
        const LONG hatch = BrushStyleNew(brushes, name, BRUSH_KIND_HATCH);
        BrushStyleAddPattern(brushes, hatch,
                             BrushPatternNew(0.0, 0.0, 0.0, shift, 1.0, LONG(dashes.size()), dashes.data()));
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
        for (const auto& [x, y] : {std::pair{0.0, 0.5}, {width, 0.5}, {width, 0.5 + height}, {0.0, 0.5 + height}})
            AddPoint(g, x, y, 0);
        GraphicRecSetClosed(g, GRAPHIC_CLOSED);
        GraphicAdd(DrawingGetModelRoot(d_), g);
        GraphicSetBrushStyle(g, hatch);
        return BrushExplode(g, d_);
    }
};

std::vector<LONG> PrintOrder(DrawingStruct* d) {
    std::vector<LONG> out;
    for (LONG s = DrawingGetFirstPrintSpaceInPrintOrder(d); s; s = DrawingGetNextPrintSpaceInPrintOrder(d, s))
        out.push_back(s);
    return out;
}

// Each child of a graphic under `mask` with its info string and vertex count.
std::vector<std::pair<std::string, LONG>> Children(GraphicStruct* g, DWORD mask) {
    std::vector<std::pair<std::string, LONG>> out;
    HostPosition pos = 0;
    for (GraphicStruct* c = GraphicFirst(g, &pos, 0, mask); c; c = GraphicNext(g, &pos, 0, mask)) {
        char info[64] = "";
        GraphicGetInfoString(c, info, sizeof info, 0);
        out.emplace_back(info, GraphicVertexCount(c));
    }
    return out;
}

TEST_F(ExportSupportTest, PrintSpacesInPrintOrder) {
    EXPECT_EQ(PrintOrder(d_), (std::vector<LONG>{1}));
    EXPECT_EQ(DrawingGetPrintSpaceGraphic(d_, 1), DrawingGetPaperRoot(d_));
    const LONG second = HostDrawingNewPrintSpace(d_, "B", 5);
    const LONG third = HostDrawingNewPrintSpace(d_, "C", 2);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 3);
    EXPECT_EQ(PrintOrder(d_), (std::vector<LONG>{1, 3, 2}));
    EXPECT_TRUE(HostDrawingSetPrintOrder(d_, 1, 9));
    EXPECT_EQ(PrintOrder(d_), (std::vector<LONG>{3, 2, 1}));
    GraphicStruct* root = DrawingGetPrintSpaceGraphic(d_, second);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GraphicRecKind(root), GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(GraphicGetSpaceMode(root), 0);
    EXPECT_EQ(DrawingGetPrintSpaceGraphic(d_, 7), nullptr);
    EXPECT_EQ(DrawingGetNextPrintSpaceInPrintOrder(d_, 7), 0);
    GraphicStruct* kept = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_TRUE(GraphicAdd(root, kept)); // closing the drawing disposes of the print space's graphics
}

TEST_F(ExportSupportTest, TextEngineReadingSide) {
    GraphicStruct* t = NewGraphic(GRAPHIC_KIND_TEXT);
    GraphicAdd(DrawingGetModelRoot(d_), t);
    VertexStruct* at = VertexNewEx(1, 2, 0);
    ASSERT_TRUE(TextSetVWHAEx(t, at, 0.0, 2.0, std::numbers::pi / 2, "AB\nC", TEXT_JUST_CENTRE));
    VertexDispose(&at);
    EXPECT_DOUBLE_EQ(TextGetH(t), 4.0); // two lines of height 2
    EXPECT_DOUBLE_EQ(TextGetA(t), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(TextGetXScale(t), 1.0); // no given width
    EXPECT_EQ(GraphicTextGetRefPointJustEx(t), TEXT_JUST_CENTRE);
    EXPECT_DOUBLE_EQ(TextEngineWidthOf(nullptr, 2.0, 0, 0, 0, 0, 0, "", 0, "AB", 0, t, 0, 0), TextGetW(t));
    // Through a matrix: a scale by 3 along x turns the vertical baseline into... the same direction,
    // and stretches the height across it.
    MatrixStruct* m = MatrixNewEx();
    MatrixSetElement(m, 0, 0, 3.0);
    EXPECT_NEAR(TextGetA(t, m), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(TextGetH(t, m), 12.0, 1e-12);
    MatrixDispose(&m);
    // A given width twice the natural one.
    const double natural = TextGetW(t);
    VertexStruct* origin = VertexNewEx();
    TextSetVWHAEx(t, origin, natural * 2, 2.0, 0.0, "AB\nC", 0);
    VertexDispose(&origin);
    EXPECT_DOUBLE_EQ(TextGetXScale(t), 2.0);
    EXPECT_EQ(TextIsGreek(t, 0, nullptr), 0);
    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(TextGetH(plain), 0.0);
    EXPECT_EQ(TextGetXScale(plain), 1.0);
    GraphicDispose(&plain);
}

TEST_F(ExportSupportTest, TextOutlineIsABoxPerVisibleCharacter) {
    GraphicStruct* t = NewGraphic(GRAPHIC_KIND_TEXT);
    GraphicAdd(DrawingGetModelRoot(d_), t);
    ASSERT_TRUE(TextSetVWHAEx(t, nullptr, 0.0, 1.0, 0.0, "A B\nCD", 0));
    GraphicSetPenColor(t, 0xFF);
    GraphicSetThickness(t, 0.25);
    GraphicStruct* outline = TextOutLine(t, 0);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(GraphicGetIsGroup(outline));
    EXPECT_EQ(GraphicRecParent(outline), nullptr);
    EXPECT_EQ(GraphicGetThickness(outline), 0.25);
    const auto boxes = Children(outline, GRAPHIC_CHILD_NORMAL);
    EXPECT_EQ(boxes.size(), 4u); // the space has none
    HostPosition pos = 0;
    GraphicStruct* first = GraphicFirst(outline, &pos, 0, GRAPHIC_CHILD_NORMAL);
    EXPECT_EQ(GraphicGetPenColor(first), 0xFF);
    EXPECT_EQ(GraphicRecClosed(first) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    EXPECT_EQ(GraphicVertexCount(first), 5);
    GraphicDispose(&outline);
    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(TextOutLine(plain, 0), nullptr);
    GraphicDispose(&plain);
}

TEST_F(ExportSupportTest, RegenDrawsThicknessWidthAndDashesAsGeneratedChildren) {
    TableStruct* styles = LineStyleGetHandle(d_);
    auto line = [&] {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
        AddPoint(g, 0, 0, 0);
        AddPoint(g, 10, 0, 0);
        GraphicAdd(DrawingGetModelRoot(d_), g);
        GraphicSetPenStyle(g, HOST_LINESTYLE_SOLID);
        return g;
    };
    GraphicStruct* plain = line();
    EXPECT_EQ(GraphicRegen(plain, 0), 0); // nothing the host must draw itself
    EXPECT_EQ(GraphicRecRegenID(plain), 0);

    GraphicStruct* thick = line();
    GraphicSetThickness(thick, 2.0);
    EXPECT_EQ(GraphicRegen(thick, 0), 1);
    EXPECT_EQ(GraphicRecRegenID(thick), AppRecBaseRegenID(app_));
    // Bottom and top outline (2 each), and a riser from each point (2 each).
    EXPECT_EQ(Children(thick, GRAPHIC_CHILD_GENERATED),
              (std::vector<std::pair<std::string, LONG>>{{"Thickness Data", 2 + 2 + 4}}));
    EXPECT_EQ(GraphicRegen(thick, 0), 1); // again: replaces what it made
    EXPECT_EQ(GraphicCount(thick, 0, GRAPHIC_CHILD_GENERATED), 1);

    GraphicStruct* wide = line();
    GraphicSetScaleSystem(wide, SCALE_SYSTEM_GEOMETRIC);
    GraphicSetPenWidth(wide, 1.0);
    ASSERT_EQ(GraphicRegen(wide, 0), 1);
    EXPECT_EQ(Children(wide, GRAPHIC_CHILD_GENERATED),
              (std::vector<std::pair<std::string, LONG>>{{"Line_Width_Cosmetic", 5}}));
    HostPosition pos = 0;
    GraphicStruct* band = GraphicFirst(wide, &pos, 0, GRAPHIC_CHILD_GENERATED);
    EXPECT_EQ(GraphicGetPenStyle(band), HOST_LINESTYLE_SOLID);
    EXPECT_EQ(GraphicGetPenWidth(band), 0.0);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(band, 0)), 0.5);

    // "Dashed" is 0.5 on, 0.25 off: a line of 10 has 14 dashes (the last one cut short).
    GraphicStruct* dashed = line();
    GraphicSetPenStyle(dashed, LineStyleGetID(styles, "Dashed"));
    double pattern[32];
    ASSERT_EQ(LineStyleGetPattern(styles, LineStyleGetID(styles, "Dashed"), pattern, 32), 2);
    ASSERT_EQ(GraphicRegen(dashed, 0), 1);
    HostPosition at = 0;
    GraphicStruct* dashes = GraphicFirst(dashed, &at, 0, GRAPHIC_CHILD_GENERATED);
    const double period = std::fabs(pattern[0]) + std::fabs(pattern[1]);
    const LONG expected = static_cast<LONG>(std::ceil(10.0 / period)) * 2;
    EXPECT_EQ(GraphicVertexCount(dashes), expected);
    EXPECT_EQ(VertexGetFlags(GraphicVertexAt(dashes, 0)) & VERTEX_FLAG_DRAWN, 0);
    EXPECT_EQ(VertexGetFlags(GraphicVertexAt(dashes, 1)) & VERTEX_FLAG_DRAWN, VERTEX_FLAG_DRAWN);
    EXPECT_NEAR(VertexGetX(GraphicVertexAt(dashes, 1)), std::fabs(pattern[0]), 1e-12);
}

TEST_F(ExportSupportTest, BuiltinClassesDrawSimpleGeometry) {
    auto custom = [&](const char* cls, std::initializer_list<std::array<double, 3>> points) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, RegenMethodFromName(app_, cls));
        for (const auto& p : points)
            AddPoint(g, p[0], p[1], p[2]);
        GraphicAdd(DrawingGetModelRoot(d_), g);
        RegenMethodRegen(app_, GraphicRecRegenID(g), g);
        return g;
    };
    const struct {
        const char* cls;
        std::initializer_list<std::array<double, 3>> points;
        size_t children;
    } rows[] = {
        {"KVW30POINT", {{0, 0, 0}}, 1},
        {"KVW30CURVE", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, 1},
        {"KVW25DblLine", {{0, 0, 0}, {5, 0, 0}}, 1},
        {"KV_Multiline", {{0, 0, 0}, {5, 0, 0}}, 1},
        {"KVW40SPHERE", {{0, 0, 0}, {1, 0, 0}}, 1},
        {"KVW25DimLin", {{0, 0, 0}, {0, 0, 0}, {3, 0, 0}}, 2}, // lines and a text
        {"KVW25DimRad", {{0, 0, 0}, {2, 0, 0}}, 2},
        {"KVW40CUBE", {{0, 0, 0}}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cls);
        GraphicStruct* g = custom(row.cls, row.points);
        EXPECT_EQ(static_cast<size_t>(GraphicCount(g, 0, GRAPHIC_CHILD_GENERATED)), row.children);
    }
}

TEST_F(ExportSupportTest, BrushExplodeClipsHatchLinesToTheOutline) {
    TableStruct* brushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    const LONG hatch = BrushStyleNew(brushes, "Diagonal", BRUSH_KIND_HATCH);
    BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0.0, 0.0, 0.0, 0.0, 1.0, 0, nullptr));
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    for (const auto& [x, y] : {std::pair{0.0, 0.5}, {4.0, 0.5}, {2.0, 3.5}})
        AddPoint(g, x, y, 0);
    GraphicRecSetClosed(g, GRAPHIC_CLOSED);
    GraphicAdd(DrawingGetModelRoot(d_), g);
    GraphicSetBrushColor(g, 0xFF00);
    EXPECT_EQ(BrushExplode(g, d_), nullptr); // no fill
    GraphicSetBrushStyle(g, 1);
    EXPECT_EQ(BrushExplode(g, d_), nullptr); // solid
    GraphicSetBrushStyle(g, hatch);
    GraphicStruct* fill = BrushExplode(g, d_);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(GraphicRecParent(fill), nullptr);
    EXPECT_EQ(GraphicGetPenColor(fill), 0xFF00);
    // Lines at y = 1, 2, 3, each from one side of the triangle to the other.
    ASSERT_EQ(GraphicVertexCount(fill), 6);
    const double y1 = VertexGetY(GraphicVertexAt(fill, 0));
    EXPECT_DOUBLE_EQ(y1, 1.0);
    EXPECT_NEAR(VertexGetX(GraphicVertexAt(fill, 0)), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(VertexGetX(GraphicVertexAt(fill, 1)), 4.0 - 1.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(VertexGetY(GraphicVertexAt(fill, 4)), 3.0);
    GraphicDispose(&fill);
}

// Dashes cut each hatch line: a dash of 2 and a space of 1 along y = 1 of a 0..7 square, the next
// line shifted by 0.5.
TEST_F(ExportSupportTest, BrushExplodeCutsHatchLinesIntoTheirDashes) {
    GraphicStruct* fill = ExplodeDashedRectangle("Dashed", {2.0, -1.0}, 0.5, 7.0, 2.0);
    ASSERT_NE(fill, nullptr);
    std::vector<double> xs;
    for (LONG i = 0; i < GraphicVertexCount(fill); ++i)
        xs.push_back(VertexGetX(GraphicVertexAt(fill, i)));
    // y = 1 (phase 0.5): 0.5..2.5, 3.5..5.5, 6.5..7; y = 2 (phase 1): 1..3, 4..6.
    const std::vector<double> want = {0.5, 2.5, 3.5, 5.5, 6.5, 7, 1, 3, 4, 6};
    ASSERT_EQ(xs.size(), want.size());
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], want[i], 1e-12) << i;
    GraphicDispose(&fill);
}

// Fine dashes over a large outline: every hatch line is still drawn, but the dashes of the whole fill
// stay within a budget of points (the rest of the runs solid), not one piece per dash of every line.
TEST_F(ExportSupportTest, BrushExplodeKeepsTheDashesOfALargeFillWithinABudget) {
    GraphicStruct* fill = ExplodeDashedRectangle("Fine", {1.0, -1.0}, 0.0, 9000.0, 9000.0);
    ASSERT_NE(fill, nullptr);
    // 9000 lines of 4500 dashes each would be 8.1e7 points.
    EXPECT_GT(GraphicVertexCount(fill), 2 * 9000);
    EXPECT_LT(GraphicVertexCount(fill), 2000000 + 2 * 9000);
    GraphicDispose(&fill);
}

// A long pattern of one short dash and many gaps: the budget counts every piece walked, gaps too, so
// only the first runs are dashed (two points a period) and the rest drawn solid.
TEST_F(ExportSupportTest, BrushExplodeCountsTheGapsOfALongPatternAgainstTheBudget) {
    std::vector<double> dashes(1000, -0.001);
    dashes[0] = 0.001;
    GraphicStruct* fill = ExplodeDashedRectangle("Sparse", dashes, 0.0, 90.0, 1000.0);
    ASSERT_NE(fill, nullptr);
    // Every line dashed would be 1000 lines of 90 dashes, 9e7 pieces walked; the budget walks 2e6
    // pieces, 2000 periods.
    EXPECT_GT(GraphicVertexCount(fill), 2 * 1000);
    EXPECT_LT(GraphicVertexCount(fill), 2 * 2000 + 2 * 1000);
    GraphicDispose(&fill);
}

TEST_F(ExportSupportTest, PenUpRunsThatComeBackLeaveTheFillBoundaryWhole) {
    TableStruct* brushes = DrawingGetTableEx(d_, DRAWING_TABLE_BRUSHSTYLES);
    const LONG hatch = BrushStyleNew(brushes, "Level", BRUSH_KIND_HATCH);
    BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0.0, 0.0, 0.0, 0.0, 1.0, 0, nullptr));
    auto outline = [&](std::initializer_list<std::array<double, 3>> points) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
        for (const auto& [x, y, drawn] : points) {
            AddPoint(g, x, y, 0);
            VertexStruct* v = GraphicVertexAt(g, GraphicVertexCount(g) - 1);
            VertexSetFlags(v, drawn != 0.0 ? (VertexGetFlags(v) | VERTEX_FLAG_DRAWN)
                                          : (VertexGetFlags(v) & ~VERTEX_FLAG_DRAWN));
        }
        GraphicRecSetClosed(g, GRAPHIC_CLOSED);
        GraphicAdd(DrawingGetModelRoot(d_), g);
        GraphicSetBrushStyle(g, hatch);
        return g;
    };
    auto spans = [&](GraphicStruct* g) {
        std::vector<std::array<double, 3>> out; // y, x from, x to
        GraphicStruct* fill = BrushExplode(g, d_);
        if (!fill) return out;
        for (LONG i = 0; i + 1 < GraphicVertexCount(fill); i += 2)
            out.push_back({VertexGetY(GraphicVertexAt(fill, i)), VertexGetX(GraphicVertexAt(fill, i)),
                           VertexGetX(GraphicVertexAt(fill, i + 1))});
        GraphicDispose(&fill);
        return out;
    };
    // A box inset by 0.5 that reaches out to two corners of the whole one and back, with the pen up:
    // the fill is the box, not the rings the pen-ups would cut it into.
    GraphicStruct* box = outline({{0.5, 0.5, 1}, {0.5, 3.5, 1}, {0, 4, 0}, {0.5, 3.5, 0}, {5.5, 3.5, 1},
                                  {5.5, 0.5, 1}, {6, 0, 0}, {5.5, 0.5, 0}, {0.5, 0.5, 1}});
    const auto lines = spans(box);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& [y, from, to] : lines) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(std::min(from, to), 0.5, 1e-12);
        EXPECT_NEAR(std::max(from, to), 5.5, 1e-12);
    }
    // A pen-up that goes elsewhere still starts a ring: a square with a square hole.
    GraphicStruct* ring = outline({{0, 0, 1}, {6, 0, 1}, {6, 6, 1}, {0, 6, 1}, {0, 0, 1}, {2, 2, 0}, {4, 2, 1},
                                   {4, 4, 1}, {2, 4, 1}, {2, 2, 1}});
    size_t atThree = 0;
    for (const auto& [y, from, to] : spans(ring))
        if (y == 3.0) ++atThree;
    EXPECT_EQ(atThree, 2u); // either side of the hole
}

} // namespace
