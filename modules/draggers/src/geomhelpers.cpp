// Lines and arcs in the plane for the tools.
#include "draggers/geomhelpers.h"

#include <coredb/arcs.h>
#include <coredb/dbresult.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 2.0 * M_PI;
constexpr int kResultFailed = 2;

// An arc with usable radii, or false.
bool ReadArc(GraphicStruct* arc, ArcRecord* r) {
    if (!arc || GraphicRecKind(arc) != GRAPHIC_KIND_ARC || !ArcGetCRRSERotF(arc, nullptr, r)) return false;
    return std::isfinite(r->r1) && std::isfinite(r->r2) && r->r1 > 0.0 && r->r2 > 0.0;
}

VertexStruct* Failed() {
    DBAPISetResult(kResultFailed);
    return nullptr;
}

// An angle in [0, 2π).
double Normalised(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0.0 ? a + kTwoPi : a;
}

// Whether angle `a` lies on the counter-clockwise sweep from `from` to `to` (all in [0, 2π)).
bool InSweep(double a, double from, double to, double tolerance) {
    const double sweep = Normalised(to - from);
    const double offset = Normalised(a - from);
    return offset <= sweep + tolerance || offset >= kTwoPi - tolerance;
}

// The direction angle of the curve's point at parameter t.
double DirectionOf(const ArcRecord& r, double t) {
    return r.rotation + std::atan2(r.r2 * std::sin(t), r.r1 * std::cos(t));
}

// Whether the direction angle lies in the arc's sweep, its ends taken through the ellipse's axes.
bool SweepContains(const ArcRecord& r, double angle, double tolerance) {
    if (r.closed) return true;
    double from = Normalised(DirectionOf(r, r.start));
    double to = Normalised(DirectionOf(r, r.end));
    if (r.flags & ARC_FLAG_CLOCKWISE) std::swap(from, to); // a flipped arc sweeps the other way round
    return InSweep(Normalised(angle), from, to, tolerance);
}

// Whether the parameter lies in the arc's parameter range (with wrap past 2π).
bool ParameterInRange(const ArcRecord& r, double t, double tolerance) {
    if (r.closed) return true;
    double from = Normalised(r.start);
    double to = Normalised(r.end);
    if (r.flags & ARC_FLAG_CLOCKWISE) std::swap(from, to);
    return InSweep(Normalised(t), from, to, tolerance);
}

// The vector (dx, dy) in the arc's axes.
void ToArcFrame(const ArcRecord& r, double dx, double dy, double* u, double* v) {
    const double c = std::cos(r.rotation), s = std::sin(r.rotation);
    *u = dx * c + dy * s;
    *v = -dx * s + dy * c;
}

// The arc's point at parameter t.
VertexStruct* PointAtParameter(const ArcRecord& r, double t) {
    const double u = r.r1 * std::cos(t), v = r.r2 * std::sin(t);
    const double c = std::cos(r.rotation), s = std::sin(r.rotation);
    return VertexNewEx(r.cx + u * c - v * s, r.cy + u * s + v * c, r.cz);
}

} // namespace

int ArcTangentPoints(double x, double y, GraphicStruct* arc, ArcTangentCallback callback, void* userData) {
    ArcRecord r{};
    if (!ReadArc(arc, &r)) {
        DBAPISetResult(kResultFailed);
        return -1;
    }
    // Scaled so that the ellipse is a circle of its smaller radius: tangency is kept by the scaling.
    const double radius = std::min(r.r1, r.r2);
    double u = 0.0, v = 0.0;
    ToArcFrame(r, x - r.cx, y - r.cy, &u, &v);
    u *= radius / r.r1;
    v *= radius / r.r2;
    const double distance = std::hypot(u, v);
    constexpr double kTolerance = 1e-5;
    if (distance < radius * (1.0 - 1e-12)) return 0;
    const double direction = std::atan2(v, u);
    const bool onCurve = distance <= radius * (1.0 + 1e-12);
    const double spread = onCurve ? 0.0 : std::acos(std::clamp(radius / distance, -1.0, 1.0));
    const double parameters[2] = {direction + spread, direction - spread};
    int passed = 0;
    for (int i = 0; i < (onCurve ? 1 : 2); ++i) {
        if (!ParameterInRange(r, parameters[i], kTolerance)) continue;
        VertexStruct* point = PointAtParameter(r, parameters[i]);
        if (!point) {
            DBAPISetResult(1);
            return -1;
        }
        const int more = callback ? callback(point, userData) : 1;
        VertexDispose(&point);
        ++passed;
        if (!more) break;
    }
    DBAPISetResult(0);
    return passed;
}

