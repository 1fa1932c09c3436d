// The mesh wrapper: a C3DMesh over a host polygon mesh, or a new one.
#include "hostfixture.h"
#include "model/meshgr.h"
#include "model/polylinegr.h"

#include <vector>

namespace {

using Corners = std::vector<LONG>;

class MeshTest : public HostTest {
protected:
    // A free host mesh of rows x columns vertices (vertex (j, i) at (i, j, 0)) with the closed word.
    GraphicStruct* MakeMesh(int rows, int columns, WORD closed) {
        GraphicStruct* mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
        GraphicRecSetMeshSize(mesh, rows, columns);
        GraphicRecSetClosed(mesh, closed);
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                CHVertex v(i, j, 0);
                GraphicVertexAdd(mesh, v.GetHandle());
            }
        }
        return mesh;
    }

    static std::vector<Corners> Walk(C3DMesh& mesh) {
        std::vector<Corners> facets;
        CHFacet facet;
        for (mesh.NextFacet(facet, TRUE); !facet.IsEmpty(); mesh.NextFacet(facet, FALSE)) {
            facets.emplace_back();
            for (int i = 0; FacetGetIndexVertex(facet.GetHandle(), i) != FACET_INDEX_END; ++i)
                facets.back().push_back(FacetGetIndexVertex(facet.GetHandle(), i));
            if (facets.size() > 100) break;
        }
        return facets;
    }
};

TEST_F(MeshTest, OpenMeshYieldsItsQuadsThenNothing) {
    CHGraphic holder(MakeMesh(3, 4, 0));
    C3DMesh mesh(CBrushedPropertyGr(), holder.GetGraphic());
    // Column by column, row by row within each: (j, i), (j + 1, i), (j + 1, i + 1), (j, i + 1).
    EXPECT_EQ(Walk(mesh),
              (std::vector<Corners>{
                  {0, 4, 5, 1}, {4, 8, 9, 5}, {1, 5, 6, 2}, {5, 9, 10, 6}, {2, 6, 7, 3}, {6, 10, 11, 7}}));
    // Past the end the facet stays empty.
    CHFacet facet;
    mesh.NextFacet(facet, FALSE);
    EXPECT_TRUE(facet.IsEmpty());
    EXPECT_EQ(mesh.GetFacetCount(), 0) << "meshes are walked, not counted";
}

TEST_F(MeshTest, CappedMeshClosedAcrossRowsHasBothCaps) {
    CHGraphic holder(MakeMesh(3, 4, GRAPHIC_CLOSED | GRAPHIC_CAPPED));
    C3DMesh mesh(CBrushedPropertyGr(), holder.GetGraphic());
    const std::vector<Corners> facets = Walk(mesh);
    ASSERT_EQ(facets.size(), 11u);
    EXPECT_EQ(facets.front(), (Corners{0, 4, 8}));
    EXPECT_EQ(facets[1], (Corners{0, 4, 5, 1}));
    EXPECT_EQ(facets[3], (Corners{8, 0, 1, 9})) << "the last row joins the first";
    EXPECT_EQ(facets.back(), (Corners{3, 7, 11}));
}

