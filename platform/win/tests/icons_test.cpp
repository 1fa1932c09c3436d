// Icons from a module's ICON resources: the size chosen, their drawing, picture buttons that show
// them, and the multi-line edits of the same test dialog.
#include "gxwin.h"

#include <commctrl.h>

#include <gtest/gtest.h>
#include <dibcanvas.h>
#include <windowpixels.h>

#include <string>
#include <vector>

namespace icons_test {

std::vector<std::pair<int, int>> g_commands; // (id, code) of WM_COMMAND

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

HINSTANCE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&DialogProc));
}

// A canvas of the test support filled with one colour.
class Canvas : public gxtest::DibCanvas {
public:
    Canvas(int w, int h, COLORREF fill) : DibCanvas(w, h) {
        HBRUSH brush = CreateSolidBrush(fill);
        const RECT all{0, 0, w, h};
        FillRect(dc(), &all, brush);
        DeleteObject(brush);
    }
};

constexpr COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);
constexpr COLORREF kGrey = RGB(1, 2, 3);

TEST(Icons, TheGroupsImageNearestInSizeIsLoaded) {
    const struct {
        LPCSTR name;
        int cx, cy;
        LONG size; // of the image chosen
    } cases[] = {
        {MAKEINTRESOURCEA(2005), 32, 32, 32}, {MAKEINTRESOURCEA(2005), 48, 48, 48}, {"IDI_SQUARES", 16, 16, 16},
        {"IDI_SQUARES", 40, 40, 32},          {"IDI_SQUARES", 44, 44, 48},          {"IDI_SQUARES", 0, 0, 32},
        {"IDI_SQUARES", 100, 100, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cx);
        HICON icon = static_cast<HICON>(LoadImageA(Self(), c.name, IMAGE_ICON, c.cx, c.cy, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr);
        SIZE size{};
        EXPECT_TRUE(gx::IconSize(icon, &size));
        EXPECT_EQ(size.cx, c.size);
        EXPECT_EQ(size.cy, c.size);
        EXPECT_TRUE(DestroyIcon(icon));
        EXPECT_FALSE(DestroyIcon(icon));
        EXPECT_FALSE(gx::IconSize(icon, &size));
    }
    HICON standard = LoadIconA(Self(), MAKEINTRESOURCEA(2005));
    SIZE size{};
    ASSERT_TRUE(gx::IconSize(standard, &size));
    EXPECT_EQ(size.cx, 32);
    DestroyIcon(standard);
    // Missing names; the system icons, one handle each, never freed.
    EXPECT_EQ(LoadImageA(Self(), MAKEINTRESOURCEA(2099), IMAGE_ICON, 32, 32, 0), nullptr);
    EXPECT_EQ(LoadIconA(Self(), "NOPE"), nullptr);
    HICON app = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), app);
    EXPECT_TRUE(DestroyIcon(app));
    EXPECT_TRUE(gx::IconSize(app, &size));
    // Other image types go their own ways.
    EXPECT_EQ(LoadImageA(Self(), "IDI_SQUARES", 7, 0, 0, 0), nullptr);
}

