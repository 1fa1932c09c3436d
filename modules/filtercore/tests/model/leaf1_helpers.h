// Small helpers of the model tests for points, polylines, arcs, texts and dimensions.
#pragma once

#include "geometry/vertex.h"

#include <afx.h>
#include <gtest/gtest.h>

namespace leaf1 {

// Whether f throws the MFC invalid-argument exception (which is then released).
template <class F>
bool ThrowsInvalidArg(F&& f) {
    try {
        f();
    } catch (CException* e) {
        const bool invalid = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return invalid;
    }
    return false;
}

inline void ExpectPoint(const CVertex& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v.GetX(), x);
    EXPECT_DOUBLE_EQ(v.GetY(), y);
    EXPECT_DOUBLE_EQ(v.GetZ(), z);
}

} // namespace leaf1
