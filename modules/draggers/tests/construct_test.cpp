// The construct dragger and the helpers it places graphics with: the report of an added graphic, the
// tool's tag, the update after a change, the view point on a plane, a replacement with its undo and
// notifications, facet alignment of the work plane, and automatic constraints over the host's
// recording constraint manager; the line tool of the test module through the host's runner.
#include "constructtools.h"
#include "dragtest.h"
#include "draggers/constructhelpers.h"
#include "draggers/toolhelpers.h"

#include <appapi.h>
#include <coredb/constructsupport.h>
#include <coredb/drawingdb.h>
#include <coredb/edits.h>
#include <coredb/notify.h>
#include <coredb/properties.h>
#include <coredb/surfaces.h>
#include <coredb/toolsupport.h>
#include <hosttools.h>

#include <cmath>
#include <string>
#include <vector>

namespace construct_test {

constexpr int kLineTool = 4;

// What the drawing's listeners heard: each notification's code and arguments (handles resolved,
// numbers kept).
struct Notice {
    int code = 0;
    // One entry per argument, in step with numbers, so records[i] and numbers[i] describe the same
    // argument.
    std::vector<void*> records;
    std::vector<ULONG> numbers;
};
// Listen is a plain function without access to the fixture, so the fixture puts the address of its
// list here while a test runs.
std::vector<Notice>* g_notices = nullptr;

int Listen(int code, void*, int, DbNotifyRecord* record, int) {
    if (!g_notices) return 0;
    Notice n;
    n.code = code;
    for (int i = 0; i < record->count; ++i) {
        // An argument that is missing or not VT_UI4 still takes a slot, as 0 and null, so later
        // arguments keep their positions. A plain number is pushed through the handle lookup as
        // well; read it from numbers.
        const VARIANT* v = record->args[i];
        n.numbers.push_back(v && v->vt == VT_UI4 ? v->ulVal : 0);
        n.records.push_back(v && v->vt == VT_UI4 ? I4ToHostHandle(INT32(v->ulVal)) : nullptr);
    }
    g_notices->push_back(n);
    return 0;
}

VertexStruct V(double x, double y, double z) {
    VertexStruct v;
    VertexSet(&v, x, y, z);
    return v;
}

// Listens to the drawing's added and deleted notifications, makes the line tool known to the
// application and starts each test with no constraint or draw calls recorded.
class ConstructTest : public DraggerTest {
protected:
    void SetUp() override {
        DraggerTest::SetUp();
        HostResetConstraints();
        HostClearGraphicDrawCalls();
        g_notices = &notices_;
        cookie_ = NotifyEngineAdviseDbNotify(nullptr, &Listen, nullptr, 2, NOTIFY_CODE_GRAPHIC_ADDED,
                                             NOTIFY_CODE_GRAPHIC_DELETED);
        // The application knows the test module's line tool, as the host does once it loaded it.
        HostToolFamily family;
        family.baseId = 33500;
        HostTool tool;
        tool.commandName = "CMD_TESTLINE";
        tool.tooltip = "Test Line";
        family.tools.push_back(tool);
        HostAddToolFamily(app_, family);
    }
    void TearDown() override {
        // The listener goes before the base class's own teardown, so nothing done there can reach
        // notices_ through it.
        NotifyEngineUnadviseDbNotify(nullptr, cookie_, nullptr, 0);
        g_notices = nullptr;
        HostResetConstraints();
        // The switches belong to the host, not the fixture, so a test that turned them on must not
        // pass them to the next.
        HostSetConstraintSwitches(false, false);
        DraggerTest::TearDown();
    }
    // The cast is unchecked: it relies on kLineTool being the number under which Start makes a
    // LineDragger.
    LineDragger* StartLine() { return static_cast<LineDragger*>(Start(kLineTool, drawing_)); }
    GraphicStruct* Line(double x1, double y1, double x2, double y2) {
        GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        for (VertexStruct v : {V(x1, y1, 0), V(x2, y2, 0)})
            GraphicVertexAdd(g, &v);
        GraphicAdd(DrawingGetModelRoot(drawing_), g);
        return g;
    }
    std::string UndoTitle() {
        char title[64] = "";
        UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
        return title;
    }
    std::vector<int> Codes() {
        std::vector<int> codes;
        for (const Notice& n : notices_)
            codes.push_back(n.code);
        return codes;
    }
    std::vector<Notice> notices_;
    int cookie_ = 0;
};

std::string ToolCommand(GraphicStruct* g) {
    char text[64] = "";
    GraphicGetToolCommandInfo(g, text, sizeof text);
    return text;
}

std::string ToolName(GraphicStruct* g) {
    char text[64] = "";
    GraphicGetToolName(g, text, sizeof text);
    return text;
}


// ---- helpers ------------------------------------------------------------------------------------

TEST_F(ConstructTest, AnAddedGraphicIsOneUndoStepTitledWithTheToolTipAndNotification28) {
    GraphicStruct* g = Line(0, 0, 1, 1);
    // Counted after Line, so that the difference below is the report's doing alone.
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    ASSERT_TRUE(NotifyGraphicAdded(drawing_, g, kLineTool));
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
    EXPECT_EQ(UndoTitle(), "Test Line");
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].code, NOTIFY_CODE_GRAPHIC_ADDED);
    // The arguments are the drawing, the parent and the graphic, in that order; a replacement that
    // deletes its target adds two more.
    ASSERT_EQ(notices_[0].records.size(), 3u);
    EXPECT_EQ(notices_[0].records[0], drawing_);
    EXPECT_EQ(notices_[0].records[1], DrawingGetModelRoot(drawing_));
    EXPECT_EQ(notices_[0].records[2], g);
    EXPECT_EQ(ToolCommand(g), "CMD_TESTLINE");
    // Undo takes the graphic out again.
    const LONG count = GraphicCount(DrawingGetModelRoot(drawing_));
    UndoEngineUndo(drawing_);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(drawing_)), count - 1);
    EXPECT_FALSE(NotifyGraphicAdded(nullptr, g, kLineTool));
}

