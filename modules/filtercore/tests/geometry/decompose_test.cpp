/*
 * Checks that splitting a transformation matrix into an angle, an axis, a translation and a scale
 * gives correct and predictable parts. Small builders make rotation, scaling and translation
 * matrices, which are multiplied so that the rightmost factor acts first. DecomposeOf turns a
 * matrix into Parts and Compose builds a matrix from them again, so one test can compare matrices
 * over a full round trip. The other tests pin down the exact parts where several answers would be
 * possible, the snapping of nearly round entries, matrices that flatten space, and output holders
 * that start empty.
 */
#include "geometry/matrix.h"
#include "geometry/vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace decompose_test {

// Also compared for exact equality in the snapping test, so it must stay the double nearest to pi.
constexpr double kPi = 3.14159265358979323846;

struct Parts {
    // Lies outside the valid range from 0 to pi, so an angle that was never written fails the
    // checks.
    double angle = -1;
    CVertex axis, translation, scale;
};

Parts DecomposeOf(const CHMatrix& m) {
    // The nines are filler that no expected result contains: a part left unwritten shows up as 9
    // instead of passing as a zero axis or translation.
    CHVertex axis(9, 9, 9), translation(9, 9, 9), scale(9, 9, 9);
    Parts p;
    m.Decompose(&p.angle, axis, translation, scale);
    p.axis = CVertex(axis.GetHandle());
    p.translation = CVertex(translation.GetHandle());
    p.scale = CVertex(scale.GetHandle());
    return p;
}

// Scale, then rotate about the axis, then translate: the host's composition of the parts.
CHMatrix Compose(const Parts& p) {
    // The constructor takes translation, axis, scale and angle in that order, which is not the
    // order in which they act. For a matrix without rotation the axis is (0, 0, 0) and the angle
    // 0, and this must still give a valid matrix.
    return CHMatrix(CVertex(p.translation), CVertex(p.axis), CVertex(p.scale), p.angle);
}

// Axis 0, 1 or 2 stands for x, y or z; another number leaves the matrix empty. The y rotation
// comes from the host function, and the wrapper takes over the handle it returns.
CHMatrix Rotation(int axis, double angle) {
    CHMatrix m;
    const CHVertex origin(0, 0, 0);
    if (axis == 0) m.RotateX(angle, origin);
    if (axis == 1) m.Attach(MatrixRotateYEx(nullptr, angle, origin.GetHandle()));
    if (axis == 2) m.RotateZ(angle, origin);
    return m;
}

// Scales about the origin. A negative factor mirrors and a zero factor flattens, and both are used
// by the tests below.
CHMatrix Scaling(double x, double y, double z) {
    CHMatrix m;
    m.Scale(CHVertex(x, y, z), CHVertex(0, 0, 0));
    return m;
}

CHMatrix Translation(double x, double y, double z) {
    CHMatrix m;
    m.Translate(CHVertex(x, y, z));
    return m;
}

// The tolerance is absolute, and EXPECT lets the loop go on, so a failure lists every differing
// element with its row and column.
void ExpectSameMatrix(const CHMatrix& a, const CHMatrix& b, const std::string& name) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.GetElement(r, c), b.GetElement(r, c), 1e-9)
                << name << " (" << r << ", " << c << ")";
    }
}

void ExpectVertex(const CVertex& v, double x, double y, double z, const std::string& what) {
    EXPECT_NEAR(v.GetX(), x, 1e-9) << what;
    EXPECT_NEAR(v.GetY(), y, 1e-9) << what;
    EXPECT_NEAR(v.GetZ(), z, 1e-9) << what;
}