TEST(Icons, DrawingKeepsTheTransparentBorderAndStretches) {
    // The 32-pixel image: a blue square, a white pixel at its top-left, a transparent one-pixel border.
    HICON icon = static_cast<HICON>(LoadImageA(Self(), "IDI_SQUARES", IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr);
    {
        Canvas c(80, 80, kGrey);
        EXPECT_TRUE(DrawIconEx(c.dc(), 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(c.At(4, 4), kGrey);   // the transparent border
        EXPECT_EQ(c.At(35, 20), kGrey);
        EXPECT_EQ(c.At(5, 5), RGB(255, 255, 255));
        EXPECT_EQ(c.At(20, 20), kBlue);
        EXPECT_EQ(c.At(36, 36), kGrey); // beyond the icon
    }
    {
        // Twice the size: every source pixel covers two by two.
        Canvas c(80, 80, kGrey);
        EXPECT_TRUE(DrawIconEx(c.dc(), 10, 10, icon, 64, 64, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(c.At(11, 11), kGrey);
        EXPECT_EQ(c.At(12, 12), RGB(255, 255, 255));
        EXPECT_EQ(c.At(13, 13), RGB(255, 255, 255));
        EXPECT_EQ(c.At(14, 14), kBlue);
        EXPECT_EQ(c.At(71, 71), kBlue);
        EXPECT_EQ(c.At(72, 72), kGrey); // the stretched border
    }
    {
        // The mask alone; the image with its border as stored (black); a flicker brush below.
        Canvas c(40, 40, kGrey);
        EXPECT_TRUE(DrawIconEx(c.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_MASK));
        EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255));
        EXPECT_EQ(c.At(10, 10), RGB(0, 0, 0));
        EXPECT_TRUE(DrawIconEx(c.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_IMAGE));
        EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
        HBRUSH green = CreateSolidBrush(kGreen);
        EXPECT_TRUE(DrawIconEx(c.dc(), 0, 0, icon, 0, 0, 0, green, DI_NORMAL));
        EXPECT_EQ(c.At(0, 0), kGreen);
        EXPECT_EQ(c.At(10, 10), kBlue);
        DeleteObject(green);
        EXPECT_TRUE(DrawIcon(c.dc(), 0, 0, icon));
    }
    // The 16-pixel image has 24-bit colours: green.
    HICON small = static_cast<HICON>(LoadImageA(Self(), "IDI_SQUARES", IMAGE_ICON, 16, 16, 0));
    Canvas c(20, 20, kGrey);
    EXPECT_TRUE(DrawIconEx(c.dc(), 0, 0, small, 16, 16, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.At(8, 8), kGreen);
    EXPECT_EQ(c.At(0, 0), kGrey);
    EXPECT_FALSE(DrawIconEx(c.dc(), 0, 0, nullptr, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
    DestroyIcon(small);
    DestroyIcon(icon);
}

class IconDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gx::PumpMessages();
        g_commands.clear();
        HRSRC found = FindResourceA(Self(), "IDD_ICON_TEST", RT_DIALOG);
        ASSERT_NE(found, nullptr);
        dialog_ = CreateDialogIndirectParamA(Self(), static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(Self(), found))),
                                             nullptr, DialogProc, 0);
        ASSERT_NE(dialog_, nullptr);
        ShowWindow(dialog_, SW_SHOW);
        SetActiveWindow(dialog_);
        gx::PumpMessages();
    }
    void TearDown() override {
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
        gx::PumpMessages();
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    std::string Text(int id) const {
        char buffer[256] = "";
        GetWindowTextA(Item(id), buffer, sizeof buffer);
        return buffer;
    }
    HWND dialog_ = nullptr;
};

TEST_F(IconDialogTest, PushLikeIconButtonsShowTheirIconAndSinkWhenChecked) {
    HICON big = static_cast<HICON>(LoadImageA(Self(), "IDI_SQUARES", IMAGE_ICON, 16, 16, 0));
    EXPECT_EQ(SendMessageA(Item(700), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(big)), 0);
    EXPECT_EQ(SendMessageA(Item(700), BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(SendMessageA(Item(700), BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    gx::PumpMessages();
    RECT client{};
    GetClientRect(Item(700), &client);
    const POINT centre{client.right / 2, client.bottom / 2};
    const int left = (client.right - 16) / 2, top = (client.bottom - 16) / 2;
    EXPECT_EQ(gxtest::WindowPixel(Item(700), centre), kGreen);
    EXPECT_EQ(gxtest::WindowPixel(Item(700), POINT{left + 1, top + 1}), RGB(255, 255, 255)); // the white mark
    // Checked, the face sinks and the icon moves a pixel down and right.
    gx::ClickDlgItem(dialog_, 700);
    gx::PumpMessages();
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 700), BST_CHECKED);
    EXPECT_EQ(gxtest::WindowPixel(Item(700), POINT{left + 2, top + 2}), RGB(255, 255, 255));
    EXPECT_NE(gxtest::WindowPixel(Item(700), POINT{left + 1, top + 1}), RGB(255, 255, 255));
    // The other button of the group takes the check; the first rises again.
    gx::ClickDlgItem(dialog_, 701);
    gx::PumpMessages();
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 700), BST_UNCHECKED);
    EXPECT_EQ(gxtest::WindowPixel(Item(700), POINT{left + 1, top + 1}), RGB(255, 255, 255));
    // A new image answers the old one.
    EXPECT_EQ(SendMessageA(Item(700), BM_SETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(big));
    DestroyIcon(big);
}

TEST_F(IconDialogTest, MultiLineEditsTakeEnterWhenTheyWantReturns) {
    SetFocus(Item(702));
    gx::TypeText("ab");
    gx::PressKey(VK_RETURN);
    gx::TypeText("cd");
    gx::PumpMessages();
    EXPECT_EQ(Text(702), "ab\r\ncd");
    EXPECT_TRUE(IsWindow(dialog_));
    EXPECT_EQ(SendMessageA(Item(702), EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(Item(702), EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessageA(Item(702), EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 4);
    EXPECT_EQ(SendMessageA(Item(702), EM_LINEFROMCHAR, 5, 0), 1);
    EXPECT_EQ(SendMessageA(Item(702), EM_LINELENGTH, 0, 0), 2);
    EXPECT_EQ(SendMessageA(Item(702), EM_LINEINDEX, 2, 0), -1);
    // Up keeps the column; Backspace at a line's start takes the whole line break.
    gx::PressKey(VK_UP);
    gx::TypeText("X");
    gx::PumpMessages();
    EXPECT_EQ(Text(702), "abX\r\ncd");
    gx::PressKey(VK_DOWN);
    gx::PressKey(VK_HOME);
    gx::PressKey(VK_BACK);
    gx::PumpMessages();
    EXPECT_EQ(Text(702), "abXcd");
    EXPECT_EQ(SendMessageA(Item(702), EM_GETLINECOUNT, 0, 0), 1);

    // The lines are painted one below the other.
    SetWindowTextA(Item(702), "W\r\nW");
    gx::PumpMessages();
    // Pixels the glyphs' stems cover (nearly) whole.
    auto dark = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 2; x < 20; ++x) {
                const COLORREF p = gxtest::WindowPixel(Item(702), POINT{x, y});
                n += GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 64;
            }
        return n;
    };
    HDC dc = GetDC(Item(702));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(Item(702), WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(Item(702), dc);
    EXPECT_GT(dark(2, 2 + tm.tmHeight), 0);
    EXPECT_GT(dark(2 + tm.tmHeight, 2 + 2 * tm.tmHeight), 0);

    // With auto-scrolling the caret's line stays in view as lines are typed.
    SetWindowTextA(Item(702), "");
    SetFocus(Item(702));
    for (int i = 0; i < 8; ++i)
        gx::PressKey(VK_RETURN);
    gx::PumpMessages();
    EXPECT_EQ(SendMessageA(Item(702), EM_GETLINECOUNT, 0, 0), 9);
    EXPECT_GT(SendMessageA(Item(702), EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // Without ES_WANTRETURN, Enter presses the default button.
    g_commands.clear();
    SetFocus(Item(703));
    gx::TypeText("x");
    gx::PressKey(VK_RETURN);
    gx::PumpMessages();
    EXPECT_FALSE(g_commands.empty());
    EXPECT_EQ(g_commands.back().first, IDOK);
}

} // namespace icons_test