TEST_F(ConstructTest, TheToolsTagLeavesTheDirtyMarksAsTheyWere) {
    struct Case {
        int tool;
        int dirty, extentsDirty;
        const char *command, *name;
    } cases[] = {
        {kLineTool, 0, 0, "CMD_TESTLINE", "Test Line"},
        {kLineTool, 1, 0, "CMD_TESTLINE", "Test Line"},
        {0, 0, 1, "CMD_TESTPOINTS", ""}, // a command the application has no tool for: no name
        {99, 0, 0, "", ""},              // an empty command name: nothing is set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        GraphicStruct* g = Line(0, 0, 1, 0);
        // The marks are set after the graphic is built and added, so that building it cannot
        // disturb them before the tag is set.
        GraphicSetDirty(g, c.dirty);
        GraphicSetExtentsDirty(g, c.extentsDirty);
        TagGraphicWithTool(g, c.tool);
        EXPECT_EQ(ToolCommand(g), c.command);
        EXPECT_EQ(ToolName(g), c.name);
        EXPECT_EQ(GraphicGetDirty(g) != 0, c.dirty != 0);
        EXPECT_EQ(GraphicGetExtentsDirty(g) != 0, c.extentsDirty != 0);
    }
}

TEST_F(ConstructTest, AChangeOfTheCurrentLayerTakesThePartsOnTheOldLayerAlong) {
    const TableEntry red = LayerNew(drawing_, "red", 1, 0, 0, 255, 1);
    const TableEntry blue = LayerNew(drawing_, "blue", 1, 0, 0, 0xFF0000, 1);
    const TableEntry other = LayerNew(drawing_, "other", 1, 0, 0, 0, 1);
    // The change record carries just a code here, so the new layer has to be found by name in the
    // drawing's variables.
    TableSetStringVar(DrawingRecVarTable(drawing_), kChangeLayer, "blue");
    GraphicStruct* tree = GetStyleTree(drawing_, "Generic Properties", GRAPHIC_KIND_PLAIN, 0);
    // The second code is the counter-check: the style tree is set all the same, but the layers
    // stay.
    for (WORD code : {WORD(kChangeLayer), WORD(20478)}) {
        SCOPED_TRACE(code);
        GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        GraphicStruct* onRed = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        GraphicStruct* onOther = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        GraphicAdd(g, onRed);
        GraphicAdd(g, onOther);
        GraphicSetLayer(g, red);
        GraphicSetLayer(onRed, red);
        // This part does not share the graphic's old layer, so it must stay put even when the
        // layer changes.
        GraphicSetLayer(onOther, other);
        ToolChangeRecord record;
        record.code = code;
        UpdateGraphicForChange(drawing_, tree, g, &record);
        const TableEntry moved = code == kChangeLayer ? blue : red;
        EXPECT_EQ(GraphicGetLayer(g), moved);
        EXPECT_EQ(GraphicGetLayer(onRed), moved);
        EXPECT_EQ(GraphicGetLayer(onOther), other);
        EXPECT_EQ(GraphicGetStyleTree(g), tree);
        GraphicDispose(&g);
    }
}

