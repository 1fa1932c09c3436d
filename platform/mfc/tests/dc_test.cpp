// Device contexts of the class library: a window painting itself through CPaintDC with pens and
// brushes, CClientDC at the client origin, memory contexts with compatible bitmaps, and the objects
// SelectObject hands back.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dc_test {

class CPainted : public CWnd {
public:
    int paints = 0;
    int erases = 0;

protected:
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        CBrush blue(RGB(0, 0, 255));
        CPen red(PS_SOLID, 1, RGB(255, 0, 0));
        RECT client{};
        GetClientRect(&client);
        dc.FillRect(&client, &blue);
        CPen* old = dc.SelectObject(&red);
        dc.MoveTo(0, 0);
        dc.LineTo(client.right, 0);
        dc.SelectObject(old);
    }
    BOOL OnEraseBkgnd(CDC*) {
        ++erases;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPainted, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// The pixel of a window's snapshot.
COLORREF PixelOf(HWND window, int x, int y) {
    HBITMAP shot = gx::WindowSnapshot(window);
    DIBSECTION ds{};
    gx::FlushBitmap(shot, &ds);
    const auto* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                    static_cast<size_t>(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + static_cast<size_t>(x) * 3;
    const COLORREF color = RGB(p[2], p[1], p[0]);
    DeleteObject(shot);
    return color;
}

TEST(CDCTest, PaintAndClientContextsDrawOnTheWindow) {
    gx::PumpMessages();
    CPainted window;
    ASSERT_TRUE(window.CreateEx(0, "#32770", "w", WS_POPUP | WS_VISIBLE, RECT{0, 0, 6, 4}, nullptr, 0));
    EXPECT_GE(gx::PumpMessages(), 1);
    EXPECT_EQ(window.paints, 1);
    EXPECT_EQ(window.erases, 1);
    EXPECT_EQ(PixelOf(window, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(window, 5, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(window, 3, 2), RGB(0, 0, 255));
    {
        CClientDC dc(&window);
        ASSERT_NE(dc.GetSafeHdc(), nullptr);
        dc.FillSolidRect(1, 1, 2, 2, RGB(0, 255, 0));
        EXPECT_EQ(dc.GetNearestColor(RGB(1, 2, 3)), RGB(1, 2, 3));
    }
    EXPECT_EQ(PixelOf(window, 2, 2), RGB(0, 255, 0));
    EXPECT_EQ(PixelOf(window, 3, 3), RGB(0, 0, 255));
    // An invalidated part paints again at once with UpdateWindow.
    RECT part{0, 0, 2, 2};
    window.InvalidateRect(&part, FALSE);
    window.UpdateWindow();
    EXPECT_EQ(window.paints, 2);
    EXPECT_EQ(window.erases, 1);
    EXPECT_EQ(PixelOf(window, 1, 1), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(window, 2, 2), RGB(0, 255, 0)); // outside the update area
    window.DestroyWindow();
    CWnd::DeleteTempMap();
}

TEST(CDCTest, MemoryContextsOwnWhatTheyMakeAndHandBackTheSelection) {
    CDC screen;
    ASSERT_TRUE(screen.CreateDC("DISPLAY", nullptr, nullptr, nullptr));
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    EXPECT_FALSE(memory.CreateCompatibleDC(&screen)); // one context per object
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 8, 2));
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    CBitmap* previous = memory.SelectObject(&bitmap);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->GetObjectType(), static_cast<UINT>(OBJ_BITMAP)); // the stock one-pixel bitmap
    CGdiObject* pen = memory.SelectStockObject(WHITE_PEN);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->m_hObject, GetStockObject(BLACK_PEN));
    memory.SetROP2(R2_NOTXORPEN);
    memory.MoveTo(0, 1);
    memory.LineTo(8, 1);
    memory.SelectObject(previous);
    // The bitmap's rows: a not-xor white line over black pixels leaves them black; row 0 untouched.
    std::vector<BYTE> rows(static_cast<size_t>(8 * 4 * 2));
    EXPECT_EQ(bitmap.GetBitmapBits(static_cast<DWORD>(rows.size()), rows.data()), rows.size());
    EXPECT_EQ(rows, std::vector<BYTE>(rows.size(), 0));
    HDC kept = memory.GetSafeHdc();
    EXPECT_TRUE(memory.DeleteDC());
    EXPECT_EQ(GetObjectType(kept), 0u);
    // An attached context is not the object's to delete.
    HDC other = CreateCompatibleDC(nullptr);
    {
        CDC attached;
        ASSERT_TRUE(attached.Attach(other));
        EXPECT_FALSE(attached.DeleteDC());
    }
    CSize size = CDC::FromHandle(other)->GetTextExtent("ab", 2);
    EXPECT_GT(size.cx, 0);
    EXPECT_TRUE(DeleteDC(other));
    CWnd::DeleteTempMap();
}

} // namespace dc_test
