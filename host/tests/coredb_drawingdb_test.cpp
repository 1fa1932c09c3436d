// Whole-drawing walks and backward child walks, notify records, property trees, blueprint style
// names, orthogonal inverses and the camera's move.
#include "appapi.h"
#include "coredb/drawingdb.h"
#include "coredb_fixture.h"

#include <vector>

namespace drawingdbtest {

// Carries the record of a walk and its two optional turning points through the walk's data
// pointer. Left null, stopAt and skip match no graphic and the walk runs to its end.
struct Visit {
    std::vector<GraphicStruct*> seen;
    GraphicStruct* stopAt = nullptr;
    GraphicStruct* skip = nullptr;
};

// The graphic is recorded before the decision is made, so the one that stops the walk or has its
// children skipped is still in the list. If both pointers name the same graphic, stopping wins.
int Visitor(GraphicStruct* g, void* data) {
    auto* visit = static_cast<Visit*>(data);
    visit->seen.push_back(g);
    if (g == visit->stopAt) return GRAPHIC_WALK_STOP;
    return g == visit->skip ? GRAPHIC_WALK_SKIP : GRAPHIC_WALK_CONTINUE;
}

using DrawingDb = DrawingTest;

TEST_F(DrawingDb, GraphicWalkVisitsEverySpaceDepthFirst) {
    GraphicStruct* model = DrawingGetModelRoot(d_);
    GraphicStruct* a = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* a1 = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* b = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* p = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(model, a);
    GraphicAdd(a, a1);
    GraphicAdd(model, b);
    GraphicAdd(DrawingGetPaperRoot(d_), p);

    Visit all;
    EXPECT_EQ(DrawingGraphicWalk(d_, Visitor, 0, 1, 54, &all), 0);
    // A parent comes before its children, and a subtree is finished before the next sibling. The
    // model space comes first, then the paper space, then the drawing's own graphic list.
    const std::vector<GraphicStruct*> order{model, a, a1, b, DrawingGetPaperRoot(d_), p, DrawingRecGraphicList(d_)};
    EXPECT_EQ(all.seen, order);

    Visit skipping;
    skipping.skip = a;
    DrawingGraphicWalk(d_, Visitor, 0, 1, 54, &skipping);
    // a itself is still visited; only a1 drops out, which leaves 6 of the 7.
    EXPECT_EQ(skipping.seen.size(), order.size() - 1); // a's child left out

    Visit stopping;
    stopping.stopAt = b;
    // The result is nonzero only for a walk the visitor stopped; a full walk and a null drawing
    // both give 0.
    EXPECT_NE(DrawingGraphicWalk(d_, Visitor, 0, 1, 54, &stopping), 0);
    EXPECT_EQ(stopping.seen.back(), b);
    EXPECT_EQ(DrawingGraphicWalk(nullptr, Visitor, 0, 1, 54, &all), 0);
}

// A chain far deeper than a call stack would take is walked to its end.
TEST_F(DrawingDb, GraphicWalkOfADeepChain) {
    // Made from the bottom up: each graphic gets its child while it is free.
    GraphicStruct* const last = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* top = last;
    // The loop adds 199,999 parents above the last graphic, making a chain of 200,000.
    for (int i = 1; i < 200000; ++i) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
        GraphicAdd(g, top);
        top = g;
    }
    GraphicAdd(DrawingGetModelRoot(d_), top);
    Visit v;
    // Stopping at the lowest graphic proves that the walk got there, and it keeps the paper space
    // out of the count.
    v.stopAt = last;
    EXPECT_NE(DrawingGraphicWalk(d_, Visitor, 0, 1, 54, &v), 0);
    // The 200,000 graphics of the chain and the model root above them.
    EXPECT_EQ(v.seen.size(), 200001u);
}

