// Host matrices: composition, order of products, inverse, frames.
#include "coredb/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Fixes the behaviour of 4 by 4 matrices mostly by sending points through them and comparing the
// images, so the sense of angles and the order of products are settled by results. A test builds
// its handles inside a Scratch, which disposes them when the test or loop pass ends; Apply moves
// one point, and ExpectPoint and ExpectSameMatrix compare. Products, inverses, the frames made
// from points and the reading of single elements are covered, along with null and degenerate
// input.
constexpr double kPi = std::numbers::pi;
constexpr double kEps = 1e-12;

// A plain value, so that points can be listed in braces and copied without a handle to dispose.
struct Pt {
    double x, y, z;
};

// Owns the handles a test makes.
struct Scratch {
    std::vector<MatrixStruct*> matrices;
    std::vector<VertexStruct*> vertices;
    // Runs also when an ASSERT leaves the test early. The loops take references because the
    // dispose functions want the address of the handle.
    ~Scratch() {
        for (MatrixStruct*& m : matrices)
            MatrixDispose(&m);
        for (VertexStruct*& v : vertices)
            VertexDispose(&v);
    }
    VertexStruct* V(double x, double y, double z) { return vertices.emplace_back(VertexNewEx(x, y, z)); }
    // Registers the matrix and returns the same handle, so calls can be nested. Each matrix must
    // be passed in once only, or it would be disposed twice.
    MatrixStruct* M(MatrixStruct* m) { return matrices.emplace_back(m); }
};

// VertexTransform changes its vertex in place, so the point goes through a temporary one and the
// caller's value stays as it was.
Pt Apply(const MatrixStruct* m, Pt p) {
    VertexStruct* v = VertexNewEx(p.x, p.y, p.z);
    VertexTransform(v, m);
    const Pt r{VertexGetX(v), VertexGetY(v), VertexGetZ(v)};
    VertexDispose(&v);
    return r;
}

