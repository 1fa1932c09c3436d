/*
 * Exercises the graphic tree of a drawing: how graphics are linked under a parent, walked by mask,
 * attached to a drawing and disposed of, and what a graphic stores for itself (vertices, matrix,
 * info string). The tests work on the drawing d_ from the DrawingTest fixture and compare
 * pointers, so a walk must return the very graphics that were added, in order. A graphic linked
 * under a root is left to the drawing, while one that stands alone is disposed of by the test.
 * GraphicDispose takes the address of the handle and nulls it on success.
 */
#include "coredb_fixture.h"

#include <cstring>
#include <vector>

namespace {

class TreeTest : public DrawingTest {
protected:
    // The result has no parent and no drawing until it is added or attached, so a test that leaves
    // it loose must dispose of it.
    static GraphicStruct* New(int kind = GRAPHIC_KIND_PLAIN) { return GraphicNewEx(nullptr, -1, kind, 0, 1); }
    // The children of parent under a mask, in walk order.
    static std::vector<GraphicStruct*> Children(GraphicStruct* parent, DWORD mask) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        // GraphicFirst sets the cursor and GraphicNext moves on from it, so both need the same
        // parent, pos and mask. A parent with no match gives an empty vector.
        for (GraphicStruct* c = GraphicFirst(parent, &pos, 0, mask); c;
             c = GraphicNext(parent, &pos, 0, mask))
            out.push_back(c);
        return out;
    }
};

TEST_F(TreeTest, NewGraphicRecord) {
    GraphicStruct* g = New(GRAPHIC_KIND_TEXT);
    EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_TEXT);
    EXPECT_EQ(GraphicRecFlags(g) & GRAPHIC_FLAG_VISIBLE, GRAPHIC_FLAG_VISIBLE);
    EXPECT_EQ(GraphicRecRegenID(g), 0);
    EXPECT_EQ(GraphicRecParent(g), nullptr);
    EXPECT_EQ(GraphicRecEEDTable(g), nullptr);
    EXPECT_EQ(GraphicGetDrawing(g), nullptr);
    EXPECT_EQ(GraphicGetApp(g), app_);
    GraphicDispose(&g);
    EXPECT_EQ(g, nullptr);

    GraphicStruct* eed = New(GRAPHIC_KIND_EED);
    // The table is borrowed from the graphic; only eed is disposed of. A text graphic, by
    // contrast, has no table at all.
    TableStruct* table = GraphicRecEEDTable(eed);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TableCount(table), 0);
    EXPECT_EQ(TableEntryFirst(table), 0);
    GraphicDispose(&eed);
}

TEST_F(TreeTest, RootsOfANewDrawing) {
    GraphicStruct* model = DrawingGetModelRoot(d_);
    GraphicStruct* paper = DrawingGetPaperRoot(d_);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(paper, nullptr);
    EXPECT_NE(model, paper);
    EXPECT_EQ(GraphicRecKind(model), GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(GraphicGetDrawing(model), d_);
    EXPECT_EQ(GraphicCount(model, 0, GRAPHIC_CHILD_ALL), 0);
    // Roots belong to the drawing: disposing one is refused and leaves the handle alone.
    GraphicStruct* handle = model;
    // Works on a copy of the pointer, because a successful dispose would null the handle and lose
    // model for the checks below.
    GraphicDispose(&handle);
    EXPECT_EQ(handle, model);
    EXPECT_NE(DBAPIResult(0), 0);
    EXPECT_FALSE(GraphicAdd(paper, model));
}

TEST_F(TreeTest, AddInsertDeleteKeepOrder) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* a = New();
    GraphicStruct* b = New();
    GraphicStruct* c = New();
    GraphicStruct* e = New();
    // The child list grows as a, then a c, then a b c, then e a b c.
    ASSERT_TRUE(GraphicAdd(root, a));
    ASSERT_TRUE(GraphicAdd(root, c));
    ASSERT_TRUE(GraphicInsert(root, a, b));       // after a
    ASSERT_TRUE(GraphicInsert(root, nullptr, e)); // at the front
    EXPECT_EQ(Children(root, 1), (std::vector<GraphicStruct*>{e, a, b, c}));
    EXPECT_EQ(GraphicRecParent(b), root);
    EXPECT_EQ(GraphicGetDrawing(b), d_);

    EXPECT_FALSE(GraphicAdd(root, b)); // already has a parent
    EXPECT_NE(DBAPIResult(0), 0);
    GraphicStruct* other = New();
    GraphicStruct* loose = New();
    EXPECT_FALSE(GraphicInsert(root, other, loose)); // `after` is no child of root: nothing happens
    EXPECT_EQ(GraphicRecParent(loose), nullptr);
    GraphicDispose(&other);
    GraphicDispose(&loose);

    ASSERT_TRUE(GraphicDelete(root, b));
    EXPECT_EQ(GraphicRecParent(b), nullptr);
    EXPECT_EQ(GraphicGetDrawing(b), d_); // still a graphic of the drawing
    // b is no longer a child of root, so a second delete fails instead of passing silently.
    EXPECT_FALSE(GraphicDelete(root, b));
    EXPECT_EQ(Children(root, 1), (std::vector<GraphicStruct*>{e, a, c}));
    GraphicDispose(&b);

    // Disposing a child that still has a parent unlinks it first.
    GraphicDispose(&a);
    EXPECT_EQ(Children(root, 1), (std::vector<GraphicStruct*>{e, c}));
    EXPECT_EQ(GraphicCount(root, 0, 1), 2);
}

