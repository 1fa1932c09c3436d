// The shape constructors of the application library: the graphic each builds from its arguments, the
// settings it takes, its refusals, the record of calls and the next group name.
#include "appapi.h"
#include "coredb/arcs.h"
#include "coredb/blocks.h"
#include "coredb/drawings.h"
#include "coredb/geometry.h"
#include "coredb/properties.h"
#include "coredb/text.h"
#include "coredb_fixture.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// The tests call the Dwg constructors with a DwgContext, which carries a drawing, a parent graphic
// and three setting words, and then read the new graphic back through the core database functions.
// SetUp has to run the base fixture first, because the model root is taken from the drawing d_
// that it provides. New shapes become children of that root, so its count shows whether a call
// added something. Recording of calls is a switch of the host and not of the drawing, so TearDown
// turns it off even when a test stops early.
class ShapesTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        root_ = DrawingGetModelRoot(d_);
        context_ = DwgContext{d_, root_, {0, 0, 0}};
    }
    void TearDown() override {
        HostRecordConstructorCalls(false);
        DrawingTest::TearDown();
    }
    // Flattens the vertices into x, y, z triples in their stored order, so one vector comparison
    // checks the number of vertices, their order and their coordinates. Two vertices give six
    // numbers.
    static std::vector<double> Points(GraphicStruct* g) {
        std::vector<double> out;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i) {
            const VertexStruct* v = GraphicVertexAt(g, i);
            out.insert(out.end(), {VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        }
        return out;
    }
    GraphicStruct* root_ = nullptr;
    DwgContext context_{};
};

TEST_F(ShapesTest, LinesAndPolygons) {
    GraphicStruct* g = nullptr;
    DwgResult r;
    ASSERT_EQ(DwgLineSingle(&context_, 0, 1, 2, 5, 6, 7, &g, &r), S_OK);
    EXPECT_EQ(r.graphic, g);
    EXPECT_EQ(GraphicRecParent(g), root_);
    EXPECT_EQ(Points(g), (std::vector<double>{0, 1, 2, 5, 6, 7}));
    ASSERT_EQ(DwgLineRectangle(&context_, 0, 0, 0, 4, 3, 0, &g, &r), S_OK);
    EXPECT_EQ(Points(g), (std::vector<double>{0, 0, 0, 4, 0, 0, 4, 3, 0, 0, 3, 0}));
    EXPECT_TRUE(GraphicRecClosed(g) & GRAPHIC_CLOSED);
    // The polygon is given by its centre (0,0), a first corner (2,0) and 4 sides. Four vertices
    // make 12 numbers, and square[3] and square[4] are x and y of the second corner: a quarter
    // turn anticlockwise from (2,0) gives (0,2). A tolerance is used because a computed turn need
    // not hit 0 exactly.
    ASSERT_EQ(DwgLinePolygon(&context_, 0, 0, 0, 2, 0, 0, 4, &g, &r), S_OK);
    const auto square = Points(g);
    ASSERT_EQ(square.size(), 12u);
    EXPECT_NEAR(square[3], 0, 1e-12);
    EXPECT_NEAR(square[4], 2, 1e-12);
    // The first two points are one side, from (0,0) to (4,0), and the last number is the width. A
    // width of 2 puts the other two corners to the left of that side, at y = 2.
    ASSERT_EQ(DwgLineRotatedRectangle(&context_, 0, 0, 0, 4, 0, 0, 2, &g, &r), S_OK);
    EXPECT_EQ(Points(g), (std::vector<double>{0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0}));
    ASSERT_EQ(DwgLineMultiline(&context_, 1, 2, 3, &g, &r), S_OK);
    EXPECT_EQ(Points(g), (std::vector<double>{1, 2, 3}));
    // One child for each of the five constructors above, so a rectangle or polygon counts as a
    // single graphic and not as its sides.
    EXPECT_EQ(GraphicCount(root_), 5);
}

