// Arcs and ellipses: a centre, two radii along a rotated pair of axes and a parameter range. The
// arc record answers the arc through a matrix with its principal axes and a counter-clockwise range.
#include "records.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool Finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool PositiveRadius(double r) {
    return std::isfinite(r) && r > 0.0;
}

// Stores arc values on an arc graphic; false (nothing changed) when they are not valid.
int SetArc(GraphicStruct* g, double x, double y, double z, double r1, double r2, double start, double end,
           double rotation) {
    bool ok = g && g->kind == GRAPHIC_KIND_ARC && PositiveRadius(r1) && PositiveRadius(r2) &&
              Finite({x, y, z, start, end, rotation});
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto a = std::make_unique<ArcData>();
    a->cx = x;
    a->cy = y;
    a->cz = z;
    a->r1 = r1;
    a->r2 = r2;
    a->rotation = rotation;
    double sweep = end - start;
    const double turn = std::abs(sweep);
    // Equal angles leave no arc to draw: they stand for the whole circle or ellipse, as a full turn.
    a->closed = turn >= kTwoPi || DoubleVsDouble(&turn, &kTwoPi) == 0 || DoubleVsDouble(&start, &end) == 0;
    if (a->closed)
        sweep = kTwoPi;
    else if (sweep < 0.0)
        sweep += kTwoPi * std::ceil(-sweep / kTwoPi); // a clockwise range runs on to the end angle
    a->start = start;
    a->end = start + sweep;
    g->arc = std::move(a);
    return 1;
}

// Re-expresses the planar ellipse c + u cos t + v sin t (t in [s, e]) with its principal axes: u'
// the axis at the parameter shift t0, v' perpendicular to it counter-clockwise.
void Principal(const double u[2], const double v[2], double s, double e, ArcData& out) {
    const double a = u[0] * u[0] + u[1] * u[1];
    const double b = v[0] * v[0] + v[1] * v[1];
    const double c = u[0] * v[0] + u[1] * v[1];
    double t0 = 0.0;
    if (std::abs(c) > 1e-12 * (a + b)) t0 = 0.5 * std::atan2(2.0 * c, a - b);
    const double ct = std::cos(t0), st = std::sin(t0);
    double u1[2] = {u[0] * ct + v[0] * st, u[1] * ct + v[1] * st};
    double v1[2] = {-u[0] * st + v[0] * ct, -u[1] * st + v[1] * ct};
    double s1 = s - t0, e1 = e - t0;
    if (u1[0] * v1[1] - u1[1] * v1[0] < 0.0) { // mirrored: run the other way round
        v1[0] = -v1[0];
        v1[1] = -v1[1];
        const double ns = -e1, ne = -s1;
        s1 = ns;
        e1 = ne;
    }
    const double k = std::floor(s1 / kTwoPi);
    out.start = s1 - k * kTwoPi;
    out.end = e1 - k * kTwoPi;
    out.r1 = std::hypot(u1[0], u1[1]);
    out.r2 = std::hypot(v1[0], v1[1]);
    out.rotation = out.r1 > 0.0 ? std::atan2(u1[1], u1[0]) : 0.0;
}

// The arc through the linear part and translation of m, projected on XY: centre, principal axes
// and range (the z of the centre is kept as transformed).
ArcData Through(const ArcData& a, const double* m) {
    double c[3], u[3], v[3];
    hostdb::ArcFrame(a, c, u, v);
    MatrixStruct mm;
    std::copy(m, m + 16, mm.m);
    hostgeom::TransformPoint(&mm, c[0], c[1], c[2]);
    const double u2[2] = {u[0] * m[0] + u[1] * m[4] + u[2] * m[8], u[0] * m[1] + u[1] * m[5] + u[2] * m[9]};
    const double v2[2] = {v[0] * m[0] + v[1] * m[4] + v[2] * m[8], v[0] * m[1] + v[1] * m[5] + v[2] * m[9]};
    ArcData out;
    out.cx = c[0];
    out.cy = c[1];
    out.cz = c[2];
    out.closed = a.closed;
    Principal(u2, v2, a.start, a.end, out);
    if (out.closed) out.end = out.start + kTwoPi;
    return out;
}

bool Affine(const double* m) {
    return m[3] == 0.0 && m[7] == 0.0 && m[11] == 0.0 && m[15] == 1.0;
}

} // namespace

