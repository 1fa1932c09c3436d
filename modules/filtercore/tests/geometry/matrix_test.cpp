/*
 * Fixes the conventions of the matrix holder that other geometry code relies on. Points are row
 * vectors, so the translation sits in row 3 and a point stands to the left of the matrix. An empty
 * holder counts as the identity without holding a host matrix. Calls such as Scale, RotateZ and
 * Translate add their step after those already in the holder, whereas the product of two holders
 * applies its right operand first. Ownership is checked through handles: copies get their own
 * matrix, Attach takes one over and Clear gives it up.
 */
#include "geometry/matrix.h"
#include "geometry/vertex.h"
#include "geometrytest.h"
#include "raisetest.h"

#include <afx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace geometrytest;

using raisetest::ThrowsMemoryException;

TEST(HostMatrix, EmptyHolderIsTheIdentity) {
    const CHMatrix empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_TRUE(empty.IsIdentity());
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(empty.GetElement(r, c), r == c ? 1.0 : 0.0);
    }
    EXPECT_EQ(empty.Get30(), 0.0);

    // Empty and identity are separate states: the argument 1 makes a real identity matrix with a
    // handle, while 0 leaves the holder empty.
    const CHMatrix identity(1);
    EXPECT_FALSE(identity.IsEmpty());
    EXPECT_TRUE(identity.IsIdentity());
    EXPECT_TRUE(CHMatrix(0).IsEmpty());

    // Composition and inversion treat empty as the identity; inverting it keeps it empty.
    CHMatrix t;
    t.Translate(CHVertex(1, 2, 3));
    ExpectPoint(CVertex(0, 0, 0) * (empty * t), 1, 2, 3);
    ExpectPoint(CVertex(0, 0, 0) * (t * empty), 1, 2, 3);
    CHMatrix inverted;
    inverted.Invert();
    EXPECT_TRUE(inverted.IsEmpty());
}

TEST(HostMatrix, SetElementOnEmptyGivesIdentityWithOneChange) {
    CHMatrix m;
    // The value comes first here, then row and column, whereas the host's MatrixSetElement takes
    // the value last.
    m.SetElement(5.0, 1, 2);
    ASSERT_FALSE(m.IsEmpty());
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.GetElement(r, c), r == 1 && c == 2 ? 5.0 : (r == c ? 1.0 : 0.0));
    }
    EXPECT_FALSE(m.IsIdentity());

    CHMatrix t;
    t.Set30(7);
    t.Set31(8);
    t.Set32(9);
    EXPECT_EQ(t.Get30(), 7.0);
    EXPECT_EQ(t.Get31(), 8.0);
    EXPECT_EQ(t.Get32(), 9.0);
    ExpectPoint(CVertex(1, 1, 1) * t, 8, 9, 10);

    // The nine forwarders of the 3x3 part write their own element.
    CHMatrix a;
    // Entry i must write row i / 3, column i % 3: entry 5 is Set12 and puts 15 into row 1, column
    // 2. All nine are written before the first is read, so a setter that hits a neighbour's
    // element is caught.
    void (CHMatrix::*setters[9])(double) = {&CHMatrix::Set00, &CHMatrix::Set01, &CHMatrix::Set02,
                                            &CHMatrix::Set10, &CHMatrix::Set11, &CHMatrix::Set12,
                                            &CHMatrix::Set20, &CHMatrix::Set21, &CHMatrix::Set22};
    for (int i = 0; i < 9; ++i)
        (a.*setters[i])(10.0 + i);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a.GetElement(i / 3, i % 3), 10.0 + i);
}

TEST(HostMatrix, SetAxesFillsRowsAndOrigin) {
    CHMatrix m;
    m.SetAxes(CVertex(0, 1, 0), CVertex(-1, 0, 0), CVertex(0, 0, 2), CVertex(5, 6, 7));
    const double expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.GetElement(r, c), expected[r][c]) << r << c;
    }
    // Row 0 plus row 2 plus the origin: (0, 1, 0) + (0, 0, 2) + (5, 6, 7) = (5, 7, 9).
    ExpectPoint(CVertex(1, 0, 1) * m, 5, 7, 9);
}

