// A graphic replaced by an edited copy that keeps its ID: the records of one ID, the live one, the
// replacement as one undo step, and the hidden graphic left out of the redraw.
#include "coredb_redraw_fixture.h"

#include <vector>

class GraphicReplace : public RedrawTest {
protected:
    GraphicStruct* Line(double y, LONG colour) { return RedrawTest::Line({{0, y}, {10, y}}, colour); }
    // The copy-and-replace edit as a palette runs it: copy keeping the ID, old deleted, the
    // deletion and the replacement told, the copy inserted after the old one, then edited.
    GraphicStruct* Replace(GraphicStruct* old, LONG colour) {
        UndoEngineStartRecord(d_, "Modify");
        GraphicStruct* copy = GraphicCopyEx(old, nullptr, nullptr, GRAPHIC_COPY_KEEP_ID);
        GraphicStruct* parent = GraphicRecParent(old);
        GraphicSetNormal(old, 0);
        CDbnfGraphicVariant drawing(d_), up(parent, 0), was(old, 0), now(copy, 0),
            what(NOTIFY_REPLACED_GRAPHIC);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_DELETED, 0, 3, &drawing, &up,
                           &was);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 5, &drawing, &up, &now,
                           &what, &was);
        GraphicInsert(parent, old, copy);
        GraphicSetPenColor(copy, colour);
        UndoEngineEndRecord(d_, 0);
        return copy;
    }
    std::vector<GraphicStruct*> Children(DWORD mask) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        GraphicStruct* root = DrawingGetModelRoot(d_);
        for (GraphicStruct* c = GraphicFirst(root, &pos, 0, mask); c; c = GraphicNext(root, &pos, 0, mask))
            out.push_back(c);
        return out;
    }
};

TEST_F(GraphicReplace, TheCopyKeepsTheIdOnlyWithFlagsSeven) {
    GraphicStruct* g = Line(0, RGB(255, 0, 0));
    const LONG id = GraphicGetID(g);
    for (int flags : {4, 6, 15}) {
        GraphicStruct* other = GraphicCopyEx(g, nullptr, nullptr, flags);
        EXPECT_NE(GraphicGetID(other), id) << flags;
        GraphicDispose(&other);
    }
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(d_, g), 1);
    GraphicStruct* same = GraphicCopyEx(g, nullptr, nullptr, GRAPHIC_COPY_KEEP_ID);
    EXPECT_EQ(GraphicGetID(same), id);
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(d_, g), 2);
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(d_, same), 2);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), g); // the original while it is not deleted
    // Disposing of the original hands the ID to the copy.
    GraphicDispose(&g);
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(d_, same), 1);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), same);
    GraphicDispose(&same);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), nullptr);
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(nullptr, nullptr), 0);
}

TEST_F(GraphicReplace, AReplacementIsOneUndoStepThatSwapsTheRecords) {
    GraphicStruct* old = Line(0, RGB(255, 0, 0));
    const LONG id = GraphicGetID(old);
    GraphicStruct* copy = Replace(old, RGB(0, 0, 255));
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), copy);
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(d_, copy), 2); // the deleted one counts
    EXPECT_EQ(Children(GRAPHIC_CHILD_NORMAL), std::vector<GraphicStruct*>{copy});
    EXPECT_EQ(Children(GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_DELETED),
              (std::vector<GraphicStruct*>{old, copy}));
    ASSERT_EQ(UndoEngineGetStepCount(d_, 0), 1);
    char title[32] = "";
    UndoEngineGetStepTitle(d_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Modify");

    ASSERT_TRUE(UndoEngineUndo(d_));
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), old);
    EXPECT_EQ(GraphicGetPenColor(DrawingGetGraphicFromID(d_, id)), RGB(255, 0, 0));
    EXPECT_EQ(Children(GRAPHIC_CHILD_NORMAL), std::vector<GraphicStruct*>{old});
    ASSERT_TRUE(UndoEngineRedo(d_));
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), copy);
    EXPECT_EQ(Children(GRAPHIC_CHILD_NORMAL), std::vector<GraphicStruct*>{copy});

    // Undone and then cut off by a new action: the copy only the history kept is disposed of.
    ASSERT_TRUE(UndoEngineUndo(d_));
    GraphicStruct* other = Line(5, 0);
    CDbnfGraphicVariant drawing(d_), root(DrawingGetModelRoot(d_), 0), added(other, 0);
    UndoEngineStartRecord(d_, "Add");
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3, &drawing, &root, &added);
    UndoEngineEndRecord(d_, 0);
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(d_, old), 1);
    EXPECT_EQ(Children(GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_DELETED),
              (std::vector<GraphicStruct*>{old, other}));
}

TEST_F(GraphicReplace, AHiddenGraphicIsLeftOutOfTheRedrawWithItsFlagsKept) {
    GraphicStruct* g = Line(0, RGB(255, 0, 0));
    GraphicRecSetFlags(g, (GraphicRecFlags(g) & ~DWORD(GRAPHIC_FLAG_VISIBLE)) | GRAPHIC_FLAG_OUTLINE_HIDDEN);
    GraphicSetUnlimited(g, 1);
    GraphicStruct* copy = Replace(g, RGB(0, 0, 255));
    // The copy carries the hidden state as it was set.
    EXPECT_EQ(GraphicRecFlags(copy) &
                  (GRAPHIC_FLAG_VISIBLE | GRAPHIC_FLAG_OUTLINE_HIDDEN | GRAPHIC_FLAG_UNBOUNDED),
              DWORD(GRAPHIC_FLAG_OUTLINE_HIDDEN | GRAPHIC_FLAG_UNBOUNDED));
    Show(-1, -5, 11, 5, 60, 40);
    Redraw();
    EXPECT_TRUE(canvas_->Ink().empty());
    // Shown again (flag 0x2 set, the outline no longer hidden), the same copy is drawn.
    GraphicRecSetFlags(copy,
                       (GraphicRecFlags(copy) | GRAPHIC_FLAG_VISIBLE) & ~DWORD(GRAPHIC_FLAG_OUTLINE_HIDDEN));
    Redraw();
    EXPECT_FALSE(canvas_->Ink().empty());
}
