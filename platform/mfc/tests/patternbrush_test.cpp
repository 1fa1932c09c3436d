// A pattern brush made from a CBitmap, and a message map entry of a registered message number.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

namespace patternbrush_test {

// Tests a pattern brush built from a monochrome bitmap and the dispatch of a message whose number
// is only known at run time. The brush test paints into a 32-bit bitmap and reads single pixels
// back through PixelOf. The message test sends kPing to a CReceiver, whose map leads to OnPing,
// and then sends another registered number that must not arrive.
const UINT kPing = RegisterWindowMessageA("PatternBrushTestPing");

class CReceiver : public CWnd {
public:
    WPARAM seen = 0;

protected:
    LRESULT OnPing(WPARAM w, LPARAM l) {
        seen = w;
        return l + 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReceiver, CWnd)
ON_REGISTERED_MESSAGE(kPing, &CReceiver::OnPing)
END_MESSAGE_MAP()

// The pixel at (x, y) of a device-dependent bitmap (rows top to bottom).
COLORREF PixelOf(CBitmap& bitmap, int x, int y) {
    DIBSECTION ds{};
    if (!gx::FlushBitmap(static_cast<HBITMAP>(bitmap.m_hObject), &ds)) return CLR_INVALID;
    // Rows are bmWidthBytes apart and pixels bmBitsPixel / 8 bytes, so at 32 bits pixel (1, 0)
    // starts at byte 4. Depths below 8 bits would give a step of 0, so they do not work here.
    const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + y * ds.dsBm.bmWidthBytes + x * (ds.dsBm.bmBitsPixel / 8);
    // The bytes lie in the order blue, green, red, hence the reversed indexes.
    return RGB(p[2], p[1], p[0]);
}

TEST(CBrushPattern, MonochromeBitmapFillsInTheContextColours) {
    CBitmap bits;
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    ASSERT_TRUE(bits.CreateBitmap(8, 8, 1, 1, rows));
    CBrush brush;
    EXPECT_FALSE(brush.CreatePatternBrush(nullptr));
    ASSERT_TRUE(brush.CreatePatternBrush(&bits));
    EXPECT_FALSE(brush.CreatePatternBrush(&bits)); // one brush at a time

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap target;
    ASSERT_TRUE(target.CreateBitmap(4, 4, 1, 32, nullptr));
    CBitmap* oldBitmap = dc.SelectObject(&target);
    dc.SetTextColor(RGB(255, 0, 0));
    dc.SetBkColor(RGB(0, 0, 255));
    CBrush* oldBrush = dc.SelectObject(&brush);
    EXPECT_TRUE(dc.PatBlt(0, 0, 4, 4, PATCOPY));
    // The old objects go back in before the pixels are read, so neither brush nor target is still
    // selected when it is destroyed.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldBitmap);
    // Bits of 0 take the text colour and bits of 1 the background colour. Row 0 (0x55) starts 0,
    // 1, giving red then blue; row 1 (0xAA) starts with 1, giving blue.
    EXPECT_EQ(PixelOf(target, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(target, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(target, 0, 1), RGB(0, 0, 255));
}

TEST(CBrushPattern, RegisteredMessageReachesItsEntry) {
    // Registered messages are numbered from 0xC000 up; a failed registration would give 0.
    ASSERT_GE(kPing, 0xC000u);
    CReceiver receiver;
    ASSERT_TRUE(receiver.CreateEx(0, "#32770", "r", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(receiver.SendMessage(kPing, 7, 41), 42);
    EXPECT_EQ(receiver.seen, 7u);
    // Another registered number does not reach it.
    const UINT other = RegisterWindowMessageA("PatternBrushTestOther");
    // Cleared so that the 7 left by the first message cannot hide the result.
    receiver.seen = 0;
    receiver.SendMessage(other, 9, 0);
    EXPECT_EQ(receiver.seen, 0u);
    receiver.DestroyWindow();
    CWnd::DeleteTempMap();
}

} // namespace patternbrush_test