TEST_F(ConstructTest, AViewPointIsProjectedOnANewPlane) {
    // The user plane is raised by 2; the new plane by 5; the view looks down z.
    VertexStruct two = V(0, 0, 2), five = V(1, 0, 5);
    MatrixStruct* user = MatrixOffsetEx(nullptr, &two);
    MatrixStruct* plane = MatrixOffsetEx(nullptr, &five);
    VertexStruct out;
    const VertexStruct p = V(3, 4, 7);
    // In the user plane p is (3, 4, 7), which is (3, 4, 9) in the world. Looking down z it meets
    // the new plane at (3, 4, 5), and less that plane's origin (1, 0, 5) this is (2, 4, 0).
    ASSERT_TRUE(ViewPointToPlane(nullptr, user, plane, &p, &out));
    EXPECT_NEAR(out.x, 2, 1e-12); // in the new plane's co-ordinates
    EXPECT_NEAR(out.y, 4, 1e-12);
    EXPECT_EQ(out.z, 0.0);
    // Two times atan(1) is a quarter turn. The turned plane runs along the view direction, so the
    // view line has no single meeting point with it and the answer is 0.
    MatrixStruct* standing = MatrixRotateYEx(nullptr, 2 * std::atan(1.0));
    EXPECT_EQ(ViewPointToPlane(nullptr, user, standing, &p, &out), 0);
    for (MatrixStruct* m : {user, plane, standing})
        MatrixDispose(&m);
}

// ---- the construct dragger ----------------------------------------------------------------------

