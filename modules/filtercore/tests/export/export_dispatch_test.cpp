// The per-graphic dispatch: what reaches the writer of each kind of graphic, and what is skipped.
#include "exportfixture.h"
#include "geometry/holders.h"
#include "model/blockgr.h"
#include "model/multilinegr.h"
#include "model/dimensiongr.h"
#include "model/insertgr.h"
#include "model/solidgr.h"
#include "model/textgr.h"
#include "model/viewgr.h"
#include "model/viewportgr.h"

#include <oleauto.h>

#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>

namespace {

// Base of the dispatch tests. A test puts graphics into drawing_, runs the export into a CRecorder
// and looks at the calls it wrote down; the RecorderAnswers given to the recorder decide which
// kinds of graphic the writer takes and which it declines.
class ExportDispatchTest : public ExportTest {
protected:
    // The small drawing of the golden trace: a red line on its own layer, a circle, a two-line text,
    // a host group of two lines, and an insert of a block of one line with an attribute value.
    void BuildSmallDrawing() {
        // Colours are COLORREF values with red in the lowest byte, so 0x0000FF is red.
        LayerNew(drawing_, "Walls", 1, 0, 0, 0x0000FF, HOST_LINESTYLE_SOLID);
        Line(Model(), {CVertex(0, 0, 0), CVertex(10, 0, 0)}, Pen("Walls"));
        // Start and end point coincide at (7, 5), 2 to the right of the centre, which agrees with
        // both radii; the form set next makes it a whole circle.
        CArc3D circle(Pen("0", 0x00FF00), CVertex(5, 5, 0), CVertex(7, 5, 0), CVertex(7, 5, 0), 0, 0, 0, 2, 2, 1);
        circle.SetForm(CArc3D::FORM_CIRCLE);
        circle.CreateGraphic(app_, Model(), drawing_);
        CText3D text(CPropertyGr(), CVertex(1, 8, 0), "AB\r\nC", "", 0.0, 1.0, 0.0, 0, 0, 2);
        text.CreateGraphic(app_, Model(), drawing_);
        CGroup3D group{CPropertyGr()};
        CPolyLine3D a(Pen(), 0), b(Pen(), 0);
        a.AddVertex(CVertex3D(0, 20, 0));
        a.AddVertex(CVertex3D(1, 20, 0));
        b.AddVertex(CVertex3D(0, 21, 0));
        b.AddVertex(CVertex3D(1, 21, 0));
        group.GetChildren().Add(a);
        group.GetChildren().Add(b);
        group.SetInfoString("Pair");
        group.CreateGraphic(app_, Model(), drawing_);
        CBlock3D block(CBrushedPropertyGr{});
        block.SetName("Tick");
        // The line's parent is the block's own graphic, not the model, so the line is content of
        // the block and shows in the model through the insert.
        Line(block.CreateGraphic(app_, Model(), drawing_), {CVertex(0, 0, 0), CVertex(0, 1, 0)});
        CInsert3D insert(Pen());
        insert.SetBlockName("Tick");
        CHMatrix at(1);
        at.Set30(30.0);
        insert.GetProperties()->SetMatrix(at);
        CAttrib3D value{CPropertyGr()};
        value.SetTagName("NO");
        value.SetText("7");
        value.SetHeight(0.5);
        value.SetInsertionPoint(CVertex(30, 2, 0));
        insert.GetAttributes().Add(value);
        insert.CreateGraphic(app_, Model(), drawing_);
    }
};

TEST_F(ExportDispatchTest, GoldenTraceOfASmallDrawing) {
    BuildSmallDrawing();
    CRecorder r(drawing_);
    r.withPen = true;
    const std::string trace = Run(r);
    // The whole trace is compared, pens included, so a changed order, number format or pen fails
    // the test. A file that cannot be opened leaves the expected text empty, which fails too,
    // since a trace starts with BeginExport.
    std::ifstream file(std::string(GX_TEST_DATA_DIR) + "/export_small.txt");
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(trace, expected.str());
}

// A custom graphic of a built-in class with vertices, under the model root.
GraphicStruct* Custom(GraphicStruct* parent, const char* cls, std::initializer_list<CVertex> points) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    GraphicSetRegenMethod(g, RegenMethodFromName(AppGetCurrentApp(), cls));
    for (const CVertex& p : points) {
        CHVertex v(p);
        GraphicVertexAdd(g, v.GetHandle());
    }
    // The layer id is taken from the parent's drawing because g is attached to the parent only by
    // the GraphicAdd that follows.
    GraphicSetLayer(g, LayerGetID(GraphicGetDrawing(parent), "0"));
    GraphicAdd(parent, g);
    return g;
}

