// Picture statics: STM_SETIMAGE / STM_GETIMAGE, the bitmap painted at the corner or centred, and the
// background from the parent's WM_CTLCOLORSTATIC brush (the null brush leaves the parent's pixels).
#include "gxwin.h"
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>

namespace staticbitmap_test {

// The brush ParentProc gives as its answer. The test sets it before each repaint, and null stands
// for a parent that gives no answer.
HBRUSH g_answer = nullptr;

// Gives the same answer for both child controls, since it looks at neither wParam nor lParam.
// Other messages go to the default procedure, which erases the parent with its class brush.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(g_answer);
    return DefWindowProcA(window, message, wParam, lParam);
}

// A w x h bitmap of one colour.
HBITMAP Solid(int w, int h, COLORREF c) {
    // The positive height makes the bitmap bottom-up: row 0 in memory is the lowest line of the
    // picture.
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(bits, nullptr);
    // DIB rows are padded to a multiple of 4 bytes. For w = 8 this gives (24 + 3) & ~3 = 24, for w
    // = 4 it gives 12.
    const int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = static_cast<BYTE*>(bits) + y * stride + x * 3;
            // 24-bit DIB pixels are stored blue, green, red, the reverse of the order in the RGB
            // macro.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return b;
}

// Reads one pixel with y counted from the top, while the rows lie bottom-up: in a shot 30 high, y
// = 0 reads row 29. The bitmap must have 24 bits per pixel, and x and y must lie inside it, as
// nothing checks them.
COLORREF At(HBITMAP shot, int x, int y) {
    DIBSECTION ds{};
    EXPECT_TRUE(gx::FlushBitmap(shot, &ds));
    const BYTE* p =
        static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
    return RGB(p[2], p[1], p[0]);
}

TEST(StaticBitmap, ImageMessagesPaintingAndTheParentsBrush) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "StaticBitmapParent";
    // Green marks pixels that the parent itself painted, so it differs from the face colour, the
    // yellow brush and the picture.
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    wc.hbrBackground = green;
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "StaticBitmapParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    // At 40 x 30 the control is larger than the 8 x 6 picture, which leaves background to look at
    // around it.
    HWND corner = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, 40, 30, parent,
                                  reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND centred = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 60, 10, 40,
                                   30, parent, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    ASSERT_NE(corner, nullptr);
    HBITMAP red = Solid(8, 6, RGB(255, 0, 0)), blue = Solid(4, 4, RGB(0, 0, 255));
    EXPECT_EQ(SendMessageA(corner, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_EQ(SendMessageA(corner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)), 0);
    // STM_SETIMAGE returns the picture it replaces, so the first call gave 0 and this one gives
    // red.
    EXPECT_EQ(SendMessageA(corner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(blue)),
              reinterpret_cast<LRESULT>(red));
    EXPECT_EQ(SendMessageA(corner, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(blue));
    SendMessageA(corner, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red));
    SendMessageA(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red));

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Case {
        HBRUSH answer;
        COLORREF background;
    };
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    const Case cases[] = {
        {nullptr, face},                                                 // no answer: the face
        {yellow, RGB(255, 255, 0)},                                      // the parent's brush
        {static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), RGB(0, 160, 0)}, // the parent's own pixels
    };
    for (const Case& c : cases) {
        g_answer = c.answer;
        // The answer is read only while painting, so the new one has to be in place before this.
        // TRUE erases the parent too, which gives the null brush case fresh green pixels to show.
        InvalidateRect(parent, nullptr, TRUE);
        gx::PumpMessages();
        HBITMAP shot = gx::WindowSnapshot(corner);
        EXPECT_EQ(At(shot, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(At(shot, 7, 5), RGB(255, 0, 0));
        // The picture covers x 0 to 7 and y 0 to 5 at the corner, so (8, 5) is the first pixel
        // past its right edge.
        EXPECT_EQ(At(shot, 8, 5), c.background);
        EXPECT_EQ(At(shot, 30, 20), c.background);
        DeleteObject(shot);
        shot = gx::WindowSnapshot(centred);
        EXPECT_EQ(At(shot, 0, 0), c.background);
        EXPECT_EQ(At(shot, 16, 12), RGB(255, 0, 0)); // (40 - 8) / 2, (30 - 6) / 2
        // The last picture pixel when centred: 16 + 8 - 1 = 23 and 12 + 6 - 1 = 17.
        EXPECT_EQ(At(shot, 23, 17), RGB(255, 0, 0));
        EXPECT_EQ(At(shot, 24, 17), c.background);
        DeleteObject(shot);
    }
    DestroyWindow(parent);
    gx::PumpMessages();
    // The bitmaps stay the caller's.
    BITMAP info{};
    // Both controls are gone by now, so a successful query shows that their destruction did not
    // delete the picture.
    EXPECT_TRUE(GetObjectA(red, sizeof info, &info));
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(yellow);
    DeleteObject(green);
}

} // namespace staticbitmap_test