void ExpectPoint(Pt actual, Pt expected, double eps, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// Compares element by element; an eps of 0 asks for exact equality.
void ExpectSameMatrix(const MatrixStruct* a, const MatrixStruct* b, double eps, const std::string& what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(MatrixGetElement(a, r, c), MatrixGetElement(b, r, c), eps)
                << what << " (" << r << "," << c << ")";
}

struct TransformCase {
    const char* name;
    // Receives the Scratch to hold its vertices and intermediate matrices. The returned matrix is
    // left for the caller to register.
    std::function<MatrixStruct*(Scratch&)> make;
    std::vector<std::pair<Pt, Pt>> mapping; // point -> expected image
};

// Each case pairs points with their expected images. In the first basis frame the axes are end
// points, so (1, 3, 3) less the origin (1, 2, 3) gives the direction +y for the first axis, and
// (2, 0, 1) lands on (1, 2, 3) + 2 * (0, 1, 0) + (0, 0, 1) = (1, 4, 4).
TEST(GeometryMatrix, BuildersMapPointsAsDocumented) {
    const double h = std::sqrt(0.5);
    const std::vector<TransformCase> cases = {
        {"identity", [](Scratch&) { return MatrixNewEx(); }, {{{1, 2, 3}, {1, 2, 3}}}},
        {"offset of null is a pure translation",
         [](Scratch& s) { return MatrixOffsetEx(nullptr, s.V(1, 2, 3)); },
         {{{1, 1, 1}, {2, 3, 4}}, {{0, 0, 0}, {1, 2, 3}}}},
        // Positive angles: +y towards +z about x, +z towards +x about y, +x towards +y about z.
        {"rotate x 90",
         [](Scratch&) { return MatrixRotateXEx(nullptr, kPi / 2); },
         {{{0, 1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, -1, 0}}, {{3, 0, 0}, {3, 0, 0}}}},
        {"rotate y 90",
         [](Scratch&) { return MatrixRotateYEx(nullptr, kPi / 2); },
         {{{0, 0, 1}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, -1}}, {{0, 3, 0}, {0, 3, 0}}}},
        {"rotate z 90",
         [](Scratch&) { return MatrixRotateZEx(nullptr, kPi / 2); },
         {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {-1, 0, 0}}, {{0, 0, 3}, {0, 0, 3}}}},
        {"rotate z 45", [](Scratch&) { return MatrixRotateZEx(nullptr, kPi / 4); }, {{{1, 0, 0}, {h, h, 0}}}},
        {"rotate z -90",
         [](Scratch&) { return MatrixRotateZEx(nullptr, -kPi / 2); },
         {{{1, 0, 0}, {0, -1, 0}}}},
        {"rotate z 90 about (1, 1, 0)",
         [](Scratch& s) { return MatrixRotateZEx(nullptr, kPi / 2, s.V(1, 1, 0)); },
         {{{2, 1, 0}, {1, 2, 0}}, {{1, 1, 5}, {1, 1, 5}}}},
        {"rotate x 90 about (0, 1, 1)",
         [](Scratch& s) { return MatrixRotateXEx(nullptr, kPi / 2, s.V(0, 1, 1)); },
         {{{0, 2, 1}, {0, 1, 2}}}},
        {"rotate y 180 about (1, 0, 0)",
         [](Scratch& s) { return MatrixRotateYEx(nullptr, kPi, s.V(1, 0, 0)); },
         {{{2, 0, 0}, {0, 0, 0}}}},
        {"uniform scale 2 about (1, 1, 1)",
         [](Scratch& s) { return MatrixScaleEx(nullptr, s.V(2, 2, 2), s.V(1, 1, 1)); },
         {{{2, 2, 2}, {3, 3, 3}}, {{1, 1, 1}, {1, 1, 1}}}},
        {"non-uniform scale",
         [](Scratch& s) { return MatrixScaleEx(nullptr, s.V(2, 3, 4), nullptr); },
         {{{1, 1, 1}, {2, 3, 4}}}},
        {"mirror in x",
         [](Scratch& s) { return MatrixScaleEx(nullptr, s.V(-1, 1, 1), nullptr); },
         {{{5, 2, 1}, {-5, 2, 1}}}},
        // Builders append to the given matrix: the given one is applied first.
        {"rotate, then offset",
         [](Scratch& s) { return MatrixOffsetEx(s.M(MatrixRotateZEx(nullptr, kPi / 2)), s.V(10, 0, 0)); },
         {{{1, 0, 0}, {10, 1, 0}}}},
        {"offset, then rotate",
         [](Scratch& s) { return MatrixRotateZEx(s.M(MatrixOffsetEx(nullptr, s.V(10, 0, 0))), kPi / 2); },
         {{{1, 0, 0}, {0, 11, 0}}}},
        {"scale, then rotate, then offset",
         [](Scratch& s) {
             // Traced for (1, 1, 0): the scale gives (2, 1, 0), the quarter turn about x (2, 0,
             // 1), and the offset (2, 0, 6).
             MatrixStruct* sc = s.M(MatrixScaleEx(nullptr, s.V(2, 1, 1), nullptr));
             // A builder returns a new matrix and leaves the given one alone, so both steps need
             // their own entry in the Scratch.
             MatrixStruct* ro = s.M(MatrixRotateXEx(sc, kPi / 2));
             return MatrixOffsetEx(ro, s.V(0, 0, 5));
         },
         {{{1, 1, 0}, {2, 0, 6}}}},
        {"basis frame from axis end points",
         [](Scratch& s) { return MatrixBasisFm(s.V(1, 2, 3), s.V(1, 3, 3), s.V(0, 2, 3), s.V(1, 2, 4)); },
         {{{0, 0, 0}, {1, 2, 3}}, {{1, 0, 0}, {1, 3, 3}}, {{0, 1, 0}, {0, 2, 3}}, {{2, 0, 1}, {1, 4, 4}}}},
        {"basis frame at the origin takes axis vectors",
         [](Scratch& s) { return MatrixBasisFm(s.V(0, 0, 0), s.V(0, 2, 0), s.V(0, 0, 2), s.V(2, 0, 0)); },
         {{{1, 1, 1}, {2, 2, 2}}, {{1, 0, 0}, {0, 2, 0}}}},
    };
    for (const TransformCase& c : cases) {
        // A Scratch for each case frees its handles before the next one starts.
        Scratch s;
        MatrixStruct* m = s.M(c.make(s));
        ASSERT_NE(m, nullptr) << c.name;
        for (const auto& [p, q] : c.mapping)
            ExpectPoint(Apply(m, p), q, kEps, c.name);
    }
}

