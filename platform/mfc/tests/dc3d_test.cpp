// CDC::Draw3dRect: top and left in one colour, right and bottom in the other, the inside untouched.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

namespace dc3d_test {

TEST(Dc3d, Draw3dRectColoursEachSide) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 12, 12, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HGDIOBJ old = SelectObject(dc.m_hDC, picture);
    dc.FillSolidRect(0, 0, 12, 12, RGB(0, 0, 255));
    const RECT r{1, 1, 11, 9};
    dc.Draw3dRect(&r, RGB(255, 255, 255), RGB(0, 0, 0));
    SelectObject(dc.m_hDC, old);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(picture, &ds));
    auto at = [&](int x, int y) {
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + (11 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(at(9, 1), RGB(255, 255, 255));
    EXPECT_EQ(at(1, 7), RGB(255, 255, 255));
    EXPECT_EQ(at(10, 1), RGB(0, 0, 0)); // the top-right corner is the right side's
    EXPECT_EQ(at(1, 8), RGB(0, 0, 0));  // the bottom-left corner the bottom's
    EXPECT_EQ(at(10, 8), RGB(0, 0, 0));
    EXPECT_EQ(at(5, 5), RGB(0, 0, 255));
    EXPECT_EQ(at(11, 9), RGB(0, 0, 255));
    DeleteObject(picture);
}

} // namespace dc3d_test
