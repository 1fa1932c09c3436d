// The host's string of the drawing database and the graphic calls of edits: explode, hot-point
// extents, regen locks, parents, drawing one graphic, the viewports of a drawing, and closing a
// polyline through the application library.
#include "coredb_redraw_fixture.h"

#include <appapi.h>
#include <coredb/dbstring.h>

#include <cstring>

TEST(CoredbString, AssignCompareAdoptAndDetach) {
    CDbString empty;
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty == "");
    EXPECT_TRUE(empty == nullptr);

    CDbString a("layer");
    CDbString b = a;
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.c_str(), b.c_str()); // a copy of its own
    b = u"lay\u00e9r";               // wide text in the ANSI page
    EXPECT_EQ(b.GetLength(), 5);
    EXPECT_EQ(static_cast<unsigned char>(b.c_str()[3]), 0xE9);
    EXPECT_FALSE(a == b);
    b = static_cast<const WCHAR*>(nullptr);
    EXPECT_TRUE(b.IsEmpty());

    // Host text is taken over, not copied; a block without a terminator is copied with one.
    char* block = static_cast<char*>(DBAPINewEx(4));
    std::memcpy(block, "abc", 4);
    a.Adopt(block);
    EXPECT_EQ(a.c_str(), block);
    char* open = static_cast<char*>(DBAPINewEx(3));
    std::memcpy(open, "xyz", 3);
    b.Adopt(open);
    EXPECT_TRUE(b == "xyz");

    CDbString moved = std::move(a);
    EXPECT_EQ(moved.c_str(), block);
    EXPECT_TRUE(a.IsEmpty());
    a = a.c_str(); // assigning its own (empty) text
    moved = moved.c_str();
    EXPECT_TRUE(moved == "abc");
    char* taken = moved.Detach();
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_STREQ(taken, "abc");
    DBAPIDisposeEx(taken);
}

namespace {

class EditsTest : public DrawingTest {
protected:
    GraphicStruct* Polyline(std::initializer_list<std::pair<double, double>> points, GraphicStruct* parent) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_CUSTOM);
        for (const auto& [x, y] : points)
            AddPoint(g, x, y, 0);
        if (parent) GraphicAdd(parent, g);
        return g;
    }
    // The children a walk with `mask` meets, in order.
    static std::vector<GraphicStruct*> Children(GraphicStruct* parent, DWORD mask = GRAPHIC_CHILD_NORMAL) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(parent, &pos, 0, mask); c; c = GraphicNext(parent, &pos, 0, mask))
            out.push_back(c);
        return out;
    }
    static std::vector<double> Xs(GraphicStruct* g) {
        std::vector<double> xs;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i)
            xs.push_back(VertexGetX(GraphicVertexAt(g, i)));
        return xs;
    }
};

