// FrameRect and DrawEdge probed at the pixels of each ring, side and the middle.
#include "gxwin.h"

#include <gtest/gtest.h>

namespace gdiedge_test {

// Gives each test a 20 x 20, 24-bit bitmap filled with blue and selected into its own memory
// context, so a pixel that a call leaves alone reads back as blue.
struct Canvas {
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 20, 20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, 20, 20};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &all, blue);
        DeleteObject(blue);
    }
    // The old bitmap goes back first, because GDI will not delete a bitmap that is still selected
    // into a context.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The positive height in the header makes the rows bottom-up, so y = 3 is read from stored row
    // 16. A pixel is stored blue, green, red, hence the reversed indices. Nothing checks the
    // range: x and y must be 0 to 19.
    COLORREF At(int x, int y) {
        DIBSECTION ds{};
        gx::FlushBitmap(bitmap, &ds);
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + (19 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

TEST(GdiEdge, FrameRectDrawsOnePixelInside) {
    Canvas c;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive, so the frame's last column is 11 and its last row is 9.
    const RECT r{2, 3, 12, 10};
    EXPECT_TRUE(FrameRect(c.dc, &r, red));
    EXPECT_EQ(c.At(2, 3), RGB(255, 0, 0));
    EXPECT_EQ(c.At(11, 9), RGB(255, 0, 0));
    EXPECT_EQ(c.At(11, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(3, 4), RGB(0, 0, 255)); // inside untouched
    EXPECT_EQ(c.At(12, 10), RGB(0, 0, 255));
    DeleteObject(red);
}

TEST(GdiEdge, EdgesInTheSystemColours) {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF blue = RGB(0, 0, 255);
    struct Case {
        UINT edge, flags;
        COLORREF outerTL, outerBR, innerTL, innerBR, middle;
    };
    // Without BF_MIDDLE the raised case must leave the interior blue; the sunken case asks for it
    // and gets the face colour.
    const Case cases[] = {
        {EDGE_RAISED, BF_RECT, light, dark, face, shadow, blue},
        {EDGE_SUNKEN, BF_RECT | BF_MIDDLE, shadow, light, dark, face, face},
    };
    for (const Case& k : cases) {
        Canvas c;
        RECT r{2, 2, 12, 12};
        // BF_ADJUST shrinks r by both one-pixel rings, so left goes from 2 to 4 and bottom from 12
        // to 10.
        EXPECT_TRUE(DrawEdge(c.dc, &r, k.edge, k.flags | BF_ADJUST));
        EXPECT_EQ(r.left, 4);
        EXPECT_EQ(r.bottom, 10);
        EXPECT_EQ(c.At(5, 2), k.outerTL);
        EXPECT_EQ(c.At(2, 5), k.outerTL);
        EXPECT_EQ(c.At(11, 5), k.outerBR);
        EXPECT_EQ(c.At(5, 11), k.outerBR);
        EXPECT_EQ(c.At(5, 3), k.innerTL);
        EXPECT_EQ(c.At(10, 5), k.innerBR);
        EXPECT_EQ(c.At(6, 6), k.middle);
    }
    // Only the chosen sides.
    Canvas c;
    RECT r{2, 2, 12, 12};
    DrawEdge(c.dc, &r, BDR_RAISEDOUTER, BF_TOP);
    EXPECT_EQ(c.At(5, 2), light);
    EXPECT_EQ(c.At(2, 5), blue);
    EXPECT_EQ(c.At(5, 11), blue);
}

} // namespace gdiedge_test