TEST_F(ExportDispatchTest, WhatIsNotExported) {
    const CVertex a(0, 0, 0), b(1, 0, 0);
    TableStruct* styles = LineStyleGetHandle(drawing_);
    // This name differs from "$CONSTRUCTION" only in case. A group with the upper-case style is
    // skipped, while one with this style is exported, so the comparison of names must stay
    // case-sensitive.
    LineStyleNew(styles, "$construction", 0, 1, 0, nullptr);
    // Each row makes one change to a group holding a single line. The expected polylines are 1
    // when the group goes out with its line and 0 when it is skipped together with it.
    const struct {
        const char* name;
        std::function<void(GraphicStruct*)> change;
        RecorderAnswers answers;
        int polylines;
    } rows[] = {
        {"plain", [](GraphicStruct*) {}, {}, 1},
        {"flag 0x200", [](GraphicStruct* g) { GraphicRecSetFlags(g, GraphicRecFlags(g) | 0x200); }, {}, 0},
        {"construction", [&](GraphicStruct* g) { GraphicSetPenStyle(g, LineStyleGetID(styles, "$CONSTRUCTION")); },
         {}, 0},
        {"other case", [&](GraphicStruct* g) { GraphicSetPenStyle(g, LineStyleGetID(styles, "$construction")); },
         {}, 1},
        {"hidden", [](GraphicStruct* g) { GraphicRecSetFlags(g, GraphicRecFlags(g) & ~DWORD{2}); }, {}, 0},
        {"hidden, taken", [](GraphicStruct* g) { GraphicRecSetFlags(g, GraphicRecFlags(g) & ~DWORD{2}); },
         [] {
             // The same cleared bit as in the row before, but this writer takes hidden graphics,
             // so the line gets through.
             RecorderAnswers r;
             r.hiddenGraphics = 1;
             return r;
         }(),
         1},
        {"hidden layer", [&](GraphicStruct* g) { GraphicSetLayer(g, LayerNew(drawing_, "Off", 0, 0, 0, 0, 1)); }, {}, 0},
        {"hidden layer, taken", [&](GraphicStruct* g) { GraphicSetLayer(g, LayerNew(drawing_, "Off", 0, 0, 0, 0, 1)); },
         [] {
             // A graphic on a hidden layer has an answer of its own; hiddenGraphics is left at its
             // default here.
             RecorderAnswers r;
             r.hiddenLayers = 1;
             return r;
         }(),
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The graphic inside a host group: a skipped graphic takes its children with it.
        GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
        GraphicAdd(Model(), group);
        GraphicStruct* line = Line(group, {a, b});
        row.change(group);
        // The line follows the pen style of its group, so in the construction rows both carry it.
        // A group that is still by layer gives the line style 1 instead.
        GraphicSetPenStyle(line, GraphicGetPenStyle(group) == HOST_LINESTYLE_BYLAYER ? 1 : GraphicGetPenStyle(group));
        CRecorder r(drawing_, row.answers);
        Run(r);
        EXPECT_EQ(r.Count("Polyline"), row.polylines) << r.Trace();
        // Without this the next row would also count the line of this one, since the whole drawing
        // is exported again.
        GraphicDispose(&group);
    }
}

TEST_F(ExportDispatchTest, LightsOnlyToAWriterOfLights) {
    GraphicStruct* light = Custom(Model(), "KVLight", {CVertex(0, 0, 0)});
    // Flag 0x200 keeps an ordinary graphic out of the export, as the table above shows, but a
    // light that carries it must still reach a writer that takes lights.
    GraphicRecSetFlags(light, GraphicRecFlags(light) | 0x200);
    for (int lights : {0, 1}) {
        RecorderAnswers answers;
        answers.lights = lights;
        CRecorder r(drawing_, answers);
        Run(r);
        EXPECT_EQ(r.Count("Light"), lights);
    }
}

TEST_F(ExportDispatchTest, MaterialNameIsTheLastNonEmptyOne) {
    // This line is exported before the one without a material, whose empty name must not replace
    // "Oak".
    GraphicSetMaterial(Line(Model(), {CVertex(0, 0, 0), CVertex(1, 0, 0)}), "Oak");
    Line(Model(), {CVertex(0, 0, 0), CVertex(1, 0, 0)});
    CRecorder r(drawing_);
    Run(r);
    EXPECT_STREQ(r.GetMaterialName(), "Oak");
}

TEST_F(ExportDispatchTest, DeclinedCustomGraphicsGoOutAsTheirGeneratedGeometry) {
    RecorderAnswers declining;
    declining.acceptPoints = 0;
    Custom(Model(), "KVW30POINT", {CVertex(2, 3, 0)});
    CRecorder points(drawing_, declining);
    Run(points);
    // The recorder notes the Point call even though it declines it, so the offer comes first in
    // the trace and the replacement after it: a group with a cross reaching 0.125 to each side of
    // (2, 3), from 1.875 to 2.125 in x.
    EXPECT_EQ(points.Trace(), "BeginExport\n"
                              "Point 2,3,0 style=0 size=0\n"
                              "BeginGroup 7 'Exploded Polyline'\n"
                              "Polyline brush='No Fill': ^1.875,3,0 2.125,3,0\n"
                              "Polyline brush='No Fill': ^2,2.875,0 2,3.125,0\n"
                              "EndGroup\n"
                              "EndExport\n");
}

// A polyline of one point (a dot) reaches the writer as a point where it stands, with its pen; a writer
// that declines points gets nothing of it.
TEST_F(ExportDispatchTest, APolylineOfOnePointIsAPoint) {
    GraphicStruct* dot = Line(Model(), {CVertex(2, 3, 0)}, Pen("0", 0x0000FF));
    CHMatrix shift(1);
    // The writer must get the point with the graphic's matrix applied: (2, 3, 0) moved by (10, 0,
    // 1) is (12, 3, 1).
    shift.Translate(CHVertex(10.0, 0.0, 1.0));
    GraphicSetMatrix(dot, shift.GetHandle(), 0);
    for (int accept : {1, 0}) {
        RecorderAnswers answers;
        answers.acceptPoints = accept;
        CRecorder r(drawing_, answers);
        Run(r);
        // The count is 1 for both answers because an offer is recorded before it is declined.
        // Unlike the custom point above, a declined dot has no replacement geometry, hence no
        // polyline.
        EXPECT_EQ(r.Count("Point 12,3,1 style=0 size=0"), 1) << r.Trace();
        EXPECT_EQ(r.Count("Polyline"), 0) << r.Trace();
    }
}

TEST_F(ExportDispatchTest, APointWithoutVerticesIsTakenWithoutOutput) {
    // With no vertex there is no position to report, and the graphic still counts as handled:
    // neither a Point call nor generated geometry may appear.
    Custom(Model(), "KVW30POINT", {});
    CRecorder r(drawing_);
    Run(r);
    EXPECT_EQ(r.Trace(), "BeginExport\nEndExport\n");
}

TEST_F(ExportDispatchTest, DimensionsAWriterDeclinesAreLinesAndText) {
    // The points span 4 in x, and this measure comes out as the text '4' next to the polyline.
    Custom(Model(), "KVW25DimLin", {CVertex(0, 0, 0), CVertex(0, 0, 0), CVertex(4, 0, 0), CVertex(4, 1, 0)});
    CRecorder r(drawing_);
    Run(r);
    EXPECT_EQ(r.Count("Polyline"), 1) << r.Trace();
    EXPECT_EQ(r.Count("Text '4'"), 1) << r.Trace();
}

TEST_F(ExportDispatchTest, CurvesBySplineSupportAndThickness) {
    GraphicStruct* curve = Custom(Model(), "KVW30CURVE", {CVertex(0, 0, 0), CVertex(1, 1, 0), CVertex(2, 0, 0)});
    const LONG id = GraphicRecRegenID(curve);
    const SHORT form = 0;
    // Properties are addressed by an offset from the base id of the graphic's regen method. The
    // type code has to fit the variable behind the pointer: VT_I2 reads a SHORT.
    RegenMethodSetProperty(app_, id, curve, RegenMethodGetBaseID(app_, id, 0) + 3, VT_I2, &form);
    {
        CRecorder r(drawing_);
        r.SetSplinesSupported(1);
        Run(r);
        EXPECT_EQ(r.Count("Spline closed=0: 0,0,0 1,1,0 2,0,0"), 1) << r.Trace();
        EXPECT_EQ(r.Count("Polyline"), 0);
    }
    {
        CRecorder r(drawing_); // no splines: the sampled curve
        Run(r);
        EXPECT_EQ(r.Count("Spline"), 0);
        EXPECT_EQ(r.Count("Polyline: ^0,0,0 1,1,0 2,0,0"), 1) << r.Trace();
    }
    // Thickness alone decides here: the writer supports splines as in the first block, yet the
    // same curve now arrives as a polyline.
    GraphicSetThickness(curve, 0.5);
    CRecorder r(drawing_);
    r.SetSplinesSupported(1);
    Run(r);
    EXPECT_EQ(r.Count("Spline"), 0);
    EXPECT_EQ(r.Count("Polyline"), 1);
}

// A spline reaches the writer with its order, its knots when they are the full non-decreasing vector
// and its weights when it is rational; one with more control points than the writer takes is the
// host's outline, and one of exactly that many keeps its closed flag.
TEST_F(ExportDispatchTest, SplinesCarryOrderKnotsAndWeights) {
    // One curve and the line it should produce. The change, if there is one, runs on the finished
    // graphic and receives the base id of its properties, so it can alter what CCurve3D has
    // already written.
    struct Row {
        const char* name;
        int points, order, closed, rational;
        std::vector<double> knots, weights;
        std::function<void(GraphicStruct*, LONG base)> change;
        const char* expected; // after the points; null: no spline
    };
    const LONG id = RegenMethodFromName(app_, "KVW30CURVE");
    auto set = [&](GraphicStruct* g, LONG property, VARTYPE type, const void* value) {
        RegenMethodSetProperty(app_, id, g, property, type, value);
    };
    // A full knot vector has as many values as points plus order, so 8 for 5 points of order 3.
    // Rows with 7 knots or with a step down from 0.6 to 0.4 lose their knots but still go out as
    // splines.
    const std::vector<double> clamped = {0, 0, 0, 0.4, 0.6, 1, 1, 1};
    const Row rows[] = {
        {"open cubic, no knots", 4, 4, 0, 0, {}, {}, nullptr, " order=4"},
        {"knots and weights", 5, 3, 0, 1, clamped, {1, 1.25, 1.5, 1.75, 2}, nullptr,
         " order=3 rational knots=0 0 0 0.4 0.6 1 1 1 weights=1 1.25 1.5 1.75 2"},
        {"closed: the host's closing point left out", 5, 3, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {}, nullptr,
         " order=3 knots=0 1 2 3 4 5 6 7"},
        {"closed: a last point the knots count", 5, 3, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {}, nullptr,
         " order=3 knots=0 1 2 3 4 5 6 7"},
        {"knots one short", 5, 3, 0, 0, {0, 0, 0, 0.5, 1, 1, 1}, {}, nullptr, " order=3"},
        {"decreasing knots", 5, 3, 0, 0, {0, 0, 0, 0.6, 0.4, 1, 1, 1}, {}, nullptr, " order=3"},
        {"weights of a curve that is not rational", 5, 3, 0, 0, clamped, {1, 2, 3, 4, 5},
         [&](GraphicStruct* g, LONG base) {
             // Clears the property at offset 7 once the graphic exists. The curve was given five
             // weights, but only its knots may reach the writer.
             const BYTE no = 0;
             set(g, base + 7, VT_UI1, &no);
         },
         " order=3 knots=0 0 0 0.4 0.6 1 1 1"},
        {"rational with weights short", 5, 3, 0, 1, clamped, {1, 2, 3, 4}, nullptr,
         " order=3 knots=0 0 0 0.4 0.6 1 1 1"},
        {"a knot that is no number", 5, 3, 0, 0, clamped, {},
         [&](GraphicStruct* g, LONG base) {
             // An array of variants is used because it lets one element be a string among doubles.
             // That single bad value, in the place of 0.4, makes the export leave out the whole
             // knot vector.
             SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 8);
             for (LONG i = 0; i < 8; ++i) {
                 VARIANT item;
                 VariantInit(&item);
                 item.vt = i == 3 ? VT_BSTR : VT_R8;
                 if (i == 3)
                     item.bstrVal = SysAllocString(u"x");
                 else
                     item.dblVal = clamped[i];
                 // SafeArrayPutElement stores a copy, so the item, with the string it may own, has
                 // to be cleared in each round.
                 SafeArrayPutElement(array, &i, &item);
                 VariantClear(&item);
             }
             VARIANT value;
             value.vt = VT_ARRAY | VT_VARIANT;
             // The variant only borrows the array. It is not cleared itself, so the
             // SafeArrayDestroy below frees the array exactly once.
             value.parray = array;
             set(g, base + 12, VT_VARIANT, &value);
             SafeArrayDestroy(array);
         },
         " order=3"},
        {"exactly as many points as the writer takes, closed", 6, 4, 1, 0, {}, {}, nullptr, " order=4"},
        {"more points than the writer takes", 7, 4, 0, 0, {}, {}, nullptr, nullptr},
    };
    std::vector<std::string> points;
    for (size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        CCurve3D curve(0, Pen(), row.closed);
        std::string text;
        // The row is recognised by words in its name, so renaming it would switch the repeated
        // point off and leave a copy of the row before it.
        const bool repeat = std::string(row.name).find("the knots count") != std::string::npos;
        for (int j = 0; j < row.points; ++j) {
            // In that row the last point returns to the first: j = 4 gives 0 instead of 4.
            const int at = repeat && j == row.points - 1 ? 0 : j;
            // Each row starts 10 further along x and has at most 7 points, so no two rows share
            // coordinates and a row can be found in the common trace by its points. Point 3 of row
            // 2 is (23, 1, 1.5).
            const CVertex p(10.0 * static_cast<double>(r) + at, at % 2, 0.5 * at);
            curve.AddVertex(CVertex3D(p));
            text += " " + Pt(p);
        }
        points.push_back(text);
        curve.SetOrder(row.order);
        curve.SetRational(row.rational);
        for (double k : row.knots)
            curve.AddKnot(k);
        for (double w : row.weights)
            curve.AddWeight(w);
        GraphicStruct* g = curve.CreateGraphic(app_, Model(), drawing_);
        ASSERT_NE(g, nullptr) << row.name;
        if (row.change) row.change(g, RegenMethodGetBaseID(app_, id, 0));
    }
    RecorderAnswers answers;
    // The limit is inclusive: the row with 6 points stays a spline, and the one with 7 is drawn as
    // an outline.
    answers.maxVertices = 6;
    CRecorder r(drawing_, answers);
    r.SetSplinesSupported(1);
    Run(r);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const std::string start = "Spline closed=" + std::to_string(row.closed) + ":" + points[i];
        if (!row.expected) {
            EXPECT_EQ(r.Count(start), 0) << row.name << "\n" << r.Trace();
            EXPECT_GT(r.Count("Polyline"), 1) << row.name << "\n" << r.Trace(); // the outline, in parts
            continue;
        }
        const std::string line = start + row.expected;
        bool found = false;
        // The whole line is compared because Count is content with a part of it, and would miss
        // knots or weights that should have been left out after the order.
        for (const std::string& l : r.lines)
            found = found || l == line;
        EXPECT_TRUE(found) << row.name << ": " << line << "\n" << r.Trace();
    }
}