// A dot is a point graphic, as the host's points are: kind 11 of the method "KVW30POINT" on one vertex.
TEST_F(ShapesTest, ADotIsAPoint) {
    GraphicStruct* g = nullptr;
    DwgResult r;
    ASSERT_EQ(DwgDot(&context_, 1, 2, 3, &g, &r), S_OK);
    EXPECT_EQ(GraphicRecParent(g), root_);
    EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(GraphicRecRegenID(g), RegenMethodFromName(app_, "KVW30POINT"));
    EXPECT_EQ(Points(g), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(DwgDot(&context_, 0, NAN, 0, &g, &r), E_INVALIDARG);
    // Still the one dot from the first call: the refused call with a NaN coordinate left nothing
    // behind.
    EXPECT_EQ(GraphicCount(root_), 1);
}

TEST_F(ShapesTest, CirclesArcsAndText) {
    GraphicStruct* g = nullptr;
    DwgResult r;
    ArcRecord arc{};
    ASSERT_EQ(DwgCircleCenterAndPoint(&context_, 1, 1, 0, 4, 5, 0, &g, &r), S_OK);
    ASSERT_TRUE(ArcGetCRRSERotF(g, nullptr, &arc));
    EXPECT_TRUE(ArcIsComplete(g));
    // The same three points serve both constructors. They lie on the circle of radius 2 about the
    // origin; the circle is closed through them, while the arc runs from the first to the last and
    // so must not count as complete.
    ASSERT_EQ(DwgCircleTriplePoint(&context_, 2, 0, 0, 0, 2, 0, -2, 0, 0, &g, &r), S_OK);
    EXPECT_TRUE(ArcIsComplete(g));
    ASSERT_EQ(DwgArcTriplePoint(&context_, 2, 0, 0, 0, 2, 0, -2, 0, 0, &g, &r), S_OK);
    EXPECT_FALSE(ArcIsComplete(g));
    const BSTR text = SysAllocString(u"Plan");
    // The text is passed by the address of a BSTR that stays the test's own, which is why it is
    // freed at the end. The 257 after the result is read back below as the justification.
    ASSERT_EQ(DwgText(&context_, 1, 2, 0, &text, 5, 0, &g, &r, 257), S_OK);
    char buf[16] = {};
    GraphicGetInfoString(g, buf, sizeof buf);
    EXPECT_STREQ(buf, "Plan");
    EXPECT_EQ(GraphicTextGetRefPointJustEx(g), 257);
    SysFreeString(text);
}

// Arguments that make no shape are refused with a message; nothing is added.
TEST_F(ShapesTest, Refusals) {
    // Starts as a non-null junk pointer, never dereferenced, so that the null check after the
    // table proves that a refusal writes the output.
    GraphicStruct* g = reinterpret_cast<GraphicStruct*>(1);
    DwgResult r;
    struct Row {
        const char* what;
        HRESULT hr;
    };
    // The calls run here, in the order of the rows, while the array is being initialised; the loop
    // below only compares the stored results. All rows share g and r, so the later checks of them
    // see what is left after the last call.
    const Row rows[] = {
        {"polygon of 2 sides", DwgLinePolygon(&context_, 0, 0, 0, 1, 0, 0, 2, &g, &r)},
        {"circle of no size", DwgCircleCenterAndPoint(&context_, 1, 1, 0, 1, 1, 0, &g, &r)},
        {"three points on a line", DwgCircleTriplePoint(&context_, 0, 0, 0, 1, 0, 0, 2, 0, 0, &g, &r)},
        {"not finite", DwgLineSingle(&context_, NAN, 0, 0, 1, 1, 0, &g, &r)},
        {"text without height", DwgText(&context_, 0, 0, 0, nullptr, 0, 0, &g, &r, 257)},
        {"perpendicular to nothing", DwgLinePerpendicular(&context_, nullptr, 0, 0, 0, &g, &r)},
        {"hatch of nothing selected", DwgHatchCreate(&context_, &g, &r)},
        {"insert of no block", DwgBlockInsert(&context_, 0, 0, 0, 0, 1, 1, 1, 0, &g, &r)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.hr, E_INVALIDARG) << row.what;
    }
    EXPECT_EQ(g, nullptr);
    EXPECT_FALSE(r.message.IsEmpty());
    EXPECT_EQ(GraphicCount(root_), 0);
    // A context without a parent is an invalid argument, whereas a missing context or a missing
    // place for the graphic is a null pointer error. The two codes must stay distinct.
    DwgContext noParent{d_, nullptr, {0, 0, 0}};
    EXPECT_EQ(DwgDot(&noParent, 0, 0, 0, &g, &r), E_INVALIDARG);
    EXPECT_EQ(DwgDot(nullptr, 0, 0, 0, &g, &r), E_POINTER);
    EXPECT_EQ(DwgDot(&context_, 0, 0, 0, nullptr, &r), E_POINTER);
}

// The current layer and pen colour come from the drawing's settings; a layer word wins; construction
// shapes go on "$CONSTRUCTION".
TEST_F(ShapesTest, LayerAndPen) {
    const TableEntry walls = LayerNew(d_, "Walls", 1, 0, 0, 0, 1);
    const TableEntry doors = LayerNew(d_, "Doors", 1, 0, 0, 0, 1);
    // The layer is set by its name and the colour by its number, both in the drawing's own
    // variable table. The dot below has only zero setting words, so its layer and colour must come
    // from here.
    TableSetStringVar(DrawingRecVarTable(d_), 21009, "Walls");
    TableSetIntVar(DrawingRecVarTable(d_), 21011, 0x0000FF);
    GraphicStruct* g = nullptr;
    DwgResult r;
    ASSERT_EQ(DwgDot(&context_, 0, 0, 0, &g, &r), S_OK);
    EXPECT_EQ(GraphicGetLayer(g), walls);
    EXPECT_EQ(GraphicGetPenColor(g), 0x0000FF);
    // The first setting word is the id of a layer. Walls is still the current layer at this point,
    // so finding Doors on the star shows which of the two has precedence.
    DwgContext layered{d_, root_, {DWORD(doors), 0, 0}};
    ASSERT_EQ(DwgStar(&layered, 0, 0, 0, &g, &r), S_OK);
    EXPECT_EQ(GraphicGetLayer(g), doors);
    ASSERT_EQ(DwgConstructionHorizontalLine(&context_, 0, 5, 0, &g, &r), S_OK);
    EXPECT_EQ(GraphicGetLayer(g), LayerGetID(d_, "$CONSTRUCTION"));
}

// Blocks of the selected graphics, inserts of them, groups and the next group name.
TEST_F(ShapesTest, BlocksGroupsAndNames) {
    GraphicStruct* line = nullptr;
    DwgResult r;
    ASSERT_EQ(DwgLineSingle(&context_, 0, 0, 0, 1, 0, 0, &line, &r), S_OK);
    // DwgBlockCreate is given no list of graphics; it takes the selected ones under the parent
    // passed to it, so the line must be selected first.
    GraphicSetSelected(line, 1);
    TableEntry block = 0;
    GraphicStruct* insert = nullptr;
    ASSERT_EQ(DwgBlockCreate(&context_, "Unit", root_, 1, DBL_MAX, DBL_MAX, DBL_MAX, 0, 1, &block, &insert, &r), S_OK);
    EXPECT_NE(block, 0);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(GraphicRecParent(line), BlockGetGraphic(BlocksFromDrawing(d_), block)); // moved into it
    EXPECT_EQ(InsertGetBlockID(insert), block);
    // Keeps the id, because the refused call that follows sets block to 0 and the insert further
    // down still needs it.
    const TableEntry unit = block;
    EXPECT_EQ(DwgBlockCreate(&context_, "Unit", root_, 1, 0, 0, 0, 1, 0, &block, &insert, &r), E_INVALIDARG);
    EXPECT_EQ(block, 0);
    GraphicStruct* placed = nullptr;
    ASSERT_EQ(DwgBlockInsert(&context_, unit, 5, 5, 0, 2, 2, 2, 0, &placed, &r), S_OK);
    EXPECT_EQ(InsertGetBlockID(placed), unit);
    char name[32] = {};
    // The answer is the length without the terminator, 6 for "Group1". Asking reserves nothing:
    // the name moves on to "Group2" after a group called "Group1" has been made.
    EXPECT_EQ(DrawingGetGroupName(d_, app_, name, sizeof name), 6);
    EXPECT_STREQ(name, "Group1");
    GraphicStruct* group = nullptr;
    ASSERT_EQ(DwgGroupCreate(&context_, name, 0, 1, &group, &r), S_OK);
    EXPECT_EQ(GraphicRecKind(group), GRAPHIC_KIND_GROUP);
    DrawingGetGroupName(d_, app_, name, sizeof name);
    EXPECT_STREQ(name, "Group2");
    // Three bytes cannot hold "Group2" with its terminator, and the answer is then 0 and not the
    // length of a shortened name.
    EXPECT_EQ(DrawingGetGroupName(d_, app_, name, 3), 0);
}

// While recording is on every call is kept with its arguments, refused ones too.
TEST_F(ShapesTest, RecordOfCalls) {
    HostRecordConstructorCalls(true);
    GraphicStruct* g = nullptr;
    DwgResult r;
    // Two sides are refused, yet the call is recorded. Its seven numbers are the two points
    // followed by the number of sides, in the order of the arguments.
    DwgLinePolygon(&context_, 0, 0, 0, 1, 0, 0, 2, &g, &r);
    DwgContext set{d_, root_, {7, 0, 1}};
    DwgCross(&set, 1, 2, 3, &g, &r);
    const auto calls = HostTakeConstructorCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "DwgLinePolygon");
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{0, 0, 0, 1, 0, 0, 2}));
    EXPECT_EQ(calls[1].words[0], 7u);
    EXPECT_EQ(calls[1].words[2], 1u);
    // Taking the calls also empties the record, so a second take finds nothing although recording
    // is still on.
    EXPECT_TRUE(HostTakeConstructorCalls().empty());
    HostRecordConstructorCalls(false);
    DwgDot(&context_, 0, 0, 0, &g, &r);
    EXPECT_TRUE(HostTakeConstructorCalls().empty());
}

