// Host vertices: a flag word and a point.
#include "coredb/geometry_records.h"

namespace hostdb {
uint64_t g_listedVertexEpoch = 0;
} // namespace hostdb

extern "C" {

GX_API VertexStruct* VertexNewEx(double x, double y, double z) {
    VertexStruct* v = new VertexStruct;
    v->x = x;
    v->y = y;
    v->z = z;
    return v;
}

GX_API VertexStruct* VertexNewFromEx(const VertexStruct* v) {
    VertexStruct* copy = v ? new VertexStruct(*v) : new VertexStruct;
    copy->listed = 0;
    return copy;
}

GX_API void VertexDispose(VertexStruct** v) {
    if (!v) return;
    delete *v;
    *v = nullptr;
}

GX_API void VertexSet(VertexStruct* v, double x, double y, double z) {
    if (!v) return;
    hostdb::ListedVertexChanges(v);
    v->x = x;
    v->y = y;
    v->z = z;
}

GX_API void VertexSetFrom(VertexStruct* dst, const VertexStruct* src) {
    if (!dst || !src) return;
    hostdb::ListedVertexChanges(dst);
    const WORD listed = dst->listed;
    *dst = *src;
    dst->listed = listed;
}

GX_API double VertexGetX(const VertexStruct* v) {
    return v ? v->x : 0.0;
}
GX_API double VertexGetY(const VertexStruct* v) {
    return v ? v->y : 0.0;
}
GX_API double VertexGetZ(const VertexStruct* v) {
    return v ? v->z : 0.0;
}
GX_API WORD VertexGetFlags(const VertexStruct* v) {
    return v ? v->flags : 0;
}

GX_API void VertexSetFlags(VertexStruct* v, WORD flags) {
    if (v) v->flags = flags;
}

GX_API void VertexTransform(VertexStruct* v, const MatrixStruct* m) {
    if (!v) return;
    hostdb::ListedVertexChanges(v);
    hostgeom::TransformPoint(m, v->x, v->y, v->z);
}

GX_API BOOL VertexEqual(const VertexStruct* a, const VertexStruct* b) {
    if (!a || !b) return a == b;
    return DoubleVsDouble(&a->x, &b->x) == 0 && DoubleVsDouble(&a->y, &b->y) == 0 &&
           DoubleVsDouble(&a->z, &b->z) == 0;
}

GX_API VertexStruct* VertexCopy(const VertexStruct* v, const MatrixStruct* m) {
    if (!v) return nullptr;
    VertexStruct* copy = VertexNewFromEx(v);
    hostgeom::TransformPoint(m, copy->x, copy->y, copy->z);
    return copy;
}

} // extern "C"