TEST_F(ExportDispatchTest, MultiLinesWithTheirLineRecords) {
    CMultiLine3D multi(Pen("0", 0x00FF00));
    multi.AddVertex(CVertex3D(0, 0, 0));
    multi.AddVertex(CVertex3D(10, 0, 0));
    multi.SetLineCount(2);
    multi.SetLineOffset(0, 0.5);
    // By layer arrives at the writer as 65280, that is 0x00FF00, the colour of the multiline's
    // pen. The start cap's HOST_COLOR_PEN gives the same value, while the explicit 0xFF of the
    // second record stays 255.
    multi.SetLineColor(0, HOST_COLOR_BYLAYER);
    multi.SetLineStyle(0, "Dashed");
    multi.SetLineOffset(1, -0.5);
    multi.SetLineColor(1, 0xFF);
    multi.SetStartCapColor(HOST_COLOR_PEN);
    GraphicStruct* g = multi.CreateGraphic(app_, Model(), drawing_);
    ASSERT_NE(g, nullptr);
    RecorderAnswers answers;
    answers.multiLines = 1;
    {
        CRecorder r(drawing_, answers);
        Run(r);
        EXPECT_EQ(r.Count("MultiLine lines=2 [0.5 65280 'Dashed'] [-0.5 255 ''] start=65280 joint=65280"), 1) << r.Trace();
    }
    // A count above the records the host holds reads only the records there are.
    const LONG id = GraphicRecRegenID(g);
    const ULONG count = 7;
    RegenMethodSetProperty(app_, id, g, RegenMethodGetBaseID(app_, id, 0) + 20, VT_UI4, &count);
    CRecorder r(drawing_, answers);
    Run(r);
    EXPECT_EQ(r.Count("MultiLine lines=2 "), 1) << r.Trace();
    // Declined: the offset lines the host draws.
    CRecorder declining(drawing_);
    // The count of 7 is still set on the graphic, and the host's drawing gives two lines all the
    // same, one for each offset.
    Run(declining);
    EXPECT_EQ(declining.Count("Polyline"), 2) << declining.Trace();
}

