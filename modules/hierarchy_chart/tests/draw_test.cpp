// The chart drawn into a drawing: sizes from the measuring call, layout positions in both directions
// with both connector shapes, pens and line styles, one undo step, the preview, and the pictures of
// the board chart through the render road.
#include "chartdraw.h"
#include "chartfile.h"

#include <commandtest.h>
#include <dbutil/dbapiadd.h>
#include <gtest/gtest.h>
#include <gxpng.h>
#include <hostfixture.h>
#include <windows.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace hierarchy_chart;

namespace {

// Only the number, the first text and the flags are set, so the rest keeps the defaults of
// ChartEntry, which the expected pens and shadows rely on. Shape and line style share one flags
// word; a test that wants another line style must assign box.flags whole, or the solid bit stays
// in.
ChartEntry Node(int32_t number, const char* text, uint32_t shape = kShapeRectangle) {
    ChartEntry e;
    e.number = number;
    e.text1 = text;
    e.box.flags = shape | kLineSolid;
    return e;
}

// The pointers are borrowed from the drawing that Collect walked, so a test has to read them
// before it calls HostDrawingClose.
struct Drawn {
    std::vector<GraphicStruct*> groups;     // node groups in the order they were added
    std::vector<GraphicStruct*> connectors; // top-level polylines
};

// Walks the top level of the model root only. Graphics of kind 7 count as node groups and whatever
// else is there counts as a connector, so a stray graphic shows up as a wrong connector count.
Drawn Collect(DrawingStruct* d) {
    Drawn out;
    HostPosition pos = 0;
    GraphicStruct* root = DrawingGetModelRoot(d);
    for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos))
        (GraphicRecKind(g) == 7 ? out.groups : out.connectors).push_back(g);
    return out;
}

// The outline of a node group: its last polyline or arc before the texts (the shadow comes first).
GraphicStruct* Outline(GraphicStruct* group) {
    GraphicStruct* outline = nullptr;
    HostPosition pos = 0;
    // Each graphic other than kind 6 overwrites the last, so with the shadow first and the outline
    // second the outline is what remains. A group of texts alone gives nullptr; BoxOf needs a
    // group with an outline.
    for (GraphicStruct* g = GraphicFirst(group, &pos); g; g = GraphicNext(group, &pos))
        if (GraphicRecKind(g) != 6) outline = g;
    return outline;
}

struct Centre {
    double x, y, w, h;
};
// Measures the outline alone, because the extents of the whole group would take in the shadow and
// shift the centre. Edges at 0.25 and 1.75 give x = 1.0 and w = 1.5.
Centre BoxOf(GraphicStruct* group) {
    const ExtentsStruct* e = GraphicGetExtents(Outline(group));
    return {(ExtentsGetX1(e) + ExtentsGetX2(e)) / 2, (ExtentsGetY1(e) + ExtentsGetY2(e)) / 2,
            ExtentsGetX2(e) - ExtentsGetX1(e), ExtentsGetY2(e) - ExtentsGetY1(e)};
}

// The vertices come in their stored order, so comparing the result also checks that a connector
// runs from parent to child.
std::vector<ChartPoint> Points(GraphicStruct* g) {
    std::vector<ChartPoint> out;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
        out.push_back({VertexGetX(v), VertexGetY(v)});
    return out;
}

void ExpectNear(const std::vector<ChartPoint>& got, const std::vector<ChartPoint>& want, const std::string& what) {
    // When the counts differ, ASSERT_EQ leaves this helper only: it keeps the loop from indexing
    // past want, while the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
    }
}

} // namespace

class ChartDraw : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // The resource module and the metric setting live outside the fixture, so both are put
        // back to the same start before each test; otherwise one test's choice would reach the
        // next.
        SetChartResourceModule(nullptr);
        SetChartMetric(false);
    }
};

