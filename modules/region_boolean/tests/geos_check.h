// GEOS (its C API) beside the region geometry's tests: a missing GEOS skips (and fails under
// CI=true); rings of GEOS's results as area, point count and text, matched against traced loops.
#pragma once

#include "contour.h"
#include "crossings.h"
#include "edgesearch.h"
#include "regionfigures.h"

#include "commandtest.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef GX_HAVE_GEOS
#include <geos_c.h>
#endif

namespace regiongeos {

using namespace regionbool;

// Skips the test when the build found no GEOS (and fails it under CI=true).
#ifdef GX_HAVE_GEOS
#define REQUIRE_GEOS()                                                                                       \
    do {                                                                                                     \
    } while (0)
#else
#define REQUIRE_GEOS() SKIP_MISSING_PEER("GEOS (libgeos-dev)")
#endif

inline constexpr double kTol = 1e-7;

// One loop or ring: its signed area (positive counter-clockwise), its points without the closing one,
// and its text.
struct RingFacts {
    double area;
    int points;
    std::string text;
};

inline RingFacts FactsOf(const Contour& c) { return {regionfigures::SignedArea(c), c.PointCount - 1, regionfigures::Describe(c)}; }

// Every loop matched to its own ring of equal point count and area within 1e-9 relative; the rings
// left over. Orientation: the loops' signs are checked by the caller, the rings' are GEOS's own.
inline std::vector<std::string> Unmatched(const std::vector<RingFacts>& loops, std::vector<RingFacts> rings) {
    std::vector<std::string> problems;
    for (const RingFacts& loop : loops) {
        bool found = false;
        for (size_t r = 0; r < rings.size() && !found; ++r) {
            const double scale = std::max(std::fabs(loop.area), std::fabs(rings[r].area));
            if (rings[r].points == loop.points && std::fabs(std::fabs(loop.area) - std::fabs(rings[r].area)) <= 1e-9 * scale) {
                rings.erase(rings.begin() + long(r));
                found = true;
            }
        }
        if (!found) problems.push_back("traced, not in GEOS: " + loop.text);
    }
    for (const RingFacts& ring : rings)
        problems.push_back("in GEOS, not traced: " + ring.text);
    return problems;
}

#ifdef GX_HAVE_GEOS

class Geos {
public:
    struct Deleter {
        GEOSContextHandle_t h;
        void operator()(GEOSGeometry* g) const {
            if (g) GEOSGeom_destroy_r(h, g);
        }
    };
    using Geometry = std::unique_ptr<GEOSGeometry, Deleter>;

