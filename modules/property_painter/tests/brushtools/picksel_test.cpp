// The line, circle and closed-polyline pick tools driven through the EDD exports: in select mode they
// take a shape of the drawing or beep, in define mode the user draws it; prompts, cursors, the local
// menu and the codes they send.
#include "pickfixture.h"

#include <coredb/arcs.h>

#include <cmath>

namespace pickseltest {

using picktest::C;
using picktest::D;
using picktest::M;
using picktest::X;

// Each test makes a tool, feeds it a short list of events and compares the one answer per event,
// the codes and numbers collected in recorder_.sent, and the prompts or menu that follow. A new
// tool starts in define mode, and menu item 105 puts it in select mode. The select rows find their
// shapes purely by coordinates, so they depend on the shapes SetUp places in the model: moving one
// there means moving the row's point and numbers with it.
constexpr double kQuarter = 0.7853981633974483;

class PickSelTest : public picktest::PickTest {
protected:
    void SetUp() override {
        PickTest::SetUp();
        model_ = DrawingGetModelRoot(drawing_);
        // The shapes lie apart so that a row's point meets one of them at most. Each stands for a
        // case: a line, an open polyline with too many vertices for a line, a closed one, another
        // open one, a full circle and a partial arc.
        Polyline({{-8, 5}, {-4, 5}}, false);
        Polyline({{-8, 2}, {-6, 2}, {-4, 3}}, false);
        Polyline({{-8, -6}, {-5, -6}, {-5, -3}, {-8, -3}}, true);
        Polyline({{0, -6}, {2, -6}, {2, -4}}, false);
        GraphicStruct* circle = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
        ArcSetXYR(circle, 4, 4, 0, 1.5);
        GraphicAdd(model_, circle);
        GraphicStruct* arc = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
        // The arc runs from 0 to half pi about (4, -3), so the row that aims at the angle kQuarter
        // hits the middle of it and is refused for its kind, not for missing it.
        ArcSetXYRSE(arc, 4, -3, 0, 1.5, 0, 2 * kQuarter);
        GraphicAdd(model_, arc);
        recorder_.sent.clear();
    }
    void Polyline(std::vector<std::pair<double, double>> points, bool closed) {
        GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        for (auto [x, y] : points) {
            VertexStruct* v = VertexNewEx(x, y, 0.0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        if (closed) GraphicRecSetClosed(g, GRAPHIC_CLOSED);
        GraphicAdd(model_, g);
    }
    // A tool in select mode.
    EDBaseDragger* SelectTool(int index) {
        // The switch is checked here by its answer, 67, so a select row can't run by accident in
        // define mode.
        EDBaseDragger* d = Tool(index);
        EXPECT_EQ(Run(d, {M(105)}), (std::vector<int>{67}));
        return d;
    }
    GraphicStruct* model_ = nullptr;
};

struct SelectRow {
    const char* name;
    int tool;
    double x, y;
    DWORD code; // 0: a beep and nothing sent
    // For code 24 the first number counts the coordinates that follow, so a line has 4 and then
    // two x, y pairs. Code 23 has no count: centre x, centre y, radius.
    std::vector<double> numbers;
};

TEST_F(PickSelTest, SelectModeTakesOnlyTheShapesItAsksFor) {
    const SelectRow rows[] = {
        {"a two-vertex polyline is a line", kToolPickLine, -6, 5, 24, {4, -8, 5, -4, 5}},
        {"a three-vertex polyline is no line", kToolPickLine, -7, 2, 0, {}},
        {"an arc is no line", kToolPickLine, 5.5, 4, 0, {}},
        {"nothing under the point", kToolPickLine, 8, -6, 0, {}},
        {"a complete circle", kToolPickCircle, 5.5, 4, 23, {4, 4, 1.5}},
        {"a partial arc is no circle", kToolPickCircle, 4 + 1.5 * std::cos(kQuarter), -3 + 1.5 * std::sin(kQuarter), 0,
         {}},
        {"a closed polyline", kToolPickClosedPolyline, -6.5, -6, 24, {8, -8, -6, -5, -6, -5, -3, -8, -3}},
        {"an open polyline is not closed", kToolPickClosedPolyline, 1, -6, 0, {}},
    };
    for (const SelectRow& row : rows) {
        SCOPED_TRACE(row.name);
        EDBaseDragger* d = SelectTool(row.tool);
        gx::ClearBeepLog();
        recorder_.sent.clear();
        // The answers are the same for a hit and a refusal, so only the sent codes and the beep
        // log tell them apart. Both logs are emptied just before for that reason.
        EXPECT_EQ(Run(d, {D(row.x, row.y), C(row.x, row.y)}), (std::vector<int>{4, 70}));
        if (row.code) {
            ASSERT_EQ(recorder_.sent.size(), 1u);
            EXPECT_EQ(recorder_.sent[0].code, row.code);
            picktest::ExpectNumbers(recorder_.sent[0].numbers, row.numbers, "values");
            EXPECT_TRUE(gx::BeepLog().empty());
            // The copy of the shape is shown without thickness, brush or pen style of its own.
            auto* tool = static_cast<PickSelDragger*>(d);
            ASSERT_NE(tool->m_shape, nullptr);
            EXPECT_EQ(GraphicRecFlags(tool->m_shape) & 0x20000, 0x20000u);
        } else {
            EXPECT_TRUE(recorder_.sent.empty());
            EXPECT_EQ(gx::BeepLog(), (std::vector<UINT>{UINT(MB_ICONWARNING)}));
        }
        // Taken or refused, the shape leaves the tool at its select prompt, ready for another
        // pick.
        EXPECT_EQ(EDDgetpromptID(d), row.tool == kToolPickLine ? 413 : row.tool == kToolPickCircle ? 410 : 416);
    }
}

struct DefineRow {
    const char* name;
    int tool;
    std::vector<picktest::Event> events;
    std::vector<int> answers;
    std::vector<DWORD> codes;
    std::vector<double> numbers; // of the last code
};

TEST_F(PickSelTest, DefineModeReportsTheDrawnShapeOnce) {
    // The circle's radius is the distance between its clicks: from (1, 1) to (4, 5) is 3 across
    // and 4 up, hence 5. A point that is not finite still gets the usual answer, 70 or 4, but adds
    // no vertex, so that line runs from (0, 0) to (1, 0).
    const DefineRow rows[] = {
        {"a line of two clicks", kToolPickLine, {C(0, 0), D(1, 1), C(2, 1)}, {70, 4, 70}, {24}, {4, 0, 0, 2, 1}},
        {"a circle of centre and radius", kToolPickCircle, {C(1, 1), D(2, 2), C(4, 5)}, {70, 4, 70}, {23}, {1, 1, 5}},
        {"P1, P2, P3 and Finish give P1, P2, P3, P1", kToolPickClosedPolyline,
         {C(0, 0), D(2, 0), C(2, 0), C(2, 2), M(104)}, {70, 4, 70, 70, 4}, {24}, {8, 0, 0, 2, 0, 2, 2, 0, 0}},
        {"a cancel sends nothing", kToolPickCircle, {C(1, 1), D(2, 2), X()}, {70, 4, 4}, {}, {}},
        {"a cancel with nothing drawn answers the end", kToolPickLine, {X()}, {0x6000}, {}, {}},
        {"points that are not finite are ignored", kToolPickLine, {C(NAN, 0), D(0, INFINITY), C(0, 0), C(1, 0)},
         {70, 4, 70, 70}, {24}, {4, 0, 0, 1, 0}},
    };
    for (const DefineRow& row : rows) {
        SCOPED_TRACE(row.name);
        EDBaseDragger* d = Tool(row.tool);
        EXPECT_EQ(Run(d, row.events), row.answers);
        EXPECT_EQ(recorder_.Codes(), row.codes);
        // Rows that send nothing must skip this, as back() on an empty vector is undefined.
        if (!row.codes.empty()) picktest::ExpectNumbers(recorder_.sent.back().numbers, row.numbers, "values");
    }
}

TEST_F(PickSelTest, FinishIsOfferedFromFourVertices) {
    // The state bits are combined with the item's id, so 104 | g is item 104 shown grayed.
    const int g = int(TOOL_LM_GRAYED), checked = int(TOOL_LM_CHECKED);
    EDBaseDragger* d = Tool(kToolPickClosedPolyline);
    EXPECT_EQ(Menu(d), (std::vector<int>{105, 104 | g}));
    Run(d, {C(0, 0), C(2, 0)});
    EXPECT_EQ(Menu(d), (std::vector<int>{105, 104 | g}));
    auto* tool = static_cast<PickSelDragger*>(d);
    // Two clicks already make three vertices, one more than was clicked. The third click makes
    // four, which is what enables item 104.
    EXPECT_EQ(GraphicVertexCount(tool->m_shape), 3);
    Run(d, {C(2, 2)});
    EXPECT_EQ(Menu(d), (std::vector<int>{105, 104}));
    Run(d, {M(105)});
    EXPECT_EQ(Menu(d), (std::vector<int>{105 | checked, 104}));
    // The other two tools have the one item.
    EXPECT_EQ(Menu(Tool(kToolPickLine)), (std::vector<int>{105}));
    EXPECT_EQ(Menu(Tool(kToolPickCircle)), (std::vector<int>{105}));
}

TEST_F(PickSelTest, PromptsAndCursorsFollowTheModeAndStep) {
    const struct {
        int tool;
        int selectPrompt, definePrompt, drawingPrompt;
        int selectCursor, defineCursor;
    } rows[] = {
        {kToolPickLine, 413, 414, 414, 1176, 1182},
        {kToolPickCircle, 410, 411, 412, 1175, 1181},
        {kToolPickClosedPolyline, 416, 411, 417, 1177, 1183},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tool);
        EDBaseDragger* d = Tool(row.tool);
        EXPECT_EQ(EDDgetHelpID(d), 100698);
        EXPECT_EQ(EDDlevel(d), 3);
        EXPECT_EQ(EDDcancancel(d), 1);
        EXPECT_EQ(EDDgetpromptID(d), row.definePrompt);
        EXPECT_EQ(EDDcurrentcursor(d), row.defineCursor);
        Run(d, {C(0, 0)});
        EXPECT_EQ(EDDgetpromptID(d), row.drawingPrompt);
        // The cancel drops the circle, line or polyline just begun without ending the tool, so 105
        // can still switch the mode.
        Run(d, {X(), M(105)});
        EXPECT_EQ(EDDgetpromptID(d), row.selectPrompt);
        EXPECT_EQ(EDDcurrentcursor(d), row.selectCursor);
        recorder_.sent.clear();
        // Both bits of 0x6000 must be set; other bits in the answer are left open. With the record
        // cleared just before, 21 is the only code that ending sends.
        EXPECT_EQ(End(d) & 0x6000, 0x6000);
        EXPECT_EQ(recorder_.Codes(), (std::vector<DWORD>{21}));
    }
}

} // namespace pickseltest
