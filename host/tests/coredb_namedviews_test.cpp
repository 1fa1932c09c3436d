// Named views: deletion, owned copies of their viewports, writing a viewport back, and the undo of
// both while an undo record is open.
#include <coredb.h>
#include "coredb_fixture.h"

#include <string>

namespace {

// The view's name and its camera's position x ("<none>" for a missing view).
std::string ViewState(DrawingStruct* d, TableEntry id) {
    if (!IsTableEntryExists(ViewGetHandle(d), id)) return "<none>";
    char name[260] = "";
    TableEntryGetName(ViewGetHandle(d), id, name, sizeof name);
    const CameraStruct* camera = ViewportGetCamera(ViewGetViewport(d, id));
    return std::string(name) + (camera ? " at " + std::to_string(CameraGetPositionX(camera)) : " no camera");
}

ViewportStruct* ViewportLookingFrom(double x) {
    ViewportStruct* vp = ViewportNewEx();
    CameraStruct* camera = CameraNewEx();
    VertexStruct position, target;
    VertexSet(&position, x, 0, 10);
    VertexSet(&target, x, 0, 0);
    CameraSetParameters(camera, &position, &target);
    ViewportSetCamera(vp, camera);
    ExtentsSet(ViewportGetExtents(vp), -1, -2, 0, 3, 4, 0);
    return vp;
}

} // namespace

class NamedViews : public DrawingTest {};

TEST_F(NamedViews, NamedViewCopiesAndWrites) {
    ViewportStruct* from = ViewportLookingFrom(5);
    const TableEntry plan = NamedViewNew(d_, "Plan", from);
    ASSERT_NE(plan, 0);
    ViewportStruct* copy = NamedViewGetCopyOfViewport(d_, plan);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, ViewGetViewport(d_, plan)); // a free copy the caller owns
    ASSERT_NE(ViewportGetCamera(copy), nullptr);
    EXPECT_EQ(CameraGetPositionX(ViewportGetCamera(copy)), 5);
    EXPECT_EQ(ExtentsGetX2(ViewportGetExtents(copy)), 3);
    // Writing takes a copy: the caller's viewport stays its own and changes after it do not reach the view.
    VertexStruct position, target;
    VertexSet(&position, 7, 0, 10);
    VertexSet(&target, 7, 0, 0);
    CameraSetParameters(ViewportGetCamera(copy), &position, &target);
    EXPECT_TRUE(NamedViewSetViewport(d_, plan, copy));
    EXPECT_EQ(ViewState(d_, plan), "Plan at 7.000000");
    VertexSet(&position, 9, 0, 10);
    CameraSetParameters(ViewportGetCamera(copy), &position, &target);
    EXPECT_EQ(ViewState(d_, plan), "Plan at 7.000000");
    ViewportDispose(&copy);

    EXPECT_EQ(NamedViewGetCopyOfViewport(d_, 999), nullptr);
    EXPECT_EQ(NamedViewGetCopyOfViewport(nullptr, plan), nullptr);
    EXPECT_FALSE(NamedViewSetViewport(d_, 999, from));
    EXPECT_FALSE(NamedViewSetViewport(d_, plan, nullptr));
    EXPECT_FALSE(NamedViewDelete(d_, 999));
    EXPECT_TRUE(NamedViewDelete(d_, plan));
    EXPECT_EQ(ViewState(d_, plan), "<none>");
    EXPECT_FALSE(NamedViewDelete(d_, plan));
    ViewportDispose(&from);
}

// Inside an undo record a deletion and a viewport write are one step each, undone and redone; outside
// one they make no step.
TEST_F(NamedViews, NamedViewChangesUndoInsideAnUndoRecord) {
    ViewportStruct* from = ViewportLookingFrom(5);
    ViewportStruct* moved = ViewportLookingFrom(8);
    const TableEntry plan = NamedViewNew(d_, "Plan", from);
    struct Case {
        const char* what;
        bool deletes;
    };
    for (const Case& c : {Case{"write", false}, Case{"delete", true}}) {
        const int steps = UndoEngineGetStepCount(d_, 0);
        const std::string before = ViewState(d_, plan);
        UndoEngineStartRecord(d_, c.what);
        EXPECT_TRUE(c.deletes ? NamedViewDelete(d_, plan) : NamedViewSetViewport(d_, plan, moved));
        UndoEngineEndRecord(d_, 0);
        const std::string after = ViewState(d_, plan);
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps + 1) << c.what;
        ASSERT_TRUE(UndoEngineUndo(d_)) << c.what;
        EXPECT_EQ(ViewState(d_, plan), before) << c.what;
        ASSERT_TRUE(UndoEngineRedo(d_)) << c.what;
        EXPECT_EQ(ViewState(d_, plan), after) << c.what;
        ASSERT_TRUE(UndoEngineUndo(d_)) << c.what;
        EXPECT_EQ(ViewState(d_, plan), before) << c.what;
    }
    const int steps = UndoEngineGetStepCount(d_, 0);
    EXPECT_TRUE(NamedViewSetViewport(d_, plan, moved));
    EXPECT_TRUE(NamedViewDelete(d_, plan));
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps);
    ViewportDispose(&moved);
    ViewportDispose(&from);
}
