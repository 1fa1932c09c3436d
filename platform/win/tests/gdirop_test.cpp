// Ternary raster operations of PatBlt and BitBlt, and pattern brushes of monochrome and colour
// bitmaps: the pieces of a greyed, embossed image drawn through a mask.
#include "gdicanvas.h"

namespace gdirop_test {

using gditest::Canvas;

constexpr COLORREF kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0),
                   kGrey = RGB(192, 192, 192), kBlue = RGB(0, 0, 255);

// An 8 x 8 halftone: rows alternate 0x55 and 0xAA (a checker), two bytes a row.
HBITMAP Halftone() {
    WORD rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = (i % 2) ? 0xAA : 0x55;
    return CreateBitmap(8, 8, 1, 1, rows);
}

TEST(GdiRop, MonochromePatternTakesTheContextColours) {
    HBITMAP bits = Halftone();
    HBRUSH brush = CreatePatternBrush(bits);
    ASSERT_NE(brush, nullptr);
    DeleteObject(bits); // the brush keeps its own copy
    Canvas c(16, 8, kWhite);
    SetTextColor(c.dc(), kRed);
    SetBkColor(c.dc(), kBlue);
    HGDIOBJ old = SelectObject(c.dc(), brush);
    EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 16, 8, PATCOPY));
    // 0x55 = 01010101: x = 0 is a 0 bit (text colour), x = 1 a 1 bit (background); the next row flips.
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(1, 0), kBlue);
    EXPECT_EQ(c.At(0, 1), kBlue);
    EXPECT_EQ(c.At(8, 0), kRed); // repeated from the origin
    // A fill through a path takes the same pattern.
    SetTextColor(c.dc(), kBlack);
    SetBkColor(c.dc(), kWhite);
    RECT r{0, 0, 4, 4};
    FillRect(c.dc(), &r, brush);
    EXPECT_EQ(c.At(0, 0), kBlack);
    EXPECT_EQ(c.At(1, 0), kWhite);
    SelectObject(c.dc(), old);
    DeleteObject(brush);

    EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(GdiRop, ColourBitmapPatternKeepsItsColours) {
    Canvas tile(2, 1, kWhite);
    HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
    RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
    FillRect(tile.dc(), &left, red);
    FillRect(tile.dc(), &right, blue);
    DeleteObject(red);
    DeleteObject(blue);
    HBRUSH brush = CreatePatternBrush(tile.bitmap());
    ASSERT_NE(brush, nullptr);
    Canvas c(4, 2, kWhite);
    HGDIOBJ old = SelectObject(c.dc(), brush);
    PatBlt(c.dc(), 0, 0, 4, 2, PATCOPY);
    EXPECT_EQ(c.At(0, 1), kRed);
    EXPECT_EQ(c.At(3, 1), kBlue);
    SelectObject(c.dc(), old);
    DeleteObject(brush);
}

// Every pixel of one colour, the operation applied to each bit: a table of operations over a
// destination of grey, a source of red and a brush of blue.
TEST(GdiRop, OperationsApplyTheirTruthTablePerBit) {
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    const COLORREF p = kBlue, s = kRed, d = kGrey;
    auto rgb = [](uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); };
    auto raw = [](COLORREF c) { return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c); };
    const uint32_t P = raw(p), S = raw(s), D = raw(d);
    const Case cases[] = {
        {SRCPAINT, rgb(S | D)},       {SRCAND, rgb(S & D)},          {SRCINVERT, rgb(S ^ D)},
        {SRCERASE, rgb(S & ~D)},      {NOTSRCCOPY, rgb(~S)},         {NOTSRCERASE, rgb(~(S | D))},
        {MERGECOPY, rgb(P & S)},      {MERGEPAINT, rgb(~S | D)},     {PATPAINT, rgb(P | ~S | D)},
        {PATINVERT, rgb(P ^ D)},      {DSTINVERT, rgb(~D)},          {0x00B8074A, rgb(((D ^ P) & S) ^ P)},
        {0x00E20746, rgb(((P ^ D) & S) ^ D)},
    };
    Canvas source(4, 4, s);
    HBRUSH brush = CreateSolidBrush(p);
    for (const Case& k : cases) {
        Canvas c(4, 4, d);
        HGDIOBJ old = SelectObject(c.dc(), brush);
        EXPECT_TRUE(BitBlt(c.dc(), 1, 1, 2, 2, source.dc(), 0, 0, k.rop)) << std::hex << k.rop;
        EXPECT_EQ(c.At(1, 1), k.expected) << std::hex << k.rop;
        EXPECT_EQ(c.At(2, 2), k.expected) << std::hex << k.rop;
        EXPECT_EQ(c.At(0, 0), d) << std::hex << k.rop; // outside the rectangle
        EXPECT_EQ(c.At(3, 3), d) << std::hex << k.rop;
        SelectObject(c.dc(), old);
    }
    DeleteObject(brush);
}