TEST_F(ChartDraw, BoxSizesFollowTheMeasuredText) {
    for (bool metric : {false, true}) {
        // Node leaves box.border at its default, and the sizes expected below add the width for
        // thickness 1.
        const double border = UnitsFor(metric).border[1];
        ChartEntry e = Node(1, "A rather long caption");
        const TextMeasure m = MeasureText(e, metric);
        ASSERT_GT(m.width, 0);
        ASSERT_GT(m.height, 0);
        EXPECT_EQ(m.height, m.tallest);
        double w = 0, h = 0;
        BoxSize(e, metric, w, h);
        EXPECT_DOUBLE_EQ(w, std::max(m.width, 2 * m.height) + m.tallest + border);
        EXPECT_DOUBLE_EQ(h, m.height + m.tallest + border);

        e.box.flags = kShapeSquare | kLineSolid;
        BoxSize(e, metric, w, h);
        EXPECT_DOUBLE_EQ(w, h); // a square with a long single line

        e.box.flags = kShapeCircle | kLineSolid;
        BoxSize(e, metric, w, h);
        // A circle has to hold the corners of the text, so its diameter starts from the text's
        // diagonal, with one tallest line of room on each side. Text 4 by 3 with a tallest line of
        // 1 gives 5 + 2 = 7, plus the border.
        EXPECT_DOUBLE_EQ(w, std::hypot(m.width, m.height) + 2 * m.tallest + border);
        EXPECT_DOUBLE_EQ(w, h);

        e.box.flags = kShapeOval | kLineSolid;
        BoxSize(e, metric, w, h);
        // An ellipse passes through the corners of a rectangle when its axes are the sides times
        // the square root of 2, so the padded rectangle of the first case is scaled by that. The
        // border comes after the scaling: a padded 2 by 1 gives about 2.83 by 1.41 before it.
        EXPECT_DOUBLE_EQ(w, (std::max(m.width, 2 * m.height) + m.tallest) * std::sqrt(2.0) + border);
        EXPECT_DOUBLE_EQ(h, (m.height + m.tallest) * std::sqrt(2.0) + border);

        // A present but empty text 2 is not measured; a present one adds its height.
        e.text2 = "";
        EXPECT_DOUBLE_EQ(MeasureText(e, metric).height, m.height);
        e.text2 = "second";
        e.style2.flags |= kTextBold;
        const TextMeasure two = MeasureText(e, metric);
        // Index 1 of line is text 2's own height, so the sum holds whatever the bold style does to
        // that height.
        EXPECT_DOUBLE_EQ(two.height, m.height + two.line[1]);
        // Metric units measure ten times larger.
        if (metric) {
            EXPECT_NEAR(m.width, 10 * MeasureText(Node(1, "A rather long caption"), false).width, 1e-9);
        }
    }
}

