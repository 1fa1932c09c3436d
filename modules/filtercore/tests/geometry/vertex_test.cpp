/*
 * Covers the point value CVertex, the host vertex holder CHVertex and the conversions between
 * them. A CVertex carries a pen-up value and a second flag as its fourth and fifth arguments,
 * while the host vertex stores a drawn bit, which is the opposite of pen-up. Much of the checking
 * is about which operations keep these flags and which drop them, so the inputs usually have both
 * set. The HostVertex tests then check that every holder owns a vertex of its own.
 */
#include "geometry/matrix.h"
#include "geometry/vertex.h"
#include "geometrytest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace geometrytest;

TEST(Vertex, ReadsHostFlagsAsPenUpAndSecondFlag) {
    const struct {
        WORD flags;
        int penUp;
        int flag2;
    } cases[] = {
        {VERTEX_FLAG_DRAWN, 0, 0},
        {0, 1, 0},
        {VERTEX_FLAG_DRAWN | VERTEX_FLAG_SECOND, 0, 1},
        {VERTEX_FLAG_SECOND | VERTEX_FLAG_DIM1, 1, 1},
    };
    for (const auto& c : cases) {
        CHVertex host(1.5, -2.5, 3.5);
        VertexSetFlags(host.GetHandle(), c.flags);
        // Pen-up is the inverse of the drawn bit, so flags of 0 read as pen-up 1. The last case
        // adds a bit that has to be ignored.
        const CVertex v(host.GetHandle());
        ExpectPoint(v, 1.5, -2.5, 3.5);
        EXPECT_EQ(v.IsPenUp(), c.penUp) << c.flags;
        EXPECT_EQ(v.GetFlag2(), c.flag2) << c.flags;
    }
}

TEST(Vertex, HostVertexFromPointWritesDrawnBitOnly) {
    // Drawn bit set -> pen-up 0 -> drawn bit set again; the second flag never reaches the host.
    CHVertex source(0.0, 0.0, 0.0);
    VertexSetFlags(source.GetHandle(), VERTEX_FLAG_DRAWN | VERTEX_FLAG_SECOND);
    const CVertex read(source.GetHandle());
    const CHVertex back(read);
    EXPECT_EQ(VertexGetFlags(back.GetHandle()) & VERTEX_FLAG_DRAWN, VERTEX_FLAG_DRAWN);
    EXPECT_EQ(VertexGetFlags(back.GetHandle()) & VERTEX_FLAG_SECOND, 0);

    const CHVertex penUp(CVertex(1, 2, 3, 1, 1));
    // Both bits are clear for different reasons: the drawn bit because the pen is up, the second
    // because the conversion does not pass it on.
    EXPECT_EQ(VertexGetFlags(penUp.GetHandle()) & (VERTEX_FLAG_DRAWN | VERTEX_FLAG_SECOND), 0);
    EXPECT_EQ(VertexGetX(penUp.GetHandle()), 1.0);
    EXPECT_EQ(VertexGetY(penUp.GetHandle()), 2.0);
    EXPECT_EQ(VertexGetZ(penUp.GetHandle()), 3.0);
}

