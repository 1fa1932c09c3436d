// The undo engine: every kind of change undone and redone, steps and titles, clearing by space, and
// what the history owns (removed, deleted and disposed graphics) under the sanitizers.
#include "coredb_fixture.h"
#include "appapi.h"

#include <functional>
#include <string>

class UndoEngineTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        model_ = DrawingGetModelRoot(d_);
        for (int i = 0; i < 3; ++i) {
            g_[i] = NewGraphic(GRAPHIC_KIND_PLAIN);
            AddPoint(g_[i], i, 0, 0);
            GraphicAdd(model_, g_[i]);
        }
    }
    // The model root's children in order (deleted ones too when asked): ID, deleted mark, first
    // vertex x through the graphic's own matrix.
    std::string Tree(bool deleted = false) {
        std::string out;
        HostPosition pos = 0;
        const DWORD mask = DWORD(GRAPHIC_CHILD_NORMAL) | (deleted ? DWORD(GRAPHIC_CHILD_DELETED) : 0u);
        for (GraphicStruct* c = GraphicFirst(model_, &pos, 0, mask); c; c = GraphicNext(model_, &pos, 0, mask)) {
            HostPosition vpos = 0;
            const VertexStruct* v = GraphicVertexFirst(c, &vpos);
            double x = v ? VertexGetX(v) : 0.0;
            if (const MatrixStruct* m = GraphicGetMatrix(c)) x += MatrixGetElement(m, 3, 0);
            out += std::to_string(GraphicGetID(c)) + ((GraphicRecFlags(c) & GRAPHIC_FLAG_NORMAL) ? "" : "d") + ":" +
                   std::to_string(int(x)) + " ";
        }
        return out;
    }
    // One action: a notify record around `change`.
    void Act(const std::function<void()>& change) {
        kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
        change();
        kvNotifyEngineEndNotifyRecord(d_);
    }
    static MatrixStruct* Offset(double dx) {
        MatrixStruct* m = MatrixNewEx();
        MatrixSetElement(m, 3, 0, dx); // row 3: the translation
        return m;
    }
    static bool Alive(INT32 handle) { return I4ToHostHandle(handle) != nullptr; }

    GraphicStruct* model_ = nullptr;
    GraphicStruct* g_[3] = {};
};

