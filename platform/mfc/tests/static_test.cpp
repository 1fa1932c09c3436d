// CStatic made by Create: SetBitmap shows a bitmap in a picture static and answers the previous one.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

namespace static_mfc_test {

TEST(Static, SetBitmapAnswersThePreviousOne) {
    HWND frame = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CStatic picture;
    ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, RECT{0, 0, 40, 40}, CWnd::FromHandle(frame), 5));
    HBITMAP first = CreateCompatibleBitmap(nullptr, 4, 4), second = CreateCompatibleBitmap(nullptr, 2, 2);
    EXPECT_EQ(picture.GetBitmap(), nullptr);
    EXPECT_EQ(picture.SetBitmap(first), nullptr);
    EXPECT_EQ(picture.SetBitmap(second), first);
    EXPECT_EQ(picture.GetBitmap(), second);
    picture.DestroyWindow();
    DestroyWindow(frame);
    CWnd::DeleteTempMap();
    DeleteObject(first);
    DeleteObject(second);
}

} // namespace static_mfc_test