TEST(Vertex, ArithmeticAndFlags) {
    const CVertex a(1, 2, 3, 1, 1);
    const CVertex b(0.5, -1, 4, 1, 1);

    // Both operands have both flags set, so a result that took its flags from either of them would
    // be noticed.
    const CVertex sum = a + b;
    ExpectPoint(sum, 1.5, 1, 7);
    EXPECT_EQ(sum.IsPenUp(), 0);
    EXPECT_EQ(sum.GetFlag2(), 0);
    const CVertex diff = a - b;
    ExpectPoint(diff, 0.5, 3, -1);
    EXPECT_EQ(diff.IsPenUp() | diff.GetFlag2(), 0);
    const CVertex neg = -a;
    ExpectPoint(neg, -1, -2, -3);
    EXPECT_EQ(neg.IsPenUp() | neg.GetFlag2(), 0);

    // Scaling keeps the flags; in-place sums and differences drop them.
    const CVertex scaled = a * 2.0;
    ExpectPoint(scaled, 2, 4, 6);
    EXPECT_EQ(scaled.IsPenUp(), 1);
    EXPECT_EQ(scaled.GetFlag2(), 1);
    CVertex c = a;
    // Multiplying by -1 keeps the flags although the unary minus above drops them, so the two are
    // not interchangeable.
    c *= -1.0;
    ExpectPoint(c, -1, -2, -3);
    EXPECT_EQ(c.IsPenUp(), 1);
    c += b;
    ExpectPoint(c, -0.5, -3, 1);
    EXPECT_EQ(c.IsPenUp() | c.GetFlag2(), 0);
    // Starting again from the first point restores the flags. Without this the check after the
    // subtraction would only see what the addition had already cleared.
    c = a;
    c -= b;
    ExpectPoint(c, 0.5, 3, -1);
    EXPECT_EQ(c.IsPenUp() | c.GetFlag2(), 0);

    EXPECT_DOUBLE_EQ(CVertex(3, 4, 12).Length(), 13.0);
}

TEST(Vertex, NormalizeLeavesZeroVector) {
    CVertex zero(0, 0, 0, 1, 1);
    // Dividing by the length of 0 would turn the coordinates into NaN, so the vector has to be
    // left as it is.
    zero.Normalize();
    ExpectPoint(zero, 0, 0, 0);
    EXPECT_FALSE(std::isnan(zero.GetX()));

    CVertex v(0, 3, 4, 1, 0);
    v.Normalize();
    ExpectPoint(v, 0, 0.6, 0.8);
    EXPECT_EQ(v.IsPenUp(), 1);
}

TEST(Vertex, EqualityUsesHostToleranceAndPenUp) {
    const CVertex a(1, 2, 3, 0, 0);
    // A difference of 1e-12 still counts as the same point and one of 1e-6 does not, so the host's
    // tolerance lies between them.
    const CVertex near(1 + 1e-12, 2 - 1e-12, 3, 0, 1);
    const CVertex far(1 + 1e-6, 2, 3, 0, 0);
    const CVertex penUp(1, 2, 3, 1, 0);

    EXPECT_TRUE(a.IsSamePoint(near));
    EXPECT_TRUE(a == near); // the second flag is not compared
    EXPECT_FALSE(a.IsSamePoint(far));
    EXPECT_TRUE(a != far);
    // IsSamePoint looks at the coordinates alone, while the equality operator also compares
    // pen-up.
    EXPECT_TRUE(a.IsSamePoint(penUp));
    EXPECT_FALSE(a == penUp);
    EXPECT_TRUE(a != penUp);
}

TEST(Vertex, IsRightOfIncludesTheLine) {
    // Looking from the first point to the second, right is the side of negative y. The point (20,
    // 0) lies beyond the segment and still counts, since the test is against the endless line.
    const CVertex a(0, 0), b(10, 0);
    EXPECT_TRUE(CVertex(5, -1).IsRightOf(a, b));
    EXPECT_TRUE(CVertex(5, 0).IsRightOf(a, b));
    EXPECT_TRUE(CVertex(20, 0).IsRightOf(a, b));
    EXPECT_FALSE(CVertex(5, 1).IsRightOf(a, b));
    // Reversing the line swaps the sides.
    EXPECT_TRUE(CVertex(5, 1).IsRightOf(b, a));
}

TEST(Vertex, RotateXYTurnsCounterClockwiseAndKeepsZAndFlags) {
    CVertex v(1, 0, 7, 1, 1);
    v.RotateXY(kPi / 2);
    ExpectPoint(v, 0, 1, 7);
    EXPECT_EQ(v.IsPenUp(), 1);
    EXPECT_EQ(v.GetFlag2(), 1);
    // The second turn adds to the first: 90 + 45 degrees puts the point at 135 degrees on the unit
    // circle.
    v.RotateXY(kPi / 4);
    ExpectPoint(v, -std::sqrt(0.5), std::sqrt(0.5), 7);
}

