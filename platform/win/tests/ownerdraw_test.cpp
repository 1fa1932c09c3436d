// Owner-drawn buttons: WM_DRAWITEM to the parent for painting, pressing, releasing, focus and the
// disabled state, the click on release over the button; BM_SETSTYLE and the dialog's DM_SETDEFID.
#include "gxwin.h"
#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

namespace ownerdraw_test {

struct Drawn {
    UINT type, id, action, state;
    bool operator==(const Drawn&) const = default;
};
std::vector<Drawn> g_drawn;
std::vector<WPARAM> g_commands;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        g_drawn.push_back({dis->CtlType, dis->CtlID, dis->itemAction, dis->itemState});
        HBRUSH brush = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(255, 0, 0));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    if (message == WM_COMMAND) g_commands.push_back(wParam);
    return DefDlgProcA(window, message, wParam, lParam);
}

class OwnerDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "OwnerDrawTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "OwnerDrawTestParent", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        m_button = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 40, 30, m_parent,
                                   reinterpret_cast<HMENU>(21), nullptr, nullptr);
        ASSERT_NE(m_button, nullptr);
        gx::PumpMessages();
        g_drawn.clear();
        g_commands.clear();
    }
    void TearDown() override {
        DestroyWindow(m_parent);
        gx::PumpMessages();
    }
    POINT Screen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(m_button, &p);
        return p;
    }
    HWND m_parent = nullptr, m_button = nullptr;
};

TEST_F(OwnerDrawTest, TheParentDrawsEveryFace) {
    InvalidateRect(m_button, nullptr, TRUE);
    gx::PumpMessages();
    ASSERT_EQ(g_drawn.size(), 1u);
    EXPECT_EQ(g_drawn[0], (Drawn{ODT_BUTTON, 21, ODA_DRAWENTIRE, 0}));
    HBITMAP shot = gx::WindowSnapshot(m_button);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - 5) * ds.dsBm.bmWidthBytes + 5 * 3;
    EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(255, 0, 0));
    DeleteObject(shot);

    // Pressed with the mouse: the focus first, then the pressed state; released over it: a click.
    g_drawn.clear();
    gx::MouseDown(gx::MouseButton::Left, Screen(5, 5));
    gx::PumpMessages();
    const std::vector<Drawn> pressed{{ODT_BUTTON, 21, ODA_FOCUS, ODS_FOCUS},
                                     {ODT_BUTTON, 21, ODA_SELECT, ODS_FOCUS | ODS_SELECTED}};
    EXPECT_EQ(g_drawn, pressed);
    EXPECT_EQ(SendMessageA(m_button, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
    g_drawn.clear();
    gx::MouseUp(gx::MouseButton::Left, Screen(5, 5));
    gx::PumpMessages();
    EXPECT_EQ(g_drawn, (std::vector<Drawn>{{ODT_BUTTON, 21, ODA_SELECT, ODS_FOCUS}}));
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{MAKEWPARAM(21, BN_CLICKED)}));

    // Released outside: no click.
    g_commands.clear();
    gx::MouseDown(gx::MouseButton::Left, Screen(5, 5));
    gx::MouseMove(Screen(100, 5), MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, Screen(100, 5));
    gx::PumpMessages();
    EXPECT_TRUE(g_commands.empty());

    // BM_SETSTATE presses without a click; the focus leaving is drawn; disabled shows in the state.
    g_drawn.clear();
    SendMessageA(m_button, BM_SETSTATE, TRUE, 0);
    SetFocus(m_parent);
    EnableWindow(m_button, FALSE);
    gx::PumpMessages();
    ASSERT_GE(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn[0], (Drawn{ODT_BUTTON, 21, ODA_SELECT, ODS_FOCUS | ODS_SELECTED}));
    EXPECT_EQ(g_drawn[1], (Drawn{ODT_BUTTON, 21, ODA_FOCUS, ODS_SELECTED}));
    EXPECT_EQ(g_drawn.back(), (Drawn{ODT_BUTTON, 21, ODA_DRAWENTIRE, ODS_SELECTED | ODS_DISABLED}));
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(OwnerDrawTest, DefaultButtonsAndStyles) {
    HWND ok = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 60, 10, 40, 20, m_parent,
                              reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
    HWND other = CreateWindowExA(0, "Button", "Other", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 110, 10, 40, 20,
                                 m_parent, reinterpret_cast<HMENU>(22), nullptr, nullptr);
    auto type = [](HWND b) { return GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(SendMessageA(m_parent, DM_GETDEFID, 0, 0), 0);
    EXPECT_TRUE(SendMessageA(m_parent, DM_SETDEFID, 22, 0));
    EXPECT_EQ(SendMessageA(m_parent, DM_GETDEFID, 0, 0), MAKELONG(22, DC_HASDEFID));
    EXPECT_EQ(type(ok), BS_PUSHBUTTON);
    EXPECT_EQ(type(other), BS_DEFPUSHBUTTON);
    // The owner-drawn button stays owner-drawn when it takes the default style or gives it back.
    SendMessageA(m_parent, DM_SETDEFID, 21, 0);
    EXPECT_EQ(type(other), BS_PUSHBUTTON);
    SendMessageA(m_button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(type(m_button), BS_OWNERDRAW);
    SendMessageA(other, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    EXPECT_EQ(type(other), BS_DEFPUSHBUTTON);
}

} // namespace ownerdraw_test
