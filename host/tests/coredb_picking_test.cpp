// Picking in view coordinates: one graphic measured, the distance walk under a root, the polygon
// test, the viewport measures, a drawing's viewport list and named views.
#include "coredb_fixture.h"

#include <coredb/drawingdb.h>
#include <coredb/picking.h>
#include <coredb/redraw.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Pt {
    double x, y;
};

// A drawing with short builders for the graphics to be picked. A builder given no parent returns a
// free graphic, which the test must add to a parent or dispose of; one given a parent leaves it to
// that parent. View matrices are collected here, because the tests pass them on as plain pointers.
class PickingTest : public DrawingTest {
protected:
    void TearDown() override {
        // The loop takes each entry by reference because MatrixDispose wants the address of the
        // pointer.
        for (MatrixStruct*& m : matrices_)
            MatrixDispose(&m);
        DrawingTest::TearDown();
    }
    GraphicStruct* Root() { return DrawingGetModelRoot(d_); }
    // A polyline (kind 11) of the points, closed when asked, under `parent` (null: free).
    GraphicStruct* Poly(std::vector<Pt> points, bool closed = false, GraphicStruct* parent = nullptr) {
        GraphicStruct* g = NewGraphic(11);
        for (const Pt& p : points)
            AddPoint(g, p.x, p.y, 0);
        if (closed) GraphicRecSetClosed(g, GRAPHIC_CLOSED);
        if (parent) GraphicAdd(parent, g);
        return g;
    }
    GraphicStruct* Circle(double x, double y, double r, GraphicStruct* parent = nullptr) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_ARC);
        ArcSetXYR(g, x, y, 0, r);
        if (parent) GraphicAdd(parent, g);
        return g;
    }
    // A text whose frame is the rectangle.
    GraphicStruct* Text(double x1, double y1, double x2, double y2, GraphicStruct* parent = nullptr) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_TEXT);
        // The corners run counter-clockwise from (x1, y1). The order matters to the measuring
        // test, which expects a frame's edges in this direction: the bottom as (0, 0) to (4, 0),
        // the top as (4, 1) to (0, 1).
        for (const Pt& p : {Pt{x1, y1}, Pt{x2, y1}, Pt{x2, y2}, Pt{x1, y2}})
            AddPoint(g, p.x, p.y, 0);
        if (parent) GraphicAdd(parent, g);
        return g;
    }
    // Children keep their own coordinates and the group's matrix moves them: a line at y = 0 in a
    // group made with (0, 5) lies at y = 5 in the world.
    GraphicStruct* Group(GraphicStruct* parent, double dx, double dy) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_GROUP);
        SetOffset(g, dx, dy);
        if (parent) GraphicAdd(parent, g);
        return g;
    }
    void SetOffset(GraphicStruct* g, double dx, double dy) {
        VertexStruct* v = VertexNewEx(dx, dy, 0);
        MatrixStruct* m = MatrixOffsetEx(nullptr, v);
        // The matrix is disposed of on the next line, so this relies on the graphic not holding on
        // to the pointer it is given.
        GraphicSetMatrix(g, m);
        MatrixDispose(&m);
        VertexDispose(&v);
    }
    // An insert at (dx, dy) of a new block holding what `fill` puts into its root.
    GraphicStruct* Insert(const char* name, double dx, double dy, const std::function<void(GraphicStruct*)>& fill,
                          GraphicStruct* parent = nullptr) {
        TableStruct* blocks = BlocksFromDrawing(d_);
        GraphicStruct* block = NewGraphic(GRAPHIC_KIND_BLOCK);
        // The contents are drawn in the block's coordinates, before the block enters the table.
        // The insert's offset moves them: a line from 0 to 1 in a block inserted at (20, 0) shows
        // from 20 to 21.
        fill(block);
        const TableEntry id = BlocksAddBlock(blocks, name, block);
        GraphicStruct* insert = NewGraphic(GRAPHIC_KIND_INSERT);
        VertexStruct* v = VertexNewEx(dx, dy, 0);
        MatrixStruct* m = MatrixOffsetEx(nullptr, v);
        // The insert refers to its block by table and entry id, so the block must have been added
        // first.
        EXPECT_TRUE(InsertSetData(insert, blocks, id, m));
        MatrixDispose(&m);
        VertexDispose(&v);
        if (parent) GraphicAdd(parent, insert);
        return insert;
    }
    // The view matrix turning the world a quarter turn counter-clockwise: (x, y) -> (-y, x).
    const MatrixStruct* QuarterTurn() {
        // The fixture keeps the matrix until TearDown. The vector holds pointers, so one returned
        // earlier stays good when a later call makes the vector grow.
        matrices_.push_back(MatrixRotateZEx(nullptr, M_PI / 2));
        return matrices_.back();
    }
    // The vertices flattened to x, y, x, y, with z left out. Values below 1e-12 become 0, which
    // removes the rounding residue of a turn or an offset.
    static std::vector<double> Coords(GraphicStruct* g) {
        std::vector<double> out;
        HostPosition pos = 0;
        for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
            for (double c : {VertexGetX(v), VertexGetY(v)})
                out.push_back(std::abs(c) < 1e-12 ? 0.0 : c);
        return out;
    }
    std::vector<MatrixStruct*> matrices_;
};