    Geos() : m_h(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(m_h); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    Geometry Own(GEOSGeometry* g) const { return Geometry(g, Deleter{m_h}); }

    GEOSCoordSequence* Sequence(const Contour& c) const {
        const int n = c.PointCount;
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(m_h, unsigned(n), 2);
        for (int i = 0; i < n; ++i)
            GEOSCoordSeq_setXY_r(m_h, s, unsigned(i), c.X[size_t(i)], c.Y[size_t(i)]);
        return s;
    }
    Geometry Polygon(const Contour& c) const {
        return Own(GEOSGeom_createPolygon_r(m_h, GEOSGeom_createLinearRing_r(m_h, Sequence(c)), nullptr, 0));
    }
    // A polygon with holes.
    Geometry Figure(const Contour& outer, const std::vector<Contour>& holes) const {
        std::vector<GEOSGeometry*> rings;
        for (const Contour& h : holes)
            rings.push_back(GEOSGeom_createLinearRing_r(m_h, Sequence(h)));
        return Own(GEOSGeom_createPolygon_r(m_h, GEOSGeom_createLinearRing_r(m_h, Sequence(outer)), rings.data(),
                                            unsigned(rings.size())));
    }
    Geometry Boundary(const Contour& c) const { return Own(GEOSGeom_createLineString_r(m_h, Sequence(c))); }
    Geometry Point(double x, double y) const { return Own(GEOSGeom_createPointFromXY_r(m_h, x, y)); }

    Geometry Union(const GEOSGeometry* a, const GEOSGeometry* b) const { return Own(GEOSUnion_r(m_h, a, b)); }
    Geometry Difference(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return Own(GEOSDifference_r(m_h, a, b));
    }
    Geometry Intersection(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return Own(GEOSIntersection_r(m_h, a, b));
    }
    bool Valid(const GEOSGeometry* g) const { return GEOSisValid_r(m_h, g) == 1; }
    bool Contains(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSContains_r(m_h, a, b) == 1; }

    // A geometry prepared for many tests against it (indexed by GEOS).
    struct PreparedDeleter {
        GEOSContextHandle_t h;
        void operator()(const GEOSPreparedGeometry* g) const {
            if (g) GEOSPreparedGeom_destroy_r(h, g);
        }
    };
    using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;
    Prepared Prepare(const GEOSGeometry* g) const { return Prepared(GEOSPrepare_r(m_h, g), PreparedDeleter{m_h}); }
    bool Contains(const GEOSPreparedGeometry* a, const GEOSGeometry* b) const {
        return GEOSPreparedContains_r(m_h, a, b) == 1;
    }
    bool Covers(const GEOSPreparedGeometry* a, const GEOSGeometry* b) const {
        return GEOSPreparedCovers_r(m_h, a, b) == 1;
    }
    double Distance(const GEOSPreparedGeometry* a, const GEOSGeometry* b) const {
        double d = 0;
        GEOSPreparedDistance_r(m_h, a, b, &d);
        return d;
    }
    bool Within(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSWithin_r(m_h, a, b) == 1; }
    bool Disjoint(const GEOSGeometry* a, const GEOSGeometry* b) const { return GEOSDisjoint_r(m_h, a, b) == 1; }
    bool Intersects(const GEOSGeometry* a, const GEOSGeometry* b) const {
        return GEOSIntersects_r(m_h, a, b) == 1;
    }
    int Parts(const GEOSGeometry* g) const { return GEOSisEmpty_r(m_h, g) ? 0 : GEOSGetNumGeometries_r(m_h, g); }

    // The exterior rings (or the interior ones) of every polygon in g.
    std::vector<RingFacts> Rings(const GEOSGeometry* g, bool exterior) const {
        std::vector<RingFacts> rings;
        for (int p = 0; p < Parts(g); ++p) {
            const GEOSGeometry* polygon = GEOSGetGeometryN_r(m_h, g, p);
            if (GEOSGeomTypeId_r(m_h, polygon) != GEOS_POLYGON) continue;
            if (exterior) {
                rings.push_back(Facts(GEOSGetExteriorRing_r(m_h, polygon)));
            } else {
                for (int i = 0; i < GEOSGetNumInteriorRings_r(m_h, polygon); ++i)
                    rings.push_back(Facts(GEOSGetInteriorRingN_r(m_h, polygon, i)));
            }
        }
        return rings;
    }

    // Whether two polygons of g touch (GEOS splits a region at a point where it meets itself).
    bool PartsTouch(const GEOSGeometry* g) const {
        const int n = Parts(g);
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (GEOSIntersects_r(m_h, GEOSGetGeometryN_r(m_h, g, i), GEOSGetGeometryN_r(m_h, g, j)) == 1) return true;
        return false;
    }

    // Every polygon of g: its exterior ring first, then its holes.
    std::vector<std::vector<RingFacts>> Polygons(const GEOSGeometry* g) const {
        std::vector<std::vector<RingFacts>> polygons;
        for (int p = 0; p < Parts(g); ++p) {
            const GEOSGeometry* polygon = GEOSGetGeometryN_r(m_h, g, p);
            if (GEOSGeomTypeId_r(m_h, polygon) != GEOS_POLYGON || GEOSisEmpty_r(m_h, polygon)) continue;
            std::vector<RingFacts>& rings = polygons.emplace_back();
            rings.push_back(Facts(GEOSGetExteriorRing_r(m_h, polygon)));
            for (int i = 0; i < GEOSGetNumInteriorRings_r(m_h, polygon); ++i)
                rings.push_back(Facts(GEOSGetInteriorRingN_r(m_h, polygon, i)));
        }
        return polygons;
    }

private:
    RingFacts Facts(const GEOSGeometry* ring) const {
        const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(m_h, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(m_h, s, &n);
        Contour c;
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(m_h, s, i, &x, &y);
            c.X.push_back(x);
            c.Y.push_back(y);
        }
        c.PointCount = int32_t(n);
        return FactsOf(c);
    }

    GEOSContextHandle_t m_h;
};

#endif

// Distance from P to the segment from A to B.
inline double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// In general position: every vertex of each well away from the other's boundary, every crossing well
// away from every other edge and from the ends of its own, no two crossing edges within 0.03 rad of
// parallel. (Nearly parallel crossings from 0.03 rad on stay: they send the searches to the edge middles.)
inline bool GeneralPosition(const Contour& a, const Contour& b) {
    const double clearance = 2e-3;
    const ContourEdges ea(a), eb(b);
    std::vector<int32_t> near;
    // Whether an edge of `c` other than `own` comes within the clearance of (x, y).
    const auto crowded = [&](const ContourEdges& edges, double x, double y, int32_t own) {
        const Contour& c = edges.Shape();
        edges.Near(Box{x, y, x, y}, clearance, near);
        for (const int32_t e : near) {
            const size_t i = size_t(e);
            if (e != own && SegmentDistance(x, y, c.X[i], c.Y[i], c.X[i + 1], c.Y[i + 1]) < clearance) return true;
        }
        return false;
    };
    for (const auto& [p, q] : {std::pair(&ea, &eb), std::pair(&eb, &ea)}) {
        const Contour& c = p->Shape();
        for (int32_t v = 0; v + 1 < c.PointCount; ++v)
            if (crowded(*q, c.X[size_t(v)], c.Y[size_t(v)], -1)) return false;
    }
    CrossingList list;
    FindCrossings(a, b, list, kTol);
    for (int32_t k = 0; k <= list.LastIndex; ++k) {
        const double x = list.X[size_t(k)], y = list.Y[size_t(k)];
        const size_t ia = size_t(list.EdgeA[size_t(k)]), ib = size_t(list.EdgeB[size_t(k)]);
        const double ax = a.X[ia + 1] - a.X[ia], ay = a.Y[ia + 1] - a.Y[ia], bx = b.X[ib + 1] - b.X[ib], by = b.Y[ib + 1] - b.Y[ib];
        if (std::fabs(ax * by - ay * bx) < std::sin(0.03) * std::hypot(ax, ay) * std::hypot(bx, by)) return false;
        for (const auto& [edges, own] : {std::pair(&ea, ia), std::pair(&eb, ib)}) {
            const Contour& c = edges->Shape();
            if (std::hypot(x - c.X[own], y - c.Y[own]) < clearance ||
                std::hypot(x - c.X[own + 1], y - c.Y[own + 1]) < clearance || crowded(*edges, x, y, int32_t(own)))
                return false;
        }
    }
    return true;
}

// A random star with 4 to 2000 vertices (log-uniform) on the grid of 1/4096.
inline Contour RandomFigure(std::mt19937_64& rng, double cx, double cy, double r) {
    std::uniform_real_distribution<double> unit(0, 1);
    const int n = int(std::lround(4 * std::pow(500.0, unit(rng))));
    return regionfigures::RandomStar(rng, n, cx, cy, r, 1.0 / 4096, 0.25 * unit(rng), 0.15 * unit(rng));
}

// A random figure of radius r whose centre lies `distance` from the origin in a random direction.
inline Contour FigureAt(std::mt19937_64& rng, double distance, double r) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double angle = unit(rng) * 2 * M_PI;
    return RandomFigure(rng, distance * std::cos(angle), distance * std::sin(angle), r);
}

} // namespace regiongeos