TEST(GeometryMatrix, MultiplyAppliesSecondOperandFirst) {
    Scratch s;
    MatrixStruct* a = s.M(MatrixOffsetEx(nullptr, s.V(10, 0, 0)));
    MatrixStruct* b = s.M(MatrixRotateZEx(nullptr, kPi / 2));
    // (a, b): b, then a.
    ExpectPoint(Apply(s.M(MatrixMatrixMultiplyEx(a, b)), {1, 0, 0}), {10, 1, 0}, kEps, "a after b");
    // Here the offset comes first: (1, 0, 0) moves to (11, 0, 0) and the quarter turn takes it to
    // (0, 11, 0).
    ExpectPoint(Apply(s.M(MatrixMatrixMultiplyEx(b, a)), {1, 0, 0}), {0, 11, 0}, kEps, "b after a");

    // For any pair the product equals transforming by b and then by a.
    MatrixStruct* g = s.M(MatrixNewEx());
    // The last column is not that of a plain motion. For the point below, w comes to 0.003 - 0.034
    // + 0.066 + 1.2 = 1.235, so the two ways of composing agree only if the result is divided by
    // w.
    const double values[16] = {1.5,  0.2, -0.3, 0.01, 0.4, 2.0, 0.6, 0.02,
                               -0.7, 0.8, 0.9,  0.03, 3,   -4,  5,   1.2};
    for (int i = 0; i < 16; ++i)
        MatrixGetData(g)[i] = values[i];
    MatrixStruct* h =
        s.M(MatrixScaleEx(s.M(MatrixRotateYEx(nullptr, 0.3, s.V(1, 2, 3))), s.V(1, -2, 0.5), s.V(4, 0, 1)));
    // Both orders are tried, so the general matrix is applied first in one pass and last in the
    // other.
    for (auto [x, y] : {std::pair{g, h}, std::pair{h, g}}) {
        const Pt p{0.3, -1.7, 2.2};
        ExpectPoint(Apply(s.M(MatrixMatrixMultiplyEx(x, y)), p), Apply(x, Apply(y, p)), 1e-12, "composition");
    }

    // Null operands are the identity; two nulls give a new identity, never null.
    ExpectSameMatrix(s.M(MatrixMatrixMultiplyEx(a, nullptr)), a, 0, "a * null");
    // The tolerance is 0 because nothing may be rounded. The result is a matrix of its own and not
    // the operand, which the Scratch already holds.
    ExpectSameMatrix(s.M(MatrixMatrixMultiplyEx(nullptr, b)), b, 0, "null * b");
    MatrixStruct* both = s.M(MatrixMatrixMultiplyEx(nullptr, nullptr));
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(MatrixIsIdentity(both));
}

TEST(GeometryMatrix, InverseTimesMatrixIsIdentity) {
    Scratch s;
    MatrixStruct* projective = s.M(MatrixRotateXEx(nullptr, 0.7));
    // An entry in the last column makes w depend on x, so an inverse that handled only rotation,
    // scale and offset would fail this case.
    MatrixSetElement(projective, 0, 3, 0.25);
    MatrixSetElement(projective, 3, 3, 2.0);
    const std::vector<std::pair<const char*, MatrixStruct*>> cases = {
        {"identity", s.M(MatrixNewEx())},
        {"translation", s.M(MatrixOffsetEx(nullptr, s.V(5, -6, 7)))},
        {"rotation about a centre",
         s.M(MatrixRotateZEx(s.M(MatrixRotateXEx(nullptr, 1.1)), -0.4, s.V(2, 3, 4)))},
        {"non-uniform scale and mirror", s.M(MatrixScaleEx(nullptr, s.V(-2, 0.5, 8), s.V(1, 1, 1)))},
        {"tiny scale, far away",
         s.M(MatrixOffsetEx(s.M(MatrixScaleEx(nullptr, s.V(1e-7, 1e-7, 1e-7), nullptr)),
                            s.V(1e3, -1e3, 1e3)))},
        {"projective", projective},
    };
    for (const auto& [name, m] : cases) {
        MatrixStruct* inv = s.M(MatrixInvert(m));
        ASSERT_NE(inv, nullptr) << name;
        // Both products are checked, so the inverse has to work from either side.
        EXPECT_TRUE(MatrixIsIdentity(s.M(MatrixMatrixMultiplyEx(inv, m)))) << name;
        EXPECT_TRUE(MatrixIsIdentity(s.M(MatrixMatrixMultiplyEx(m, inv)))) << name;
        const Pt p{1.25, -3.5, 0.75};
        ExpectPoint(Apply(inv, Apply(m, p)), p, 1e-9, name);
    }
    // The inverse of "no matrix" is the identity.
    MatrixStruct* none = s.M(MatrixInvert(nullptr));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(MatrixIsIdentity(none));
}