// The kinds of graphic these tests admit to picking; a case takes one away with & ~ to see that it
// is then passed over.
constexpr int kAll = PICK_SEGMENTS | PICK_ARCS | PICK_TEXT | PICK_BLOCKS;

// One graphic measured from a view point: distance, closest point (view), part hit (world) and the
// graphic hit.
TEST_F(PickingTest, MeasuresOneGraphicInTheViewPlane) {
    struct Case {
        const char* name;
        // Builds the graphic to measure and stores in hit the one expected to be reported. The two
        // differ for a group and an insert, where the answer is the child inside and not the
        // container.
        std::function<GraphicStruct*(GraphicStruct*& hit)> make;
        bool rotated;
        Pt point;
        int flags;
        double distance; // the limit 1e11 when nothing is measured
        Pt closest;
        std::vector<double> part; // x, y of the part's vertices; empty for an arc
    };
    // The turned cases show which results are in view coordinates. The line to (10, 0) becomes one
    // to (0, 10) in the view, so from (3, 5) the distance is 3 and the closest point (0, 5), while
    // the part stays (0, 0) to (10, 0) in the world. The circle's centre goes to (0, 10): from (0,
    // 4) that is 6 away, less the radius 5 gives 1.
    const std::vector<Case> cases = {
        {"line", [&](GraphicStruct*& hit) { return hit = Poly({{0, 0}, {10, 0}}); }, false, {5, 3}, kAll, 3, {5, 0},
         {0, 0, 10, 0}},
        {"line in a turned view", [&](GraphicStruct*& hit) { return hit = Poly({{0, 0}, {10, 0}}); }, true, {3, 5},
         kAll, 3, {0, 5}, {0, 0, 10, 0}},
        {"closing segment", [&](GraphicStruct*& hit) { return hit = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true); },
         false, {-2, 5}, kAll, 2, {0, 5}, {0, 10, 0, 0}},
        {"circle", [&](GraphicStruct*& hit) { return hit = Circle(0, 0, 5); }, false, {10, 0}, kAll, 5, {5, 0}, {}},
        {"circle in a turned view", [&](GraphicStruct*& hit) { return hit = Circle(10, 0, 5); }, true, {0, 4}, kAll, 1,
         {0, 5}, {}},
        {"arcs not admitted", [&](GraphicStruct*& hit) { return hit = Circle(0, 0, 5); }, false, {10, 0},
         PICK_SEGMENTS, 1e11, {}, {}},
        {"inside a text's frame", [&](GraphicStruct*& hit) { return hit = Text(0, 0, 4, 1); }, false, {2, 0.5}, kAll, 0,
         {2, 0.5}, {0, 0, 4, 0}},
        {"beside a text's frame", [&](GraphicStruct*& hit) { return hit = Text(0, 0, 4, 1); }, false, {2, 3}, kAll, 2,
         {2, 1}, {4, 1, 0, 1}},
        {"group's child through the group's matrix",
         [&](GraphicStruct*& hit) {
             // The group lifts the line to y = 5, so the point (5, 8) is 3 away, and the part
             // comes back already moved into the world as (0, 5) to (10, 5).
             GraphicStruct* group = Group(nullptr, 0, 5);
             hit = Poly({{0, 0}, {10, 0}}, false, group);
             return group;
         },
         false, {5, 8}, kAll, 3, {5, 5}, {0, 5, 10, 5}},
        {"block contents",
         [&](GraphicStruct*& hit) {
             return Insert("Door", 20, 0, [&](GraphicStruct* block) { hit = Poly({{0, 0}, {1, 0}}, false, block); });
         },
         false, {20.5, 1}, kAll, 1, {20.5, 0}, {20, 0, 21, 0}},
        {"block contents not admitted",
         [&](GraphicStruct*& hit) {
             // A block name of its own, because the cases run in one drawing and their blocks stay
             // in its table.
             return Insert("Window", 20, 0, [&](GraphicStruct* block) { hit = Poly({{0, 0}, {1, 0}}, false, block); });
         },
         false, {20.5, 1}, kAll & ~PICK_BLOCKS, 1e11, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicStruct* hit = nullptr;
        GraphicStruct* g = c.make(hit);
        // Placed under the model root for the measurement and deleted from it at the end of the
        // round, so that no case leaves a graphic behind for the next.
        GraphicAdd(Root(), g);
        VertexStruct* point = VertexNewEx(c.point.x, c.point.y, 0);
        VertexStruct* closest = VertexNewEx(0, 0, 0);
        // An empty polyline to be filled with the piece that was hit; what it holds afterwards
        // depends on the graphic, as checked below.
        GraphicStruct* part = NewGraphic(11);
        LONG hitHandle = 0;
        const MatrixStruct* view = c.rotated ? QuarterTurn() : nullptr;
        ViewportStruct* vp = ViewportNewEx();
        // The null second argument means no walk: this one graphic is measured, along with what it
        // contains. The limit 1e11 is also the answer when nothing admitted is found, so a case
        // expects exactly that value for a miss.
        const double d = GraphicGetDistanceEx(g, nullptr, point, view, closest, part, &hitHandle, 1e11, c.flags, 0, 0, vp);
        EXPECT_NEAR(d, c.distance, 1e-9);
        // The closest point, the part and the hit are checked only after a real measurement; on a
        // miss the distance alone is compared.
        if (c.distance < 1e11) {
            EXPECT_NEAR(VertexGetX(closest), c.closest.x, 1e-9);
            EXPECT_NEAR(VertexGetY(closest), c.closest.y, 1e-9);
            // The hit comes back as a LONG and has to be turned into a pointer again before it can
            // be compared.
            EXPECT_EQ(I4ToHostHandle(hitHandle), hit);
            if (c.part.empty()) {
                // A hit on a circle turns the part from the polyline it was made as into an arc,
                // so there are no segment ends to compare.
                EXPECT_EQ(GraphicRecKind(part), GRAPHIC_KIND_ARC);
            } else {
                const std::vector<double> got = Coords(part);
                // The sizes must agree first, because the loop below indexes both lists with the
                // same counter.
                ASSERT_EQ(got.size(), c.part.size());
                for (size_t i = 0; i < got.size(); ++i)
                    EXPECT_NEAR(got[i], c.part[i], 1e-9) << i;
            }
        }
        ViewportDispose(&vp);
        GraphicDispose(&part);
        VertexDispose(&closest);
        VertexDispose(&point);
        GraphicDelete(Root(), g);
    }
}

