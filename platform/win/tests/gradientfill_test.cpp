// GradientFill: rectangles shaded across or down, triangles shaded between their corners, the clip
// kept, and meshes that point past their vertices refused before anything is drawn.
#include "gdicanvas.h"

#include <algorithm>
#include <cstdlib>

namespace gradientfill_test {

using gditest::Canvas;

TRIVERTEX Vertex(LONG x, LONG y, COLORREF c) {
    return TRIVERTEX{x, y, COLOR16(GetRValue(c) << 8), COLOR16(GetGValue(c) << 8), COLOR16(GetBValue(c) << 8), 0};
}

int Gap(COLORREF a, COLORREF b) {
    return std::max({std::abs(int(GetRValue(a)) - int(GetRValue(b))), std::abs(int(GetGValue(a)) - int(GetGValue(b))),
                     std::abs(int(GetBValue(a)) - int(GetBValue(b)))});
}

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0);

TEST(GradientFill, RectanglesShadeAcrossOrDown) {
    for (const ULONG mode : {ULONG(GRADIENT_FILL_RECT_H), ULONG(GRADIENT_FILL_RECT_V)}) {
        Canvas canvas(120, 120);
        // Corners given lower-right first: the colour still runs from the left (top) edge.
        const TRIVERTEX v[2] = {Vertex(110, 110, kWhite), Vertex(10, 10, kBlack)};
        const GRADIENT_RECT r{1, 0};
        ASSERT_TRUE(GradientFill(canvas.dc(), v, 2, &r, 1, mode));
        const bool across = mode == GRADIENT_FILL_RECT_H;
        EXPECT_EQ(canvas.At(10, 10), kBlack);
        EXPECT_LE(Gap(canvas.At(across ? 60 : 30, across ? 30 : 60), RGB(128, 128, 128)), 2);
        EXPECT_LE(Gap(canvas.At(across ? 109 : 30, across ? 30 : 109), kWhite), 3);
        // Along the other axis the colour stays.
        EXPECT_EQ(canvas.At(across ? 60 : 12, across ? 12 : 60), canvas.At(across ? 60 : 100, across ? 100 : 60));
        EXPECT_EQ(canvas.InkBox(), (RECT{10, 10, 110, 110})); // [left, right) x [top, bottom)
    }
}

// A triangle's pixels are those whose centres lie inside; each channel is the plane through the
// corners' values.
TEST(GradientFill, TrianglesMixTheirCornersColours) {
    Canvas canvas(100, 100);
    const TRIVERTEX v[3] = {Vertex(0, 0, kRed), Vertex(100, 0, RGB(0, 255, 0)), Vertex(0, 100, RGB(0, 0, 255))};
    const GRADIENT_TRIANGLE t{0, 1, 2};
    ASSERT_TRUE(GradientFill(canvas.dc(), v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_LE(Gap(canvas.At(0, 0), kRed), 4);
    EXPECT_LE(Gap(canvas.At(98, 0), RGB(3, 252, 0)), 4);
    EXPECT_LE(Gap(canvas.At(25, 25), RGB(128, 64, 64)), 3);
    EXPECT_EQ(canvas.At(60, 60), kWhite); // beyond the diagonal
    // The diagonal: (49, 49)'s centre lies inside, (50, 50)'s on the edge's far side.
    EXPECT_NE(canvas.At(49, 49), kWhite);
    EXPECT_EQ(canvas.At(50, 50), kWhite);
}

TEST(GradientFill, KeepsTheClipAndRefusesBadMeshes) {
    Canvas canvas(50, 50);
    IntersectClipRect(canvas.dc(), 10, 10, 20, 20);
    const TRIVERTEX v[3] = {Vertex(-1000000, -1000000, kBlack), Vertex(1000000, -1000000, kBlack),
                            Vertex(0, 1000000, kBlack)};
    const GRADIENT_TRIANGLE t{0, 1, 2};
    ASSERT_TRUE(GradientFill(canvas.dc(), v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(canvas.InkBox(), (RECT{10, 10, 20, 20}));

    Canvas clean(20, 20);
    const GRADIENT_TRIANGLE past{0, 1, 3};
    EXPECT_FALSE(GradientFill(clean.dc(), v, 3, &past, 1, GRADIENT_FILL_TRIANGLE));
    const GRADIENT_RECT pastRect{0, 5};
    EXPECT_FALSE(GradientFill(clean.dc(), v, 3, &pastRect, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(clean.dc(), v, 3, &t, 1, 3));               // no such mode
    EXPECT_FALSE(GradientFill(clean.dc(), nullptr, 0, &t, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_FALSE(GradientFill(nullptr, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_TRUE(GradientFill(clean.dc(), v, 3, nullptr, 0, GRADIENT_FILL_TRIANGLE)); // nothing to fill
    EXPECT_EQ(clean.InkBox(), (RECT{20, 20, 0, 0}));
}

} // namespace gradientfill_test
