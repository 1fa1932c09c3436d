// What tool libraries call in the drawing database: lengths and angles as text, the linear precision,
// the change counter, the tool-state word, edit points, property flags, owners, the constraint
// switches, the tools' pick functions and the command-id allocator.
#include "coredb_fixture.h"

#include <coredb/drawings.h>
#include <coredb/notify.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/toolsupport.h>
#include <hosttools.h>

#include <cmath>
#include <string>
#include <vector>

namespace toolsupport_test {

constexpr double kPi = 3.14159265358979323846;

using ToolSupportTest = DrawingTest;

TEST_F(ToolSupportTest, TextToNumericReadsLengthsInTheDrawingUnit) {
    // A new drawing's unit is the inch.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"10", true, 10.0},        {" -2.5 ", true, -2.5},       {"1e2", true, 100.0},
        {"25.4 mm", true, 1.0},    {"2 ft", true, 24.0},         {"1in", true, 1.0},
        {"", false, 0.0},          {"abc", false, 0.0},          {"10 parsec", false, 0.0},
        {"--1", false, 0.0},       {"1e999", false, 0.0},
    };
    // A bare 10 is taken as drawing units, while 25.4 mm becomes 1 and 2 ft becomes 24. "10
    // parsec" fails on its unit, "--1" on the second sign, and "1e999" because it is beyond the
    // range of a double.
    for (const Case& c : cases) {
        // No row expects -7, so finding it afterwards proves that a refused text leaves the output
        // alone.
        double value = -7.0;
        EXPECT_EQ(DrawingStdTextToNumeric(d_, c.text, &value), c.ok ? 1 : 0) << c.text;
        EXPECT_NEAR(value, c.ok ? c.value : -7.0, 1e-12) << c.text;
    }
    double value = 0.0;
    EXPECT_EQ(DrawingStdTextToNumeric(d_, nullptr, &value), 0);
    EXPECT_EQ(DrawingStdTextToNumeric(d_, "1", nullptr), 0);
    // Without a drawing the unit is the millimetre.
    EXPECT_EQ(DrawingStdTextToNumeric(nullptr, "1 cm", &value), 1);
    EXPECT_DOUBLE_EQ(value, 10.0);
}