// Without a view matrix, viewport or cursor, one graphic is measured in space as before.
TEST_F(PickingTest, WithoutPickingArgumentsTheIndexIsTheSegment) {
    GraphicStruct* g = Poly({{0, 0}, {10, 0}, {10, 10}});
    VertexStruct* point = VertexNewEx(12, 5, 0);
    VertexStruct* closest = VertexNewEx(0, 0, 0);
    LONG index = -1;
    // The segment from (10, 0) to (10, 10) is nearest to (12, 5): index 1, counted from 0, at
    // distance 2. Starting index at -1 shows that the call wrote it.
    EXPECT_DOUBLE_EQ(GraphicGetDistanceEx(g, 0, point, 0, closest, nullptr, &index, 1e11, 2303, 0, 1, 0), 2);
    EXPECT_EQ(index, 1);
    VertexDispose(&closest);
    VertexDispose(&point);
    GraphicDispose(&g);
}

// The walk answers, one call at a time, each shown graphic within the aperture, the deepest one hit,
// then a negative distance; groups and inserts' blocks are searched.
TEST_F(PickingTest, WalkVisitsTheGraphicsWithinTheAperture) {
    // The pick point is (5, 0.5). This line at y = 0 is 0.5 away, and b at y = 2 is 1.5 away. The
    // circle, radius 0.5 about (5, -1.5), has its top at y = -1, also 1.5 away.
    GraphicStruct* a = Poly({{0, 0}, {10, 0}}, false, Root());
    GraphicStruct* group = Group(Root(), 0, 2);
    GraphicStruct* b = Poly({{0, 0}, {10, 0}}, false, group); // at y = 2 in the world
    GraphicStruct* inBlock = nullptr;
    GraphicStruct* insert =
        Insert("Tree", 5, -1.5, [&](GraphicStruct* block) { inBlock = Circle(0, 0, 0.5, block); }, Root());
    // It runs straight through the pick point, at distance 0, so it would be in every answer if
    // its layer were not off.
    GraphicStruct* hidden = Poly({{0, 0.5}, {10, 0.5}}, false, Root());
    GraphicSetLayer(hidden, LayerNew(d_, "Off", 0, 0, 0, 0, 0));
    Poly({{0, 50}, {10, 50}}, false, Root()); // far away
    struct Case {
        double aperture;
        int flags;
        // Expected in the order in which the graphics were put under the root, not by distance.
        std::vector<GraphicStruct*> hits;
        std::vector<double> distances;
    };
    const std::vector<Case> cases = {
        {0.6, kAll, {a}, {0.5}},
        {1.6, kAll, {a, b, inBlock}, {0.5, 1.5, 1.5}},
        {1.6, kAll & ~PICK_BLOCKS, {a, b}, {0.5, 1.5}},
        {1.6, kAll & ~PICK_SEGMENTS, {inBlock}, {1.5}},
    };
    VertexStruct* point = VertexNewEx(5, 0.5, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aperture);
        // The cursor must be 0 before the first call; the walk then keeps its place in it from one
        // call to the next.
        HostPosition walk = 0;
        std::vector<GraphicStruct*> hits, tops;
        std::vector<double> distances;
        // The limit of ten calls keeps a walk that does not end from hanging the test; the cursor
        // would then still be set and the check after the loop fails.
        for (int guard = 0; guard < 10; ++guard) {
            LONG hit = 0;
            const double d = GraphicGetDistanceEx(Root(), &walk, point, nullptr, nullptr, nullptr, &hit, c.aperture,
                                                  c.flags, 0, 0, nullptr);
            if (d < 0) break;
            hits.push_back(static_cast<GraphicStruct*>(I4ToHostHandle(hit)));
            // Read before the next call, while the cursor still stands on this hit; the call that
            // ends the walk frees it.
            tops.push_back(GraphicDistanceWalkTop(&walk));
            distances.push_back(d);
        }
        EXPECT_EQ(walk, 0) << "the cursor is freed at the end";
        EXPECT_EQ(hits, c.hits);
        // For a and b the holder is a itself and the group. The remaining hit is the circle in the
        // block, and its holder is the insert.
        for (size_t i = 0; i < hits.size(); ++i) // the graphic of the root that holds each
            EXPECT_EQ(tops[i], hits[i] == a ? a : hits[i] == b ? group : insert);
        ASSERT_EQ(distances.size(), c.distances.size());
        for (size_t i = 0; i < distances.size(); ++i)
            EXPECT_NEAR(distances[i], c.distances[i], 1e-9);
    }
    // A walk given up early frees its cursor.
    HostPosition walk = 0;
    // With an aperture of 5 there is something to hit, so the walk stops midway and leaves its
    // cursor set. No hit handle is asked for here, which is allowed.
    EXPECT_GE(GraphicGetDistanceEx(Root(), &walk, point, nullptr, nullptr, nullptr, nullptr, 5, kAll, 0, 0, nullptr),
              0);
    EXPECT_NE(walk, 0);
    GraphicDistanceWalkEnd(&walk);
    EXPECT_EQ(walk, 0);
    // A null root ends the walk at the first call, with the same negative answer as a finished
    // one.
    EXPECT_LT(GraphicGetDistanceEx(nullptr, &walk, point, nullptr, nullptr, nullptr, nullptr, 5, kAll, 0, 0, nullptr),
              0);
    VertexDispose(&point);
}

