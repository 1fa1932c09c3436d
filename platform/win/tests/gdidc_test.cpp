// Device contexts and what is selected into them: DIB sections, selection and deletion rules, the hand-over
// of drawn pixels to the DIB's rows, saved states and the device's answers.
#include "gdicanvas.h"

#include <cstring>

namespace gdidc_test {

BITMAPINFO DibHeader(LONG width, LONG height, WORD bits = 24) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

TEST(GdiDibSection, DescribesItsBottomUpRowsPaddedToFourBytes) {
    BITMAPINFO info = DibHeader(5, 3);
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(GetObjectType(dib), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(GetObjectA(dib, 0, nullptr), static_cast<int>(sizeof(DIBSECTION)));

    DIBSECTION section;
    std::memset(&section, 0xCD, sizeof section);
    ASSERT_EQ(GetObjectA(dib, sizeof section, &section), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(section.dsBm.bmWidth, 5);
    EXPECT_EQ(section.dsBm.bmHeight, 3);
    EXPECT_EQ(section.dsBm.bmWidthBytes, 16); // 15 bytes padded to 4
    EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(section.dsBm.bmBits, bits);
    EXPECT_EQ(section.dsBmih.biHeight, 3);
    EXPECT_EQ(section.dsBmih.biSizeImage, 48u);
    EXPECT_EQ(section.dshSection, nullptr);
    const std::vector<BYTE> zero(48, 0);
    EXPECT_EQ(std::memcmp(bits, zero.data(), zero.size()), 0);

    BITMAP bm{};
    ASSERT_EQ(GetObjectA(dib, sizeof bm, &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBits, bits);

    // GetBitmapBits answers the device-dependent layout: rows top first, padded to 16 bits.
    auto* rows = static_cast<BYTE*>(bits);
    for (int i = 0; i < 48; ++i)
        rows[i] = static_cast<BYTE>(i);
    std::vector<BYTE> ddb(3 * 16, 0xEE);
    EXPECT_EQ(GetBitmapBits(dib, static_cast<LONG>(ddb.size()), ddb.data()), 48);
    EXPECT_EQ(ddb[0], 32);  // the top row is the DIB's last
    EXPECT_EQ(ddb[16], 16); // then the middle one
    EXPECT_EQ(ddb[32], 0);
    EXPECT_EQ(DeleteObject(dib), TRUE);
}

TEST(GdiDibSection, RefusesWhatItCannotHold) {
    struct Bad {
        LONG width, height;
        WORD bits;
        DWORD compression;
        bool section;
    };
    const Bad bad[] = {
        {4, 4, 32, BI_RGB, false},       {4, 4, 8, BI_RGB, false},  {4, -4, 24, BI_RGB, false},
        {0, 4, 24, BI_RGB, false},       {4, 0, 24, BI_RGB, false}, {40000, 1, 24, BI_RGB, false},
        {4, 4, 24, BI_BITFIELDS, false}, {4, 4, 24, BI_RGB, true},  {32767, 32767, 24, BI_RGB, false},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message() << b.width << " x " << b.height << " bits " << b.bits);
        BITMAPINFO info = DibHeader(b.width, b.height, b.bits);
        info.bmiHeader.biCompression = b.compression;
        void* bits = reinterpret_cast<void*>(1);
        SetLastError(0);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, b.section ? &info : nullptr, 0),
                  nullptr);
        EXPECT_EQ(bits, nullptr);
        EXPECT_NE(GetLastError(), 0u);
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

// Pixels drawn reach the DIB's rows (blue, green, red, bottom-up) when they are handed out: GdiFlush,
// gx::FlushBitmap, deselection and DeleteDC; rows written in between are read in before drawing on.
TEST(GdiDibSection, DrawnPixelsReachTheRowsWhenHandedOut) {
    BITMAPINFO info = DibHeader(3, 2);
    BYTE* bits = nullptr;
    HBITMAP dib =
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    ASSERT_NE(old, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(200, 10, 20));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 2, 1, PATCOPY)); // the top row's first two pixels
    ASSERT_TRUE(GdiFlush());
    const BYTE* top = bits + 12; // the second row in memory
    EXPECT_EQ(top[0], 20);
    EXPECT_EQ(top[1], 10);
    EXPECT_EQ(top[2], 200);
    EXPECT_EQ(top[5], 200);
    EXPECT_EQ(top[8], 0);  // the third pixel untouched
    EXPECT_EQ(bits[0], 0); // the bottom row too
    EXPECT_EQ(top[9], 0);  // and the row's padding
    EXPECT_EQ(top[11], 0);

    // Rows written by hand after the hand-over stay when drawing goes on.
    bits[0] = 1;
    bits[1] = 2;
    bits[2] = 3;
    ASSERT_TRUE(PatBlt(dc, 2, 0, 1, 1, WHITENESS));
    DIBSECTION section{};
    ASSERT_TRUE(gx::FlushBitmap(dib, &section));
    EXPECT_EQ(section.dsBm.bmBits, bits);
    EXPECT_EQ(section.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(section.dsBmih.biBitCount, 24);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[2], 3);
    EXPECT_EQ(top[6], 255);

    // Deselection hands the pixels over.
    ASSERT_TRUE(PatBlt(dc, 0, 1, 1, 1, BLACKNESS));
    bits[0] = 9;
    EXPECT_EQ(SelectObject(dc, old), dib);
    EXPECT_EQ(bits[0], 0); // the drawn black pixel replaced the hand-written byte

    // So does DeleteDC.
    EXPECT_EQ(SelectObject(dc, dib), old);
    ASSERT_TRUE(PatBlt(dc, 1, 1, 1, 1, WHITENESS));
    SelectObject(dc, oldBrush);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(bits[3], 255);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_FALSE(gx::FlushBitmap(dib));
}

TEST(GdiSelection, AnswersThePreviousObjectAndGuardsSelectedOnes) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
    LOGFONTA lf{};
    lf.lfHeight = -12;
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_TRUE(pen && brush && font);
    EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));

    // A new context holds the stock black pen, white brush and system font.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_FALSE(DeleteObject(pen)); // selected objects stay
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(SelectObject(dc, pen), pen); // selecting it again answers itself

    // A saved state holds its objects too.
    ASSERT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_FALSE(DeleteObject(pen));
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), font);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));

    // Stock objects survive DeleteObject; other indexes have none.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), static_cast<DWORD>(OBJ_PEN));
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);

    // What is no selectable object fails.
    LOGPALETTE pal{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE palette = CreatePalette(&pal);
    EXPECT_EQ(SelectObject(dc, palette), nullptr);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiSelection, ABitmapLivesInOneMemoryContextAtATime) {
    HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(first);
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(first && second && screen);
    BITMAPINFO info = DibHeader(4, 4);
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HBITMAP mono = CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP deep = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_TRUE(dib && mono && deep);

    HGDIOBJ stock = SelectObject(first, dib);
    EXPECT_EQ(GetObjectType(stock), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(SelectObject(second, dib), nullptr);  // held by the first context
    EXPECT_EQ(SelectObject(screen, deep), nullptr); // no bitmap goes into the screen's context
    EXPECT_EQ(SelectObject(second, mono), nullptr); // nor one that cannot be drawn on
    EXPECT_FALSE(DeleteObject(dib));
    EXPECT_EQ(SelectObject(first, stock), dib);
    EXPECT_EQ(SelectObject(second, dib), stock); // free again
    EXPECT_EQ(SelectObject(second, stock), dib);

    // A 32-bit bitmap is drawn on too; its rows keep the device-dependent layout.
    EXPECT_EQ(SelectObject(first, deep), stock);
    ASSERT_TRUE(PatBlt(first, 1, 0, 1, 1, WHITENESS));
    BYTE rows[16];
    ASSERT_EQ(GetBitmapBits(deep, sizeof rows, rows), 16);
    const BYTE expected[16] = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rows, expected, sizeof rows), 0);
    // SetBitmapBits reaches the next drawing.
    const BYTE blue[16] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    ASSERT_EQ(SetBitmapBits(deep, sizeof blue, blue), 16);
    ASSERT_TRUE(PatBlt(first, 0, 1, 1, 1, BLACKNESS));
    ASSERT_EQ(GetBitmapBits(deep, sizeof rows, rows), 16);
    EXPECT_EQ(rows[4], 255);
    EXPECT_EQ(rows[8], 0);
    EXPECT_EQ(rows[12], 255);
    EXPECT_TRUE(DeleteDC(first)); // gives the bitmap back
    EXPECT_TRUE(DeleteObject(deep));

    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_TRUE(DeleteObject(mono));
}

