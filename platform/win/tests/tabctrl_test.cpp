// The tab control: items, the current tab with and without notifications, tab rectangles, the
// display area, clicks and keys with the parent's refusal, and the painted row.
#include "gxwin.h"
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabctrl_test {

std::vector<UINT> g_codes;
std::vector<int> g_selAtNote; // TCM_GETCURSEL when each notification came
LRESULT g_refuse = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        g_codes.push_back(header->code);
        g_selAtNote.push_back(TabCtrl_GetCurSel(header->hwndFrom));
        return header->code == TCN_SELCHANGING ? g_refuse : 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class TabCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TabCtrlTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "TabCtrlTestParent", "", WS_POPUP | WS_VISIBLE, 20, 20, 320, 240, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
        m_tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 10, 10, 280, 200, m_parent,
                                reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        ASSERT_NE(m_tab, nullptr);
        g_codes.clear();
        g_selAtNote.clear();
        g_refuse = 0;
    }
    void TearDown() override {
        DestroyWindow(m_parent);
        gx::PumpMessages();
    }
    int Insert(int at, const char* text, LPARAM param = 0) {
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<char*>(text);
        item.lParam = param;
        return TabCtrl_InsertItem(m_tab, at, &item);
    }
    std::string Text(int index) {
        char buffer[32] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        return SendMessageA(m_tab, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item)) ? buffer : "<none>";
    }
    RECT ItemRect(int index) {
        RECT r{};
        EXPECT_TRUE(TabCtrl_GetItemRect(m_tab, index, &r));
        return r;
    }
    POINT ScreenCentre(int index) {
        const RECT r = ItemRect(index);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(m_tab, &p);
        return p;
    }
    void Click(POINT screen) {
        gx::MouseDown(gx::MouseButton::Left, screen);
        gx::MouseUp(gx::MouseButton::Left, screen);
        gx::PumpMessages();
    }

    HWND m_parent = nullptr;
    HWND m_tab = nullptr;
};

