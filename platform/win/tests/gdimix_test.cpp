// Exclusive-or mixing of lines and solid fills, ellipses, and the screen's size as the system metrics
// and device contexts report it.
#include "gdicanvas.h"

#include <vector>

namespace gdimix_test {

using gditest::Canvas;

std::vector<BYTE> Bytes(Canvas& c) {
    GdiFlush();
    return std::vector<BYTE>(c.bits(), c.bits() + c.stride() * static_cast<size_t>(c.height()));
}

TEST(GdiMix, ExclusiveOrShapesTwiceGiveTheBytesBack) {
    struct Case {
        int rop2;
        COLORREF once; // a pixel of the fill over the ground after one pass
    };
    const COLORREF ground = RGB(0x30, 0x60, 0x90), ink = RGB(0xFF, 0x0F, 0x00);
    for (const Case& c :
         {Case{R2_XORPEN, RGB(0xCF, 0x6F, 0x90)}, Case{R2_NOTXORPEN, RGB(0x30, 0x90, 0x6F)}}) {
        SCOPED_TRACE(c.rop2);
        Canvas canvas(32, 24, ground);
        HDC dc = canvas.dc();
        HPEN pen = CreatePen(PS_SOLID, 1, ink);
        HBRUSH brush = CreateSolidBrush(ink);
        HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
        const std::vector<BYTE> before = Bytes(canvas);
        SetROP2(dc, c.rop2);
        const POINT diamond[4] = {{20, 2}, {28, 10}, {20, 18}, {12, 10}};
        auto draw = [&] {
            Rectangle(dc, 1, 1, 9, 9);
            Ellipse(dc, 2, 12, 12, 22);
            Polygon(dc, diamond, 4);
            MoveToEx(dc, 0, 23, nullptr);
            LineTo(dc, 31, 23);
        };
        draw();
        EXPECT_EQ(canvas.At(5, 5), c.once);   // inside the rectangle
        EXPECT_EQ(canvas.At(7, 17), c.once);  // inside the ellipse
        EXPECT_EQ(canvas.At(20, 10), c.once); // inside the diamond
        EXPECT_EQ(canvas.At(10, 23), c.once); // on the line
        draw();
        EXPECT_EQ(Bytes(canvas), before);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
}

TEST(GdiMix, AnEllipseIsFilledInsideItsOutline) {
    Canvas c(12, 12);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(BLACK_PEN)), oldBrush = SelectObject(c.dc(), brush);
    EXPECT_TRUE(Ellipse(c.dc(), 1, 1, 10, 10));
    // The outline touches the box's outermost pixels at the middles of its sides, not at its corners.
    for (const POINT p : {POINT{1, 5}, POINT{9, 5}, POINT{5, 1}, POINT{5, 9}})
        EXPECT_EQ(c.At(p.x, p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
    for (const POINT p : {POINT{1, 1}, POINT{9, 9}, POINT{0, 5}, POINT{10, 5}})
        EXPECT_EQ(c.At(p.x, p.y), RGB(255, 255, 255)) << p.x << "," << p.y;
    EXPECT_EQ(c.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.InkBox(), (RECT{1, 1, 10, 10}));
    EXPECT_TRUE(Ellipse(c.dc(), 3, 3, 3, 8)) << "an empty box draws nothing";
    SelectObject(c.dc(), oldPen);
    SelectObject(c.dc(), oldBrush);
    DeleteObject(brush);
}

TEST(GdiMix, TheScreenSizeIsWhatTheMetricsAndDeviceCapsAnswer) {
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    gx::SetScreenSize(1024, 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
    EXPECT_EQ(GetSystemMetrics(42), 0);
    gx::SetScreenSize(1920, 1080);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
    ReleaseDC(nullptr, screen);
}

} // namespace gdimix_test
