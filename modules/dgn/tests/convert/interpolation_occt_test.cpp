// The interpolation curve and the re-interpolator of closed B-splines: the band solve, the edge
// cases of both, and the cubic through random points rebuilt by Open CASCADE, which passes through
// every point and whose end derivatives (by the chord total) are the tangents given.
#include "convert/interpolationcurve.h"

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace interpolation_test {

using SDA::Vector;

void SetPoints(SDA::InterpolationCurve& c, const std::vector<Vector>& points) {
    ASSERT_EQ(c.SetPointCount(static_cast<unsigned>(points.size())), 0);
    for (unsigned i = 0; i < points.size(); ++i)
        ASSERT_EQ(c.SetPoint(i, points[i]), 0);
}

// The curve's B-spline as Open CASCADE's (flat knots grouped into distinct values).
opencascade::handle<Geom_BSplineCurve> ToOcct(const SDA::BSpline& b) {
    const auto& knots = b.Knots();
    std::vector<double> values;
    std::vector<int> mults;
    for (size_t i = 0; i < knots.size(); ++i) {
        if (!values.empty() && knots[i] == values.back()) {
            ++mults.back();
        } else {
            values.push_back(knots[i]);
            mults.push_back(1);
        }
    }
    TColgp_Array1OfPnt poles(1, static_cast<int>(b.GetPoleCount()));
    for (unsigned i = 0; i < b.GetPoleCount(); ++i)
        poles.SetValue(static_cast<int>(i) + 1, gp_Pnt(b.Poles()[i].x, b.Poles()[i].y, b.Poles()[i].z));
    TColStd_Array1OfReal k(1, static_cast<int>(values.size()));
    TColStd_Array1OfInteger m(1, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        k.SetValue(static_cast<int>(i) + 1, values[i]);
        m.SetValue(static_cast<int>(i) + 1, mults[i]);
    }
    return new Geom_BSplineCurve(poles, k, m, static_cast<int>(b.GetOrder()) - 1);
}

TEST(InterpolationCurve, EdgeCases) {
    SDA::InterpolationCurve c;
    EXPECT_EQ(c.GetOrder(), 4u);
    EXPECT_FALSE(c.GetClosed());
    EXPECT_EQ(c.Prepare(), SDA::kTooFewPoints);

    // Two points: four control points along the tangents, a third of the chord each.
    SetPoints(c, {{0, 0, 0}, {3, 4, 0}});
    c.SetStartTangent(Vector(0, 1, 0));
    c.SetEndTangent(Vector(1, 0, 0));
    ASSERT_EQ(c.ComputeInterpolation(), 0);
    EXPECT_TRUE(c.UpToDate());
    const std::vector<Vector> two = {{0, 0, 0}, {0, 5.0 / 3, 0}, {3 - 5.0 / 3, 4, 0}, {3, 4, 0}};
    ASSERT_EQ(c.GetPoleCount(), 4u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NEAR((c.Poles()[i] - two[i]).Length(), 0, 1e-15) << i;
    EXPECT_EQ(c.GetKnotCount(), 8u);
    EXPECT_EQ(c.GetVertexCount(), 2u);

    // Any setter leaves the curve out of date.
    Vector out(7, 7, 7);
    EXPECT_EQ(c.SetPoint(0, Vector(0, 0, 1)), 0);
    EXPECT_FALSE(c.UpToDate());
    ASSERT_EQ(c.Prepare(), 0);
    c.SetEndTangent(Vector());
    EXPECT_FALSE(c.UpToDate());
    EXPECT_EQ(c.GetPoint(2, &out), SDA::kBadIndex);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(c.GetPoint(1, nullptr), SDA::kNullArgument);
    EXPECT_EQ(c.SetPoint(2, Vector()), SDA::kBadIndex);

    // Zero tangents: the second and second-last control points are the end points.
    SDA::InterpolationCurve z;
    SetPoints(z, {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 2, 0}});
    ASSERT_EQ(z.Prepare(), 0);
    EXPECT_EQ((z.Poles()[1] - z.Poles()[0]).Length(), 0);
    EXPECT_EQ((z.Poles()[4] - z.Poles()[5]).Length(), 0);

    // Points that all coincide have no chord to measure: refused, not divided by 0.
    SDA::InterpolationCurve same;
    SetPoints(same, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    EXPECT_EQ(same.Prepare(), SDA::kInvalidData);
    SetPoints(same, {{1, 2, 3}, {NAN, 2, 3}});
    EXPECT_EQ(same.Prepare(), SDA::kInvalidData);
}

TEST(InterpolationCurve, BandSolve) {
    SDA::t2DArr<double> a;
    SDA::tArr<Vector> r, out;
    ASSERT_EQ(a.Resize(3, 3), 0);
    ASSERT_EQ(r.Resize(3), 0);
    const double rows[3][3] = {{0, 2, 1}, {1, 3, 1}, {1, 2, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.At(i, j) = rows[i][j];
    r[0] = Vector(3, 0, 0);
    r[1] = Vector(5, 0, 0);
    r[2] = Vector(3, 0, 0);
    ASSERT_EQ(SDA::InterpolationCurve::SolveBand(a, r, out), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i].x, 1, 1e-15);
    a.At(0, 1) = 0;
    EXPECT_EQ(SDA::InterpolationCurve::SolveBand(a, r, out), SDA::kInvalidData); // a zero pivot
    ASSERT_EQ(r.Resize(2), 0);
    EXPECT_EQ(SDA::InterpolationCurve::SolveBand(a, r, out), SDA::kInvalidData); // rows disagree
    ASSERT_EQ(a.Resize(0, 3), 0);
    ASSERT_EQ(r.Resize(0), 0);
    EXPECT_EQ(SDA::InterpolationCurve::SolveBand(a, r, out), SDA::kTooFewPoints);
}

// Open CASCADE's curve of our knots and poles passes through every point at its parameter, and its
// end derivatives divided by the chord total are the tangents.
TEST(InterpolationCurve, OpenCascadeAgrees) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coordinate(-10, 10);
    for (int run = 0; run < 20; ++run) {
        const int n = 2 + run * 7;
        std::vector<Vector> points;
        for (int i = 0; i < n; ++i)
            points.emplace_back(coordinate(rng), coordinate(rng), coordinate(rng));
        SDA::InterpolationCurve c;
        SetPoints(c, points);
        const Vector t0(coordinate(rng), coordinate(rng), 0), t1(0, coordinate(rng), coordinate(rng));
        c.SetStartTangent(t0);
        c.SetEndTangent(t1);
        ASSERT_EQ(c.Prepare(), 0);
        const auto curve = ToOcct(c);
        const double total = c.Parameters()[static_cast<size_t>(n) - 1];
        for (int i = 0; i < n; ++i) {
            const gp_Pnt p = curve->Value(c.Parameters()[static_cast<size_t>(i)] / total);
            EXPECT_NEAR(p.Distance(gp_Pnt(points[i].x, points[i].y, points[i].z)), 0, 1e-12)
                << run << " " << i;
        }
        gp_Pnt p;
        gp_Vec d0, d1;
        curve->D1(0, p, d0);
        curve->D1(1, p, d1);
        EXPECT_NEAR(d0.X() / total, t0.x, 1e-9);
        EXPECT_NEAR(d0.Y() / total, t0.y, 1e-9);
        EXPECT_NEAR(d1.Z() / total, t1.z, 1e-9);
        EXPECT_NEAR(d1.Y() / total, t1.y, 1e-9);
    }
}

// A closed cubic of 5 poles, its source read with the curve's own order.
SDA::BSplineAcis* ClosedCurve(SDA::BSplineAcis& c, unsigned order, unsigned poles = 5) {
    c.SetClosed(true);
    c.SetOrder(order);
    c.ResizePoles(poles);
    for (unsigned i = 0; i < poles; ++i) {
        const double a = 2 * SDA::kPi * i / poles;
        c.SetPole(i, Vector(3 * std::cos(a), 2 * std::sin(a), 0.1 * i));
    }
    EXPECT_EQ(c.MakeUniformKnots(), 0);
    return &c;
}

TEST(BSplineAcis, ClosedCurvesBecomeOpenCubics) {
    for (unsigned order : {4u, 3u, 2u}) {
        SDA::BSplineAcis c;
        ClosedCurve(c, order);
        EXPECT_EQ(c.GetSampleFactor(), 3u);
        EXPECT_TRUE(c.NeedsReinterpolation());
        // The source's points at the samples, read before the curve is replaced.
        std::vector<Vector> samples;
        ASSERT_EQ(c.BSpline::Prepare(), 0);
        for (int i = 0; i < 15; ++i)
            samples.push_back(c.Evaluate(i / 15.0));
        ASSERT_EQ(c.Prepare(), 0) << order;
        EXPECT_EQ(c.GetPointCount(), 16u);
        EXPECT_EQ(c.GetPoleCount(), 18u);
        EXPECT_EQ(c.GetOrder(), 4u);
        EXPECT_FALSE(c.GetClosed());
        EXPECT_FALSE(c.NeedsReinterpolation());
        // It passes through the samples of the source of its own order.
        for (int i = 0; i < 15; ++i) {
            Vector p;
            ASSERT_EQ(c.GetPoint(static_cast<unsigned>(i), &p), 0);
            EXPECT_NEAR((p - samples[static_cast<size_t>(i)]).Length(), 0, 1e-12) << order << " " << i;
            const Vector q = c.Evaluate(c.Parameters()[static_cast<size_t>(i)] / c.Parameters()[15]);
            EXPECT_NEAR((q - samples[static_cast<size_t>(i)]).Length(), 0, 1e-12) << order << " " << i;
        }
        // The seam: one tangent at both ends.
        EXPECT_NEAR((c.GetStartTangent() - c.GetEndTangent()).Length(), 0, 0);
        EXPECT_NEAR(c.GetStartTangent().Length(), 1, 1e-15);
    }
}

TEST(BSplineAcis, RefusedSources) {
    SDA::BSplineAcis coincident;
    ClosedCurve(coincident, 4);
    coincident.SetPole(4, coincident.Poles()[0]);
    EXPECT_EQ(coincident.Prepare(), SDA::kInvalidData);
    SDA::BSplineAcis small;
    ClosedCurve(small, 2, 2);
    EXPECT_EQ(small.Prepare(), SDA::kInvalidData);
    SDA::BSplineAcis rational;
    ClosedCurve(rational, 4);
    rational.SetRational(true);
    EXPECT_EQ(rational.Prepare(), SDA::kInvalidData);
    // An open curve is its own: prepared as it is.
    SDA::BSplineAcis open;
    ClosedCurve(open, 4);
    open.SetClosed(false);
    ASSERT_EQ(open.MakeUniformKnots(), 0);
    EXPECT_EQ(open.Prepare(), 0);
    EXPECT_EQ(open.GetPoleCount(), 5u);
}

} // namespace interpolation_test
