// Dynamic dimensions: the user's "FlyBars" settings, the linear and angular set-ups, the markers at the
// arrow ends, the dotted style, the inquiry of the text point and matrix, drawing as an overlay, and a
// view that measures nothing.
#include "dragtest.h"

#include "draggers/dimdata.h"

#include <afxwin.h>
#include <coredb/dimensions.h>
#include <coredb/drawingdb.h>
#include <coredb/edits.h>
#include <coredb/picking.h>
#include <coredb/redraw.h>
#include <dibcanvas.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

namespace dyndimtest {

struct XY {
    double x, y;
};

// A coordinate of the point at radius 2 and 45 degrees: 2 * cos 45 = 1.4142. The angular cases use
// it, with signs, for the middle of an arc of radius 2.
const double kH = std::sqrt(2.0);

// A tool of `fields` edit fields and no behaviour of its own.
class DimTool : public EDBaseDragger {
public:
    explicit DimTool(int fields = 3) : m_fields(fields) {}
    int VarNumber() override { return m_fields; }
    // Takes the field number counted from 0 and answers null where the field has no dimension. The
    // pointer still belongs to the tool, so a test must not free it.
    CDimData* Dim(int field) {
        CDimData* dim = nullptr;
        return m_dynDims.Lookup(field, dim) ? dim : nullptr;
    }

private:
    int m_fields;
};

VertexStruct At(double x, double y, double z = 0.0) {
    VertexStruct v;
    VertexSet(&v, x, y, z);
    return v;
}

// Only x and y are compared, so a check of z has to be written separately. The null assertion
// returns from this helper before the pointer is followed, but the calling test goes on.
void ExpectAt(const VertexStruct* v, XY p, const char* what) {
    ASSERT_NE(v, nullptr) << what;
    EXPECT_NEAR(v->x, p.x, 1e-9) << what;
    EXPECT_NEAR(v->y, p.y, 1e-9) << what;
}

// Bit 0x2 of the graphic's flags is what the tests take as the sign that it is shown. A graphic
// that has not been made yet, a null pointer, counts as not drawn.
bool Drawn(GraphicStruct* g) {
    return g && (GraphicRecFlags(g) & 0x2) != 0;
}

// Gives each test a viewport of known scale, an empty record of draw calls and, once a test calls
// Settings, an application with a settings file. At ten pixels a unit an offset of 50 pixels is 5
// drawing units, which is where many of the expected coordinates come from.
class DynDimTest : public DraggerTest {
protected:
    void SetUp() override {
        DraggerTest::SetUp();
        // 800 x 600 pixels showing (0, 0) - (80, 60): ten pixels a unit.
        vp_ = DrawingGetActiveViewport(drawing_);
        const RECT rect{0, 0, 800, 600};
        ViewportSetRect(vp_, &rect);
        ViewportSetExtentsEx(vp_, 0, 0, 0, 80, 60, 0, VIEWPORT_EXTENTS_MODEL);
        // Draw calls count from here, so whatever the viewport's set-up drew cannot add to a
        // test's totals.
        HostClearGraphicDrawCalls();
    }
    void TearDown() override {
        // The application must not outlive the test that made it: the test of the defaults needs
        // AfxGetApp() to be null when it starts.
        app_.reset();
        DraggerTest::TearDown();
    }
    // The application whose profile holds the settings, with the keys given (nullopt: not written).
    void Settings(std::optional<int> show, std::optional<int> count, std::optional<int> flyBars,
                  std::optional<int> toDynDim) {
        // Made on the first call and kept for later ones, so a loop over cases keeps writing to
        // the same settings file.
        if (!app_) app_ = std::make_unique<CWinApp>("gxdyndim");
        const std::pair<const char*, std::optional<int>> keys[] = {{"m_bShowDynDim", show},
                                                                    {"m_nDynDimCount", count},
                                                                    {"m_bShowFlyBars", flyBars},
                                                                    {"m_bFlyBarsToDynDim", toDynDim}};
        for (const auto& [key, value] : keys) {
            // A null string deletes the key. Without that, a value from an earlier case would
            // still hold: the count 7 of one case would reach the next, which expects the default.
            if (value)
                ASSERT_TRUE(app_->WriteProfileInt("FlyBars", key, *value));
            else
                WritePrivateProfileStringA("FlyBars", key, nullptr, Profile().c_str());
        }
    }
    std::string Profile() const { return (home_ / "gxdyndim.ini").string(); }
    // A tool attached to the drawing with linear dimensions on `fields`, set up from (0, 0) to (10, 0).
    std::unique_ptr<DimTool> Tool(std::initializer_list<int> fields, int count = 3) {
        // Reset comes first, so that the tool has its drawing before a dimension is added. The
        // fields all get the same two points, which puts each dimension line at (10, 5), 50 pixels
        // above the measured end.
        auto tool = std::make_unique<DimTool>(count);
        tool->Reset(drawing_);
        const VertexStruct a = At(0, 0), b = At(10, 0);
        for (int field : fields) {
            tool->AddDynDim(CDimData::kLinear, field);
            tool->SetLinearDynDim(field, &a, &b, -1);
        }
        return tool;
    }

