// The drawing database's geometric values: vertices, 4x4 matrices, extents boxes and the host's
// floating-point tolerance.
//
// Conventions:
// - Matrices are 16 doubles, row-major, element (r, c) at index 4r + c. Points are row vectors
//   (p' = p * M): rows 0..2 are the images of the x, y and z axes, row 3 is the translation.
//   When the last column is not (0, 0, 0, 1) a transformed point is divided by its w.
// - A null matrix argument means the identity wherever a matrix is read.
// - Every function that answers a matrix, vertex or extents answers a NEW one that the caller
//   disposes with the matching Dispose function (which takes the handle's address and nulls it),
//   unless it says "in place".
// - Composing is "appending": MatrixOffsetEx(m, v) is "apply m, then translate by v", and
//   MatrixMatrixMultiplyEx(a, b) is "apply b, then a" (the row-vector product b * a).
// - Rotation angles are radians; a positive angle turns +x towards +y about z, +y towards +z about
//   x and +z towards +x about y (right-handed).
// - A null vertex argument reads as (0, 0, 0), except a null scale vertex, which reads as (1, 1, 1).
#pragma once

#include <wintypes.h>

#include <cstdint>

struct MatrixStruct;
struct ExtentsStruct;

// Bits of a vertex's flag word.
enum : WORD {
    VERTEX_FLAG_DRAWN = 0x0001, // the segment ending at this vertex is drawn (clear = pen up)
    VERTEX_FLAG_DIM1 = 0x0010,  // dimension bits
    VERTEX_FLAG_DIM2 = 0x0020,
    VERTEX_FLAG_DIM3 = 0x0040,
    VERTEX_FLAG_DIM4 = 0x0080,
    VERTEX_FLAG_SECOND = 0x1000, // the second flag, carried with the point
};

