// Raster operations and boxes: R2_NOTXORPEN lines, InvertRect, the focus frame, text placed in a box,
// and the arithmetic and colour answers drawing code leans on (MulDiv, GetNearestColor).
#include "gdicanvas.h"

#include <climits>

namespace gdiraster_test {

using gditest::Canvas;

// Grey 192 inverts to 255 - 192 = 63, so an inverted pixel differs from the ground, from white and
// from black.
constexpr COLORREF kGround = RGB(192, 192, 192);

// Snapshots the whole bitmap, row padding included, so a comparison catches a change at any pixel.
// GdiFlush comes first because GDI may batch drawing, and the bits are read here directly from
// memory.
std::vector<BYTE> Bytes(Canvas& c) {
    GdiFlush();
    return std::vector<BYTE>(c.bits(), c.bits() + c.stride() * static_cast<size_t>(c.height()));
}

TEST(GdiRaster, NotXorLineTwiceGivesThePixelsBack) {
    Canvas c(24, 16, kGround);
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(c.dc(), pen);
    const std::vector<BYTE> before = Bytes(c);
    EXPECT_EQ(SetROP2(c.dc(), R2_NOTXORPEN), R2_COPYPEN);
    EXPECT_EQ(GetROP2(c.dc()), R2_NOTXORPEN);
    MoveToEx(c.dc(), 2, 3, nullptr);
    LineTo(c.dc(), 20, 3);
    // Black pen: NOT(pixel XOR 0) inverts the pixel; the end point is left out.
    EXPECT_EQ(c.At(2, 3), RGB(63, 63, 63));
    EXPECT_EQ(c.At(19, 3), RGB(63, 63, 63));
    EXPECT_EQ(c.At(20, 3), kGround);
    EXPECT_EQ(c.At(2, 4), kGround);
    // LineTo left the current position at (20, 3), so the start has to be set again for the second
    // line to cover the same pixels.
    MoveToEx(c.dc(), 2, 3, nullptr);
    LineTo(c.dc(), 20, 3);
    EXPECT_EQ(Bytes(c), before);
    // Back to copying: the pen's own colour.
    SetROP2(c.dc(), R2_COPYPEN);
    MoveToEx(c.dc(), 5, 8, nullptr);
    LineTo(c.dc(), 5, 12);
    EXPECT_EQ(c.At(5, 8), RGB(0, 0, 0));
    EXPECT_EQ(c.At(5, 12), kGround);
    // Modes run from 1 to 16; 0 is refused, and the return value 0 reports the failure instead of
    // a previous mode.
    EXPECT_EQ(SetROP2(c.dc(), 0), 0);
    SelectObject(c.dc(), old);
    DeleteObject(pen);
}

TEST(GdiRaster, InvertRectAndFocusFrameUndoThemselvesWithinTheClip) {
    Canvas c(20, 12, kGround);
    const std::vector<BYTE> before = Bytes(c);
    const RECT box{3, 2, 9, 6};
    ASSERT_TRUE(InvertRect(c.dc(), &box));
    // Right and bottom are exclusive: the inverted pixels are columns 3 to 8 and rows 2 to 5.
    EXPECT_EQ(c.InkBox(kGround), box);
    EXPECT_EQ(c.At(3, 2), RGB(63, 63, 63));
    InvertRect(c.dc(), &box);
    EXPECT_EQ(Bytes(c), before);

    const int saved = SaveDC(c.dc());
    IntersectClipRect(c.dc(), 0, 0, 6, 12);
    InvertRect(c.dc(), &box);
    EXPECT_EQ(c.InkBox(kGround), (RECT{3, 2, 6, 6}));
    // The second inversion must run under the same clip. After RestoreDC it would also invert
    // columns 6 to 8, which the first one never touched.
    InvertRect(c.dc(), &box);
    EXPECT_EQ(Bytes(c), before);
    RestoreDC(c.dc(), saved);

    Canvas f(12, 8);
    const RECT frame{1, 1, 9, 6};
    ASSERT_TRUE(DrawFocusRect(f.dc(), &frame));
    // Every second border pixel is inverted: columns 1, 3, 5 and 7 on rows 1 and 5, and row 3 at
    // columns 1 and 8. The exclusive edges 9 and 6 put the last column at 8 and the last row at 5.
    EXPECT_EQ(f.Picture(), (std::vector<std::string>{
                               "............",
                               ".x.x.x.x....",
                               "............",
                               ".x......x...",
                               "............",
                               ".x.x.x.x....",
                               "............",
                               "............",
                           }));
    DrawFocusRect(f.dc(), &frame);
    // A canvas without ink gives an inverted box, left at the width and right at 0. That is why
    // the text test checks left < right before it trusts the edges.
    EXPECT_EQ(f.InkBox(), (RECT{12, 8, 0, 0}));
}

TEST(GdiRaster, DrawTextPlacesOneLineInItsBox) {
    LOGFONTA lf{};
    lf.lfHeight = 13;
    lstrcpyA(lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirectA(&lf);
    struct Case {
        UINT format;
        const char* name;
    } cases[] = {{DT_LEFT, "left"}, {DT_CENTER, "centre"}, {DT_RIGHT, "right"}};
    const RECT box{10, 4, 110, 30};
    SIZE extent{};
    for (const Case& k : cases) {
        Canvas c(120, 34);
        HGDIOBJ old = SelectObject(c.dc(), font);
        SetBkMode(c.dc(), TRANSPARENT);
        GetTextExtentPoint32A(c.dc(), "W&8", 3, &extent);
        RECT r = box;
        // DT_NOPREFIX keeps the ampersand as a character; otherwise it would be taken as an
        // underline mark and the drawn text would be narrower than the extent measured above.
        EXPECT_EQ(DrawTextA(c.dc(), "W&8", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | k.format),
                  extent.cy);
        const RECT ink = c.InkBox();
        SelectObject(c.dc(), old);
        ASSERT_LT(ink.left, ink.right) << k.name;
        // Ink lies in the text's cell, which the format places within the box (a glyph may overhang its
        // advance by a pixel).
        const int left = k.format == DT_LEFT    ? box.left
                         : k.format == DT_RIGHT ? box.right - extent.cx
                                                : box.left + (box.right - box.left - extent.cx) / 2;
        const int top = box.top + (box.bottom - box.top - extent.cy) / 2;
        EXPECT_GE(ink.left, left) << k.name;
        EXPECT_LE(ink.right, left + extent.cx + 1) << k.name;
        EXPECT_GE(ink.top, top) << k.name;
        EXPECT_LE(ink.bottom, top + extent.cy) << k.name;
    }
    // Clipped to the box: a narrow box keeps the ink inside it.
    Canvas c(120, 34);
    HGDIOBJ old = SelectObject(c.dc(), font);
    RECT narrow{10, 4, 16, 30};
    DrawTextA(c.dc(), "WWWW", -1, &narrow, DT_SINGLELINE | DT_VCENTER);
    EXPECT_LE(c.InkBox().right, 16);
    RECT measure{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and sizes the rectangle to the text instead; with left at 0, right
    // is the text's width.
    DrawTextA(c.dc(), "WWWW", 4, &measure, DT_SINGLELINE | DT_CALCRECT);
    GetTextExtentPoint32A(c.dc(), "WWWW", 4, &extent);
    EXPECT_EQ(measure.right, extent.cx);
    SelectObject(c.dc(), old);
    DeleteObject(font);
}

TEST(GdiRaster, MulDivRoundsAndNearestColourIsTheColour) {
    struct Case {
        // Halves round away from zero: 10 * 1 / 4 = 2.5 gives 3, and -2.5 gives -3. The product is
        // held in 64 bits, so INT_MAX * 2 / 2 comes back whole, while a zero divisor or a result
        // beyond int gives -1.
        int a, b, c, want;
    } cases[] = {{60, 2, 5, 24}, {10, 1, 4, 3}, {-10, 1, 4, -3},     {10, -1, 4, -3},
                 {7, 1, 2, 4},   {5, 5, 0, -1}, {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}};
    for (const Case& k : cases)
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.want) << k.a << "*" << k.b << "/" << k.c;
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetNearestColor(display, RGB(192, 192, 192)), RGB(192, 192, 192));
    EXPECT_EQ(GetNearestColor(display, RGB(7, 0, 0)), RGB(7, 0, 0));
    DeleteDC(display);
    EXPECT_EQ(GetNearestColor(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), RGB(255, 255, 255));
}

} // namespace gdiraster_test
