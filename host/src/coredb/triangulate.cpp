// The surface engine's triangulation: facets of more than three corners become triangles by ear
// clipping in the facet's plane.
#include "records.h"

#include <cmath>
#include <vector>

namespace {

struct Point2 {
    double u = 0.0, v = 0.0;
};

// Twice the signed area of (a, b, c), positive when they turn left.
double Turn(const Point2& a, const Point2& b, const Point2& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Whether p lies in the triangle (a, b, c) of positive turn, its border included.
bool InTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    return Turn(a, b, p) >= 0.0 && Turn(b, c, p) >= 0.0 && Turn(c, a, p) >= 0.0;
}

bool Same(const Point2& a, const Point2& b) {
    return a.u == b.u && a.v == b.v;
}

// Triangles (as corner positions 0..n-1, in the polygon's own turning order) covering the polygon.
// The points are projected so that the polygon turns left; degenerate polygons still give n - 2
// triangles.
void EarClip(const std::vector<Point2>& p, std::vector<int>& triangles) {
    const int n = static_cast<int>(p.size());
    std::vector<int> prev(static_cast<size_t>(n)), next(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        prev[static_cast<size_t>(i)] = (i + n - 1) % n;
        next[static_cast<size_t>(i)] = (i + 1) % n;
    }
    auto isEar = [&](int i) {
        const int a = prev[static_cast<size_t>(i)], c = next[static_cast<size_t>(i)];
        const Point2 &pa = p[static_cast<size_t>(a)], &pb = p[static_cast<size_t>(i)], &pc = p[static_cast<size_t>(c)];
        if (!(Turn(pa, pb, pc) > 0.0)) return false;
        for (int k = next[static_cast<size_t>(c)]; k != a; k = next[static_cast<size_t>(k)]) {
            const Point2& q = p[static_cast<size_t>(k)];
            // A corner at the same place as one of the ear's (a pinched outline) does not block it.
            if (Same(q, pa) || Same(q, pb) || Same(q, pc)) continue;
            if (InTriangle(q, pa, pb, pc)) return false;
        }
        return true;
    };
    int remaining = n;
    int i = 0;
    int tried = 0; // corners looked at since the last ear
    while (remaining > 3) {
        const bool ear = isEar(i);
        // After a whole round without an ear the rest is degenerate: cut a corner anyway.
        if (ear || tried >= remaining) {
            const int a = prev[static_cast<size_t>(i)], c = next[static_cast<size_t>(i)];
            triangles.insert(triangles.end(), {a, i, c});
            next[static_cast<size_t>(a)] = c;
            prev[static_cast<size_t>(c)] = a;
            --remaining;
            tried = 0;
            i = c;
        } else {
            ++tried;
            i = next[static_cast<size_t>(i)];
        }
    }
    triangles.insert(triangles.end(), {prev[static_cast<size_t>(i)], i, next[static_cast<size_t>(i)]});
}

// The corners of one facet as points in its plane, turning left: the plane's normal (Newell's)
// picks the coordinate plane it is seen in, and its sign the direction.
std::vector<Point2> Project(const GraphicStruct* g, const FacetStruct& f) {
    const int n = f.count;
    const LONG* indices = f.Indices();
    std::vector<const VertexStruct*> v(static_cast<size_t>(n));
    static const VertexStruct kOrigin;
    for (int i = 0; i < n; ++i) {
        const LONG index = indices[i] < 0 ? -(indices[i] + 1) : indices[i];
        v[static_cast<size_t>(i)] =
            static_cast<size_t>(index) < g->vertices.size() ? &g->vertices[static_cast<size_t>(index)] : &kOrigin;
    }
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int i = 0; i < n; ++i) {
        const VertexStruct& a = *v[static_cast<size_t>(i)];
        const VertexStruct& b = *v[static_cast<size_t>((i + 1) % n)];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    std::vector<Point2> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const VertexStruct& a = *v[static_cast<size_t>(i)];
        if (ax >= ay && ax >= az)
            p[static_cast<size_t>(i)] = nx >= 0.0 ? Point2{a.y, a.z} : Point2{a.z, a.y};
        else if (ay >= az)
            p[static_cast<size_t>(i)] = ny >= 0.0 ? Point2{a.z, a.x} : Point2{a.x, a.z};
        else
            p[static_cast<size_t>(i)] = nz >= 0.0 ? Point2{a.x, a.y} : Point2{a.y, a.x};
    }
    return p;
}

} // namespace

int G3SurfaceEngine::Triangulate(GraphicStruct* surface, int) {
    if (!surface || (surface->kind != GRAPHIC_KIND_SURFACE && surface->kind != GRAPHIC_KIND_MESH)) return -1;
    if (!surface->surface) return 0;
    SurfaceData& data = *surface->surface;
    const size_t count = data.FacetCount();
    bool any = false;
    for (size_t i = 0; i < count && !any; ++i)
        any = data.FacetAt(i)->count > 3;
    if (!any) return static_cast<int>(count);

    std::vector<FacetStruct*> result;
    result.reserve(count);
    std::vector<int> triangles;
    std::vector<LONG> corners, normals;
    for (size_t i = 0; i < count; ++i) {
        FacetStruct* f = data.FacetAt(i);
        if (f->count <= 3) {
            result.push_back(f);
            continue;
        }
        triangles.clear();
        EarClip(Project(surface, *f), triangles);
        const int n = f->count;
        corners.assign(f->Indices(), f->Indices() + n);
        normals = f->Normals();
        const bool withNormals = normals.size() == static_cast<size_t>(n);
        for (size_t t = 0; t < triangles.size(); t += 3) {
            // The first triangle takes the facet's own place; the others are new facets of the surface,
            // listed in the new order set below.
            FacetStruct* tri = t == 0 ? f : &data.pool.emplace_back();
            tri->linked = f->linked;
            tri->count = 3;
            tri->extra.reset();
            LONG triNormals[3];
            for (int k = 0; k < 3; ++k) {
                const int corner = triangles[t + static_cast<size_t>(k)];
                const int following = triangles[t + static_cast<size_t>((k + 1) % 3)];
                const LONG raw = corners[static_cast<size_t>(corner)];
                const LONG vertex = raw < 0 ? -(raw + 1) : raw;
                // Only an edge of the facet itself keeps its visibility; inner edges are hidden.
                const bool visible = following == (corner + 1) % n && raw >= 0;
                tri->inlineIndices[k] = visible ? vertex : -(vertex + 1);
                if (withNormals) triNormals[k] = normals[static_cast<size_t>(corner)];
            }
            if (withNormals) {
                tri->extra = std::make_unique<FacetExtra>();
                tri->extra->normals.assign(triNormals, triNormals + 3);
            }
            result.push_back(tri);
        }
    }
    const int after = static_cast<int>(result.size());
    data.SetOrder(std::move(result));
    surface->dirty = true;
    return after;
}