TEST(HostMatrix, AttachZeroesHugeTranslation) {
    MatrixStruct* raw = MatrixNewEx();
    MatrixSetElement(raw, 0, 0, 1e300);
    MatrixSetElement(raw, 3, 0, 1e300);
    MatrixSetElement(raw, 3, 1, -2e271);
    MatrixSetElement(raw, 3, 2, 1e270);
    CHMatrix m;
    m.Attach(raw);
    EXPECT_EQ(m.GetHandle(), raw);
    // The limit goes by magnitude, so -2e271 is zeroed as well, while 1e270 is still kept. Only
    // the translation is treated: the 1e300 in element (0, 0) stays.
    EXPECT_EQ(m.Get30(), 0.0);
    EXPECT_EQ(m.Get31(), 0.0);
    EXPECT_EQ(m.Get32(), 1e270);
    EXPECT_EQ(m.GetElement(0, 0), 1e300);

    // Attaching replaces (and disposes) what was held; null leaves the holder empty.
    m.Attach(MatrixNewEx());
    EXPECT_TRUE(m.IsIdentity());
    m.Attach(nullptr);
    EXPECT_TRUE(m.IsEmpty());
}

TEST(HostMatrix, ProductAppliesRightOperandFirst) {
    CHMatrix translate;
    translate.Translate(CHVertex(1, 0, 0));
    CHMatrix scale;
    scale.Scale(CHVertex(2, 2, 2), CHVertex(0, 0, 0));

    const CVertex p(1, 0, 0);
    // With the scale first, x goes 1, 2, 3; with the translation first it goes 1, 2, 4.
    ExpectPoint(p * (translate * scale), 3, 0, 0); // scale, then translate
    ExpectPoint(p * (scale * translate), 4, 0, 0); // translate, then scale

    CVertex q = p;
    q.TransformBy(scale);
    q.TransformBy(translate);
    ExpectPoint(q, 3, 0, 0);
}

TEST(HostMatrix, TransformsAboutCentres) {
    CHMatrix m;
    m.RotateZ(kPi / 2, CHVertex(1, 0, 0));
    // Relative to the centre the point is (1, 0); a quarter turn makes it (0, 1), and adding the
    // centre back gives (1, 1).
    ExpectPoint(CVertex(2, 0, 0) * m, 1, 1, 0);

    CHMatrix x;
    x.RotateX(kPi / 2, CHVertex(0, 0, 0));
    ExpectPoint(CVertex(0, 1, 0) * x, 0, 0, 1);

    CHMatrix s;
    s.Scale(CHVertex(2, 3, 4), CHVertex(1, 1, 1));
    // The point lies 1 from the centre on each axis, so the factors 2, 3 and 4 lead to 1 + 2, 1 +
    // 3 and 1 + 4.
    ExpectPoint(CVertex(2, 2, 2) * s, 3, 4, 5);

    CHMatrix t;
    CHVertex offset(0, 0, 5);
    t.TranslateByVertex(offset.GetHandle());
    t.Translate(CVertex(1, 0, 0));
    ExpectPoint(CVertex(0, 0, 0) * t, 1, 0, 5);

    // (offset, (0, 0, 1), (1, 1, 1), angle): a rotation about z, then the offset.
    const CHMatrix osr(CVertex(10, 0, 0), CVertex(0, 0, 1), CVertex(1, 1, 1), kPi / 2);
    ExpectPoint(CVertex(1, 0, 0) * osr, 10, 1, 0);
}

