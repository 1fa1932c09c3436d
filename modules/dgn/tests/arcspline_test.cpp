// Operations of the V7 element classes the own reader uses: the swept range and points of arcs (2D
// and 3D), the B-spline basis against the recursive definition and the curve evaluated into a
// polyline, and the node, rotation and colour-table members.
#include "dgntest.h"

#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffcurve.h"
#include "v7/isfftables.h"

#include "model/polylinegr.h"

#include <cmath>
#include <functional>

namespace arcspline_test {

using namespace dgntest;

constexpr double kPi = 3.14159265358979323846;

CIsffArc Arc(double start, double sweep) {
    CIsffArc arc(16);
    arc.SetEllipse(CVertex(10, 20, 5), 4, 2, 0);
    arc.m_startAngle.FromRadians(start);
    arc.m_sweepAngle.FromSignedRadians(sweep);
    return arc;
}

TEST(ArcOperations, LowAndHighEndsOfTheSweptRange) {
    const struct {
        double start, sweep, low, high;
    } cases[] = {
        {0.5, 1.0, 0.5, 1.5},
        {0.5, -1.0, -0.5, 0.5}, // a negative sweep keeps its range
        {0.0, 0.0, 0.0, 0.0},
        {-1.0, 2 * kPi, -1.0, 2 * kPi - 1.0},
    };
    for (const auto& c : cases) {
        const CIsffArc arc = Arc(c.start, c.sweep);
        EXPECT_NEAR(arc.GetLowAngle(), c.low, 1e-6) << c.start << " " << c.sweep;
        EXPECT_NEAR(arc.GetHighAngle(), c.high, 1e-6) << c.start << " " << c.sweep;
    }
    // An ellipse stores no angles: its range is empty at 0.
    CIsffArc ellipse(15);
    EXPECT_EQ(ellipse.GetLowAngle(), 0.0);
    EXPECT_EQ(ellipse.GetHighAngle(), 0.0);
}

TEST(ArcOperations, PointAtAngleIn2DAndThroughTheRotationIn3D) {
    // 2D: the rotation angle turns the ellipse; the point lies in the direction asked for.
    CIsffArc arc(15);
    arc.SetEllipse(CVertex(10, 20, 5), 4, 2, kPi / 2);
    EXPECT_NEAR(arc.m_rotation.GetAngle2D(), kPi / 2, 1e-7);
    const CVertex east = arc.GetPointAtAngle(0);
    EXPECT_NEAR(east.GetX(), 10, 1e-6);
    EXPECT_NEAR(east.GetY(), 24, 1e-6);
    EXPECT_EQ(east.GetZ(), 5);
    const CVertex diagonal = arc.GetPointAtAngle(kPi / 4);
    // On the ellipse, in the direction 45 degrees from the primary axis: x' = y' = 4 * 2 / sqrt(20).
    const double d = 8 / std::sqrt(20.0);
    EXPECT_NEAR(diagonal.GetX(), 10 - d, 1e-6);
    EXPECT_NEAR(diagonal.GetY(), 20 + d, 1e-6);

    // 3D: the same arc tilted up about x by the matrix, its 2D angle left at 0. The point goes
    // through the matrix as the arc does; the 2D formula would leave it flat.
    CIsffArc tilted(16);
    tilted.SetEllipse(CVertex(1, 2, 3), 4, 2, 0);
    CHMatrix up(1);
    up.RotateX(kPi / 2, CHVertex(0, 0, 0));
    tilted.m_rotation.FromMatrix(up);
    const CVertex top = tilted.GetPointAtAngle(kPi / 2, TRUE);
    EXPECT_NEAR(top.GetX(), 1, 1e-9);
    EXPECT_NEAR(top.GetY(), 2, 1e-9);
    EXPECT_NEAR(top.GetZ(), 5, 1e-9);
    const CVertex flat = tilted.GetPointAtAngle(kPi / 2, FALSE);
    EXPECT_NEAR(flat.GetY(), 4, 1e-9);
    EXPECT_NEAR(flat.GetZ(), 3, 1e-9);
}

// The basis by its recursive definition, over the curve's uniform knots.
double Recursive(const CIsffBSplineCurve& curve, int a, int b, double t) {
    auto u = [&](int i) { return curve.GetUniformKnot(i); };
    if (a < 0) return 0;
    if (a == 0) return u(b) <= t && t < u(b + 1) ? 1 : 0;
    return (t - u(b)) / (u(a + b) - u(b)) * Recursive(curve, a - 1, b, t) +
           (u(a + b + 1) - t) / (u(a + b + 1) - u(b + 1)) * Recursive(curve, a - 1, b + 1, t);
}

CIsffBSplineCurve Curve(int poles, int order, bool closed) {
    CIsffBSplineCurve curve;
    curve.SetOrder(order);
    curve.SetClosed(closed);
    curve.SetPoleCount(poles);
    for (int i = 0; i < poles; ++i)
        curve.SetPole(i, CVertex(i, (i % 2) * 3.0, 0.5 * i));
    return curve;
}

TEST(BSplineOperations, BasisMatchesTheRecursionUpToOrderEight) {
    for (bool closed : {false, true}) {
        for (int order = 2; order <= 8; ++order) {
            const CIsffBSplineCurve curve = Curve(12, order, closed);
            for (int level = -1; level <= order; ++level)
                for (int index = -3; index < 14; ++index)
                    for (double t = -0.2; t < 1.3; t += 0.037)
                        ASSERT_NEAR(curve.GetBasis(level, index, t), Recursive(curve, level, index, t), 1e-12)
                            << closed << " order " << order << " level " << level << " index " << index << " t " << t;
        }
    }
}

TEST(BSplineOperations, TheHighestOrderEvaluatesAtOnce) {
    // Order 17, the most the order bits give: the recursion would make 2^17 calls a basis value.
    CIsffBSplineCurve curve = Curve(40, 17, false);
    ASSERT_EQ(curve.GetOrder(), 17);
    CPolyLine3D polyline{CBrushedPropertyGr()};
    curve.AppendPolyline(polyline);
    EXPECT_EQ(polyline.GetVertexCount(), 21 * 39);
    // The basis functions of a level sum to 1 inside the curve's range.
    double sum = 0;
    for (int r = -20; r < 60; ++r)
        sum += curve.GetBasis(17, r, 0.5);
    EXPECT_NEAR(sum, 1.0, 1e-9);
}

TEST(BSplineOperations, PolylineOf21PointsASpan) {
    const struct {
        int poles, order;
        bool closed;
        int points;
    } cases[] = {
        {4, 3, false, 21 * 3}, {6, 4, false, 21 * 5}, {6, 4, true, 21 * 6},
        {5, 2, true, 21 * 5},  {7, 6, false, 21 * 6},
    };
    for (const auto& c : cases) {
        const CIsffBSplineCurve curve = Curve(c.poles, c.order, c.closed);
        CPolyLine3D polyline{CBrushedPropertyGr()};
        curve.AppendPolyline(polyline);
        ASSERT_EQ(polyline.GetVertexCount(), c.points) << c.poles << " " << c.order << " " << c.closed;
        // Spans share their end samples; every point lies in the poles' box.
        EXPECT_TRUE(polyline.GetVertex(20).IsSamePoint(polyline.GetVertex(21)));
        for (int i = 0; i < polyline.GetVertexCount(); ++i) {
            const CVertex& v = polyline.GetVertex(i);
            EXPECT_GE(v.GetX(), -1e-9);
            EXPECT_LE(v.GetX(), c.poles - 1 + 1e-9);
            EXPECT_NEAR(v.GetZ(), 0.5 * v.GetX(), 1e-9); // z follows x along the poles
        }
    }
    // Equal weights divide out: a rational curve of weights 2 lies where the plain one does.
    CIsffBSplineCurve plain = Curve(6, 4, false), weighted = Curve(6, 4, false);
    weighted.SetRational(1);
    weighted.SetWeightCount(6);
    for (int i = 0; i < 6; ++i)
        weighted.SetWeight(i, 0.5);
    CPolyLine3D a{CBrushedPropertyGr()}, b{CBrushedPropertyGr()};
    plain.AppendPolyline(a);
    weighted.AppendPolyline(b);
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    for (int i = 0; i < a.GetVertexCount(); ++i)
        EXPECT_TRUE(a.GetVertex(i).IsSamePoint(b.GetVertex(i))) << i;
    // Without poles nothing is added.
    CIsffBSplineCurve empty;
    empty.AppendPolyline(a);
    EXPECT_EQ(a.GetVertexCount(), b.GetVertexCount());
}

TEST(ElementMembers, DetachedChildrenScreenFlagAndAngle) {
    CIsffNode node(new CIsffLine());
    EXPECT_EQ(node.DetachChildren(), nullptr);
    node.MakeChildren().emplace_back(new CIsffLine());
    std::unique_ptr<CIsffNodeList> children = node.DetachChildren();
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->size(), 1u);
    EXPECT_EQ(node.GetChildren(), nullptr);

    CIsffColorMap map(RGB(1, 2, 3));
    EXPECT_EQ(map.GetScreenFlag(), 25);
    map.m_secondWord = 0x1234;
    EXPECT_EQ(map.GetScreenFlag(), 0x1234);

    CIsffRotation rotation;
    rotation.SetAngle2D(-9000000);
    EXPECT_NEAR(rotation.GetAngle2D(), -25 * kPi / 180, 1e-12);
}

} // namespace arcspline_test
