// Host extents: empty and valid boxes, growth, containment, transform.
#include "coredb/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Checks axis-aligned boxes held through handles: how they are set, copied, emptied, moved by a
// matrix, grown and tested for lying inside one another. ExpectBox compares the six bounds, lower
// corner first, and ExpectEmpty checks the state that stands for no box at all. Each test makes
// and disposes its own handles, so nothing passes from one to the next.
void ExpectBox(const ExtentsStruct* e, double x1, double y1, double z1, double x2, double y2, double z2) {
    constexpr double eps = 1e-12;
    EXPECT_NEAR(ExtentsGetX1(e), x1, eps);
    EXPECT_NEAR(ExtentsGetY1(e), y1, eps);
    EXPECT_NEAR(ExtentsGetZ1(e), z1, eps);
    EXPECT_NEAR(ExtentsGetX2(e), x2, eps);
    EXPECT_NEAR(ExtentsGetY2(e), y2, eps);
    EXPECT_NEAR(ExtentsGetZ2(e), z2, eps);
}

// An empty box is dirty, not valid, and reads the largest float in all six bounds. The comparison
// is exact because that number is a marker and not a computed result. A null handle must read the
// same.
void ExpectEmpty(const ExtentsStruct* e) {
    EXPECT_NE(ExtentsGetDirty(e), 0);
    EXPECT_FALSE(ExtentsValid(e));
    for (double v : {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e), ExtentsGetX2(e), ExtentsGetY2(e),
                     ExtentsGetZ2(e)})
        EXPECT_EQ(v, 3.4028235e38);
}

TEST(GeometryExtents, EmptySetCopyAndDispose) {
    ExtentsStruct* e = ExtentsNewEx();
    ExpectEmpty(e);
    ExpectEmpty(nullptr);

    // Corners in any order; the box is ordered per axis and valid.
    ExtentsSet(e, 4, 1, 5, 2, 3, -1);
    EXPECT_EQ(ExtentsGetDirty(e), 0);
    EXPECT_TRUE(ExtentsValid(e));
    ExpectBox(e, 2, 1, -1, 4, 3, 5);

    ExtentsStruct* copy = ExtentsNewEx();
    ExtentsCopyFrom(copy, e);
    ExpectBox(copy, 2, 1, -1, 4, 3, 5);
    ExtentsSetEmpty(e);
    ExpectEmpty(e);
    // The copy held a valid box until now, so emptiness must be carried over as well as bounds.
    ExtentsCopyFrom(copy, e);
    ExpectEmpty(copy);

    ExtentsDispose(&e);
    ExtentsDispose(&copy);
    EXPECT_EQ(e, nullptr);
    // The first dispose set the handle to null, and disposing it again must do no harm.
    ExtentsDispose(&e);
}

TEST(GeometryExtents, TransformOfARotatedBoxBoundsItsCorners) {
    ExtentsStruct* e = ExtentsNewEx();
    ExtentsSet(e, 0, 0, 0, 2, 1, 1);
    MatrixStruct* rot = MatrixRotateZEx(nullptr, std::numbers::pi / 2);
    ExtentsTransform(e, rot);
    // A quarter turn takes (x, y) to (-y, x): the x range 0 to 2 becomes the y range, and the y
    // range 0 to 1 becomes x from -1 to 0.
    ExpectBox(e, -1, 0, 0, 0, 2, 1);

    // A 45-degree turn of the unit square about its centre grows the box to the diagonal.
    VertexStruct* centre = VertexNewEx(0.5, 0.5, 0);
    MatrixStruct* rot45 = MatrixRotateZEx(nullptr, std::numbers::pi / 4, centre);
    ExtentsSet(e, 0, 0, 0, 1, 1, 0);
    ExtentsTransform(e, rot45);
    // Half the diagonal of the unit square, about 0.707, so the box runs from about -0.207 to
    // 1.207 in x and y.
    const double h = std::sqrt(0.5);
    ExpectBox(e, 0.5 - h, 0.5 - h, 0, 0.5 + h, 0.5 + h, 0);

    // A mirror keeps the box ordered; a null matrix changes nothing.
    VertexStruct* mirror = VertexNewEx(-1, 1, -2);
    MatrixStruct* scale = MatrixScaleEx(nullptr, mirror, nullptr);
    ExtentsSet(e, 1, 2, 3, 4, 5, 6);
    ExtentsTransform(e, scale);
    // The factors are -1, 1 and -2: x from 1 to 4 becomes -4 to -1, and z from 3 to 6 becomes -12
    // to -6, with the ends swapped back into order.
    ExpectBox(e, -4, 2, -12, -1, 5, -6);
    ExtentsTransform(e, nullptr);
    ExpectBox(e, -4, 2, -12, -1, 5, -6);

    // Empty extents stay empty.
    ExtentsSetEmpty(e);
    // The marker bounds must not be turned as if they were corners.
    ExtentsTransform(e, rot);
    ExpectEmpty(e);

    MatrixDispose(&rot);
    MatrixDispose(&rot45);
    MatrixDispose(&scale);
    VertexDispose(&centre);
    VertexDispose(&mirror);
    ExtentsDispose(&e);
}

