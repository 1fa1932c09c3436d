// Host vertices: creation, copies, flags, transform, equality.
#include "coredb/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(GeometryVertex, NewCopySetAndFlags) {
    VertexStruct* v = VertexNewEx(1.5, -2.0, 3.25);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(VertexGetX(v), 1.5);
    EXPECT_EQ(VertexGetY(v), -2.0);
    EXPECT_EQ(VertexGetZ(v), 3.25);
    EXPECT_EQ(VertexGetFlags(v), VERTEX_FLAG_DRAWN);

    // Neither flag is the VERTEX_FLAG_DRAWN that creation sets, so a copy that merely got the
    // default flags would fail below.
    VertexSetFlags(v, VERTEX_FLAG_SECOND | VERTEX_FLAG_DIM2);
    VertexStruct* copy = VertexNewFromEx(v);
    ASSERT_NE(copy, v);
    EXPECT_EQ(VertexGetFlags(copy), VERTEX_FLAG_SECOND | VERTEX_FLAG_DIM2);
    EXPECT_TRUE(VertexEqual(copy, v));

    // The copy is deep: changing it leaves the source alone.
    VertexSet(copy, 7, 8, 9);
    EXPECT_EQ(VertexGetX(v), 1.5);
    EXPECT_EQ(VertexGetZ(copy), 9.0);

    VertexStruct* dst = VertexNewEx();
    // Overwrites an existing vertex, flags included. The flags need a check of their own because
    // VertexEqual doesn't compare them.
    VertexSetFrom(dst, v);
    EXPECT_TRUE(VertexEqual(dst, v));
    EXPECT_EQ(VertexGetFlags(dst), VertexGetFlags(v));

    // Dispose takes the handle's address and nulls it, which is what makes the second call on v
    // harmless.
    VertexDispose(&v);
    VertexDispose(&copy);
    VertexDispose(&dst);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(copy, nullptr);
    VertexDispose(&v); // disposing a null handle is harmless
    VertexDispose(nullptr);
}

TEST(GeometryVertex, EqualityUsesTheHostToleranceAndIgnoresFlags) {
    VertexStruct* a = VertexNewEx(1, 2, 3);
    // Offsets of 1e-12 lie well inside the 1e-10 tolerance; the 1e-6 set on z further down lies
    // far outside it.
    VertexStruct* b = VertexNewEx(1 + 1e-12, 2 - 1e-12, 3);
    // a keeps its creation flags, so the two now differ in flags alone beyond the tolerance.
    VertexSetFlags(b, 0);
    EXPECT_TRUE(VertexEqual(a, b));
    VertexSet(b, 1, 2, 3 + 1e-6);
    EXPECT_FALSE(VertexEqual(a, b));
    EXPECT_FALSE(VertexEqual(a, nullptr));
    VertexDispose(&a);
    VertexDispose(&b);
}

TEST(GeometryVertex, TransformIsRowVectorTimesMatrixInPlace) {
    // Rotate 90 degrees about z, then translate by (10, 0, 0): (1, 0, 0) -> (0, 1, 0) -> (10, 1, 0).
    MatrixStruct* rot = MatrixRotateZEx(nullptr, std::numbers::pi / 2);
    VertexStruct* off = VertexNewEx(10, 0, 0);
    // The result is a matrix separate from rot, so both are disposed. Order matters: translating
    // first would take (1, 0, 0) to (11, 0, 0) and then to (0, 11, 0).
    MatrixStruct* m = MatrixOffsetEx(rot, off);
    VertexStruct* p = VertexNewEx(1, 0, 0);
    VertexSetFlags(p, VERTEX_FLAG_SECOND);
    VertexTransform(p, m);
    // Compared with a margin because the cosine of a rounded pi / 2 is not exactly zero.
    EXPECT_NEAR(VertexGetX(p), 10, 1e-12);
    EXPECT_NEAR(VertexGetY(p), 1, 1e-12);
    EXPECT_NEAR(VertexGetZ(p), 0, 1e-12);
    EXPECT_EQ(VertexGetFlags(p), VERTEX_FLAG_SECOND);

    // A null matrix is the identity.
    VertexTransform(p, nullptr);
    EXPECT_NEAR(VertexGetX(p), 10, 1e-12);

    MatrixDispose(&rot);
    MatrixDispose(&m);
    VertexDispose(&off);
    VertexDispose(&p);
}

TEST(GeometryVertex, TransformDividesByWForProjectiveMatrices) {
    // Column 3 = (0, 0, 1, 1): w = z + 1.
    MatrixStruct* m = MatrixNewEx();
    // The new matrix starts as the identity, so only w changes: for (4, 6, 1) it is 1 + 1 = 2,
    // which halves each coordinate to (2, 3, 0.5).
    MatrixSetElement(m, 2, 3, 1.0);
    VertexStruct* p = VertexNewEx(4, 6, 1);
    VertexTransform(p, m);
    EXPECT_DOUBLE_EQ(VertexGetX(p), 2);
    EXPECT_DOUBLE_EQ(VertexGetY(p), 3);
    EXPECT_DOUBLE_EQ(VertexGetZ(p), 0.5);
    // w = 0 has no finite image: the undivided coordinates stay finite.
    VertexSet(p, 4, 6, -1);
    // Here w = -1 + 1 = 0, so x stays 4.
    VertexTransform(p, m);
    EXPECT_TRUE(std::isfinite(VertexGetX(p)));
    EXPECT_DOUBLE_EQ(VertexGetX(p), 4);
    MatrixDispose(&m);
    VertexDispose(&p);
}

} // namespace