TEST_F(ChartDraw, ParentsSitOverOrBesideTheirChildren) {
    for (bool vertical : {true, false})
        for (bool treeLike : {false, true})
            for (int children : {1, 3}) {
                const std::string what = std::string(vertical ? "vertical" : "horizontal") +
                                         (treeLike ? " tree " : " standard ") + std::to_string(children);
                // Each combination gets a drawing of its own, so Collect sees one chart and the
                // indexes into its groups hold.
                DrawingStruct* d = HostDrawingNew(app_);
                ChartNode root;
                root.Entry() = Node(0, "Title");
                ChartNode* a = root.AddChild(Node(1, "Parent"));
                // With three children the middle one has the longest caption. The cell size then
                // comes from that box, and the narrower ones show whether a box is centred in a
                // cell larger than itself.
                for (int i = 0; i < children; ++i)
                    a->AddChild(Node(2 + i, i == 1 ? "A much longer child" : "Child"));
                const ChartSettings s{false, vertical, treeLike, 1};
                // The return value counts top-level graphics: the title, the parent, the children
                // and one connector for each child. Three children give 1 + 1 + 3 + 3 = 8.
                EXPECT_EQ(DrawChart(root, d, s), 1 + 1 + children + children) << what;

                // The cell from the largest box, as the measuring call gives it.
                double wm = 0, hm = 0;
                // The walk starts below the root, so the title's box has no say in the cell size;
                // it is placed apart from the grid.
                for (const ChartNode* n = root.FirstChild(); n; n = n->NextInPreorder(&root)) {
                    double w, h;
                    BoxSize(n->Entry(), false, w, h);
                    wm = std::max(wm, w);
                    hm = std::max(hm, h);
                }
                // The gap belongs to the cell: two boxes of the largest size in neighbouring cells
                // stand 0.3 apart.
                const double cw = wm + 0.3, ch = hm + 0.3;
                const Drawn drawn = Collect(d);
                ASSERT_EQ(drawn.groups.size(), size_t(2 + children)) << what;
                ASSERT_EQ(drawn.connectors.size(), size_t(children)) << what;
                // Children first, then their parent.
                std::vector<Centre> kids;
                // The title is group 0, the children are groups 1 to n, and the parent follows
                // them at n + 1.
                for (int i = 0; i < children; ++i)
                    kids.push_back(BoxOf(drawn.groups[1 + i]));
                const Centre parent = BoxOf(drawn.groups[1 + children]);
                const Centre title = BoxOf(drawn.groups[0]);
                // A double, so that n / 2 below is 0.5 for a single child and not 0.
                const double n = children;
                for (int i = 0; i < children; ++i) {
                    // Y grows upwards. In a vertical chart the children fill the bottom row from
                    // left to right; in a horizontal one they fill the second column from the top
                    // down, so three children have y = 2.5, 1.5 and 0.5 cells.
                    EXPECT_NEAR(kids[i].x, vertical ? (i + 0.5) * cw : 1.5 * cw, 1e-9) << what;
                    EXPECT_NEAR(kids[i].y, vertical ? 0.5 * ch : (n - i - 0.5) * ch, 1e-9) << what;
                }
                // The parent is centred over the span of its children. With three in a vertical
                // chart that is 1.5 cells from the left, right above the middle child.
                EXPECT_NEAR(parent.x, vertical ? n / 2 * cw : 0.5 * cw, 1e-9) << what;
                EXPECT_NEAR(parent.y, vertical ? 1.5 * ch : n / 2 * ch, 1e-9) << what;
                EXPECT_NEAR(title.x, (vertical ? n * cw : 2 * cw) / 2, 1e-9) << what;
                // The title's centre lies 0.75 of its own height above the top of the grid, which
                // leaves a quarter of its height free between its lower edge and the first row.
                EXPECT_NEAR(title.y, (vertical ? 2 * ch : n * ch) + 0.75 * title.h, 1e-9) << what;

                // Connectors from the middle of the parent's bottom (right) edge to the middle of each
                // child's top (left) edge.
                for (int i = 0; i < children; ++i) {
                    const ChartPoint start = vertical ? ChartPoint{parent.x, parent.y - parent.h / 2}
                                                      : ChartPoint{parent.x + parent.w / 2, parent.y};
                    const ChartPoint end = vertical ? ChartPoint{kids[i].x, kids[i].y + kids[i].h / 2}
                                                    : ChartPoint{kids[i].x - kids[i].w / 2, kids[i].y};
                    // Half the room the parent's box leaves in its cell, so the bend of a standard
                    // connector falls on the cell border. In a vertical chart the parent's centre
                    // is at 1.5 cells and the bend is at exactly 1.0, whatever the height of the
                    // box.
                    const double sy = (ch - parent.h) / 2, sx = (cw - parent.w) / 2;
                    std::vector<ChartPoint> want = {start, end};
                    // A standard connector has four points even for a single child, where all of
                    // them lie on one straight line; a tree connector has just its two ends.
                    if (!treeLike)
                        want = vertical ? std::vector<ChartPoint>{start, {start.x, start.y - sy}, {end.x, start.y - sy}, end}
                                        : std::vector<ChartPoint>{start, {start.x + sx, start.y}, {start.x + sx, end.y}, end};
                    ExpectNear(Points(drawn.connectors[i]), want, what + " connector " + std::to_string(i));
                    EXPECT_EQ(GraphicGetPenWidth(drawn.connectors[i]), 0.0625) << what;
                }
                HostDrawingClose(&d);
            }
}

TEST_F(ChartDraw, TopLevelNodesOnlyDrawOneRowOrColumn) {
    for (bool vertical : {true, false}) {
        DrawingStruct* d = HostDrawingNew(app_);
        ChartNode root;
        root.Entry() = Node(0, "Title");
        for (int i = 1; i <= 3; ++i)
            root.AddChild(Node(i, "Top"));
        DrawChart(root, d, {false, vertical, false, 1});
        const Drawn drawn = Collect(d);
        EXPECT_TRUE(drawn.connectors.empty());
        ASSERT_EQ(drawn.groups.size(), 4u);
        // Group 0 is the title, so the pairs compared are 1 with 2 and 2 with 3.
        for (int i = 1; i < 3; ++i) {
            const Centre a = BoxOf(drawn.groups[size_t(i)]), b = BoxOf(drawn.groups[size_t(i + 1)]);
            EXPECT_NEAR(vertical ? a.y : a.x, vertical ? b.y : b.x, 1e-9);
            // A column runs from the top down, so there the earlier node has the larger y, and the
            // sides of the comparison change places.
            EXPECT_LT(vertical ? a.x : b.y, vertical ? b.x : a.y);
        }
        HostDrawingClose(&d);
    }
}

