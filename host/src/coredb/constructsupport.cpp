// The tool a graphic was made with, the walk over a graphic's parts, planes from vectors and view
// points, the facet under a view point, the comparison of graphics and the edit-point replacement.
#include "records.h"

#include <coredb/surfaces.h>
#include <gxole.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace constructsupport {

constexpr char kCommandInfoProperty[] = "#$TOOL_COMMAND_INFO";
constexpr char kToolNameProperty[] = "#$TOOL_NAME";

int SetText(GraphicStruct* graphic, const char* name, const char* text) {
    if (!graphic || !text) return 0;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = gx::BstrFromAnsi(text);
    const int ok = GraphicAddProperty(graphic, name, &value);
    VariantClear(&value);
    if (ok) {
        GraphicSetDirty(graphic, 1);
        GraphicSetExtentsDirty(graphic, 1);
    }
    return ok;
}

int GetText(GraphicStruct* graphic, const char* name, char* buf, int size) {
    if (buf && size > 0) buf[0] = '\0';
    LONG id = -1;
    if (!graphic || !GraphicGetIDsOfNames(graphic, name, 1, 0, &id) || id == -1) return 0;
    VARIANT value;
    VariantInit(&value);
    if (!GraphicGetPropertyEx(graphic, id, 0, VT_VARIANT, &value) || value.vt != VT_BSTR) {
        VariantClear(&value);
        return 0;
    }
    const std::string text = gx::BstrToAnsi(value.bstrVal);
    VariantClear(&value);
    if (!buf || size <= 0) return 0;
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return int(n);
}

