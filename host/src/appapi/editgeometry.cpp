// The application library's geometry of edited graphics: directions, plane views, the distance from
// a line, extruded outlines and the arrow marks of edit handles.
#include "appapi.h"

#include <cmath>
#include <vector>

namespace {

struct P3 {
    double x, y, z;
};

P3 Of(const VertexStruct* v) {
    return {VertexGetX(v), VertexGetY(v), VertexGetZ(v)};
}

P3 Sub(const P3& a, const P3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const P3& a, const P3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Length(const P3& a) {
    return std::sqrt(Dot(a, a));
}

// The points of a closed outline, a last one repeating the first left out.
std::vector<P3> ClosedCorners(GraphicStruct* outline) {
    std::vector<P3> corners;
    // An open or null outline gives no corners, which MakeExtrudeSurface then refuses as fewer
    // than three.
    if (!outline || !(GraphicRecClosed(outline) & GRAPHIC_CLOSED)) return corners;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(outline, &pos); v; v = GraphicVertexNext(outline, &pos))
        corners.push_back(Of(v));
    // Vertices are compared by VertexEqual, the same test the other functions here use for
    // coinciding points. A square stored as five vertices comes back as four corners; only one
    // repeated end point is dropped.
    if (corners.size() > 1) {
        VertexStruct first{}, last{};
        VertexSet(&first, corners.front().x, corners.front().y, corners.front().z);
        VertexSet(&last, corners.back().x, corners.back().y, corners.back().z);
        if (VertexEqual(&first, &last)) corners.pop_back();
    }
    return corners;
}

} // namespace

extern "C" {

// Returns a newly made unit vector, or null when the points coincide or the distance is not a
// finite positive number. The test is written as !(length > 0.0) so that NaN is refused too.
VertexStruct* VectorGetDirection(const VertexStruct* from, const VertexStruct* to) {
    if (!from || !to || VertexEqual(from, to)) return nullptr;
    const P3 d = Sub(Of(to), Of(from));
    const double length = Length(d);
    if (!(length > 0.0) || !std::isfinite(length)) return nullptr;
    return VertexNewEx(d.x / length, d.y / length, d.z / length);
}

BOOL IsPlaneView(const MatrixStruct* matrix) {
    // Row 2 is the image of the world's z axis; columns 0 and 1 of it are what it shows across the view.
    const double zx = MatrixGetElement(matrix, 2, 0), zy = MatrixGetElement(matrix, 2, 1);
    const double zz = MatrixGetElement(matrix, 2, 2);
    // The tolerance is relative to this sum, so a uniformly scaled view gives the same answer.
    // With zx = 0.001, zy = 0 and zz = 1, 0.001 exceeds about 1e-9 and the view is no plane view.
    // The sign of zz does not matter.
    const double size = std::fabs(zx) + std::fabs(zy) + std::fabs(zz);
    if (!(size > 0.0) || !std::isfinite(size)) return FALSE;
    return std::fabs(zx) + std::fabs(zy) <= 1e-9 * size ? TRUE : FALSE;
}

double GetProjection(const VertexStruct* a, const VertexStruct* b, const VertexStruct* p, VertexStruct* foot) {
    if (!a || !b || !p) return 0.0;
    const P3 pa = Of(a), pb = Of(b), pp = Of(p);
    const P3 d = Sub(pb, pa);
    const double dd = Dot(d, d);
    // The parameter is not clamped, so the foot may lie beyond a or b. For a = (0,0,0), b =
    // (10,0,0), p = (15,2,0), t = 150 / 100 = 1.5, the foot is (15,0,0) and the result 2. When a
    // and b coincide, t is 0 and the distance is that to a.
    const double t = dd > 0.0 && !VertexEqual(a, b) ? Dot(Sub(pp, pa), d) / dd : 0.0;
    const P3 f{pa.x + t * d.x, pa.y + t * d.y, pa.z + t * d.z};
    if (foot) VertexSet(foot, f.x, f.y, f.z);
    return Length(Sub(pp, f));
}

GraphicStruct* MakeExtrudeSurface(DrawingStruct* drawing, GraphicStruct* outline, int, double height) {
    // A negative height is accepted and extrudes downwards; zero would give a flat body and is
    // refused.
    if (!(height != 0.0) || !std::isfinite(height)) return nullptr;
    const std::vector<P3> corners = ClosedCorners(outline);
    const int n = static_cast<int>(corners.size());
    if (n < 3) return nullptr;
    GraphicStruct* surface = GraphicNewEx(drawing, -1, GRAPHIC_KIND_SURFACE, 0, 1);
    if (!surface) return nullptr;
    // Vertices 0 .. n-1 the outline, n .. 2n-1 the outline raised.
    for (double dz : {0.0, height})
        for (const P3& c : corners) {
            VertexStruct v{};
            VertexSet(&v, c.x, c.y, c.z + dz);
            GraphicVertexAdd(surface, &v);
        }
    std::vector<int> indices;
    // Builds one facet from the current indices. A facet the surface did not take is still owned
    // here and must be disposed of.
    auto add = [&] {
        FacetStruct* facet = FacetNewEx();
        if (!FacetSet(facet, indices.data(), static_cast<int>(indices.size())) || !SurfaceFacetAdd(surface, facet)) {
            FacetDispose(&facet);
            return false;
        }
        return true;
    };
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        // The last side wraps round to the first corner: with n = 4 and i = 3, j is 0 and the
        // facet is 3, 0, 4, 7.
        const int j = (i + 1) % n;
        indices = {i, j, n + j, n + i};
        ok = add();
    }
    indices.clear();
    for (int i = n - 1; i >= 0; --i) // the bottom, turned away from the top
        indices.push_back(i);
    ok = ok && add();
    indices.clear();
    for (int i = 0; i < n; ++i)
        indices.push_back(n + i);
    ok = ok && add();
    // A surface missing any facet is thrown away whole, so the caller gets a complete body or
    // null.
    if (!ok) {
        GraphicDispose(&surface);
        return nullptr;
    }
    // The corners were read in the outline's own coordinates, so the surface needs the same matrix
    // to stand where the outline does.
    if (const MatrixStruct* own = GraphicGetMatrix(outline)) GraphicSetMatrix(surface, own);
    return surface;
}