TEST(HostMatrix, InvertAndSingularMatrix) {
    CHMatrix m;
    m.Scale(CHVertex(2, 4, 8), CHVertex(0, 0, 0));
    m.Translate(CHVertex(1, 2, 3));
    CHMatrix inverse(m);
    inverse.Invert();
    // The forward way is 1 * 2 + 1 = 3, 1 * 4 + 2 = 6 and 1 * 8 + 3 = 11, which the inverse has to
    // undo.
    ExpectPoint(CVertex(3, 6, 11) * inverse, 1, 1, 1);
    ExpectPoint(CVertex(5, -7, 2) * (inverse * m), 5, -7, 2);

    // A singular matrix has no inverse: the memory exception, and the holder is empty.
    CHMatrix flat;
    flat.Scale(CHVertex(1, 1, 0), CHVertex(0, 0, 0));
    // The z factor of 0 makes the matrix singular. Because an empty holder reads as the identity,
    // a caller that catches the exception and goes on would silently work without a transform.
    EXPECT_TRUE(ThrowsMemoryException([&] { flat.Invert(); }));
    EXPECT_TRUE(flat.IsEmpty());
}

TEST(HostMatrix, PlaneToAnswersTheHostFlag) {
    CHMatrix m(1);
    // The first point becomes the origin, the second gives the direction of the x axis and the
    // third fixes the plane. Hence (3, 1, 1), two units along, maps to (2, 0, 0), and (1, 1, 5),
    // which lies in the plane, gets z = 0.
    EXPECT_TRUE(m.PlaneTo(CVertex(1, 1, 1), CVertex(2, 1, 1), CVertex(1, 1, 2)));
    ExpectPoint(CVertex(1, 1, 1) * m, 0, 0, 0);
    ExpectPoint(CVertex(3, 1, 1) * m, 2, 0, 0);
    EXPECT_NEAR((CVertex(1, 1, 5) * m).GetZ(), 0.0, 1e-12);

    // Collinear points: no plane; the host's identity is held.
    EXPECT_FALSE(m.PlaneTo(CVertex(0, 0, 0), CVertex(1, 0, 0), CVertex(2, 0, 0)));
    EXPECT_FALSE(m.IsEmpty());
    EXPECT_TRUE(m.IsIdentity());
    CHVertex a(0, 0, 0), b(0, 1, 0), c(1, 0, 0);
    EXPECT_TRUE(m.PlaneTo(a.GetHandle(), b.GetHandle(), c.GetHandle()));
}

TEST(HostMatrix, CopiesOwnTheirOwnMatrix) {
    auto source = std::make_unique<CHMatrix>();
    source->Translate(CHVertex(1, 2, 3));

    CHMatrix copy(*source);
    EXPECT_NE(copy.GetHandle(), source->GetHandle());
    CHMatrix assigned(1);
    assigned = *source;
    EXPECT_NE(assigned.GetHandle(), source->GetHandle());
    CHMatrix fromRaw;
    fromRaw.AssignCopy(source->GetHandle());
    EXPECT_NE(fromRaw.GetHandle(), source->GetHandle());

    // A shared matrix would change the source too.
    copy.Set30(100);
    EXPECT_EQ(source->Get30(), 1.0);
    source.reset(); // the copies outlive the source
    EXPECT_EQ(copy.Get30(), 100.0);
    EXPECT_EQ(assigned.Get31(), 2.0);
    EXPECT_EQ(fromRaw.Get32(), 3.0);

    // Self-assignment keeps the handle; copies of an empty holder are empty.
    MatrixStruct* held = assigned.GetHandle();
    const CHMatrix& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetHandle(), held);
    const CHMatrix empty;
    assigned = empty;
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_TRUE(CHMatrix(empty).IsEmpty());

    CHMatrix moved(std::move(copy));
    // A moved-from holder is empty by contract, not merely in some valid state.
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved.Get30(), 100.0);

    // Clear forgets without disposing: the caller owns the matrix again.
    MatrixStruct* raw = moved.GetHandle();
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
    MatrixDispose(&raw);
}

} // namespace
