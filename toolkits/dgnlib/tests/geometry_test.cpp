// The value types' algebra: column vectors, the inverse, mirrors, and the quaternion's convention.
#include <dgnlib/geometry.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace Dgn8;
constexpr double kPi = std::numbers::pi;
// An absolute tolerance for results of about unit size. The inverse test passes 1e-9 instead,
// because its matrices scale by as much as 1000 and as little as 1e-4 and lose more digits.
constexpr double kTol = 1e-12;

void ExpectNear(const Vector3D& actual, const Vector3D& expected, double tol = kTol) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

void ExpectNear(const Matrix3D& actual, const Matrix3D& expected, double tol = kTol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tol) << r << ',' << c;
}

// Rodrigues' formula, written apart from the library: the rotation by `angle` about the unit `axis`.
Matrix3D AxisAngle(Vector3D axis, double angle) {
    // The axis is a copy, so it can be normalized here and callers may pass any non-zero length,
    // such as {1, 2, 3}.
    axis.Normalize();
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    Matrix3D r;
    // Each entry is t times a product of two axis components, plus c on the diagonal or plus or
    // minus s times the third component off it. For a quarter turn about Z, c = 0 and s = t = 1,
    // so m[1][0] = 1 and m[0][1] = -1: X goes to Y, as with MakeRotation.
    r.m[0][0] = t * x * x + c, r.m[0][1] = t * x * y - s * z, r.m[0][2] = t * x * z + s * y;
    r.m[1][0] = t * x * y + s * z, r.m[1][1] = t * y * y + c, r.m[1][2] = t * y * z - s * x;
    r.m[2][0] = t * x * z - s * y, r.m[2][1] = t * y * z + s * x, r.m[2][2] = t * z * z + c;
    return r;
}

TEST(DgnVector3D, NormNormalizeAndCrossProduct) {
    EXPECT_DOUBLE_EQ((Vector3D{3, 4, 12}).GetNorm(), 13);
    Vector3D v{0, -3, 4};
    // The length is 5, so -3 and 4 become -0.6 and 0.8. Normalize changes v and also returns it,
    // which is why v is checked again afterwards.
    ExpectNear(v.Normalize(), {0, -0.6, 0.8});
    ExpectNear(v, {0, -0.6, 0.8}); // in place
    Vector3D zero;
    // A zero vector has no direction; it must stay zero and not turn into NaN through a division
    // by its length.
    ExpectNear(zero.Normalize(), {0, 0, 0});

    struct Case {
        Vector3D a, b, cross;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
    };
    // Swapping the operands turns the sign, as the first two cases show, and parallel vectors give
    // zero. In the fifth case x is 2 * 6 - 3 * 5 = -3.
    for (const Case& c : cases) ExpectNear(c.a.CrossProduct(c.b), c.cross);
}