// Pens: connector widths by thickness and units; outlines, shadows and line styles.
TEST_F(ChartDraw, PensFollowTheSettingsAndTheUnits) {
    for (bool metric : {false, true})
        for (int thickness : {0, 2}) {
            DrawingStruct* d = HostDrawingNew(app_);
            // A drawing has "Dashed" and "Dotted" from the start.
            ASSERT_NE(LineStyleGetID(LineStyleGetHandle(d), "Dotted"), 0);
            // The drawing keeps its own measurement system apart from the metric flag in the chart
            // settings. It is switched before the chart is drawn, and the assertion below makes
            // sure that the two agree.
            if (metric) TableSetIntVar(DrawingRecVarTable(d), DRAWING_VAR_MEASUREMENT_SYSTEM, 2);
            ASSERT_EQ(DrawingIsMetric(d), metric);
            ChartNode root;
            root.Entry() = Node(0, "Title");
            ChartNode* a = root.AddChild(Node(1, "A"));
            ChartEntry dashed = Node(2, "Dashed");
            dashed.box.flags = kShapeRectangle | kLineDashed;
            dashed.box.border = 2;
            dashed.box.colour = 0x0000FF;
            a->AddChild(dashed);
            ChartEntry dotted = Node(3, "Dotted");
            dotted.box.flags = kShapeRectangle | kLineDotted;
            dotted.box.shadow = 0;
            a->AddChild(dotted);
            DrawChart(root, d, {metric, true, false, thickness});
            const Drawn drawn = Collect(d);
            ASSERT_EQ(drawn.connectors.size(), 2u);
            // Thickness 0 gives pen width 0 in both systems; thickness 2 gives 3.0 in metric units
            // and 0.125 otherwise.
            EXPECT_EQ(GraphicGetPenWidth(drawn.connectors[0]), thickness * (metric ? 1.5 : 0.0625));

            // Children are added before their parent, so the groups are the title, the dashed box,
            // the dotted box and then their parent.
            GraphicStruct* dashedOutline = Outline(drawn.groups[1]);
            EXPECT_EQ(GraphicGetPenWidth(dashedOutline), metric ? 3.0 : 0.125);
            EXPECT_EQ(GraphicGetPenColor(dashedOutline), 0x0000FF);
            EXPECT_EQ(GraphicGetBrushColor(dashedOutline), 0xFFFFFF);
            char name[64] = {};
            // The expected style is looked up by the name in the string resource, so the check
            // follows that text and not a name written here.
            DBAPILoadString(28814, name, sizeof name);
            EXPECT_EQ(GraphicGetPenStyle(dashedOutline), LineStyleGetID(LineStyleGetHandle(d), name));
            // Two failed lookups that both gave 0 would pass the comparison above, so the id has
            // to be shown to be a real one.
            EXPECT_NE(GraphicGetPenStyle(dashedOutline), 0);
            DBAPILoadString(28815, name, sizeof name);
            GraphicStruct* dottedOutline = Outline(drawn.groups[2]);
            EXPECT_EQ(GraphicGetPenStyle(dottedOutline), LineStyleGetID(LineStyleGetHandle(d), name));
            EXPECT_NE(GraphicGetPenStyle(dottedOutline), 0);
            EXPECT_EQ(GraphicGetPenScale(dottedOutline), metric ? 25.0 : 1.0);
            // The shadow first, grey, offset, without the box's pen; none when the box has none.
            EXPECT_EQ(GraphicCount(drawn.groups[1]), 3);
            EXPECT_EQ(GraphicCount(drawn.groups[2]), 2);
            HostPosition pos = 0;
            GraphicStruct* shadow = GraphicFirst(drawn.groups[1], &pos);
            EXPECT_EQ(GraphicGetPenColor(shadow), 0x808080);
            EXPECT_EQ(GraphicGetBrushColor(shadow), 0x808080);
            EXPECT_EQ(GraphicGetPenWidth(shadow), 0.0);
            const Centre s = BoxOf(drawn.groups[1]);
            const ExtentsStruct* e = GraphicGetExtents(shadow);
            // BoxOf gives the centre of the outline, so the difference is the shadow's offset: to
            // the right and, as y grows upwards, down.
            EXPECT_NEAR((ExtentsGetX1(e) + ExtentsGetX2(e)) / 2 - s.x, metric ? 2 : 0.1, 1e-9);
            EXPECT_NEAR((ExtentsGetY1(e) + ExtentsGetY2(e)) / 2 - s.y, metric ? -2 : -0.1, 1e-9);
            HostDrawingClose(&d);
        }
}

