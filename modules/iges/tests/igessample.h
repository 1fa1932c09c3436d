// Points along the curves of a database, transformed by their matrices: the tests' own view of
// where the geometry lies, to set beside Open CASCADE's bounding box.
#pragma once

#include "igeslib/igeslib.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace igestest {

using namespace IgesLib;

struct Box {
    double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};
    bool Empty() const { return lo[0] > hi[0]; }
    void Add(const CIgesTriple& p) {
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    double Diagonal() const {
        double s = 0;
        for (int i = 0; i < 3; ++i)
            s += (hi[i] - lo[i]) * (hi[i] - lo[i]);
        return std::sqrt(s);
    }
};

constexpr int kSamples = 20000;

// A point of a rational B-spline curve at t (de Boor on homogeneous points).
inline CIgesTriple EvaluateBSpline(const CIgesRationalBSplineCurve* c, double t) {
    const int k = c->GetUpperIndex(), m = c->GetDegree();
    // The knot span: knots are T(-M) .. T(N + M), held from index 0.
    int span = m;
    while (span < k && t >= c->GetKnot(span + 1))
        ++span;
    std::vector<double> w(m + 1), x(m + 1), y(m + 1), z(m + 1);
    for (int j = 0; j <= m; ++j) {
        const int i = span - m + j;
        const double wi = c->GetWeight(i);
        const CIgesTriple p = c->GetControlPoint(i);
        w[j] = wi;
        x[j] = p.x * wi;
        y[j] = p.y * wi;
        z[j] = p.z * wi;
    }
    for (int r = 1; r <= m; ++r) {
        for (int j = m; j >= r; --j) {
            const int i = span - m + j;
            const double a0 = c->GetKnot(i), a1 = c->GetKnot(i + m - r + 1);
            const double a = a1 > a0 ? (t - a0) / (a1 - a0) : 0.0;
            w[j] = (1 - a) * w[j - 1] + a * w[j];
            x[j] = (1 - a) * x[j - 1] + a * x[j];
            y[j] = (1 - a) * y[j - 1] + a * y[j];
            z[j] = (1 - a) * z[j - 1] + a * z[j];
        }
    }
    return CIgesTriple(x[m] / w[m], y[m] / w[m], z[m] / w[m]);
}