TEST_F(ConstructTest, ItsOwnAnswers) {
    LineDragger* d = StartLine();
    ASSERT_NE(d, nullptr);
    const DraggerDefaultTreeInfo* info = d->GetDefaultTreeInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Generic Properties");
    EXPECT_EQ(info->kind, GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(d->CurrentCursor(), 32515);
    EXPECT_EQ(d->ShiftDown(1), 0);
    EXPECT_EQ(d->AllowsFacetAlign(), 1);
    // Enter with nothing to place answers 1.
    EXPECT_EQ(EDDonenter(d), 1);
    // Inquiry 46 for the layer of the line under construction cancels it, 0x10 added.
    VertexStruct p = V(0, 0, 0);
    EDDnextpoint(d, &p, 0);
    ASSERT_NE(d->Construct(), nullptr);
    const TableEntry layer = LayerNew(drawing_, "lines", 1, 0, 0, 0, 1);
    GraphicSetLayer(d->Construct(), layer);
    INT_PTR out = 0;
    // The table entry itself travels in the pointer argument, not the address of a variable
    // holding it.
    EXPECT_EQ(EDDExtInquiry(d, 46, reinterpret_cast<void*>(INT_PTR(layer)), &out), 1);
    EXPECT_EQ(out, 4 | 0x10);
    EXPECT_EQ(d->Construct(), nullptr);
}

TEST_F(ConstructTest, EnterPlacesTheLineAndAFailedAddEndsTheTool) {
    LineDragger* d = StartLine();
    VertexStruct a = V(1, 1, 0), b = V(4, 5, 0);
    EDDnextpoint(d, &a, 0);
    EDDdrag(d, &b, 0);
    // From (1, 1) to (4, 5) is 3 across and 4 up, hence 5.
    EXPECT_DOUBLE_EQ(d->Length(), 5.0);
    // Kept to show that Enter adds this same graphic to the drawing, not a copy of it.
    GraphicStruct* line = d->Construct();
    // Drops the draw calls made while dragging, so that only those of Enter are looked at.
    HostClearGraphicDrawCalls();
    EXPECT_EQ(EDDonenter(d), 1); // Reset(null)'s answer
    EXPECT_EQ(d->GetAddedGraphic(), line);
    EXPECT_EQ(GraphicRecParent(line), DrawingGetModelRoot(drawing_));
    EXPECT_EQ(UndoTitle(), "Test Line");
    // Erased (mode 4), then drawn in its pens (mode 1).
    std::vector<int> modes;
    for (const HostGraphicDrawCall& call : HostGraphicDrawCalls())
        if (call.graphic == line) modes.push_back(call.mode);
    EXPECT_EQ(modes, (std::vector<int>{4, 1}));
    // A graphic that cannot be added (it has a parent already) answers 0x4000.
    EDDnextpoint(d, &a, 0);
    // A foreign parent makes the add fail while the dragger still holds the graphic.
    GraphicStruct* holder = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
    GraphicAdd(holder, d->Construct());
    EXPECT_EQ(EDDonenter(d), 0x4000);
    // Taken out again before the holder is disposed of, so the holder does not go away with the
    // dragger's graphic still inside.
    GraphicDelete(holder, d->Construct());
    GraphicDispose(&holder);
}

// A construct tool whose graphic cannot be made, with the finish flag set.
class NoGraphicDragger : public EDBaseConstructDragger {
public:
    // 0 reports that no graphic was made; Reset turns this into 0xC000 when the finish flag is set
    // and the tool is not leaving.
    int CreateConstructGraphic() override { return 0; }
};

TEST_F(ConstructTest, ResetWithTheFinishFlagStartsTheNextGraphicOrAnswersC000) {
    NoGraphicDragger none;
    none.m_finish = 1;
    EXPECT_EQ(none.Reset(drawing_), 0xC000);
    none.m_finish = 0;
    EXPECT_EQ(none.Reset(drawing_), 4);
    LineDragger line;
    line.m_finish = 1;
    EXPECT_EQ(line.Reset(drawing_), 4);
    EXPECT_NE(line.Construct(), nullptr); // the next graphic is under construction at once
    line.m_leaving = 1;
    none.m_finish = 1;
    none.m_leaving = 1;
    EXPECT_EQ(none.Reset(nullptr), 1); // a leaving tool starts nothing
}

TEST_F(ConstructTest, AReplacementTakesTheTargetsPlaceAndUndoGivesItBack) {
    // Each row gives the kind of the target, its information string, the edit argument of
    // FinishConstruct and the notifications expected: 29 for the target's deletion, then 28 for
    // the new graphic.
    struct Case {
        BYTE targetKind;
        const char* info;
        int edit;
        std::vector<int> codes;
    } cases[] = {
        {GRAPHIC_KIND_PLAIN, "", 0, {29, 28}},
        {GRAPHIC_KIND_TEXT, "", 1, {28}},       // a text without information string, edited
        {GRAPHIC_KIND_TEXT, "label", 1, {29, 28}},
        {GRAPHIC_KIND_TEXT, "", 0, {29, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.targetKind) * 10 + c.edit);
        GraphicStruct* group = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_PLAIN);
        GraphicAdd(DrawingGetModelRoot(drawing_), group);
        GraphicStruct* target = GraphicNewEx(drawing_, 0, c.targetKind);
        VertexStruct v = V(0, 0, 0);
        GraphicVertexAdd(target, &v);
        GraphicVertexAdd(target, &v);
        if (*c.info) GraphicSetInfoString(target, c.info);
        GraphicAdd(group, target);
        GraphicSetSelected(target, 1);
        // The target is made the drawing's edit point so that the check further down can tell
        // whether the entry was passed on.
        HostSetEditPointGraphics(drawing_, {target});
        HostDrawingSetFlagBits(drawing_, DRAWING_FLAG_EDIT_POINTS, true);

        LineDragger* d = StartLine();
        INT_PTR out = 0;
        EDDExtInquiry(d, 34, target, &out); // the target
        VertexStruct a = V(2, 2, 0);
        EDDnextpoint(d, &a, 0);
        GraphicStruct* made = d->Construct();
        // Cleared right before FinishConstruct, so the codes compared below are its own.
        notices_.clear();
        ASSERT_EQ(d->FinishConstruct(0, c.edit, 0), 1);
        EXPECT_EQ(UndoTitle(), "Replace Graphic");
        EXPECT_EQ(Codes(), c.codes);
        // 28 is last in both sequences, so the back of the list is the added notification in every
        // row.
        const Notice& added = notices_.back();
        EXPECT_EQ(added.records[1], group);
        EXPECT_EQ(added.records[2], made);
        // With a deletion the added notification has five arguments: after drawing, parent and
        // graphic come the number 47 and the replaced target. Without one it has the first three.
        if (c.codes.size() == 2) {
            ASSERT_EQ(added.records.size(), 5u);
            EXPECT_EQ(added.numbers[3], 47u);
            EXPECT_EQ(added.records[4], target);
            EXPECT_EQ(notices_[0].records[2], target);
        } else {
            EXPECT_EQ(added.records.size(), 3u);
        }
        // In the target's place, selected as it was, tagged with the tool.
        HostPosition pos = 0;
        EXPECT_EQ(GraphicFirst(group, &pos), made);
        // The target is not disposed of but loses its normal flag; the undo below relies on it
        // still being there and sets the flag again.
        EXPECT_FALSE(GraphicRecFlags(target) & GRAPHIC_FLAG_NORMAL);
        EXPECT_TRUE(GraphicGetSelected(made));
        EXPECT_EQ(ToolCommand(made), "CMD_TESTLINE");
        EXPECT_EQ(d->GetAddedGraphic(), made);
        pos = 0;
        // Only an edit hands the edit point over to the new graphic; a plain replacement leaves
        // the old entry.
        EXPECT_EQ(DrawingEPGraphicFirst(drawing_, &pos), c.edit ? made : target);
        if (c.codes.size() == 2) {
            UndoEngineUndo(drawing_);
            EXPECT_TRUE(GraphicRecFlags(target) & GRAPHIC_FLAG_NORMAL);
            pos = 0;
            EXPECT_EQ(GraphicFirst(group, &pos), target);
            EXPECT_EQ(GraphicNext(group, &pos), nullptr);
        }
        HostDrawingSetFlagBits(drawing_, DRAWING_FLAG_EDIT_POINTS, false);
    }
}

