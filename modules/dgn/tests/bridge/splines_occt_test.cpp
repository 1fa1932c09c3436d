// The geometry of the SPLINEs written for B-spline curves, judged by Open CASCADE: each SPLINE with
// control points, built as a Geom_BSplineCurve from its knots, control points and weights, lies on the
// curve built from the element's own poles, knots and weights (a periodic curve for closed ones), and
// that curve on it: 200 samples of each within 1e-9 of the other.
#include "curvefixture.h"

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <string>

namespace bridge_splines_occt_test {

using namespace bridgetest;
using namespace curvetest;
using Dgn8::BSplineCurveData;
using Dgn8::DesignBuilder;
using Dgn8::Point3D;

// A curve from a flat knot vector (equal values counted as one knot of their multiplicity).
opencascade::handle<Geom_BSplineCurve> FromFlatKnots(const std::vector<Point3D>& poles,
                                                     const std::vector<double>& weights,
                                                     const std::vector<double>& flat, int degree,
                                                     bool periodic = false) {
    std::vector<double> knots;
    std::vector<int> mults;
    for (double k : flat) {
        if (!knots.empty() && k == knots.back()) {
            ++mults.back();
        } else {
            knots.push_back(k);
            mults.push_back(1);
        }
    }
    const int n = static_cast<int>(poles.size());
    TColgp_Array1OfPnt p(1, n);
    TColStd_Array1OfReal w(1, n);
    for (int i = 0; i < n; ++i) {
        p.SetValue(i + 1, gp_Pnt(poles[i].x, poles[i].y, poles[i].z));
        w.SetValue(i + 1, weights.empty() ? 1.0 : weights[i]);
    }
    const int m = static_cast<int>(knots.size());
    TColStd_Array1OfReal k(1, m);
    TColStd_Array1OfInteger u(1, m);
    for (int i = 0; i < m; ++i) {
        k.SetValue(i + 1, knots[i]);
        u.SetValue(i + 1, mults[i]);
    }
    if (weights.empty()) return new Geom_BSplineCurve(p, k, u, degree, periodic);
    return new Geom_BSplineCurve(p, w, k, u, degree, periodic);
}

// The element's own curve: open curves clamped on their knots (generated evenly when none are stored,
// completed with order copies of 0 and 1 around interior ones), closed curves periodic over one period.
opencascade::handle<Geom_BSplineCurve> ElementCurve(const BSplineCurveData& d) {
    const int n = static_cast<int>(d.poles.size());
    const std::vector<double> weights = d.rational ? d.weights : std::vector<double>{};
    std::vector<double> flat;
    if (d.closed) {
        flat.push_back(0);
        if (d.knots.empty()) {
            for (int i = 1; i < n; ++i)
                flat.push_back(static_cast<double>(i) / n);
        } else {
            flat.insert(flat.end(), d.knots.begin(), d.knots.end());
        }
        flat.push_back(1);
        return FromFlatKnots(d.poles, weights, flat, d.order - 1, true);
    }
    if (d.fullKnots) {
        flat = d.knots;
    } else {
        flat.assign(d.order, 0.0);
        if (d.knots.empty()) {
            for (int i = 1; i <= n - d.order; ++i)
                flat.push_back(static_cast<double>(i) / (n - d.order + 1));
        } else {
            flat.insert(flat.end(), d.knots.begin(), d.knots.end());
        }
        flat.insert(flat.end(), d.order, 1.0);
    }
    return FromFlatKnots(d.poles, weights, flat, d.order - 1);
}

// The largest distance of 200 samples of `from` to `onto`.
double Farthest(const opencascade::handle<Geom_BSplineCurve>& from,
                const opencascade::handle<Geom_BSplineCurve>& onto) {
    double worst = 0;
    const double a = from->FirstParameter(), b = from->LastParameter();
    for (int i = 0; i < 200; ++i) {
        const gp_Pnt p = from->Value(a + (b - a) * i / 199.0);
        GeomAPI_ProjectPointOnCurve projection(p, onto);
        const double distance = projection.NbPoints() > 0 ? projection.LowerDistance() : 1e300;
        worst = std::max(worst, distance);
    }
    return worst;
}

struct Case {
    const char* name;
    BSplineCurveData curve;
};

std::vector<Case> Cases() {
    const std::vector<Point3D> poles = {{0, 0, 0},  {2, 3, 1},  {5, 4, -1}, {7, 1, 2},
                                        {6, -2, 0}, {3, -3, 1}, {1, -1, 3}};
    auto curve = [&](int order, size_t count, bool closed) {
        BSplineCurveData d;
        d.order = order;
        d.poles.assign(poles.begin(), poles.begin() + static_cast<long>(count));
        d.closed = closed;
        return d;
    };
    std::vector<Case> cases;
    cases.push_back({"open cubic, uniform", curve(4, 6, false)});
    cases.push_back({"open quadratic, uniform", curve(3, 7, false)});
    {
        BSplineCurveData d = curve(4, 7, false);
        d.knots = {0.2, 0.5, 0.7};
        cases.push_back({"open cubic, interior knots", d});
    }
    {
        BSplineCurveData d = curve(4, 6, false);
        d.knots = {0.4, 0.4};
        cases.push_back({"open cubic, a double knot", d});
    }
    {
        BSplineCurveData d = curve(3, 5, false);
        d.knots = {0, 0, 0, 0.3, 0.6, 1, 1, 1};
        d.fullKnots = true;
        cases.push_back({"open quadratic, full vector", d});
    }
    {
        BSplineCurveData d = curve(4, 6, false);
        d.rational = true;
        d.weights = {1, 2, 0.5, 1.5, 1, 3};
        cases.push_back({"open rational cubic", d});
    }
    cases.push_back({"closed cubic, uniform", curve(4, 6, true)});
    cases.push_back({"closed quadratic, uniform", curve(3, 5, true)});
    cases.push_back({"closed quintic, uniform", curve(6, 7, true)});
    {
        BSplineCurveData d = curve(4, 6, true);
        d.knots = {0.1, 0.25, 0.5, 0.6, 0.85};
        cases.push_back({"closed cubic, stored knots", d});
    }
    {
        BSplineCurveData d = curve(3, 5, true);
        d.knots = {0.3, 0.4, 0.7, 0.9};
        d.rational = true;
        d.weights = {1, 0.5, 2, 1, 1.5};
        cases.push_back({"closed rational quadratic, stored knots", d});
    }
    {
        BSplineCurveData d = curve(4, 6, true);
        d.rational = true;
        d.weights = {2, 1, 1, 0.5, 1, 3};
        cases.push_back({"closed rational cubic, uniform", d});
    }
    return cases;
}

using BridgeSplinesOcct = Bridge;

TEST_F(BridgeSplinesOcct, EverySplineLiesOnTheElementsCurve) {
    for (const Case& c : Cases()) {
        for (bool flat : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (flat ? ", 2D" : ", 3D"));
            BSplineCurveData d = c.curve;
            if (flat)
                for (Point3D& p : d.poles)
                    p.z = 0;
            DesignBuilder b;
            b.Flat(flat).BSplineCurve(d);
            auto out = Convert(b);
            ASSERT_EQ(out->code, 0u);
            const std::vector<Spline> splines = Splines(out->db);
            ASSERT_EQ(splines.size(), 1u);
            const Spline& s = splines[0];
            ASSERT_FALSE(s.controls.empty());
            const opencascade::handle<Geom_BSplineCurve> written =
                FromFlatKnots(s.controls, s.weights, s.knots, s.body.degree);
            const opencascade::handle<Geom_BSplineCurve> element = ElementCurve(d);
            EXPECT_LT(Farthest(written, element), 1e-9);
            EXPECT_LT(Farthest(element, written), 1e-9);
        }
    }
}

} // namespace bridge_splines_occt_test
