// The SDA geometry: tolerances, inverse and frames, contours and their areas, the point-stream curve
// and the B-spline curve's knot completion and evaluation.
#include "convert/sdageometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace geometry_test {

using SDA::Vector;

// Compares component by component, so a failure names the axis that differs. A NaN component fails
// too, since it is within no tolerance.
void ExpectNear(const Vector& a, const Vector& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(SdaVector, TolerancesAndDivisionByZero) {
    const Vector a(1, 2, 3);
    // The two comparisons differ in strictness: a gap of 0.9e-6 still counts as equal while 1.1e-6
    // does not, and IsSame draws its line a thousand times finer, between 0.9e-9 and 1.1e-9.
    EXPECT_TRUE(a.IsEqual({1 + 0.9e-6, 2, 3}));
    EXPECT_FALSE(a.IsEqual({1 + 1.1e-6, 2, 3}));
    EXPECT_TRUE(a.IsSame({1 + 0.9e-9, 2, 3}));
    EXPECT_FALSE(a.IsSame({1 + 1.1e-9, 2, 3}));
    // Division by zero answers the largest finite double whatever the numerator (1 and 3 here),
    // not infinity, so callers can compare against that value.
    const Vector marker = a / 0.0;
    EXPECT_EQ(marker.x, 1.7976931348623157e308);
    EXPECT_EQ(marker.z, 1.7976931348623157e308);
    Vector zero;
    // A zero vector has no direction; Normalize leaves it at zero length instead of producing NaN
    // by 0/0.
    zero.Normalize();
    EXPECT_EQ(zero.Length(), 0);
    ExpectNear(Vector(1, 0, 0).Cross({0, 1, 0}), {0, 0, 1});
}

TEST(SdaMatrix, InverseOfSingularIsIdentityAndPlacementRoundTrips) {
    // The second row is twice the first, so the determinant is 0 and no inverse exists. The result
    // is wrapped in a Transform with no translation only to use its IsIdentity.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    const SDA::Matrix inverse = SDA::Matrix(singular).Inverse();
    EXPECT_TRUE(SDA::Transform(inverse, {}).IsIdentity());

    // The rows have lengths 2, 1 and 0.5, so the transpose is not the inverse. The round trip
    // therefore needs a true inverse in ToLocal and would fail with the shortcut that serves pure
    // rotations.
    const double rows[9] = {0, -2, 0, 1, 0, 0, 0, 0, 0.5};
    SDA::Transform placement;
    placement.Set(rows, 3, 4, 5);
    Vector local, back;
    placement.ToLocal(local, {1, 1, 1});
    placement.ToGlobal(back, local);
    ExpectNear(back, {1, 1, 1});
    SDA::Transform copy;
    placement.CopyTo(copy);
    EXPECT_EQ(copy.m[0][1], -2);
    EXPECT_EQ(copy.t.z, 5);
}

TEST(SdaMatrix, ArbitraryAxisFrame) {
    // Near +Z (strictly below 1/64 in x and y) the x axis comes from world Y, else from world Z.
    const SDA::Matrix nearZ = SDA::Matrix::FrameOfNormal(Vector(0.0156, 0, 1).Normalize());
    // The cross product of world Y with this normal has no y part, while that of world Z with it
    // would point along y. A zero here thus proves that the world Y branch was taken.
    EXPECT_NEAR(nearZ.Column(0).y, 0, 1e-12);
    // The normal is left at its raw length on purpose: 0.015625 is exactly 1/64, and normalizing
    // would shrink it to about 0.015623 and move it to the other branch. The zero z part of the x
    // axis shows the world Z branch.
    const SDA::Matrix atLimit = SDA::Matrix::FrameOfNormal(Vector(0.015625, 0, 1));
    EXPECT_NEAR(atLimit.Column(0).z, 0, 1e-12);
    const SDA::Matrix frame = SDA::Matrix::FrameOfNormal({0, 0, 1});
    ExpectNear(frame.Column(0), {1, 0, 0});
    ExpectNear(frame.Column(1), {0, 1, 0});
}

// Owns curves for a contour, as the bridge does.
struct Profile {
    SDA::Contour contour;
    // The contour takes plain pointers and does not delete them, so they are owned here. Members
    // are destroyed in reverse order, which means the curves go before the contour that points to
    // them.
    std::vector<std::unique_ptr<SDA::Linear>> curves;
    // Takes ownership before the contour sees the curve, so it is freed even if AddCurve fails.
    // The assertion leaves only this method; the calling test goes on.
    void Add(SDA::Linear* curve) {
        curves.emplace_back(curve);
        ASSERT_EQ(contour.AddCurve(curve), 0);
    }
    // Turns n points into n - 1 segments. A closed outline has to repeat its first point at the
    // end, and writing the bound as i + 1 keeps an empty list from wrapping the unsigned size.
    void Chain(const std::vector<Vector>& points) {
        for (size_t i = 0; i + 1 < points.size(); ++i)
            Add(new SDA::Segment(points[i], points[i + 1]));
    }
};

TEST(SdaContour, VertexCountsAndVertices) {
    Profile triangle;
    triangle.Chain({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 0}});
    Profile open;
    open.Chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}});
    // Both profiles are made of three segments. The triangle's end falls on its start and is not
    // counted again, giving 3, while the open chain also counts its last end, giving 4.
    EXPECT_EQ(triangle.contour.GetVertexCount(), 3u);
    EXPECT_EQ(open.contour.GetVertexCount(), 4u);
    Vector v;
    ExpectNear(open.contour.GetVertex(v, 3), {2, 1, 0});
    ExpectNear(open.contour.GetVertex(v, 1), {1, 0, 0}); // backwards: the walk starts again
    ExpectNear(triangle.contour.GetVertex(v, 2), {0, 3, 0});
    ExpectNear(triangle.contour.GetVertex(v, 3), triangle.contour.t); // past the end
    // The corners average to (0+4+0)/3 and (0+0+3)/3. Counting the repeated closing point would
    // give 1 and 0.75 instead.
    ExpectNear(triangle.contour.GetCentroid(v), {4.0 / 3, 1, 0});
    // Null entries are skipped.
    triangle.contour.AddCurve(nullptr);
    EXPECT_EQ(triangle.contour.GetVertexCount(), 3u);
    SDA::Contour empty;
    // Without vertices the centroid is the zero vector, not the NaN of a division by a zero count.
    ExpectNear(empty.GetCentroid(v), {});
}

