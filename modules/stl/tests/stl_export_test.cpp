// STL export: the writers' layouts, the generator's shift, normals, meshes and inserts, the drawing
// left as it was, and the failures.
#include "stlfixture.h"
#include "commandtest.h"

#include <gx_test_cost.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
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

// The shift into the positive octant comes from what is written: a graphic left out, on a hidden
// layer or of a kind STL does not hold, or a vertex no facet takes, moves nothing; a mesh, or a surface
// an insert places, moves everything.
TEST_F(StlTest, TheShiftFollowsWhatIsWritten) {
    auto polyline = [&](const Points& points) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        VertexStruct* v = VertexNewEx();
        for (const auto& p : points) {
            VertexSet(v, p[0], p[1], p[2]);
            GraphicVertexAdd(g, v);
        }
        VertexDispose(&v);
        GraphicAdd(DrawingGetModelRoot(d_), g);
        return g;
    };
    const struct {
        const char* what;
        std::function<void()> add;
        std::array<float, 3> first; // where the triangle at (1, 2, 3) is written
        size_t facets;
    } rows[] = {
        {"nothing else", [] {}, {1, 2, 3}, 1},
        {"a surface on a hidden layer below it",
         [&] {
             GraphicStruct* s = AddSurface({{-5, -6, -7}, {-4, -6, -7}, {-5, -5, -7}}, {{0, 1, 2}});
             GraphicSetLayer(s, LayerNew(d_, "Off", 0, 0, 0, 0, HOST_LINESTYLE_SOLID, 0, 0.0));
         },
         {1, 2, 3},
         1},
        {"a polyline below it", [&] { polyline({{-10, -10, -10}, {0, 0, 0}}); }, {1, 2, 3}, 1},
        {"a text below it",
         [&] {
             GraphicStruct* t = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
             VertexStruct* v = VertexNewEx(-50, -50, -50);
             TextSetVWHAEx(t, v, 0, 5, 0, "Lot 12", 0);
             VertexDispose(&v);
             TextUpdate(t);
             GraphicAdd(DrawingGetModelRoot(d_), t);
         },
         {1, 2, 3},
         1},
        {"a vertex no facet takes below it",
         [&] { AddSurface({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {-9, -9, -9}}, {{0, 1, 2}}); },
         {1, 2, 3},
         2},
        {"a mesh below it",
         [&] {
             GraphicStruct* mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
             VertexStruct* v = VertexNewEx();
             for (auto p : Points{{-3, -4, -5}, {0, -4, -5}, {-3, 0, -5}, {0, 0, -5}}) {
                 VertexSet(v, p[0], p[1], p[2]);
                 GraphicVertexAdd(mesh, v);
             }
             VertexDispose(&v);
             GraphicRecSetMeshSize(mesh, 2, 2);
             GraphicAdd(DrawingGetModelRoot(d_), mesh);
         },
         {4, 6, 8},
         3},
        {"a surface an insert places below it",
         [&] {
             TableStruct* blocks = BlocksFromDrawing(d_);
             GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
             AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0x0000FF, root);
             const TableEntry block = BlocksAddBlock(blocks, "B", root);
             GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
             MatrixStruct* m = MatrixNewEx();
             MatrixSetElement(m, 3, 0, -20.0);
             InsertSetData(insert, blocks, block, m);
             MatrixDispose(&m);
             GraphicAdd(DrawingGetModelRoot(d_), insert);
         },
         {21, 2, 3},
         2},
    };
    for (const auto& row : rows) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        AddSurface({{1, 2, 3}, {2, 2, 3}, {1, 3, 3}}, {{0, 1, 2}});
        row.add();
        for (const char* bin : {"1", "0"}) {
            SetFormat(bin, "1");
            ASSERT_EQ(Write(File("s.stl")), 1) << row.what;
            std::vector<float> corners;
            if (*bin == '1') {
                for (const Facet& f : ParseBinary(ReadFile(File("s.stl"))))
                    corners.insert(corners.end(), f.v, f.v + 9);
            } else {
                std::istringstream in(ReadFile(File("s.stl")));
                std::string word;
                float x, y, z;
                while (in >> word)
                    if (word == "vertex" && in >> x >> y >> z) corners.insert(corners.end(), {x, y, z});
            }
            ASSERT_EQ(corners.size(), 9 * row.facets) << row.what << ", binary " << bin;
            EXPECT_EQ((std::array<float, 3>{corners[0], corners[1], corners[2]}), row.first)
                << row.what << ", binary " << bin;
        }
    }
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