TEST(GdiContext, ScreenAndWindowContextsAnswerTheDisplay) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
    struct Cap {
        int index, value;
    };
    for (Cap cap : {Cap{LOGPIXELSX, 96}, Cap{LOGPIXELSY, 96}, Cap{HORZRES, 1920}, Cap{VERTRES, 1080},
                    Cap{BITSPIXEL, 32}, Cap{PLANES, 1}, Cap{HORZSIZE, 508}, Cap{VERTSIZE, 286}, Cap{999, 0}})
        EXPECT_EQ(GetDeviceCaps(screen, cap.index), cap.value) << cap.index;
    EXPECT_EQ(GetMapMode(screen), MM_TEXT);
    EXPECT_EQ(SetMapMode(screen, MM_TEXT), MM_TEXT);
    EXPECT_EQ(SetMapMode(screen, 8), 0);
    EXPECT_EQ(GetMapMode(screen), MM_TEXT);
    // Without pixels, drawing succeeds and leaves nothing.
    EXPECT_TRUE(PatBlt(screen, 0, 0, 10, 10, WHITENESS));
    EXPECT_TRUE(Rectangle(screen, 0, 0, 10, 10));
    EXPECT_TRUE(ExtTextOutA(screen, 0, 0, 0, nullptr, "a", 1, nullptr));
    EXPECT_FALSE(DeleteDC(screen)); // released, not deleted
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 0);

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GxGdiTestWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND window =
        CreateWindowExA(0, "GxGdiTestWindow", "w", 0, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC windowDc = GetDC(window);
    ASSERT_NE(windowDc, nullptr);
    EXPECT_EQ(GetDeviceCaps(windowDc, LOGPIXELSY), 96);
    EXPECT_EQ(ReleaseDC(nullptr, windowDc), 0); // not the window's
    EXPECT_EQ(ReleaseDC(window, windowDc), 1);
    DestroyWindow(window);
    EXPECT_EQ(GetDC(window), nullptr);
    UnregisterClassA("GxGdiTestWindow", nullptr);
    EXPECT_EQ(CreateCompatibleDC(windowDc), nullptr); // a released context is no context
}

