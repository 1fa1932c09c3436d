// The revolution body builder of the ACIS converter: the faces one profile curve sweeps about the z
// axis of the curves' coordinates between a start and an end angle. Exact curves (segments,
// ellipses, arcs) give a spline surface of revolution of the curve, or a plane when the curve lies
// across the axis, bounded by the profile curves at both angles and by circles through the rotated
// end points; other curve kinds sweep the segments of their polyline.
//
// R(a) has the rows (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1): a point p sweeps to R(a) p.
// Vertices and circles are placed at the rotated points themselves, so a profile need not lie in the
// half-plane y = 0, x >= 0.
#include "convert/acisconverter.h"

#include <cmath>

namespace SDA {

namespace acisrevolution {

Transform Rotation(double a) {
    const double c = std::cos(a), s = std::sin(a);
    const double rows[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    return Transform(Matrix(rows), Vector());
}

ACIS::Vertex* VertexAt(ACIS::Container* c, const Vector& p) {
    return c->Make<ACIS::Vertex>(c->Make<ACIS::Point>(ToKit(p)));
}

// The circle about the z axis through p (none within resabs of the axis), its normal along +z or -z.
ACIS::Ellipse* CircleThrough(ACIS::Container* c, const Vector& p, bool up) {
    const Vector centre(0, 0, p.z);
    const Vector radial = p - centre;
    if (!(radial.Length() >= c->resabs)) return nullptr;
    return c->Make<ACIS::Ellipse>(ToKit(centre), ACIS::Vec3(0, 0, up ? 1 : -1), ToKit(radial), 1.0, 0.0, kTwoPi);
}

// The sense of a profile edge from the start to the end point: a closed profile follows its loop
// orientation on a periodic curve; an open one follows the curve (against a periodic curve's
// direction only for a clockwise arc, so an edge never runs the long way round).
bool ProfileReversed(const Revolution& r, const ACIS::CurveDef& def) {
    if (r.curve->IsClosed()) return def.IsPeriodic() && r.orient;
    const auto* arc = dynamic_cast<const Arc*>(r.curve);
    return arc && arc->GetSweepAngle() < 0;
}

// The larger of two codes.
int Larger(int a, int b) {
    return a > b ? a : b;
}

} // namespace acisrevolution

using namespace acisrevolution;

void AcisConverter::SetRangeThrough(ACIS::CurveDef& curve, const Vector& p, const Vector& q, const Vector& m,
                                    double resabs) {
    const double u1 = curve.ParameterAt(ToKit(p));
    const double u2 = curve.ParameterAt(ToKit(q));
    double lo = u1 < u2 ? u1 : u2;
    double hi = u1 < u2 ? u2 : u1;
    if (curve.IsPeriodic()) {
        const double w = curve.Period();
        if (std::fabs(lo - hi) < resabs) {
            hi += w;
        } else {
            // The curve between P and Q holds M: when M's parameter lies outside [lo, hi] the part
            // runs from hi over the period's end to lo.
            double um = curve.ParameterAt(ToKit(m));
            while (um < lo)
                um += w;
            while (um >= lo + w)
                um -= w;
            if (um > hi) {
                const double from = hi;
                hi = lo + w;
                lo = from;
            }
        }
        for (int guard = 0; lo >= w && guard < 64; ++guard) {
            lo -= w;
            hi -= w;
        }
    }
    curve.SetRange(lo, hi);
}

int AcisConverter::AddRevolutionFaces(ACIS::Container* container, ACIS::Shell* shell, const Transform& placement,
                                      const Linear* curve, double a0, double a1) {
    if (!container || !shell || !curve) return kNullArgument;
    return GuardedStep([&] {
        const double resabs = container->resabs;
        Vector s, e, m;
        curve->StartPoint(s);
        curve->EndPoint(e);
        curve->PointAt(m, 0.5);
        const bool segment = dynamic_cast<const Segment*>(curve) != nullptr;
        if ((e - s).Length() < resabs && segment) return 0;

        const Transform r0 = Rotation(a0), r1 = Rotation(a1);
        Revolution r;
        r.container = container;
        r.shell = shell;
        r.curve = curve;
        r.s0 = MultiplyVector(r0, s);
        r.e0 = MultiplyVector(r0, e);
        r.s1 = MultiplyVector(r1, s);
        r.e1 = MultiplyVector(r1, e);
        r.rS = std::hypot(r.s0.x, r.s0.y);
        r.rE = std::hypot(r.e0.x, r.e0.y);
        r.axisPoint = Vector(0, 0, r.s0.z);
        r.x = Vector(std::cos(a0), -std::sin(a0), 0);
        const double dz = r.e0.z - r.s0.z;
        // Along the axis with the profile's rise; across it (a profile of constant z) up or down with
        // the change of radius.
        if (std::fabs(dz) > resabs)
            r.n = Vector(0, 0, dz > 0 ? 1 : -1);
        else if ((r.e0 - r.s0).Length() > resabs && std::fabs(r.rE - r.rS) > 0)
            r.n = Vector(0, 0, r.rE > r.rS ? 1 : -1);
        else
            r.n = Vector(0, 0, 1);
        r.h = std::fabs(dz);

        int code;
        if (std::fabs((a1 - a0) - kTwoPi) > resabs) {
            ACIS::Curve* p0 = nullptr;
            ACIS::Curve* p1 = nullptr;
            code = MakeAcisCurve(container, curve, &p0, r0);
            if (code == 0) code = MakeAcisCurve(container, curve, &p1, r1);
            r.orient = dz > 0;
            if (curve->IsClosed()) {
                const Matrix area = Matrix::FromColumns(placement.Column(0), placement.Column(2),
                                                        placement.Column(1) * -1);
                r.orient = curve->AreaTerm(area) + (r.e0.x + r.s0.x) / 2 * (r.e0.z - r.s0.z) < 0;
            }
            if (code == 0) {
                SetRangeThrough(p0->Def(), r.s0, r.e0, MultiplyVector(r0, m), resabs);
                SetRangeThrough(p1->Def(), r.s1, r.e1, MultiplyVector(r1, m), resabs);
                r.start = p0;
                r.end = p1;
                r.sweep = a1 - a0;
                return AddPartialRevolutionFace(r);
            }
        } else {
            code = MakeAcisCurveDef(container, curve, r.profile, r0);
            if (code == 0) {
                SetRangeThrough(*r.profile, r.s0, r.e0, MultiplyVector(r0, m), resabs);
                return AddFullRevolutionFace(r);
            }
        }
        // A segment is its own polyline: its failure is the answer (sweeping it again would repeat).
        if (segment) return code;
        return AddRevolvedPolylineFaces(container, shell, placement, curve, a0, a1);
    });
}

int AcisConverter::AddRevolvedPolylineFaces(ACIS::Container* container, ACIS::Shell* shell,
                                            const Transform& placement, const Linear* curve, double a0,
                                            double a1) {
    if (!container || !shell || !curve) return kNullArgument;
    return GuardedStep([&] {
        const unsigned n = curve->GetVertexCount();
        Vector p, q;
        if (n > 0) curve->Vertex(p, 0);
        for (unsigned k = 0; k + 1 < n; ++k) {
            curve->Vertex(q, k + 1);
            const Segment segment(p, q);
            if (int r = AddRevolutionFaces(container, shell, placement, &segment, a0, a1)) return r;
            p = q;
        }
        return 0;
    });
}

int AcisConverter::AddFullRevolutionFace(Revolution& r) {
    ACIS::Container* c = r.container;
    if (!c || !r.shell || !r.profile) return kNullArgument;
    return GuardedStep([&] {
        const double resabs = c->resabs;
        const Vector z(0, 0, 1);
        const double a = r.h * r.n.Dot(z);
        const bool planar = std::fabs(a) < resabs && !r.profile->IsPeriodic();

        // Circles through the start point (normal up) and the end point (normal down).
        ACIS::Ellipse* startCircle = CircleThrough(c, r.s0, true);
        ACIS::Ellipse* endCircle = CircleThrough(c, r.e0, false);
        ACIS::Vertex* vs = startCircle || !planar ? VertexAt(c, r.s0) : nullptr;
        ACIS::Vertex* ve = endCircle || !planar ? VertexAt(c, r.e0) : nullptr;

        ACIS::Loop* first = nullptr;
        ACIS::Loop* second = nullptr;
        ACIS::Edge* es = vs ? c->Make<ACIS::Edge>(startCircle, vs, vs, false) : nullptr;
        ACIS::Edge* ee = ve ? c->Make<ACIS::Edge>(endCircle, ve, ve, false) : nullptr;
        int code;
        if (!planar) {
            if (!es || !ee) return int(kNoMemory);
            ACIS::Coedge* set[4] = {CoedgeOn(c, es, a < 0), nullptr, CoedgeOn(c, ee, a < 0), nullptr};
            code = MakeLoops(c, set, 4, &first);
        } else {
            const bool f = r.n.Dot(z) > 0;
            ACIS::Coedge* set1[4] = {CoedgeOn(c, es, f), nullptr, CoedgeOn(c, ee, f), nullptr};
            ACIS::Coedge* set2[4] = {CoedgeOn(c, ee, !f), nullptr, CoedgeOn(c, es, !f), nullptr};
            code = Larger(MakeLoops(c, set1, 4, &first), MakeLoops(c, set2, 4, &second));
        }
        if (code) return code;

        if (planar) {
            r.profile.reset();
            auto* plane = c->Make<ACIS::Plane>(ToKit(r.axisPoint), ToKit(r.n * -1));
            r.shell->AddFace(*c, first, plane);
            r.shell->AddFace(*c, second, plane);
            return 0;
        }
        const double lo = r.profile->low, hi = r.profile->high;
        auto surface = std::make_unique<ACIS::Rot_spl_sur>(r.profile.get(), true, ToKit(r.axisPoint), ToKit(r.n * -1));
        r.profile.release(); // the surface owns the definition now
        surface->SetURange(lo, hi);
        surface->SetVRange(0, kTwoPi);
        r.shell->AddFace(*c, first, c->Make<ACIS::Spline>(std::move(surface)));
        return 0;
    });
}

int AcisConverter::AddPartialRevolutionFace(Revolution& r) {
    ACIS::Container* c = r.container;
    if (!c || !r.shell || !r.start || !r.end) return kNullArgument;
    const double resabs = c->resabs;
    if (r.rS < resabs && r.rE < resabs) return AddAxisRevolutionFace(r);
    return GuardedStep([&] {
        const Vector z(0, 0, 1);
        const ACIS::CurveDef& p0 = r.start->Def();
        const ACIS::CurveDef& p1 = r.end->Def();
        const bool planar = std::fabs(r.h * r.n.Dot(z)) < resabs && !p0.IsPeriodic();

        // Vertices at the rotated end points; points that coincide share one.
        ACIS::Vertex* v0 = VertexAt(c, r.s0);
        ACIS::Vertex* w0 = (r.e0 - r.s0).Length() > resabs ? VertexAt(c, r.e0) : v0;
        ACIS::Vertex* v1 = (r.s1 - r.s0).Length() > resabs ? VertexAt(c, r.s1) : v0;
        ACIS::Vertex* w1 = w0;
        if ((r.e1 - r.e0).Length() > resabs) w1 = (r.e1 - r.s1).Length() > resabs ? VertexAt(c, r.e1) : v1;

        // The start-radius circle at the start angle runs up about z, the end-radius one down.
        ACIS::Ellipse* startCircle = CircleThrough(c, r.s0, true);
        ACIS::Ellipse* endCircle = CircleThrough(c, r.e1, false);

        const bool g = ProfileReversed(r, p0);
        ACIS::Edge* edges[4] = {
            c->Make<ACIS::Edge>(r.start, v0, w0, g),
            endCircle ? c->Make<ACIS::Edge>(endCircle, w0, w1, false) : nullptr,
            c->Make<ACIS::Edge>(r.end, v1, w1, g),
            startCircle ? c->Make<ACIS::Edge>(startCircle, v1, v0, false) : nullptr,
        };
        // With the flag the loop runs E0, E1, E2 backwards, E3; without it E3 backwards, E2, E1 and E0
        // backwards. A planar face's second set runs the other way round.
        bool sense[4];
        ACIS::Coedge* set1[4];
        for (int t = 0; t < 4; ++t) {
            const int k = r.orient ? t : 3 - t;
            sense[k] = r.orient ? k == 2 : k != 2;
            set1[t] = CoedgeOn(c, edges[k], sense[k]);
        }
        ACIS::Loop* first = nullptr;
        ACIS::Loop* second = nullptr;
        int code = MakeLoops(c, set1, 4, &first);
        if (planar) {
            ACIS::Coedge* set2[4];
            for (int t = 0; t < 4; ++t) {
                const int k = r.orient ? 3 - t : t;
                set2[t] = CoedgeOn(c, edges[k], !sense[k]);
            }
            code = Larger(code, MakeLoops(c, set2, 4, &second));
        }
        if (code) return code;

        if (planar) {
            auto* plane = c->Make<ACIS::Plane>(ToKit(r.axisPoint), ToKit(z));
            r.shell->AddFace(*c, first, plane);
            r.shell->AddFace(*c, second, plane);
            return 0;
        }
        // The end profile turned back to the start one: about +z by the sweep.
        auto surface = std::make_unique<ACIS::Rot_spl_sur>(&p1, false, ToKit(r.axisPoint), ToKit(z));
        surface->SetURange(p1.low, p1.high);
        surface->SetVRange(0, r.sweep);
        r.shell->AddFace(*c, first, c->Make<ACIS::Spline>(std::move(surface)));
        return 0;
    });
}

int AcisConverter::AddAxisRevolutionFace(Revolution& r) {
    ACIS::Container* c = r.container;
    if (!c || !r.shell || !r.start || !r.end) return kNullArgument;
    return GuardedStep([&] {
        const Vector z(0, 0, 1);
        const double b = r.h * r.n.Dot(z);
        ACIS::Vertex* v = VertexAt(c, r.s0);
        ACIS::Vertex* w = (r.e0 - r.s0).Length() > c->resabs ? VertexAt(c, r.e0) : v;
        const bool g = ProfileReversed(r, r.start->Def());
        ACIS::Coedge* ring[2] = {CoedgeOn(c, c->Make<ACIS::Edge>(r.start, v, w, g), b < 0),
                                 CoedgeOn(c, c->Make<ACIS::Edge>(r.end, v, w, g), !(b < 0))};
        ACIS::Loop* loop = nullptr;
        if (int code = MakeLoops(c, ring, 2, &loop)) return code;
        // The end profile turned back to the start one (about +z, as for any partial sweep).
        const ACIS::CurveDef& p1 = r.end->Def();
        auto surface = std::make_unique<ACIS::Rot_spl_sur>(&p1, false, ToKit(r.axisPoint), ToKit(z));
        surface->SetURange(p1.low, p1.high);
        surface->SetVRange(0, r.sweep);
        r.shell->AddFace(*c, loop, c->Make<ACIS::Spline>(std::move(surface)));
        return 0;
    });
}

} // namespace SDA
