// The availability test as a table of requests, one evaluation for two questions, and picking
// directly and through the pick scene down to the tool's filter.
#include "dragtest.h"

#include <coredb/drawings.h>
#include <coredb/properties.h>
#include <coredb/text.h>
#include <coredb/toolpicking.h>
#include <coredb/toolsupport.h>
#include <hostapp.h>
#include <hosttools.h>
#include <tracelib.h>

#include <string>

namespace {

class AvailabilityTest : public DraggerTest {
protected:
    void SetUp() override {
        DraggerTest::SetUp();
        root_ = DrawingGetModelRoot(drawing_);
        arc_ = Add(GRAPHIC_KIND_ARC);
        text_ = Add(GRAPHIC_KIND_TEXT);
        const WORD definition = TEXT_ATTRIBUTE_DEFINITION;
        attribute_ = Add(GRAPHIC_KIND_TEXT);
        ASSERT_NE(GraphicTextSetAttribute(attribute_, &definition, "TAG"), 0);
        refusals_ = 0;
        HostRegenClass cls;
        cls.name = "DraggerTestRefused";
        cls.request = [this](GraphicStruct*, int code, void*) {
            if (code != kRegenRequestToolAccess) return -1;
            ++refusals_;
            return 0;
        };
        refusedMethod_ = HostRegisterRegenClass(cls);
        HostSetConstraintSwitches(false, false);
    }
    void TearDown() override {
        HostSetConstraintSwitches(false, false);
        DraggerTest::TearDown();
    }
    GraphicStruct* Add(int kind) {
        GraphicStruct* g = GraphicNewEx(drawing_, 0, kind);
        GraphicAdd(root_, g);
        return g;
    }
    // A request of the kinds given in model space for `count` graphics of any regen method.
    ToolAvailabilityRequest Request(WORD kinds, LONG count, DWORD flags = 0) {
        ToolAvailabilityRequest r;
        r.spaceMask = 2;
        r.kindMask = kinds;
        r.requiredCount = count;
        r.requestFlags = flags;
        r.regenMethods = &any_;
        return r;
    }