TEST(DgnMatrix3D, MultipliesColumnVectorsSoColumnsAreTheAxesImages) {
    const Vector3D c0{1, 2, 3}, c1{4, 5, 6}, c2{7, 8, 10};
    // The constructor takes columns, while m is indexed by row and then column, so c0.y ends up in
    // m[1][0].
    const Matrix3D m(c0, c1, c2);
    ExpectNear(m * Vector3D{1, 0, 0}, c0);
    ExpectNear(m * Vector3D{0, 1, 0}, c1);
    ExpectNear(m * Vector3D{0, 0, 1}, c2);
    ExpectNear(m.Z(), c2);
    // Multiplying by (1, 1, 1) adds the columns: 1 + 4 + 7 = 12, 2 + 5 + 8 = 15 and 3 + 6 + 10 =
    // 19.
    const Point3D p = m * Point3D{1, 1, 1};
    ExpectNear({p.x, p.y, p.z}, {12, 15, 19});

    // A quarter turn about Z takes X to Y and Y to -X; the product applies its right operand first.
    const Matrix3D quarter = Matrix3D::MakeRotation(kPi / 2);
    ExpectNear(quarter * Vector3D{1, 0, 0}, {0, 1, 0});
    ExpectNear(quarter * Vector3D{0, 1, 0}, {-1, 0, 0});
    ExpectNear(quarter.Z(), {0, 0, 1});
    const Matrix3D scaleX({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // X is first stretched to (2, 0, 0) and then turned to (0, 2, 0). In the next line Y is first
    // turned to (-1, 0, 0) and then stretched to (-2, 0, 0), so exchanging the operands changes
    // the result.
    ExpectNear((quarter * scaleX) * Vector3D{1, 0, 0}, {0, 2, 0});
    ExpectNear((scaleX * quarter) * Vector3D{0, 1, 0}, {-2, 0, 0});
    ExpectNear(Matrix3D::Identity() * Vector3D{5, -6, 7}, {5, -6, 7});
}

TEST(DgnMatrix3D, TheInverseTimesTheMatrixIsTheIdentity) {
    // The small matrix has determinant 1e-12, so an inverse that took any tiny determinant for
    // zero would wrongly refuse it. The general one has determinant -3; with 9 in place of its 10
    // it would be singular.
    const Matrix3D cases[] = {
        Matrix3D::MakeRotation(0.7),
        Matrix3D({2, 0, 0}, {0, 3, 0}, {0, 0, 0.5}),
        Matrix3D({1, 0, 0}, {0.5, 1, 0}, {0, 0, 1}),   // shear
        Matrix3D({0, 1, 0}, {1, 0, 0}, {0, 0, 1}),     // mirror
        Matrix3D({1, 2, 3}, {4, 5, 6}, {7, 8, 10}),    // general
        Matrix3D({1e-4, 0, 0}, {0, 1e-4, 0}, {0, 0, 1e-4}), // small but regular
        AxisAngle({1, 2, 3}, 2.1) * Matrix3D({1000, 0, 0}, {0, 1, 0}, {0, 0, 1}),
    };
    for (const Matrix3D& m : cases) {
        Matrix3D inverse;
        ASSERT_TRUE(m.GetInverse(inverse));
        // The product is checked from both sides, and each entry may be off by 1e-9.
        ExpectNear(inverse * m, Matrix3D::Identity(), 1e-9);
        ExpectNear(m * inverse, Matrix3D::Identity(), 1e-9);
    }
    // A singular matrix has no inverse and leaves the out matrix alone.
    const Matrix3D singular[] = {
        Matrix3D({1, 2, 3}, {2, 4, 6}, {0, 0, 1}),
        Matrix3D({1, 0, 0}, {0, 1, 0}, {0, 0, 0}),
        Matrix3D({0, 0, 0}, {0, 0, 0}, {0, 0, 0}),
        Matrix3D({1, 0, 0}, {0, 1, 0}, {1, 1, 0}), // columns in one plane
    };
    // In the first case the second column is twice the first, and in the last the third column is
    // the sum of the other two, so a matrix can be singular without any zero column.
    for (const Matrix3D& m : singular) {
        Matrix3D untouched({9, 0, 0}, {0, 9, 0}, {0, 0, 9});
        EXPECT_FALSE(m.GetInverse(untouched));
        EXPECT_EQ(untouched.m[0][0], 9);
    }
}

TEST(DgnMatrix3D, IsLeftTellsAMirrorFromARotation) {
    struct Case {
        Matrix3D matrix;
        bool left;
    } cases[] = {
        {Matrix3D::Identity(), false},
        {Matrix3D::MakeRotation(2.5), false},
        {AxisAngle({1, -1, 2}, 1.3), false},
        {Matrix3D({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}), true},           // mirror in X
        {Matrix3D({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), true},            // columns swapped
        {Matrix3D({1, 0, 0}, {0, 1, 0}, {0, 0, -1}), true},           // normal flipped
        {Matrix3D({-1, 0, 0}, {0, -1, 0}, {0, 0, 1}), false},         // half turn, not a mirror
        {Matrix3D::MakeRotation(0.4) * Matrix3D({3, 0, 0}, {0, -2, 0}, {0, 0, 1}), true},
    };
    // Handedness follows the sign of the determinant: one reversed axis gives -1, two give +1 and
    // are a half turn. The last case has 3 * -2 * 1 = -6, which the rotation in front of it does
    // not change.
    for (const Case& c : cases) EXPECT_EQ(c.matrix.IsLeft(), c.left) << c.matrix.Determinant();
}

TEST(DgnMatrix3D, NormalizeTakesTheScaleOutOfAScaledRotation) {
    const Matrix3D rotation = AxisAngle({0, 1, 1}, 0.9);
    // The scale is the right operand, so it multiplies the rotation's columns by 2, 3 and 4, and
    // bringing each column back to length 1 restores the rotation. A scale on the left would
    // stretch the rows, which normalizing columns does not undo in general.
    Matrix3D scaled = rotation * Matrix3D({2, 0, 0}, {0, 3, 0}, {0, 0, 4});
    ExpectNear(scaled.Normalize(), rotation);
    // The zero column has no length to divide by and must stay zero while the others are still
    // normalized.
    Matrix3D zeroColumn({2, 0, 0}, {0, 0, 0}, {0, 0, 5});
    ExpectNear(zeroColumn.Normalize(), Matrix3D({1, 0, 0}, {0, 0, 0}, {0, 0, 1}));
}

TEST(DgnMatrix2D, RotatesAndLiftsInto3D) {
    const Matrix2D quarter = Matrix2D::MakeRotation(kPi / 2);
    const Vector2D v = quarter.Transform({1, 0});
    EXPECT_NEAR(v.x, 0, kTol);
    EXPECT_NEAR(v.y, 1, kTol);
    // A turn of 30 degrees takes (2, 0) to 2 * cos = sqrt(3) and 2 * sin = 1.
    const Vector2D w = Matrix2D::MakeRotation(kPi / 6).Transform({2, 0});
    EXPECT_NEAR(w.x, std::sqrt(3.0), kTol);
    EXPECT_NEAR(w.y, 1, kTol);

    for (double angle : {0.0, 0.3, kPi / 2, -2.0})
        ExpectNear(Matrix3D::MakeFrom2D(Matrix2D::MakeRotation(angle)), Matrix3D::MakeRotation(angle));
    Matrix2D general;
    general.m[0][0] = 1, general.m[0][1] = 2, general.m[1][0] = 3, general.m[1][1] = 4;
    const Matrix3D lifted = Matrix3D::MakeFrom2D(general);
    // The 2D part gives 1 + 2 = 3 and 3 + 4 = 7, and z passes through as 5, so the lifted matrix
    // adds nothing but a unit Z axis.
    ExpectNear(lifted * Vector3D{1, 1, 5}, {3, 7, 5});
}

TEST(DgnQuaternion, ExportGivesTheRotationOfTheScalarFirstConvention) {
    const double h = std::sqrt(0.5);
    // The quarter turn about Z: X to Y.
    Matrix3D m;
    // The quaternion holds half the angle: cos 45 and sin 45 degrees are both sqrt(0.5), with the
    // scalar first and the Z part last.
    Quaternion{h, 0, 0, h}.export_(m);
    ExpectNear(m, Matrix3D::MakeRotation(kPi / 2));
    ExpectNear(m * Vector3D{1, 0, 0}, {0, 1, 0});

    struct Case {
        Vector3D axis;
        double angle;
    } cases[] = {
        {{1, 0, 0}, kPi / 2}, {{0, 1, 0}, kPi / 2}, {{0, 0, 1}, -kPi / 3},
        {{1, 2, 3}, 0.7},     {{-1, 0.5, 2}, 2.9},  {{0, 0, 1}, kPi},
    };
    for (const Case& c : cases) {
        Vector3D axis = c.axis;
        axis.Normalize();
        const double s = std::sin(c.angle / 2);
        const Quaternion q{std::cos(c.angle / 2), s * axis.x, s * axis.y, s * axis.z};
        const Matrix3D expected = AxisAngle(c.axis, c.angle);
        Matrix3D exported;
        q.export_(exported);
        ExpectNear(exported, expected);
        // -q is the same rotation; a scaled quaternion too.
        Quaternion{-q.w, -q.x, -q.y, -q.z}.export_(exported);
        ExpectNear(exported, expected);
        // Three times the components make those products nine times as large, so the export has to
        // divide by the squared length, here 9, to give a rotation.
        Quaternion{3 * q.w, 3 * q.x, 3 * q.y, 3 * q.z}.export_(exported);
        ExpectNear(exported, expected);
        // A proper rotation: orthonormal and not a mirror.
        ExpectNear(exported * exported.Transpose(), Matrix3D::Identity());
        // A mirror is orthonormal too; the determinant of +1 is what excludes it.
        EXPECT_NEAR(exported.Determinant(), 1, kTol);
        EXPECT_FALSE(exported.IsLeft());
    }

    // The matrix starts with fives, so the identity afterwards shows that a zero quaternion, which
    // has no length to divide by, still writes its result.
    Matrix3D fromZero({5, 0, 0}, {0, 5, 0}, {0, 0, 5});
    Quaternion{0, 0, 0, 0}.export_(fromZero);
    ExpectNear(fromZero, Matrix3D::Identity());
}

TEST(DgnBoundingBox, Center3DIsTheMiddleOfTheCorners) {
    const BoundingBox box{{-2, 4, 1}, {6, 10, 1}};
    // The box is flat in z, so both corners give 1 there; x is (-2 + 6) / 2 = 2 and y is (4 + 10)
    // / 2 = 7.
    const Point3D c = box.Center3D();
    ExpectNear({c.x, c.y, c.z}, {2, 7, 1});
}

} // namespace
