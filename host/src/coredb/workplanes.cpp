// Orthogonal bases and whether one coordinate system's XY plane lies in another's.
#include <coredb.h>

#include <cmath>

namespace {

constexpr double kTolerance = 1e-10; // the host tolerance of DoubleVsDouble

struct Vec {
    double x, y, z;
};

Vec Minus(const VertexStruct* a, const VertexStruct* b) {
    return {a->x - b->x, a->y - b->y, a->z - b->z};
}
double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec& a) {
    return std::sqrt(Dot(a, a));
}
Vec Row(const MatrixStruct* m, int r) {
    return {MatrixGetElement(m, r, 0), MatrixGetElement(m, r, 1), MatrixGetElement(m, r, 2)};
}

bool Perpendicular(const Vec& a, const Vec& b) {
    return std::fabs(Dot(a, b)) <= kTolerance * Length(a) * Length(b);
}

} // namespace

extern "C" {

BOOL IsOrtoBasis(const VertexStruct* o, const VertexStruct* x, const VertexStruct* y, const VertexStruct* z) {
    if (!o || !x || !y || !z) return FALSE;
    const Vec a = Minus(x, o), b = Minus(y, o), c = Minus(z, o);
    for (const Vec* v : {&a, &b, &c})
        if (!(Length(*v) > 0.0) || !std::isfinite(Length(*v))) return FALSE;
    return Perpendicular(a, b) && Perpendicular(b, c) && Perpendicular(a, c) ? TRUE : FALSE;
}

BOOL IsMatrixOnWorkPlane(const MatrixStruct* given, const MatrixStruct* own, int) {
    const Vec n1 = Row(given, 2), n2 = Row(own, 2);
    const double l1 = Length(n1), l2 = Length(n2);
    if (!(l1 > 0.0) || !(l2 > 0.0)) return FALSE;
    if (Length(Cross(n1, n2)) > kTolerance * l1 * l2) return FALSE;
    const Vec o1 = Row(given, 3), o2 = Row(own, 3);
    const Vec d{o2.x - o1.x, o2.y - o1.y, o2.z - o1.z};
    const double scale = std::fmax(1.0, std::fmax(Length(o1), Length(o2)));
    return std::fabs(Dot(d, n1)) / l1 <= kTolerance * scale ? TRUE : FALSE;
}

} // extern "C"
