// Orthogonal bases and whether one coordinate system's XY plane lies in another's.
#include <coredb.h>

#include <cmath>

namespace workplanes {

// Judges bases and planes by vector arithmetic on points and matrix rows. Rows 0 to 2 of a matrix
// are read as axes and row 3 as the origin. Tolerances are scaled by the lengths involved, so the
// size of the axes does not sway the answer.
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

// The dot product is the cosine times both lengths, so this bounds the cosine itself.
bool Perpendicular(const Vec& a, const Vec& b) {
    return std::fabs(Dot(a, b)) <= kTolerance * Length(a) * Length(b);
}

} // namespace workplanes


extern "C" {

// Axes need neither unit length nor a right-handed order: (2,0,0), (0,3,0) and (0,0,-1) about the
// origin pass.
BOOL IsOrtoBasis(const VertexStruct* o, const VertexStruct* x, const VertexStruct* y, const VertexStruct* z) {
    if (!o || !x || !y || !z) return FALSE;
    const workplanes::Vec a = workplanes::Minus(x, o), b = workplanes::Minus(y, o), c = workplanes::Minus(z, o);
    for (const workplanes::Vec* v : {&a, &b, &c})
        if (!(workplanes::Length(*v) > 0.0) || !std::isfinite(workplanes::Length(*v))) return FALSE;
    return workplanes::Perpendicular(a, b) && workplanes::Perpendicular(b, c) && workplanes::Perpendicular(a, c) ? TRUE : FALSE;
}

BOOL IsMatrixOnWorkPlane(const MatrixStruct* given, const MatrixStruct* own, int) {
    const workplanes::Vec n1 = workplanes::Row(given, 2), n2 = workplanes::Row(own, 2);
    const double l1 = workplanes::Length(n1), l2 = workplanes::Length(n2);
    if (!(l1 > 0.0) || !(l2 > 0.0)) return FALSE;
    // The cross product's length is the sine times both lengths, so opposite normals count as
    // parallel too.
    if (workplanes::Length(workplanes::Cross(n1, n2)) > workplanes::kTolerance * l1 * l2) return FALSE;
    const workplanes::Vec o1 = workplanes::Row(given, 3), o2 = workplanes::Row(own, 3);
    const workplanes::Vec d{o2.x - o1.x, o2.y - o1.y, o2.z - o1.z};
    // Far from the origin rounding grows, so origins 1000 units out allow a distance of 1e-7.
    const double scale = std::fmax(1.0, std::fmax(workplanes::Length(o1), workplanes::Length(o2)));
    return std::fabs(workplanes::Dot(d, n1)) / l1 <= workplanes::kTolerance * scale ? TRUE : FALSE;
}

} // extern "C"