TEST(GeometryExtents, AddPointAndUnionGrowTheBox) {
    ExtentsStruct* e = ExtentsNewEx();
    // The first point replaces the empty markers and gives a valid box of no size.
    ExtentsAddPoint(e, 1, 2, 3);
    EXPECT_TRUE(ExtentsValid(e));
    ExpectBox(e, 1, 2, 3, 1, 2, 3);
    ExtentsAddPoint(e, -1, 5, 3);
    ExpectBox(e, -1, 2, 3, 1, 5, 3);

    ExtentsStruct* other = ExtentsNewEx();
    ExtentsUnion(e, other); // empty: nothing changes
    ExpectBox(e, -1, 2, 3, 1, 5, 3);
    ExtentsSet(other, 0, 0, 0, 0.5, 0.5, 10);
    ExtentsUnion(e, other);
    // x stays, since 0 to 0.5 lies within -1 to 1; y now starts at 0 instead of 2, and z opens
    // from 3 alone to 0 to 10.
    ExpectBox(e, -1, 0, 0, 1, 5, 10);

    ExtentsStruct* fresh = ExtentsNewEx();
    // An empty target takes over the other box as it is.
    ExtentsUnion(fresh, other);
    ExpectBox(fresh, 0, 0, 0, 0.5, 0.5, 10);

    ExtentsDispose(&e);
    ExtentsDispose(&other);
    ExtentsDispose(&fresh);
}

TEST(GeometryExtents, TotallyInExtents) {
    ExtentsStruct* outer = ExtentsNewEx();
    ExtentsStruct* inner = ExtentsNewEx();
    ExtentsSet(outer, 0, 0, 0, 10, 10, 10);

    ExtentsSet(inner, 1, 1, 1, 9, 9, 9);
    // The box to be contained comes first, the container second; the last argument says whether
    // touching the boundary counts.
    EXPECT_TRUE(ExtentsTotallyInExtents(inner, outer, 1));
    EXPECT_TRUE(ExtentsTotallyInExtents(inner, outer, 0));
    EXPECT_FALSE(ExtentsTotallyInExtents(outer, inner, 1));

    // Touching the boundary (within the tolerance) counts only with the flag.
    ExtentsSet(inner, 0, 1, 1, 9, 9, 10 + 1e-12);
    // The inner box touches at x = 0 and passes the top in z by 1e-12.
    EXPECT_TRUE(ExtentsTotallyInExtents(inner, outer, 1));
    EXPECT_FALSE(ExtentsTotallyInExtents(inner, outer, 0));
    EXPECT_TRUE(ExtentsTotallyInExtents(outer, outer, 1));

    // Out on one axis only.
    ExtentsSet(inner, 1, 1, -0.5, 9, 9, 9);
    EXPECT_FALSE(ExtentsTotallyInExtents(inner, outer, 1));

    // Empty extents are inside nothing and hold nothing.
    ExtentsSetEmpty(inner);
    EXPECT_FALSE(ExtentsTotallyInExtents(inner, outer, 1));
    EXPECT_FALSE(ExtentsTotallyInExtents(outer, inner, 1));
    // A null handle counts as empty here too.
    EXPECT_FALSE(ExtentsTotallyInExtents(nullptr, outer, 1));

    ExtentsDispose(&outer);
    ExtentsDispose(&inner);
}

} // namespace
