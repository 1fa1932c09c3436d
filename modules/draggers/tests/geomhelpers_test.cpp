// Lines and arcs of the tools' geometry: coefficients, intersections, projections, sweeps and tangents.
#include <coredb.h>
#include <coredb/arcs.h>
#include <draggers/geomhelpers.h>
#include <gtest/gtest.h>
#include <hostfixture.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Runs the line and arc helpers over tables of cases and compares the coefficients, points and
// return values with known results. Arcs come from the fixture, which owns them until teardown,
// while vertices returned by the helpers are held in smart pointers. Failing input is part of the
// tables: an arc without geometry, a point at the centre, lines that do not meet. Tangent points
// arrive through a callback that collects them and can stop the search.
constexpr double kPi = M_PI;

// VertexDispose takes the address of a pointer, so the deleter passes that of its own parameter;
// the smart pointer's copy is not touched.
struct VertexDeleter {
    void operator()(VertexStruct* v) const { VertexDispose(&v); }
};
using Vertex = std::unique_ptr<VertexStruct, VertexDeleter>;

VertexStruct V(double x, double y, double z = 0.0) {
    return VertexStruct{VERTEX_FLAG_DRAWN, 0, 0, x, y, z};
}

class GeomHelpersTest : public HostTest {
protected:
    void TearDown() override {
        // Disposes of the arcs while the base fixture is still set up; the reference lets
        // GraphicDispose work on the stored pointer itself.
        for (GraphicStruct*& g : arcs_) GraphicDispose(&g);
        HostTest::TearDown();
    }
    // An arc centred at (cx, cy) with radii r1, r2, parameters start..end and the rotation.
    GraphicStruct* Arc(double cx, double cy, double r1, double r2, double start, double end, double rot = 0.0) {
        GraphicStruct* arc = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_ARC);
        arcs_.push_back(arc);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_NE(ArcSetXYRRSERot(arc, cx, cy, 0.0, r1, r2, start, end, rot), 0);
        return arc;
    }
    // An arc graphic whose geometry is never set. It stands for unusable input, which the helpers
    // answer with 0, null or -1.
    GraphicStruct* Degenerate() {
        arcs_.push_back(GraphicNewEx(nullptr, 0, GRAPHIC_KIND_ARC));
        return arcs_.back();
    }
    std::vector<GraphicStruct*> arcs_;
};

// The line is a*x + b*y + c = 0 with a = p.y - q.y and b = q.x - p.x, not normalised. For (3, 0)
// and (3, 2) that gives a = -2, b = 0 and c = 6.
TEST_F(GeomHelpersTest, LineThroughPoints) {
    struct Case {
        VertexStruct p, q;
        int exists;
        double a, b, c;
    } const cases[] = {
        {V(0, 0), V(1, 0), 1, 0, 1, 0},      // horizontal: a is 0
        {V(3, 0), V(3, 2), 1, -2, 0, 6},     // vertical: b is 0
        {V(1, 1), V(2, 2), 1, -1, 1, 0},     // diagonal
        {V(0, 5), V(1e9, 5 + 1e-3), 1, 0, 1e9, -5e9}, // a below 1e-7 of b becomes 0
        {V(2, 2), V(2, 2), 0, 9, 9, 9},      // one point: no line, outputs untouched
    };
    for (const Case& c : cases) {
        // Starting from 9 shows whether a call leaves its outputs alone, as the case with two
        // equal points expects.
        double a = 9, b = 9, cc = 9;
        EXPECT_EQ(LineThroughPoints(&c.p, &c.q, &a, &b, &cc), c.exists) << c.p.x << "," << c.p.y;
        EXPECT_DOUBLE_EQ(a, c.a);
        EXPECT_DOUBLE_EQ(b, c.b);
        EXPECT_DOUBLE_EQ(cc, c.c);
    }
}

// Treats the point pairs as endless lines. Directions (1, 0) and (1, 1e-7) have a cross product of
// 1e-7, which is under the 1e-6 limit and so counts as parallel.
TEST_F(GeomHelpersTest, IntersectLines) {
    struct Case {
        VertexStruct p1, p2, q1, q2;
        bool meets;
        double x, y;
    } const cases[] = {
        {V(0, 0, 7), V(2, 2), V(0, 2), V(2, 0), true, 1, 1},
        {V(0, 0), V(1, 0), V(5, -1), V(5, 1), true, 5, 0}, // beyond both segments
        {V(0, 0), V(1, 0), V(0, 1), V(3, 1), false, 0, 0}, // parallel
        {V(0, 0), V(1, 0), V(0, 1), V(1, 1 + 1e-7), false, 0, 0}, // parallel within 1e-6
        {V(0, 0), V(0, 0), V(0, 1), V(1, 0), false, 0, 0}, // no length
    };
    for (const Case& c : cases) {
        Vertex at(IntersectLines(&c.p1, &c.p2, &c.q1, &c.q2));
        ASSERT_EQ(at != nullptr, c.meets) << c.q1.x << "," << c.q1.y;
        // A missing intersection is also reported as an error code, and a found one must leave the
        // code at zero.
        EXPECT_EQ(DBAPIResult() != 0, !c.meets);
        if (!at) continue;
        EXPECT_NEAR(at->x, c.x, 1e-12);
        EXPECT_NEAR(at->y, c.y, 1e-12);
        // The result takes its z from the first point of the first line: 7 in the first case,
        // although the other three points have z 0.
        EXPECT_EQ(at->z, c.p1.z);
    }
}