TEST(GeometryMatrix, SingularMatricesHaveNoInverse) {
    Scratch s;
    // A factor of 0 flattens z, and the lost height cannot be recovered.
    MatrixStruct* flat = s.M(MatrixScaleEx(nullptr, s.V(1, 1, 0), nullptr));
    MatrixStruct* sameRows = s.M(MatrixNewEx());
    // Together with the next line this turns row 1 into (1, 0, 0, 0), the same as row 0.
    MatrixSetElement(sameRows, 1, 0, 1);
    MatrixSetElement(sameRows, 1, 1, 0);
    MatrixStruct* zero = s.M(MatrixNewEx());
    for (int i = 0; i < 16; ++i)
        MatrixGetData(zero)[i] = 0;
    MatrixStruct* projective = s.M(MatrixNewEx()); // last column equals the first
    // The last column becomes (1, 0, 0, 0), so the dependence lies in the projective part while
    // the upper rows look regular.
    MatrixSetElement(projective, 0, 3, 1);
    MatrixSetElement(projective, 3, 3, 0);
    MatrixSetElement(projective, 3, 0, 0);
    MatrixStruct* nearlyFlat = s.M(MatrixNewEx()); // row 2 = row 0 + row 1, off by 1e-14
    MatrixSetElement(nearlyFlat, 2, 0, 1);
    MatrixSetElement(nearlyFlat, 2, 1, 1);
    // The determinant is 1e-14 and not exactly 0, yet no inverse is expected. The tiny scale in
    // the test above has a determinant of 1e-21 and must get one, so the bare determinant cannot
    // decide.
    MatrixSetElement(nearlyFlat, 2, 2, 1e-14);
    for (MatrixStruct* m : {flat, sameRows, zero, projective, nearlyFlat})
        EXPECT_EQ(MatrixInvert(m), nullptr);
}

TEST(GeometryMatrix, OSRzAboutZIsARotationAboutZ) {
    Scratch s;
    for (double a : {0.0, 0.3, kPi / 2, -2.0, kPi}) {
        // With no offset and unit scale only the rotation is left, which must match the direct
        // builder for zero, negative and half-turn angles too.
        MatrixStruct* osr = s.M(MatrixNewOSRzEx(s.V(0, 0, 0), s.V(0, 0, 1), s.V(1, 1, 1), a));
        ExpectSameMatrix(osr, s.M(MatrixRotateZEx(nullptr, a)), 1e-15, "angle " + std::to_string(a));
    }
    // Scale first, then the rotation about the (normalised) axis, then the offset.
    MatrixStruct* m = s.M(MatrixNewOSRzEx(s.V(1, 2, 3), s.V(0, 0, 5), s.V(2, 3, 4), kPi / 2));
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and offset to (1, 4, 3).
    ExpectPoint(Apply(m, {1, 0, 0}), {1, 4, 3}, kEps, "x axis");
    ExpectPoint(Apply(m, {0, 1, 0}), {-2, 2, 3}, kEps, "y axis");
    // The axis has length 5 but only its direction counts: z is scaled to 4 and offset to 7.
    ExpectPoint(Apply(m, {0, 0, 1}), {1, 2, 7}, kEps, "z axis");
    // Another axis: about x.
    ExpectSameMatrix(s.M(MatrixNewOSRzEx(nullptr, s.V(3, 0, 0), nullptr, 0.8)),
                     s.M(MatrixRotateXEx(nullptr, 0.8)), 1e-15, "about x");
    // An oblique axis keeps points on the axis fixed and turns others a third of the way round.
    MatrixStruct* diag = s.M(MatrixNewOSRzEx(nullptr, s.V(1, 1, 1), nullptr, 2 * kPi / 3));
    ExpectPoint(Apply(diag, {2, 2, 2}), {2, 2, 2}, kEps, "on the axis");
    // A third of a turn about (1, 1, 1) passes the axes round in a cycle: x to y, y to z, z to x.
    ExpectPoint(Apply(diag, {1, 0, 0}), {0, 1, 0}, kEps, "x to y");
}