TEST_F(UndoEngineTest, EachChangeUndoneAndRedone) {
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Row> rows = {
        {"delete", [this] { kvNotifyEngineAddGraphicDeleteNotify(d_, g_[1], 0, 0); }},
        {"delete, the caller deleting",
         [this] {
             GraphicSetNormal(g_[1], 0);
             kvNotifyEngineAddGraphicDeleteNotify(d_, g_[1], 1, 0);
         }},
        {"add a copy",
         [this] {
             GraphicStruct* copy = GraphicCopyEx(g_[1]);
             GraphicInsert(model_, g_[1], copy);
             kvNotifyEngineAddGraphicAddNotify(d_, copy, nullptr, 0);
         }},
        {"restore a deleted graphic",
         [this] {
             GraphicSetNormal(g_[1], 1);
             kvNotifyEngineAddGraphicAddNotify(d_, g_[1], nullptr, 0);
         }},
        {"transform",
         [this] {
             MatrixStruct* m = Offset(10);
             kvNotifyEngineAddGraphicChangeNotify(d_, g_[1], m, nullptr, 0);
             GraphicTransform(g_[1], m);
             MatrixDispose(&m);
         }},
        {"own matrix set where there was none",
         [this] {
             MatrixStruct* m = Offset(20);
             GraphicSetMatrix(g_[1], m);
             kvNotifyEngineAddGraphicChangeNotify(d_, g_[1], nullptr, nullptr, 0);
             MatrixDispose(&m);
         }},
        {"own matrix changed",
         [this] {
             MatrixStruct* old = MatrixCopyEx(GraphicGetMatrix(g_[2]));
             MatrixStruct* m = Offset(30);
             GraphicSetMatrix(g_[2], m);
             kvNotifyEngineAddGraphicChangeNotify(d_, g_[2], m, old, 0);
             MatrixDispose(&m);
             MatrixDispose(&old);
         }},
        {"remove", [this] { kvNotifyEngineAddGraphicRemoveNotify(d_, g_[1], 0); }},
        {"ID",
         [this] {
             kvNotifyEngineAddGraphicIDChangeNotify(d_, g_[1], 0);
             GraphicSetID(g_[1], 100);
         }},
        {"to the front",
         [this] {
             kvNotifyEngineAddGraphicZOrderChangeNotify(d_, g_[0], 0);
             GraphicDelete(model_, g_[0]);
             GraphicAdd(model_, g_[0]);
         }},
        {"to the back",
         [this] {
             kvNotifyEngineAddGraphicZOrderChangeNotify(d_, g_[2], 0);
             GraphicDelete(model_, g_[2]);
             GraphicInsert(model_, nullptr, g_[2]);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh drawing per row: the third graphic has a matrix of its own, the second is deleted
        // for the row that restores i
        TearDown();
        SetUp();
        MatrixStruct* own = Offset(5);
        GraphicSetMatrix(g_[2], own);
        MatrixDispose(&own);
        if (std::string(row.name) == "restore a deleted graphic") GraphicSetNormal(g_[1], 0);
        const std::string before = Tree();
        Act([&] { row.change(); });
        const std::string after = Tree();
        EXPECT_NE(after, before);
        ASSERT_EQ(UndoEngineGetStepCount(d_, 0), 1);
        EXPECT_TRUE(UndoEngineUndo(d_));
        EXPECT_EQ(Tree(), before);
        EXPECT_FALSE(UndoEngineUndo(d_));
        EXPECT_EQ(UndoEngineGetStepCount(d_, 1), 1);
        EXPECT_TRUE(UndoEngineRedo(d_));
        EXPECT_EQ(Tree(), after);
        EXPECT_FALSE(UndoEngineRedo(d_));
        EXPECT_TRUE(UndoEngineUndo(d_));
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(UndoEngineTest, NestedRecordsAreOneStepReplayedBackwards) {
    UndoEngineStartRecord(d_, "Move and delete");
    Act([&] {
        MatrixStruct* m = Offset(7);
        Act([&] {
            kvNotifyEngineAddGraphicChangeNotify(d_, g_[0], m, nullptr, 0);
            GraphicTransform(g_[0], m);
        });
        kvNotifyEngineAddGraphicIDChangeNotify(d_, g_[0], 0);
        GraphicSetID(g_[0], 50);
        kvNotifyEngineAddGraphicDeleteNotify(d_, g_[0], 0, 0);
        MatrixDispose(&m);
    });
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 0); // the undo record is still open
    EXPECT_FALSE(UndoEngineUndo(d_));            // no replay inside an open record
    UndoEngineEndRecord(d_, 0);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1);
    char title[32];
    EXPECT_EQ(UndoEngineGetStepTitle(d_, 0, 0, title, sizeof title), 15);
    EXPECT_STREQ(title, "Move and delete");
    EXPECT_EQ(Tree(true), "50d:7 2:1 3:2 ");
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_EQ(Tree(true), "1:0 2:1 3:2 ");
    EXPECT_EQ(UndoEngineGetStepTitle(d_, 1, 0, title, sizeof title), 15);

    // Titles keep 31 characters; a change outside every record is a step of its own.
    UndoEngineStartRecord(d_, "A title of forty characters, cut at 31!!");
    kvNotifyEngineAddGraphicIDChangeNotify(d_, g_[1], 0);
    UndoEngineEndRecord(d_, 0);
    kvNotifyEngineAddGraphicIDChangeNotify(d_, g_[2], 0);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 2);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 1), 0); // the new action forgot the undone one
    EXPECT_EQ(UndoEngineGetStepTitle(d_, 0, 0, title, sizeof title), 0);
    EXPECT_EQ(UndoEngineGetStepTitle(d_, 0, 1, title, sizeof title), 31);
    EXPECT_STREQ(title, "A title of forty characters, cu");
    EXPECT_EQ(UndoEngineGetStepTitle(d_, 0, 2, title, sizeof title), -1);
    // Records without changes make no step; nothing is recorded without a drawing.
    Act([] {});
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 2);
    EXPECT_EQ(kvNotifyEngineStartNotifyRecord(nullptr, nullptr, 0), 0);
    EXPECT_EQ(kvNotifyEngineAddGraphicDeleteNotify(nullptr, g_[1], 0, 0), 0);
    EXPECT_EQ(UndoEngineStartRecord(nullptr, "x"), 0);
    EXPECT_EQ(GraphicRecFlags(g_[1]) & GRAPHIC_FLAG_NORMAL, DWORD(GRAPHIC_FLAG_NORMAL));
}

// Clearing forgets the steps of the spaces a mode names: 1 paper space, 2 model space, 4 work
// through a paper-space viewport, 0x9F all.
TEST_F(UndoEngineTest, ClearModes) {
    struct Row {
        int mode;
        int left;
    };
    for (const Row row : {Row{1, 2}, Row{2, 2}, Row{4, 2}, Row{0x9F, 0}, Row{8, 3}}) {
        SCOPED_TRACE(row.mode);
        TearDown();
        SetUp();
        GraphicStruct* paper = NewGraphic(GRAPHIC_KIND_PLAIN);
        GraphicAdd(DrawingGetPaperRoot(d_), paper);
        Act([&] { kvNotifyEngineAddGraphicIDChangeNotify(d_, g_[0], 0); });
        Act([&] { kvNotifyEngineAddGraphicIDChangeNotify(d_, paper, 0); });
        HostDrawingSetFloatingModelSpace(d_, true);
        Act([&] { kvNotifyEngineAddGraphicIDChangeNotify(d_, g_[1], 0); });
        HostDrawingSetFloatingModelSpace(d_, false);
        EXPECT_TRUE(UndoEngineUndo(d_)); // one on the redo side: cleared all the same
        EXPECT_EQ(UndoEngineClear(d_, row.mode), 3 - row.left);
        EXPECT_EQ(UndoEngineGetStepCount(d_, 0) + UndoEngineGetStepCount(d_, 1), row.left);
    }
}

