// Surfaces: the host surface they build up, their facet walk, and the numbering of their vertices and
// normals, which must be the one a CMap keyed by CHVertexRef gives.
#include "geometry/vertexkeys.h"
#include "hostfixture.h"
#include "model/polylinegr.h"
#include "model/surfacegr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Point {
    double x, y, z;
};

// The reference numbering: a CMap<CHVertexRef, int> with 17 buckets over the vertices added to a host
// graphic.
std::vector<int> NumberWithCMap(const std::vector<Point>& points) {
    GraphicStruct* graphic = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
    CMap<CHVertexRef, const CHVertexRef&, int, int> map(10);
    std::vector<int> indices;
    CHVertex v(0.0, 0.0, 0.0);
    for (const Point& p : points) {
        VertexSet(v.GetHandle(), p.x, p.y, p.z);
        int index;
        if (!map.Lookup(CHVertexRef(v.GetHandle()), index)) {
            index = GraphicVertexCount(graphic, 0, 0xFFFF);
            map.SetAt(CHVertexRef(GraphicVertexAdd(graphic, v.GetHandle())), index);
        }
        indices.push_back(index);
    }
    GraphicDispose(&graphic);
    return indices;
}

std::vector<int> NumberWithSurface(CSurface& surface, const std::vector<Point>& points) {
    std::vector<int> indices;
    CHVertex v(0.0, 0.0, 0.0);
    for (const Point& p : points) {
        VertexSet(v.GetHandle(), p.x, p.y, p.z);
        indices.push_back(surface.AddVertex(v.GetHandle()));
    }
    return indices;
}

// A multiple of 2^-29, where the point map starts a new cell for small coordinates.
constexpr double kBorder = 3.0 / 536870912.0;

// A coordinate at which the vertex-key hash steps (12.3 x * 9.87 is an integer), for points on the
// x axis.
double HashStep(int k) {
    return k / (12.3 * 9.87);
}

class SurfaceTest : public HostTest {};

TEST_F(SurfaceTest, NumbersVerticesAsTheVertexKeyMapDoes) {
    const double step = HashStep(40);
    ASSERT_NE(VertexKeyHash(step - 2e-11, 0, 0), VertexKeyHash(step + 2e-11, 0, 0));
    const std::vector<Point> points = {
        {0, 0, 0},
        {1, 0, 0},
        {1, 1, 0},
        {0, 0, 0},            // repeated exactly
        {1 + 5e-11, 1, 0},    // within tolerance of (1, 1, 0)
        {1 + 5e-9, 1, 0},     // outside the tolerance: a new vertex
        {step - 2e-11, 0, 0}, // equal within tolerance, but on both sides of a hash step:
        {step + 2e-11, 0, 0}, // the vertex-key map keeps them apart
        {step - 3e-11, 0, 0}, // matches the first of the two
        {2, 2, 2},            // a chain that is not transitive (tolerance 2e-10 at 2):
        {2 + 1.5e-10, 2, 2},  //   equal to (2, 2, 2)
        {2 + 3e-10, 2, 2},    //   equal to the one before only: a new vertex
        {2 + 1.5e-10, 2, 2},  //   equal to both: the latest recorded wins
        {-0.0, 0, 0},         // negative zero is zero
        {1e12, -1e12, 3},     // large magnitudes compare relatively
        {1e12 + 1e-3, -1e12, 3},
        {1e12 + 500, -1e12, 3},
        {-7.25, 3.5, -1e-12},
        {-7.25, 3.5, 1e-12},
        {kBorder - 0.6e-10, 0, 0}, // two distinct points on both sides of a bucket border of the
        {kBorder + 0.6e-10, 0, 0}, //   map, each equal to the border point: the later one wins
        {kBorder, 0, 0},
        {-kBorder + 0.6e-10, 0, 0}, // the same, recorded the other way round
        {-kBorder - 0.6e-10, 0, 0},
        {-kBorder, 0, 0},
    };
    CSurface surface{CBrushedPropertyGr()};
    const std::vector<int> got = NumberWithSurface(surface, points);
    EXPECT_EQ(got, NumberWithCMap(points));
    EXPECT_EQ(got[3], 0);
    EXPECT_EQ(got[4], got[2]);
    EXPECT_NE(got[5], got[2]);
    EXPECT_NE(got[6], got[7]);
    EXPECT_EQ(got[8], got[6]);
    EXPECT_EQ(got[10], got[9]);
    EXPECT_NE(got[11], got[9]);
    EXPECT_EQ(got[12], got[11]);
    EXPECT_EQ(got[13], 0);
    ASSERT_EQ(VertexKeyHash(1e12, -1e12, 3), VertexKeyHash(1e12 + 1e-3, -1e12, 3));
    EXPECT_EQ(got[15], got[14]);
    EXPECT_NE(got[16], got[14]);
    EXPECT_EQ(got[21], got[20]);
    EXPECT_EQ(got[24], got[23]);
    // The host graphic holds each distinct vertex once, in numbering order.
    GraphicStruct* g = surface.GetGraphic().GetGraphic();
    EXPECT_EQ(GraphicVertexCount(g, 0, 0xFFFF), *std::max_element(got.begin(), got.end()) + 1);
    EXPECT_DOUBLE_EQ(VertexGetX(GraphicVertexAt(g, got[5])), 1 + 5e-9);
}

