// STL export: the writers' layouts, the generator's shift, normals, meshes and inserts, the drawing
// left as it was, and the failures.
#include "stlfixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace stltest {
namespace {

using Points = std::vector<std::array<double, 3>>;

TEST_F(StlTest, WritersLayouts) {
    // Colour packing.
    struct Pack {
        COLORREF colour;
        WORD word;
    } packs[] = {{0xFFFFFF, 0xFBDE}, {0x0000FF, 0xF800}, {0x000008, 0x8000}, {0x000009, 0x8400},
                 {static_cast<COLORREF>(-3), 0}, {static_cast<COLORREF>(-5), 0}};
    for (const Pack& p : packs)
        EXPECT_EQ(StlPackColor(p.colour), p.word) << std::hex << p.colour;

    // An empty binary export: 84 bytes, count 0.
    {
        StlBinWrite w(File("e.stl").c_str());
        char header[80] = "created";
        w.WriteHeader(header);
        w.AddFacetCount(0);
        w.WriteEnd();
    }
    const std::string empty = ReadFile(File("e.stl"));
    ASSERT_EQ(empty.size(), 84u);
    EXPECT_EQ(empty.substr(0, 8), std::string("created\0", 8));
    EXPECT_EQ(empty.substr(80), std::string(4, '\0'));

    // ASCII: %g numbers, CR LF lines, no line end after "endsolid".
    {
        StlAsciiWrite w(File("a.stl").c_str());
        w.WriteHeader("name");
        w.WriteFacet(0, 0, 1, 1.5f, 1e-5f, 1234567.0f, 0, 0, 0, -2, 100000, 0.1f, 0);
        w.WriteEnd();
    }
    EXPECT_EQ(ReadFile(File("a.stl")),
              "solid name\r\n  facet normal 0 0 1\r\n    outer loop\r\n      vertex 1.5 1e-05 1.23457e+06\r\n"
              "      vertex 0 0 0\r\n      vertex -2 100000 0.1\r\n    endloop\r\n  endfacet\r\nendsolid name");
    // Numbers at the edges of the %g forms and at rounding halves read as the C library writes them.
    const float numbers[] = {0.0f,       -0.0f,      1e-4f,       9.99999e-5f, 9.999995e-5f, 0.000123456f,
                             999999.5f,  999999.4f,  999995.0f,   100000.5f,   100001.5f,    123456.5f,
                             0.3f,       -7.25f,     1.0f / 3.0f, 2.5e-7f,     3.4028235e38f, 1.4e-45f,
                             1.17549435e-38f, 16777215.0f, 0.1f, 65536.125f};
    for (float x : numbers) {
        {
            StlAsciiWrite w(File("g.stl").c_str());
            w.WriteHeader("g");
            w.WriteFacet(x, -x, x, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            w.WriteEnd();
        }
        char expected[128];
        std::snprintf(expected, sizeof expected, "  facet normal %g %g %g\r\n", static_cast<double>(x),
                      static_cast<double>(-x), static_cast<double>(x));
        EXPECT_EQ(ReadFile(File("g.stl")).substr(9, std::strlen(expected)), expected) << x;
    }
    // A file that cannot be made.
    try {
        StlBinWrite w(File("no/such/folder.stl").c_str());
        ADD_FAILURE();
    } catch (CExceptionKvw* e) {
        EXPECT_EQ(e->GetCode(), -32765);
        e->Delete();
    }
}

TEST_F(StlTest, ExportShiftsNormalsAndColours) {
    // A quad reaching to x = -5 (triangulated), with a stored normal pointing down; pure red.
    GraphicStruct* s = AddSurface({{-5, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-5, 1, 0}}, {{0, 1, 2, 3}}, 0x0000FF);
    VertexStruct* n = VertexNewEx(0, 0, -1);
    SurfaceNormalAdd(s, n);
    VertexDispose(&n);
    HostPosition pos = 0;
    const int normals[] = {0, 0, 0, 0};
    FacetSetNormals(SurfaceFacetFirst(s, &pos), normals, 4);

    struct Variant {
        const char* bin;
        const char* ascii;
        unsigned short attribute;
    } variants[] = {{"1", "1", 0}, {"0", "0", 0xF800}};
    for (const Variant& v : variants) {
        SetFormat(v.bin, v.ascii);
        ASSERT_EQ(Write(File("o.stl")), 1);
        uint32_t count = 0;
        const std::vector<Facet> facets = ParseBinary(ReadFile(File("o.stl")), &count);
        ASSERT_EQ(count, 2u);
        ASSERT_EQ(facets.size(), 2u);
        float minX = 1e9f;
        for (const Facet& f : facets) {
            EXPECT_EQ(f.n[2], -1.0f); // the computed normal turned to the stored one's side
            EXPECT_EQ(f.attribute, v.attribute);
            for (int k = 0; k < 3; ++k)
                minX = std::fmin(minX, f.v[3 * k]);
        }
        EXPECT_EQ(minX, 0.0f); // x = -5 raised by 5
        // The corners keep the facet's turn (counter-clockwise seen from +z) though the normal
        // written points down.
        for (const Facet& f : facets)
            EXPECT_GT((f.v[3] - f.v[0]) * (f.v[7] - f.v[1]) - (f.v[6] - f.v[0]) * (f.v[4] - f.v[1]), 0.0f);
    }
    // The drawing keeps its own quad.
    EXPECT_EQ(SurfaceFacetCount(s, 0), 1);
    EXPECT_EQ(FacetGetIndexes(SurfaceFacetFirst(s, &pos), nullptr, 0), 4);
}

TEST_F(StlTest, PolygonsAmongTrianglesKeepTheOrderAndTheCount) {
    // Triangles (x 0..2), a quad (x 10..11), a pentagon (x 20..22), a facet of two corners and one
    // with a corner outside the surface: records in facet order, polygons as their triangles.
    const std::vector<std::array<double, 3>> points = {
        {0, 0, 0},  {1, 0, 0},    {0, 1, 0},  {10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}, {20, 0, 0},
        {22, 0, 0}, {22, 1, 0},   {21, 2, 0}, {20, 1, 0}, {2, 0, 0},  {2, 1, 0},  {1, 1, 0}};
    const std::vector<std::vector<int>> facets = {{0, 1, 2},      {3, 4, 5, 6}, {1, 12, 13}, {0, 1},
                                                  {7, 8, 9, 10, 11}, {0, 1, 99},   {1, 13, 14}};
    GraphicStruct* s = AddSurface(points, facets);
    for (const char* bin : {"1", "0"}) {
        SetFormat(bin, "1");
        ASSERT_EQ(Write(File("p.stl")), 1);
        const std::string bytes = ReadFile(File("p.stl"));
        std::vector<std::array<float, 9>> records;
        if (*bin == '1') {
            uint32_t count = 0;
            for (const Facet& f : ParseBinary(bytes, &count))
                records.push_back({f.v[0], f.v[1], f.v[2], f.v[3], f.v[4], f.v[5], f.v[6], f.v[7], f.v[8]});
            EXPECT_EQ(count, 8u);
        } else {
            std::istringstream in(bytes);
            std::string word;
            std::vector<float> corners;
            while (in >> word)
                if (word == "vertex") {
                    float x, y, z;
                    in >> x >> y >> z;
                    corners.insert(corners.end(), {x, y, z});
                }
            for (size_t at = 0; at + 9 <= corners.size(); at += 9)
                records.push_back({corners[at], corners[at + 1], corners[at + 2], corners[at + 3], corners[at + 4],
                                   corners[at + 5], corners[at + 6], corners[at + 7], corners[at + 8]});
        }
        ASSERT_EQ(records.size(), 8u) << bin;
        auto within = [&](size_t r, float lo, float hi) {
            for (int k = 0; k < 9; k += 3)
                if (records[r][static_cast<size_t>(k)] < lo || records[r][static_cast<size_t>(k)] > hi) return false;
            return true;
        };
        EXPECT_EQ(records[0], (std::array<float, 9>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        EXPECT_TRUE(within(1, 10, 11) && within(2, 10, 11));
        EXPECT_EQ(records[3], (std::array<float, 9>{1, 0, 0, 2, 0, 0, 2, 1, 0}));
        EXPECT_TRUE(within(4, 20, 22) && within(5, 20, 22) && within(6, 20, 22));
        EXPECT_EQ(records[7], (std::array<float, 9>{1, 0, 0, 2, 1, 0, 1, 1, 0}));
    }
    EXPECT_EQ(SurfaceFacetCount(s, 0), 7); // the drawing keeps its own facets
}

TEST_F(StlTest, StoredNormalsOutOfRangeAndPositiveModels) {
    GraphicStruct* s = AddSurface({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, {{0, 1, 2}});
    HostPosition pos = 0;
    const int bad[] = {7, 7, 7}; // no such normal: the computed one stands
    FacetSetNormals(SurfaceFacetFirst(s, &pos), bad, 3);
    ASSERT_EQ(Write(File("o.stl")), 1);
    const std::vector<Facet> f = ParseBinary(ReadFile(File("o.stl")));
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].n[2], 1.0f);
    EXPECT_EQ(f[0].v[0], 1.0f); // all positive: not moved
}

TEST_F(StlTest, MeshesAndInsertedSurfaces) {
    // A 2 x 2 mesh: one quad, two facets of the same normal.
    GraphicStruct* mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
    VertexStruct* v = VertexNewEx();
    for (auto p : Points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) {
        VertexSet(v, p[0], p[1], p[2]);
        GraphicVertexAdd(mesh, v);
    }
    GraphicRecSetMeshSize(mesh, 2, 2);
    GraphicAdd(DrawingGetModelRoot(d_), mesh);
    ASSERT_EQ(Write(File("m.stl")), 1);
    uint32_t count = 0;
    std::vector<Facet> f = ParseBinary(ReadFile(File("m.stl")), &count);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::vector<float>(f[0].n, f[0].n + 3), std::vector<float>(f[1].n, f[1].n + 3));
    GraphicDispose(&mesh);

    // A closed, capped mesh (a prism over a concave L-shaped profile of six corners): the caps come
    // as polygons and are triangulated.
    const Points profile = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
    for (auto p : profile)
        for (double z : {0.0, 3.0}) {
            VertexSet(v, p[0], p[1], z);
            GraphicVertexAdd(mesh, v);
        }
    GraphicRecSetMeshSize(mesh, 6, 2);
    GraphicRecSetClosed(mesh, GRAPHIC_CLOSED | GRAPHIC_CAPPED);
    GraphicAdd(DrawingGetModelRoot(d_), mesh);
    ASSERT_EQ(Write(File("p.stl")), 1);
    f = ParseBinary(ReadFile(File("p.stl")), &count);
    // Six side quads (12 triangles) and two caps of 4 triangles each.
    EXPECT_EQ(f.size(), 20u);
    EXPECT_EQ(count, 20u);
    // The caps' triangles cover the L (area 3) exactly: nothing outside it, nothing twice.
    double capArea = 0.0;
    for (const Facet& t : f)
        if (t.v[2] == t.v[5] && t.v[5] == t.v[8])
            capArea += std::fabs((t.v[3] - t.v[0]) * (t.v[7] - t.v[1]) - (t.v[6] - t.v[0]) * (t.v[4] - t.v[1])) / 2;
    EXPECT_DOUBLE_EQ(capArea, 6.0);
    GraphicDispose(&mesh);
    VertexDispose(&v);
}

TEST_F(StlTest, ASurfaceUnderTwoInsertsIsWrittenTwice) {
    TableStruct* blocks = BlocksFromDrawing(d_);
    GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
    GraphicStruct* s = AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0x0000FF, root);
    const TableEntry block = BlocksAddBlock(blocks, "B", root);
    for (double x : {10.0, 20.0}) {
        GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
        MatrixStruct* m = MatrixNewEx();
        MatrixSetElement(m, 3, 0, x);
        ASSERT_TRUE(InsertSetData(insert, blocks, block, m));
        MatrixDispose(&m);
        GraphicAdd(DrawingGetModelRoot(d_), insert);
    }
    ASSERT_EQ(Write(File("i.stl")), 1);
    const std::vector<Facet> f = ParseBinary(ReadFile(File("i.stl")));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].v[0], 10.0f);
    EXPECT_EQ(f[1].v[0], 20.0f);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(s, 0)), 0.0); // the block's surface keeps its vertices
}

