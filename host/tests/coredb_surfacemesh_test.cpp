// Surfaces from meshes, the vertex walk, edge visibility, moving a surface's contents, the smart meter,
// a new camera and the DWG provider's ImportFilter.
#include "coredb_fixture.h"

#include <dwgprovider.h>

#include <fstream>

namespace {

using SurfaceMeshTest = DrawingTest;

// Collects the corner indexes of every facet in walking order, so a test can compare a whole
// surface with one literal.
std::vector<std::vector<int>> FacetsOf(GraphicStruct* s) {
    std::vector<std::vector<int>> out;
    HostPosition pos = 0;
    for (FacetStruct* f = SurfaceFacetFirst(s, &pos); f; f = SurfaceFacetNext(s, &pos)) {
        // With a null buffer FacetGetIndexes only reports the corner count, which sizes the vector
        // for the second call that fills it.
        std::vector<int> c(static_cast<size_t>(FacetGetIndexes(f, nullptr, 0)));
        FacetGetIndexes(f, c.data(), static_cast<int>(c.size()));
        out.push_back(c);
    }
    return out;
}

TEST_F(SurfaceMeshTest, AMeshBecomesQuadsAndCaps) {
    // 3 rows x 2 columns, closed across rows and capped: the quads wrap from the last row to the first,
    // and the caps are the first and last column.
    GraphicStruct* mesh = NewGraphic(GRAPHIC_KIND_MESH);
    // Points go in row by row, so the point at row r and column c has index 2r + c. Column 0 is 0,
    // 2, 4 and column 1 is 1, 3, 5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            AddPoint(mesh, c, r == 1 ? 1 : 0, r == 2 ? 1 : 0);
    GraphicRecSetMeshSize(mesh, 3, 2);
    GraphicRecSetClosed(mesh, GRAPHIC_CLOSED | GRAPHIC_CAPPED);
    GraphicSetPenColor(mesh, 0x123456);
    GraphicSetInfoString(mesh, "tube");
    GraphicStruct* s = CreateSurfaceByMesh(mesh, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(GraphicRecKind(s), GRAPHIC_KIND_SURFACE);
    EXPECT_EQ(SurfaceVertexCount(s), 6);
    // The first cap comes first and the last cap last. Between them each quad joins row r to the
    // next row, as in {0, 2, 3, 1}, and {4, 0, 1, 5} closes row 2 back to row 0. The wrap reuses
    // the existing vertices, so there are still six.
    EXPECT_EQ(FacetsOf(s), (std::vector<std::vector<int>>{
                               {0, 2, 4}, {0, 2, 3, 1}, {2, 4, 5, 3}, {4, 0, 1, 5}, {1, 3, 5}}));
    EXPECT_EQ(GraphicGetPenColor(s), 0x123456);
    char info[8] = "";
    GraphicGetInfoString(s, info, sizeof info);
    EXPECT_STREQ(info, "tube");
    GraphicDispose(&s);

    // Open: only the inner quads; no caps without a closed direction.
    GraphicRecSetClosed(mesh, GRAPHIC_CAPPED);
    s = CreateSurfaceByMesh(mesh);
    EXPECT_EQ(FacetsOf(s), (std::vector<std::vector<int>>{{0, 2, 3, 1}, {2, 4, 5, 3}}));
    GraphicDispose(&s);
    GraphicStruct* plain = NewGraphic(GRAPHIC_KIND_SURFACE);
    // Only a mesh can be converted; another kind of graphic gives null.
    EXPECT_EQ(CreateSurfaceByMesh(plain), nullptr);
    GraphicDispose(&plain);
    GraphicDispose(&mesh);
}

TEST_F(SurfaceMeshTest, VertexWalkEdgesAndTransform) {
    GraphicStruct* s = NewGraphic(GRAPHIC_KIND_SURFACE);
    AddPoint(s, 1, 0, 0);
    AddPoint(s, 0, 2, 0);
    AddPoint(s, 0, 0, 3);
    HostPosition pos = 0;
    std::vector<double> xs;
    for (VertexStruct* v = SurfaceVertexFirst(s, &pos); v; v = SurfaceVertexNext(s, &pos))
        xs.push_back(VertexGetX(v) + VertexGetY(v) + VertexGetZ(v));
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3}));

    const int corners[3] = {0, 1, 2};
    FacetStruct* f = SurfaceFacetAdd(s, nullptr);
    FacetSet(f, corners, 3);
    const int normals[3] = {0, 0, 0};
    FacetSetNormals(f, normals, 3);
    EXPECT_TRUE(FacetEdgeSetIsVisible(f, 1, 0));
    EXPECT_EQ(FacetEdgeGetIsVisible(f, 0), 1);
    EXPECT_EQ(FacetEdgeGetIsVisible(f, 1), 0);
    // Hiding an edge must not show in the vertex index read back, which is still 1.
    EXPECT_EQ(FacetGetIndexVertex(f, 1), 1);
    EXPECT_EQ(FacetGetNormalsIndexes(f, nullptr, 0), 3); // the normals stay
    EXPECT_TRUE(FacetEdgeSetIsVisible(f, 1, 1));
    EXPECT_EQ(FacetEdgeGetIsVisible(f, 1), 1);
    // A triangle has edges 0 to 2, so edge 3 is refused.
    EXPECT_FALSE(FacetEdgeSetIsVisible(f, 3, 1));

    // The contents move, the surface's own matrix stays; a mirror turns the normal over.
    VertexStruct* n = VertexNewEx(0, 0, 1);
    SurfaceNormalAdd(s, n);
    // The test gives up its own vertex right after adding it, yet the normal is still read from
    // the surface below.
    VertexDispose(&n);
    MatrixStruct* own = MatrixNewEx();
    // Row 3 of the matrix holds the translation, so this moves by 10 along x.
    MatrixSetElement(own, 3, 0, 10.0);
    GraphicSetMatrix(s, own);
    MatrixStruct* mirror = MatrixNewEx();
    MatrixSetElement(mirror, 2, 2, -1.0);
    MatrixSetElement(mirror, 3, 1, 5.0);
    // The mirror negates z and then adds 5 to y: vertex 2 goes from z = 3 to -3 and vertex 1 from
    // y = 2 to 7.
    EXPECT_TRUE(G3SurfaceEngine::Transform(s, mirror));
    EXPECT_EQ(VertexGetZ(GraphicVertexAt(s, 2)), -3.0);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(s, 1)), 7.0);
    EXPECT_EQ(VertexGetZ(SurfaceNormalAt(s, 0)), -1.0);
    EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(s), 3, 0), 10.0);
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    EXPECT_FALSE(G3SurfaceEngine::Transform(line, mirror));
    GraphicDispose(&line);
    MatrixDispose(&mirror);
    MatrixDispose(&own);
    GraphicDispose(&s);
}

