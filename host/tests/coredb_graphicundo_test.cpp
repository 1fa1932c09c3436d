// Changes in place inside a notify record: a graphic's state kept before it changes, a vertex moved,
// added or taken out, a block made or disposed of. Each is one undo step, undone and redone, and marks
// the drawing modified; a selection does not.
#include "coredb_fixture.h"
#include "appapi.h"

#include <coredb/drawings.h>

#include <functional>
#include <string>

// The tests compare the drawing before and after a change as one string, so an undo has to bring
// back everything that State writes and not just the value that was changed.
class GraphicUndoTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        model_ = DrawingGetModelRoot(d_);
        g_ = NewGraphic(GRAPHIC_KIND_PLAIN);
        AddPoint(g_, 1, 0, 0);
        AddPoint(g_, 2, 0, 0);
        GraphicAdd(model_, g_);
        // The entry is remembered because the tests dispose of this block and expect it back under
        // the same number.
        kept_ = BlocksAddBlock(BlocksFromDrawing(d_), "Kept", NewGraphic(GRAPHIC_KIND_BLOCK));
    }
    // The graphic's pen, name, visibility and points, and the drawing's blocks.
    std::string State() {
        // A point is written as its whole x, with a "u" after it when it is not drawn: x 1 drawn
        // and x 9 not drawn give "1 9u ". Blocks are written with their entry number, so a block
        // that came back under another entry would count as a difference.
        char name[64] = "";
        GraphicGetInfoString(g_, name, sizeof name);
        std::string out = std::to_string(GraphicGetPenColor(g_)) + " '" + name + "' " +
                          ((GraphicRecFlags(g_) & GRAPHIC_FLAG_VISIBLE) ? "shown" : "hidden") + " [";
        HostPosition pos = 0;
        for (VertexStruct* v = GraphicVertexFirst(g_, &pos); v; v = GraphicVertexNext(g_, &pos))
            out += std::to_string(int(VertexGetX(v))) + (VertexGetFlags(v) & VERTEX_FLAG_DRAWN ? "" : "u") + " ";
        out += "] blocks";
        TableStruct* blocks = BlocksFromDrawing(d_);
        HostPosition cursor = 0;
        for (TableEntry e = TableEntryFirst(blocks, &cursor); e; e = TableEntryNext(blocks, &cursor)) {
            char block[32] = "";
            TableEntryGetName(blocks, e, block, sizeof block);
            out += std::string(" ") + block + "=" + std::to_string(e);
        }
        return out;
    }
    // Counts from 0 and gives null past the end. The vertex is looked up anew at each call, so no
    // pointer is held across a change, an undo or a redo.
    VertexStruct* Vertex(int i) {
        HostPosition pos = 0;
        VertexStruct* v = GraphicVertexFirst(g_, &pos);
        while (v && i-- > 0)
            v = GraphicVertexNext(g_, &pos);
        return v;
    }
    bool Modified() const { return (DrawingRecFlags(d_) & DRAWING_FLAG_MODIFIED) != 0; }

    GraphicStruct* model_ = nullptr;
    GraphicStruct* g_ = nullptr;
    TableEntry kept_ = 0;
};