// A failure asked for comes from the next constructor only, which makes nothing.
TEST_F(ShapesTest, AFailureOnRequestComesOnceAndMakesNothing) {
    GraphicStruct* g = nullptr;
    DwgResult r;
    HostFailNextConstructor(E_OUTOFMEMORY);
    // The null context is refused before the requested failure is looked at, so the request is
    // still pending for the next call.
    EXPECT_EQ(DwgLineSingle(nullptr, 0, 0, 0, 1, 0, 0, &g, &r), E_POINTER) << "argument checks come first";
    const LONG before = GraphicCount(root_, 0, 1);
    EXPECT_EQ(DwgLineSingle(&context_, 0, 0, 0, 1, 0, 0, &g, &r), E_OUTOFMEMORY);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(r.graphic, nullptr);
    EXPECT_EQ(GraphicCount(root_, 0, 1), before);
    EXPECT_EQ(DwgLineSingle(&context_, 0, 0, 0, 1, 0, 0, &g, &r), S_OK);
    EXPECT_EQ(GraphicCount(root_, 0, 1), before + 1);
    HostFailNextConstructor(E_FAIL);
    // A later request replaces the earlier one, so S_OK withdraws the E_FAIL before a constructor
    // has met it.
    HostFailNextConstructor(S_OK);
    EXPECT_EQ(DwgDot(&context_, 0, 0, 0, &g, &r), S_OK) << "a success clears the request";
}

} // namespace