TEST_F(StlTest, NothingToWriteAndFailuresLeaveACountThatMatches) {
    // Lines only: the header and no facet, -32755.
    GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    VertexStruct* v = VertexNewEx();
    GraphicVertexAdd(line, v);
    VertexSet(v, 1, 1, 0);
    GraphicVertexAdd(line, v);
    VertexDispose(&v);
    GraphicAdd(DrawingGetModelRoot(d_), line);
    EXPECT_EQ(Write(File("n.stl")), -32755);
    EXPECT_EQ(ReadFile(File("n.stl")).size(), 84u);
    SetFormat("0", "1");
    EXPECT_EQ(Write(File("n.txt")), -32755);
    EXPECT_EQ(ReadFile(File("n.txt")), "solid created by KORVAN\r\nendsolid created by KORVAN");
    SetFormat("1", "1");

    // A surface of 600 facets, cancelled in the middle: the count says what was written.
    Points points;
    std::vector<std::vector<int>> facets;
    for (int i = 0; i < 600; ++i) {
        points.insert(points.end(), {{double(i), 0, 0}, {double(i) + 1, 0, 0}, {double(i), 1, 0}});
        facets.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    AddSurface(points, facets);
    HostMeterCancelAt(4);
    EXPECT_EQ(Write(File("c.stl")), -32758);
    HostMeterCancelAt(0);
    uint32_t count = 0;
    const std::string bytes = ReadFile(File("c.stl"));
    const std::vector<Facet> written = ParseBinary(bytes, &count);
    EXPECT_LT(written.size(), 600u);
    EXPECT_EQ(count, written.size());
    EXPECT_EQ((bytes.size() - 84) % 50, 0u);

    // A device that takes nothing: the write error, not success.
    EXPECT_EQ(STLWRITE("/dev/full", 0, DrawingGetModelRoot(d_), d_, app_, 1), -32766);
    EXPECT_EQ(Write(File("no/such/folder/x.stl")), -32765);
}

TEST_F(StlTest, BackslashesInAPathSeparateFolders) {
    AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    std::filesystem::create_directory(File("sub"));
    const std::string path = dir_ + "\\sub\\b.stl";
    for (const char* bin : {"1", "0"}) {
        SetFormat(bin, "1");
        ASSERT_EQ(Write(path), 1) << bin;
        EXPECT_TRUE(std::filesystem::is_regular_file(File("sub/b.stl"))) << bin;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(std::count(names.begin(), names.end(), "sub\\b.stl"), 0) << bin;
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(Read(path), 1) << bin;
        ASSERT_EQ(Surfaces().size(), 1u) << bin;
        EXPECT_EQ(SurfaceFacetCount(Surfaces()[0], 0), 1) << bin;
        std::filesystem::remove(File("sub/b.stl"));
    }
}

TEST_F(StlTest, RoundTripsKeepTheFacets) {
    const std::string samples = std::string(GX_SAMPLES_DIR) + "/stl/";
    for (const char* file : {"Spider_binary.stl", "sphereWithHole.stl", "triangle_with_two_solids.stl"}) {
        if (!std::filesystem::exists(samples + file)) GTEST_SKIP() << "samples missing";
        for (const char* variant : {"bin", "ascii", "colour"}) {
            SetFormat(variant[0] == 'b' ? "1" : "0", variant[0] == 'a' ? "1" : "0");
            HostDrawingClose(&d_);
            d_ = HostDrawingNew(app_);
            ASSERT_EQ(Read(samples + file), 1);
            // The corners as read, then shifted to non-negative coordinates as written.
            std::vector<float> first;
            const ExtentsStruct* e = GraphicGetExtents(DrawingGetModelRoot(d_), nullptr, nullptr, 1);
            const float shift[3] = {std::fmin(0.0f, float(ExtentsGetX1(e))), std::fmin(0.0f, float(ExtentsGetY1(e))),
                                    std::fmin(0.0f, float(ExtentsGetZ1(e)))};
            for (GraphicStruct* s : Surfaces())
                for (LONG i = 0; i < SurfaceVertexCount(s); ++i) {
                    const VertexStruct* p = GraphicVertexAt(s, i);
                    first.insert(first.end(), {float(VertexGetX(p)) - shift[0], float(VertexGetY(p)) - shift[1],
                                               float(VertexGetZ(p)) - shift[2]});
                }
            ASSERT_EQ(Write(File("r.stl")), 1) << file << " " << variant;
            HostDrawingClose(&d_);
            d_ = HostDrawingNew(app_);
            ASSERT_EQ(Read(File("r.stl")), 1) << file << " " << variant;
            std::vector<float> second;
            for (GraphicStruct* s : Surfaces())
                for (LONG i = 0; i < SurfaceVertexCount(s); ++i) {
                    const VertexStruct* p = GraphicVertexAt(s, i);
                    second.insert(second.end(), {float(VertexGetX(p)), float(VertexGetY(p)), float(VertexGetZ(p))});
                }
            ASSERT_EQ(second.size(), first.size()) << file << " " << variant;
            for (size_t i = 0; i < first.size(); ++i) {
                if (variant[0] == 'a')
                    ASSERT_NEAR(second[i], first[i], 1e-5 * std::fmax(1.0f, std::fabs(first[i]))) << file;
                else
                    ASSERT_EQ(second[i], first[i]) << file << " " << variant << " " << i; // float-exact
            }
        }
    }
}

} // namespace
} // namespace stltest