    GraphicStruct* root_ = nullptr;
    GraphicStruct* arc_ = nullptr;
    GraphicStruct* text_ = nullptr;
    GraphicStruct* attribute_ = nullptr;
    ToolRegenMethodEntry any_;
    int refusedMethod_ = 0;
    int refusals_ = 0;
};

TEST_F(AvailabilityTest, RequestsAsATable) {
    EDBaseDragger* points = Start(0, drawing_); // has a local tree with flag 0x1000
    EDBaseDragger* bare = Start(2, drawing_);   // has none
    prGraphicSetFlags(arc_, 0x10);
    struct Row {
        const char* name;
        EDBaseDragger* dragger;
        ToolAvailabilityRequest request;
        INT_PTR plain, flagged; // without and with the flag
    };
    ToolAvailabilityRequest paperOnly = Request(0x2, 1);
    paperOnly.spaceMask = 1;
    ToolAvailabilityRequest selected = Request(0x2, 1);
    selected.selectionFlags = 0x10;
    ToolAvailabilityRequest notSelected = Request(0x2, 1);
    notSelected.selectionFlags = 0x20;
    ToolRegenMethodEntry strictAny;
    ToolAvailabilityRequest methodless = Request(0x2, 1, 0x10);
    methodless.regenMethods = &strictAny;
    ToolRegenMethodEntry named{nullptr, 12345};
    ToolAvailabilityRequest namedOnly = Request(0x2, 1);
    namedOnly.regenMethods = &named;
    const Row rows[] = {
        {"no graphic asked for", bare, Request(0, 0), 1, 0},
        {"one arc", bare, Request(0x2, 1), 1, 0},
        {"two arcs, one there", bare, Request(0x2, 2), 0x400, 1},
        {"plain text", bare, Request(0x4, 2), 0x400, 1},
        {"attribute text", bare, Request(0x80, 1), 1, 0},
        {"the zero-thickness bit", bare, Request(0x8000, 3), 1, 0},
        {"paper space only", bare, paperOnly, 0x400, 1},
        {"selected by property flag", bare, selected, 1, 0},
        {"property flag missing", bare, notSelected, 0x400, 1},
        {"graphics without a method", bare, methodless, 1, 0},
        {"only a named method", bare, namedOnly, 0x400, 1},
        {"local tree with its flag", points, Request(0x2, 1, 0x1000), 1, 0},
        {"no local tree", bare, Request(0x2, 1, 0x1000), 0x400, 1},
        {"constraints off", bare, Request(0x2, 1, 0x2000), 0x400, 0x400},
        {"drawing flag 0x10 needed", bare, Request(0x2, 1, 0x4), 0x400, 1},
        {"plain drawing", bare, Request(0x2, 1, 0x20), 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ToolAvailabilityRequest r = row.request;
        EXPECT_EQ(EDDMyCanYou(row.dragger, 0, &r), row.plain);
        r.changeCounter = -1;
        EXPECT_EQ(EDDMyCanYou(row.dragger, 1, &r), row.flagged);
        EXPECT_EQ(r.changeCounter, LONG(DrawingRecChangeCounter(drawing_)));
    }
    HostSetConstraintSwitches(true, true);
    ToolAvailabilityRequest r = Request(0x2, 1, 0x2000);
    EXPECT_EQ(EDDMyCanYou(bare, 0, &r), 1);
}

// A graphic whose class refuses request 44 never counts; two questions between two changes of the
// drawing look at the graphics once.
TEST_F(AvailabilityTest, OneEvaluationForTwoQuestions) {
    EDBaseDragger* d = Start(2, drawing_);
    GraphicSetRegenMethod(Add(GRAPHIC_KIND_CUSTOM), refusedMethod_);
    ToolAvailabilityRequest r = Request(0x1, 1);
    EXPECT_EQ(EDDMyCanYou(d, 0, &r), 0x400);
    EXPECT_EQ(refusals_, 1);
    EXPECT_EQ(EDDMyCanYou(d, 0, &r), 0x400);
    EXPECT_EQ(EDDMyCanYou(d, 1, &r), 1);
    EXPECT_EQ(refusals_, 1);
    GraphicSetSelected(arc_, 1); // a change of the drawing
    EXPECT_EQ(EDDMyCanYou(d, 0, &r), 0x400);
    EXPECT_EQ(refusals_, 2);
}

// Without a drawing: not available, traced while tracing is on.
TEST_F(AvailabilityTest, NoDrawingIsNotAvailable) {
    EDBaseDragger* d = Start(2, nullptr);
    const int tracing = g_bKVDebugEnable;
    g_bKVDebugEnable = 1;
    HostTraceClear();
    ToolAvailabilityRequest r = Request(0, 0);
    EXPECT_EQ(EDDMyCanYou(d, 0, &r), 0x400);
    EXPECT_EQ(EDDMyCanYou(d, 1, &r), 0x400);
    g_bKVDebugEnable = tracing;
    ASSERT_EQ(HostTraceLines().size(), 2u);
    EXPECT_EQ(HostTraceLines()[0].text, "???");
}

// The edit-point road: when the drawing's own graphics do not answer, the owner of the first edit
// point is asked; and flag 0x40 asks the whole chain whether the work plane may change.
TEST_F(AvailabilityTest, EditPointOwnerAndWorkPlaneChain) {
    EDBaseDragger* d = Start(2, drawing_);
    GraphicDispose(&arc_); // no arc at the top level
    GraphicStruct* group = Add(GRAPHIC_KIND_GROUP);
    GraphicAdd(group, GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC));
    GraphicStruct* handle = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
    GraphicRecSetOwner(handle, group);
    HostSetEditPointGraphics(drawing_, {handle});
    ToolAvailabilityRequest r = Request(0x2, 1, 0x8);
    EXPECT_EQ(EDDMyCanYou(d, 0, &r), 0x400); // not in edit-point mode
    HostDrawingSetFlagBits(drawing_, DRAWING_FLAG_EDIT_POINTS, true);
    r.changeCounter = -1;
    EXPECT_EQ(EDDMyCanYou(d, 0, &r), 1);
    GraphicRecSetFlags(handle, GraphicRecFlags(handle) | 0x100); // a handle without owner
    EXPECT_EQ(EDDMyCanYou(d, 0, &r), 0x400);
    HostDrawingSetFlagBits(drawing_, DRAWING_FLAG_EDIT_POINTS, false);
    GraphicDispose(&handle);

    EDBaseDragger* top = Start(3, nullptr);
    EDDSetPrevDragger(top, d);
    EDDreset(top, drawing_);
    ToolAvailabilityRequest plane = Request(0x4, 1, 0x40);
    EXPECT_EQ(EDDMyCanYou(top, 0, &plane), 1);
    d->m_inProgress = 1;
    EXPECT_EQ(EDDMyCanYou(top, 0, &plane), 0x400);
}

// A tool whose filter refuses every graphic measured.
class Picky : public EDBaseDragger {
public:
    int IsPickable(GraphicStruct* graphic) override {
        seen.push_back(graphic);
        return 0;
    }
    std::vector<GraphicStruct*> seen;
};

// Picking goes through the host's pick scene while the application asks for it (and a frame window
// is known), with the tool's filter; else directly.
TEST_F(AvailabilityTest, PickSceneRoadReachesTheFilter) {
    GraphicStruct* line = Add(GRAPHIC_KIND_PLAIN);
    VertexStruct* v = VertexNewEx(0, 0, 0);
    GraphicVertexAdd(line, v);
    VertexSet(v, 10, 0, 0);
    GraphicVertexAdd(line, v);
    VertexDispose(&v);
    auto* picky = new Picky;
    draggers_.push_back(picky);
    EDDSetMainFrameWnd(picky, frame_.Window());
    EDDreset(picky, drawing_);
    VertexStruct at;
    VertexSet(&at, 5, 0.5, 0);
    GraphicStruct* found = nullptr;
    EXPECT_NEAR(picky->PickDistance2D(root_, &at, nullptr, nullptr, nullptr, &found, 2.0, 0), 0.5, 1e-9);
    EXPECT_EQ(found, line);
    EXPECT_TRUE(picky->seen.empty());
    EXPECT_TRUE(frame_.Take().empty());

    TableSetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_PICK_SCENE, 1);
    EDDreset(picky, drawing_);
    found = nullptr;
    EXPECT_LT(picky->PickDistance2D(root_, &at, nullptr, nullptr, nullptr, &found, 2.0, 0), 0.0);
    EXPECT_EQ(found, nullptr);
    ASSERT_FALSE(picky->seen.empty());
    EXPECT_EQ(picky->seen[0], line);
    const auto sent = frame_.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, TOOL_REQ_PICKSCENE);
    // Through SelectHandPickedGraphic as well.
    picky->seen.clear();
    EXPECT_LT(picky->PickDistance(root_, &at, nullptr, nullptr, nullptr, &found, 2.0, 0, nullptr), 0.0);
    EXPECT_FALSE(picky->seen.empty());
    // Without a dragger the filter refuses.
    EXPECT_EQ(EDBaseDragger::PickFilterCallback(line, nullptr, nullptr, nullptr, 0.0, nullptr), 0);
    EXPECT_EQ(EDBaseDragger::PickFilterCallback(line, nullptr, nullptr, nullptr, 0.0, picky), 0);
    TableSetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_PICK_SCENE, 0);
}

} // namespace
