// Host extents: an axis-aligned box with a dirty flag.
#include "coredb/geometry_records.h"

#include <algorithm>

namespace {

// Keeps an axis-aligned box as its low and high corner plus a dirty flag, with lows never above
// highs in a usable box. This check is the gate for the rest: a null, dirty, inverted or
// NaN-bounded box counts as empty, so adding a point replaces it, while transforms, unions and
// containment tests refuse it. Growth goes through ExtentsAddPoint, which the transform and the
// union also use.
bool Valid(const ExtentsStruct* e) {
    return e && !e->dirty && e->x1 <= e->x2 && e->y1 <= e->y2 && e->z1 <= e->z2;
}

// a <= b under the host tolerance (touching) or strictly a < b beyond it.
bool Below(double a, double b, bool touching) {
    const int cmp = DoubleVsDouble(&a, &b);
    return touching ? cmp <= 0 : cmp < 0;
}

} // namespace

extern "C" {

GX_API ExtentsStruct* ExtentsNewEx() {
    return new ExtentsStruct;
}

GX_API void ExtentsDispose(ExtentsStruct** e) {
    if (!e) return;
    delete *e;
    *e = nullptr;
}

// The corners may come in either order on each axis: x1 = 5 and x2 = 2 are stored as 2 and 5.
GX_API void ExtentsSet(ExtentsStruct* e, double x1, double y1, double z1, double x2, double y2, double z2) {
    if (!e) return;
    e->x1 = std::min(x1, x2);
    e->x2 = std::max(x1, x2);
    e->y1 = std::min(y1, y2);
    e->y2 = std::max(y1, y2);
    e->z1 = std::min(z1, z2);
    e->z2 = std::max(z1, z2);
    e->dirty = 0;
}

GX_API void ExtentsSetEmpty(ExtentsStruct* e) {
    if (e) *e = ExtentsStruct{};
}

GX_API void ExtentsCopyFrom(ExtentsStruct* dst, const ExtentsStruct* src) {
    if (dst && src) *dst = *src;
}

GX_API void ExtentsTransform(ExtentsStruct* e, const MatrixStruct* m) {
    if (!Valid(e) || !m) return;
    // Starts dirty, so the first corner seeds it. All eight corners are needed because a rotation
    // can make a different one extreme on each axis, and e stays unchanged until the end because
    // every pass reads it.
    ExtentsStruct box;
    for (int corner = 0; corner < 8; ++corner) {
        double x = corner & 1 ? e->x2 : e->x1;
        double y = corner & 2 ? e->y2 : e->y1;
        double z = corner & 4 ? e->z2 : e->z1;
        hostgeom::TransformPoint(m, x, y, z);
        ExtentsAddPoint(&box, x, y, z);
    }
    *e = box;
}

GX_API int ExtentsGetDirty(const ExtentsStruct* e) {
    // Broader than the stored flag: null and an inverted box report 1 too.
    return Valid(e) ? 0 : 1;
}

GX_API BOOL ExtentsValid(const ExtentsStruct* e) {
    return Valid(e);
}

GX_API double ExtentsGetX1(const ExtentsStruct* e) {
    // The bound is read without a validity check; only null is replaced by the empty value.
    return e ? e->x1 : EXTENTS_EMPTY_VALUE;
}
GX_API double ExtentsGetY1(const ExtentsStruct* e) {
    return e ? e->y1 : EXTENTS_EMPTY_VALUE;
}
GX_API double ExtentsGetZ1(const ExtentsStruct* e) {
    return e ? e->z1 : EXTENTS_EMPTY_VALUE;
}
GX_API double ExtentsGetX2(const ExtentsStruct* e) {
    return e ? e->x2 : EXTENTS_EMPTY_VALUE;
}
GX_API double ExtentsGetY2(const ExtentsStruct* e) {
    return e ? e->y2 : EXTENTS_EMPTY_VALUE;
}
GX_API double ExtentsGetZ2(const ExtentsStruct* e) {
    return e ? e->z2 : EXTENTS_EMPTY_VALUE;
}

GX_API BOOL ExtentsTotallyInExtents(const ExtentsStruct* inner, const ExtentsStruct* outer, int flag) {
    if (!Valid(inner) || !Valid(outer)) return FALSE;
    // A nonzero flag lets faces touch within the host tolerance; zero asks for a strict gap on all
    // six sides.
    const bool t = flag != 0;
    return Below(outer->x1, inner->x1, t) && Below(outer->y1, inner->y1, t) &&
           Below(outer->z1, inner->z1, t) && Below(inner->x2, outer->x2, t) &&
           Below(inner->y2, outer->y2, t) && Below(inner->z2, outer->z2, t);
}

GX_API void ExtentsAddPoint(ExtentsStruct* e, double x, double y, double z) {
    if (!e) return;
    if (!Valid(e)) {
        ExtentsSet(e, x, y, z, x, y, z);
        return;
    }
    e->x1 = std::min(e->x1, x);
    e->y1 = std::min(e->y1, y);
    e->z1 = std::min(e->z1, z);
    e->x2 = std::max(e->x2, x);
    e->y2 = std::max(e->y2, y);
    e->z2 = std::max(e->z2, z);
}

GX_API void ExtentsUnion(ExtentsStruct* e, const ExtentsStruct* src) {
    if (!e || !Valid(src)) return;
    // Two opposite corners are enough, since each axis is widened on its own.
    ExtentsAddPoint(e, src->x1, src->y1, src->z1);
    ExtentsAddPoint(e, src->x2, src->y2, src->z2);
}

} // extern "C"