TEST_F(TreeTest, AddRefusesCycles) {
    GraphicStruct* a = New();
    GraphicStruct* b = New();
    ASSERT_TRUE(GraphicAdd(a, b));
    // a has no parent here, so the refusal comes from the cycle alone: b already hangs under a.
    // Adding a to itself is the shortest such cycle.
    EXPECT_FALSE(GraphicAdd(b, a));
    EXPECT_FALSE(GraphicAdd(a, a));
    GraphicDispose(&a); // disposes b with it
}

TEST_F(TreeTest, ChildMasksSelectChildClasses) {
    GraphicStruct* custom = New(GRAPHIC_KIND_CUSTOM);
    GraphicStruct* normal1 = New();
    GraphicStruct* gen1 = New();
    GraphicStruct* normal2 = New();
    GraphicStruct* gen2 = New();
    // Normal and generated children are added alternately, so the combined masks also show that a
    // walk keeps the order of adding and does not group by class.
    GraphicAdd(custom, normal1);
    HostGraphicAddGenerated(custom, gen1);
    GraphicAdd(custom, normal2);
    HostGraphicAddGenerated(custom, gen2);

    struct Case {
        DWORD mask;
        std::vector<GraphicStruct*> expected;
    } cases[] = {
        {GRAPHIC_CHILD_NORMAL, {normal1, normal2}},
        {GRAPHIC_CHILD_GENERATED, {gen1, gen2}},
        {GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_GENERATED, {normal1, gen1, normal2, gen2}},
        {0xFE7E27FF, {normal1, gen1, normal2, gen2}},
        {GRAPHIC_CHILD_VISIBLE, {normal1, gen1, normal2, gen2}}, // every one is visible
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Children(custom, c.mask), c.expected) << std::hex << c.mask;
        EXPECT_EQ(GraphicCount(custom, 0, c.mask), static_cast<LONG>(c.expected.size()))
            << std::hex << c.mask;
    }
    // A child taken out and added again is a normal child.
    GraphicDelete(custom, gen1);
    GraphicAdd(custom, gen1);
    EXPECT_EQ(Children(custom, GRAPHIC_CHILD_GENERATED), (std::vector<GraphicStruct*>{gen2}));
    GraphicDispose(&custom);
}

TEST_F(TreeTest, WalkStopsWhenTheCursorGraphicLeavesTheParent) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* a = New();
    GraphicStruct* b = New();
    GraphicAdd(root, a);
    GraphicAdd(root, b);
    HostPosition pos = 0;
    EXPECT_EQ(GraphicFirst(root, &pos, 0, 1), a);
    GraphicDelete(root, a);
    // b is still a child of root, but the cursor rests on a, which has left, so the walk ends
    // early. Code that unlinks children while walking must restart, as the loop below does.
    EXPECT_EQ(GraphicNext(root, &pos, 0, 1), nullptr);
    // Moving every child to another parent with GraphicFirst each time works.
    GraphicStruct* dest = DrawingGetPaperRoot(d_);
    // a now goes in behind b, which is why the expected order at the end is b, a.
    GraphicAdd(root, a);
    while (GraphicStruct* c = GraphicFirst(root, &pos, 0, 1)) {
        // Unlinking comes first, since GraphicAdd refuses a graphic that already has a parent. It
        // also shortens root's list each turn, which ends the loop.
        GraphicDelete(root, c);
        GraphicAdd(dest, c);
    }
    EXPECT_EQ(Children(dest, 1), (std::vector<GraphicStruct*>{b, a}));
}

TEST_F(TreeTest, AttachAndDrawingClose) {
    GraphicStruct* holder = New();
    GraphicAttach(holder, d_);
    EXPECT_EQ(GraphicGetDrawing(holder), d_);
    GraphicStruct* child = New();
    GraphicAdd(holder, child);
    EXPECT_EQ(GraphicGetDrawing(child), d_);
    GraphicAttach(holder, nullptr);
    // The child was never attached itself; it follows its holder's drawing both ways.
    EXPECT_EQ(GraphicGetDrawing(child), nullptr);
    GraphicAttach(holder, d_);

    // Closing the drawing leaves a graphic attached from outside alive but detached.
    HostDrawingClose(&d_);
    EXPECT_EQ(GraphicGetDrawing(holder), nullptr);
    GraphicDispose(&holder);

    // The drawing's graphic list takes temporary graphics.
    d_ = HostDrawingNew(app_);
    GraphicStruct* fill = New();
    ASSERT_TRUE(GraphicAdd(DrawingRecGraphicList(d_), fill));
    EXPECT_EQ(GraphicGetDrawing(fill), d_);
    GraphicDispose(&fill);
    EXPECT_EQ(GraphicCount(DrawingRecGraphicList(d_), 0, GRAPHIC_CHILD_ALL), 0);
}

