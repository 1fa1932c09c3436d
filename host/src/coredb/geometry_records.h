// Records behind the geometric handles of coredb/geometry.h, and the maths the rest of the host
// stand-in shares (the graphic tree keeps vertex lists of VertexStruct and transforms them).
#pragma once

#include "coredb/geometry.h"

#include <cstdint>

// VertexStruct (coredb/geometry.h): `listed` holds the hostdb::kVertexListed and hostdb::kVertexSide
// bits, `owner` a listed vertex's hostdb::VertexList.

struct MatrixStruct {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct ExtentsStruct {
    double x1 = EXTENTS_EMPTY_VALUE;
    double y1 = EXTENTS_EMPTY_VALUE;
    double z1 = EXTENTS_EMPTY_VALUE;
    double x2 = EXTENTS_EMPTY_VALUE;
    double y2 = EXTENTS_EMPTY_VALUE;
    double z2 = EXTENTS_EMPTY_VALUE;
    int dirty = 1;
};

static_assert(sizeof(VertexStruct) == 32, "the vertex record keeps its size");

namespace hostdb {

// Bits of VertexStruct::listed: held in a graphic's vertex list; has an entry in the side table of
// wrappers and IDs (vertex.cpp), which moves with the vertex's data.
inline constexpr WORD kVertexListed = 0x1;
inline constexpr WORD kVertexSide = 0x2;

// Counts the changes made to listed vertices through their handles (VertexSet and the like): a
// box of a vertex list taken before a change no longer holds after it.
extern uint64_t g_listedVertexEpoch;

// A listed vertex is about to change through its handle.
inline void ListedVertexChanges(const VertexStruct* v) {
    if (v->listed & kVertexListed) ++g_listedVertexEpoch;
}

} // namespace hostdb

namespace hostgeom {

// The 16 elements of m, or of the identity for null.
const double* MatrixElements(const MatrixStruct* m);
// out := a * b (row-major 4x4; out may alias a or b).
void Multiply4(const double* a, const double* b, double* out);
// (x, y, z) := (x, y, z, 1) * m, divided by w when the last column is not (0, 0, 0, 1).
void TransformPoint(const MatrixStruct* m, double& x, double& y, double& z);

} // namespace hostgeom