// A mesh whose rows x columns are not its vertices (no reader makes one) gives no facets, at once: its
// grid would index past the vertices, or walk far more cells than its vertices justify.
TEST_F(StlTest, AMeshWhoseSizeIsNotItsVerticesGivesNoFacets) {
    const struct {
        LONG rows, columns;
    } cases[] = {{20000, 20000}, {2147483000, 2}, {65536, 65536}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        GraphicStruct* mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
        for (auto p : Points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) {
            VertexStruct* v = VertexNewEx(p[0], p[1], p[2]);
            GraphicVertexAdd(mesh, v);
            VertexDispose(&v);
        }
        GraphicRecSetMeshSize(mesh, c.rows, c.columns);
        GraphicRecSetClosed(mesh, GRAPHIC_CLOSED | GRAPHIC_CAPPED);
        GraphicAdd(DrawingGetModelRoot(d_), mesh);
        int result = 0;
        const gxtest::Cost cost = gxtest::CostOf([&] { result = Write(File("x.stl")); });
        EXPECT_LT(cost.seconds, 1.0);
        EXPECT_LT(cost.megabytes, 100.0);
        if (result == 1) {
            EXPECT_TRUE(ParseBinary(ReadFile(File("x.stl"))).empty());
        }
        GraphicDispose(&mesh);
    }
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

    // A surface of several thousand facets, cancelled in the middle: the count says what was written.
    Points points;
    std::vector<std::vector<int>> facets;
    constexpr int kFacets = 5000;
    for (int i = 0; i < kFacets; ++i) {
        points.insert(points.end(), {{double(i), 0, 0}, {double(i) + 1, 0, 0}, {double(i), 1, 0}});
        facets.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    AddSurface(points, facets);
    // Whole, the surface's meter moves on the way and reaches its end.
    HostMeterRecordEvents(true);
    ASSERT_EQ(Write(File("c.stl")), 1);
    unsigned range = 0;
    std::vector<unsigned> moves;
    for (const HostMeterEvent& e : HostMeterEvents()) {
        if (e.kind == HostMeterEvent::Start) range = e.value;
        if (e.kind == HostMeterEvent::Inc && range == unsigned{kFacets}) moves.push_back(e.value);
    }
    HostMeterRecordEvents(false);
    // (Then the walk's own position is put back.)
    const auto end = std::find(moves.begin(), moves.end(), unsigned{kFacets});
    ASSERT_NE(end, moves.end());
    EXPECT_GE(end - moves.begin(), 2);
    EXPECT_TRUE(std::is_sorted(moves.begin(), end + 1));
    for (int at : {4, 5}) {
        HostMeterCancelAt(at);
        EXPECT_EQ(Write(File("c.stl")), -32758) << at;
        HostMeterCancelAt(0);
        uint32_t count = 0;
        const std::string bytes = ReadFile(File("c.stl"));
        const std::vector<Facet> written = ParseBinary(bytes, &count);
        EXPECT_GT(written.size(), 0u) << at;
        EXPECT_LT(written.size(), size_t{kFacets}) << at;
        EXPECT_EQ(count, written.size()) << at;
        EXPECT_EQ((bytes.size() - 84) % 50, 0u) << at;
        for (size_t i = 0; i < written.size(); ++i)
            ASSERT_EQ(written[i].v[0], float(i)) << at; // the first facets, in order
    }

    // A device that takes nothing: the write error, not success.
    EXPECT_EQ(STLWRITE("/dev/full", 0, DrawingGetModelRoot(d_), d_, app_, 1), -32766);
    EXPECT_EQ(Write(File("no/such/folder/x.stl")), -32765);
}

TEST_F(StlTest, ALargeSurfaceHoldingANonFiniteValueIsLeftOutOfTheFile) {
    // Large surfaces (their vertices read once, as they are written) with a value that is not finite,
    // below the good one: the file is the one written without them, shift included.
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    auto strip = [&](double x0, int triangles) { // its own three vertices per facet
        Points points;
        std::vector<std::vector<int>> facets;
        for (int i = 0; i < triangles; ++i) {
            points.insert(points.end(), {{x0 + i, 0, 1}, {x0 + i + 1, 0, 1}, {x0 + i, 1, 1}});
            facets.push_back({3 * i, 3 * i + 1, 3 * i + 2});
        }
        return AddSurface(points, facets);
    };
    auto spoil = [](GraphicStruct* s, LONG vertex, double value) {
        VertexStruct* v = GraphicVertexAt(s, vertex);
        VertexSet(v, value, VertexGetY(v), VertexGetZ(v));
    };
    struct Case {
        const char* name;
        std::function<void(GraphicStruct*)> spoilt; // made on a strip at x = -50
    };
    const Case cases[] = {
        {"a NaN in a facet", [&](GraphicStruct* s) { spoil(s, 70, nan); }},
        {"minus infinity in a facet", [&](GraphicStruct* s) { spoil(s, 70, -inf); }},
        {"a NaN in a vertex of no facet",
         [&](GraphicStruct* s) {
             VertexStruct* v = VertexNewEx(nan, 0, 0);
             GraphicVertexAdd(s, v);
             VertexDispose(&v);
         }},
        {"a NaN, and a facet of four corners",
         [&](GraphicStruct* s) {
             const int quad[] = {0, 1, 4, 2};
             FacetSet(SurfaceFacetAdd(s, nullptr), quad, 4);
             spoil(s, 100, nan);
         }},
        {"a NaN in a surface the walk does not hand over",
         [&](GraphicStruct* s) {
             spoil(s, 70, nan);
             GraphicRecSetFlags(s, GraphicRecFlags(s) | GRAPHIC_FLAG_NOT_EXPORTED);
         }},
    };
    for (const char* bin : {"1", "0"}) {
        SetFormat(bin, "1");
        GraphicStruct* good = strip(0, 40);
        ASSERT_EQ(Write(File("good.stl")), 1);
        const std::string expected = ReadFile(File("good.stl"));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (*bin == '1' ? ", binary" : ", ASCII"));
            GraphicStruct* spoilt = strip(-50, 40);
            c.spoilt(spoilt);
            EXPECT_EQ(Write(File("spoilt.stl")), 1);
            EXPECT_EQ(ReadFile(File("spoilt.stl")), expected);
            GraphicDispose(&spoilt);
        }
        // The same surface, finite throughout, moves the good one.
        GraphicStruct* fine = strip(-50, 40);
        ASSERT_EQ(Write(File("both.stl")), 1);
        EXPECT_NE(ReadFile(File("both.stl")), expected);
        GraphicDispose(&fine);
        GraphicDispose(&good);
    }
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
        REQUIRE_SAMPLE(samples + file);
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