TEST_F(TreeTest, VertexListIsCopiedAndWalkedBothWays) {
    GraphicStruct* g = New();
    VertexStruct* v = VertexNewEx(1, 2, 3);
    for (int i = 0; i < 3; ++i) {
        // The second argument is x, not an index: the three vertices are (0, 0), (1, 10) and (2,
        // 20).
        VertexSet(v, i, 10.0 * i, 0);
        VertexSetFlags(v, i == 1 ? 0 : VERTEX_FLAG_DRAWN);
        GraphicVertexAdd(g, v); // the host copies; the holder is reused
    }
    VertexDispose(&v);
    EXPECT_EQ(GraphicVertexCount(g, 0, 0xFFFF), 3);
    VertexStruct* first = GraphicVertexAt(g, 0);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(g, 2)), 2.0);
    EXPECT_EQ(VertexGetFlags(GraphicVertexAt(g, 1)) & VERTEX_FLAG_DRAWN, 0);
    EXPECT_EQ(GraphicVertexAt(g, 3), nullptr);
    EXPECT_EQ(GraphicVertexAt(g, -1), nullptr);

    std::vector<double> forward, backward;
    HostPosition pos = 0;
    for (VertexStruct* p = GraphicVertexFirst(g, &pos); p; p = GraphicVertexNext(g, &pos))
        forward.push_back(VertexGetX(p));
    // pos is reused without a reset, because GraphicVertexLast places it anew.
    for (VertexStruct* p = GraphicVertexLast(g, &pos); p; p = GraphicVertexPrev(g, &pos))
        backward.push_back(VertexGetX(p));
    EXPECT_EQ(forward, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(backward, (std::vector<double>{2, 1, 0}));

    // Borrowed vertices stay where they are while more are added.
    for (int i = 0; i < 1000; ++i)
        GraphicVertexAdd(g, nullptr);
    // first was taken when the list held three vertices. Storage that moves its elements as it
    // grows, like std::vector, would break this.
    EXPECT_EQ(GraphicVertexAt(g, 0), first);
    GraphicDispose(&g);
}

TEST_F(TreeTest, MatrixIsCopiedAndInfoStringIsStored) {
    GraphicStruct* g = New();
    EXPECT_EQ(GraphicGetMatrix(g), nullptr);
    VertexStruct* off = VertexNewEx(5, 6, 7);
    MatrixStruct* m = MatrixOffsetEx(nullptr, off);
    GraphicSetMatrix(g, m, 0);
    // Both sources are disposed of before the matrix is read back, so the value must come from the
    // graphic's own copy. Row 3 holds the offset 5, 6, 7, and column 1 of it is 6.
    MatrixDispose(&m);
    VertexDispose(&off);
    ASSERT_NE(GraphicGetMatrix(g), nullptr);
    EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(g), 3, 1), 6.0);
    GraphicSetMatrix(g, nullptr, 0);
    EXPECT_EQ(GraphicGetMatrix(g), nullptr);

    EXPECT_EQ(GraphicGetInfoString(g, nullptr, 0, 0), -1);
    GraphicSetInfoString(g, "Thickness Data", 0);
    // A null buffer asks for the length alone: 14 characters, while the record's length also
    // counts the NUL and gives 15.
    EXPECT_EQ(GraphicGetInfoString(g, nullptr, 0, 0), 14);
    EXPECT_EQ(GraphicRecInfoLength(g), 15);
    char buf[8];
    // The full length comes back even when the text is cut: 8 bytes hold 7 characters and the NUL.
    // A result of at least the buffer size therefore means truncation.
    EXPECT_EQ(GraphicGetInfoString(g, buf, sizeof buf, 0), 14);
    EXPECT_STREQ(buf, "Thickne");

    // A module writing the record directly: a host block and its length including the NUL. A
    // length beyond the block is cut to the block.
    auto* block = static_cast<char*>(DBAPINewEx(4));
    std::memcpy(block, "abc", 4);
    // The block has 4 bytes, so 400 becomes 4 and the string reads as 3 characters. The test does
    // not free the block after handing it over.
    GraphicRecSetInfo(g, block, 400);
    EXPECT_EQ(GraphicRecInfoLength(g), 4);
    EXPECT_EQ(GraphicGetInfoString(g, buf, sizeof buf, 0), 3);
    GraphicSetInfoString(g, "", 0);
    EXPECT_EQ(GraphicGetInfoString(g, nullptr, 0, 0), -1);
    GraphicDispose(&g);
}

} // namespace