TEST(SdaContour, ReserveGrowsToMultiplesOf32) {
    SDA::Contour contour;
    EXPECT_EQ(contour.Reserve(1), 0);
    SDA::Segment s({0, 0, 0}, {1, 0, 0});
    // The same stack segment is added 33 times: the contour accepts duplicates and must not delete
    // its entries. The 33rd goes past a first block of 32.
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(contour.AddCurve(&s), 0);
    EXPECT_EQ(contour.GetCurveCount(), 33u);
    // Valid indexes end at 32; one past the last answers null.
    EXPECT_EQ(contour.GetCurve(33), nullptr);
    contour.ResetCount();
    EXPECT_EQ(contour.GetCurveCount(), 0u);
}

TEST(SdaCurves, VertexCountsAndAreaTerms) {
    SDA::Transform identity;
    const SDA::Ellipse circle(identity, Vector(), 1, 1);
    const SDA::Arc half(circle, 0, SDA::kPi);
    const SDA::Segment segment({1, 0, 0}, {3, 2, 0});
    // Each curve counts its start and its end, even the full circle, where the two coincide.
    EXPECT_EQ(circle.GetVertexCount(), 2u);
    EXPECT_EQ(half.GetVertexCount(), 2u);
    EXPECT_EQ(segment.GetVertexCount(), 2u);
    // 17 samples: a full circle gives its 16-gon's area; a segment its exact trapezoid.
    const double polygon16 = 16 * 0.5 * std::sin(2 * SDA::kPi / 16);
    // The 17 samples include both ends, so they span 16 chords. The sum is 8 * sin(22.5 degrees),
    // about 3.061, which is below pi; a change of the sample count changes this value.
    EXPECT_NEAR(circle.AreaTerm(identity), polygon16, 1e-12);
    // The term is the area between the curve and the y axis: mean x (1+3)/2 = 2 times the rise of
    // 2 gives 4. Measured down to the x axis it would be 2.
    EXPECT_NEAR(segment.AreaTerm(identity), 2 * 2, 1e-12);
    Vector p;
    // The parameter runs from 0 to 1 over the arc and is not an angle, so 1 is the end at pi.
    ExpectNear(half.PointAt(p, 1), {-1, 0, 0});
    EXPECT_TRUE(circle.IsClosed());
    EXPECT_FALSE(half.IsClosed());
}

