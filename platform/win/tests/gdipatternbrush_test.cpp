// Pattern brushes of a packed DIB: the DIB repeated from the device's origin by every fill that
// takes the brush (PatBlt, polygons), any bit depth read through its colour table; DIBs the brush
// cannot take are refused.
#include "gdicanvas.h"

#include <cstring>
#include <vector>

namespace gdipatternbrush_test {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0),
                   kWhite = RGB(255, 255, 255);

// A 2 x 2 packed DIB of 24 bits, bottom-up: red, blue on the top row; green, white below.
std::vector<BYTE> Dib24() {
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 2 * 8, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(dib.data(), &h, sizeof h);
    const BYTE rows[2][6] = {{0, 255, 0, 255, 255, 255}, {0, 0, 255, 255, 0, 0}}; // bottom row first, BGR
    std::memcpy(dib.data() + sizeof h, rows[0], 6);
    std::memcpy(dib.data() + sizeof h + 8, rows[1], 6);
    return dib;
}

COLORREF Tile(int x, int y) {
    static const COLORREF tile[2][2] = {{kRed, kBlue}, {kGreen, kWhite}};
    return tile[y % 2][x % 2];
}

TEST(GdiPatternBrush, FillsRepeatTheDibFromTheDevicesOrigin) {
    const std::vector<BYTE> dib = Dib24();
    HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    ASSERT_TRUE(brush);
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    gditest::Canvas canvas(12, 12);
    HGDIOBJ old = SelectObject(canvas.dc(), brush);
    ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 6, 6, PATCOPY));
    // A polygon that starts at an odd pixel takes the tiles where they lie, not from its corner.
    HGDIOBJ oldPen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(canvas.dc(), 7, 7, 12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool filled = (x < 6 && y < 6) || (x >= 7 && y >= 7 && x < 11 && y < 11);
            if (x == 6 || y == 6) {
                EXPECT_EQ(canvas.At(x, y), kWhite) << x << ", " << y;
            }
            if (filled) {
                EXPECT_EQ(canvas.At(x, y), Tile(x, y)) << x << ", " << y;
            }
        }
    SelectObject(canvas.dc(), oldPen);
    SelectObject(canvas.dc(), old);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiPatternBrush, PaletteDibsAreReadThroughTheirColourTableAndOthersAreRefused) {
    // 8 bits, two colours used, top-down: a row of (1, 0) over a row of (0, 1).
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + 2 * 4, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    h.biHeight = -2;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biClrUsed = 2;
    std::memcpy(dib.data(), &h, sizeof h);
    const RGBQUAD colours[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}}; // red, blue
    std::memcpy(dib.data() + sizeof h, colours, sizeof colours);
    BYTE* rows = dib.data() + sizeof h + sizeof colours;
    rows[0] = 1, rows[1] = 0, rows[4] = 0, rows[5] = 1;
    HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    ASSERT_TRUE(brush);
    gditest::Canvas canvas(4, 4);
    HGDIOBJ old = SelectObject(canvas.dc(), brush);
    PatBlt(canvas.dc(), 0, 0, 4, 4, PATCOPY);
    EXPECT_EQ(canvas.At(0, 0), kBlue);
    EXPECT_EQ(canvas.At(1, 0), kRed);
    EXPECT_EQ(canvas.At(2, 1), kRed);
    EXPECT_EQ(canvas.At(3, 3), kBlue);
    SelectObject(canvas.dc(), old);
    DeleteObject(brush);

    std::vector<BYTE> good = Dib24();
    EXPECT_EQ(CreateDIBPatternBrushPt(nullptr, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateDIBPatternBrushPt(good.data(), DIB_PAL_COLORS), nullptr);
    auto refused = [&](auto change) {
        std::vector<BYTE> bad = good;
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bad.data());
        change(*header);
        return CreateDIBPatternBrushPt(bad.data(), DIB_RGB_COLORS) == nullptr;
    };
    EXPECT_TRUE(refused([](BITMAPINFOHEADER& b) { b.biWidth = 0; }));
    EXPECT_TRUE(refused([](BITMAPINFOHEADER& b) { b.biBitCount = 16; }));
    EXPECT_TRUE(refused([](BITMAPINFOHEADER& b) { b.biCompression = 3; }));
    EXPECT_TRUE(refused([](BITMAPINFOHEADER& b) { b.biSize = 12; }));
    EXPECT_TRUE(refused([](BITMAPINFOHEADER& b) { b.biWidth = 5000; }));
}

} // namespace gdipatternbrush_test