TEST_F(PickingTest, InPolylineWhollyInsideOrCrossing) {
    // A 10 by 10 square, closed by repeating its first point instead of setting the closed flag.
    // It stays free, outside the root, and is disposed of at the end.
    GraphicStruct* rect = Poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    struct Case {
        const char* name;
        std::function<GraphicStruct*()> make;
        bool rotated;
        int insideOnly, crossing; // the answers with insideOnly 1 and 0
    };
    // Turned cases: (2, -8) and (8, -2) go to (8, 2) and (2, 8), inside the square, while (2, 2)
    // goes to (-2, 2), outside. The circle of radius 20 surrounds the square without touching it
    // and counts neither as inside nor as crossing. A line on a layer that is off still counts,
    // since this test looks at geometry alone, and an empty group answers 0 both ways.
    const std::vector<Case> cases = {
        {"line inside", [&] { return Poly({{2, 2}, {8, 8}}); }, false, 1, 1},
        {"line crossing", [&] { return Poly({{5, 5}, {15, 5}}); }, false, 0, 1},
        {"line through", [&] { return Poly({{-5, 5}, {15, 5}}); }, false, 0, 1},
        {"line outside", [&] { return Poly({{20, 20}, {30, 30}}); }, false, 0, 0},
        {"line inside a turned view", [&] { return Poly({{2, -8}, {8, -2}}); }, true, 1, 1},
        {"line outside a turned view", [&] { return Poly({{2, 2}, {8, 8}}); }, true, 0, 0},
        {"circle inside", [&] { return Circle(5, 5, 2); }, false, 1, 1},
        {"circle crossing", [&] { return Circle(10, 5, 2); }, false, 0, 1},
        {"circle around", [&] { return Circle(5, 5, 20); }, false, 0, 0},
        {"text inside", [&] { return Text(1, 1, 4, 2); }, false, 1, 1},
        {"hidden line inside",
         [&] {
             GraphicStruct* g = Poly({{2, 2}, {8, 8}});
             GraphicSetLayer(g, LayerNew(d_, "Off", 0, 0, 0, 0, 0));
             return g;
         },
         false, 1, 1},
        {"group half inside",
         [&] {
             // One child lies inside and the other near x = 21, so the group as a whole is not
             // inside, but one child is enough for the crossing answer.
             GraphicStruct* g = Group(nullptr, 0, 0);
             Poly({{1, 1}, {2, 2}}, false, g);
             Poly({{21, 1}, {22, 2}}, false, g);
             return g;
         },
         false, 0, 1},
        {"empty group", [&] { return Group(nullptr, 0, 0); }, false, 0, 0},
        {"insert inside",
         [&] { return Insert("Chair", 4, 4, [&](GraphicStruct* block) { Poly({{0, 0}, {1, 1}}, false, block); }); },
         false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicStruct* g = c.make();
        GraphicAdd(Root(), g);
        const MatrixStruct* view = c.rotated ? QuarterTurn() : nullptr;
        // The third argument chooses the question: 1 asks for wholly inside, 0 is also content
        // with a part inside or a crossing. The same graphic is asked both ways.
        EXPECT_EQ(GraphicInPolyline(g, rect, 1, view, 0), c.insideOnly);
        EXPECT_EQ(GraphicInPolyline(g, rect, 0, view, 0), c.crossing);
        GraphicDelete(Root(), g);
    }
    GraphicDispose(&rect);
}

TEST_F(PickingTest, SelectableWhenShown) {
    GraphicStruct* shown = Poly({{0, 0}, {1, 1}}, false, Root());
    GraphicStruct* offLayer = Poly({{0, 0}, {1, 1}}, false, Root());
    GraphicSetLayer(offLayer, LayerNew(d_, "Off", 0, 0, 0, 0, 0));
    GraphicStruct* invisible = Poly({{0, 0}, {1, 1}}, false, Root());
    // Clears the visible bit and leaves the other flags, so that this graphic differs from the
    // shown one in nothing else. Its layer is not the one that is off, which separates the two
    // reasons for a refusal.
    GraphicRecSetFlags(invisible, GraphicRecFlags(invisible) & ~DWORD(GRAPHIC_FLAG_VISIBLE));
    EXPECT_EQ(GraphicIsSelectable(shown, nullptr), 1);
    EXPECT_EQ(GraphicIsSelectable(offLayer, nullptr), 0);
    EXPECT_EQ(GraphicIsSelectable(invisible, nullptr), 0);
    EXPECT_EQ(GraphicIsSelectable(nullptr, nullptr), 0);
}

TEST_F(PickingTest, ViewportMeasures) {
    ViewportStruct* vp = ViewportNewEx();
    // Before a rectangle and extents are set there is no scale to apply, and the distance comes
    // back unchanged.
    EXPECT_DOUBLE_EQ(ViewportDistanceWtoE(vp, 10, 88), 10) << "nothing mapped";
    const RECT rect{0, 0, 200, 100};
    ViewportSetRect(vp, &rect);
    // Both axes give the same scale, 200 / 20 = 100 / 10 = 10 pixels a unit, so ten pixels measure
    // 1 whichever axis is used.
    ViewportSetExtentsEx(vp, 0, 0, 0, 20, 10, 0, VIEWPORT_EXTENTS_MODEL);
    EXPECT_DOUBLE_EQ(ViewportDistanceWtoE(vp, 10, 88), 1); // ten pixels a unit
    EXPECT_EQ(ViewportIsPerspective(vp), 0);
    ViewportSetCamera(vp, CameraNewEx());
    // Having a camera is not enough: a new one does not make the view a perspective until it is
    // given an angle.
    EXPECT_EQ(ViewportIsPerspective(vp), 0);
    CameraSetAngle(ViewportGetCamera(vp), 0.5);
    EXPECT_EQ(ViewportIsPerspective(vp), 1);
    VertexStruct* v = VertexNewEx(1, 2, 3);
    ViewportNormalizeVertexProjection(vp, v);
    // The projection drops the depth, 3 to 0, and leaves x as it was.
    EXPECT_EQ(VertexGetZ(v), 0);
    EXPECT_EQ(VertexGetX(v), 1);
    VertexDispose(&v);
    ViewportDispose(&vp);
}

TEST_F(PickingTest, ViewportListGrowsAndShrinks) {
    // Collects the list with a cursor of its own, so it can be called at different stages without
    // disturbing another walk.
    auto walk = [&] {
        std::vector<ViewportStruct*> out;
        HostPosition pos = 0;
        for (ViewportStruct* vp = DrawingViewportFirst(d_, &pos); vp; vp = DrawingViewportNext(d_, &pos))
            out.push_back(vp);
        return out;
    };
    // The drawing may already have viewports, so the later counts are taken relative to this one.
    const LONG before = DrawingViewportCount(d_);
    EXPECT_EQ(size_t(before), walk().size());
    ViewportStruct* added[3] = {ViewportNewEx(), ViewportNewEx(), ViewportNewEx()};
    for (ViewportStruct* vp : added)
        ASSERT_EQ(DrawingViewportAdd(d_, vp), 1);
    EXPECT_EQ(DrawingViewportAdd(d_, added[0]), 0) << "once only";
    EXPECT_EQ(DrawingViewportCount(d_), before + 3);
    EXPECT_EQ(ViewportGetDrawing(added[1]), d_);
    // A viewport disposed of during a walk leaves it; the walk goes on safely.
    HostPosition pos = 0;
    ViewportStruct* vp = DrawingViewportFirst(d_, &pos);
    while (vp && vp != added[1])
        vp = DrawingViewportNext(d_, &pos);
    ASSERT_EQ(vp, added[1]);
    // ViewportDispose clears the pointer it is given, here the local one. The entry added[2] keeps
    // its old value and must not be used from here on.
    ViewportStruct* gone = added[2];
    ViewportDispose(&gone);
    // The walk stands on added[1], and the viewport just disposed of was next. The answer is null,
    // so the cursor must not hand out the one that is gone.
    EXPECT_EQ(DrawingViewportNext(d_, &pos), nullptr);
    EXPECT_EQ(DrawingViewportCount(d_), before + 2);
    ViewportDispose(&added[0]);
    std::vector<ViewportStruct*> left = walk();
    EXPECT_EQ(left.size(), size_t(before + 1));
    // Of the three added, the first and third are gone, so the second is now the last in the list.
    EXPECT_EQ(left.back(), added[1]);
    // A copy is free and has the settings.
    ViewportSetExtentsEx(added[1], 1, 2, 0, 3, 4, 0, VIEWPORT_EXTENTS_MODEL);
    // Changing the extents first shows that the copy takes the current settings and not those of a
    // new viewport.
    ViewportStruct* copy = ViewportCopy(added[1]);
    EXPECT_EQ(ExtentsGetX1(ViewportGetExtents(copy)), 1);
    EXPECT_EQ(ExtentsGetY2(ViewportGetExtents(copy)), 4);
    // The count has not changed, so the copy did not join the drawing's list and has to be
    // disposed of here.
    EXPECT_EQ(DrawingViewportCount(d_), before + 1);
    ViewportDispose(&copy);
    EXPECT_EQ(ViewportCopy(nullptr), nullptr);
}

TEST_F(PickingTest, NamedViewsHoldACopyOfTheViewport) {
    // The views live in an ordinary named table of the drawing, so both ways of asking must give
    // the same handle.
    EXPECT_EQ(DrawingGetTable(d_, "_Views_"), ViewGetHandle(d_));
    ViewportStruct* vp = ViewportNewEx();
    ExtentsSet(ViewportGetExtents(vp), 0, 0, 0, 100, 50, 0);
    const TableEntry id = ViewNew(d_, "Plan", vp);
    ASSERT_NE(id, 0);
    ViewportDispose(&vp); // the view keeps its own
    ViewportStruct* kept = ViewGetViewport(d_, id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(ExtentsGetX2(ViewportGetExtents(kept)), 100);
    EXPECT_EQ(ExtentsGetY2(ViewportGetExtents(kept)), 50);
    // Entry 0 means that no view was made: the name is empty, missing or already taken.
    EXPECT_EQ(ViewNew(d_, "", nullptr), 0);
    EXPECT_EQ(ViewNew(d_, nullptr, nullptr), 0);
    EXPECT_EQ(ViewNew(d_, "Plan", nullptr), 0) << "a name in use";
}

} // namespace