    ViewportStruct* vp_ = nullptr;
    std::unique_ptr<CWinApp> app_;
};


TEST_F(DynDimTest, TheFlyBarsSettingsDecideHowManyDimensionsShowAndWhetherTheFlyBarsFlagIsSet) {
    // shownCount is the expected m_dynDimCount: 0 when showing is off, otherwise the stored count
    // plus one, so 0 gives 1, 1 gives 2 and 7 gives 8. With no stored count it is 3. visible is
    // that number limited to the three fields there are, hence 3 for a count of 8. flyFlag is 1
    // unless one of the two fly bar settings is 0.
    struct Case {
        const char* what;
        std::optional<int> show, count, flyBars, toDynDim;
        int shownCount, flyFlag, visible;
    } cases[] = {
        {"defaults", {}, {}, {}, {}, 3, 1, 3},
        {"off whatever the count says", 0, 2, {}, {}, 0, 1, 0},
        {"a count of 0 shows the first", 1, 0, {}, {}, 1, 1, 1},
        {"a count of 1 shows two", {}, 1, {}, {}, 2, 1, 2},
        {"an unexpected count shows all", {}, 7, {}, {}, 8, 1, 3},
        {"fly bars off", {}, {}, 0, {}, 3, 0, 3},
        {"fly bars not on the dimensions", {}, {}, 1, 0, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings(c.show, c.count, c.flyBars, c.toDynDim);
        // The settings have to be in the profile before the tool is made, and a new tool for each
        // case keeps counts and drawn flags from carrying over.
        auto tool = Tool({0, 1, 2});
        EXPECT_EQ(tool->m_dynDimCount, c.shownCount);
        EXPECT_EQ(tool->m_flyBars, c.flyFlag);
        tool->DrawDynDims(nullptr);
        for (int field = 0; field < 3; ++field) {
            const bool shown = field < c.visible;
            EXPECT_EQ(Drawn(tool->Dim(field)->m_dimension), shown) << field;
            EXPECT_EQ(Drawn(tool->Dim(field)->m_marker1), shown) << field;
            EXPECT_EQ(Drawn(tool->Dim(field)->m_marker2), shown) << field;
        }
    }
}

TEST_F(DynDimTest, WithoutAnApplicationTheDefaultsHoldAndInquiry79ReadsTheSettingsAgain) {
    // True as long as Settings has not been called in this test, because that call creates the
    // application.
    ASSERT_EQ(AfxGetApp(), nullptr);
    auto tool = Tool({0, 2});
    EXPECT_EQ(tool->m_dynDimCount, 3);
    EXPECT_EQ(tool->m_flyBars, 1);

    // Only fields with a dimension count: a count of 0 shows field 0's, hides field 2's.
    Settings(1, 0, 1, 1);
    INT_PTR out = 0;
    // The tool already exists, so this inquiry is what brings the changed settings to it. The
    // stored count 0 becomes a limit of 1: field 0 lies below it and stays, field 2 does not.
    EXPECT_EQ(EDDExtInquiry(tool.get(), 79, &out, &out), 1);
    EXPECT_EQ(tool->m_dynDimCount, 1);
    EXPECT_TRUE(Drawn(tool->Dim(0)->m_dimension));
    EXPECT_FALSE(Drawn(tool->Dim(2)->m_dimension));
    // Hiding redraws the place of the dimension and its markers (mode 3) once.
    auto invalidated = [this] {
        int n = 0;
        for (const HostGraphicDrawCall& call : HostGraphicDrawCalls())
            n += call.mode == 3 && call.viewport == vp_;
        return n;
    };
    // The three calls are for field 2's dimension and its two markers; field 0 stays shown and
    // adds none. Repeating the inquiry with unchanged settings finds nothing more to hide, so the
    // total remains 3.
    EXPECT_EQ(invalidated(), 3);
    EXPECT_EQ(EDDExtInquiry(tool.get(), 79, &out, &out), 1);
    EXPECT_EQ(invalidated(), 3);
}

TEST_F(DynDimTest, SetLinearPlacesTheDimensionLineTheOffsetsPixelsLeftOfTheDirection) {
    // The expected line vertex is the end plus the unit direction turned 90 degrees left, times
    // the offset in units. From (0, 0) to (0, 10) the direction (0, 1) turns into (-1, 0), and 10
    // pixels are 1 unit, which gives (-1, 10). With equal points the direction is (0, 0), so the
    // offset of 20 pixels moves nothing and the line stays on the end.
    struct Case {
        const char* what;
        XY start, end;
        int offset;
        XY line;
    } cases[] = {
        {"offset -1 is 50 pixels", {0, 0}, {10, 0}, -1, {10, 5}},
        {"offset 50", {0, 0}, {10, 0}, 50, {10, 5}},
        {"offset 0 is one pixel", {0, 0}, {10, 0}, 0, {10, 0.1}},
        {"upwards", {0, 0}, {0, 10}, 10, {-1, 10}},
        {"start on the end: the direction is divided by 1", {3, 4}, {3, 4}, 20, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DimTool tool;
        tool.Reset(drawing_);
        tool.AddDynDim(CDimData::kLinear, 1);
        // Both points get a height of 7 to show that the set-up drops it: m_second->z is expected
        // to be 0.
        const VertexStruct start = At(c.start.x, c.start.y, 7), end = At(c.end.x, c.end.y, 7);
        tool.SetLinearDynDim(1, &start, &end, c.offset);
        CDimData* dim = tool.Dim(1);
        ASSERT_NE(dim->m_dimension, nullptr);
        ASSERT_EQ(GraphicVertexCount(dim->m_dimension), 6);
        // The end point is held twice, in m_first and m_third, while m_second holds the start.
        ExpectAt(dim->m_first, c.end, "first");
        ExpectAt(dim->m_second, c.start, "second");
        ExpectAt(dim->m_third, c.end, "third");
        ExpectAt(dim->m_lineVertex, c.line, "dimension line");
        EXPECT_EQ(dim->m_second->z, 0.0);
        // The kind decides which of the two vertices exists: a linear dimension has m_lineVertex
        // and no m_arcVertex, an angular one the reverse.
        EXPECT_EQ(dim->m_arcVertex, nullptr);
        // Kept off the drawing's graphic list, without a regen method once regenerated.
        EXPECT_EQ(GraphicCount(DrawingGetModelRoot(drawing_)), 0);
        EXPECT_EQ(GraphicRecRegenID(dim->m_dimension), 0);
    }
}

TEST_F(DynDimTest, SetAngularPutsTheArcsMiddleAndTheReferenceRay) {
    // With distinct points the arc's radius is the distance from the centre to the first point,
    // and its middle lies halfway along a counter-clockwise sweep. From the ray at 0 degrees to
    // (0, 2) at 90 the middle is at 45 degrees, (1.4142, 1.4142). In the clockwise setting the
    // sweep starts at the first point instead, from 90 round to 360, so the middle is at 225
    // degrees and both coordinates are negative. The third vertex marks the direction of the
    // reference ray, just 0.0001 from the centre.
    struct Case {
        const char* what;
        XY centre, first;
        std::optional<XY> second;
        int offset;
        double zero;
        int clockwise;
        XY third, middle;
    } cases[] = {
        {"from the second point's ray", {0, 0}, {0, 2}, XY{3, 0}, -1, 0, 0, {0.0001, 0}, {kH, kH}},
        {"the offset does not move the arc", {0, 0}, {0, 2}, XY{3, 0}, 40, 0, 0, {0.0001, 0}, {kH, kH}},
        {"a second point on the centre leaves both", {0, 0}, {0, 2}, XY{0, 0}, -1, 0, 0, {0, 0}, {0, 2}},
        {"a first point on the centre", {1, 1}, {1, 1}, XY{3, 0}, -1, 0, 0, {1.0001, 1}, {1, 1.0001}},
        {"from the zero direction", {0, 0}, {0, 2}, {}, -1, 0, 0, {0.0001, 0}, {kH, kH}},
        {"clockwise: from the first point to zero", {0, 0}, {0, 2}, {}, -1, 0, 1, {0.0001, 0}, {-kH, -kH}},
        {"zero at 90 degrees", {0, 0}, {2, 0}, {}, -1, 90, 0, {0, 0.0001}, {-kH, -kH}},
    };
    TableStruct* vars = DrawingGetTableEx(drawing_, DRAWING_TABLE_VARIABLES);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both variables live in the drawing, which the cases share, so each case sets them even
        // where it wants 0.
        TableSetNumericVar(vars, DRAWING_VAR_ANGULAR_OFFSET, c.zero);
        TableSetIntVar(vars, DRAWING_VAR_ANGULAR_DIRECTION, c.clockwise);
        DimTool tool;
        tool.Reset(drawing_);
        tool.AddDynDim(CDimData::kAngular, 0);
        const VertexStruct centre = At(c.centre.x, c.centre.y), first = At(c.first.x, c.first.y);
        const VertexStruct second = c.second ? At(c.second->x, c.second->y) : VertexStruct{};
        // A case without a second point passes null, and the reference ray then follows the zero
        // direction set above. The blank vertex is not handed over.
        tool.SetAngularDynDim(0, &centre, &first, c.second ? &second : nullptr, c.offset);
        CDimData* dim = tool.Dim(0);
        ASSERT_NE(dim->m_dimension, nullptr);
        ExpectAt(dim->m_first, c.centre, "centre");
        ExpectAt(dim->m_second, c.first, "first point");
        ExpectAt(dim->m_third, c.third, "reference ray");
        ExpectAt(dim->m_arcVertex, c.middle, "middle of the arc");
        EXPECT_EQ(dim->m_lineVertex, nullptr);
    }
}

TEST_F(DynDimTest, ASetUpOfTheOtherKindOrWithoutPointsLeavesTheVertices) {
    auto tool = Tool({0});
    CDimData* dim = tool->Dim(0);
    // These points lie away from the ones the linear set-up used, so a changed vertex would show.
    const VertexStruct c = At(20, 20), p = At(30, 20);
    tool->SetAngularDynDim(0, &c, &p, nullptr, -1);
    ExpectAt(dim->m_second, {0, 0}, "linear start kept");
    ExpectAt(dim->m_lineVertex, {10, 5}, "linear line kept");
    tool->SetLinearDynDim(0, nullptr, nullptr, -1);
    ExpectAt(dim->m_third, {10, 0}, "kept");
    // A second dimension for the field keeps the first; a field without one sets up nothing.
    tool->AddDynDim(CDimData::kAngular, 0);
    EXPECT_EQ(tool->Dim(0), dim);
    tool->SetLinearDynDim(1, &c, &p, -1);
    EXPECT_FALSE(tool->HasDynDim(1));
}

TEST_F(DynDimTest, MarkersStandAtTheArrowEndsTheDimensionAnswers) {
    auto tool = Tool({0});
    CDimData* dim = tool->Dim(0);
    // The markers' style and size are properties of the point regen method, addressed as its base
    // id plus 1 and plus 2. The ids are looked up by name rather than fixed in the test.
    const LONG point = RegenMethodFromName(AppGetCurrentApp(), "KVW30POINT");
    const LONG base = RegenMethodGetBaseID(AppGetCurrentApp(), point);
    // Both ends lie on the dimension line, 5 units above the measured points (0, 0) and (10, 0).
    const XY ends[] = {{0, 5}, {10, 5}};
    GraphicStruct* markers[] = {dim->m_marker1, dim->m_marker2};
    for (int i = 0; i < 2; ++i) {
        GraphicStruct* marker = markers[i];
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(GraphicRecRegenID(marker), point);
        EXPECT_EQ(GraphicGetSpaceMode(marker), GraphicGetSpaceMode(dim->m_dimension));
        LONG style = 0;
        double size = 0;
        RegenMethodGetPropertyEx(AppGetCurrentApp(), point, marker, base + 1, 0, VT_I4, &style);
        RegenMethodGetPropertyEx(AppGetCurrentApp(), point, marker, base + 2, 0, VT_R8, &size);
        EXPECT_EQ(style, kPointStyleCross);
        // Three pixels are 0.3 units on each axis and the size is their diagonal: sqrt(0.09 +
        // 0.09) = 0.424.
        EXPECT_NEAR(size, std::hypot(0.3, 0.3), 1e-9); // three pixels along both axes
        // Seen through its matrix, the marker's vertex is the arrow end.
        VertexStruct v = *GraphicVertexAt(marker, 0);
        VertexTransform(&v, GraphicGetMatrix(marker));
        ExpectAt(&v, ends[i], "marker");
    }
    // A second set-up moves the same markers.
    const VertexStruct a = At(0, 0), b = At(0, 10);
    // The direction now points up, so the 50 pixels go to the left: x becomes -5, and the second
    // marker follows the end to (-5, 10).
    tool->SetLinearDynDim(0, &a, &b, -1);
    EXPECT_EQ(dim->m_marker1, markers[0]);
    VertexStruct v = *GraphicVertexAt(dim->m_marker2, 0);
    VertexTransform(&v, GraphicGetMatrix(dim->m_marker2));
    ExpectAt(&v, {-5, 10}, "moved");
}

TEST_F(DynDimTest, ThePartsAreDottedAndTheTextHidesUnderTheFlyBars) {
    // m_bFlyBarsToDynDim is left unwritten and counts as on, so m_bShowFlyBars alone decides the
    // flag here.
    for (int flyBars : {1, 0}) {
        SCOPED_TRACE(flyBars);
        Settings({}, {}, flyBars, {});
        auto tool = Tool({0, 1});
        TableStruct* styles = LineStyleGetHandle(drawing_);
        const LONG dotted = LineStyleGetID(styles, "$DYNDIMDOT");
        ASSERT_NE(dotted, 0);
        EXPECT_EQ(tool->Dim(0)->m_lineStyle, dotted);
        EXPECT_EQ(tool->Dim(1)->m_lineStyle, dotted); // made once
        int texts = 0, parts = 0;
        HostPosition pos = 0;
        GraphicStruct* g = tool->Dim(0)->m_dimension;
        for (GraphicStruct* part = GraphicFirst(g, &pos, 0, 128); part; part = GraphicNext(g, &pos, 0, 128)) {
            ++parts;
            EXPECT_EQ(GraphicGetPenStyle(part), dotted);
            // The dotted pen applies to every part, the checks below to the text alone. Under the
            // fly bars the text lacks the drawn flag and carries 0x4000000; without them it is the
            // other way round.
            if (GraphicRecKind(part) != GRAPHIC_KIND_TEXT) continue;
            ++texts;
            EXPECT_EQ(Drawn(part), flyBars == 0);
            EXPECT_EQ((GraphicRecFlags(part) & 0x4000000) != 0, flyBars == 1);
        }
        EXPECT_EQ(parts, 2);
        EXPECT_EQ(texts, 1);
    }
}

TEST_F(DynDimTest, Inquiry78AnswersTheTextPointAndACopyOfTheMatrix) {
    auto tool = Tool({1});
    MatrixStruct* moved = MatrixNewEx();
    // Element (3, 0) is the shift along x, so this matrix takes the dimension's end (10, 0) to the
    // (110, 0) expected below.
    MatrixSetElement(moved, 3, 0, 100.0);
    EXPECT_EQ(tool->SetDynDimMatrix(moved, 1), 1);
    EXPECT_EQ(tool->SetDynDimMatrix(moved, 0), 0);
    // The record counts fields from 1 while the tool's methods count from 0, so record field 2
    // means the dimension on field 1. Kind 0 asks for the text point and kind 1 for the matrix.
    // Kind 2 is answered with 0, as are the record fields 0, 1 and 3, which lead to no dimension,
    // and out then stays 0.
    struct Case {
        WORD kind, field;
        int answer;
    } cases[] = {{0, 2, 1}, {1, 2, 1}, {2, 2, 0}, {0, 1, 0}, {1, 3, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.field);
        DynDimInquiryRecord record{c.kind, c.field};
        INT_PTR out = 0;
        EXPECT_EQ(EDDExtInquiry(tool.get(), 78, &record, &out), c.answer);
        if (!c.answer) {
            EXPECT_EQ(out, 0);
        } else if (c.kind == 0) {
            // What the inquiry hands out belongs to the caller, who disposes of it: a vertex here,
            // a matrix below. The matrix has to be a copy, or disposing of it would take the
            // dimension's own.
            auto* point = reinterpret_cast<VertexStruct*>(out);
            ExpectAt(point, {110, 0}, "text point (the end) through the dimension's matrix");
            VertexDispose(&point);
        } else {
            auto* matrix = reinterpret_cast<MatrixStruct*>(out);
            ASSERT_NE(matrix, nullptr);
            EXPECT_NE(matrix, GraphicGetMatrix(tool->Dim(1)->m_dimension));
            EXPECT_TRUE(MatrixEqual(matrix, moved));
            MatrixDispose(&matrix);
        }
    }
    EXPECT_EQ(tool->GetDynDimTextPoint(0), nullptr);
    EXPECT_EQ(tool->GetDynDimMatrix(0), nullptr);
    MatrixDispose(&moved);
}

TEST_F(DynDimTest, DrawingIsAnOverlayPaintDrawsCancelErasesAndAViewportChangeMovesIt) {
    auto tool = Tool({0});
    const CDimData* dim = tool->Dim(0);
    // Counts the overlay draws, mode 4, on one viewport. Drawing and erasing look the same in this
    // record, so either adds 3 for a dimension: the graphic itself and its two markers.
    auto xorDraws = [](ViewportStruct* on) {
        int n = 0;
        for (const HostGraphicDrawCall& call : HostGraphicDrawCalls())
            if (call.mode == 4 && call.viewport == on) ++n;
        return n;
    };
    ViewportSetMultiView(vp_, 1);
    tool->Paint();
    // The count runs from SetUp, so a total of 3 also shows that setting the dimension up made no
    // overlay draw.
    EXPECT_EQ(xorDraws(vp_), 3);
    ASSERT_FALSE(HostGraphicDrawCalls().empty());
    EXPECT_EQ(HostGraphicDrawCalls()[0].graphic, dim->m_dimension);
    EXPECT_EQ(ViewportIsMultiView(vp_), 1); // off only while drawing
    tool->DrawDynDim(0);
    EXPECT_EQ(xorDraws(vp_), 6);

    // The attached viewport is no longer the active one: erased there, drawn on the new one.
    ViewportStruct* old = ViewportNewEx();
    tool->m_viewport = old;
    HostClearGraphicDrawCalls();
    // More than a getter: when m_viewport differs from the drawing's active viewport, this call
    // also moves the overlay, which takes 3 draws on each of the two.
    EXPECT_EQ(tool->GetActiveViewport(), vp_);
    EXPECT_EQ(xorDraws(old), 3);
    EXPECT_EQ(xorDraws(vp_), 3);
    // This has to wait until the tool has left the viewport, since Cancel below draws on the one
    // the tool is attached to.
    ViewportDispose(&old);

    HostClearGraphicDrawCalls();
    tool->Cancel();
    EXPECT_EQ(xorDraws(vp_), 3);
    EXPECT_FALSE(tool->HasDynDim(0));
}

TEST_F(DynDimTest, AViewThatMeasuresNothingLeavesTheDimensionAsItWas) {
    auto tool = Tool({0});
    CDimData* dim = tool->Dim(0);
    double size = 0;
    const LONG point = RegenMethodFromName(AppGetCurrentApp(), "KVW30POINT");
    const LONG base = RegenMethodGetBaseID(AppGetCurrentApp(), point);
    // A rectangle without pixels: no mapping from pixels to the drawing.
    const RECT none{0, 0, 0, 0};
    ViewportSetRect(vp_, &none);
    // The new end (20, 0) differs from the stored (10, 0), so finding the old vertices afterwards
    // proves that the call left them alone.
    const VertexStruct a = At(0, 0), b = At(20, 0);
    tool->SetLinearDynDim(0, &a, &b, -1);
    ExpectAt(dim->m_third, {10, 0}, "end kept");
    ExpectAt(dim->m_lineVertex, {10, 5}, "line kept");
    const VertexStruct c = At(0, 0), p = At(0, 3);
    auto angular = Tool({});
    angular->AddDynDim(CDimData::kAngular, 0);
    angular->SetAngularDynDim(0, &c, &p, nullptr, -1);
    RegenMethodGetPropertyEx(AppGetCurrentApp(), point, dim->m_marker1, base + 2, 0, VT_R8, &size);
    EXPECT_NEAR(size, std::hypot(0.3, 0.3), 1e-9);
    // The angular dimension is made, its markers wait for a view that measures.
    EXPECT_NE(angular->Dim(0)->m_dimension, nullptr);
    EXPECT_EQ(angular->Dim(0)->m_marker1, nullptr);
    // A first set-up there makes the graphic at the points, nothing infinite.
    auto fresh = Tool({0});
    // For a horizontal dimension the offset is added in y, so that is the coordinate a division by
    // zero pixels would spoil.
    for (LONG i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(GraphicVertexAt(fresh->Dim(0)->m_dimension, i)->y)) << i;
}

TEST_F(DynDimTest, TheLineToolDimensionsItsLengthWhileTheEndIsDragged) {
    EDBaseDragger* tool = Start(4, drawing_); // "Test|Line"
    ASSERT_NE(tool, nullptr);
    // Looks the dimension up again at each use, because the tool has a fresh one after a line ends
    // and a pointer kept from before would be stale.
    auto dimension = [tool] {
        CDimData* dim = nullptr;
        return tool->m_dynDims.Lookup(0, dim) ? dim : nullptr;
    };
    ASSERT_NE(dimension(), nullptr);
    EXPECT_EQ(dimension()->m_dimension, nullptr); // nothing to show before the first point
    VertexStruct p = At(0, 0);
    EDDnextpoint(tool, &p, 0);
    // Kept to pick out this graphic's draw calls at the end. By then the tool has let go of it, so
    // the pointer is compared as an address and no longer followed.
    GraphicStruct* shown = dimension()->m_dimension;
    ASSERT_NE(shown, nullptr);
    p = At(3, 4);
    EDDdrag(tool, &p, 0);
    ExpectAt(dimension()->m_second, {0, 0}, "start");
    ExpectAt(dimension()->m_third, {3, 4}, "dragged end");
    // The direction (3, 4) / 5 is (0.6, 0.8), turned left (-0.8, 0.6); times 5 units that puts the
    // line vertex at (-1, 7).
    ExpectAt(dimension()->m_lineVertex, {3 - 0.8 * 5, 4 + 0.6 * 5}, "50 pixels to the left");
    // Each move erases the dimension where it stood and draws it again; the end erases it.
    p = At(6, 8);
    EXPECT_EQ(EDDnextpoint(tool, &p, 0), EDBaseDragger::kEnd);
    int draws = 0;
    for (const HostGraphicDrawCall& call : HostGraphicDrawCalls())
        draws += call.graphic == shown && call.mode == 4;
    EXPECT_EQ(draws, 1 + 2 + 2 + 1); // shown, moved by the drag, moved by the end, erased
    ASSERT_NE(dimension(), nullptr); // the next line starts with a fresh one
    EXPECT_EQ(dimension()->m_dimension, nullptr);
}

TEST_F(DynDimTest, ASecondDrawErasesTheDimensionFromThePicture) {
    gxtest::DibCanvas canvas(800, 600);
    ViewportSetGDIStuff(vp_, nullptr, canvas.dc(), MM_TEXT);
    auto tool = Tool({0});
    // Setting up leaves no ink, so whatever appears next comes from DrawDynDims.
    ASSERT_TRUE(canvas.Ink().empty());
    tool->DrawDynDims(nullptr);
    EXPECT_GT(canvas.Ink().size(), 50u);
    const std::filesystem::path folder = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "draggers";
    std::filesystem::create_directories(folder);
    // The picture has to be saved between the two draws, as nothing is left on the canvas after
    // the second.
    EXPECT_TRUE(gx::SavePng(canvas.bitmap(), (folder / "dimension_drawn.png").string()));
    tool->DrawDynDims(nullptr);
    EXPECT_TRUE(canvas.Ink().empty()); // the second draw erases it
    // The canvas ends with this test body while the viewport lives on until TearDown, so the
    // viewport gives up the device context first.
    ViewportSetGDIStuff(vp_, nullptr, nullptr, MM_TEXT);
}

} // namespace dyndimtest