// Rewrites the vertices of an existing shape. Every refusal comes before GraphicVertexClear, so an
// answer of 0 leaves the shape as it was.
int UpdateArrowMark(DrawingStruct*, const MatrixStruct* matrix, const MatrixStruct* basis, GraphicStruct* shape,
                    const VertexStruct* position, double width, double length) {
    if (!shape || !position || !(width > 0.0) || !(length > 0.0) || !std::isfinite(width) ||
        !std::isfinite(length))
        return 0;
    // Across (the basis's x) and along (its y), each made a unit vector.
    P3 across{MatrixGetElement(basis, 0, 0), MatrixGetElement(basis, 0, 1), MatrixGetElement(basis, 0, 2)};
    P3 along{MatrixGetElement(basis, 1, 0), MatrixGetElement(basis, 1, 1), MatrixGetElement(basis, 1, 2)};
    const double la = Length(across), ll = Length(along);
    // A zero axis has no direction and would divide by zero below. Scaling in the basis has no
    // effect on the size of the arrow.
    if (!(la > 0.0) || !(ll > 0.0)) return 0;
    across = {across.x / la, across.y / la, across.z / la};
    along = {along.x / ll, along.y / ll, along.z / ll};
    // The outline about its centre: (across, along) pairs, from the tail round to the tip and back.
    const double shaft = width / 6, head = width / 2, neck = length / 2 - length / 3, half = length / 2;
    // For width 6 and length 12 the shaft is 1, the head 3, the neck 2 and the half 6: the tail
    // lies at -6, the head begins at 2 and the tip is at 6, so the head takes a third of the
    // length.
    const double outline[][2] = {{-shaft, -half}, {shaft, -half}, {shaft, neck}, {head, neck},
                                 {0.0, half},     {-head, neck},  {-shaft, neck}};
    const P3 centre = Of(position);
    GraphicVertexClear(shape);
    for (const auto& [a, b] : outline) {
        VertexStruct v{};
        VertexSet(&v, centre.x + a * across.x + b * along.x, centre.y + a * across.y + b * along.y,
                  centre.z + a * across.z + b * along.z);
        // The matrix is applied last, to the finished point, so it moves the centre as well as the
        // outline.
        if (matrix) VertexTransform(&v, matrix);
        GraphicVertexAdd(shape, &v);
    }
    // The closed bit is added to the flags already set, so the shape's other flags survive.
    GraphicRecSetClosed(shape, WORD(GraphicRecClosed(shape) | GRAPHIC_CLOSED));
    GraphicSetDirty(shape, 1);
    GraphicSetExtentsDirty(shape, 1);
    return 1;
}

} // extern "C"
