// An owner-drawn colour swatch as a colour-choosing button makes it: drawn through DrawItem with 3D
// frames and a fill, repainted at once with RedrawWindow, its screen rectangle handed to a picker
// window through a registered message, and the colour dialog owned by the button as the fallback.
#include <afxdlgs.h>
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>
#include <windowpixels.h>

#include <vector>

namespace swatchbutton_test {

// Tests a button that draws its own colour and asks for a new one when pressed. The press sends
// this registered message to a picker window, with pointers to the colour and to the button's
// screen rectangle; PickerProc answers from the g_picker globals. If the picker declines, the
// colour dialog is asked instead. A changed or confirmed colour is posted to the parent as a
// command, which CHost records. The main test drives this with simulated mouse input and checks
// pixels, commands and the dialog log.
const UINT g_pickMessage = RegisterWindowMessageA("GX_SWATCH_PICK");

class CSwatch : public CButton {
public:
    COLORREF m_clr = RGB(255, 0, 0);
    HWND m_hPicker = nullptr;
    int m_draws = 0;
    std::vector<UINT> m_states;

    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ++m_draws;
        m_states.push_back(dis->itemState & ODS_SELECTED);
        CDC* dc = CDC::FromHandle(dis->hDC);
        CRect r(dis->rcItem);
        dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
        const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
        // Draw3dRect takes the top-left colour first and the bottom-right second; swapping them
        // when pressed makes the frame look sunken.
        dc->Draw3dRect(&r, GetSysColor(pressed ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT),
                       GetSysColor(pressed ? COLOR_3DHILIGHT : COLOR_3DDKSHADOW));
        r.DeflateRect(3, 3);
        dc->Draw3dRect(&r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DHILIGHT));
        // The 3 + 1 pixels taken off leave the fill starting at pixel 4: outer frame at 0, button
        // face at 1 and 2, inner frame at 3.
        r.DeflateRect(1, 1);
        dc->FillSolidRect(&r, m_clr);
    }

protected:
    // The base class handler is not called, so the button's own click handling does not start from
    // this press and the parent hears only the command posted below.
    void OnLButtonDown(UINT, CPoint) {
        RedrawWindow();
        // The first entry carries the current colour to the picker and the chosen one back.
        // SendMessage returns only after the picker has answered, so pointers to these locals stay
        // valid throughout.
        COLORREF asked[2] = {m_clr, 0};
        RECT screen{};
        GetWindowRect(&screen);
        const RECT* where[2] = {&screen, nullptr};
        const LRESULT handled = m_hPicker ? ::SendMessageA(m_hPicker, g_pickMessage, reinterpret_cast<WPARAM>(asked),
                                                           reinterpret_cast<LPARAM>(where))
                                          : 0;
        // A nonzero answer means the picker dealt with the request, even if the colour stayed the
        // same; in that case there is neither a command nor a dialog.
        if (handled) {
            if (asked[0] != m_clr) {
                m_clr = asked[0];
                Invalidate(TRUE);
                // The command is posted, not sent, so it reaches the parent only when messages are
                // next pumped, after this handler has finished.
                GetParent()->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), 0);
            }
        } else {
            CColorDialog dialog(m_clr, CC_FULLOPEN | CC_SOLIDCOLOR, this);
            if (dialog.DoModal() == IDOK) {
                m_clr = dialog.GetColor();
                Invalidate(TRUE);
                GetParent()->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), 0);
            }
        }
        // Invalidate only marks the area; this paints the new colour before the handler returns.
        RedrawWindow();
    }
    DECLARE_MESSAGE_MAP()
};

// OnLButtonDown is not virtual, so it is this map entry that routes the mouse message to it.
BEGIN_MESSAGE_MAP(CSwatch, CButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

std::vector<RECT> g_pickerRects;
COLORREF g_pickerAnswer = 0;
LRESULT g_pickerResult = 0;

LRESULT CALLBACK PickerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == g_pickMessage) {
        // The parameter points to an array of pointers, hence the double dereference. The
        // rectangle is copied because it lives on the button's stack.
        g_pickerRects.push_back(**reinterpret_cast<const RECT* const*>(lp));
        if (g_pickerResult) *reinterpret_cast<COLORREF*>(wp) = g_pickerAnswer;
        return g_pickerResult;
    }
    return DefWindowProcA(w, m, wp, lp);
}