TEST(GeometryMatrix, PlaneToMapsATiltedTriangleOntoXY) {
    Scratch s;
    // From the first point, the second lies at (1, 2, 2), of length 3, and the third at (-1, 1,
    // 4), of length sqrt(18). These are the distances checked below.
    const Pt p[3] = {{1, 2, 3}, {2, 4, 5}, {0, 3, 7}};
    // Starts as FALSE so that the call has to set it; the test for collinear points starts from
    // TRUE for the same reason.
    BOOL ok = FALSE;
    MatrixStruct* m = s.M(MatrixPlaneTo(s.V(p[0].x, p[0].y, p[0].z), s.V(p[1].x, p[1].y, p[1].z),
                                        s.V(p[2].x, p[2].y, p[2].z), &ok));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(ok);
    const Pt q0 = Apply(m, p[0]), q1 = Apply(m, p[1]), q2 = Apply(m, p[2]);
    ExpectPoint(q0, {0, 0, 0}, kEps, "p0 to the origin");
    ExpectPoint(q1, {3, 0, 0}, kEps, "p1 onto +x at its distance"); // |p1 - p0| = 3
    EXPECT_NEAR(q2.z, 0, kEps);
    // The first two points still leave a turn about x open; it is settled by putting the third on
    // the side of positive y.
    EXPECT_GT(q2.y, 0);
    // A rigid motion: distances kept, no mirror.
    EXPECT_NEAR(std::hypot(q2.x, q2.y), std::sqrt(1.0 + 1.0 + 16.0), kEps);
    const double* e = MatrixGetData(m);
    // Determinant of the upper left 3 by 3 part, with rows starting at elements 0, 4 and 8. A
    // mirror would keep the distances too but give -1.
    const double det = e[0] * (e[5] * e[10] - e[6] * e[9]) - e[1] * (e[4] * e[10] - e[6] * e[8]) +
                       e[2] * (e[4] * e[9] - e[5] * e[8]);
    EXPECT_NEAR(det, 1, kEps);
    // Its inverse takes the plane back into place.
    ExpectPoint(Apply(s.M(MatrixInvert(m)), q2), p[2], 1e-12, "back");
}

TEST(GeometryMatrix, PlaneToRefusesCollinearPoints) {
    Scratch s;
    const Pt sets[][3] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},          // on one line
        {{0, 0, 0}, {1, 1, 1}, {-3, -3, -3}},       // p2 behind p0
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}},          // p0 = p1
        {{1e6, 0, 0}, {2e6, 0, 0}, {3e6, 1e-6, 0}}, // off the line by less than the tolerance
    };
    for (const auto& set : sets) {
        BOOL ok = TRUE;
        MatrixStruct* m =
            s.M(MatrixPlaneTo(s.V(set[0].x, set[0].y, set[0].z), s.V(set[1].x, set[1].y, set[1].z),
                              s.V(set[2].x, set[2].y, set[2].z), &ok));
        // A refusal is told by the flag alone: the caller still gets a matrix, the identity, and
        // has to dispose it.
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(MatrixIsIdentity(m));
    }
    // The out value is optional.
    EXPECT_NE(s.M(MatrixPlaneTo(s.V(0, 0, 0), s.V(1, 0, 0), s.V(0, 1, 0))), nullptr);
}

TEST(GeometryMatrix, ElementsCopiesAndIdentity) {
    Scratch s;
    MatrixStruct* m = s.M(MatrixNewEx());
    EXPECT_TRUE(MatrixIsIdentity(m));
    EXPECT_TRUE(MatrixIsIdentity(nullptr));
    MatrixSetElement(m, 3, 1, 1e-12); // within the tolerance
    EXPECT_TRUE(MatrixIsIdentity(m));
    MatrixSetElement(m, 3, 1, 7.5);
    EXPECT_FALSE(MatrixIsIdentity(m));
    EXPECT_EQ(MatrixGetElement(m, 3, 1), 7.5);
    EXPECT_EQ(MatrixGetData(m)[13], 7.5); // (r, c) at 4r + c

    MatrixStruct* copy = s.M(MatrixCopyEx(m));
    // Changes the original after copying, to show that the copy has its own elements. It also
    // makes m the identity again, which the range checks below rely on.
    MatrixSetElement(m, 3, 1, 0);
    EXPECT_EQ(MatrixGetElement(copy, 3, 1), 7.5);
    EXPECT_TRUE(MatrixIsIdentity(s.M(MatrixCopyEx(nullptr))));

    // Out of range reads 0 and writes nothing; a null matrix reads as the identity.
    EXPECT_EQ(MatrixGetElement(m, 4, 0), 0.0);
    EXPECT_EQ(MatrixGetElement(m, 0, -1), 0.0);
    // By 4r + c this would be index 4, the valid element (1, 0), so row and column must be checked
    // separately. The identity check below would notice the stray 9.
    MatrixSetElement(m, 0, 4, 9.0);
    MatrixSetElement(nullptr, 0, 0, 9.0);
    EXPECT_TRUE(MatrixIsIdentity(m));
    EXPECT_EQ(MatrixGetElement(nullptr, 2, 2), 1.0);
    EXPECT_EQ(MatrixGetElement(nullptr, 3, 2), 0.0);
    EXPECT_EQ(MatrixGetData(nullptr), nullptr);

    MatrixStruct* gone = MatrixNewEx();
    MatrixDispose(&gone);
    EXPECT_EQ(gone, nullptr);
    // The handle is null by now, and a second dispose must be accepted.
    MatrixDispose(&gone);
}

} // namespace