TEST_F(EditsTest, ExplodeGroupInsertAndPolylineIntoPiecesAfterTheSource) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* first = Polyline({{0, 0}, {1, 0}}, root);
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicAdd(root, group);
    GraphicStruct* last = Polyline({{9, 9}, {8, 8}}, root);
    GraphicStruct* a = Polyline({{1, 1}, {2, 1}}, group);
    GraphicStruct* b = Polyline({{3, 1}, {4, 1}}, group);
    VertexStruct* shift = VertexNewEx(10, 0, 0);
    MatrixStruct* move = MatrixOffsetEx(nullptr, shift);
    GraphicSetMatrix(group, move);

    // A group: its children move out, through its matrix, right after it; it stays, deleted.
    ASSERT_NE(GraphicExplode(group, nullptr, d_, 0, 1), 0);
    EXPECT_EQ(Children(root), (std::vector<GraphicStruct*>{first, a, b, last}));
    EXPECT_EQ(Children(root, GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_DELETED),
              (std::vector<GraphicStruct*>{first, group, a, b, last}));
    EXPECT_FALSE(GraphicRecFlags(group) & GRAPHIC_FLAG_NORMAL);
    EXPECT_EQ(Xs(a), (std::vector<double>{11, 12}));
    EXPECT_EQ(GraphicExplode(group, nullptr, d_, 0, 1), 0); // a deleted graphic is refused

    // An insert: copies of its block placed by its matrix.
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* blockRoot = NewGraphic(GRAPHIC_KIND_BLOCK);
    Polyline({{0, 0}, {1, 0}}, blockRoot);
    const TableEntry block = BlocksAddBlock(blocks, "B", blockRoot);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    ASSERT_TRUE(InsertSetData(insert, blocks, block, move));
    GraphicInsert(root, first, insert);
    ASSERT_NE(GraphicExplode(insert, nullptr, d_, 0, 1), 0);
    const auto afterInsert = Children(root);
    ASSERT_EQ(afterInsert.size(), 5u);
    EXPECT_EQ(afterInsert[0], first);
    EXPECT_EQ(Xs(afterInsert[1]), (std::vector<double>{10, 11}));
    EXPECT_EQ(GraphicCount(blockRoot), 1); // the block keeps its contents

    // A polyline: one piece per drawn segment (a pen-up gap gives none; closed adds the closing one,
    // unless the gap made it a polyline of two runs, which nothing joins).
    GraphicStruct* poly = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, root);
    VertexSetFlags(GraphicVertexAt(poly, 2), 0);
    GraphicRecSetClosed(poly, GRAPHIC_CLOSED);
    GraphicSetPenColor(poly, RGB(1, 2, 3));
    ASSERT_NE(GraphicExplode(poly, nullptr, d_, 0, 1), 0);
    const auto pieces = Children(root);
    ASSERT_EQ(pieces.size(), 7u);
    EXPECT_EQ(Xs(pieces[5]), (std::vector<double>{0, 1}));
    EXPECT_EQ(Xs(pieces[6]), (std::vector<double>{2, 3}));
    EXPECT_EQ(GraphicGetPenColor(pieces[6]), RGB(1, 2, 3));
    GraphicStruct* run = Polyline({{0, 0}, {1, 0}, {1, 1}}, root);
    GraphicRecSetClosed(run, GRAPHIC_CLOSED);
    ASSERT_NE(GraphicExplode(run, nullptr, d_, 0, 1), 0);
    const auto closing = Children(root);
    ASSERT_EQ(closing.size(), 10u);
    EXPECT_EQ(Xs(closing[9]), (std::vector<double>{1, 0}));
    EXPECT_EQ(GraphicRecClosed(closing[9]), 0);

    // Refused, nothing changed: a single segment, an arc, an empty group, an insert without block,
    // a graphic without parent when none is given.
    GraphicStruct* emptyGroup = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicAdd(root, emptyGroup);
    GraphicStruct* bare = NewGraphic(GRAPHIC_KIND_INSERT);
    GraphicAdd(root, bare);
    GraphicStruct* free = Polyline({{0, 0}, {1, 0}, {2, 0}}, nullptr);
    for (GraphicStruct* g : {first, emptyGroup, bare, free})
        EXPECT_EQ(GraphicExplode(g, nullptr, d_, 0, 1), 0);
    EXPECT_EQ(Children(root).size(), 12u);

    // A free graphic explodes into the parent given, at its end.
    GraphicStruct* holder = NewGraphic(GRAPHIC_KIND_GROUP);
    ASSERT_NE(GraphicExplode(free, holder, nullptr, 0, 1), 0);
    EXPECT_EQ(GraphicCount(holder), 2);
    GraphicDispose(&holder);
    GraphicDispose(&free);
    VertexDispose(&shift);
    MatrixDispose(&move);
}