// A drawing whose export reaches every path of the writer with values at the edges of float: negative
// zeros, denormals, magnitudes whose products overflow, doubles beyond float, degenerate facets, stored
// normals on either side and out of range, polygons among thousands of triangles, a surface's own
// frame with a perspective column, a block under a rotating insert, meshes with caps, and colours.
class StlExportBytesTest : public StlTest {
protected:
    // splitmix64: the same numbers on every platform.
    uint64_t Next() {
        uint64_t z = (seed_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    // A coordinate: mostly ordinary, else one of the awkward values; small where negative, so that the
    // shift to non-negative coordinates keeps the digits of the others. The z coordinates are never
    // below zero anywhere in the drawing, nor -0 (the sign of the zero shift would then rest on the C
    // library's fmin): there the shift is nothing and denormals reach the file.
    double Coordinate() {
        static const double kAwkward[] = {0.0, -0.0, 1e-40, 1.4e-45, 1e-320, 1e-30, 1e30, 3.4e38, 1e300, 16777217.0,
                                          0.1, 1.0 / 3.0, 123456.789, 1e19, 2.5e-38};
        const uint64_t pick = Next() % 10;
        if (pick < 6) return (Unit() - 0.3) * 100.0;
        if (pick < 8) return kAwkward[Next() % (sizeof kAwkward / sizeof kAwkward[0])];
        const double unit = Unit(); // (draws one after the other: the order of arguments is open)
        return std::ldexp(unit, static_cast<int>(Next() % 240) - 150); // any float exponent
    }
    double Height() { return std::fabs(Coordinate()); }
    // A coordinate that stays small through a frame.
    double Moderate() {
        const double unit = Unit();
        return (unit - 0.5) * std::ldexp(1.0, static_cast<int>(Next() % 12));
    }

    void Build() {
        // Awkward points under random facets, shared corners, some facets degenerate.
        for (int part = 0; part < 3; ++part) {
            Points points;
            for (int i = 0; i < 1500; ++i)
                points.push_back({Coordinate(), Coordinate() * (i % 7 == 0 ? -0.0 : 1.0), Height()});
            points.push_back({-0.0, -0.0, 0.0});
            points.push_back({1e-40, 1e-40, 1e-40});
            std::vector<std::vector<int>> facets;
            for (int f = 0; f < 3000; ++f) {
                const int a = static_cast<int>(Next() % points.size());
                switch (Next() % 16) {
                case 0:
                    facets.push_back({a, a, a}); // three equal corners
                    break;
                case 1:
                    facets.push_back({a, a, static_cast<int>(Next() % points.size())});
                    break;
                default:
                    facets.push_back({a, static_cast<int>(Next() % points.size()), static_cast<int>(Next() % points.size())});
                }
            }
            facets.push_back({1500, 1501, 1500});
            GraphicStruct* s = AddSurface(points, facets, part == 2 ? HOST_COLOR_BYLAYER : 0x00406080 + part);
            // Stored normals, some facets pointing at them, some out of range.
            for (const auto& n : Points{{0, 0, -1}, {0, 0, 1}, {1e-300, 0, 0}, {-0.0, -0.0, -0.0}, {1, -1, 1e-45}}) {
                VertexStruct* v = VertexNewEx(n[0], n[1], n[2]);
                SurfaceNormalAdd(s, v);
                VertexDispose(&v);
            }
            HostPosition pos = 0;
            for (FacetStruct* f = SurfaceFacetFirst(s, &pos); f; f = SurfaceFacetNext(s, &pos)) {
                const int k = static_cast<int>(Next() % 8);
                if (k < 6) {
                    const int normals[3] = {k, k, k}; // 5: out of range
                    FacetSetNormals(f, normals, 3);
                }
            }
        }
        // Thousands of triangles with polygons among them: the polygons are triangulated in a copy.
        {
            Points points;
            std::vector<std::vector<int>> facets;
            for (int i = 0; i < 5000; ++i) {
                const double x = i % 100 * 0.37, y = i / 100 * 0.29, z = (i * 7919 % 1013) * 0.0137;
                const int b = static_cast<int>(points.size());
                points.insert(points.end(), {{x, y, z}, {x + 0.37, y, z * 0.5}, {x, y + 0.29, z + 0.25}, {x + 0.37, y + 0.29, z}});
                facets.push_back({b, b + 1, b + 2});
                if (i % 1200 == 600) facets.push_back({b, b + 1, b + 3, b + 2});
                if (i == 4321) facets.push_back({b, b + 1, b + 3, b + 2, -(b + 1) - 1 + 0});
            }
            AddSurface(points, facets, 0x000000FF);
        }
        // A surface of its own frame: rotated, scaled, moved, with a perspective column.
        {
            Points points;
            std::vector<std::vector<int>> facets;
            for (int i = 0; i < 300; ++i) {
                points.push_back({Moderate(), Moderate(), std::fabs(Moderate())});
                if (i >= 2) facets.push_back({i - 2, i - 1, i});
            }
            GraphicStruct* s = AddSurface(points, facets, 0x00FFFFFF);
            MatrixStruct* m = MatrixNewEx();
            const double values[16] = {0.8, 0.6, 0, 0.001, -0.6, 0.8, 0, 0, 0, 0, 2.5, 0.0001, 7, -3, 1e-3, 1.25};
            for (int k = 0; k < 16; ++k)
                MatrixSetElement(m, k / 4, k % 4, values[k]);
            GraphicSetMatrix(s, m);
            MatrixDispose(&m);
        }
        // A block's surface under a rotating, scaling insert and a plain one.
        {
            TableStruct* blocks = BlocksFromDrawing(d_);
            GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
            Points points;
            std::vector<std::vector<int>> facets;
            for (int i = 0; i < 200; ++i) {
                points.push_back({Moderate(), Moderate(), std::fabs(Moderate())});
                if (i >= 2) facets.push_back({i, i - 1, i - 2});
            }
            AddSurface(points, facets, 0x00123456, root);
            const TableEntry block = BlocksAddBlock(blocks, "B", root);
            for (int k = 0; k < 2; ++k) {
                GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
                MatrixStruct* m = MatrixNewEx();
                if (k == 0) {
                    MatrixSetElement(m, 0, 0, 0.28);
                    MatrixSetElement(m, 0, 1, 0.96);
                    MatrixSetElement(m, 1, 0, -0.96);
                    MatrixSetElement(m, 1, 1, 0.28);
                    MatrixSetElement(m, 2, 2, 3.0);
                }
                MatrixSetElement(m, 3, 0, 10.5 * (k + 1));
                MatrixSetElement(m, 3, 2, 1.75);
                ASSERT_TRUE(InsertSetData(insert, blocks, block, m));
                MatrixDispose(&m);
                GraphicAdd(DrawingGetModelRoot(d_), insert);
            }
        }
        // Meshes: quads of awkward corners, and a closed capped prism whose caps are polygons.
        {
            GraphicStruct* mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
            VertexStruct* v = VertexNewEx();
            for (int i = 0; i < 5 * 6; ++i) {
                const double x = i % 6 + Moderate() * 1e-3;
                VertexSet(v, x, i / 6 + 0.5, Height());
                GraphicVertexAdd(mesh, v);
            }
            GraphicRecSetMeshSize(mesh, 5, 6);
            GraphicSetPenColor(mesh, 0x0000FF00);
            GraphicAdd(DrawingGetModelRoot(d_), mesh);
            mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_MESH, 0, 1);
            const Points profile = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
            for (auto p : profile)
                for (double z : {0.0, 3.0}) {
                    VertexSet(v, p[0] + 0.1, p[1] * 1e-39, z);
                    GraphicVertexAdd(mesh, v);
                }
            GraphicRecSetMeshSize(mesh, 6, 2);
            GraphicRecSetClosed(mesh, GRAPHIC_CLOSED | GRAPHIC_CAPPED);
            GraphicAdd(DrawingGetModelRoot(d_), mesh);
            VertexDispose(&v);
        }
    }

    // FNV-1a of the bytes.
    static uint64_t Fnv(const std::string& bytes) {
        uint64_t h = 0xCBF29CE484222325ull;
        for (unsigned char c : bytes)
            h = (h ^ c) * 0x100000001B3ull;
        return h;
    }

    uint64_t seed_ = 27;
};

TEST_F(StlExportBytesTest, TheBytesOfEveryVariantStayTheSame) {
    Build();
    // The size and FNV-1a of each variant's file as the writer has always made it.
    struct Variant {
        const char* name;
        const char* bin;
        const char* ascii;
        size_t size;
        uint64_t fnv;
    } variants[] = {
        {"binary", "1", "1", 738084, 0xF67FE01ABF7694C1ull},
        {"ascii", "0", "1", 2840923, 0xF653F704E5C3C7F5ull},
        {"colour", "0", "0", 738084, 0x0C4A989DC4BFFE91ull},
    };
    for (const Variant& v : variants) {
        SetFormat(v.bin, v.ascii);
        const std::string path = File(std::string("bytes_") + v.name + ".stl");
        ASSERT_EQ(Write(path), 1) << v.name;
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(bytes.size(), v.size) << v.name;
        EXPECT_EQ(Fnv(bytes), v.fnv) << v.name << ": the output changed; it is kept in " << path;
        if (*v.bin != '1') continue;
        // The fixture reaches what it means to: count the edge cases in the records.
        uint32_t count = 0;
        const std::vector<Facet> facets = ParseBinary(bytes, &count);
        EXPECT_EQ(count, facets.size());
        size_t negativeZero = 0, denormal = 0, infinite = 0, nanNormal = 0, zeroNormal = 0, downward = 0;
        for (const Facet& f : facets) {
            for (float c : f.v) {
                negativeZero += c == 0.0f && std::signbit(c);
                denormal += std::fpclassify(c) == FP_SUBNORMAL;
                infinite += std::isinf(c);
            }
            for (float c : f.n)
                negativeZero += c == 0.0f && std::signbit(c);
            nanNormal += std::isnan(f.n[0]);
            zeroNormal += f.n[0] == 0.0f && f.n[1] == 0.0f && f.n[2] == 0.0f;
            downward += f.n[2] < 0.0f;
        }
        EXPECT_GT(facets.size(), 14000u);
        EXPECT_GT(negativeZero, 0u);
        EXPECT_GT(denormal, 0u);
        EXPECT_GT(infinite, 0u);
        EXPECT_GT(nanNormal, 0u);
        EXPECT_GT(zeroNormal, 0u);
        EXPECT_GT(downward, 0u);
    }
}

} // namespace
} // namespace stltest