TEST_F(SurfaceTest, RandomJitteredPointsGetTheSameNumbers) {
    // Points of a small lattice, each repeated with jitter around the host tolerance, in random
    // order, with large and small magnitudes mixed.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> cell(-6, 6);
    std::uniform_real_distribution<double> jitter(-3e-10, 3e-10);
    const double scales[] = {1e-3, 0.7, 1.0, 3.0, 1e6};
    std::vector<Point> points;
    for (int n = 0; n < 4000; ++n) {
        const double s = scales[n % 5];
        const double x = cell(rng) * s, y = cell(rng) * s, z = cell(rng) * s;
        const double f = std::max(1.0, std::fabs(s * 6));
        points.push_back({x + jitter(rng) * f, y + jitter(rng) * f, z + (n % 3 ? 0.0 : jitter(rng) * f)});
    }
    CSurface surface{CBrushedPropertyGr()};
    EXPECT_EQ(NumberWithSurface(surface, points), NumberWithCMap(points));
}

TEST_F(SurfaceTest, FineGridAtSurveyCoordinatesGetsTheSameNumbers) {
    // A flat grid whose points lie a few host tolerances apart (5e-4 at this northing), each corner
    // met again with jitter of up to 1.5 tolerances, so that lookups straddle cell borders.
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> jitter(-7.5e-4, 7.5e-4);
    std::vector<Point> points;
    for (int j = 0; j < 40; ++j) {
        for (int i = 0; i < 40; ++i) {
            const double x = 512345.0 + 2e-3 * i, y = 5000000.0 + 3e-3 * j;
            points.push_back({x, y, 0.0});
            points.push_back({x + jitter(rng), y + jitter(rng), 0.0});
        }
    }
    std::shuffle(points.begin() + 1, points.end(), rng);
    CSurface surface{CBrushedPropertyGr()};
    EXPECT_EQ(NumberWithSurface(surface, points), NumberWithCMap(points));
}