// ---- facets -------------------------------------------------------------------------------------

TEST_F(ConstructTest, TheFacetPlaneStandsOnTheNormal) {
    // The normals cover the axes z and x, a reversed one, two slanted ones, a zero one and one of
    // length 1e-4, which counts as too short.
    struct Case {
        VertexStruct origin, normal;
        bool made;
    } cases[] = {
        {V(1, 2, 3), V(0, 0, 1), true},  {V(4, 0, 0), V(1, 0, 0), true}, {V(0, 0, 0), V(-2, 0, 0), true},
        {V(1, 1, 1), V(0, 1, 1), true},  {V(1, 1, 1), V(1, 1, 1), true}, {V(1, 1, 1), V(0, 0, 0), false},
        {V(1, 1, 1), V(1e-4, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal.x * 100 + c.normal.y * 10 + c.normal.z);
        MatrixStruct* m = EDBaseConstructDragger::FacetPlaneMatrix(&c.origin, &c.normal);
        ASSERT_EQ(m != nullptr, c.made);
        if (!m) continue;
        // A sound basis: orthonormal, its z axis along the normal, its origin on the facet's plane.
        EXPECT_TRUE(MatrixIsOrtho(m));
        // Not all the normals are of unit length, so both products below are divided by it: (-2,
        // 0, 0) has length 2.
        const double n = std::sqrt(c.normal.x * c.normal.x + c.normal.y * c.normal.y + c.normal.z * c.normal.z);
        const double along = (MatrixGetElement(m, 2, 0) * c.normal.x + MatrixGetElement(m, 2, 1) * c.normal.y +
                              MatrixGetElement(m, 2, 2) * c.normal.z) /
                             n;
        // Parallel is enough: the z axis may point either way along the normal.
        EXPECT_NEAR(std::fabs(along), 1.0, 1e-12);
        // The matrix may place its origin anywhere on the facet's plane, so distances from the
        // world origin along the normal are compared rather than points. For origin (4, 0, 0) and
        // normal (1, 0, 0) both must be 4.
        const double offset = (c.origin.x * c.normal.x + c.origin.y * c.normal.y + c.origin.z * c.normal.z) / n;
        const double at = (MatrixGetElement(m, 3, 0) * c.normal.x + MatrixGetElement(m, 3, 1) * c.normal.y +
                           MatrixGetElement(m, 3, 2) * c.normal.z) /
                          n;
        EXPECT_NEAR(at, offset, 1e-12);
        MatrixDispose(&m);
    }
}

TEST_F(ConstructTest, AFacetUnderThePointAlignsTheWorkPlaneAndResetPutsItBack) {
    // A test mesh at height 5 and the host's main window as the frame (it sets the work plane).
    GraphicStruct* mesh = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_MESH);
    // Four vertices make a two by two mesh spanning (0, 0) to (2, 2) at height 5, so the point (1,
    // 1, 0) used below lies under its middle.
    for (VertexStruct v : {V(0, 0, 5), V(2, 0, 5), V(0, 2, 5), V(2, 2, 5)})
        GraphicVertexAdd(mesh, &v);
    GraphicRecSetMeshSize(mesh, 2, 2);
    GraphicAdd(DrawingGetModelRoot(drawing_), mesh);
    AppRecSetActiveDrawing(app_, drawing_);
    LineDragger* d = StartLine();
    EDDSetMainFrameWnd(d, AppGetWindow(app_));

    // Both requests point at this one variable: the first fills it and the second uses it up and
    // leaves it null.
    MatrixStruct* plane = nullptr;
    const VertexStruct under = V(1, 1, 0);
    DraggerFacetRequest pick{1, &under, &plane};
    // Starts at 9 so that the 0 checked below is known to have been written by the inquiry.
    INT_PTR out = 9;
    HostClearGraphicDrawCalls();
    ASSERT_EQ(EDDExtInquiry(d, 70, &pick, &out), 1);
    EXPECT_EQ(out, 0);
    ASSERT_NE(plane, nullptr);
    EXPECT_NEAR(MatrixGetElement(plane, 3, 2), 5.0, 1e-12);
    GraphicStruct* outline = d->FacetOutline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(GraphicGetPenColor(outline), 255); // red
    EXPECT_DOUBLE_EQ(GraphicGetPenWidth(outline), 0.025);
    ASSERT_FALSE(HostGraphicDrawCalls().empty());
    EXPECT_EQ(HostGraphicDrawCalls().back().graphic, outline);
    EXPECT_EQ(HostGraphicDrawCalls().back().mode, 1);
    // The same facet again changes nothing.
    EXPECT_EQ(EDDExtInquiry(d, 70, &pick, &out), 0);
    // Taking the plane: the work plane moves to height 5, the outline goes.
    DraggerFacetRequest take{0, &under, &plane};
    ASSERT_EQ(EDDExtInquiry(d, 70, &take, &out), 1);
    EXPECT_EQ(plane, nullptr);
    EXPECT_EQ(d->FacetOutline(), nullptr);
    EXPECT_NEAR(MatrixGetElement(DrawingGetWorkPlaneMatrix(drawing_), 3, 2), 5.0, 1e-12);
    // Reset puts the old work plane back.
    EDDreset(d, drawing_);
    EXPECT_TRUE(MatrixIsIdentity(DrawingGetWorkPlaneMatrix(drawing_)));

    // Switched off (application variable 20968 not 1), or in progress: the plane is dropped.
    plane = MatrixCopyEx(nullptr);
    // plane holds a fresh matrix again, so finding null afterwards shows that the refused inquiry
    // dropped it.
    TableSetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), 20968, 0);
    EXPECT_EQ(EDDExtInquiry(d, 70, &pick, &out), 0);
    EXPECT_EQ(plane, nullptr);
}