TEST_F(ChartDraw, TextLinesFollowTextOnesPlacement) {
    ChartEntry e = Node(1, "First line");
    e.text2 = "";
    e.text3 = "third";
    e.style3.flags = kTextBottom | kTextRight; // not followed
    ChartPoint cell{10, 10};
    for (uint32_t placement : {kTextTop | kTextLeft, kTextMiddle | kTextCentre, kTextBottom | kTextRight}) {
        e.style1.flags = placement;
        // The cell argument works both ways: it goes in as the cell's size and comes back as the
        // margin between box and cell edge, so it is set again in each round. A box 2 wide in this
        // cell of 10 would bring back x = 4.
        GraphicStruct* group = BuildNodeGraphic(e, drawing_, {5, 5}, cell = {10, 10}, false);
        std::vector<GraphicStruct*> texts;
        HostPosition pos = 0;
        for (GraphicStruct* g = GraphicFirst(group, &pos); g; g = GraphicNext(group, &pos))
            if (GraphicRecKind(g) == 6) texts.push_back(g);
        ASSERT_EQ(texts.size(), 2u); // the empty text 2 makes none
        const ExtentsStruct* a = GraphicGetExtents(texts[0]);
        const double a1 = ExtentsGetY1(a), a2 = ExtentsGetY2(a), ax1 = ExtentsGetX1(a), ax2 = ExtentsGetX2(a);
        const ExtentsStruct* b = GraphicGetExtents(texts[1]);
        const double b1 = ExtentsGetY1(b), b2 = ExtentsGetY2(b), bx1 = ExtentsGetX1(b), bx2 = ExtentsGetX2(b);
        EXPECT_NEAR(a1, b2, 1e-9) << placement; // stacked, text 1 above text 3
        if ((placement & kTextHorizontalMask) == kTextCentre) {
            // The box is centred at 5, so the left and right edges of a centred line add up to 10.
            // The middle placement is checked the same way below, with the top of text 1 and the
            // bottom of text 3.
            EXPECT_NEAR(ax1 + ax2, 10, 1e-9);
            EXPECT_NEAR(bx1 + bx2, 10, 1e-9);
        }
        if ((placement & kTextHorizontalMask) == kTextRight) {
            EXPECT_NEAR(ax2, bx2, 1e-9);
        }
        if ((placement & kTextVerticalMask) == kTextMiddle) {
            EXPECT_NEAR(a2 + b1, 10, 1e-9);
        }
        double w, h;
        BoxSize(e, false, w, h);
        EXPECT_NEAR(cell.x, (10 - w) / 2, 1e-12);
        EXPECT_NEAR(cell.y, (10 - h) / 2, 1e-12);
        // The group was built for the drawing but not added to its model, so the test has to
        // dispose of it.
        GraphicDispose(&group);
    }
}

// The chart undoes as one step named after its title; Redo brings it back whole.
TEST_F(ChartDraw, TheChartIsOneUndoStep) {
    ChartNode root;
    ASSERT_TRUE(LoadChart(GX_TEST_DATA_DIR "/board.csv", root).ok);
    const long added = DrawChart(root, drawing_, {false, true, false, 1});
    GraphicStruct* model = DrawingGetModelRoot(drawing_);
    // The count that DrawChart returns must match the top level of the model; Undo and Redo are
    // then measured against it.
    EXPECT_EQ(GraphicCount(model), added);
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 1);
    char title[64] = {};
    UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Board of Directors");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(GraphicCount(model), 0);
    ASSERT_TRUE(UndoEngineRedo(drawing_));
    EXPECT_EQ(GraphicCount(model), added);
    // Without a drawing nothing is made.
    EXPECT_EQ(DrawChart(root, nullptr, {}), 0);
}