// Gives each test a model line and a named view of it; the viewports themselves are added to paper
// space by the tests. The view is 10 by 5 and the paper rectangle 20 by 10, so a model point (x,
// y) appears at (left + 2x, 2y).
class ExportViewportTest : public ExportDispatchTest {
protected:
    void SetUp() override {
        ExportDispatchTest::SetUp();
        DrawingSetSpaceMode(drawing_, 0);
        Line(Model(), {CVertex(0, 0, 0), CVertex(10, 0, 0)});
        // A view of the model box (0,0)-(10,5), shown in a paper rectangle of (100,0)-(120,10).
        ViewportStruct* settings = ViewportNewEx();
        // The extents must be in the settings before the view is made from them; afterwards the
        // settings are disposed and the tests work with view_ alone.
        ExtentsSet(ViewportGetExtents(settings), 0, 0, 0, 10, 5, 0);
        view_ = NamedViewNew(drawing_, "Whole", settings);
        ViewportDispose(&settings);
    }
    GraphicStruct* Viewport(double x) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_VIEWPORT, 0, 1);
        ViewportGraphicSetData(g, ViewGetHandle(drawing_), view_);
        // The rectangle keeps the 2 to 1 proportions of the view whatever x is, so tests can place
        // several viewports side by side and still expect a scale of 2.
        ViewportGraphicSetVertices(g, x, 0, x + 20, 10);
        GraphicAdd(Paper(), g);
        return g;
    }
    TableEntry view_ = 0;
};