TEST(SdaContour, SignedAreaFollowsOrientationThroughARotatedMatrix) {
    Profile ccw, cw;
    ccw.Chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    cw.Chain({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    const SDA::Matrix identity;
    EXPECT_NEAR(ccw.contour.GetArea(identity), 1, 1e-12);
    EXPECT_NEAR(cw.contour.GetArea(identity), -1, 1e-12);
    // The same square stood up in the plane x = 2 (y, z), measured through a matrix whose first two
    // rows span that plane.
    Profile upright;
    upright.Chain({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}, {2, 0, 0}});
    // The rows pick y, z and x in turn, so (2, 1, 1) is measured as (1, 1) at depth 2. With the
    // identity the square would be seen edge on and its area would be 0, and the transposed matrix
    // would also give 0.
    const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    EXPECT_NEAR(upright.contour.GetArea(SDA::Matrix(rows)), 1, 1e-12);
}

TEST(SdaStreamCurve, PreparesFromSixDistinctPoints) {
    SDA::StreamCurve five;
    five.SetPointCount(5);
    for (unsigned i = 0; i < 5; ++i)
        five.SetPoint(i, {double(i), 0, 0});
    // Five points are one too few: Prepare answers 15, and evaluation then gives the zero vector
    // instead of reading unprepared data.
    EXPECT_EQ(five.Prepare(), 15);
    Vector p;
    ExpectNear(five.LocalPointAt(p, 0.5), {});

    SDA::StreamCurve six;
    six.SetPointCount(6);
    for (unsigned i = 0; i < 6; ++i)
        six.SetPoint(i, {double(i), double(i * i), 0});
    // Index 6 of six points is out of range and answers 4; a null output pointer answers 2.
    EXPECT_EQ(six.SetPoint(6, {}), 4);
    EXPECT_EQ(six.GetPoint(0, nullptr), 2);
    ASSERT_EQ(six.Prepare(), 0);
    EXPECT_EQ(six.GetVertexCount(), 2u); // one segment, from the third point to the fourth
    // The outer two points on either side only shape the curve, which runs from (2, 4) to (3, 9).
    // A parameter below 0 is held at the start.
    ExpectNear(six.LocalPointAt(p, 0), {2, 4, 0});
    ExpectNear(six.LocalPointAt(p, 1), {3, 9, 0});
    ExpectNear(six.LocalPointAt(p, -1), {2, 4, 0});
}

TEST(SdaStreamCurve, RepeatedPointCountsOnce) {
    // Seven points with one repeated: six distinct ones, so one segment and finite points.
    const std::vector<Vector> points = {{0, 0, 0}, {1, 1, 0},  {2, 4, 0}, {2, 4, 0},
                                        {3, 9, 0}, {4, 16, 0}, {5, 25, 0}};
    SDA::StreamCurve curve;
    curve.SetPointCount(static_cast<unsigned>(points.size()));
    for (unsigned i = 0; i < points.size(); ++i)
        curve.SetPoint(i, points[i]);
    // The repeated (2, 4) would give a chord of length zero, so it has to be dropped before any
    // division by chord length. What remains is the six-point curve of the test above.
    ASSERT_EQ(curve.Prepare(), 0);
    EXPECT_EQ(curve.GetVertexCount(), 2u);
    for (double t : {0.0, 0.3, 0.7, 1.0}) {
        Vector p;
        curve.LocalPointAt(p, t);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << t;
    }
    Vector p;
    ExpectNear(curve.LocalPointAt(p, 1), {3, 9, 0});
    // Five distinct points among six are too few.
    SDA::StreamCurve few;
    // The first six entries include the repeated pair, which leaves five distinct points.
    few.SetPointCount(6);
    for (unsigned i = 0; i < 6; ++i)
        few.SetPoint(i, points[i]);
    EXPECT_EQ(few.Prepare(), 15);
}

// Sets the array sizes first, because SetPole and SetKnot refuse an index beyond them. The curve
// is left unprepared: the caller still has to run PrepareKnots or Prepare before evaluating it.
SDA::BSpline* Fill(SDA::BSpline& curve, unsigned order, const std::vector<Vector>& poles,
                   const std::vector<double>& knots, bool closed = false) {
    curve.ResizePoles(static_cast<unsigned>(poles.size()));
    curve.ResizeKnots(static_cast<unsigned>(knots.size()));
    curve.SetOrder(order);
    curve.SetClosed(closed);
    curve.SetRational(false);
    for (unsigned i = 0; i < poles.size(); ++i)
        curve.SetPole(i, poles[i]);
    for (unsigned i = 0; i < knots.size(); ++i)
        curve.SetKnot(i, knots[i]);
    return &curve;
}

// Copies the knots so that they can be compared as vectors. That comparison is exact, without a
// tolerance.
std::vector<double> KnotsOf(const SDA::BSpline& curve) {
    return {curve.Knots().data(), curve.Knots().data() + curve.Knots().size()};
}

// Zigzag poles (0,0), (1,1), (2,0) and so on. From two poles up the first and last differ, so
// closed curves built on them do not take the path for coincident ends.
std::vector<Vector> Poles(size_t n) {
    std::vector<Vector> poles;
    for (size_t i = 0; i < n; ++i)
        poles.push_back({double(i), double(i % 2), 0});
    return poles;
}

TEST(SdaBSpline, KnotCompletion) {
    struct Case {
        const char* what;
        unsigned order;
        size_t poles;
        std::vector<double> given;
        bool closed;
        std::vector<double> expected;
    };
    // An open curve ends with poles + order knots: order zeros, poles - order interior knots,
    // order ones. With order 4 and 6 poles that is 4 + 2 + 4 = 10. Given knots are used only if,
    // after leading zeros, they fill the interior exactly; otherwise uniform ones replace them. A
    // closed curve has one knot per pole, the first being 0.
    const Case cases[] = {
        {"no knots", 4, 4, {}, false, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"interior knots", 4, 6, {0.25, 0.75}, false, {0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1}},
        {"after leading zeros", 3, 4, {0, 0, 0.5}, false, {0, 0, 0, 0.5, 1, 1, 1}},
        {"too few: uniform", 3, 5, {0.5}, false, {0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1}},
        {"a knot of 1: uniform", 2, 3, {1}, false, {0, 0, 0.5, 1, 1}},
        {"too many zeros: uniform", 2, 3, {0, 0, 0, 0.5}, false, {0, 0, 0.5, 1, 1}},
        {"closed: 0 and the given", 3, 4, {0.25, 0.5, 0.75}, true, {0, 0.25, 0.5, 0.75}},
        {"closed, other count: uniform", 3, 4, {0.5}, true, {0, 0.25, 0.5, 0.75}},
    };
    for (const Case& c : cases) {
        SDA::BSpline curve;
        Fill(curve, c.order, Poles(c.poles), c.given, c.closed);
        // The answer is 0 even when the given knots were discarded for uniform ones, so the result
        // code does not tell a caller which happened.
        EXPECT_EQ(curve.PrepareKnots(), 0) << c.what;
        EXPECT_EQ(KnotsOf(curve), c.expected) << c.what;
        EXPECT_EQ(curve.Prepare(), 0) << c.what;
    }
}

TEST(SdaBSpline, UniformKnots) {
    struct Case {
        unsigned order;
        size_t poles;
        bool closed;
        int result;
        std::vector<double> expected;
    };
    // Interior knots of an open curve are spaced 1 / (poles - order + 1): order 3 with 6 poles
    // steps by 1/4. A closed curve steps by 1 / poles. On an error the knot array stays empty.
    const Case cases[] = {
        {4, 4, false, 0, {0, 0, 0, 0, 1, 1, 1, 1}},
        {3, 6, false, 0, {0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1}},
        {3, 4, true, 0, {0, 0.25, 0.5, 0.75}},
        {4, 3, false, 17, {}},
        {2, 0, true, 16, {}},
    };
    for (const Case& c : cases) {
        SDA::BSpline curve;
        Fill(curve, c.order, Poles(c.poles), {}, c.closed);
        EXPECT_EQ(curve.MakeUniformKnots(), c.result) << c.order << " " << c.poles;
        EXPECT_EQ(KnotsOf(curve), c.expected) << c.order << " " << c.poles;
    }
}

TEST(SdaBSpline, ChecksAndErrors) {
    struct Case {
        const char* what;
        unsigned order;
        size_t poles;
        std::vector<double> knots;
        bool closed;
        int prepare;
    };
    // Most faulty rows keep the other counts right, so that one check alone can fail: order 1 with
    // 3 poles does have its 4 knots. The row without poles also has fewer poles than its order,
    // and its 16 shows that the empty case is tested before 17.
    const Case cases[] = {
        {"no poles", 4, 0, {}, false, 16},
        {"order 1", 1, 3, {0, 0, 0, 1}, false, 18},
        {"fewer poles than order", 4, 3, {0, 0, 0, 1, 1, 1, 1}, false, 17},
        {"knot count", 2, 3, {0, 0, 1, 1}, false, 19},
        {"closed knot count", 2, 3, {0, 0.5}, true, 19},
        {"decreasing knots", 2, 3, {0, 0, 0.6, 0.4, 1}, false, 3},
        {"valid", 2, 3, {0, 0, 0.5, 1, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SDA::BSpline curve;
        Fill(curve, c.order, Poles(c.poles), c.knots, c.closed);
        EXPECT_EQ(curve.Prepare(), c.prepare) << c.what;
    }
    SDA::BSpline curve;
    Fill(curve, 2, Poles(3), {0, 0, 0.5, 1, 1});
    // The indexes are one past the end, 3 of 3 poles and 5 of 5 knots, and are refused.
    EXPECT_EQ(curve.SetPole(3, {}), 4);
    EXPECT_EQ(curve.SetKnot(5, 0), 4);
    EXPECT_EQ(curve.SetWeight(3, 1), 4);
    double knot;
    EXPECT_EQ(curve.GetKnot(9, &knot), 4);
    EXPECT_EQ(curve.GetKnot(0, nullptr), 2);
    SDA::BSpline empty;
    EXPECT_EQ(empty.MakeUniformKnots(), 16);
}

TEST(SdaBSpline, OnlyACurveThatPassedItsChecksIsEvaluated) {
    Vector p;
    // A closed curve whose knots were never given would take a modulo by zero.
    SDA::BSpline closed;
    // PrepareKnots is skipped on purpose, so Prepare meets the knots as given. It only checks them
    // and does not complete them.
    Fill(closed, 3, Poles(4), {}, true);
    EXPECT_EQ(closed.Prepare(), 19);
    ExpectNear(closed.LocalPointAt(p, 0.3), {});
    // A short knot array would be read past its end.
    SDA::BSpline shortKnots;
    // Six poles of order 4 need 10 knots, and only 2 are there.
    Fill(shortKnots, 4, Poles(6), {0, 0.5});
    EXPECT_EQ(shortKnots.Prepare(), 19);
    ExpectNear(shortKnots.LocalPointAt(p, 0.9), {});
    // A change after a good Prepare needs another one.
    SDA::BSpline changed;
    Fill(changed, 2, Poles(3), {0, 0, 0.5, 1, 1});
    ASSERT_EQ(changed.Prepare(), 0);
    ExpectNear(changed.LocalPointAt(p, 1), {2, 0, 0});
    // Any resize of the knots has to withdraw the earlier approval: the parameter that gave the
    // last pole (2, 0, 0) now gives the zero vector. The vertex count does not depend on that
    // approval.
    changed.ResizeKnots(2);
    ExpectNear(changed.LocalPointAt(p, 1), {});
    EXPECT_EQ(changed.GetVertexCount(), 3u);
}

TEST(SdaBSpline, ClosedWithCoincidentEndsEvaluatesClamped) {
    const std::vector<Vector> poles = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}, {0, 0, 0}};
    SDA::BSpline closed, open;
    // The first and last poles coincide, so PrepareKnots turns the curve into an open one. The two
    // given knots then fill the 5 - 3 = 2 interior places; as a closed curve of five poles it
    // would have needed four.
    Fill(closed, 3, poles, {0.25, 0.5}, true);
    Fill(open, 3, poles, {0.25, 0.5});
    ASSERT_EQ(closed.PrepareKnots(), 0);
    EXPECT_FALSE(closed.GetClosed());
    ASSERT_EQ(open.PrepareKnots(), 0);
    ASSERT_EQ(closed.Prepare(), 0);
    ASSERT_EQ(open.Prepare(), 0);
    Vector a, b;
    ExpectNear(closed.LocalPointAt(a, 0), {0, 0, 0});
    ExpectNear(closed.LocalPointAt(a, 1), {0, 0, 0});
    for (double t : {0.1, 0.45, 0.8})
        ExpectNear(closed.LocalPointAt(a, t), open.LocalPointAt(b, t));
}

TEST(SdaBSpline, ClosedCurveWrapsWithPeriodOne) {
    // A closed quadratic through a square's corners: uniform knots, the parameter taken modulo 1.
    SDA::BSpline curve;
    Fill(curve, 3, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {}, true);
    ASSERT_EQ(curve.PrepareKnots(), 0);
    EXPECT_EQ(KnotsOf(curve), (std::vector<double>{0, 0.25, 0.5, 0.75}));
    ASSERT_EQ(curve.Prepare(), 0);
    Vector a, b;
    for (double t : {0.1, 0.3, 0.6, 0.95}) {
        curve.LocalPointAt(a, t);
        // Wrapping has to work below zero as well: 0.1 - 2 = -1.9 leaves -0.9 under fmod, which
        // needs 1 added to land on 0.1 again.
        ExpectNear(curve.LocalPointAt(b, t + 1), a);
        ExpectNear(curve.LocalPointAt(b, t - 2), a);
        EXPECT_NEAR(a.z, 0, 1e-15);
        EXPECT_LT(a.Length(), 1.0); // inside the hull of the four poles
    }
    ExpectNear(curve.LocalPointAt(a, 0), curve.LocalPointAt(b, 1));
}

TEST(SdaArrays, SizeLimitsAndKeptContents) {
    SDA::tArr<double> doubles;
    EXPECT_EQ(doubles.Resize(0x20000000u), 1); // 4 GiB of doubles is beyond 32 bits
    EXPECT_EQ(doubles.size(), 0u);
    ASSERT_EQ(doubles.ResizeKeep(2), 0);
    doubles[0] = 1.5;
    doubles[1] = 2.5;
    // Growing from 2 to 40 elements has to carry the old values over.
    ASSERT_EQ(doubles.ResizeKeep(40), 0);
    EXPECT_EQ(doubles[1], 2.5);
    EXPECT_EQ(doubles.ResizeKeep(0x20000000u), 1);
    EXPECT_EQ(doubles.size(), 40u); // kept on failure
    SDA::tArr<Vector> vectors;
    // At 24 bytes each this many vectors take 4294967304 bytes, 8 more than 32 bits can count; one
    // vector fewer would fit.
    EXPECT_EQ(vectors.Resize(178956971u), 1);
    SDA::tArr<SDA::ParamPoint> points;
    EXPECT_EQ(points.Resize(0x10000000u), 1);
    SDA::t2DArr<Vector> grid;
    ASSERT_EQ(grid.Resize(3, 4), 0);
    grid.At(2, 3) = {1, 2, 3};
    // Storage is row by row: row 2, column 3 of a grid 4 wide is element 2 * 4 + 3 = 11, the last
    // of 12.
    EXPECT_EQ(grid.Data()[11].z, 3);
    // 65536 * 65536 is 2^32, which becomes 0 in 32-bit arithmetic, so the product has to be
    // checked before it is used. The failed Resize also gives up the former 3 by 4 grid, unlike
    // ResizeKeep.
    EXPECT_EQ(grid.Resize(0x10000, 0x10000), 1);
    EXPECT_EQ(grid.Rows(), 0u);
}

// Appending grows by doubling and keeps the contents; an element of the array itself may be appended
// when the array grows (a loop closed on its first point: the splitter's fuzz target found it read
// after the old block was freed).
TEST(SdaArrays, PushBackAndReserve) {
    SDA::tArr<SDA::ParamPoint> points;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(points.PushBack({static_cast<double>(i), 1}), 0);
    // The array is exactly full here, which makes the next PushBack grow while its argument refers
    // to the old block.
    EXPECT_EQ(points.capacity(), 4u);
    ASSERT_EQ(points.PushBack(points[0]), 0);
    EXPECT_EQ(points.capacity(), 8u);
    EXPECT_EQ(points[4].u, 0);
    EXPECT_EQ(points[4].v, 1);
    EXPECT_EQ(points[3].u, 3);
    // Reserve takes the exact number asked for, 100, without rounding up to a doubled capacity,
    // and leaves size and contents alone.
    ASSERT_EQ(points.Reserve(100), 0);
    EXPECT_EQ(points.size(), 5u);
    EXPECT_EQ(points.capacity(), 100u);
    EXPECT_EQ(points[2].u, 2);
}

} // namespace geometry_test
