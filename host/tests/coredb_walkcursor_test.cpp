// Child walks: the state bits a child answers in a walk's mask, cursors that survive the disposal
// of the child they stand on, and new graphics of a regen method.
#include "coredb/drawingdb.h"
#include "coredb_fixture.h"

#include <vector>

namespace {

class WalkCursorTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        parent_ = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        for (GraphicStruct*& c : children_) {
            c = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
            GraphicAdd(parent_, c);
        }
    }
    void TearDown() override {
        GraphicDispose(&parent_);
        DrawingTest::TearDown();
    }
    std::vector<GraphicStruct*> Walk(DWORD mask) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(parent_, &pos, 0, mask); c; c = GraphicNext(parent_, &pos, 0, mask))
            out.push_back(c);
        return out;
    }
    GraphicStruct* parent_ = nullptr;
    GraphicStruct* children_[3] = {};
};

TEST_F(WalkCursorTest, StateBitsOfTheMask) {
    GraphicStruct* generated = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    ASSERT_TRUE(HostGraphicAddGenerated(parent_, generated));
    GraphicSetSelected(children_[1], 1);
    GraphicSetSelected(generated, 1);
    GraphicRecSetFlags(children_[0], GraphicRecFlags(children_[0]) & ~DWORD(GRAPHIC_FLAG_VISIBLE));
    GraphicRecSetFlags(children_[2], GraphicRecFlags(children_[2]) | GRAPHIC_FLAG_COSMETIC);
    GraphicStruct* const* c = children_;
    const struct {
        DWORD mask;
        std::vector<GraphicStruct*> walked;
    } rows[] = {
        {GRAPHIC_CHILD_NORMAL, {c[0], c[1], c[2]}},
        {GRAPHIC_CHILD_SELECTED, {c[1], generated}},
        {GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_SELECTED, {c[0], c[1], c[2], generated}},
        {GRAPHIC_CHILD_VISIBLE, {c[1], c[2], generated}},
        {GRAPHIC_CHILD_COSMETIC, {c[2]}},
        {GRAPHIC_CHILD_GENERATED, {generated}},
        {GRAPHIC_CHILD_LISTED, {c[0], c[1], c[2], generated}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Walk(row.mask), row.walked) << std::hex << row.mask;
        EXPECT_EQ(GraphicCount(parent_, 0, row.mask), LONG(row.walked.size())) << std::hex << row.mask;
    }
    // A deleted child answers only a mask that asks for deleted ones.
    GraphicSetNormal(children_[1], 0);
    EXPECT_EQ(Walk(GRAPHIC_CHILD_SELECTED), (std::vector<GraphicStruct*>{generated}));
    GraphicSetNormal(children_[1], 1);
}

// A cursor whose child was disposed of ends the walk, forwards and backwards, without reading the
// freed record (ASan watches); one on a child still held goes on.
TEST_F(WalkCursorTest, CursorOnADisposedChildEndsTheWalk) {
    HostPosition pos = 0;
    ASSERT_EQ(GraphicFirst(parent_, &pos), children_[0]);
    ASSERT_EQ(GraphicNext(parent_, &pos), children_[1]);
    GraphicStruct* gone = children_[1];
    GraphicDispose(&gone);
    EXPECT_EQ(GraphicNext(parent_, &pos), nullptr);
    EXPECT_EQ(pos, 0);

    ASSERT_EQ(GraphicLast(parent_, &pos), children_[2]);
    gone = children_[2];
    GraphicDispose(&gone);
    EXPECT_EQ(GraphicPrev(parent_, &pos), nullptr);

    pos = GraphicCursorOn(children_[0]);
    EXPECT_EQ(GraphicNext(parent_, &pos), nullptr); // the last one left
    EXPECT_EQ(GraphicCount(parent_), 1);
}

TEST_F(WalkCursorTest, TreeSerialMovesWithEveryChange) {
    ULONGLONG serial = GraphicTreeSerial();
    const auto changed = [&serial] {
        const ULONGLONG now = GraphicTreeSerial();
        const bool moved = now != serial;
        serial = now;
        return moved;
    };
    GraphicSetSelected(children_[0], 1);
    EXPECT_FALSE(changed());
    GraphicSetNormal(children_[0], 0);
    EXPECT_TRUE(changed());
    GraphicSetNormal(children_[0], 1);
    EXPECT_TRUE(changed());
    GraphicDelete(parent_, children_[2]);
    EXPECT_TRUE(changed());
    GraphicInsert(parent_, nullptr, children_[2]);
    EXPECT_TRUE(changed());
    GraphicStruct* gone = children_[1];
    GraphicDispose(&gone);
    EXPECT_TRUE(changed());
}

TEST_F(WalkCursorTest, RegenMethodNewGraphicTakesTheSourcesAttributes) {
    GraphicSetPenColor(children_[0], RGB(1, 2, 3));
    GraphicSetBrushColor(children_[0], RGB(4, 5, 6));
    GraphicSetLayer(children_[0], 7);
    GraphicStruct* g = RegenMethodNewGraphic(app_, 0, GRAPHIC_KIND_CUSTOM, children_[0], 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(GraphicRecParent(g), nullptr);
    EXPECT_EQ(GraphicGetPenColor(g), RGB(1, 2, 3));
    EXPECT_EQ(GraphicGetBrushColor(g), RGB(4, 5, 6));
    EXPECT_EQ(GraphicGetLayer(g), 7);
    GraphicDispose(&g);

    const LONG method = RegenMethodFromName(app_, "KVW30CURVE");
    ASSERT_NE(method, 0);
    g = RegenMethodNewGraphic(app_, method, GRAPHIC_KIND_CUSTOM, nullptr, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecRegenID(g), method);
    GraphicDispose(&g);
    EXPECT_EQ(RegenMethodNewGraphic(app_, 0x7FFF0000, GRAPHIC_KIND_CUSTOM, nullptr, 0), nullptr);
}

} // namespace