class CHost : public CWnd {
public:
    std::vector<int> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

TEST(SwatchButton, DrawnAtOnceAskedOfThePickerElseTheColourDialog) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PickerProc;
    wc.lpszClassName = "GxSwatchPicker";
    RegisterClassA(&wc);
    HWND picker = CreateWindowExA(0, "GxSwatchPicker", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CHost host;
    ASSERT_TRUE(host.CreateEx(0, "#32770", "host", WS_POPUP | WS_VISIBLE, RECT{50, 40, 250, 140}, nullptr, 0));
    HWND item = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 40, 24, host.m_hWnd,
                                reinterpret_cast<HMENU>(2021), nullptr, nullptr);
    CSwatch swatch;
    // The plain button window is attached to the object, so its mouse messages pass through the
    // message map, and the owner-draw request sent to the host comes back to CSwatch::DrawItem.
    ASSERT_TRUE(swatch.SubclassWindow(item));
    swatch.m_hPicker = picker;
    gx::PumpMessages();
    // Frame, inner frame, fill: the swatch's colour inside 4 pixels of frames.
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{20, 12}), RGB(255, 0, 0));
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{0, 0}), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{39, 23}), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{3, 3}), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{2, 2}), GetSysColor(COLOR_BTNFACE));

    // RedrawWindow paints before it returns.
    swatch.m_draws = 0;
    swatch.RedrawWindow();
    EXPECT_EQ(swatch.m_draws, 1);
    // Pressed (BM_SETSTATE), the frame sinks.
    swatch.SetState(TRUE);
    EXPECT_EQ(swatch.m_states.back(), static_cast<UINT>(ODS_SELECTED));
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{0, 0}), GetSysColor(COLOR_3DDKSHADOW));
    swatch.SetState(FALSE);

    // The picker answers a new colour: one command, no dialog; the rectangle is the button's on screen.
    gx::ClearColorDialogLog();
    g_pickerResult = 1;
    g_pickerAnswer = RGB(0, 0, 255);
    POINT at{20, 12};
    // Simulated mouse input takes screen coordinates: host at (50, 40), button at (10, 10) and
    // point (20, 12) add up to (80, 62).
    ClientToScreen(item, &at);
    gx::MouseDown(gx::MouseButton::Left, at);
    gx::MouseUp(gx::MouseButton::Left, at);
    gx::PumpMessages();
    EXPECT_EQ(swatch.m_clr, RGB(0, 0, 255));
    EXPECT_EQ(host.commands, (std::vector<int>{2021}));
    ASSERT_EQ(g_pickerRects.size(), 1U);
    RECT window{};
    GetWindowRect(item, &window);
    EXPECT_EQ(g_pickerRects[0].left, window.left);
    EXPECT_EQ(g_pickerRects[0].bottom, window.bottom);
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{20, 12}), RGB(0, 0, 255));
    // The same colour back: nothing.
    gx::MouseDown(gx::MouseButton::Left, at);
    gx::MouseUp(gx::MouseButton::Left, at);
    gx::PumpMessages();
    // The picker still answers blue, which the swatch now holds, so the command count stays at 1.
    EXPECT_EQ(host.commands.size(), 1U);
    // The picker declines: the colour dialog, owned by the button, from the current colour.
    g_pickerResult = 0;
    // The responder supplies the colour at once, so DoModal returns IDOK without waiting for a
    // user.
    gx::SetColorDialogResponder([](const gx::ColorDialogRequest&) { return std::optional<COLORREF>(RGB(0, 128, 0)); });
    gx::MouseDown(gx::MouseButton::Left, at);
    gx::MouseUp(gx::MouseButton::Left, at);
    gx::PumpMessages();
    const auto log = gx::ColorDialogLog();
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].request.owner, item);
    EXPECT_EQ(log[0].request.initial, RGB(0, 0, 255));
    // CC_RGBINIT is not among the flags CSwatch passes; CColorDialog adds it for the initial
    // colour.
    EXPECT_EQ(log[0].request.flags, DWORD(CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR));
    EXPECT_EQ(swatch.m_clr, RGB(0, 128, 0));
    EXPECT_EQ(host.commands, (std::vector<int>{2021, 2021}));
    EXPECT_EQ(gxtest::WindowPixel(item, POINT{20, 12}), RGB(0, 128, 0));

    gx::SetColorDialogResponder(nullptr);
    gx::ClearColorDialogLog();
    // The object lets go of the window before the host destroys it. Likewise the picker window
    // goes before its class, which cannot be unregistered while a window of it exists.
    swatch.UnsubclassWindow();
    host.DestroyWindow();
    DestroyWindow(picker);
    UnregisterClassA("GxSwatchPicker", nullptr);
    CWnd::DeleteTempMap();
}

TEST(SwatchButton, RectanglesGrowAndShrink) {
    RECT r{10, 20, 30, 40};
    // Each amount applies to both sides, and a negative one shrinks: x goes from 10..30 to 8..32,
    // y from 20..40 to 23..37.
    EXPECT_TRUE(InflateRect(&r, 2, -3));
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 23);
    EXPECT_EQ(r.right, 32);
    EXPECT_EQ(r.bottom, 37);
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    CRect c(r);
    c.DeflateRect(3, 1);
    // 24 - 2 * 3 = 18 wide and, below, 14 - 2 * 1 = 12 high.
    EXPECT_EQ(c.Width(), 18);
    EXPECT_EQ(c.Height(), 12);
    c.InflateRect(1, 1);
    EXPECT_EQ(c.left, 10);
}

} // namespace swatchbutton_test