TEST_F(SurfaceTest, SpecialValuesMatchOnlyThemselves) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double big = std::numeric_limits<double>::max();
    CSurfacePointMap map;
    map.SetAt(inf, 0, 0, 1);
    map.SetAt(-inf, 0, 0, 2);
    map.SetAt(big, 0, 0, 3);
    map.SetAt(nan, 0, 0, 4);
    int index = -1;
    EXPECT_TRUE(map.Lookup(inf, 0, 0, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(map.Lookup(-inf, 0, 0, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(map.Lookup(big, 0, 0, index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(map.Lookup(nan, 0, 0, index));
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(map.Lookup(0, 0, 0, index));
    EXPECT_FALSE(map.Lookup(-big, 0, 0, index));
    // SetAt on a matching point replaces its index.
    map.SetAt(inf, 0, 0, 9);
    EXPECT_EQ(map.GetCount(), 4);
    EXPECT_TRUE(map.Lookup(inf, 0, 0, index));
    EXPECT_EQ(index, 9);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(map.Lookup(inf, 0, 0, index));
}

TEST_F(SurfaceTest, ManyPointsSurviveTableGrowth) {
    CSurfacePointMap map;
    for (int i = 0; i < 20000; ++i)
        map.SetAt(i * 0.25, -i * 0.5, i % 7, i);
    EXPECT_EQ(map.GetCount(), 20000);
    for (int i = 0; i < 20000; i += 37) {
        int index = -1;
        ASSERT_TRUE(map.Lookup(i * 0.25 + 1e-11, -i * 0.5, i % 7, index));
        EXPECT_EQ(index, i);
    }
}

TEST_F(SurfaceTest, NormalsAreNumberedApartFromVertices) {
    CSurface surface{CBrushedPropertyGr()};
    CHVertex up(0, 0, 1), side(1, 0, 0);
    EXPECT_EQ(surface.AddNormal(up.GetHandle()), 0);
    EXPECT_EQ(surface.AddNormal(side.GetHandle()), 1);
    EXPECT_EQ(surface.AddNormal(up.GetHandle()), 0);
    EXPECT_EQ(surface.AddVertex(side.GetHandle()), 0);
    GraphicStruct* g = surface.GetGraphic().GetGraphic();
    EXPECT_EQ(SurfaceNormalCount(g, 0xFFFF), 2);
    EXPECT_EQ(GraphicVertexCount(g, 0, 0xFFFF), 1);
}

TEST_F(SurfaceTest, PolylineFacetsShareTheirVertices) {
    CSurface surface{CBrushedPropertyGr()};
    EXPECT_EQ(surface.GetKind(), GRAPHIC_KIND_SURFACE);
    EXPECT_EQ(GraphicRecKind(surface.GetGraphic().GetGraphic()), GRAPHIC_KIND_SURFACE);
    CPolyLine3D first(CBrushedPropertyGr(), 0), second(CBrushedPropertyGr(), 0);
    for (const Point& p : {Point{0, 0, 0}, Point{1, 0, 0}, Point{1, 1, 0}})
        first.AddVertex(CVertex3D(p.x, p.y, p.z));
    for (const Point& p : {Point{0, 0, 0}, Point{1, 1, 0}, Point{0, 1, 0}})
        second.AddVertex(CVertex3D(p.x, p.y, p.z));
    surface.AddPolylineFacet(first);
    surface.AddPolylineFacet(second);

    GraphicStruct* g = surface.GetGraphic().GetGraphic();
    EXPECT_EQ(GraphicVertexCount(g, 0, 0xFFFF), 4);
    EXPECT_EQ(surface.GetFacetCount(), 2);
    CHFacet facet;
    std::vector<std::vector<LONG>> corners;
    for (surface.NextFacet(facet, TRUE); !facet.IsEmpty(); surface.NextFacet(facet, FALSE)) {
        corners.emplace_back();
        for (int i = 0; FacetGetIndexVertex(facet.GetHandle(), i) != FACET_INDEX_END; ++i)
            corners.back().push_back(FacetGetIndexVertex(facet.GetHandle(), i));
    }
    EXPECT_EQ(corners, (std::vector<std::vector<LONG>>{{0, 1, 2}, {0, 2, 3}}));
}

TEST_F(SurfaceTest, FacetWalkOfAnEmptySurfaceEndsAtOnce) {
    CSurface surface{CBrushedPropertyGr()};
    CHFacet facet;
    ASSERT_FALSE(facet.IsEmpty());
    EXPECT_TRUE(surface.NextFacet(facet, TRUE).IsEmpty());
    EXPECT_EQ(surface.GetFacetCount(), 0);
}

TEST_F(SurfaceTest, CopiesShareTheHostSurfaceAndWalkAnew) {
    CBrushedPropertyGr red;
    red.SetColor(RGB(255, 0, 0));
    auto source = std::make_unique<CSurface>(red);
    const int a[] = {0, 1, 2}, b[] = {2, 1, 3};
    source->AddFacet(a, 3);
    source->AddFacet(b, 3);
    CHFacet facet;
    source->NextFacet(facet, TRUE);
    source->NextFacet(facet, FALSE);

    std::unique_ptr<CCommonGr> copy(source->Clone());
    auto* surface = dynamic_cast<CSurface*>(copy.get());
    ASSERT_NE(surface, nullptr);
    GraphicStruct* shared = source->GetGraphic().GetGraphic();
    EXPECT_EQ(surface->GetGraphic().GetGraphic(), shared);
    EXPECT_EQ(surface->GetProperties()->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(CHGraphic::HolderCount(shared), 2);
    CHFacet first;
    surface->NextFacet(first, TRUE);
    EXPECT_EQ(FacetGetIndexVertex(first.GetHandle(), 2), 2);
    surface->NextFacet(first, FALSE);
    EXPECT_EQ(FacetGetIndexVertex(first.GetHandle(), 2), 3);

    // The copy outlives its source, and keeps the graphic they shared.
    source.reset();
    EXPECT_EQ(CHGraphic::HolderCount(shared), 1);
    EXPECT_EQ(surface->GetFacetCount(), 2);
    EXPECT_EQ(GraphicRecKind(shared), GRAPHIC_KIND_SURFACE);
}

} // namespace