TEST_F(ExportViewportTest, FrameAndTheModelSpaceItShows) {
    Viewport(100);
    CRecorder r(drawing_);
    Run(r);
    // The first polyline is the frame, closed by repeating its first corner (120, 0). The second
    // is the model line, whose ends 0 and 10 become 100 and 120.
    EXPECT_EQ(r.Trace(), "BeginExport\n"
                         "Polyline: 120,0,0 120,10,0 100,10,0 100,0,0 120,0,0\n"
                         "Polyline: 100,0,0 120,0,0\n"
                         "EndExport\n");
    RecorderAnswers taking;
    taking.viewports = 1;
    CRecorder viewports(drawing_, taking);
    Run(viewports);
    // A writer that takes viewports gets this one call in place of both the frame and the
    // contents.
    EXPECT_EQ(viewports.Trace(), "BeginExport\nViewport\nEndExport\n");
}

TEST_F(ExportViewportTest, SharedContentIsOneBlockInsertedPerViewport) {
    Viewport(100);
    Viewport(200);
    RecorderAnswers sharing;
    sharing.sharesViewports = 1;
    CRecorder r(drawing_, sharing);
    Run(r);
    EXPECT_EQ(r.Count("BeginBlock '$MODEL_SPACE'"), 1);
    EXPECT_EQ(r.Count("Insert '$MODEL_SPACE'"), 2);
    // The line keeps its model coordinates in the block, because the placing on paper is left to
    // the two inserts.
    EXPECT_EQ(r.Count("Polyline: 0,0,0 10,0,0"), 1) << r.Trace(); // the model space once, in the block
}