TEST_F(DrawingDb, BackwardChildWalks) {
    GraphicStruct* parent = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* n0 = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* n1 = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicStruct* gen = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(parent, n0);
    GraphicAdd(parent, n1);
    // A generated child is held apart from the normal ones: the default walk below passes it over,
    // and only GRAPHIC_CHILD_ALL returns it.
    ASSERT_TRUE(HostGraphicAddGenerated(parent, gen));
    HostPosition pos = 0;
    EXPECT_EQ(GraphicLast(parent, &pos), n1);
    EXPECT_EQ(GraphicPrev(parent, &pos), n0);
    // Stepping past the first child gives null and also sets the cursor back to 0.
    EXPECT_EQ(GraphicPrev(parent, &pos), nullptr);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(GraphicLast(parent, &pos, 0, GRAPHIC_CHILD_ALL), gen);
    EXPECT_EQ(GraphicPrev(parent, &pos, 0, GRAPHIC_CHILD_ALL), n1);
    // A cursor may start on any child held; one that left the parent goes nowhere.
    pos = GraphicCursorOn(gen);
    // The cursor stands on a generated child, which this filter would not return, yet the walk
    // still finds the normal child before it.
    EXPECT_EQ(GraphicPrev(parent, &pos, 0, GRAPHIC_CHILD_NORMAL), n1);
    // This takes n0 out of the parent but leaves it alive, so it can still be used for a cursor
    // and is disposed separately below.
    GraphicDelete(parent, n0);
    pos = GraphicCursorOn(n0);
    EXPECT_EQ(GraphicPrev(parent, &pos), nullptr);
    GraphicDispose(&n0);
    GraphicDispose(&parent);
}

TEST_F(DrawingDb, NotifyRecordsAndDeletes) {
    GraphicStruct* model = DrawingGetModelRoot(d_);
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(model, g);
    // Drops the calls made while building the tree, so that the index 2 used below counts from the
    // first start of a record.
    HostClearDbCalls();
    EXPECT_TRUE(kvNotifyEngineStartNotifyRecord(d_, nullptr, 0));
    EXPECT_TRUE(kvNotifyEngineStartNotifyRecord(d_, nullptr, 0));
    EXPECT_EQ(HostNotifyRecordDepth(d_), 2);
    EXPECT_TRUE(kvNotifyEngineAddGraphicDeleteNotify(d_, g, 1, 0));
    // With mode 1 the graphic leaves the model at once, while both records are still open.
    EXPECT_EQ(GraphicCount(model), 0);
    // A root is never deleted; without a drawing nothing is.
    EXPECT_FALSE(kvNotifyEngineAddGraphicDeleteNotify(d_, model, 1, 0));
    GraphicStruct* free = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_FALSE(kvNotifyEngineAddGraphicDeleteNotify(nullptr, free, 0, 0));
    GraphicDispose(&free);
    kvNotifyEngineEndNotifyRecord(d_);
    kvNotifyEngineEndNotifyRecord(d_);
    EXPECT_FALSE(kvNotifyEngineEndNotifyRecord(d_)); // none open
    EXPECT_EQ(HostNotifyRecordDepth(d_), 0);
    const auto calls = HostDbCalls();
    // Refused calls are logged too: two starts, three deletes and three ends make 8, although two
    // of the deletes and the last end failed.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[2].function, "kvNotifyEngineAddGraphicDeleteNotify");
    EXPECT_EQ(calls[2].graphic, g);
    EXPECT_EQ(calls[2].mode, 1);
}