// Inside a notify record an explosion is one undo step: undo takes the pieces out and gives the graphic
// back (a group its children, at their places and through the inverse of its matrix); redo repeats it.
TEST_F(EditsTest, ExplodeInARecordIsOneUndoStep) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    VertexStruct* shift = VertexNewEx(10, 0, 0);
    MatrixStruct* move = MatrixOffsetEx(nullptr, shift);
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* blockRoot = NewGraphic(GRAPHIC_KIND_BLOCK);
    Polyline({{0, 0}, {1, 0}}, blockRoot);
    const TableEntry block = BlocksAddBlock(blocks, "B", blockRoot);
    struct Case {
        const char* kind;
        GraphicStruct* graphic;
    };
    GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicAdd(root, group);
    GraphicStruct* a = Polyline({{1, 1}, {2, 1}}, group);
    GraphicStruct* b = Polyline({{3, 1}, {4, 1}}, group);
    GraphicSetMatrix(group, move);
    GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
    ASSERT_TRUE(InsertSetData(insert, blocks, block, move));
    GraphicAdd(root, insert);
    GraphicStruct* poly = Polyline({{0, 0}, {1, 0}, {2, 0}}, root);
    const Case cases[] = {{"group", group}, {"insert", insert}, {"polyline", poly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<GraphicStruct*> before = Children(root);
        const int steps = UndoEngineGetStepCount(d_, 0);
        kvNotifyEngineStartNotifyRecord(d_, nullptr, 0);
        ASSERT_NE(GraphicExplode(c.graphic, nullptr, d_, 0, 1), 0);
        kvNotifyEngineEndNotifyRecord(d_);
        EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps + 1);
        const std::vector<GraphicStruct*> exploded = Children(root);
        ASSERT_NE(UndoEngineUndo(d_), 0);
        EXPECT_EQ(Children(root), before);
        EXPECT_TRUE(GraphicRecFlags(c.graphic) & GRAPHIC_FLAG_NORMAL);
        ASSERT_NE(UndoEngineRedo(d_), 0);
        EXPECT_EQ(Children(root), exploded);
        ASSERT_NE(UndoEngineUndo(d_), 0);
    }
    EXPECT_EQ(Children(group), (std::vector<GraphicStruct*>{a, b}));
    EXPECT_EQ(Xs(a), (std::vector<double>{1, 2})) << "back through the inverse of the group's matrix";
    VertexDispose(&shift);
    MatrixDispose(&move);
}