TEST_F(ExportViewportTest, WithoutExplodedGeometryThereIsNoFrameAndNoClip) {
    // The lower half of this circle lies below the view's edge at y = 0, so it would show a cut
    // made by the export itself.
    CArc3D circle(Pen(), CVertex(5, 0, 0), CVertex(6, 0, 0), CVertex(6, 0, 0), 0, 0, 0, 1, 1, 1);
    circle.SetForm(CArc3D::FORM_CIRCLE);
    circle.CreateGraphic(app_, Model(), drawing_);
    Viewport(100);
    for (int explode : {1, 0}) {
        RecorderAnswers answers;
        answers.explode = explode;
        CRecorder r(drawing_, answers);
        r.withRect = true;
        Run(r);
        // The loop value doubles as the expected count: one frame with exploded geometry, none
        // without.
        EXPECT_EQ(r.Count("Polyline: 120,0,0"), explode);
        EXPECT_EQ(r.Count("Arc c=110,0,0 r=2/2"), 1) << r.Trace(); // the model space through the viewport
        // The arc arrives uncut both times, with centre 5 moved to 110 and radius 1 doubled to 2.
        // The limit travels beside it as a rectangle, the viewport's corners when geometry is
        // exploded and all zeros when it is not.
        const std::string rect = explode ? "rect=120,0,0/100,10,0" : "rect=0,0,0/0,0,0";
        EXPECT_NE(r.Trace().find(rect), std::string::npos) << r.Trace();
    }
}

} // namespace
