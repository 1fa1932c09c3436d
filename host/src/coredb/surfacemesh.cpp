// Surfaces beyond their records: the vertex walk, edge visibility, moving a surface's contents and
// surfaces made from meshes. Built on the public surface and graphic functions only.
#include "coredb.h"

#include <cstdint>
#include <vector>

namespace {

bool IsKind(GraphicStruct* g, BYTE kind) {
    return g && GraphicRecKind(g) == kind;
}

// A facet of the given corners, linked into the surface; false when the host made none.
bool AddFacet(GraphicStruct* surface, const std::vector<int>& corners) {
    FacetStruct* facet = SurfaceFacetAdd(surface, nullptr);
    return facet && FacetSet(facet, corners.data(), static_cast<int>(corners.size()));
}

// The cap of a mesh closed in exactly one direction: the first (start) or last line of vertices
// across the closed direction, ending where a corner repeats the one before. Empty when too short.
std::vector<int> CapCorners(GraphicStruct* mesh, LONG rows, LONG columns, bool acrossRows, bool start) {
    std::vector<int> corners;
    const LONG count = acrossRows ? rows : columns;
    const VertexStruct* previous = nullptr;
    for (LONG k = 0; k < count; ++k) {
        const LONG index =
            acrossRows ? k * columns + (start ? 0 : columns - 1) : (start ? 0 : rows - 1) * columns + k;
        const VertexStruct* v = GraphicVertexAt(mesh, index);
        if (!v || (previous && VertexEqual(v, previous))) break;
        corners.push_back(static_cast<int>(index));
        previous = v;
    }
    if (corners.size() < 3) corners.clear();
    return corners;
}

} // namespace

extern "C" {

VertexStruct* SurfaceVertexFirst(GraphicStruct* surface, HostPosition* pos) {
    return surface ? GraphicVertexFirst(surface, pos) : nullptr;
}

VertexStruct* SurfaceVertexNext(GraphicStruct* surface, HostPosition* pos) {
    return surface ? GraphicVertexNext(surface, pos) : nullptr;
}

int FacetEdgeSetIsVisible(FacetStruct* facet, int i, int visible) {
    const int count = FacetGetIndexes(facet, nullptr, 0);
    if (i < 0 || i >= count) return 0;
    if ((FacetEdgeGetIsVisible(facet, i) != 0) == (visible != 0)) return 1;
    // Corners are stored with their edges' visibility: an invisible edge's corner v as -(v + 1).
    std::vector<int> corners(static_cast<size_t>(count));
    FacetGetIndexes(facet, corners.data(), count);
    for (int k = 0; k < count; ++k) {
        const bool shown = k == i ? visible != 0 : FacetEdgeGetIsVisible(facet, k) != 0;
        if (!shown) corners[static_cast<size_t>(k)] = -(corners[static_cast<size_t>(k)] + 1);
    }
    return FacetSet(facet, corners.data(), count);
}

GraphicStruct* CreateSurfaceByMesh(GraphicStruct* mesh, int) {
    if (!IsKind(mesh, GRAPHIC_KIND_MESH)) return nullptr;
    GraphicStruct* surface = GraphicNewEx(GraphicGetDrawing(mesh), -1, GRAPHIC_KIND_SURFACE, 0, 1);
    if (!surface) return nullptr;
    auto fail = [&]() -> GraphicStruct* {
        GraphicDispose(&surface);
        return nullptr;
    };
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(mesh, &pos); v; v = GraphicVertexNext(mesh, &pos))
        if (!GraphicVertexAdd(surface, v)) return fail();
    GraphicSetPenColor(surface, GraphicGetPenColor(mesh));
    GraphicSetLayer(surface, GraphicGetLayer(mesh));
    const int infoLength = GraphicGetInfoString(mesh, nullptr, 0);
    if (infoLength > 0) {
        std::vector<char> info(static_cast<size_t>(infoLength) + 1);
        GraphicGetInfoString(mesh, info.data(), infoLength + 1);
        GraphicSetInfoString(surface, info.data());
    }

    const LONG rows = GraphicRecMeshRows(mesh), columns = GraphicRecMeshCols(mesh);
    // Facets only for a grid whose rows x columns are the mesh's vertices.
    if (rows < 2 || columns < 2 || int64_t(rows) * columns != GraphicVertexCount(mesh, 0, 0xFFFF)) return surface;
    const WORD closed = GraphicRecClosed(mesh);
    const bool acrossRows = (closed & GRAPHIC_CLOSED) != 0,
               acrossColumns = (closed & GRAPHIC_CLOSED_COLS) != 0;
    const bool capped = (closed & GRAPHIC_CAPPED) && acrossRows != acrossColumns;
    std::vector<int> cap;
    if (capped && !(cap = CapCorners(mesh, rows, columns, acrossRows, true)).empty() &&
        !AddFacet(surface, cap))
        return fail();
    const LONG rowEnd = acrossRows ? rows : rows - 1, columnEnd = acrossColumns ? columns : columns - 1;
    std::vector<int> quad(4);
    for (LONG c = 0; c < columnEnd; ++c) {
        const LONG c1 = (c + 1) % columns;
        for (LONG r = 0; r < rowEnd; ++r) {
            const LONG r1 = (r + 1) % rows;
            quad = {static_cast<int>(r * columns + c), static_cast<int>(r1 * columns + c),
                    static_cast<int>(r1 * columns + c1), static_cast<int>(r * columns + c1)};
            if (!AddFacet(surface, quad)) return fail();
        }
    }
    if (capped && !(cap = CapCorners(mesh, rows, columns, acrossRows, false)).empty() &&
        !AddFacet(surface, cap))
        return fail();
    return surface;
}

} // extern "C"

int G3SurfaceEngine::Transform(GraphicStruct* surface, const MatrixStruct* matrix) {
    if (!IsKind(surface, GRAPHIC_KIND_SURFACE) && !IsKind(surface, GRAPHIC_KIND_MESH)) return 0;
    // The graphic's own matrix is set aside, so that GraphicTransform moves the contents themselves.
    MatrixStruct* own = MatrixCopyEx(GraphicGetMatrix(surface));
    const bool hadOwn = GraphicGetMatrix(surface) != nullptr;
    if (hadOwn) GraphicSetMatrix(surface, nullptr);
    GraphicTransform(surface, matrix);
    if (hadOwn) GraphicSetMatrix(surface, own);
    MatrixDispose(&own);
    return Update(surface, 0);
}
