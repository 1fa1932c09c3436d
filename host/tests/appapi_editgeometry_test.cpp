// The geometry of edited graphics (appapi), basis frames and viewport copies for one draw (coredb), the
// surface object (geomlib) and the node-edit entities (entityext).
#include "coredb_fixture.h"

#include "appapi.h"
#include "coredb/redraw.h"
#include "entityext.h"
#include "geomlib/surface.h"

#include <cmath>

namespace {

struct V {
    double x, y, z;
};

// The caller owns the vertex and must dispose of it.
VertexStruct* New(V v) {
    return VertexNewEx(v.x, v.y, v.z);
}

// The closed flag and a repeated first point are independent: the flag comes from the argument,
// and a repeat must be listed among the points. The caller owns the graphic until it is added to a
// parent.
GraphicStruct* Polyline(std::initializer_list<V> points, bool closed) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    for (const V& p : points) {
        VertexStruct* v = New(p);
        GraphicVertexAdd(g, v);
        // The local vertex is disposed of at once, so later access to the graphic's points goes
        // through GraphicVertexAt.
        VertexDispose(&v);
    }
    if (closed) GraphicRecSetClosed(g, GRAPHIC_CLOSED);
    return g;
}

} // namespace

TEST(EditGeometry, DirectionsAndDistancesFromALine) {
    struct Row {
        V from, to;
        bool found;
        V unit;
    };
    // The direction is scaled to length 1: (3, 4, 0) has length 5 and gives (0.6, 0.8, 0). Points
    // that coincide, or lie only about 1e-14 apart, have no direction and give null instead of a
    // division by almost nothing.
    for (const Row& r : {Row{{1, 0, 0}, {0, 0, 0}, true, {-1, 0, 0}}, Row{{0, 0, 0}, {3, 4, 0}, true, {0.6, 0.8, 0}},
                         Row{{2, 2, 2}, {2, 2, 2}, false, {}}, Row{{1, 1, 1}, {1, 1, 1 + 1e-14}, false, {}}}) {
        VertexStruct* a = New(r.from);
        VertexStruct* b = New(r.to);
        VertexStruct* u = VectorGetDirection(a, b);
        ASSERT_EQ(u != nullptr, r.found);
        if (u) {
            EXPECT_NEAR(VertexGetX(u), r.unit.x, 1e-15);
            EXPECT_NEAR(VertexGetY(u), r.unit.y, 1e-15);
            EXPECT_NEAR(VertexGetZ(u), r.unit.z, 1e-15);
        }
        // Also runs for the rows without a direction, where u is null.
        VertexDispose(&u), VertexDispose(&a), VertexDispose(&b);
    }
    EXPECT_EQ(VectorGetDirection(nullptr, nullptr), nullptr);

    struct Projection {
        V a, b, p;
        double distance;
        V foot;
    };
    // The distance has no sign: a point 3 below the line gives 3. In the last row a and b
    // coincide, so the distance is measured to that point, with (3, 4) giving 5, and the foot is
    // the point itself.
    for (const Projection& r : {Projection{{0, 0, 0}, {4, 0, 0}, {1, -3, 0}, 3, {1, 0, 0}},
                                Projection{{0, 0, 0}, {4, 0, 0}, {9, 2, 0}, 2, {9, 0, 0}}, // beyond b: the line
                                Projection{{1, 1, 0}, {1, 1, 0}, {4, 5, 0}, 5, {1, 1, 0}}}) {
        VertexStruct* a = New(r.a);
        VertexStruct* b = New(r.b);
        VertexStruct* p = New(r.p);
        VertexStruct foot{};
        EXPECT_NEAR(GetProjection(a, b, p, &foot), r.distance, 1e-12);
        EXPECT_NEAR(foot.x, r.foot.x, 1e-12);
        EXPECT_NEAR(foot.y, r.foot.y, 1e-12);
        // The foot is optional; the distance must not depend on it.
        EXPECT_NEAR(GetProjection(a, b, p, nullptr), r.distance, 1e-12);
        VertexDispose(&a), VertexDispose(&b), VertexDispose(&p);
    }
    EXPECT_EQ(GetProjection(nullptr, nullptr, nullptr, nullptr), 0.0);
}