TEST(GdiContext, SaveAndRestoreTakeBackColoursModesAndClip) {
    gditest::Canvas canvas(8, 4);
    HDC dc = canvas.dc();
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    ASSERT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
    EXPECT_EQ(IntersectClipRect(dc, 2, 1, 4, 3), SIMPLEREGION);
    ASSERT_EQ(SaveDC(dc), 2);
    EXPECT_EQ(IntersectClipRect(dc, 5, 0, 8, 4), NULLREGION); // nothing left
    EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 4, BLACKNESS));
    EXPECT_EQ(canvas.InkBox(), (RECT{8, 4, 0, 0}));
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 4, BLACKNESS));
    EXPECT_EQ(canvas.InkBox(), (RECT{2, 1, 4, 3}));

    ASSERT_TRUE(RestoreDC(dc, 1)); // back to before the clip
    EXPECT_EQ(SetTextColor(dc, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, 0), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetPolyFillMode(dc, ALTERNATE), ALTERNATE);
    EXPECT_TRUE(PatBlt(dc, 0, 0, 8, 4, BLACKNESS));
    EXPECT_EQ(canvas.InkBox(), (RECT{0, 0, 8, 4}));

    // Levels that are not there.
    EXPECT_FALSE(RestoreDC(dc, 1));
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(SetPolyFillMode(dc, 0), 0);
    EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(IntersectClipRect(nullptr, 0, 0, 1, 1), ERROR);
}

} // namespace gdidc_test
