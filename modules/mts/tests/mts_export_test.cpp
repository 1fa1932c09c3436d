// Export: the work file and the chosen file, records of surfaces and meshes, colours, names, the
// camera, the drawing left as it was, and failures.
#include "mtsfixture.h"

#include <gx_test_cost.h>

namespace mtstest {
namespace {

using Points = std::vector<std::array<double, 3>>;

TEST_F(MtsTest, TheWorkFileIsTheFirstFreeInstAndOnlyTheChosenFileIsNew) {
    std::ofstream(File("Inst0.mts")) << "x";
    std::ofstream(File("Inst1.mtx")) << "x";
    AddTriangle();
    for (const std::string& out : {File("out.mtx"), dir_ + "\\out.mtx"}) {
        CGenerateMTS generator(app_, DrawingGetModelRoot(d_), d_, CHMatrix(), 1, out.c_str());
        generator.BeginExport();
        EXPECT_EQ(std::string(generator.GetWorkPath()),
                  dir_ + (out[dir_.size()] == '/' ? "/" : "\\") + "Inst2.mtx");
    }
    const std::set<std::string> before = Names();
    ASSERT_EQ(Write(File("out.mtx")), 1);
    std::set<std::string> after = Names();
    after.erase("out.mtx");
    EXPECT_EQ(after, before);

    // An existing file of the chosen name is replaced.
    AddTriangle();
    ASSERT_EQ(Write(File("out.mtx")), 1);
    EXPECT_EQ(LoadRecords(File("out.mtx")).size(), 2u);
    after = Names();
    after.erase("out.mtx");
    EXPECT_EQ(after, before);
}

TEST_F(MtsTest, FailuresReportWriteErrorsAndLeaveNoWorkFile) {
    AddTriangle();
    // No folder to write into: the save fails.
    EXPECT_EQ(Write(File("no/such/out.mtx")), FILTER_ERR_WRITE);
    // The chosen name is a folder: the work file cannot take it, and goes.
    std::filesystem::create_directory(File("taken.mtx"));
    const std::set<std::string> before = Names();
    EXPECT_EQ(Write(File("taken.mtx")), FILTER_ERR_WRITE);
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(std::filesystem::is_directory(File("taken.mtx")));
    // Nothing to write fails, says so and writes nothing, as the STL export does.
    GraphicDispose(&Graphics()[0]);
    EXPECT_EQ(Write(File("empty.mtx")), -32755);
    EXPECT_EQ(Names(), before);
    char text[128] = "";
    MTSEXPLAIN(-32755, text, sizeof text);
    EXPECT_STREQ(text, "No surfaces or meshes found (an MTS file holds only those)");
}

TEST_F(MtsTest, RecordsHoldNamesColoursTrianglesAndThePlacement) {
    AddSurface({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, 0x0000FF); // a quad
    GraphicSetInfoString(AddTriangle(0x00FF00), "Wing");
    AddTriangle(0x804020);
    // By layer: the layer's colour.
    const TableEntry yellow = LayerNew(d_, "Yellow", 1, 0, 0, 0x00FFFF, HOST_LINESTYLE_SOLID);
    GraphicSetLayer(AddTriangle(HOST_COLOR_BYLAYER), yellow);
    ASSERT_EQ(Write(File("a.mtx")), 1);
    const std::vector<Record> r = LoadRecords(File("a.mtx"));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].name, "Surface 0");
    EXPECT_EQ(r[1].name, "Wing");
    EXPECT_EQ(r[2].name, "Surface 2");
    EXPECT_EQ(r[0].diffuse, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(r[2].diffuse, (std::array<float, 3>{0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f}));
    EXPECT_EQ(r[3].diffuse, (std::array<float, 3>{1.0f, 1.0f, 0.0f}));
    // The quad is the host's two triangles (3, 0, 1) and (3, 1, 2), each with its winding turned over.
    EXPECT_EQ(r[0].indices, (std::vector<int>{3, 1, 0, 3, 2, 1}));
    EXPECT_EQ(r[0].vertices, (std::vector<float>{0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 1, 0}));
    EXPECT_EQ(r[0].values, (std::vector<float>{0, 0}));
    EXPECT_EQ(r[0].flags, 0);
    EXPECT_EQ(r[0].placement, (std::array<float, 12>{1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0}));
    EXPECT_TRUE(r[0].normalIndices.empty());
}

TEST_F(MtsTest, ColourCodesThatReachTheGeneratorAreResolved) {
    LayerNew(d_, "Yellow", 1, 0, 0, 0x00FFFF, HOST_LINESTYLE_SOLID);
    CGenerateMTS generator(app_, DrawingGetModelRoot(d_), d_, CHMatrix(), 1, File("a.mtx").c_str());
    GraphicStruct* g = AddTriangle(0x112233);
    for (LONG code : {HOST_COLOR_BYLAYER, HOST_COLOR_BYBLOCK}) {
        CBrushedPropertyGr properties(CPropertyGr(code, "", 0.0, "Yellow", 2, 1), "", HOST_COLOR_PEN, 1);
        CSurface surface(g, properties);
        ASSERT_EQ(generator.ExportSurface(surface), 1);
        properties.SetSourceGraphic(g); // through the graphic: its own colour
        CSurface sourced(g, properties);
        ASSERT_EQ(generator.ExportSurface(sourced), 1);
    }
    std::vector<std::array<float, 3>> colours;
    for (INT_PTR i = 0; i < generator.GetRecordCount(); ++i) {
        const float* d = generator.GetRecord(i)->diffuse;
        colours.push_back({d[0], d[1], d[2]});
    }
    // Without a graphic to follow, by layer and by block both take the layer's colour.
    const std::array<float, 3> yellow{1, 1, 0}, own{0x33 / 255.0f, 0x22 / 255.0f, 0x11 / 255.0f};
    EXPECT_EQ(colours, (std::vector<std::array<float, 3>>{yellow, own, yellow, own}));
}

TEST_F(MtsTest, NormalsAreUnitVectorsWithTheirIndicesTurnedOver) {
    GraphicStruct* s = AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    for (double z : {2.0, 0.0}) {
        VertexStruct* n = VertexNewEx(0, 0, z);
        SurfaceNormalAdd(s, n);
        VertexDispose(&n);
    }
    HostPosition pos = 0;
    FacetStruct* f = SurfaceFacetFirst(s, &pos);
    const int ni[3] = {0, 1, 0};
    FacetSetNormals(f, ni, 3);
    // A surface whose facets lack normal indices keeps its normals, without indices.
    GraphicStruct* t = AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    VertexStruct* n = VertexNewEx(0, 0, 1);
    SurfaceNormalAdd(t, n);
    VertexDispose(&n);
    ASSERT_EQ(Write(File("n.mtx")), 1);
    const std::vector<Record> r = LoadRecords(File("n.mtx"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].normals, (std::vector<float>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(r[0].normalIndices, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(r[1].normals, (std::vector<float>{0, 0, 1}));
    EXPECT_TRUE(r[1].normalIndices.empty());
}

TEST_F(MtsTest, InsertedSurfacesAndMeshesAreWrittenInWorldCoordinatesAndTheDrawingStaysAsItWas) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    GraphicStruct* s = AddSurface({{0.1, 0.2, 0.3}, {1.1, 0.2, 0.3}, {1.1, 1.2, 0.3}, {0.1, 1.2, 0.7}},
                                  {{0, 1, 2, 3}}, 0x0000FF, root);
    const TableEntry block = BlocksAddBlock(blocks, "B", root);
    GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
    MatrixStruct* m = MatrixNewEx();
    MatrixSetElement(m, 0, 0, 3.0);
    MatrixSetElement(m, 3, 0, 10.0);
    ASSERT_TRUE(InsertSetData(insert, blocks, block, m));
    MatrixDispose(&m);
    GraphicAdd(DrawingGetModelRoot(d_), insert);
    // A closed, capped 3 x 2 mesh: three side quads and two triangular caps.
    GraphicStruct* mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
    for (auto p : Points{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, 1, 1}}) {
        VertexStruct* v = VertexNewEx(p[0], p[1], p[2]);
        GraphicVertexAdd(mesh, v);
        VertexDispose(&v);
    }
    GraphicRecSetMeshSize(mesh, 3, 2);
    GraphicRecSetClosed(mesh, GRAPHIC_CLOSED | GRAPHIC_CAPPED);
    GraphicAdd(DrawingGetModelRoot(d_), mesh);
    const std::vector<double> before = PointsOf(s);

    ASSERT_EQ(Write(File("w.mtx")), 1);
    const std::vector<Record> r = LoadRecords(File("w.mtx"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].vertices, (std::vector<float>{10.3f, 0.2f, 0.3f, 13.3f, 0.2f, 0.3f, 13.3f, 1.2f, 0.3f,
                                                 10.3f, 1.2f, 0.7f}));
    EXPECT_EQ(r[0].indices.size(), 6u);
    EXPECT_EQ(r[1].indices.size(), 3u * 8); // 3 quads as 6 triangles, 2 caps
    // The drawing's surface has its own vertices and its one quadrilateral facet, bit for bit.
    EXPECT_EQ(PointsOf(s), before);
    EXPECT_EQ(FacetsOf(s), (std::vector<std::vector<int>>{{0, 1, 2, 3}}));
    EXPECT_EQ(SurfaceFacetCount(mesh), 0);
}

// A mesh whose rows x columns are not its vertices (no reader makes one) becomes no surface, at once:
// its grid would index past the vertices, or make far more facets than its vertices justify.
TEST_F(MtsTest, AMeshWhoseSizeIsNotItsVerticesIsNoSurface) {
    const struct {
        LONG rows, columns;
    } cases[] = {{6000, 6000}, {2147483000, 2}, {65536, 65536}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        GraphicStruct* mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
        for (auto p : Points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) {
            VertexStruct* v = VertexNewEx(p[0], p[1], p[2]);
            GraphicVertexAdd(mesh, v);
            VertexDispose(&v);
        }
        GraphicRecSetMeshSize(mesh, c.rows, c.columns);
        GraphicAdd(DrawingGetModelRoot(d_), mesh);
        int result = 0;
        const gxtest::Cost cost = gxtest::CostOf([&] { result = Write(File("x.mtx")); });
        EXPECT_LT(cost.seconds, 1.0);
        EXPECT_LT(cost.megabytes, 100.0);
        EXPECT_NE(result, 1); // nothing to write
        GraphicDispose(&mesh);
    }
}

TEST_F(MtsTest, TheCameraComesFromTheDrawingsView) {
    AddTriangle();
    ASSERT_EQ(Write(File("default.mtx")), 1);
    float camera[12];
    LoadRecords(File("default.mtx"), camera);
    EXPECT_EQ(std::vector<float>(camera, camera + 12),
              (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));

    // Looking from +x at the origin with z up: right is +y, up +z, back +x.
    TableStruct* vars = DrawingGetTableEx(d_, DRAWING_TABLE_VARIABLES);
    VertexStruct* v = VertexNewEx(10, 0, 0);
    TableSetVertexVar(vars, DRAWING_VAR_CAMERA_POSITION, v);
    VertexSet(v, 0, 0, 0);
    TableSetVertexVar(vars, DRAWING_VAR_CAMERA_TARGET, v);
    VertexSet(v, 0, 0, 1);
    TableSetVertexVar(vars, DRAWING_VAR_CAMERA_UP, v);
    VertexDispose(&v);
    ASSERT_EQ(Write(File("view.mtx")), 1);
    LoadRecords(File("view.mtx"), camera);
    // m00, m10, m20, m01, m11, m21, m02, m12, m22, m30, m31, m32.
    EXPECT_EQ(std::vector<float>(camera, camera + 12),
              (std::vector<float>{0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, -10}));
}

} // namespace
} // namespace mtstest