// ---- constraints --------------------------------------------------------------------------------

TEST_F(ConstructTest, EachConstraintCodeNeedsItsBitOfTheAutomaticMask) {
    HostSetConstraintSwitches(true, true);
    LineDragger* d = StartLine();
    // The two lines share the point (5, 0), the end of each, which the id checks after the loop
    // build on.
    GraphicStruct* a = Line(0, 0, 5, 0);
    GraphicStruct* b = Line(9, 9, 5, 0);
    struct Case {
        int code;
        DWORD bit;
    } cases[] = {{6, 0x4}, {7, 0x4}, {8, 0x4}, {2, 0x8}, {4, 0x10}, {5, 0x20}, {14, 0x40}, {40, 0x40}, {49, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(EDBaseConstructDragger::ConstraintMaskBit(c.code), c.bit);
        // 0x7C is all five bits of the table together; with 0x8 taken out, for instance, 0x74 is
        // left and code 2 must be refused though everything else is allowed.
        HostSetAutoconstrainMask(0x7C & ~c.bit);
        EXPECT_EQ(d->AutoConstrain(a, b, c.code), 0);
        EXPECT_TRUE(HostTakeConstraintCalls().empty());
        HostSetAutoconstrainMask(c.bit);
        EXPECT_EQ(d->AutoConstrain(a, b, c.code), 1);
        const std::vector<std::string> calls = HostTakeConstraintCalls();
        // One constraint is bracketed by Request 1 and Request 0; all three must be there, with
        // the add in between.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0], "Request 1");
        EXPECT_EQ(calls[1].rfind("AddConstrain code " + std::to_string(c.code) + " ids", 0), 0u) << calls[1];
        EXPECT_NE(calls[1].find(c.code == 40 || c.code == 49 ? "param optional" : "param none"), std::string::npos);
        EXPECT_EQ(calls[2], "Request 0");
    }
    // Ids: a's vertices are 1 and 2, b's 3 and 4; b's end (5, 0) is the one nearer a.
    HostSetAutoconstrainMask(0x4);
    d->AutoConstrain(a, b, 6);
    // Code 6 names both vertices of a and the near end of b: 1, 2 and 4.
    EXPECT_EQ(HostTakeConstraintCalls()[1], "AddConstrain code 6 ids 1 2 4 0 param none 1 0");
    d->AutoConstrain(a, b, 8); // coincident at (5, 0)
    // Code 8 names the two vertices that meet at (5, 0): a's 2 and b's 4.
    EXPECT_EQ(HostTakeConstraintCalls()[1], "AddConstrain code 8 ids 2 4 0 0 param none 1 0");
    // Codes without a bit, a missing graphic, an unsuitable one or no constraint editing: nothing.
    HostSetAutoconstrainMask(0xFFFFFFFF);
    GraphicStruct* text = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_TEXT);
    EXPECT_EQ(d->AutoConstrain(a, b, 3), 0);
    EXPECT_EQ(d->AutoConstrain(a, nullptr, 6), 0);
    EXPECT_EQ(d->AutoConstrain(a, text, 6), 0);
    HostSetConstraintSwitches(true, false);
    EXPECT_EQ(d->AutoConstrain(a, b, 6), 0);
    EXPECT_TRUE(HostTakeConstraintCalls().empty());
    GraphicDispose(&text);
}

