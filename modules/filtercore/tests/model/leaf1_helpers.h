// Small helpers of the model tests for points, polylines, arcs, texts and dimensions.
#pragma once

#include "geometry/vertex.h"
#include "raisetest.h"

#include <afx.h>
#include <gtest/gtest.h>

namespace leaf1 {

using raisetest::ThrowsInvalidArg;

inline void ExpectPoint(const CVertex& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v.GetX(), x);
    EXPECT_DOUBLE_EQ(v.GetY(), y);
    EXPECT_DOUBLE_EQ(v.GetZ(), z);
}

} // namespace leaf1