// A removed graphic handed to the undo lives while a step can bring it back, then goes.
TEST_F(UndoEngineTest, RemovedGraphicsHandedToTheUndo) {
    Act([&] { kvNotifyEngineAddGraphicRemoveNotify(d_, g_[1], 0); });
    EXPECT_EQ(GraphicRecParent(g_[1]), nullptr);
    EXPECT_EQ(GraphicGetDrawing(g_[1]), d_);
    EXPECT_GT(GraphicRecUndoCount(g_[1]), 0);
    const INT32 removed = HostHandleToI4(g_[1]);
    // Its Graphic object goes: the graphic is handed over, the step keeps it.
    Act([&] { kvNotifyEngineAddGraphicDeleteNotify(d_, g_[1], 0, 0); });
    EXPECT_TRUE(Alive(removed));
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_EQ(GraphicRecParent(g_[1]), model_);
    EXPECT_EQ(GraphicRecUndoCount(g_[1]), 0);
    EXPECT_EQ(Tree(), "1:0 2:1 3:2 ");
    EXPECT_TRUE(UndoEngineRedo(d_));
    EXPECT_EQ(Tree(), "1:0 3:2 ");
    UndoEngineClear(d_, 0x9F);
    EXPECT_FALSE(Alive(removed)); // nothing can bring it back: disposed (no leak)

    // Without a step holding it, a handed graphic goes at once.
    GraphicStruct* free = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAttach(free, d_);
    const INT32 freeHandle = HostHandleToI4(free);
    kvNotifyEngineAddGraphicDeleteNotify(d_, free, 0, 0);
    EXPECT_FALSE(Alive(freeHandle));

    // A removed graphic its owner disposes of: the step forgets it, undo and redo touch nothing.
    Act([&] { kvNotifyEngineAddGraphicRemoveNotify(d_, g_[2], 0); });
    GraphicDispose(&g_[2]);
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_TRUE(UndoEngineRedo(d_));
    EXPECT_EQ(Tree(), "1:0 ");
}

TEST_F(UndoEngineTest, DisposedGraphicsLeaveTheHistory) {
    // A deleted graphic whose parent is disposed of, and a place whose sibling is disposed of.
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* child = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(group, child);
    GraphicAdd(model_, group);
    Act([&] { kvNotifyEngineAddGraphicDeleteNotify(d_, child, 0, 0); });
    Act([&] { kvNotifyEngineAddGraphicRemoveNotify(d_, g_[1], 0); });
    GraphicDispose(&group);
    GraphicDispose(&g_[0]); // the removed graphic's sibling before it
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_EQ(Tree(), "1:1 2:2 "); // back at the front
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_TRUE(UndoEngineRedo(d_));
    EXPECT_TRUE(UndoEngineRedo(d_));
    EXPECT_EQ(Tree(), "2:2 ");

    // An added copy undone and then forgotten by a new action is disposed of.
    GraphicStruct* copy = GraphicCopyEx(g_[2]);
    GraphicAdd(model_, copy);
    const INT32 copyHandle = HostHandleToI4(copy);
    Act([&] { kvNotifyEngineAddGraphicAddNotify(d_, copy, nullptr, 0); });
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_TRUE(Alive(copyHandle));
    EXPECT_GT(GraphicRecUndoCount(copy), 0);
    Act([&] { kvNotifyEngineAddGraphicIDChangeNotify(d_, g_[2], 0); });
    EXPECT_FALSE(Alive(copyHandle));
    EXPECT_EQ(UndoEngineGetStepCount(d_, 1), 0);
}

// Closing a drawing drops its history and what only the history held.
TEST_F(UndoEngineTest, ClosingTheDrawingDropsItsSteps) {
    Act([&] { kvNotifyEngineAddGraphicRemoveNotify(d_, g_[1], 0); });
    Act([&] { kvNotifyEngineAddGraphicDeleteNotify(d_, g_[1], 0, 0); }); // handed over
    Act([&] { kvNotifyEngineAddGraphicDeleteNotify(d_, g_[0], 0, 0); });
    const INT32 handed = HostHandleToI4(g_[1]);
    HostDrawingClose(&d_);
    EXPECT_FALSE(Alive(handed));
    d_ = HostDrawingNew(app_);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 0);
}
