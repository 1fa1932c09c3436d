// A host curve ("KVW30CURVE") as the curve tests look at it: its properties (form, degree, counts,
// rational flag, knots, weights), its closed flag and its vertices.
#pragma once

#include "dgnlib/builder.h"

#include <coredb.h>
#include <oleauto.h>

#include <vector>

namespace hostcurves {

struct HostCurve {
    SHORT form = -1;
    ULONG degree = 0;
    LONG points = -1, knotCount = -1;
    BYTE rational = 0;
    bool closed = false;
    std::vector<Dgn8::Point3D> vertices;
    std::vector<double> knots, weights;
};

// The numbers of an array property; empty when the graphic has none.
inline std::vector<double> ArrayOf(AppStruct* app, GraphicStruct* g, LONG property) {
    const LONG id = GraphicRecRegenID(g);
    VARIANT v;
    VariantInit(&v);
    std::vector<double> out;
    if (!RegenMethodGetPropertyEx(app, id, g, property, 0, VT_VARIANT, &v, 0, 0)) return out;
    LONG upper = -1;
    SafeArrayGetUBound(v.parray, 1, &upper);
    for (LONG i = 0; i <= upper; ++i) {
        VARIANT e;
        VariantInit(&e);
        SafeArrayGetElement(v.parray, &i, &e);
        out.push_back(e.dblVal);
        VariantClear(&e);
    }
    VariantClear(&v);
    return out;
}

inline HostCurve Read(AppStruct* app, GraphicStruct* g) {
    HostCurve c;
    const LONG id = GraphicRecRegenID(g);
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    RegenMethodGetPropertyEx(app, id, g, base + 3, 0, VT_I2, &c.form, 0, 0);
    RegenMethodGetPropertyEx(app, id, g, base + 6, 0, VT_UI4, &c.degree, 0, 0);
    RegenMethodGetPropertyEx(app, id, g, base + 7, 0, VT_UI1, &c.rational, 0, 0);
    RegenMethodGetPropertyEx(app, id, g, base + 9, 0, VT_I4, &c.points, 0, 0);
    RegenMethodGetPropertyEx(app, id, g, base + 10, 0, VT_I4, &c.knotCount, 0, 0);
    c.closed = (GraphicRecClosed(g) & GRAPHIC_CLOSED) != 0;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
        c.vertices.push_back({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
    c.knots = ArrayOf(app, g, base + 12);
    c.weights = ArrayOf(app, g, base + 11);
    return c;
}

} // namespace hostcurves
