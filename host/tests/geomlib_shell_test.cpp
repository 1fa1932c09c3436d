// Shells of the geometry library: what they accept, their edges, and their counting by the surface
// graphics that hold them.
#include "coredb_fixture.h"

#include "coredb/shells.h"
#include "geomlib.h"

#include <gtest/gtest.h>

namespace geomlibshelltest {

// Checks every test for leaked shells by comparing the count of live shells before and after it.
class ShellTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        live_ = G3ShellLiveCount();
    }
    void TearDown() override {
        // The drawing must go first: shells still held by its graphics are released with it, and
        // counting earlier would report them as leaks.
        DrawingTest::TearDown();
        EXPECT_EQ(G3ShellLiveCount(), live_) << "a shell was not released";
    }
    // A tetrahedron's four facets.
    static G3Shell* Tetrahedron() {
        // The caller owns the reference Create gives and must Release it.
        G3Shell* s = G3Shell::Create();
        s->AddVertex(0, 0, 0);
        s->AddVertex(1, 0, 0);
        s->AddVertex(0, 1, 0);
        s->AddVertex(0, 0, 1);
        // Each of the six geometric edges belongs to two facets, which run along it in opposite
        // directions, so the winding is consistent.
        const int f[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
        for (const auto& corners : f) s->AddFacet(corners, 3);
        return s;
    }
    GraphicStruct* Surface() {
        GraphicStruct* g = GraphicNewEx(d_, 0, GRAPHIC_KIND_SURFACE);
        // Once under the model root, the graphic goes with the drawing, so a test need not dispose
        // it.
        GraphicAdd(DrawingGetModelRoot(d_), g);
        return g;
    }
    long live_ = 0;
};

// The visible edges of a surface graphic's facets.
int VisibleEdges(GraphicStruct* g) {
    int n = 0;
    // The cursor that First sets and Next advances; it must be passed unchanged between calls.
    HostPosition pos = 0;
    for (FacetStruct* f = SurfaceFacetFirst(g, &pos); f; f = SurfaceFacetNext(g, &pos))
        for (int i = 0; i < FacetGetVertexCount(f); ++i) n += FacetEdgeGetIsVisible(f, i);
    return n;
}


TEST_F(ShellTest, AFacetNeedsThreeCornersThatNameVertices) {
    G3Shell* s = Tetrahedron();
    struct Case {
        std::vector<int> corners;
        int answer;
    };
    // The vertices are 0 to 3, so 4 is just past the end. AddFacet answers the new facet's index:
    // after facets 0 to 3, the four-cornered one gets 4.
    const Case cases[] = {{{0, 1}, -1}, {{0, 1, 4}, -1}, {{0, -1, 2}, -1}, {{3, 2, 1, 0}, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(s->AddFacet(c.corners.data(), static_cast<int>(c.corners.size())), c.answer);
    EXPECT_EQ(s->AddFacet(nullptr, 3), -1);
    // Refused facets leave nothing behind: 4 + 1 accepted = 5.
    EXPECT_EQ(s->FacetCount(), 5);
    s->Release();
}

TEST_F(ShellTest, TheEdgeListHasOneEdgePerSideAndNothingPastItsEnds) {
    G3Shell* s = Tetrahedron();
    GArrayCollection* edges = s->GetEdgeList();
    ASSERT_EQ(edges->GetCount(), 12);
    EXPECT_EQ(edges->get(-1), nullptr);
    EXPECT_EQ(edges->get(12), nullptr);
    // Edges are listed facet by facet in corner order: 4 = 3 sides of facet 0 + corner 1 of facet
    // 1.
    auto* e = static_cast<G3Edge*>(edges->get(4));
    EXPECT_EQ(e->Facet(), 1);
    EXPECT_EQ(e->Corner(), 1);
    e->SetVisible(false);
    EXPECT_FALSE(s->IsEdgeVisible(1, 1));
    EXPECT_TRUE(s->IsEdgeVisible(1, 0));
    s->Release();
}

TEST_F(ShellTest, ASurfaceHoldingAShellShowsItAndFollowsItsEdges) {
    G3Shell* s = Tetrahedron();
    GraphicStruct* g = Surface();
    // The graphic takes a reference of its own beside the test's, hence the count of 2.
    GraphicRecSetShell(g, s);
    EXPECT_EQ(s->RefCount(), 2);
    EXPECT_EQ(GraphicRecShell(g), s);
    EXPECT_EQ(SurfaceVertexCount(g), 4);
    EXPECT_EQ(SurfaceFacetCount(g), 4);
    EXPECT_EQ(VisibleEdges(g), 12);
    // Hidden through the shell after it was set, yet the surface shows 11 edges: it reads the
    // shell's edges rather than a copy taken earlier.
    static_cast<G3Edge*>(s->GetEdgeList()->get(0))->SetVisible(false);
    EXPECT_EQ(VisibleEdges(g), 11);
    // The graphic gone, its reference goes; the shell lives on with its other holder.
    GraphicDispose(&g);
    EXPECT_EQ(s->RefCount(), 1);
    s->Release();
}

TEST_F(ShellTest, ASurfaceWithoutAShellGivesOneMadeFromItsFacets) {
    G3Shell* s = Tetrahedron();
    // Item 2 is facet 0, corner 2. The hidden edge must survive both the filling of the surface
    // and the making of a new shell from it.
    static_cast<G3Edge*>(s->GetEdgeList()->get(2))->SetVisible(false);
    GraphicStruct* g = Surface();
    ASSERT_TRUE(s->FillSurface(g));
    s->Release();
    // The first request makes the shell and the graphic keeps the only reference, so the test must
    // not Release it. A later request answers the same shell.
    G3Shell* made = GraphicRecShell(g);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->RefCount(), 1);
    EXPECT_EQ(made->FacetCount(), 4);
    EXPECT_FALSE(made->IsEdgeVisible(0, 2));
    EXPECT_EQ(GraphicRecShell(g), made);
    // A graphic of another kind has none.
    GraphicStruct* line = GraphicNewEx(d_, 0, GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(GraphicRecShell(line), nullptr);
    // Never added to the drawing, so it is disposed here.
    GraphicDispose(&line);
    // Setting none lets it go (the fixture finds no shell left alive).
    GraphicRecSetShell(g, nullptr);
}

} // namespace geomlibshelltest
