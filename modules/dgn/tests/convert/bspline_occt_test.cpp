// The B-spline curve's evaluation beside Open CASCADE's: random open clamped curves of orders 2 to
// 6, rational or not, with repeated interior knots, evaluate as Geom_BSplineCurve::D0 does.
#include "convert/sdageometry.h"

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace bspline_occt_test {

// Each round feeds one random curve to both libraries, with the same poles, weights and knots,
// then compares the points at the ends, at every interior knot and at 40 random parameters. The
// generator's fixed seed makes a failing round repeatable.
TEST(SdaBSplineBesideOcct, RandomClampedCurvesEvaluateAsGeomBSplineCurve) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(-10, 10), weight(0.3, 3), unit(0, 1);
    int curves = 0;
    for (int round = 0; round < 200; ++round) {
        // Five orders against two kinds repeat every ten rounds, so each order comes up both
        // rational and not. Round 7 gives order 4, degree 3, rational.
        const int order = 2 + round % 5, degree = order - 1;
        const bool rational = round % 2 == 1;
        // Distinct interior knots, some repeated up to the degree.
        const int distinct = static_cast<int>(rng() % 6);
        std::vector<double> interior;
        // Staying within 0.05 to 0.95 keeps interior knots off 0 and 1, whose multiplicity must
        // remain the order.
        for (int i = 0; i < distinct; ++i)
            interior.push_back(0.05 + 0.9 * unit(rng));
        std::sort(interior.begin(), interior.end());
        // Open CASCADE wants strictly increasing knots, with repeats given only as multiplicities.
        interior.erase(std::unique(interior.begin(), interior.end()), interior.end());
        std::vector<int> mults;
        // From 1 to the degree: one more would let the curve break at the knot, leaving no single
        // point to compare.
        for (size_t i = 0; i < interior.size(); ++i)
            mults.push_back(1 + static_cast<int>(rng() % degree));
        std::vector<double> knots(order, 0.0);
        for (size_t i = 0; i < interior.size(); ++i)
            knots.insert(knots.end(), mults[i], interior[i]);
        knots.insert(knots.end(), order, 1.0);
        // Order 4 with interior multiplicities 1 and 3 gives 4 + 4 + 4 = 12 knots and so 8 poles.
        const int poles = static_cast<int>(knots.size()) - order;

        SDA::BSpline curve;
        curve.ResizePoles(poles);
        curve.ResizeKnots(static_cast<unsigned>(knots.size()));
        curve.SetOrder(order);
        curve.SetClosed(false);
        curve.SetRational(rational);
        TColgp_Array1OfPnt occPoles(1, poles);
        TColStd_Array1OfReal occWeights(1, poles);
        for (int i = 0; i < poles; ++i) {
            const SDA::Vector p(coord(rng), coord(rng), coord(rng));
            curve.SetPole(i, p);
            occPoles.SetValue(i + 1, gp_Pnt(p.x, p.y, p.z));
            const double w = rational ? weight(rng) : 1.0;
            if (rational) curve.SetWeight(i, w);
            occWeights.SetValue(i + 1, w);
        }
        for (size_t i = 0; i < knots.size(); ++i)
            curve.SetKnot(static_cast<unsigned>(i), knots[i]);
        ASSERT_EQ(curve.Prepare(), 0);

        const int n = static_cast<int>(interior.size()) + 2;
        TColStd_Array1OfReal occKnots(1, n);
        TColStd_Array1OfInteger occMults(1, n);
        occKnots.SetValue(1, 0);
        // The multiplicities must add up to poles + degree + 1, which the constructor checks; the
        // clamped ends supply the order twice.
        occMults.SetValue(1, order);
        for (int i = 0; i + 2 < n; ++i) {
            occKnots.SetValue(i + 2, interior[i]);
            occMults.SetValue(i + 2, mults[i]);
        }
        occKnots.SetValue(n, 1);
        occMults.SetValue(n, order);
        Geom_BSplineCurve occ = rational ? Geom_BSplineCurve(occPoles, occWeights, occKnots, occMults, degree)
                                         : Geom_BSplineCurve(occPoles, occKnots, occMults, degree);

        std::vector<double> params = {0, 1};
        params.insert(params.end(), interior.begin(), interior.end());
        for (int i = 0; i < 40; ++i)
            params.push_back(unit(rng));
        // Running both ways changes which span was evaluated before each parameter, so a result
        // that depended on the previous call would show.
        std::sort(params.begin(), params.end()); // in order, and then back again
        for (int pass = 0; pass < 2; ++pass) {
            for (double t : params) {
                gp_Pnt want;
                occ.D0(t, want);
                SDA::Vector got;
                curve.LocalPointAt(got, t);
                // The tolerance is relative beyond distance 1 from the origin and absolute within
                // it: a point 15 away may differ by 1.5e-11 per coordinate.
                const double scale = std::max(1.0, std::hypot(want.X(), want.Y(), want.Z()));
                ASSERT_NEAR(got.x, want.X(), 1e-12 * scale) << "order " << order << " t " << t;
                ASSERT_NEAR(got.y, want.Y(), 1e-12 * scale) << "order " << order << " t " << t;
                ASSERT_NEAR(got.z, want.Z(), 1e-12 * scale) << "order " << order << " t " << t;
            }
            std::reverse(params.begin(), params.end());
        }
        ++curves;
    }
    EXPECT_EQ(curves, 200);
}

} // namespace bspline_occt_test