TEST_F(GraphicUndoTest, EachChangeInPlaceUndoneAndRedone) {
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    // The changes capture the fixture and read its members only when they run. They therefore work
    // on the graphic and block of the latest SetUp, not on those that existed when the table was
    // built.
    const std::vector<Row> rows = {
        {"the graphic's state",
         [this] {
             // Must come before the changes, since it keeps the state as it is at this moment. One
             // call covers the pen, the name, the flags and the vertex.
             kvNotifyEngineAddGraphicChangeNotify(d_, g_, nullptr, nullptr, 1);
             GraphicSetPenColor(g_, 255);
             GraphicSetInfoString(g_, "wall");
             GraphicRecSetFlags(g_, GraphicRecFlags(g_) & ~DWORD(GRAPHIC_FLAG_VISIBLE));
             VertexSet(Vertex(0), 7, 0, 0);
         }},
        {"the graphic's state with a vertex more",
         [this] {
             // The state kept includes the list of points, so the extra vertex needs no
             // notification of its own.
             kvNotifyEngineAddGraphicChangeNotify(d_, g_, nullptr, nullptr, 1);
             AddPoint(g_, 3, 0, 0);
         }},
        {"a vertex moved and its flags",
         [this] {
             // Told before the move, while the old position and flags can still be read.
             kvNotifyEngineAddVertexNotify(d_, Vertex(1), VERTEX_NOTIFY_CHANGE);
             VertexSet(Vertex(1), 9, 0, 0);
             VertexSetFlags(Vertex(1), 0);
         }},
        {"a vertex added in the middle",
         [this] {
             VertexStruct* at = VertexNewEx(5, 0, 0);
             // Told after the insertion and with the vertex that the insertion returned. The one
             // passed in is a separate vertex, disposed of on the next line.
             kvNotifyEngineAddVertexNotify(d_, GraphicVertexInsert(g_, Vertex(0), at), VERTEX_NOTIFY_ADDED);
             VertexDispose(&at);
         }},
        {"a vertex taken out",
         [this] {
             VertexStruct* first = Vertex(0);
             // Told while the vertex is still in the graphic; after the disposal there would be
             // nothing left to keep.
             kvNotifyEngineAddVertexNotify(d_, first, VERTEX_NOTIFY_REMOVING);
             VertexDispose(&first);
         }},
        {"a block made",
         [this] { BlocksAddBlock(BlocksFromDrawing(d_), "Made", NewGraphic(GRAPHIC_KIND_BLOCK)); }},
        {"a block disposed of", [this] { BlockDispose(BlocksFromDrawing(d_), kept_); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new drawing, so that exactly one step is expected and the modified flag
        // starts out clear. TearDown goes first because the framework has already run SetUp once.
        TearDown();
        SetUp();
        const std::string before = State();
        EXPECT_FALSE(Modified());
        kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
        row.change();
        kvNotifyEngineEndNotifyRecord(d_);
        const std::string after = State();
        // Without a visible difference the comparisons after the undo would prove nothing.
        EXPECT_NE(after, before);
        EXPECT_TRUE(Modified());
        ASSERT_EQ(UndoEngineGetStepCount(d_, 0), 1);
        // Clears the flag that the edit set, so that finding it again below can only be due to the
        // undo.
        DrawingRecSetFlags(d_, DrawingRecFlags(d_) & ~DWORD(DRAWING_FLAG_MODIFIED));
        EXPECT_TRUE(UndoEngineUndo(d_));
        EXPECT_EQ(State(), before);
        EXPECT_TRUE(Modified()); // an undo changes the drawing too
        EXPECT_TRUE(UndoEngineRedo(d_));
        EXPECT_EQ(State(), after);
        // The second undo shows that the redo left the step usable and its kept state intact.
        EXPECT_TRUE(UndoEngineUndo(d_));
        EXPECT_EQ(State(), before);
    }
}

// Outside every record nothing of a block is recorded; a selection in an undo record is kept with the
// step but does not make the drawing modified.
TEST_F(GraphicUndoTest, WhatIsNotAnEdit) {
    BlocksAddBlock(BlocksFromDrawing(d_), "Free", NewGraphic(GRAPHIC_KIND_BLOCK));
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 0);
    UndoEngineStartRecord(d_, "Select");
    GraphicSetSelected(g_, 1);
    UndoEngineEndRecord(d_, 0);
    EXPECT_FALSE(Modified());
    // The step exists although the drawing does not count as modified: the two are decided
    // separately.
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1);
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_FALSE(GraphicGetSelected(g_));
    EXPECT_FALSE(Modified());
}

// The history owns a disposed block's root until no step names it: forgetting the steps frees it
// (checked under the sanitizers).
TEST_F(GraphicUndoTest, ADisposedBlockLivesWithTheHistory) {
    GraphicStruct* inside = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(BlockGetGraphic(BlocksFromDrawing(d_), kept_), inside);
    // The handle is a number that stands for the graphic. Looking it up tells whether the graphic
    // is still alive without touching memory that may be freed.
    const INT32 handle = HostHandleToI4(inside);
    kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
    BlockDispose(BlocksFromDrawing(d_), kept_);
    kvNotifyEngineEndNotifyRecord(d_);
    EXPECT_FALSE(BlocksFindBlock(BlocksFromDrawing(d_), "Kept"));
    // The block is gone from the table, but the step still needs its contents for an undo, so the
    // graphic inside lives on.
    EXPECT_NE(I4ToHostHandle(handle), nullptr);
    EXPECT_TRUE(UndoEngineUndo(d_));
    EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(d_), "Kept"), kept_);
    // The block must be out of the table again before the history is cleared. After the undo alone
    // it would belong to the drawing, and forgetting the steps would not be expected to free it.
    EXPECT_TRUE(UndoEngineRedo(d_));
    UndoEngineClear(d_, 0xFF);
    EXPECT_EQ(I4ToHostHandle(handle), nullptr);
}