TEST_F(ConstructTest, ConstrainingGraphicsDropsDuplicatesAndSkipsThickOnes) {
    HostSetConstraintSwitches(true, true);
    LineDragger* d = StartLine();
    GraphicStruct* a = Line(0, 0, 5, 0);
    GraphicStruct* b = Line(5, 0, 5, 5);
    const std::string ia = std::to_string(GraphicGetID(a)), ib = std::to_string(GraphicGetID(b));
    // a is passed twice but listed once: ExplodeEx gets two ids, and a is named again as the first
    // graphic.
    EXPECT_EQ(d->ConstrainGraphics(a, b, a), 1);
    EXPECT_EQ(d->ExplodeAndConstrain(7), 1);
    EXPECT_EQ(HostTakeConstraintCalls(), (std::vector<std::string>{"ExplodeEx 2 " + ia + " " + ib + " first " + ia +
                                                                       " flag 0 viewport",
                                                                   "Explode 7 viewport"}));
    // A single two-vertex graphic of kind 11 and a thick graphic are left alone.
    GraphicStruct* custom = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_CUSTOM);
    for (VertexStruct v : {V(0, 0, 0), V(1, 0, 0)})
        GraphicVertexAdd(custom, &v);
    EXPECT_EQ(d->ConstrainGraphics(custom), 0);
    // One thick graphic is enough: a is unchanged, yet the pair answers 0 and nothing reaches the
    // constraint manager.
    GraphicSetThickness(b, 2.0);
    EXPECT_EQ(d->ConstrainGraphics(a, b), 0);
    EXPECT_TRUE(HostTakeConstraintCalls().empty());
    GraphicDispose(&custom);
}