TEST(Vertex, TransformByHostMatrixKeepsFlags) {
    CHMatrix m;
    m.Translate(CHVertex(10, 20, 30));
    m.RotateZ(kPi / 2, CHVertex(0, 0, 0)); // translate, then rotate about the origin

    CVertex v(1, 0, 0, 1, 1);
    v.Transform(m.GetHandle());
    // Translating gives (11, 20, 30), and the quarter turn about the origin takes (x, y) to (-y,
    // x), hence (-20, 11, 30).
    ExpectPoint(v, -20, 11, 30);
    EXPECT_EQ(v.IsPenUp(), 1);
    EXPECT_EQ(v.GetFlag2(), 1);

    const CVertex p(1, 0, 0, 1, 0);
    const CVertex q = p * m;
    ExpectPoint(q, -20, 11, 30);
    EXPECT_EQ(q.IsPenUp(), 1);
    ExpectPoint(p, 1, 0, 0);

    CVertex r(1, 0, 0);
    r.TransformBy(m);
    ExpectPoint(r, -20, 11, 30);

    // A null or empty matrix is the identity.
    CVertex s(4, 5, 6);
    // The holder's empty state and a null handle must agree, so all three ways of applying a
    // matrix are tried on one point.
    s.Transform(nullptr);
    s.TransformBy(CHMatrix());
    ExpectPoint(s * CHMatrix(), 4, 5, 6);
}

TEST(HostVertex, CopiesOwnTheirOwnVertex) {
    auto original = std::make_unique<CHVertex>(CVertex(1, 2, 3, 1));
    CHVertex copy(*original);
    ASSERT_NE(copy.GetHandle(), nullptr);
    EXPECT_NE(copy.GetHandle(), original->GetHandle());
    // The original was made with pen-up 1, so its copy must not have the drawn bit either.
    EXPECT_EQ(VertexGetFlags(copy.GetHandle()) & VERTEX_FLAG_DRAWN, 0);

    CHVertex assigned(9, 9, 9);
    assigned = *original;
    EXPECT_NE(assigned.GetHandle(), original->GetHandle());
    const CHVertex& self = assigned;
    assigned = self;  // self-assignment keeps the vertex
    original.reset(); // the copies outlive the source
    EXPECT_EQ(CVertex(copy.GetHandle()).GetZ(), 3.0);
    EXPECT_EQ(CVertex(assigned.GetHandle()).GetY(), 2.0);

    CHVertex moved(std::move(copy));
    EXPECT_EQ(copy.GetHandle(), nullptr);
    EXPECT_EQ(CVertex(moved.GetHandle()).GetX(), 1.0);

    const CHVertex empty;
    CHVertex fromEmpty(empty);
    EXPECT_EQ(fromEmpty.GetHandle(), nullptr);
    moved = empty;
    EXPECT_EQ(moved.GetHandle(), nullptr);
}

TEST(HostVertex, CreateFromAndAttach) {
    CHVertex source(4, 5, 6);
    VertexSetFlags(source.GetHandle(), VERTEX_FLAG_SECOND);

    CHVertex h(1, 1, 1);
    // The source has the second flag alone, so its drawn bit is off and has to be off in the new
    // vertex as well.
    h.CreateFrom(source.GetHandle());
    EXPECT_NE(h.GetHandle(), source.GetHandle());
    EXPECT_EQ(CVertex(h.GetHandle()).GetX(), 4.0);
    EXPECT_EQ(VertexGetFlags(h.GetHandle()) & VERTEX_FLAG_DRAWN, 0);

    // The vertex being replaced is also the one being read, so it must not be disposed before its
    // values have been taken.
    h.CreateFrom(h.GetHandle()); // from its own vertex
    EXPECT_EQ(CVertex(h.GetHandle()).GetZ(), 6.0);

    h.CreateFrom(nullptr); // a new vertex at the origin with the host's flags
    const CVertex origin(h.GetHandle());
    EXPECT_EQ(origin.Length(), 0.0);
    EXPECT_EQ(origin.IsPenUp(), 0);

    VertexStruct* raw = VertexNewEx(7, 8, 9);
    CHVertex attached;
    attached.Attach(raw);
    EXPECT_EQ(attached.GetHandle(), raw); // disposed by the holder
}

} // namespace