// The preview draws into a memory device context: ink inside the box, and a dotted outline solid.
TEST_F(ChartDraw, ThePreviewDrawsIntoAMemoryDC) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info{};
    // The positive height makes a bottom-up bitmap, which is why dark turns the row number round.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, 120, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT client{0, 0, 200, 120};
    // The test judges ink by darkness, so the bitmap needs a white ground before the preview
    // draws.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ChartEntry e = Node(1, "Preview");
    e.box.flags = kShapeRectangle | kLineDotted;
    e.box.shadow = 0;
    EXPECT_TRUE(PreviewNode(e, dc, client, false));
    // GDI may hold drawing calls back in a batch, so they must be flushed before the bits are read
    // directly.
    GdiFlush();
    const auto* px = static_cast<const BYTE*>(bits);
    const int stride = (200 * 3 + 3) & ~3;
    // Takes y from the top: row 0 is the stored row 119. A pixel is dark when its three channels
    // add up to less than 384, an average below 128.
    auto dark = [&](int x, int y) {
        const BYTE* p = px + (119 - y) * stride + x * 3; // bottom-up rows
        return p[0] + p[1] + p[2] < 3 * 128;
    };
    int inside = 0, outside = 0;
    // The inside leaves a margin of nine pixels on each side: columns 9 to 190 of 200 and rows 9
    // to 110 of 120.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            if (dark(x, y)) (x >= 9 && x <= 190 && y >= 9 && y <= 110 ? inside : outside)++;
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    // The outline's left edge is drawn without gaps (no line style without a drawing).
    int column = -1;
    for (int x = 0; x < 200 && column < 0; ++x)
        for (int y = 0; y < 120; ++y)
            if (dark(x, y)) {
                column = x;
                break;
            }
    ASSERT_GE(column, 0);
    // The first and last dark rows bound the left edge; a dashed or dotted line would leave a
    // light row somewhere between them.
    int first = -1, last = -1;
    for (int y = 0; y < 120; ++y)
        if (dark(column, y)) {
            if (first < 0) first = y;
            last = y;
        }
    for (int y = first; y <= last; ++y)
        EXPECT_TRUE(dark(column, y)) << y;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The board chart four ways, rendered to PNG files beside the saved chart file.
TEST_F(ChartDraw, TheBoardChartRendersFourWays) {
    const std::filesystem::path out = HIERARCHY_CHART_OUTPUT;
    std::filesystem::create_directories(out);
    ChartNode root;
    ASSERT_TRUE(LoadChart(GX_TEST_DATA_DIR "/board.csv", root).ok);
    ASSERT_TRUE(SaveChart((out / "board-saved.csv").c_str(), root).ok);
    for (bool vertical : {true, false})
        for (bool treeLike : {false, true}) {
            DrawingStruct* d = HostDrawingNew(app_);
            DrawChart(root, d, {false, vertical, treeLike, 1});
            const std::string name = std::string("board-") + (vertical ? "vertical" : "horizontal") + "-" +
                                     (treeLike ? "tree" : "standard") + ".png";
            const std::string path = (out / name).string();
            std::unique_ptr<gx::ImageWriter> writer = gx::MakeImageWriter(path);
            ASSERT_TRUE(writer->Open(path, 1200, 900));
            RenderBandState state;
            state.app = app_;
            state.drawing = d;
            state.redrawFlags = 1;
            state.pixelLimit = 16'000'000;
            state.width = 1200;
            state.totalHeight = 900;
            size_t grey = 0;
            // The state carries the progress from call to call, and percent has to reach 100 for
            // the loop to end. A call may succeed without having a bitmap yet.
            while (state.percent < 100) {
                ASSERT_TRUE(RenderDrawingBand(&state)) << name;
                if (!state.dib) continue;
                const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(state.dib));
                const int rows = std::abs(header->biHeight);
                const int stride = (header->biWidth * 3 + 3) & ~3;
                // A 24-bit bitmap of this kind has no colour table, so the pixels begin right
                // after the header.
                const BYTE* pixels = reinterpret_cast<const BYTE*>(header + 1);
                // Stepping by three across the row ends works because a row of 1200 pixels is 3600
                // bytes, already a multiple of 4 and so without padding. At another width the
                // triples could slip out of step.
                for (int i = 0; i < rows * stride; i += 3)
                    grey += pixels[i] == 0x80 && pixels[i + 1] == 0x80 && pixels[i + 2] == 0x80;
                // The bitmap's last stored row is the top of the picture, so the writer starts
                // there and goes back through memory with a negative stride.
                ASSERT_TRUE(writer->WriteRows(pixels + ptrdiff_t(rows - 1) * stride, -stride, uint32_t(rows)));
                GlobalUnlock(state.dib);
            }
            // The state holds on to the handle between bands, so it is freed once, after the last
            // of them.
            if (state.dib) GlobalFree(state.dib);
            ASSERT_TRUE(writer->Finish()) << writer->Error();
            EXPECT_GT(grey, 0u) << name; // the shadows
            if (translatortest::HaveTool("pngcheck")) {
                std::string output;
                EXPECT_EQ(translatortest::RunCommand("pngcheck " + path, output), 0) << output;
            }
            HostDrawingClose(&d);
        }
}