// A suffix wins over the mode: "180 deg" in radian mode is still half a turn. With mode 0 and no
// suffix the drawing's variable decides, and if that is not set either, the number is in degrees.
// 100 grads make a right angle, the same as 90 degrees.
TEST_F(ToolSupportTest, TextToAngleTakesTheModeTheDrawingOrASuffix) {
    struct Case {
        const char* text;
        int mode;
        int drawingUnit; // variable 20534, 0: not set
        bool ok;
        double radians;
    } cases[] = {
        {"90", 0, 0, true, kPi / 2},           {"1", ANGLE_UNIT_RADIANS, 0, true, 1.0},
        {"100", ANGLE_UNIT_GRADS, 0, true, kPi / 2}, {"1", 0, ANGLE_UNIT_RADIANS, true, 1.0},
        {"180 deg", ANGLE_UNIT_RADIANS, 0, true, kPi}, {"200 grad", 0, 0, true, kPi},
        {"2 rad", 0, 0, true, 2.0},            {"90 furlongs", 0, 0, false, 0.0},
        {"north", 0, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        // Written for every row, even with 0, because the radian setting of the fourth row would
        // otherwise carry over into the rows after it.
        TableSetIntVar(DrawingRecVarTable(d_), DRAWING_VAR_ANGLE_UNIT, c.drawingUnit);
        double radians = -7.0;
        EXPECT_EQ(DrawingStdTextToAngle(d_, c.text, &radians, c.mode), c.ok ? 1 : 0) << c.text;
        EXPECT_NEAR(radians, c.ok ? c.radians : -7.0, 1e-12) << c.text;
    }
}

TEST_F(ToolSupportTest, NumbersAndAnglesAsTextFollowTheLinearPrecision) {
    TableStruct* vars = DrawingRecVarTable(d_);
    char buf[64];
    EXPECT_EQ(UnitsGetLinearPrec(nullptr), 7);
    EXPECT_EQ(UnitsGetLinearPrec(vars), 7);
    // The result is the text's length without the terminator: "0." and seven digits make 9.
    EXPECT_EQ(DrawingStdNumericToText(d_, 1.0 / 3.0, buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "0.3333333");
    // The final 1 asks for the unit. Trailing zeros are dropped, so the text is 2.5 and not
    // 2.5000000.
    DrawingStdNumericToText(d_, 2.5, buf, sizeof buf, 1);
    EXPECT_STREQ(buf, "2.5 in");
    DrawingStdAngleToText(d_, kPi / 2, buf, sizeof buf, 0, 1);
    EXPECT_STREQ(buf, "90");
    // The value rounds to zero at this precision, and the minus sign must go with it: "0", not
    // "-0".
    DrawingStdAngleToText(d_, -1e-15, buf, sizeof buf, ANGLE_UNIT_RADIANS, 1);
    EXPECT_STREQ(buf, "0");
    // The precision clamps to 1..17.
    for (const auto& [prec, expected] : std::vector<std::pair<int, int>>{{3, 3}, {40, 17}, {0, 1}, {-5, 1}}) {
        TableSetIntVar(vars, DRAWING_VAR_LINEAR_PREC, prec);
        EXPECT_EQ(UnitsGetLinearPrec(vars), expected) << prec;
    }
    // The loop left -5 in the variable, which reads as a precision of 1, so it is set again for
    // the checks below.
    TableSetIntVar(vars, DRAWING_VAR_LINEAR_PREC, 3);
    DrawingStdNumericToText(d_, 1.0 / 3.0, buf, sizeof buf);
    EXPECT_STREQ(buf, "0.333");
    // A small buffer takes what fits, terminated.
    EXPECT_EQ(DrawingStdNumericToText(d_, 1.0 / 3.0, buf, 3), 2);
    EXPECT_STREQ(buf, "0.");
}

TEST_F(ToolSupportTest, EveryAnnouncedEditBumpsTheChangeCounter) {
    GraphicStruct* g = NewGraphic(11);
    AddPoint(g, 0, 0, 0);
    GraphicAdd(DrawingGetModelRoot(d_), g);
    DWORD before = DrawingRecChangeCounter(d_);
    EXPECT_EQ(DrawingRecChangeCounter(d_), before) << "reading changes nothing";
    GraphicSetSelected(g, 1);
    EXPECT_GT(DrawingRecChangeCounter(d_), before) << "a selection change";
    // The counter is read again before each step, so that each check sees the effect of that step
    // alone.
    before = DrawingRecChangeCounter(d_);
    GraphicSetSelected(g, 1);
    EXPECT_EQ(DrawingRecChangeCounter(d_), before) << "the same selection again";
    // An addition announced inside an undo record, and its undo.
    UndoEngineStartRecord(d_, "Add");
    GraphicStruct* h = NewGraphic(11);
    GraphicAdd(DrawingGetModelRoot(d_), h);
    VARIANT dv, gv, rv;
    // The notification carries handles as 32-bit numbers in VT_UI4 variants, in the order drawing,
    // container, added graphic.
    dv.vt = gv.vt = rv.vt = VT_UI4;
    dv.ulVal = ULONG(HostHandleToI4(d_));
    rv.ulVal = ULONG(HostHandleToI4(DrawingGetModelRoot(d_)));
    gv.ulVal = ULONG(HostHandleToI4(h));
    // Sent before the record is ended, so that the addition belongs to the record which the undo
    // below takes back.
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3, &dv, &rv, &gv);
    UndoEngineEndRecord(d_, 0);
    EXPECT_GT(DrawingRecChangeCounter(d_), before);
    before = DrawingRecChangeCounter(d_);
    ASSERT_EQ(UndoEngineUndo(d_), 1);
    // Undo moves the counter forward, not back to its old value: it counts changes and does not
    // identify a state of the drawing.
    EXPECT_GT(DrawingRecChangeCounter(d_), before);
    EXPECT_EQ(DrawingRecChangeCounter(nullptr), 0u);
}

TEST_F(ToolSupportTest, ToolStateWordEditPointsFlagsOwnerAndSwitches) {
    EXPECT_EQ(DrawingRecToolState(d_), 0u);
    DrawingRecSetToolState(d_, 0x1234);
    EXPECT_EQ(DrawingRecToolState(d_), 0x1234u);
    DrawingRecSetToolState(nullptr, 1);
    EXPECT_EQ(DrawingRecToolState(nullptr), 0u);

    // None of the three is added to the drawing, so the test has to dispose of each one itself.
    GraphicStruct* a = NewGraphic(11);
    GraphicStruct* b = NewGraphic(11);
    GraphicStruct* c = NewGraphic(11);
    HostPosition pos = 0;
    EXPECT_EQ(DrawingEPGraphicFirst(d_, &pos), nullptr);
    HostSetEditPointGraphics(d_, {a, b, c});
    GraphicDispose(&b); // a graphic gone is passed over
    // The position carries the walk from one call to the next and is set to 0 before each new
    // start.
    pos = 0;
    EXPECT_EQ(DrawingEPGraphicFirst(d_, &pos), a);
    EXPECT_EQ(DrawingEPGraphicNext(d_, &pos), c);
    EXPECT_EQ(DrawingEPGraphicNext(d_, &pos), nullptr);
    EXPECT_EQ(DrawingEPGraphicFirst(nullptr, &pos), nullptr);
    EXPECT_EQ(DrawingEPGraphicFirst(d_, nullptr), nullptr);

    EXPECT_EQ(prGraphicGetFlags(a), 0u);
    prGraphicSetFlags(a, 0x81);
    EXPECT_EQ(prGraphicGetFlags(a), 0x81u);
    EXPECT_EQ(prGraphicGetFlags(nullptr), 0u);

    EXPECT_EQ(GraphicRecOwner(a), nullptr);
    GraphicRecSetOwner(a, c);
    EXPECT_EQ(GraphicRecOwner(a), c);
    GraphicRecSetOwner(c, c); // a graphic is never its own owner
    EXPECT_EQ(GraphicRecOwner(c), nullptr);
    // At this moment a still has c as its owner, so the read below must give null and not the
    // disposed record.
    GraphicDispose(&c);
    EXPECT_EQ(GraphicRecOwner(a), nullptr) << "an owner gone is none";
    GraphicDispose(&a);

    EXPECT_EQ(kvIsDCMEnable(d_), 0);
    EXPECT_EQ(kvIsAutoAddConstraint(d_), 0);
    HostSetConstraintSwitches(true, false);
    EXPECT_EQ(kvIsDCMEnable(d_), 1);
    EXPECT_EQ(kvIsAutoAddConstraint(d_), 0);
    // The switches are set without naming a drawing, so they are shared state and are put back for
    // the tests that follow.
    HostSetConstraintSwitches(false, false);
}

TEST_F(ToolSupportTest, RequestFortyFourGoesToTheClassCallback) {
    HostRegenClass cls;
    cls.name = "ToolAccessTest";
    // The callback answers 0 to the tool access request and -1 to other codes, so the 0 below
    // shows that it was reached with the right code. The plain graphic has no class to ask and
    // gets a non-zero answer.
    cls.request = [](GraphicStruct*, int code, void*) { return code == kRegenRequestToolAccess ? 0 : -1; };
    const int id = HostRegisterRegenClass(cls);
    GraphicStruct* refused = NewGraphic(GRAPHIC_KIND_CUSTOM);
    GraphicSetRegenMethod(refused, id);
    GraphicStruct* plain = NewGraphic(11);
    EXPECT_EQ(RegenMethodRequest(app_, refused, kRegenRequestToolAccess, nullptr), 0);
    EXPECT_NE(RegenMethodRequest(app_, plain, kRegenRequestToolAccess, nullptr), 0);
    GraphicDispose(&refused);
    GraphicDispose(&plain);
}

// ---- picking --------------------------------------------------------------------------------------

class ToolPickingTest : public DrawingTest {
protected:
    // The line goes into the model root, where picks that start from the root can find it.
    GraphicStruct* Line(double x1, double y1, double x2, double y2) {
        GraphicStruct* g = NewGraphic(11);
        AddPoint(g, x1, y1, 0);
        AddPoint(g, x2, y2, 0);
        GraphicAdd(DrawingGetModelRoot(d_), g);
        return g;
    }
    // The filter's record of one pick: the candidates in the order they were offered, and the one
    // to turn down. Null in refuse turns down none.
    struct Seen {
        std::vector<void*> candidates;
        void* refuse = nullptr;
    };
    // Returning 1 accepts a candidate and 0 refuses it. The data pointer brings in the Seen of the
    // running test. For these lines the measured graphic is the candidate itself, which is checked
    // on each call.
    static int Filter(void* candidate, void* measured, void*, void*, double, void* data) {
        auto* seen = static_cast<Seen*>(data);
        seen->candidates.push_back(candidate);
        EXPECT_EQ(measured, candidate);
        return candidate == seen->refuse ? 0 : 1;
    }
};

TEST_F(ToolPickingTest, NearestWithinTheApertureAndTheFilterAskedForEveryCandidate) {
    GraphicStruct* near = Line(0, 1, 10, 1);   // 1 from (5, 0)
    GraphicStruct* far = Line(0, -3, 10, -3);  // 3 from (5, 0)
    GraphicStruct* away = Line(0, 50, 10, 50); // outside the aperture
    (void)away;
    GraphicStruct* root = DrawingGetModelRoot(d_);
    VertexStruct* p = VertexNewEx(5, 0, 0);
    VertexStruct closest;
    GraphicStruct* part = NewGraphic(11);
    GraphicStruct* found = nullptr;

    // The nearest point on the line at y = 1 is (5, 1), at distance 1. The part graphic receives
    // the segment that was hit, hence its two points.
    EXPECT_DOUBLE_EQ(GraphicGetDistanceEx2(root, p, nullptr, &closest, part, &found, 5.0, 0, nullptr), 1.0);
    EXPECT_EQ(found, near);
    EXPECT_DOUBLE_EQ(closest.y, 1.0);
    EXPECT_EQ(GraphicVertexCount(part), 2);
    EXPECT_DOUBLE_EQ(GraphicGetDistanceFor2DDragger(root, p, nullptr, nullptr, nullptr, &found, 5.0, 0), 1.0);
    EXPECT_EQ(found, near);
    // Nothing within the limit.
    EXPECT_LT(GraphicGetDistanceEx2(root, p, nullptr, nullptr, nullptr, &found, 0.5, 0, nullptr), 0.0);
    EXPECT_EQ(found, nullptr);

    // The filter sees both candidates within the aperture and refuses the nearer one.
    Seen seen;
    seen.refuse = near;
    const double d = SelectHandPickedGraphic(d_, nullptr, 1, 1, root, p, nullptr, &closest, part, &found, 5.0, 0, 0,
                                             1, nullptr, 0, 0, &ToolPickingTest::Filter, &seen);
    EXPECT_DOUBLE_EQ(d, 3.0);
    EXPECT_EQ(found, far);
    EXPECT_DOUBLE_EQ(closest.y, -3.0);
    EXPECT_EQ(seen.candidates, (std::vector<void*>{near, far}));
    seen = {};
    EXPECT_DOUBLE_EQ(GraphicGetDistanceFor2DDraggerHPS(nullptr, 1, 1, &ToolPickingTest::Filter, &seen, root, p,
                                                       nullptr, nullptr, nullptr, &found, 5.0, 0),
                     1.0);
    // Nothing is refused this time and the nearer line wins, yet the filter is still asked about
    // both.
    EXPECT_EQ(seen.candidates.size(), 2u);
    // A filter refusing all gives nothing.
    seen = {};
    auto none = [](void*, void*, void*, void*, double, void*) { return 0; };
    EXPECT_LT(GetClosestSegmentOrArcHPS(nullptr, 1, 1, none, nullptr, root, p, nullptr, nullptr, nullptr, &found,
                                        nullptr, 5.0, 0),
              0.0);
    EXPECT_EQ(found, nullptr);
    VertexDispose(&p);
    GraphicDispose(&part);
}

TEST_F(ToolPickingTest, SegmentNumbersOneGraphicAloneAndTheRenderScene) {
    // Four points make an open path of three segments, numbered from 0. The point (11, 5) is 1 to
    // the right of the segment from (10, 0) to (10, 10), which is number 1.
    GraphicStruct* poly = NewGraphic(11);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        AddPoint(poly, x, y, 0);
    GraphicAdd(DrawingGetModelRoot(d_), poly);
    GraphicStruct* root = DrawingGetModelRoot(d_);
    VertexStruct* p = VertexNewEx(11, 5, 0);
    LONG segment = -1;
    GraphicStruct* found = nullptr;
    EXPECT_DOUBLE_EQ(GraphicGetDistanceEx3(root, p, nullptr, nullptr, nullptr, &found, &segment, 5.0, 0, nullptr), 1.0);
    EXPECT_EQ(found, poly);
    EXPECT_EQ(segment, 1);
    // Reset so that the second function has to deliver the number itself. It is given the graphic
    // instead of the root and reports that same graphic as found.
    segment = -1;
    EXPECT_DOUBLE_EQ(GetClosestSegmentOrArc(poly, p, nullptr, nullptr, nullptr, &found, &segment, 5.0, 0), 1.0);
    EXPECT_EQ(segment, 1);
    EXPECT_EQ(found, poly);
    // Far from the graphic alone: nothing.
    VertexSet(p, 100, 100, 0);
    // From (100, 100) the nearest point is the corner (10, 10), about 127 away and far over the
    // limit of 5. A single graphic is held to the limit just like a whole tree.
    EXPECT_LT(GraphicGetDistanceEx2(poly, p, nullptr, nullptr, nullptr, &found, 5.0, 0, nullptr), 0.0);
    VertexSet(p, 11, 5, 0);
    // The render-scene form wants a viewport with a scene.
    ViewportStruct* settings = ViewportNewEx();
    HostDrawingSetActiveViewport(d_, settings);
    ViewportDispose(&settings);
    // The viewport made above is already disposed of, so the test goes on with the one the drawing
    // returns.
    ViewportStruct* vp = DrawingGetActiveViewport(d_);
    ASSERT_NE(vp, nullptr);
    // The point is 1 away from the path, well within the limit, so the miss comes from the
    // viewport having no scene. Once it has one, the same pick succeeds.
    EXPECT_LT(GraphicGetDistanceInRenderSceneEx2(root, p, nullptr, nullptr, nullptr, &found, 5.0, 0, vp), 0.0);
    ViewportSetRenderScene(vp, RenderSceneNew());
    EXPECT_GE(GraphicGetDistanceInRenderSceneEx2(root, p, nullptr, nullptr, nullptr, &found, 5.0, 0, vp), 0.0);
    EXPECT_EQ(found, poly);
    VertexDispose(&p);
}

// ---- command ids and tool families ---------------------------------------------------------------

TEST_F(ToolSupportTest, CommandIdsComeInRunsFromOneRange) {
    // The allocator is shared and takes no owner, so the test starts from an empty range to know
    // which id comes first.
    HostResetCommandIds();
    const LONG a = HostAllocateCommandIds(10);
    EXPECT_EQ(a, kHostCommandIdFirst);
    const LONG b = HostAllocateCommandIds(5);
    EXPECT_EQ(b, a + 10);
    EXPECT_EQ(HostFreeCommandIds(a), 1);
    // A run is freed by its first id, and a second free of the same run finds nothing and returns
    // 0.
    EXPECT_EQ(HostFreeCommandIds(a), 0);
    // Ids a to a + 9 are free now, but a run must be unbroken, so 11 ids go behind b's five.
    EXPECT_EQ(HostAllocateCommandIds(11), b + 5) << "the gap of 10 holds no run of 11";
    EXPECT_EQ(HostAllocateCommandIds(10), a) << "the gap is used again";
    EXPECT_EQ(HostAllocateCommandIds(0), 0);
    // The range holds last - first + 1 ids, and this asks for one more than that.
    EXPECT_EQ(HostAllocateCommandIds(kHostCommandIdLast - kHostCommandIdFirst + 2), 0);
    HostResetCommandIds();
    const LONG all = HostAllocateCommandIds(kHostCommandIdLast - kHostCommandIdFirst + 1);
    EXPECT_EQ(all, kHostCommandIdFirst);
    EXPECT_EQ(HostAllocateCommandIds(1), 0) << "the range is full";
    // Leaves the range empty again, or later allocations would find it full.
    HostResetCommandIds();
}

TEST_F(ToolSupportTest, ToolFamiliesAreAddedAndRemovedByBaseId) {
    HostSetToolFamilies(app_, {});
    HostToolFamily f;
    f.baseId = 33000;
    HostTool t;
    t.commandName = "CMD_X";
    t.helpId = 77;
    f.tools.push_back(t);
    // The result is the family's place in the list, so 0 means success here, while for
    // HostRemoveToolFamily 0 means that no family has that base id.
    EXPECT_EQ(HostAddToolFamily(app_, f), 0);
    f.baseId = 33100;
    EXPECT_EQ(HostAddToolFamily(app_, f), 1);
    EXPECT_EQ(HostRemoveToolFamily(app_, 33000), 1);
    EXPECT_EQ(HostRemoveToolFamily(app_, 33000), 0);
    // Removing 33000 moved 33100 up to place 0, so the family added now takes place 1 again.
    EXPECT_EQ(HostAddToolFamily(app_, f), 1);
}

} // namespace toolsupport_test