TEST_F(DrawingDb, PropertyTreesAndBlueprintStyles) {
    TableStruct* trees = DrawingGetPropertyTrees(d_);
    ASSERT_NE(trees, nullptr);
    // Asking twice must give the same table, not a second one.
    EXPECT_EQ(DrawingGetPropertyTrees(d_), trees);
    GraphicStruct* tree = DrawingGetDefaultTree(d_);
    EXPECT_EQ(TableEntryGetData(trees, TableEntryGetIDFirst(trees, nullptr, "Default")), tree);
    // Only a graphic of the drawing takes a tree, and only one of the drawing's trees.
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_FALSE(GraphicSetStyleTree(g, tree));
    GraphicAdd(DrawingGetModelRoot(d_), g);
    // g belongs to the drawing by now but is not an entry of its property trees, so it is refused
    // as a tree.
    EXPECT_FALSE(GraphicSetStyleTree(g, g));
    EXPECT_TRUE(GraphicSetStyleTree(g, tree));
    EXPECT_EQ(GraphicGetStyleTree(g), tree);
    EXPECT_TRUE(GraphicSetStyleTree(g, nullptr));
    EXPECT_EQ(GraphicGetStyleTree(g), nullptr);

    char name[8];
    EXPECT_FALSE(DrawingGetBlueprintStyleName(d_, 1, name, sizeof name));
    EXPECT_EQ(DrawingRegisterBlueprintStyleName(d_, "Pencil"), 1);
    EXPECT_EQ(DrawingRegisterBlueprintStyleName(d_, "Ink"), 2);
    // Numbers start at 1 and a known name keeps the number it has, so "Pencil" gives 1 again and
    // no third style appears. 0 means the name was refused.
    EXPECT_EQ(DrawingRegisterBlueprintStyleName(d_, "Pencil"), 1);
    EXPECT_EQ(DrawingRegisterBlueprintStyleName(d_, ""), 0);
    EXPECT_TRUE(DrawingGetBlueprintStyleName(d_, 2, name, sizeof name));
    EXPECT_STREQ(name, "Ink");
    EXPECT_FALSE(DrawingGetBlueprintStyleName(d_, 3, name, sizeof name));
    // Only 1 and 2 are in use, so both 0 and 3 lie outside the range.
    EXPECT_FALSE(DrawingGetBlueprintStyleName(d_, 0, name, sizeof name));
}

TEST(DrawingDbGeometry, InversesAndMoves) {
    VertexStruct* offset = VertexNewEx(1, 2, 3);
    MatrixStruct* turn = MatrixRotateZEx(nullptr, 0.7);
    MatrixStruct* m = MatrixOffsetEx(turn, offset);
    MatrixStruct* inverse = MatrixOrthoInvertEx(m);
    ASSERT_NE(inverse, nullptr);
    VertexStruct* p = VertexNewEx(5, -1, 2);
    VertexStruct* q = VertexNewFromEx(p);
    VertexTransform(q, m);
    // This takes m itself and not its inverse, and it undoes the transform just made. It suits a
    // matrix like this one, made of a rotation and an offset only.
    VertexBackOrthoTransform(q, m);
    // The sine and cosine of 0.7 are rounded, so the way back is compared with a tolerance. The
    // sums further down, 5 + 1 and 2 + 3, are exact in doubles.
    EXPECT_NEAR(VertexGetX(q), 5.0, 1e-12);
    EXPECT_NEAR(VertexGetY(q), -1.0, 1e-12);
    EXPECT_NEAR(VertexGetZ(q), 2.0, 1e-12);

    // dst := src moved by (x, y, z).
    VertexSetFrom(q, p, 1, 2, 3);
    EXPECT_EQ(VertexGetX(q), 6.0);
    EXPECT_EQ(VertexGetZ(q), 5.0);

    CameraStruct* camera = CameraNewEx();
    CameraWorldMove(camera, offset);
    EXPECT_EQ(CameraGetPositionY(camera), 2.0);
    // The move shifts the camera's position and the point it looks at by the same offset. The
    // offset's z is 3, so ending at 2 means the point started at -1.
    EXPECT_EQ(CameraGetPointZ(camera), 2.0);
    EXPECT_FALSE(CameraIsPerspective(camera));
    // A new camera is not perspective; setting a nonzero angle is what makes it so.
    CameraSetAngle(camera, 0.5);
    EXPECT_TRUE(CameraIsPerspective(camera));
    CameraStruct* copy = CameraCopyEx(camera);
    EXPECT_EQ(CameraGetAngle(copy), 0.5);

    for (MatrixStruct** x : {&turn, &m, &inverse})
        MatrixDispose(x);
    VertexDispose(&offset);
    VertexDispose(&p);
    VertexDispose(&q);
    CameraDispose(&camera);
    CameraDispose(&copy);
}

} // namespace drawingdbtest