TEST_F(TabCtrlTest, ItemsAndTheCurrentTab) {
    EXPECT_EQ(TabCtrl_GetItemCount(m_tab), 0);
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), -1);
    EXPECT_EQ(Insert(0, "Caption", 11), 0);
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 0); // the first tab becomes the current one
    EXPECT_EQ(Insert(5, "Box", 12), 1);     // past the end: appended
    EXPECT_EQ(Insert(0, "Title", 13), 0);   // before the current tab: it keeps its tab
    EXPECT_EQ(TabCtrl_GetItemCount(m_tab), 3);
    EXPECT_EQ(Text(0) + "," + Text(1) + "," + Text(2), "Title,Caption,Box");
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 1);
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(SendMessageA(m_tab, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 12);
    EXPECT_EQ(Text(3), "<none>");

    // SETCURSEL answers the previous tab and tells the parent nothing; out of range it fails.
    EXPECT_EQ(TabCtrl_SetCurSel(m_tab, 2), 1);
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 2);
    EXPECT_EQ(TabCtrl_SetCurSel(m_tab, 3), -1);
    EXPECT_EQ(TabCtrl_SetCurSel(m_tab, -1), -1);
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 2);
    gx::PumpMessages();
    EXPECT_TRUE(g_codes.empty());

    EXPECT_TRUE(SendMessageA(m_tab, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 1);
    EXPECT_TRUE(SendMessageA(m_tab, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), -1); // the current tab went
    EXPECT_TRUE(SendMessageA(m_tab, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(TabCtrl_GetItemCount(m_tab), 0);
}

TEST_F(TabCtrlTest, RectanglesAndTheDisplayArea) {
    Insert(0, "A");
    Insert(1, "A much longer text");
    const RECT a = ItemRect(0), b = ItemRect(1);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.bottom, b.bottom);
    EXPECT_EQ(a.right, b.left); // side by side
    EXPECT_GT(b.right - b.left, a.right - a.left);
    EXPECT_GT(a.top, 0);
    RECT none{};
    EXPECT_FALSE(TabCtrl_GetItemRect(m_tab, 2, &none));

    // The display area lies below the tabs, inside the control; TRUE turns it back.
    RECT client{};
    GetClientRect(m_tab, &client);
    RECT display = client;
    TabCtrl_AdjustRect(m_tab, FALSE, &display);
    EXPECT_GE(display.top, a.bottom);
    EXPECT_GT(display.left, client.left);
    EXPECT_LT(display.right, client.right);
    EXPECT_LT(display.bottom, client.bottom);
    TabCtrl_AdjustRect(m_tab, TRUE, &display);
    EXPECT_EQ(display.left, client.left);
    EXPECT_EQ(display.top, client.top);
    EXPECT_EQ(display.right, client.right);
    EXPECT_EQ(display.bottom, client.bottom);
}

TEST_F(TabCtrlTest, ClicksAskTheParentFirst) {
    Insert(0, "Caption");
    Insert(1, "Box");
    Insert(2, "Lines");
    Click(ScreenCentre(1));
    const std::vector<UINT> both{TCN_SELCHANGING, TCN_SELCHANGE};
    EXPECT_EQ(g_codes, both);
    EXPECT_EQ(g_selAtNote, (std::vector<int>{0, 1})); // asked before, told after
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 1);
    EXPECT_EQ(GetFocus(), m_tab);

    // A click on the current tab, or beside the tabs, tells nothing.
    g_codes.clear();
    Click(ScreenCentre(1));
    const RECT last = ItemRect(2);
    POINT beside{last.right + 20, (last.top + last.bottom) / 2};
    ClientToScreen(m_tab, &beside);
    Click(beside);
    EXPECT_TRUE(g_codes.empty());

    // A refusal keeps the current tab and tells no change.
    g_refuse = TRUE;
    Click(ScreenCentre(2));
    EXPECT_EQ(g_codes, (std::vector<UINT>{TCN_SELCHANGING}));
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 1);

    // The arrow keys move through the tabs the same way.
    g_refuse = 0;
    g_codes.clear();
    SendMessageA(m_tab, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 2);
    SendMessageA(m_tab, WM_KEYDOWN, VK_RIGHT, 0); // past the last: nothing
    SendMessageA(m_tab, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(TabCtrl_GetCurSel(m_tab), 1);
    EXPECT_EQ(g_codes.size(), 4u);
}

TEST_F(TabCtrlTest, PaintsTheTabsWithTheCurrentOneRaised) {
    Insert(0, "Caption");
    Insert(1, "Box");
    TabCtrl_SetCurSel(m_tab, 1);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(m_tab);
    ASSERT_NE(shot, nullptr);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    auto at = [&](int x, int y) {
        const BYTE* p =
            static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    const COLORREF white = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    const RECT a = ItemRect(0), b = ItemRect(1);
    // The other tab's top edge lies on its rectangle; the current one's 2 pixels higher.
    EXPECT_EQ(at((a.left + a.right) / 2, a.top), white);
    EXPECT_EQ(at((b.left + b.right) / 2, b.top - 2), white);
    EXPECT_EQ(at((a.left + a.right) / 2, a.top - 2), face);
    // The panel's top line runs under the other tab and is broken under the current one.
    EXPECT_EQ(at((a.left + a.right) / 2, a.bottom), white);
    EXPECT_EQ(at((b.left + b.right) / 2, b.bottom), face);
    // Each tab's text shows: dark pixels inside its rectangle.
    auto darkIn = [&](const RECT& r) {
        int n = 0;
        for (int y = r.top + 2; y < r.bottom - 1; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x)
                if (GetRValue(at(x, y)) < 80) ++n;
        return n;
    };
    EXPECT_GT(darkIn(a), 10);
    EXPECT_GT(darkIn(b), 10);
    DeleteObject(shot);
}

} // namespace tabctrl_test