// Angles are compared modulo a full turn, so -7π/4 counts as π/4. The ends have a small tolerance:
// -1e-8 is still inside the quarter, -1e-6 is not.
TEST_F(GeomHelpersTest, ArcSweepContainsAnglesAndPoints) {
    GraphicStruct* quarter = Arc(0, 0, 1, 1, 0, kPi / 2);
    GraphicStruct* wrapping = Arc(0, 0, 1, 1, 3 * kPi / 2, 5 * kPi / 2); // through angle 0
    GraphicStruct* full = Arc(0, 0, 1, 1, 0, 2 * kPi);
    // An ellipse's ends are taken through its axes: parameter π/4 lies in direction atan(1/2).
    GraphicStruct* ellipse = Arc(0, 0, 2, 1, 0, kPi / 4);
    GraphicStruct* turned = Arc(0, 0, 1, 1, 0, kPi / 2, kPi); // the quarter turned by π
    struct Case {
        GraphicStruct* arc;
        // Measured from the x axis, not from the arc's rotation: the turned quarter holds 5π/4 but
        // not π/4.
        double angle;
        int in;
    } const cases[] = {
        {quarter, kPi / 4, 1}, {quarter, kPi, 0}, {quarter, 0, 1}, {quarter, kPi / 2, 1},
        {quarter, -1e-8, 1}, {quarter, -1e-6, 0}, {quarter, 2 * kPi + 0.1, 1}, {quarter, -7 * kPi / 4, 1},
        {wrapping, 0, 1}, {wrapping, -kPi / 4, 1}, {wrapping, kPi, 0},
        {full, 2.5, 1},
        {ellipse, std::atan(0.5), 1}, {ellipse, std::atan(0.5) + 1e-3, 0},
        {turned, 5 * kPi / 4, 1}, {turned, kPi / 4, 0},
        {Degenerate(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArcContainsAngle(c.arc, c.angle), c.in) << c.angle;
        // Distance 3 lies off every curve here, whose radii are at most 2, so the point test must
        // depend on direction alone.
        const VertexStruct p = V(3 * std::cos(c.angle), 3 * std::sin(c.angle));
        EXPECT_EQ(ArcContainsPoint(c.arc, &p), c.in) << c.angle;
    }
}

// Projection follows the ray from the centre, not the shortest way to the curve. For (1, 1) and
// the 2 by 1 ellipse, x = y and x²/4 + x² = 1 give x = 2/√5. The centre itself has no direction,
// so nothing is made.
TEST_F(GeomHelpersTest, ArcProjectPointAndPointAtAngle) {
    GraphicStruct* circle = Arc(1, 1, 2, 2, 0, 2 * kPi);
    GraphicStruct* ellipse = Arc(0, 0, 2, 1, 0, 2 * kPi);
    GraphicStruct* upright = Arc(0, 0, 2, 1, 0, 2 * kPi, kPi / 2); // primary axis along y
    struct Case {
        GraphicStruct* arc;
        VertexStruct point;
        bool made;
        double x, y;
    } const cases[] = {
        {circle, V(5, 1), true, 3, 1},
        {circle, V(1, 1.5), true, 1, 3}, // from inside too
        {ellipse, V(0, 5), true, 0, 1},
        {ellipse, V(-9, 0), true, -2, 0},
        {ellipse, V(1, 1), true, 2 / std::sqrt(5.0), 2 / std::sqrt(5.0)},
        {circle, V(1, 1), false, 0, 0}, // the centre
        {Degenerate(), V(1, 1), false, 0, 0},
    };
    for (const Case& c : cases) {
        Vertex p(ArcProjectPoint(c.arc, &c.point));
        ASSERT_EQ(p != nullptr, c.made) << c.point.x << "," << c.point.y;
        EXPECT_EQ(DBAPIResult() != 0, !c.made);
        if (!p) continue;
        EXPECT_NEAR(p->x, c.x, 1e-12);
        EXPECT_NEAR(p->y, c.y, 1e-12);
    }
    // The angle is taken from the rotation: 0 is the primary axis's direction.
    Vertex top(ArcPointAtAngle(upright, 0));
    ASSERT_NE(top, nullptr);
    EXPECT_NEAR(top->x, 0, 1e-12);
    EXPECT_NEAR(top->y, 2, 1e-12);
    // A quarter turn on from the primary axis, which points along y, reaches the short radius at
    // (-1, 0).
    Vertex side(ArcPointAtAngle(upright, kPi / 2));
    ASSERT_NE(side, nullptr);
    EXPECT_NEAR(side->x, -1, 1e-12);
    EXPECT_NEAR(side->y, 0, 1e-12);
    EXPECT_EQ(ArcPointAtAngle(Degenerate(), 0), nullptr);
}

// The normal of an ellipse follows (x/r1², y/r2²), so at (1, √0.75) it is (0.25, √0.75). At the
// centre it vanishes and the call answers 0.
TEST_F(GeomHelpersTest, ArcTangentLine) {
    GraphicStruct* circle = Arc(0, 0, 1, 1, 0, 2 * kPi);
    GraphicStruct* ellipse = Arc(0, 0, 2, 1, 0, 2 * kPi);
    struct Case {
        GraphicStruct* arc;
        VertexStruct point;
        int ok;
        double nx, ny; // the expected normal direction
    } const cases[] = {
        {circle, V(1, 0), 1, 1, 0},
        {circle, V(0, -1), 1, 0, -1},
        {ellipse, V(0, 1), 1, 0, 1},
        {ellipse, V(1, std::sqrt(0.75)), 1, 0.25, std::sqrt(0.75)},
        {ellipse, V(0, 0), 0, 0, 0},
        {Degenerate(), V(1, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        double a = 0, b = 0, cc = 0;
        ASSERT_EQ(ArcTangentLine(c.arc, &c.point, &a, &b, &cc), c.ok) << c.point.x << "," << c.point.y;
        if (!c.ok) continue;
        EXPECT_NEAR(a * c.point.x + b * c.point.y + cc, 0, 1e-12);
        EXPECT_NEAR(a * c.ny - b * c.nx, 0, 1e-12) << "normal parallel";
        // The parallel check would also accept a reversed normal; this one demands that (a, b)
        // point outwards.
        EXPECT_GT(a * c.nx + b * c.ny, 0);
    }
}

// Receives the points passed to the callback and holds its reply: 0 stops the search, 1 lets it go
// on.
struct Collected {
    std::vector<VertexStruct> points;
    int answer = 1;
};

int Collect(VertexStruct* point, void* data) {
    auto* c = static_cast<Collected*>(data);
    c->points.push_back(*point);
    return c->answer;
}

// The points of contact lie on the polar line of the given point. From (2, 0) to the unit circle
// that is x = 0.5, hence y = ±√0.75; from (4, 0) to the ellipse it is x = 1. The return value
// counts the points passed on, and those outside the sweep are neither passed nor counted.
TEST_F(GeomHelpersTest, ArcTangentPoints) {
    GraphicStruct* circle = Arc(0, 0, 1, 1, 0, 2 * kPi);
    GraphicStruct* upper = Arc(0, 0, 1, 1, 0, kPi);
    GraphicStruct* lower = Arc(0, 0, 1, 1, kPi, 2 * kPi);
    GraphicStruct* ellipse = Arc(0, 0, 2, 1, 0, 2 * kPi);
    const double h = std::sqrt(0.75);
    struct Case {
        GraphicStruct* arc;
        double x, y;
        int answer; // the callback's
        int count;
        std::vector<VertexStruct> points;
    } const cases[] = {
        {circle, 2, 0, 1, 2, {V(0.5, h), V(0.5, -h)}},
        {circle, 2, 0, 0, 1, {V(0.5, h)}},    // the callback stops after the first
        {upper, 2, 0, 1, 1, {V(0.5, h)}},
        {lower, 2, 0, 0, 1, {V(0.5, -h)}},   // the first outside: the second is still passed
        {circle, 0.5, 0, 1, 0, {}},          // inside
        {circle, 0, 1, 1, 1, {V(0, 1)}},     // on the curve: the point itself
        {ellipse, 4, 0, 1, 2, {V(1, h), V(1, -h)}},
        {Degenerate(), 2, 0, 1, -1, {}},
    };
    for (const Case& c : cases) {
        Collected got;
        got.answer = c.answer;
        EXPECT_EQ(ArcTangentPoints(c.x, c.y, c.arc, &Collect, &got), c.count) << c.x << "," << c.y;
        // Having no tangent is a valid result of 0 without an error; an arc without geometry gives
        // -1 and sets one.
        EXPECT_EQ(DBAPIResult() != 0, c.count < 0);
        // Fatal on a mismatch, so that the loop below cannot index past the collected points.
        ASSERT_EQ(got.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(got.points[i].x, c.points[i].x, 1e-9) << i;
            EXPECT_NEAR(got.points[i].y, c.points[i].y, 1e-9) << i;
        }
    }
}

} // namespace