TEST_F(MeshTest, CapsNeedOneClosedDirectionAndDistinctCorners) {
    struct Case {
        int rows, columns;
        WORD closed;
        size_t facets;
    };
    const Case cases[] = {
        {3, 4, GRAPHIC_CAPPED, 6},                                         // open: no caps
        {3, 4, GRAPHIC_CLOSED | GRAPHIC_CLOSED_COLS | GRAPHIC_CAPPED, 12}, // closed both ways: no caps
        {3, 4, GRAPHIC_CLOSED_COLS | GRAPHIC_CAPPED, 2 * 4 + 2},           // rows 0 and 2 as caps
        {3, 4, GRAPHIC_CLOSED, 9},                                         // not capped
        {1, 4, GRAPHIC_CLOSED | GRAPHIC_CAPPED, 0},                        // one row: nothing at all
        {4, 1, 0, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CHGraphic holder(MakeMesh(c.rows, c.columns, c.closed));
        C3DMesh mesh(CBrushedPropertyGr(), holder.GetGraphic());
        EXPECT_EQ(Walk(mesh).size(), c.facets) << c.rows << "x" << c.columns << " closed " << c.closed;
    }

    // A cap whose corners collapse into one point ends at the repeat and, with fewer than three
    // corners, is no cap.
    GraphicStruct* cone = MakeMesh(3, 4, GRAPHIC_CLOSED | GRAPHIC_CAPPED);
    for (int j = 0; j < 3; ++j)
        VertexSet(GraphicVertexAt(cone, j * 4 + 3), 9, 9, 9);
    CHGraphic holder(cone);
    C3DMesh mesh(CBrushedPropertyGr(), cone);
    CHFacet facet;
    EXPECT_EQ(mesh.GetCapFacet(facet, FALSE), 0);
    EXPECT_EQ(mesh.GetCapFacet(facet, TRUE), 1);
    EXPECT_EQ(Walk(mesh).size(), 1u + 9u);
}

TEST_F(MeshTest, NewMeshHoldsAnEmptyHostMesh) {
    CBrushedPropertyGr pen;
    pen.SetColor(5);
    C3DMesh mesh(pen);
    EXPECT_EQ(mesh.GetKind(), GRAPHIC_KIND_MESH);
    GraphicStruct* first = mesh.GetGraphic().GetGraphic();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GraphicRecKind(first), GRAPHIC_KIND_MESH);
    EXPECT_EQ(mesh.GetProperties()->GetColor(), 5);
    EXPECT_TRUE(mesh.IsKindOf(RUNTIME_CLASS(CSurface)));
    EXPECT_STREQ(mesh.GetRuntimeClass()->m_lpszClassName, "C3DMesh");

    // Reset forgets the numbering and starts a new host mesh.
    CHVertex p(1, 2, 3), q(4, 5, 6);
    EXPECT_EQ(mesh.AddVertex(p.GetHandle()), 0);
    EXPECT_EQ(mesh.AddVertex(q.GetHandle()), 1);
    EXPECT_EQ(mesh.AddNormal(q.GetHandle()), 0);
    mesh.Reset();
    EXPECT_TRUE(mesh.GetVertexMap().IsEmpty());
    EXPECT_TRUE(mesh.GetNormalMap().IsEmpty());
    EXPECT_NE(mesh.GetGraphic().GetGraphic(), nullptr);
    EXPECT_EQ(GraphicVertexCount(mesh.GetGraphic().GetGraphic(), 0, 0xFFFF), 0);
    EXPECT_EQ(mesh.AddVertex(q.GetHandle()), 0);
}

TEST_F(MeshTest, PolylineFacetsAreIgnored) {
    C3DMesh mesh{CBrushedPropertyGr()};
    CPolyLine3D triangle(CBrushedPropertyGr(), 0);
    triangle.AddVertex(CVertex3D(0, 0, 0));
    triangle.AddVertex(CVertex3D(1, 0, 0));
    triangle.AddVertex(CVertex3D(0, 1, 0));
    CSurface& surface = mesh;
    surface.AddPolylineFacet(triangle);
    GraphicStruct* g = mesh.GetGraphic().GetGraphic();
    EXPECT_EQ(GraphicVertexCount(g, 0, 0xFFFF), 0);
    EXPECT_EQ(SurfaceFacetCount(g, 0), 0);
    EXPECT_TRUE(mesh.GetVertexMap().IsEmpty());
}

TEST_F(MeshTest, CopiesShareTheMeshAndRestartTheWalk) {
    GraphicStruct* host = MakeMesh(3, 4, 0);
    CHGraphic holder(host);
    auto source = std::make_unique<C3DMesh>(CBrushedPropertyGr(), host);
    CHFacet facet;
    source->NextFacet(facet, TRUE);
    source->NextFacet(facet, FALSE);

    // Self-assignment changes nothing: the walk goes on where it was.
    *source = *source;
    source->Assign(*source);
    source->NextFacet(facet, FALSE);
    EXPECT_EQ(FacetGetIndexVertex(facet.GetHandle(), 0), 1);

    std::unique_ptr<CCommonGr> copy(source->Clone());
    auto* mesh = dynamic_cast<C3DMesh*>(copy.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetGraphic().GetGraphic(), host);
    source.reset();
    EXPECT_EQ(Walk(*mesh).size(), 6u);
    EXPECT_EQ(CHGraphic::HolderCount(host), 2);
}

} // namespace