// A blit within one image reads every source pixel before it is overwritten, whichever way the
// source lies from the destination (same row and same column included).
TEST(GdiRop, OverlappingBlitWithinOneImage) {
    const int kSide = 7;
    auto colour = [](int x, int y) { return RGB(x * 36 + 1, y * 36 + 2, (x + y) * 18 + 3); };
    const POINT shifts[] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 0}};
    for (const POINT shift : shifts) {
        Canvas c(kSide, kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                HBRUSH one = CreateSolidBrush(colour(x, y));
                const RECT pixel{x, y, x + 1, y + 1};
                FillRect(c.dc(), &pixel, one);
                DeleteObject(one);
            }
        // SRCINVERT: the destination XOR the source, one pixel's shift away.
        EXPECT_TRUE(BitBlt(c.dc(), 1, 1, 4, 4, c.dc(), 1 + shift.x, 1 + shift.y, SRCINVERT));
        for (int y = 1; y < 5; ++y)
            for (int x = 1; x < 5; ++x)
                EXPECT_EQ(c.At(x, y), colour(x, y) ^ colour(x + shift.x, y + shift.y))
                    << x << "," << y << " shift " << shift.x << "," << shift.y;
        EXPECT_EQ(c.At(0, 0), colour(0, 0));
    }
}

TEST(GdiRop, PatBltTakesOperationsWithoutASource) {
    Canvas c(4, 4, kGrey);
    HBRUSH brush = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(c.dc(), brush);
    EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 2, 2, DSTINVERT));
    EXPECT_EQ(c.At(0, 0), RGB(63, 63, 63));
    EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 2, 2, PATINVERT));
    EXPECT_EQ(c.At(1, 1), RGB(63, 63, 63 ^ 255));
    EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 2, 2, SRCAND)); // reads a source
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // DSTINVERT twice gives the pixels back; BitBlt hands such operations to PatBlt.
    EXPECT_TRUE(BitBlt(c.dc(), 2, 2, 2, 2, nullptr, 0, 0, DSTINVERT));
    EXPECT_TRUE(BitBlt(c.dc(), 2, 2, 2, 2, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(c.At(3, 3), kGrey);
    SelectObject(c.dc(), old);
    DeleteObject(brush);
}

// The greyed, embossed image: a black-on-white mask thinned by the halftone (DPo), then the highlight
// one pixel down and right and the shadow in place, each painted only where the mask is black.
TEST(GdiRop, EmbossedImageThroughAHalftoneMask) {
    Canvas mask(8, 8, kWhite);
    RECT body{2, 2, 6, 6};
    FillRect(mask.dc(), &body, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBITMAP bits = Halftone();
    HBRUSH halftone = CreatePatternBrush(bits);
    DeleteObject(bits);
    SetTextColor(mask.dc(), kBlack);
    SetBkColor(mask.dc(), kWhite);
    HGDIOBJ oldMask = SelectObject(mask.dc(), halftone);
    EXPECT_TRUE(PatBlt(mask.dc(), 0, 0, 8, 8, 0x00FA0089)); // DPo: a 1 bit of the pattern hides the pixel
    SelectObject(mask.dc(), oldMask);
    EXPECT_EQ(mask.At(2, 2), kBlack); // pattern bit 0 at an even (x + y)
    EXPECT_EQ(mask.At(3, 2), kWhite);

    Canvas face(10, 10, kGrey);
    SetTextColor(face.dc(), kBlack);
    SetBkColor(face.dc(), kWhite);
    HBRUSH highlight = CreateSolidBrush(kWhite), shadow = CreateSolidBrush(RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(face.dc(), highlight);
    EXPECT_TRUE(BitBlt(face.dc(), 1, 1, 8, 8, mask.dc(), 0, 0, 0x00B8074A));
    SelectObject(face.dc(), shadow);
    EXPECT_TRUE(BitBlt(face.dc(), 0, 0, 8, 8, mask.dc(), 0, 0, 0x00B8074A));
    SelectObject(face.dc(), old);
    EXPECT_EQ(face.At(2, 2), RGB(128, 128, 128)); // shadow where the thinned mask is black
    EXPECT_EQ(face.At(3, 3), RGB(128, 128, 128)); // (over the highlight of (2, 2))
    EXPECT_EQ(face.At(3, 2), kGrey);               // hidden by the halftone
    EXPECT_EQ(face.At(6, 6), kWhite); // the highlight of (5, 5), the last black pixel of the mask
    EXPECT_EQ(face.At(7, 7), kGrey); // nothing past the highlight's reach of (5, 5) + 1
    EXPECT_EQ(face.At(0, 0), kGrey);
    DeleteObject(highlight);
    DeleteObject(shadow);
    DeleteObject(halftone);
}

TEST(GdiRop, WindowFrameColour) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), kBlack);
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), kBlack);
}

} // namespace gdirop_test
