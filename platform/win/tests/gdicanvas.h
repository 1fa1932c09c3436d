// The GDI tests' canvas (the shared DIB canvas) and how they compare and print rectangles.
#pragma once

#include "dibcanvas.h"

#include <gtest/gtest.h>

#include <ostream>

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace gditest {
using Canvas = gxtest::DibCanvas;
} // namespace gditest
