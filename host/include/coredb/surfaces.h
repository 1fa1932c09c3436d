// Surfaces (kind 18) and meshes (kind 3): vertices (the graphic's vertex list), facets and normals.
// A facet lists 0-based vertex indices; an index given to FacetSet as -(v + 1) stands for vertex v
// with the edge from that corner to the next one invisible.
#pragma once

#include "coredb.h"

struct FacetStruct;

// FacetGetIndexVertex past the last corner.
#define FACET_INDEX_END 2147483647

extern "C" {

// ---- surfaces -----------------------------------------------------------------------------------
// The number of vertices of a surface (its vertex list).
GX_API LONG SurfaceVertexCount(GraphicStruct* surface);
// Links a facet of FacetNewEx into the surface (appended; the surface owns it from then on, and its
// linked word becomes non-zero) and answers it; with a null facet a new empty one is linked. Null for
// a facet that is already linked or a null surface.
GX_API FacetStruct* SurfaceFacetAdd(GraphicStruct* surface, FacetStruct* facet);
// Walk over the facets (borrowed); null at the end. Constant time per step.
GX_API FacetStruct* SurfaceFacetFirst(GraphicStruct* surface, HostPosition* pos);
GX_API FacetStruct* SurfaceFacetNext(GraphicStruct* surface, HostPosition* pos);
GX_API LONG SurfaceFacetCount(GraphicStruct* surface, int reserved = 0);
// The normals of a surface; Add appends a copy and answers the stored normal (borrowed).
GX_API LONG SurfaceNormalCount(GraphicStruct* surface, DWORD mask = 0xFFFF);
GX_API VertexStruct* SurfaceNormalAdd(GraphicStruct* surface, const VertexStruct* normal);
GX_API VertexStruct* SurfaceNormalAt(GraphicStruct* surface, LONG index);
// Walk over the normals (borrowed); null at the end. The cursor holds the place of the normal last
// answered.
GX_API VertexStruct* SurfaceNormalFirst(GraphicStruct* surface, HostPosition* pos);
GX_API VertexStruct* SurfaceNormalNext(GraphicStruct* surface, HostPosition* pos);

// ---- facets -------------------------------------------------------------------------------------
// A new free facet without corners.
GX_API FacetStruct* FacetNewEx();
// Frees a free facet and nulls the handle; a linked facet belongs to its surface and is left alone
// (the handle is still nulled).
GX_API void FacetDispose(FacetStruct** facet);
// A new free copy of a facet (its corners and edge visibility), or null for null.
GX_API FacetStruct* FacetCopy(const FacetStruct* facet);
// Replaces the corners with `count` indices (see above). Non-zero on success; fails for a negative
// count or a missing array.
GX_API int FacetSet(FacetStruct* facet, const int* indices, int count);
// The vertex index of corner i, FACET_INDEX_END past the last corner (and for i < 0).
GX_API LONG FacetGetIndexVertex(const FacetStruct* facet, int i);
// Whether the edge from corner i to the next is visible; 0 out of range.
GX_API int FacetEdgeGetIsVisible(const FacetStruct* facet, int i);
// The number of corners; the vertex indices of the first min(count, max) corners go to `out` (edge
// visibility left out). With a null `out` or max <= 0 only the count is answered; 0 for null.
GX_API int FacetGetIndexes(const FacetStruct* facet, int* out, int max);
// The number of corners (0 for null).
GX_API int FacetGetVertexCount(const FacetStruct* facet);
// Per-corner normal indices (into the surface's normals): FacetSetNormals replaces them with
// `count` indices (0 removes them; non-zero on success, fails for a negative count or a missing
// array). FacetGetNormalsIndexes answers their count and copies at most `max` of them, as
// FacetGetIndexes does; 0 when the facet has none.
GX_API int FacetSetNormals(FacetStruct* facet, const int* indices, int count);
GX_API int FacetGetNormalsIndexes(const FacetStruct* facet, int* out, int max);
// The facet record's first word: non-zero while a surface owns the facet.
GX_API DWORD FacetRecLinked(const FacetStruct* facet);

// ---- vertex walk, edge visibility, surfaces from meshes ----------------------------------------
// Walk over a surface's vertices (its vertex list, borrowed); null at the end.
GX_API VertexStruct* SurfaceVertexFirst(GraphicStruct* surface, HostPosition* pos);
GX_API VertexStruct* SurfaceVertexNext(GraphicStruct* surface, HostPosition* pos);
// Makes the edge from corner i to the next visible (non-zero) or invisible; non-zero when the facet
// has corner i.
GX_API int FacetEdgeSetIsVisible(FacetStruct* facet, int i, int visible);
// A new free surface (kind 18) with the vertices of a mesh (kind 3) and one facet per quadrilateral of
// its grid, in the order of a walk row by row within each column, edges all visible: vertex (r, c) is
// vertex r * columns + c, and a mesh closed across rows (columns) has the quadrilaterals that join its
// last row (column) to its first. A capped mesh closed in exactly one direction gets two more facets,
// its start cap first and its end cap last: the first and last column (closed across rows) or row
// (closed across columns), cut short where a corner repeats the one before; a cap of fewer than three
// corners is left out. The pen colour, layer and info string come along. Null for a graphic that is
// no mesh. The trailing value is accepted as the host takes it.
GX_API GraphicStruct* CreateSurfaceByMesh(GraphicStruct* mesh, int reserved = 0);

} // extern "C"

// The host's surface engine.
class GX_API G3SurfaceEngine {
public:
    // Makes every normal of a surface a unit vector (normals of length 0 stay as they are); answers
    // the number of normals changed, -1 for a graphic that is no surface.
    static int HealNormals(GraphicStruct* surface);
    // Brings a surface up to date after it was built piece by piece: its drawing and its extents are
    // marked for regeneration. The level is accepted as the host takes it. Non-zero for a surface.
    static int Update(GraphicStruct* surface, int level);
    // Replaces every facet of more than three corners by triangles that cover it, found by ear
    // clipping in the facet's own plane, so that concave facets come out right. Each triangle keeps
    // the facet's corner order (its orientation), the visibility of the facet's own edges (the new
    // inner edges are invisible) and the corners' normal indices. Facets of three corners or fewer
    // stay as they are, and so does the order of the facets. The level is accepted as the host
    // takes it. Answers the number of facets after the change, -1 for a graphic that is no surface.
    static int Triangulate(GraphicStruct* surface, int level);
    // Moves a surface's own contents through a matrix in place, whether or not it has a matrix of
    // its own (which stays as it is): the vertices as points and the normals as directions, as
    // GraphicTransform moves them; then Update. Non-zero for a surface.
    static int Transform(GraphicStruct* surface, const MatrixStruct* matrix);
};