struct Point {
    double x = 0, y = 0, z = 0;
};
Point operator-(Point a, Point b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point Cross(Point a, Point b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point Of(const VertexStruct* v) {
    return {v->x, v->y, v->z};
}
Point Transformed(Point p, const MatrixStruct* m) {
    VertexStruct v;
    VertexSet(&v, p.x, p.y, p.z);
    VertexTransform(&v, m);
    return Of(&v);
}

// Local to world: the graphic's own matrix, then its parents'.
MatrixStruct* WorldMatrix(GraphicStruct* graphic) {
    MatrixStruct* world = MatrixNewEx();
    for (GraphicStruct* g = graphic; g; g = GraphicRecParent(g)) {
        MatrixStruct* next = MatrixMatrixMultiplyEx(GraphicGetMatrix(g), world);
        MatrixDispose(&world);
        world = next;
    }
    return world;
}

struct Found {
    double depth = 0;           // view z of the hit: larger is nearer the viewer
    std::vector<Point> corners; // world co-ordinates
    Point normal;               // world, unit, towards the viewer
    bool hit = false;
};

// The facets of one surface under the view point (vx, vy).
void SearchSurface(GraphicStruct* surface, const MatrixStruct* toWorld, const MatrixStruct* view, double vx,
                   double vy, Found& best) {
    std::vector<Point> world, seen;
    HostPosition pos = 0;
    for (VertexStruct* v = SurfaceVertexFirst(surface, &pos); v; v = SurfaceVertexNext(surface, &pos)) {
        world.push_back(Transformed(Of(v), toWorld));
        seen.push_back(Transformed(world.back(), view));
    }
    pos = 0;
    for (FacetStruct* f = SurfaceFacetFirst(surface, &pos); f; f = SurfaceFacetNext(surface, &pos)) {
        const int n = FacetGetIndexes(f, nullptr, 0);
        if (n < 3) continue;
        std::vector<int> idx(size_t(n), 0);
        FacetGetIndexes(f, idx.data(), n);
        if (std::any_of(idx.begin(), idx.end(), [&](int i) { return i < 0 || size_t(i) >= seen.size(); }))
            continue;
        // The facet's plane in view co-ordinates (Newell's normal).
        Point nv;
        for (int i = 0; i < n; ++i) {
            const Point a = seen[size_t(idx[size_t(i)])], b = seen[size_t(idx[size_t((i + 1) % n)])];
            nv.x += (a.y - b.y) * (a.z + b.z);
            nv.y += (a.z - b.z) * (a.x + b.x);
            nv.z += (a.x - b.x) * (a.y + b.y);
        }
        if (std::fabs(nv.z) < 1e-12) continue; // seen edge on
        // Point in polygon (even-odd) in the view's x and y.
        bool inside = false;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const Point a = seen[size_t(idx[size_t(i)])], b = seen[size_t(idx[size_t(j)])];
            if ((a.y > vy) != (b.y > vy) && vx < (b.x - a.x) * (vy - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        if (!inside) continue;
        const Point p0 = seen[size_t(idx[0])];
        const double depth = p0.z - (nv.x * (vx - p0.x) + nv.y * (vy - p0.y)) / nv.z;
        if (best.hit && depth <= best.depth) continue;
        best.hit = true;
        best.depth = depth;
        best.corners.clear();
        for (int i : idx)
            best.corners.push_back(world[size_t(i)]);
        Point nw;
        for (int i = 0; i < n; ++i) {
            const Point a = best.corners[size_t(i)], b = best.corners[size_t((i + 1) % n)];
            nw.x += (a.y - b.y) * (a.z + b.z);
            nw.y += (a.z - b.z) * (a.x + b.x);
            nw.z += (a.x - b.x) * (a.y + b.y);
        }
        const double length = std::sqrt(Dot(nw, nw));
        if (length > 0) nw = {nw.x / length, nw.y / length, nw.z / length};
        // Towards the viewer: the normal's view z is positive.
        const Point o = Transformed({0, 0, 0}, view), tip = Transformed(nw, view);
        if ((tip - o).z < 0) nw = {-nw.x, -nw.y, -nw.z};
        best.normal = nw;
    }
}

struct SearchData {
    const MatrixStruct* view;
    double vx, vy;
    Found* best;
};

int SearchPart(GraphicStruct* part, void* data) {
    auto* s = static_cast<SearchData*>(data);
    const BYTE kind = GraphicRecKind(part);
    if (kind != GRAPHIC_KIND_SURFACE && kind != GRAPHIC_KIND_MESH) return 0;
    GraphicStruct* surface = kind == GRAPHIC_KIND_MESH ? CreateSurfaceByMesh(part) : part;
    if (!surface) return 0;
    MatrixStruct* toWorld = WorldMatrix(part);
    if (surface != part) {
        // The copy has no parent: its own matrix is the mesh's, already in toWorld.
        GraphicSetMatrix(surface, nullptr);
    }
    SearchSurface(surface, toWorld, s->view, s->vx, s->vy, *s->best);
    MatrixDispose(&toWorld);
    if (surface != part) GraphicDispose(&surface);
    return 0;
}

void Walk(GraphicStruct* graphic, DWORD mask, GraphicWalkExProc visit, void* data, LONG& count, bool& stop) {
    if (stop) return;
    ++count;
    if (visit && visit(graphic, data)) {
        stop = true;
        return;
    }
    HostPosition pos = 0;
    for (GraphicStruct* child = GraphicFirst(graphic, &pos, 0, mask); child && !stop;
         child = GraphicNext(graphic, &pos, 0, mask))
        Walk(child, mask, visit, data, count, stop);
}

} // namespace constructsupport

extern "C" {

int GraphicSetToolCommandInfo(GraphicStruct* graphic, const char* commandName) {
    return constructsupport::SetText(graphic, constructsupport::kCommandInfoProperty, commandName);
}

int GraphicGetToolCommandInfo(GraphicStruct* graphic, char* buf, int size) {
    return constructsupport::GetText(graphic, constructsupport::kCommandInfoProperty, buf, size);
}

int GraphicSetToolName(GraphicStruct* graphic, const char* name) {
    return constructsupport::SetText(graphic, constructsupport::kToolNameProperty, name);
}

int GraphicGetToolName(GraphicStruct* graphic, char* buf, int size) {
    return constructsupport::GetText(graphic, constructsupport::kToolNameProperty, buf, size);
}

LONG GraphicWalkEx(GraphicStruct* graphic, DWORD mask, GraphicWalkExProc visit, void* data) {
    if (!graphic) return 0;
    LONG count = 0;
    bool stop = false;
    constructsupport::Walk(graphic, mask, visit, data, count, stop);
    return count;
}

int OrtoVector(const VertexStruct* a, const VertexStruct* b, VertexStruct* out) {
    if (!a || !b || !out) return 0;
    const constructsupport::Point c =
        constructsupport::Cross(constructsupport::Of(a), constructsupport::Of(b));
    const double length = std::sqrt(constructsupport::Dot(c, c));
    const double scale = std::sqrt(constructsupport::Dot(constructsupport::Of(a), constructsupport::Of(a)) *
                                   constructsupport::Dot(constructsupport::Of(b), constructsupport::Of(b)));
    if (length <= 1e-12 * std::max(scale, 1e-300) || length == 0.0) return 0;
    VertexSet(out, c.x / length, c.y / length, c.z / length);
    return 1;
}

int VertexTransformToPlane(const VertexStruct* in, const MatrixStruct* viewMatrix, const MatrixStruct* plane,
                           VertexStruct* out) {
    if (!in || !out) return 0;
    MatrixStruct* fromView = MatrixInvert(viewMatrix ? viewMatrix : nullptr);
    if (viewMatrix && !fromView) return 0;
    MatrixStruct* toPlane = MatrixInvert(plane);
    if (plane && !toPlane) {
        MatrixDispose(&fromView);
        return 0;
    }
    // The view ray (x, y, t) in the plane's co-ordinates: p + t d; where it meets z = 0.
    const constructsupport::Point a =
        constructsupport::Transformed(constructsupport::Transformed({in->x, in->y, 0.0}, fromView), toPlane);
    const constructsupport::Point b =
        constructsupport::Transformed(constructsupport::Transformed({in->x, in->y, 1.0}, fromView), toPlane);
    MatrixDispose(&fromView);
    MatrixDispose(&toPlane);
    const constructsupport::Point d = b - a;
    if (std::fabs(d.z) < 1e-12) return 0;
    const double t = -a.z / d.z;
    VertexSet(out, a.x + t * d.x, a.y + t * d.y, 0.0);
    return 1;
}

int ViewportCStoUserCS(const MatrixStruct* viewportMatrix, const VertexStruct* in, VertexStruct* out) {
    if (!in || !out) return 0;
    const VertexStruct copy = *in;
    *out = copy;
    if (!viewportMatrix) return 1;
    MatrixStruct* inverse = MatrixInvert(viewportMatrix);
    if (!inverse) return 0;
    VertexTransform(out, inverse);
    MatrixDispose(&inverse);
    return 1;
}

double GraphicGetClosestFacet(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                              GraphicStruct* marker, VertexStruct* origin, VertexStruct* normal, int* hit) {
    if (hit) *hit = 0;
    if (!root || !point) return -1.0;
    const constructsupport::Point seen =
        constructsupport::Transformed(constructsupport::Of(point), viewMatrix);
    constructsupport::Found best;
    constructsupport::SearchData data{viewMatrix, seen.x, seen.y, &best};
    GraphicWalkEx(root, kGraphicWalkEveryClass, &constructsupport::SearchPart, &data);
    if (!best.hit) return -1.0;
    if (hit) *hit = 1;
    if (origin) VertexSet(origin, best.corners[0].x, best.corners[0].y, best.corners[0].z);
    if (normal) VertexSet(normal, best.normal.x, best.normal.y, best.normal.z);
    if (marker && GraphicRecKind(marker) == GRAPHIC_KIND_SURFACE) {
        while (GraphicVertexCount(marker) > 0)
            GraphicVertexDelete(marker, GraphicVertexAt(marker, 0));
        std::vector<int> corners;
        for (const constructsupport::Point& p : best.corners) {
            VertexStruct v;
            VertexSet(&v, p.x, p.y, p.z);
            GraphicVertexAdd(marker, &v);
            corners.push_back(int(corners.size()));
        }
        // The marker's one facet takes the new corners.
        HostPosition pos = 0;
        if (FacetStruct* facet = SurfaceFacetFirst(marker, &pos)) {
            FacetSet(facet, corners.data(), int(corners.size()));
        } else {
            facet = FacetNewEx();
            FacetSet(facet, corners.data(), int(corners.size()));
            if (!SurfaceFacetAdd(marker, facet)) FacetDispose(&facet);
        }
        GraphicSetMatrix(marker, nullptr);
    }
    return std::fabs(seen.z - best.depth);
}

int IsGraphicEqual(GraphicStruct* a, GraphicStruct* b) {
    if (!a || !b) return a == b;
    if (GraphicRecKind(a) != GraphicRecKind(b) || !MatrixEqual(GraphicGetMatrix(a), GraphicGetMatrix(b)))
        return 0;
    const LONG n = GraphicVertexCount(a);
    if (n != GraphicVertexCount(b)) return 0;
    for (LONG i = 0; i < n; ++i)
        if (!VertexEqual(GraphicVertexAt(a, i), GraphicVertexAt(b, i))) return 0;
    if (GraphicRecKind(a) != GRAPHIC_KIND_SURFACE) return 1;
    HostPosition pa = 0, pb = 0;
    FacetStruct* fa = SurfaceFacetFirst(a, &pa);
    FacetStruct* fb = SurfaceFacetFirst(b, &pb);
    for (; fa && fb; fa = SurfaceFacetNext(a, &pa), fb = SurfaceFacetNext(b, &pb)) {
        const int count = FacetGetVertexCount(fa);
        if (count != FacetGetVertexCount(fb)) return 0;
        for (int i = 0; i < count; ++i)
            if (FacetGetIndexVertex(fa, i) != FacetGetIndexVertex(fb, i)) return 0;
    }
    return !fa && !fb;
}

int DrawingEPReplaceGraphic(DrawingStruct* drawing, GraphicStruct* graphic, GraphicStruct* replacement) {
    if (!drawing || !graphic || !replacement) return 0;
    const INT32 handle = HostHandleToI4(graphic);
    for (INT32& entry : drawing->editPoints)
        if (entry == handle) {
            entry = HostHandleToI4(replacement);
            return 1;
        }
    return 0;
}

} // extern "C"
