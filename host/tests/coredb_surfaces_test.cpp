#include "coredb_fixture.h"

#include <vector>

namespace {

class SurfacesTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        surface_ = NewGraphic(GRAPHIC_KIND_SURFACE);
    }
    void TearDown() override {
        GraphicDispose(&surface_);
        DrawingTest::TearDown();
    }
    static std::vector<LONG> Corners(const FacetStruct* f) {
        std::vector<LONG> out;
        for (int i = 0;; ++i) {
            LONG v = FacetGetIndexVertex(f, i);
            if (v == FACET_INDEX_END) break;
            out.push_back(v);
        }
        return out;
    }
    GraphicStruct* surface_ = nullptr;
};

TEST_F(SurfacesTest, FacetIndicesEdgesAndTheEndMarker) {
    FacetStruct* f = FacetNewEx();
    EXPECT_EQ(FacetRecLinked(f), 0u);
    EXPECT_EQ(FacetGetIndexVertex(f, 0), FACET_INDEX_END);
    // Corner 1's edge (to corner 2) is invisible; five corners spill past the inline slots.
    const int five[] = {0, -(1 + 1), 2, 3, 4};
    ASSERT_TRUE(FacetSet(f, five, 5));
    EXPECT_EQ(Corners(f), (std::vector<LONG>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(FacetEdgeGetIsVisible(f, 0));
    EXPECT_FALSE(FacetEdgeGetIsVisible(f, 1));
    EXPECT_TRUE(FacetEdgeGetIsVisible(f, 4));
    EXPECT_FALSE(FacetEdgeGetIsVisible(f, 5));
    EXPECT_EQ(FacetGetIndexVertex(f, -1), FACET_INDEX_END);
    EXPECT_EQ(FacetGetIndexVertex(f, 5), FACET_INDEX_END);

    FacetStruct* copy = FacetCopy(f);
    const int three[] = {7, 8, 9};
    ASSERT_TRUE(FacetSet(f, three, 3));
    EXPECT_EQ(Corners(f), (std::vector<LONG>{7, 8, 9}));
    EXPECT_EQ(Corners(copy), (std::vector<LONG>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(FacetSet(f, nullptr, 2));
    EXPECT_FALSE(FacetSet(f, three, -1));
    FacetDispose(&f);
    FacetDispose(&copy);
    EXPECT_EQ(f, nullptr);
}

TEST_F(SurfacesTest, LinkedFacetsBelongToTheSurface) {
    for (int i = 0; i < 3; ++i)
        AddPoint(surface_, i, i * i, 0);
    EXPECT_EQ(SurfaceVertexCount(surface_), 3);
    FacetStruct* held = FacetNewEx();
    FacetStruct* stored = SurfaceFacetAdd(surface_, held);
    ASSERT_EQ(stored, held);
    EXPECT_NE(FacetRecLinked(stored), 0u);
    const int tri[] = {0, 1, 2};
    ASSERT_TRUE(FacetSet(stored, tri, 3));
    // A holder disposing a linked facet only forgets it.
    FacetDispose(&held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(SurfaceFacetAdd(surface_, stored), nullptr); // linked already
    EXPECT_EQ(SurfaceFacetCount(surface_, 0), 1);
    HostPosition pos = 0;
    FacetStruct* first = SurfaceFacetFirst(surface_, &pos);
    EXPECT_EQ(Corners(first), (std::vector<LONG>{0, 1, 2}));
    EXPECT_EQ(SurfaceFacetNext(surface_, &pos), nullptr);
    EXPECT_EQ(SurfaceFacetNext(surface_, &pos), nullptr);
    // A copy is free again.
    FacetStruct* copy = FacetCopy(first);
    EXPECT_EQ(FacetRecLinked(copy), 0u);
    FacetDispose(&copy);

    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(SurfaceFacetAdd(plain, nullptr), nullptr);
    HostPosition none = 0;
    EXPECT_EQ(SurfaceFacetFirst(plain, &none), nullptr);
    EXPECT_EQ(SurfaceFacetCount(plain), 0);
    GraphicDispose(&plain);
}

TEST_F(SurfacesTest, Normals) {
    VertexStruct* n = VertexNewEx(0, 0, 1);
    EXPECT_EQ(SurfaceNormalCount(surface_, 0xFFFF), 0);
    VertexStruct* stored = SurfaceNormalAdd(surface_, n);
    VertexSet(n, 1, 0, 0);
    SurfaceNormalAdd(surface_, n);
    VertexDispose(&n);
    EXPECT_EQ(SurfaceNormalCount(surface_, 0xFFFF), 2);
    EXPECT_EQ(SurfaceNormalAt(surface_, 0), stored);
    EXPECT_EQ(VertexGetZ(stored), 1);
    EXPECT_EQ(VertexGetX(SurfaceNormalAt(surface_, 1)), 1);
    EXPECT_EQ(SurfaceNormalAt(surface_, 2), nullptr);
    // A rotation turns the normals with the surface.
    MatrixStruct* r = MatrixRotateXEx(nullptr, 3.14159265358979323846 / 2);
    GraphicTransform(surface_, r);
    EXPECT_NEAR(VertexGetY(SurfaceNormalAt(surface_, 0)), -1, 1e-12);
    MatrixDispose(&r);
}

TEST_F(SurfacesTest, LargeSurfacesStayLinear) {
    // Many facets: adding, counting and walking cost constant time each.
    constexpr int kFacets = 200000;
    const int quad[] = {0, 1, 2, 3};
    for (int i = 0; i < kFacets; ++i)
        FacetSet(SurfaceFacetAdd(surface_, FacetNewEx()), quad, 4);
    EXPECT_EQ(SurfaceFacetCount(surface_), kFacets);
    HostPosition pos = 0;
    int n = 0;
    for (FacetStruct* f = SurfaceFacetFirst(surface_, &pos); f; f = SurfaceFacetNext(surface_, &pos))
        n += FacetGetIndexVertex(f, 3) == 3;
    EXPECT_EQ(n, kFacets);
}

TEST_F(SurfacesTest, MeshGridWords) {
    GraphicStruct* mesh = NewGraphic(GRAPHIC_KIND_MESH);
    GraphicRecSetMeshSize(mesh, 3, 4);
    GraphicRecSetClosed(mesh, GRAPHIC_CLOSED | GRAPHIC_CAPPED);
    EXPECT_EQ(GraphicRecMeshRows(mesh), 3);
    EXPECT_EQ(GraphicRecMeshCols(mesh), 4);
    EXPECT_EQ(GraphicRecClosed(mesh), GRAPHIC_CLOSED | GRAPHIC_CAPPED);
    GraphicDispose(&mesh);
}

} // namespace

namespace {

TEST_F(SurfacesTest, EngineHealsNormalsAndMarksForRegeneration) {
    VertexStruct* n = VertexNewEx(0, 0, 2);
    SurfaceNormalAdd(surface_, n);
    VertexSet(n, 0, 0, 0);
    SurfaceNormalAdd(surface_, n); // no direction to keep: left as it is
    VertexSet(n, 0, 1, 0);
    SurfaceNormalAdd(surface_, n);
    VertexDispose(&n);
    EXPECT_EQ(G3SurfaceEngine::HealNormals(surface_), 1);
    EXPECT_EQ(VertexGetZ(SurfaceNormalAt(surface_, 0)), 1);
    EXPECT_EQ(VertexGetZ(SurfaceNormalAt(surface_, 1)), 0);
    EXPECT_TRUE(G3SurfaceEngine::Update(surface_, 1002));
    EXPECT_TRUE(GraphicGetDirty(surface_));
    EXPECT_TRUE(GraphicGetExtentsDirty(surface_));

    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(G3SurfaceEngine::HealNormals(line), -1);
    EXPECT_FALSE(G3SurfaceEngine::Update(line, 1002));
    GraphicDispose(&line);
}

} // namespace