// Compares matrices rather than parts, because different parts can describe the same matrix. The
// expected choice among them is checked in KnownParts.
TEST(Decompose, ComposingThePartsGivesTheMatrixBack) {
    const CVertex tilted = [] {
        CVertex v(1, 2, 3);
        v.Normalize();
        return v;
    }();
    const struct {
        const char* name;
        CHMatrix matrix;
    } cases[] = {
        {"identity", CHMatrix(1)},
        {"translation", Translation(10, -20, 30.5)},
        {"rotation x 30", Rotation(0, kPi / 6)},
        {"rotation x -100", Rotation(0, -100 * kPi / 180)},
        {"rotation y 45", Rotation(1, kPi / 4)},
        {"rotation y 200", Rotation(1, 200 * kPi / 180)},
        {"rotation z 90", Rotation(2, kPi / 2)},
        {"rotation z -60", Rotation(2, -kPi / 3)},
        {"half turn x", Rotation(0, kPi)},
        {"half turn y", Rotation(1, kPi)},
        {"half turn z", Rotation(2, kPi)},
        {"half turn about (1, 1, 0)", CHMatrix(CVertex(), CVertex(1, 1, 0), CVertex(1, 1, 1), kPi)},
        {"half turn about (1, -1, 2)", CHMatrix(CVertex(), CVertex(1, -1, 2), CVertex(1, 1, 1), kPi)},
        {"uniform scale", Scaling(2.5, 2.5, 2.5)},
        {"non-uniform scale", Scaling(2, 3, 0.25)},
        {"mirror z", Scaling(1, 1, -1)},
        {"mirror x", Scaling(-1, 1, 1)},
        {"mirror y with scale", Scaling(3, -2, 3)},
        {"scale, tilted rotation, translation", CHMatrix(CVertex(5, 6, 7), tilted, CVertex(2, 3, 0.5), 0.7)},
        {"mirror, rotation z, translation", Translation(1, 2, 3) * Rotation(2, kPi / 5) * Scaling(1, 1, -1)},
        {"rotation x then y then z", Rotation(2, 0.3) * Rotation(1, -0.4) * Rotation(0, 1.1)},
    };
    for (const auto& c : cases) {
        const Parts p = DecomposeOf(c.matrix);
        ExpectSameMatrix(Compose(p), c.matrix, c.name);
        // The angle is never negative and never above a half turn; the direction goes into the
        // axis. A turn of -60 degrees about z becomes 60 about -z, and 200 degrees about y becomes
        // 160 about -y.
        EXPECT_GE(p.angle, 0.0) << c.name;
        EXPECT_LE(p.angle, kPi) << c.name;
        // Without a rotation the axis is the zero vector, so its length is checked only when there
        // is an angle.
        if (p.angle > 1e-7) {
            EXPECT_NEAR(p.axis.Length(), 1.0, 1e-9) << c.name;
        }
    }
}

// Fixes which parts are chosen when several fit. A mirror is carried by the z scale: for mirror x,
// a half turn about y is diag(-1, 1, -1), and times the scale (1, 1, -1) it gives diag(-1, 1, 1).
// An empty matrix counts as the identity.
TEST(Decompose, KnownParts) {
    const struct {
        const char* name;
        CHMatrix matrix;
        double angle;
        CVertex axis, translation, scale;
    } cases[] = {
        {"empty", CHMatrix(), 0, CVertex(0, 0, 0), CVertex(0, 0, 0), CVertex(1, 1, 1)},
        {"identity", CHMatrix(1), 0, CVertex(0, 0, 0), CVertex(0, 0, 0), CVertex(1, 1, 1)},
        {"mirror z", Scaling(1, 1, -1), 0, CVertex(0, 0, 0), CVertex(0, 0, 0), CVertex(1, 1, -1)},
        {"mirror x", Scaling(-1, 1, 1), kPi, CVertex(0, 1, 0), CVertex(0, 0, 0), CVertex(1, 1, -1)},
        {"rotation z 90", Rotation(2, kPi / 2), kPi / 2, CVertex(0, 0, 1), CVertex(0, 0, 0),
         CVertex(1, 1, 1)},
        {"rotation z -90", Rotation(2, -kPi / 2), kPi / 2, CVertex(0, 0, -1), CVertex(0, 0, 0),
         CVertex(1, 1, 1)},
        {"rotation x 30", Rotation(0, kPi / 6), kPi / 6, CVertex(1, 0, 0), CVertex(0, 0, 0),
         CVertex(1, 1, 1)},
        {"rotation y 45", Rotation(1, kPi / 4), kPi / 4, CVertex(0, 1, 0), CVertex(0, 0, 0),
         CVertex(1, 1, 1)},
        {"half turn x", Rotation(0, kPi), kPi, CVertex(1, 0, 0), CVertex(0, 0, 0), CVertex(1, 1, 1)},
        {"scale and translation", Translation(4, 5, 6) * Scaling(2, 3, 4), 0, CVertex(0, 0, 0),
         CVertex(4, 5, 6), CVertex(2, 3, 4)},
    };
    for (const auto& c : cases) {
        const Parts p = DecomposeOf(c.matrix);
        EXPECT_NEAR(p.angle, c.angle, 1e-9) << c.name;
        ExpectVertex(p.axis, c.axis.GetX(), c.axis.GetY(), c.axis.GetZ(), std::string(c.name) + " axis");
        ExpectVertex(p.translation, c.translation.GetX(), c.translation.GetY(), c.translation.GetZ(),
                     std::string(c.name) + " translation");
        ExpectVertex(p.scale, c.scale.GetX(), c.scale.GetY(), c.scale.GetZ(), std::string(c.name) + " scale");
    }
}