// A vertex record. Its coordinates are read inline (VertexGetX, VertexGetY, VertexGetZ), so a caller
// walking many vertices pays no call per coordinate; the other fields are the host's own.
struct VertexStruct {
    WORD flags = VERTEX_FLAG_DRAWN;
    WORD listed = 0;    // which of the host's lists and side tables hold the vertex
    uint32_t owner = 0; // of a listed vertex: the handle of its list
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The value of all six coordinates of empty extents.
#define EXTENTS_EMPTY_VALUE 3.4028235e38

extern "C" {

// ---- tolerance ----------------------------------------------------------------------------------
// Compares *a with *b within the host tolerance: 0 when |a - b| <= 1e-10 * max(1, |a|, |b|)
// (absolute near zero, relative for large values), else -1 when a < b and 1 when a > b.
// Equal infinities are equal; NaN equals NaN and is greater than every number. A null pointer
// reads as 0.0.
GX_API int DoubleVsDouble(const double* a, const double* b);

// ---- vertices -----------------------------------------------------------------------------------
// A new vertex; its flag word is VERTEX_FLAG_DRAWN.
GX_API VertexStruct* VertexNewEx(double x = 0.0, double y = 0.0, double z = 0.0);
// A new deep copy (coordinates and flag word); a null source gives a new vertex at the origin.
GX_API VertexStruct* VertexNewFromEx(const VertexStruct* v);
GX_API void VertexDispose(VertexStruct** v);
GX_API void VertexSet(VertexStruct* v, double x, double y, double z);
// Copies coordinates and flag word of src into dst.
GX_API void VertexSetFrom(VertexStruct* dst, const VertexStruct* src);
// (Inline, and exported by the host all the same.)
GX_API inline double VertexGetX(const VertexStruct* v) {
    return v ? v->x : 0.0;
}
GX_API inline double VertexGetY(const VertexStruct* v) {
    return v ? v->y : 0.0;
}
GX_API inline double VertexGetZ(const VertexStruct* v) {
    return v ? v->z : 0.0;
}
GX_API WORD VertexGetFlags(const VertexStruct* v);
GX_API void VertexSetFlags(VertexStruct* v, WORD flags);
// In place: v := v * m (w-divided when the last column is not (0, 0, 0, 1)). The flags are kept.
GX_API void VertexTransform(VertexStruct* v, const MatrixStruct* m);
// True when x, y and z are each equal under DoubleVsDouble; the flags are ignored.
GX_API BOOL VertexEqual(const VertexStruct* a, const VertexStruct* b);
// A new copy of v (coordinates and flag word) transformed by m; null for a null vertex.
GX_API VertexStruct* VertexCopy(const VertexStruct* v, const MatrixStruct* m);
// In place: v as a direction through m (rotation and scale, no offset); a null matrix changes nothing.
GX_API void VertexTransformAsVector(VertexStruct* v, const MatrixStruct* m);
// In place: v made one unit long; 0 (v unchanged) for a null vertex or one without a finite length.
GX_API int VertexNormalize(VertexStruct* v);

// ---- matrices -----------------------------------------------------------------------------------
GX_API MatrixStruct* MatrixNewEx();
GX_API MatrixStruct* MatrixCopyEx(const MatrixStruct* m);
GX_API void MatrixDispose(MatrixStruct** m);
// True for null and for a matrix whose elements all equal the identity's under DoubleVsDouble.
GX_API BOOL MatrixIsIdentity(const MatrixStruct* m);
// "Apply b, then a": the product b * a. Never null.
GX_API MatrixStruct* MatrixMatrixMultiplyEx(const MatrixStruct* a, const MatrixStruct* b);
// m followed by a translation by the offset.
GX_API MatrixStruct* MatrixOffsetEx(const MatrixStruct* m, const VertexStruct* offset);
// m followed by a rotation about the axis through the centre parallel to x, y or z.
GX_API MatrixStruct* MatrixRotateXEx(const MatrixStruct* m, double angle,
                                     const VertexStruct* centre = nullptr);
GX_API MatrixStruct* MatrixRotateYEx(const MatrixStruct* m, double angle,
                                     const VertexStruct* centre = nullptr);
GX_API MatrixStruct* MatrixRotateZEx(const MatrixStruct* m, double angle,
                                     const VertexStruct* centre = nullptr);
// m followed by a scaling by (sx, sy, sz) about the centre.
GX_API MatrixStruct* MatrixScaleEx(const MatrixStruct* m, const VertexStruct* scale,
                                   const VertexStruct* centre = nullptr);
// The inverse of m, or null when m is singular.
GX_API MatrixStruct* MatrixInvert(const MatrixStruct* m);
// Scale by `scale`, then rotate by `angle` about `axis` (through the origin), then translate by
// `offset`. A zero or null axis means the z axis: (0, (0, 0, 1), (1, 1, 1), a) is a rotation by a
// about z.
GX_API MatrixStruct* MatrixNewOSRzEx(const VertexStruct* offset, const VertexStruct* axis,
                                     const VertexStruct* scale, double angle);
// World -> plane frame of three points: p0 goes to the origin, p1 onto +x and p2 into the
// half-plane y >= 0 of z = 0 (a rigid motion). When the points are collinear (or coincide) *ok is
// set false and the identity is answered; otherwise *ok is true. ok may be null.
GX_API MatrixStruct* MatrixPlaneTo(const VertexStruct* p0, const VertexStruct* p1, const VertexStruct* p2,
                                   BOOL* ok = nullptr);
// Local -> world frame from an origin and the END POINTS of its three axes: rows 0..2 are
// xEnd - origin, yEnd - origin and zEnd - origin, row 3 is the origin. With the origin at (0, 0, 0)
// the axis arguments are the axis vectors themselves.
GX_API MatrixStruct* MatrixBasisFm(const VertexStruct* origin, const VertexStruct* xEnd,
                                   const VertexStruct* yEnd, const VertexStruct* zEnd);
// Element (r, c), r and c in 0..3. A null matrix reads as the identity; an index out of range
// reads 0 and writes nothing.
GX_API double MatrixGetElement(const MatrixStruct* m, int r, int c);
GX_API void MatrixSetElement(MatrixStruct* m, int r, int c, double value);
// The 16 elements in place (row-major), or null for a null matrix.
GX_API double* MatrixGetData(MatrixStruct* m);
// A new identity matrix.
GX_API MatrixStruct* MatrixSingle();
// True when the rotation part (rows 0..2, columns 0..2) is orthonormal within the host tolerance and
// the last column is (0, 0, 0, 1); null reads as the identity.
GX_API BOOL MatrixIsOrtho(const MatrixStruct* m);
// A rotation by `angle` about the axis through `centre` towards `second`, in the rotation sense above
// (positive turns counter-clockwise seen from `second` looking back to `centre`). Null when the two
// points coincide within the host tolerance.
GX_API MatrixStruct* MatrixRotateAxis(const VertexStruct* centre, const VertexStruct* second, double angle);
// True when every element of a equals b's under DoubleVsDouble (null reads as the identity).
GX_API BOOL MatrixEqual(const MatrixStruct* a, const MatrixStruct* b);
// Plane frame -> world of three points, the inverse of MatrixPlaneTo's: rows 0..2 are the frame's
// unit x (towards p1), y (in the half-plane of p2) and z, row 3 is p0. Collinear points give the
// identity translated to p0.
GX_API MatrixStruct* MatrixPlaneFrom(const VertexStruct* p0, const VertexStruct* p1, const VertexStruct* p2);

// ---- extents ------------------------------------------------------------------------------------
// A box (x1, y1, z1) - (x2, y2, z2) with a dirty flag. New extents are empty: dirty, with all six
// values at EXTENTS_EMPTY_VALUE.
GX_API ExtentsStruct* ExtentsNewEx();
GX_API void ExtentsDispose(ExtentsStruct** e);
// Sets the box from two corners (each axis ordered low to high) and clears the dirty flag.
GX_API void ExtentsSet(ExtentsStruct* e, double x1, double y1, double z1, double x2, double y2, double z2);
// Makes e empty again (dirty, all six values EXTENTS_EMPTY_VALUE).
GX_API void ExtentsSetEmpty(ExtentsStruct* e);
GX_API void ExtentsCopyFrom(ExtentsStruct* dst, const ExtentsStruct* src);
// In place: the box of the eight transformed corners. Invalid extents stay as they are.
GX_API void ExtentsTransform(ExtentsStruct* e, const MatrixStruct* m);
// 0 when the extents hold a valid box, non-zero otherwise (also for null).
GX_API int ExtentsGetDirty(const ExtentsStruct* e);
GX_API BOOL ExtentsValid(const ExtentsStruct* e);
// Corner values; null extents read as EXTENTS_EMPTY_VALUE.
GX_API double ExtentsGetX1(const ExtentsStruct* e);
GX_API double ExtentsGetY1(const ExtentsStruct* e);
GX_API double ExtentsGetZ1(const ExtentsStruct* e);
GX_API double ExtentsGetX2(const ExtentsStruct* e);
GX_API double ExtentsGetY2(const ExtentsStruct* e);
GX_API double ExtentsGetZ2(const ExtentsStruct* e);
// True when both are valid and inner lies inside outer on all three axes. With a non-zero flag the
// boundaries may touch (compared under DoubleVsDouble); with 0 inner must lie strictly inside.
GX_API BOOL ExtentsTotallyInExtents(const ExtentsStruct* inner, const ExtentsStruct* outer, int flag = 1);
// Grows e to hold the point (empty extents become the point itself).
GX_API void ExtentsAddPoint(ExtentsStruct* e, double x, double y, double z);
// Grows e to hold src; an invalid src changes nothing.
GX_API void ExtentsUnion(ExtentsStruct* e, const ExtentsStruct* src);

} // extern "C"

// ---- bases and planes (workplanes.cpp) ----------------------------------------------------------
extern "C" {

// True when the three axes from the origin o to x, y and z have non-zero length and stand pairwise
// perpendicular within the host tolerance (relative to their lengths).
GX_API BOOL IsOrtoBasis(const VertexStruct* o, const VertexStruct* x, const VertexStruct* y, const VertexStruct* z);
// True when the XY plane of `own` lies in the XY plane of `given`: the same normal (row 2) up to
// its sign and the origin of `own` (row 3) on the plane of `given`, within the host tolerance. A null
// matrix reads as the identity; the flag is accepted as the host takes it.
GX_API BOOL IsMatrixOnWorkPlane(const MatrixStruct* given, const MatrixStruct* own, int flag = 1);

} // extern "C"