// ---- the line tool through the host's runner ----------------------------------------------------

TEST_F(ConstructTest, TheLineToolPlacesItsLineThroughTheRunnerAndUndoTakesItBack) {
    HostToolLibrary::LoadResult r = HostToolLibrary::Load(TESTTOOLS_MODULE, app_);
    ASSERT_TRUE(r.library) << r.message;
    // The library finds the tool by the text Test|Line, not by kLineTool; the number it gives is
    // what the runner starts.
    const int line = r.library->FindTool("Test|Line");
    ASSERT_GE(line, 0);
    AppRecSetActiveDrawing(app_, drawing_);
    HostToolRunner& runner = HostToolRunner::Instance();
    ASSERT_TRUE(runner.Start(*r.library, line, drawing_));
    EXPECT_EQ(runner.Prompt(), "Pick the start of the line");
    ASSERT_EQ(runner.Fields().size(), 2u);
    const LONG before = GraphicCount(DrawingGetModelRoot(drawing_));
    // The last argument tells a click from a movement: the first point sets the start, the second
    // only moves the end and leaves the tool running.
    runner.Point(0, 0, 0, true);
    runner.Point(6, 0, 0, false);
    EXPECT_EQ(runner.Prompt(), "Pick the end of the line");
    // A typed length holds the end at 3 whatever the pointer does.
    runner.Field(1, "3");
    // The pointer is at 10, but the typed 3 wins, so the end vertex is expected at x = 3.
    runner.Point(10, 0, 0, true);
    EXPECT_FALSE(runner.Running()); // the second point finishes the tool
    ASSERT_EQ(GraphicCount(DrawingGetModelRoot(drawing_)), before + 1);
    HostPosition pos = 0;
    GraphicStruct* placed = nullptr;
    // Runs through the whole list and keeps the last graphic, which is where the line just placed
    // is expected.
    for (GraphicStruct* g = GraphicFirst(DrawingGetModelRoot(drawing_), &pos); g;
         g = GraphicNext(DrawingGetModelRoot(drawing_), &pos))
        placed = g;
    ASSERT_EQ(GraphicVertexCount(placed), 2);
    EXPECT_DOUBLE_EQ(GraphicVertexAt(placed, 1)->x, 3.0);
    EXPECT_EQ(Codes(), (std::vector<int>{28}));
    EXPECT_EQ(UndoTitle(), "Test Line");
    UndoEngineUndo(drawing_);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(drawing_)), before);
    runner.EndAll();
}

} // namespace construct_test