int ArcTangentLine(GraphicStruct* arc, const VertexStruct* point, double* a, double* b, double* c) {
    ArcRecord r{};
    if (!point || !ReadArc(arc, &r)) return 0;
    double u = 0.0, v = 0.0;
    ToArcFrame(r, point->x - r.cx, point->y - r.cy, &u, &v);
    // The curve's normal at the point: the gradient of (u/r1)² + (v/r2)², back in drawing axes.
    const double nu = u / (r.r1 * r.r1), nv = v / (r.r2 * r.r2);
    if (nu == 0.0 && nv == 0.0) return 0;
    const double cs = std::cos(r.rotation), sn = std::sin(r.rotation);
    const double na = nu * cs - nv * sn, nb = nu * sn + nv * cs;
    if (a) *a = na;
    if (b) *b = nb;
    if (c) *c = -(na * point->x + nb * point->y);
    return 1;
}

VertexStruct* ArcProjectPoint(GraphicStruct* arc, const VertexStruct* point) {
    ArcRecord r{};
    if (!point || !ReadArc(arc, &r)) return Failed();
    const double dx = point->x - r.cx, dy = point->y - r.cy;
    double u = 0.0, v = 0.0;
    ToArcFrame(r, dx, dy, &u, &v);
    const double k = std::hypot(u / r.r1, v / r.r2);
    if (k == 0.0 || !std::isfinite(k)) return Failed();
    VertexStruct* projected = VertexNewEx(r.cx + dx / k, r.cy + dy / k, r.cz);
    if (!projected) return Failed();
    DBAPISetResult(0);
    return projected;
}

VertexStruct* ArcPointAtAngle(GraphicStruct* arc, double angle) {
    ArcRecord r{};
    if (!ReadArc(arc, &r)) return Failed();
    const VertexStruct direction{VERTEX_FLAG_DRAWN, 0, 0, r.cx + std::cos(r.rotation + angle),
                                 r.cy + std::sin(r.rotation + angle), r.cz};
    return ArcProjectPoint(arc, &direction);
}

int ArcContainsAngle(GraphicStruct* arc, double angle) {
    ArcRecord r{};
    return ReadArc(arc, &r) && SweepContains(r, angle, 1e-7) ? 1 : 0;
}

int ArcContainsPoint(GraphicStruct* arc, const VertexStruct* point) {
    ArcRecord r{};
    if (!point || !ReadArc(arc, &r)) return 0;
    if (point->x == r.cx && point->y == r.cy) return r.closed ? 1 : 0;
    return SweepContains(r, std::atan2(point->y - r.cy, point->x - r.cx), 1e-7) ? 1 : 0;
}

int LineThroughPoints(const VertexStruct* p, const VertexStruct* q, double* a, double* b, double* c) {
    if (!p || !q) return 0;
    double la = p->y - q->y, lb = q->x - p->x;
    if (la == 0.0 && lb == 0.0) return 0;
    if (std::fabs(la) < 1e-7 * std::fabs(lb)) la = 0.0;
    if (std::fabs(lb) < 1e-7 * std::fabs(la)) lb = 0.0;
    if (a) *a = la;
    if (b) *b = lb;
    if (c) *c = -(la * p->x + lb * p->y);
    return 1;
}

VertexStruct* IntersectLines(const VertexStruct* p1, const VertexStruct* p2, const VertexStruct* q1,
                             const VertexStruct* q2) {
    if (!p1 || !p2 || !q1 || !q2) return Failed();
    const double dx1 = p2->x - p1->x, dy1 = p2->y - p1->y;
    const double dx2 = q2->x - q1->x, dy2 = q2->y - q1->y;
    const double cross = dx1 * dy2 - dy1 * dx2;
    const double scale = std::hypot(dx1, dy1) * std::hypot(dx2, dy2);
    if (scale == 0.0 || std::fabs(cross) <= 1e-6 * scale) return Failed();
    const double t = ((q1->x - p1->x) * dy2 - (q1->y - p1->y) * dx2) / cross;
    VertexStruct* at = VertexNewEx(p1->x + t * dx1, p1->y + t * dy1, p1->z);
    if (!at) return Failed();
    DBAPISetResult(0);
    return at;
}