TEST(EditGeometry, APlaneViewLooksAlongZ) {
    EXPECT_TRUE(IsPlaneView(nullptr));
    MatrixStruct* m = MatrixRotateZEx(nullptr, 0.7);
    EXPECT_TRUE(IsPlaneView(m)); // turned about z
    // A tilt of 0.1 about x is enough to turn the view away from z.
    MatrixStruct* tilted = MatrixRotateXEx(m, 0.1);
    EXPECT_FALSE(IsPlaneView(tilted));
    // In doubles the sine of M_PI is about 1.2e-16 rather than 0, so the check has to put up with
    // rounding of that size.
    MatrixStruct* flipped = MatrixRotateXEx(nullptr, M_PI); // from below
    EXPECT_TRUE(IsPlaneView(flipped));
    MatrixStruct* flat = MatrixNewEx();
    MatrixSetElement(flat, 2, 2, 0.0); // z drops out: no view along it
    EXPECT_FALSE(IsPlaneView(flat));
    MatrixDispose(&m), MatrixDispose(&tilted), MatrixDispose(&flipped), MatrixDispose(&flat);
}

TEST_F(DrawingTest, AClosedOutlineExtrudesToASurfaceWithSidesAndCaps) {
    // Five points for four corners. Each corner gives a bottom and a top vertex, 8 in all, and the
    // four sides plus two caps make 6 facets.
    GraphicStruct* square = Polyline({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {0, 0, 1}}, true);
    GraphicStruct* surface = MakeExtrudeSurface(d_, square, 0, 3.0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(GraphicRecKind(surface), GRAPHIC_KIND_SURFACE);
    EXPECT_EQ(GraphicGetDrawing(surface), d_);
    EXPECT_EQ(SurfaceVertexCount(surface), 8); // the repeated corner dropped
    EXPECT_EQ(SurfaceFacetCount(surface), 6);
    HostPosition pos = 0;
    std::vector<std::vector<int>> facets;
    for (FacetStruct* f = SurfaceFacetFirst(surface, &pos); f; f = SurfaceFacetNext(surface, &pos)) {
        int corners[8];
        const int n = FacetGetIndexes(f, corners, 8);
        facets.emplace_back(corners, corners + n);
    }
    // Bottom corners are 0 to 3 and the top ones 4 to 7, each 4 above its partner. Side i is i, i
    // + 1, i + 5, i + 4, and the last side wraps round to 3, 0, 4, 7.
    EXPECT_EQ(facets[0], (std::vector<int>{0, 1, 5, 4}));
    EXPECT_EQ(facets[3], (std::vector<int>{3, 0, 4, 7}));
    EXPECT_EQ(facets[4], (std::vector<int>{3, 2, 1, 0})); // the bottom, turned away
    EXPECT_EQ(facets[5], (std::vector<int>{4, 5, 6, 7}));
    // Vertex 6 is the top of corner 2: the outline's z of 1 plus the height of 3.
    EXPECT_EQ(VertexGetZ(GraphicVertexAt(surface, 6)), 4.0);
    GraphicDispose(&surface);
    // Refused: an open outline, a height of 0 or none, fewer than three corners, no outline.
    GraphicStruct* open = Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false);
    // Three points, but the last repeats the first, so only two corners remain.
    GraphicStruct* two = Polyline({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, true);
    EXPECT_EQ(MakeExtrudeSurface(d_, open, 0, 1.0), nullptr);
    EXPECT_EQ(MakeExtrudeSurface(d_, two, 0, 1.0), nullptr);
    EXPECT_EQ(MakeExtrudeSurface(d_, square, 0, 0.0), nullptr);
    // NAN is not equal to 0 and fails every ordering test, so a plain comparison with 0 would let
    // it through.
    EXPECT_EQ(MakeExtrudeSurface(d_, square, 0, NAN), nullptr);
    EXPECT_EQ(MakeExtrudeSurface(d_, nullptr, 0, 1.0), nullptr);
    // The outline stays the test's own after extruding, so it is disposed of separately from the
    // surface.
    GraphicDispose(&open), GraphicDispose(&two), GraphicDispose(&square);
}

TEST_F(DrawingTest, TheSurfaceObjectOfASurfaceGraphic) {
    // Closed by the flag alone, without a repeated first point, which extrudes as well.
    GraphicStruct* square = Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    GraphicStruct* surface = MakeExtrudeSurface(d_, square, 0, 1.0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(G3Surface::Of(square), nullptr);
    G3Surface* object = G3Surface::Of(surface);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Graphic(), surface);
    EXPECT_EQ(object->GetFlags(), 0u);
    object->SetFlags(G3SURFACE_FLAG_CHECKED | 0x2);
    // Asks for the object again, so the flags must last beyond the first pointer.
    EXPECT_EQ(G3Surface::Of(surface)->GetFlags(), G3SURFACE_FLAG_CHECKED | 0x2);
    // Cleared first, so that the 1 checked below can only come from Update.
    GraphicSetDirty(surface, 0);
    EXPECT_NE(object->Update(1002), 0);
    EXPECT_EQ(GraphicGetDirty(surface), 1);
    GraphicDispose(&surface), GraphicDispose(&square);
}

TEST(EditGeometry, AnArrowMarkPlacedByItsBasis) {
    VertexStruct* origin = New({5, 0, 2});
    VertexStruct* onX = New({6, 0, 2});
    VertexStruct* above = New({5, 0, 3});
    // The first point is the origin, the second fixes local x and the third local y. Rows 0 and 1
    // of the matrix hold those axes and row 3 holds the origin, which is why element (3, 0) is 5.
    MatrixStruct* basis = MatrixBasisTo(origin, onX, above);
    // Local x to world x, local y to world z.
    EXPECT_NEAR(MatrixGetElement(basis, 0, 0), 1.0, 1e-15);
    EXPECT_NEAR(MatrixGetElement(basis, 1, 2), 1.0, 1e-15);
    EXPECT_NEAR(MatrixGetElement(basis, 3, 0), 5.0, 1e-15);
    // Starts with one point far from the arrow; it must be gone afterwards, or the count of 7 and
    // the extents would be wrong.
    GraphicStruct* shape = Polyline({{9, 9, 9}}, false);
    MatrixStruct* lift = MatrixOffsetEx(nullptr, onX); // then moved by (6, 0, 2)
    ASSERT_EQ(UpdateArrowMark(nullptr, lift, basis, shape, origin, 1.0, 3.0), 1);
    EXPECT_NE(GraphicRecClosed(shape) & GRAPHIC_CLOSED, 0);
    ASSERT_EQ(GraphicVertexCount(shape), 7);
    double lowZ = HUGE_VAL, highZ = -HUGE_VAL, lowX = HUGE_VAL, highX = -HUGE_VAL;
    // The basis spans world x and z, so all seven points keep y at 0, and the length is measured
    // along z and the width along x.
    for (LONG i = 0; i < 7; ++i) {
        const VertexStruct* v = GraphicVertexAt(shape, i);
        EXPECT_NEAR(VertexGetY(v), 0.0, 1e-12);
        lowZ = std::min(lowZ, v->z), highZ = std::max(highZ, v->z);
        lowX = std::min(lowX, v->x), highX = std::max(highX, v->x);
    }
    EXPECT_NEAR(lowZ, 2 + 2 - 1.5, 1e-12); // 3 long about the position, raised by 2
    // The length of 3 is centred on the raised position at z 4, so the arrow runs from 2.5 to 5.5.
    EXPECT_NEAR(highZ, 2 + 2 + 1.5, 1e-12);
    EXPECT_NEAR(highX - lowX, 1.0, 1e-12); // the head is the width
    EXPECT_NEAR(VertexGetZ(GraphicVertexAt(shape, 4)), highZ, 1e-12); // the tip
    // Refused: no shape, no position, sizes that are not positive; the shape stays.
    EXPECT_EQ(UpdateArrowMark(nullptr, nullptr, basis, nullptr, origin, 1, 3), 0);
    EXPECT_EQ(UpdateArrowMark(nullptr, nullptr, basis, shape, nullptr, 1, 3), 0);
    EXPECT_EQ(UpdateArrowMark(nullptr, nullptr, basis, shape, origin, 0, 3), 0);
    EXPECT_EQ(UpdateArrowMark(nullptr, nullptr, basis, shape, origin, 1, -3), 0);
    EXPECT_EQ(GraphicVertexCount(shape), 7);
    GraphicDispose(&shape);
    MatrixDispose(&lift), MatrixDispose(&basis);
    VertexDispose(&origin), VertexDispose(&onX), VertexDispose(&above);
}

TEST_F(DrawingTest, AViewportCopyForOneDrawDrawsOnTheSameDeviceAndGoesWithItsBlock) {
    ViewportStruct* vp = ViewportNewEx();
    ViewportSetDrawing(vp, d_);
    const RECT rect{1, 2, 30, 40};
    ViewportSetRect(vp, &rect);
    ViewportSetSpaceMode(vp, VIEWPORT_SPACE_PAPER);
    ViewportSetMultiView(vp, 1);
    ViewportSetMatrix(vp, MatrixRotateZEx(nullptr, 0.5));
    RedrawIndexStruct* index = RedrawIndexNew();
    ViewportSetRedrawIndex(vp, index);
    // Counted after the viewport, its matrix and the index exist, so the difference shows only
    // what the copy allocates.
    const size_t blocks = HostBlockCount();
    ViewportStruct* copy = ViewportNewDrawCopy(vp);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(HostBlockCount(), blocks + 1);
    RECT got{};
    ViewportGetRect(copy, &got);
    EXPECT_EQ(got.right, 30);
    EXPECT_EQ(ViewportGetDrawing(copy), d_);
    EXPECT_TRUE(MatrixEqual(ViewportGetMatrix(copy), ViewportGetMatrix(vp)));
    // Equal in value but a different pointer: the copy has a matrix of its own.
    EXPECT_NE(ViewportGetMatrix(copy), ViewportGetMatrix(vp));
    EXPECT_EQ(ViewportIsMultiView(copy), 1);
    EXPECT_EQ(ViewportGetSpaceMode(copy), VIEWPORT_SPACE_MODEL); // the paper bit gone
    ViewportDisposeDrawCopy(&copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(HostBlockCount(), blocks);
    EXPECT_EQ(ViewportNewDrawCopy(nullptr), nullptr);
    // The first disposal set copy to null, so this one has nothing to free and must leave the
    // count alone.
    ViewportDisposeDrawCopy(&copy);
    // The index is detached before it is disposed of, so the viewport does not keep a pointer to a
    // dead one.
    ViewportSetRedrawIndex(vp, nullptr);
    RedrawIndexDispose(&index);
    ViewportDispose(&vp);
}

TEST_F(DrawingTest, EditEntitiesCountTheirReferencesAndDragTheirHandles) {
    // Other entities may already exist, so later checks compare against this number.
    const LONG before = HostEditEntityCount();
    GraphicStruct* g = Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
    GraphicAdd(DrawingGetModelRoot(d_), g);
    // Vertices 0 and 2 get the flags and vertex 1 does not, which leaves two handles; handle 1
    // therefore belongs to vertex 2.
    VertexSetFlags(GraphicVertexAt(g, 0), VERTEX_FLAG_DRAWN | 0x80); // editable: a handle each
    VertexSetFlags(GraphicVertexAt(g, 2), VERTEX_FLAG_DRAWN | 0x80);
    auto* entity = new CEEGraphicPolyline;
    // A new entity starts at a count of 0, so this call takes the first reference and the single
    // Release at the end destroys it.
    EXPECT_EQ(entity->AddRef(), 1u);
    // Here 0 means success and 1 refusal, the reverse of many calls in these tests.
    EXPECT_EQ(entity->Init(nullptr), 1);
    ASSERT_EQ(entity->Init(g), 0);
    ASSERT_EQ(entity->BuildInternalEEs(), 0);
    ASSERT_EQ(entity->InternalEEs().Count(), 2u);
    // Three more: the polyline's entity and its two handles.
    EXPECT_EQ(HostEditEntityCount(), before + 3);
    auto* handle = static_cast<CEEVertex*>(entity->InternalEEs().At(1));
    EXPECT_EQ(handle->GetSourceVertex(), GraphicVertexAt(g, 2));
    EXPECT_EQ(handle->GetEEType(), EE_TYPE_POINT);
    // Only handles of the filter's classes are walked.
    CEECIterator vertices(entity->InternalEEs(), EE_CLASS_VERTEX);
    EXPECT_EQ(vertices.First(), entity->InternalEEs().At(0));
    EXPECT_EQ(vertices.Next(), handle);
    EXPECT_EQ(vertices.Next(), nullptr);
    CEECIterator others(entity->InternalEEs(), EE_CLASS_OTHER);
    EXPECT_EQ(others.First(), nullptr);
    // A drag moves the selected handle's vertex from where the drag began, each step anew.
    handle->SetSelected(TRUE);
    entity->DragBegin(2, 0, 0);
    VertexStruct offset{};
    // Offsets count from where the drag began and do not add up: after 1 and then 3 the vertex is
    // at y 3, not 4.
    VertexSet(&offset, 0, 1, 0);
    EXPECT_EQ(entity->Drag(&offset), 1);
    VertexSet(&offset, 0, 3, 0);
    EXPECT_EQ(entity->Drag(&offset), 1);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(g, 2)), 3.0);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(g, 0)), 0.0);
    EXPECT_EQ(GraphicGetDirty(g), 1);
    entity->DragEnd();
    EXPECT_FALSE(handle->IsDragging());
    // Local and drawing coordinates through the graphic's matrix.
    MatrixStruct* moved = MatrixOffsetEx(nullptr, GraphicVertexAt(g, 1));
    GraphicSetMatrix(g, moved);
    VertexStruct p{};
    VertexSet(&p, 5, 5, 5);
    entity->VertexWorldToLocal(&p);
    EXPECT_EQ(p.x, 4.0);
    entity->VertexLocalToWorld(&p);
    EXPECT_EQ(p.x, 5.0);
    MatrixDispose(&moved);
    EXPECT_EQ(entity->Release(), 0u);
    // Releasing the entity also took its handles, or the count would still be 2 higher.
    EXPECT_EQ(HostEditEntityCount(), before);
}

TEST_F(DrawingTest, ACosmeticChildOfAPlainGraphicStaysAnOrdinaryChild) {
    GraphicStruct* parent = Polyline({{0, 0, 0}}, false);
    GraphicStruct* child = Polyline({{0, 0, 0}}, false);
    // The flag is added to those the graphic already has. Under this parent it does not move the
    // child to the generated list, so the normal count is 1 and the generated count 0.
    GraphicRecSetFlags(child, GraphicRecFlags(child) | GRAPHIC_FLAG_COSMETIC);
    ASSERT_EQ(GraphicAdd(parent, child), child);
    EXPECT_EQ(GraphicCount(parent, 0, GRAPHIC_CHILD_NORMAL), 1);
    EXPECT_EQ(GraphicCount(parent, 0, GRAPHIC_CHILD_GENERATED), 0);
    // Once added, the child belongs to the parent, so only the parent is disposed of.
    GraphicDispose(&parent);
}