TEST_F(SurfaceMeshTest, ANewCameraIsTheDefaultOne) {
    CameraStruct* c = CameraNewEx();
    MatrixStruct* m = CameraGetMatrix(c);
    EXPECT_TRUE(MatrixIsIdentity(m));
    // The matrix from CameraGetMatrix is the caller's to dispose of, apart from the camera itself.
    MatrixDispose(&m);
    CameraDispose(&c);
}

TEST_F(SurfaceMeshTest, SmartMeterAndImportFilter) {
    {
        GSmartMeter meter(app_, 100, nullptr, SMARTMETER_CANCEL | SMARTMETER_PERCENT);
        // The position is held to the range of 100, so 150 is stored and reported as 100.
        EXPECT_EQ(meter.SetPos(150), 1);
        EXPECT_EQ(meter.GetPos(), 100u);
        HostMeterCancelAt(1);
        // A return of 0 tells the caller to stop; an uncancelled SetPos returns 1, as above.
        EXPECT_EQ(meter.SetPos(20), 0);
        EXPECT_TRUE(meter.IsCancelled());
    }
    const auto& events = HostMeterEvents();
    // Start, the two SetPos calls and Kill. The inner block ends the meter's life first, because
    // Kill comes from its destructor.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, HostMeterEvent::Start);
    EXPECT_EQ(events[0].value, 100u);
    EXPECT_EQ(events[1].value, 100u);
    EXPECT_EQ(events[3].kind, HostMeterEvent::Kill);

    const std::string skp = home_ + "/model.skp";
    std::ofstream(skp) << "not a model";
    const BYTE option = 1;
    GSmartMeter meter(app_, 100, nullptr, 3);
    // With no hook set, an existing file gives -32757, while a missing one gives the separate code
    // -32765.
    EXPECT_EQ(ImportFilter(skp.c_str(), app_, d_, &option, &meter), -32757);
    EXPECT_EQ(ImportFilter((home_ + "/missing.skp").c_str(), app_, d_, &option, &meter), -32765);
    // Neither failed import may leave anything in the drawing.
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d_)), 0);
    // The hook's return value becomes the result of ImportFilter. The lambda refers to locals of
    // this test, so it has to be removed before they go out of scope.
    HostSetImportFilterHook([&](const HostImportFilterCall& call) {
        EXPECT_EQ(call.path, skp);
        EXPECT_EQ(*call.byLayerColor, 1);
        EXPECT_EQ(call.meter, &meter);
        return 7;
    });
    EXPECT_EQ(ImportFilter(skp.c_str(), app_, d_, &option, &meter), 7);
    HostSetImportFilterHook(nullptr);
    EXPECT_EQ(ImportFilter(skp.c_str(), app_, d_, &option, &meter), -32757);
}

} // namespace