namespace hostdb {

void ArcFrame(const ArcData& a, double c[3], double u[3], double v[3]) {
    const double cr = std::cos(a.rotation), sr = std::sin(a.rotation);
    c[0] = a.cx;
    c[1] = a.cy;
    c[2] = a.cz;
    u[0] = a.r1 * cr;
    u[1] = a.r1 * sr;
    u[2] = 0.0;
    v[0] = -a.r2 * sr;
    v[1] = a.r2 * cr;
    v[2] = 0.0;
}

bool KeepsArcPlane(const double* m) {
    // Affine, x and y stay in the plane, z stays perpendicular to it, and the plane does not collapse.
    return Affine(m) && m[2] == 0.0 && m[6] == 0.0 && m[8] == 0.0 && m[9] == 0.0 && m[10] != 0.0 &&
           m[0] * m[5] - m[1] * m[4] != 0.0;
}

void TransformArcInPlane(ArcData& a, const double* m) {
    a = Through(a, m);
}

void AddArcExtents(const ArcData& a, const MatrixStruct* m, ExtentsStruct* e) {
    const double* mm = hostgeom::MatrixElements(m);
    double c[3], u[3], v[3];
    ArcFrame(a, c, u, v);
    auto add = [&](double t) {
        double x = c[0] + u[0] * std::cos(t) + v[0] * std::sin(t);
        double y = c[1] + u[1] * std::cos(t) + v[1] * std::sin(t);
        double z = c[2];
        hostgeom::TransformPoint(m, x, y, z);
        ExtentsAddPoint(e, x, y, z);
    };
    add(a.start);
    add(a.end);
    if (!Affine(mm)) { // a perspective matrix: sample the arc
        for (int i = 1; i < 256; ++i)
            add(a.start + (a.end - a.start) * i / 256.0);
        return;
    }
    // Each world coordinate is k + U cos t + V sin t: its extremes lie at atan2(V, U) and half a turn on.
    for (int axis = 0; axis < 3; ++axis) {
        const double cu = u[0] * mm[axis] + u[1] * mm[4 + axis] + u[2] * mm[8 + axis];
        const double cv = v[0] * mm[axis] + v[1] * mm[4 + axis] + v[2] * mm[8 + axis];
        if (cu == 0.0 && cv == 0.0) continue;
        const double t0 = std::atan2(cv, cu);
        for (double t : {t0, t0 + std::numbers::pi}) {
            double k = t - a.start;
            k -= kTwoPi * std::floor(k / kTwoPi); // into [0, 2 pi) past the start
            if (a.start + k <= a.end) add(a.start + k);
        }
    }
}

} // namespace hostdb

extern "C" {

int ArcIsComplete(GraphicStruct* g) {
    if (!g || g->kind != GRAPHIC_KIND_ARC || !g->arc) return 0;
    const double sweep = g->arc->end - g->arc->start;
    const double turn = 2 * M_PI;
    return DoubleVsDouble(&sweep, &turn) >= 0 ? 1 : 0;
}

int ArcGetCenter(GraphicStruct* g, double* x, double* y, double* z) {
    if (!g || g->kind != GRAPHIC_KIND_ARC || !g->arc) return 0;
    if (x) *x = g->arc->cx;
    if (y) *y = g->arc->cy;
    if (z) *z = g->arc->cz;
    return 1;
}

double ArcGetMajor(GraphicStruct* g) {
    if (!g || g->kind != GRAPHIC_KIND_ARC || !g->arc) return 0.0;
    return std::max(g->arc->r1, g->arc->r2);
}

int ArcGetCRRSERotF(GraphicStruct* g, const MatrixStruct* matrix, ArcRecord* record) {
    if (!g || g->kind != GRAPHIC_KIND_ARC || !g->arc || !record) return 0;
    const ArcData a = matrix ? Through(*g->arc, matrix->m) : *g->arc;
    double c[3], u[3], v[3];
    hostdb::ArcFrame(a, c, u, v);
    *record = ArcRecord{};
    record->cx = a.cx;
    record->cy = a.cy;
    record->cz = a.cz;
    record->sx = a.cx + u[0] * std::cos(a.start) + v[0] * std::sin(a.start);
    record->sy = a.cy + u[1] * std::cos(a.start) + v[1] * std::sin(a.start);
    record->ex = a.cx + u[0] * std::cos(a.end) + v[0] * std::sin(a.end);
    record->ey = a.cy + u[1] * std::cos(a.end) + v[1] * std::sin(a.end);
    record->r1 = a.r1;
    record->r2 = a.r2;
    record->start = a.start;
    record->end = a.end;
    record->rotation = a.rotation;
    record->flags = 0; // the stand-in's arcs all run counter-clockwise
    record->closed = a.closed ? 1 : 0;
    return 1;
}

int ArcSetXYR(GraphicStruct* g, double x, double y, double z, double r, int) {
    return SetArc(g, x, y, z, r, r, 0.0, kTwoPi, 0.0);
}

int ArcSetXYRSE(GraphicStruct* g, double x, double y, double z, double r, double start, double end, int) {
    return SetArc(g, x, y, z, r, r, start, end, 0.0);
}

int ArcSetXYRRSE(GraphicStruct* g, double x, double y, double z, double r1, double r2, double start,
                 double end, int) {
    return SetArc(g, x, y, z, r1, r2, start, end, 0.0);
}

int ArcSetXYRRSERot(GraphicStruct* g, double x, double y, double z, double r1, double r2, double start,
                    double end, double rotation, int) {
    return SetArc(g, x, y, z, r1, r2, start, end, rotation);
}

} // extern "C"

// The record's 13 fields, and the height of the arc's plane after them.
static_assert(sizeof(ArcRecord) == 104, "the arc record is 104 bytes");