// Exact comparisons show that -1e-5 is still snapped to zero while 2e-5 is kept unchanged, so the
// limit lies between these sizes.
TEST(Decompose, SnapsNearZeroAndNearUnitEntries) {
    const Parts p = DecomposeOf(Translation(1e-6, -1e-5, 2e-5));
    EXPECT_EQ(p.translation.GetX(), 0.0);
    EXPECT_EQ(p.translation.GetY(), 0.0);
    EXPECT_EQ(p.translation.GetZ(), 2e-5);

    CHMatrix m;
    m.Set00(1 + 1e-12);
    m.Set11(-1 + 1e-12);
    m.Set22(-1);
    // Must be dropped as well: left in, it would make that axis about 1 + 8e-12 long, and the
    // exact checks on scale would fail. What remains is diag(1, -1, -1), a pure half turn about x
    // without a mirror.
    m.Set01(4e-6);
    const Parts q = DecomposeOf(m);
    EXPECT_EQ(q.scale.GetX(), 1.0);
    EXPECT_EQ(q.scale.GetY(), 1.0);
    EXPECT_EQ(q.scale.GetZ(), 1.0);
    EXPECT_EQ(q.angle, kPi); // a half turn about x, exactly
    ExpectVertex(q.axis, 1, 0, 0, "axis");
}

TEST(Decompose, FlatteningMatrixGivesFiniteParts) {
    // A zero scale along one axis leaves a rotation that the other two axes fix.
    const CHMatrix flat = Translation(1, 2, 3) * Rotation(2, kPi / 3) * Scaling(2, 3, 0);
    const Parts p = DecomposeOf(flat);
    ExpectVertex(p.scale, 2, 3, 0, "scale");
    EXPECT_NEAR(p.angle, kPi / 3, 1e-9);
    ExpectVertex(p.axis, 0, 0, 1, "axis");
    ExpectSameMatrix(Compose(p), flat, "flat");

    // With all three axes gone nothing determines a rotation, so the expected result is angle 0
    // and a zero axis rather than a division by zero.
    const Parts zero = DecomposeOf(Scaling(0, 0, 0));
    EXPECT_EQ(zero.angle, 0.0);
    ExpectVertex(zero.axis, 0, 0, 0, "axis of zero");
    ExpectVertex(zero.scale, 0, 0, 0, "scale of zero");
}

TEST(Decompose, EmptyOutputHoldersReceiveVertices) {
    CHVertex axis, translation, scale;
    // The angle pointer may be null when the caller does not need it, and holders without a vertex
    // must be given one.
    Translation(1, 2, 3).Decompose(nullptr, axis, translation, scale);
    // ASSERT stops the test here, before the handles are read below.
    ASSERT_NE(translation.GetHandle(), nullptr);
    ASSERT_NE(axis.GetHandle(), nullptr);
    ASSERT_NE(scale.GetHandle(), nullptr);
    ExpectVertex(CVertex(translation.GetHandle()), 1, 2, 3, "translation");
    ExpectVertex(CVertex(scale.GetHandle()), 1, 1, 1, "scale");
}

} // namespace