TEST_F(EditsTest, HotPointsRegenLocksAndTheBareParentLink) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* g = Polyline({{1, 2}, {5, 4}}, root);
    ExtentsStruct* e = ExtentsNewEx();
    ASSERT_NE(GraphicGetHotPointsExtents(g, e, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(ExtentsGetX1(e), 1);
    EXPECT_EQ(ExtentsGetY2(e), 4);
    GraphicStruct* empty = NewGraphic(GRAPHIC_KIND_CUSTOM);
    EXPECT_EQ(GraphicGetHotPointsExtents(empty, e, nullptr, 1, 0, 0), 0);
    ExtentsDispose(&e);

    EXPECT_EQ(GraphicRegenLock(g), 1);
    EXPECT_EQ(GraphicRegenLock(g), 2);
    EXPECT_EQ(GraphicRegenLock(g), 3);
    EXPECT_EQ(GraphicRegenUnlock(g, 1), 2);
    EXPECT_EQ(GraphicRegenUnlock(g, 5), 0);
    GraphicRegenLock(g);
    EXPECT_EQ(GraphicRegenUnlock(g, -1), 0);
    EXPECT_EQ(GraphicRegenLock(nullptr), 0);

    // Cleared, the child answers as a root with the drawing it is attached to; restored, it is in
    // its old place again. Another parent is refused.
    GraphicStruct* next = Polyline({{0, 0}, {1, 1}}, root);
    ASSERT_NE(GraphicSetParent(g, nullptr), 0);
    EXPECT_EQ(GraphicRecParent(g), nullptr);
    EXPECT_EQ(GraphicGetDrawing(g), nullptr);
    EXPECT_EQ(GraphicSetParent(g, empty), 0);
    ASSERT_NE(GraphicSetParent(g, root), 0);
    EXPECT_EQ(GraphicRecParent(g), root);
    EXPECT_EQ(GraphicGetDrawing(g), d_);
    EXPECT_EQ(Children(root), (std::vector<GraphicStruct*>{g, next}));
    EXPECT_EQ(GraphicSetParent(empty, root), 0); // a free graphic is added, not linked here
    GraphicDispose(&empty);
}

TEST_F(EditsTest, DrawOneGraphicThroughTheViewportsOfItsDrawing) {
    EXPECT_EQ(DrawingViewportFirst(d_), nullptr);
    ViewportStruct* settings = ViewportNewEx(nullptr, 0);
    ViewportSetSpaceMode(settings, VIEWPORT_SPACE_MODEL);
    ViewportSetExtentsEx(settings, 0, 0, 0, 10, 10, 0, VIEWPORT_EXTENTS_MODEL);
    HostDrawingSetActiveViewport(d_, settings);
    ViewportStruct* second = HostDrawingAddViewport(d_, settings);
    ViewportDispose(&settings);
    ViewportStruct* active = DrawingGetActiveViewport(d_);
    HostPosition pos = 0;
    EXPECT_EQ(DrawingViewportFirst(d_, &pos), active);
    EXPECT_EQ(DrawingViewportNext(d_, &pos), second);
    EXPECT_EQ(DrawingViewportNext(d_, &pos), nullptr);
    EXPECT_EQ(DrawingViewportNext(d_, &pos), nullptr);
    EXPECT_EQ(ViewportGetDrawing(active), d_);
    EXPECT_EQ(DrawingViewportFirst(d_), active); // the drawing's own cursor
    EXPECT_EQ(DrawingViewportNext(d_), second);

    // A script's polyline (kind 11, no regen method) in a 100 x 100 canvas showing 0..10: its own
    // vertices are drawn, and only it.
    redrawtest::Canvas canvas(100, 100);
    const RECT rect{0, 0, 100, 100};
    ViewportSetRect(second, &rect);
    ViewportSetGDIStuff(second, nullptr, canvas.dc(), MM_TEXT);
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* other = Polyline({{0, 8}, {10, 8}}, root);
    GraphicStruct* line = Polyline({{0, 5}, {10, 5}}, root);
    GraphicSetPenColor(line, RGB(255, 0, 0));
    HostClearGraphicDrawCalls();
    ASSERT_NE(GraphicDrawEx2(line, 0, second, 0, 1, 0), 0);
    EXPECT_EQ(canvas.At(50, 50), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(50, 20), redrawtest::kWhite); // the other graphic is not drawn
    EXPECT_EQ(GraphicDrawEx2(line, 0, active, 1, 1, 0), 0); // no device context
    const auto calls = HostGraphicDrawCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mode, 0);
    EXPECT_EQ(calls[1].viewport, active);
    (void)other;
}

TEST_F(EditsTest, CloseSetsThePolylinesClosedBit) {
    GraphicStruct* poly = Polyline({{0, 0}, {1, 0}, {1, 1}}, DrawingGetModelRoot(d_));
    DwgContext context{};
    DwgResult result;
    EXPECT_EQ(DwgGraphicClose(&context, poly, &result), S_OK);
    EXPECT_EQ(GraphicRecClosed(poly) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    EXPECT_EQ(result.graphic, poly);
    EXPECT_TRUE(result.message.IsEmpty());
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    EXPECT_EQ(DwgGraphicClose(&context, text, &result), E_INVALIDARG);
    EXPECT_EQ(GraphicRecClosed(text), 0);
    EXPECT_FALSE(result.message.IsEmpty());
    EXPECT_EQ(DwgGraphicClose(&context, nullptr, &result), E_POINTER);
    GraphicDispose(&text);
}

} // namespace