// Adds the points of one entity (curves, points and composites of them) under `outer`.
inline void SampleEntity(const CIgesEntity* e, const CIgesMatrix& outer, Box& box) {
    if (!e) return;
    const CIgesMatrix m = outer.Compose(e->GetMatrix());
    auto add = [&](double x, double y, double z) { box.Add(m.Apply({x, y, z})); };
    constexpr double pi = 3.141592653589793;
    switch (e->GetType()) {
    case 100: {
        auto* a = static_cast<const CIgesCircularArc*>(e);
        const CIgesPair c = a->GetCenter(), s = a->GetStart(), t = a->GetEnd();
        const double r = std::hypot(s.x - c.x, s.y - c.y);
        const double a0 = std::atan2(s.y - c.y, s.x - c.x);
        double a1 = std::atan2(t.y - c.y, t.x - c.x);
        while (a1 <= a0)
            a1 += 2 * pi;
        for (int i = 0; i <= kSamples; ++i) {
            const double angle = a0 + (a1 - a0) * i / kSamples;
            add(c.x + r * std::cos(angle), c.y + r * std::sin(angle), a->GetZT());
        }
        break;
    }
    case 104: {
        // Centred ellipses A x^2 + C y^2 + F = 0 only.
        auto* c = static_cast<const CIgesConicArc*>(e);
        const double ax = std::sqrt(-c->GetF() / c->GetA()), by = std::sqrt(-c->GetF() / c->GetC());
        const CIgesPair s = c->GetStart(), t = c->GetEnd();
        const double a0 = std::atan2(s.y / by, s.x / ax);
        double a1 = std::atan2(t.y / by, t.x / ax);
        while (a1 <= a0)
            a1 += 2 * pi;
        for (int i = 0; i <= kSamples; ++i) {
            const double angle = a0 + (a1 - a0) * i / kSamples;
            add(ax * std::cos(angle), by * std::sin(angle), c->GetZT());
        }
        break;
    }
    case 106: {
        auto* c = static_cast<const CIgesCopiousData*>(e);
        const bool pairs = e->GetForm() == 1 || e->GetForm() == 11 || e->GetForm() == 63;
        for (int i = 0; i < c->GetCount(); ++i) {
            CIgesSextuple p = c->GetSextuple(i);
            add(p.x, p.y, pairs ? c->GetZT() : p.z);
        }
        break;
    }
    case 110: {
        auto* l = static_cast<const CIgesLine*>(e);
        const CIgesTriple s = l->GetStart(), t = l->GetEnd();
        add(s.x, s.y, s.z);
        add(t.x, t.y, t.z);
        break;
    }
    case 112: {
        auto* c = static_cast<const CIgesParametricSplineCurve*>(e);
        for (int s = 0; s < c->GetSegmentCount(); ++s) {
            const double len = c->GetBreakpoint(s + 1) - c->GetBreakpoint(s);
            const CIgesTriple A = c->GetCoefficientA(s), B = c->GetCoefficientB(s), C = c->GetCoefficientC(s),
                              D = c->GetCoefficientD(s);
            for (int i = 0; i <= kSamples / c->GetSegmentCount(); ++i) {
                const double u = len * i / (kSamples / c->GetSegmentCount());
                add(A.x + u * (B.x + u * (C.x + u * D.x)), A.y + u * (B.y + u * (C.y + u * D.y)),
                    A.z + u * (B.z + u * (C.z + u * D.z)));
            }
        }
        break;
    }
    case 116: {
        const CIgesTriple p = static_cast<const CIgesPoint*>(e)->GetPoint();
        add(p.x, p.y, p.z);
        break;
    }
    case 126: {
        auto* c = static_cast<const CIgesRationalBSplineCurve*>(e);
        const double v0 = c->GetStartParameter(), v1 = c->GetEndParameter();
        for (int i = 0; i <= kSamples; ++i) {
            const CIgesTriple p = EvaluateBSpline(c, v0 + (v1 - v0) * i / kSamples);
            add(p.x, p.y, p.z);
        }
        break;
    }
    case 102: {
        auto* c = static_cast<const CIgesCompositeCurve*>(e);
        for (int i = 0; i < c->GetCount(); ++i)
            SampleEntity(c->GetCurve(i), m, box);
        break;
    }
    case 118: {
        // Straight between its rails: the rails' box.
        auto* r = static_cast<const CIgesRuledSurface*>(e);
        SampleEntity(r->GetFirstCurve(), m, box);
        SampleEntity(r->GetSecondCurve(), m, box);
        break;
    }
    case 122: {
        // The directrix, and the directrix moved along the generatrix.
        auto* t = static_cast<const CIgesTabulatedCylinder*>(e);
        const CIgesEntity* d = t->GetDirectrix();
        CIgesTriple start;
        if (d && d->GetType() == 100) {
            auto* a = static_cast<const CIgesCircularArc*>(d);
            start = d->GetMatrix().Apply({a->GetStart().x, a->GetStart().y, a->GetZT()});
        } else if (d && d->GetType() == 110) {
            start = d->GetMatrix().Apply(static_cast<const CIgesLine*>(d)->GetStart());
        }
        const CIgesTriple end = t->GetEndPoint();
        CIgesMatrix moved = m;
        moved.m[3] += end.x - start.x;
        moved.m[7] += end.y - start.y;
        moved.m[11] += end.z - start.z;
        SampleEntity(d, m, box);
        SampleEntity(d, moved, box);
        break;
    }
    case 143: {
        // A planar surface bounded by model-space curves: the boundaries' box.
        auto* b = static_cast<const CIgesBoundedSurface*>(e);
        for (int i = 0; i < b->GetCount(); ++i) {
            auto* boundary = static_cast<const CIgesBoundary*>(b->GetBoundary(i));
            for (int k = 0; boundary && k < boundary->GetCount(); ++k)
                SampleEntity(boundary->GetCurve(k), m, box);
        }
        break;
    }
    default:
        break;
    }
}

inline Box SampleDatabase(CIgesDB* db) {
    Box box;
    for (int i = 0; i < db->GetEntityCount(); ++i)
        SampleEntity(db->GetEntity(i), CIgesMatrix(), box);
    return box;
}

} // namespace igestest
