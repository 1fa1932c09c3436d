// The list view's check boxes (LVS_EX_CHECKBOXES) under the mouse and the space bar, with the
// parent's say through LVN_ITEMCHANGING, their painting, full-row selection and the report view's
// sideways scrolling and geometry.
#include "gxwin.h"

#include <commctrl.h>

#include <gtest/gtest.h>
#include <windowpixels.h>

#include <string>
#include <vector>

namespace listviewcheck_test {

struct Note {
    UINT code;
    int item;
    UINT oldState, newState;
};
std::vector<Note> g_notes;
LRESULT g_changingAnswer = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (nm->hdr.code == UINT(LVN_ITEMCHANGING) || nm->hdr.code == UINT(LVN_ITEMCHANGED)) {
            g_notes.push_back({nm->hdr.code, nm->iItem, nm->uOldState, nm->uNewState});
            return nm->hdr.code == UINT(LVN_ITEMCHANGING) ? g_changingAnswer : 0;
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int kWidths[] = {80, 90, 70};

class ListViewCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "GxListViewCheckHost";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "GxListViewCheckHost", "host", WS_POPUP | WS_VISIBLE, 30, 20, 200, 120, nullptr,
                                 nullptr, nullptr, nullptr);
        list_ = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 200, 120,
                                frame_, reinterpret_cast<HMENU>(1003), nullptr, nullptr);
        ASSERT_NE(list_, nullptr);
        for (int c = 0; c < 3; ++c) {
            std::string title = "c" + std::to_string(c);
            LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, kWidths[c], title.data(), 0, 0, 0, 0};
            SendMessageA(list_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
        }
        Insert(0, "before"); // made before the boxes: it gets one too
        ListView_SetExtendedListViewStyleEx(list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                                            LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        for (int i = 1; i < 8; ++i)
            Insert(i, "row" + std::to_string(i));
        g_notes.clear();
        g_changingAnswer = 0;
        gx::PumpMessages();
    }
    void TearDown() override {
        DestroyWindow(frame_);
        gx::PumpMessages();
        UnregisterClassA("GxListViewCheckHost", nullptr);
    }
    void Insert(int at, std::string text) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        item.pszText = text.data();
        SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    RECT ItemRect(int i) const {
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessageA(list_, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void Click(POINT client) {
        ClientToScreen(list_, &client);
        gx::MouseDown(gx::MouseButton::Left, client);
        gx::MouseUp(gx::MouseButton::Left, client);
        gx::PumpMessages();
    }
    POINT Box(int i) const {
        const RECT r = ItemRect(i);
        return POINT{r.left + 8, (r.top + r.bottom) / 2};
    }
    UINT Check(int i) const { return ListView_GetCheckState(list_, i); }
    int Focused() const {
        return static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    }
    HWND frame_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(ListViewCheckTest, BoxesToggleByClickAndSpaceWithTheParentAskedFirst) {
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Check(i), 0U) << i;
    EXPECT_NE(SendMessageA(list_, LVM_GETIMAGELIST, LVSIL_STATE, 0), 0);

    // A click on the box ticks it and leaves the selection alone.
    Click(Box(2));
    EXPECT_EQ(Check(2), 1U);
    EXPECT_EQ(SendMessageA(list_, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    ASSERT_EQ(g_notes.size(), 2U);
    EXPECT_EQ(g_notes[0].code, UINT(LVN_ITEMCHANGING));
    EXPECT_EQ(g_notes[1].code, UINT(LVN_ITEMCHANGED));
    for (const Note& n : g_notes) {
        EXPECT_EQ(n.item, 2);
        EXPECT_EQ(n.oldState & LVIS_STATEIMAGEMASK, UINT(INDEXTOSTATEIMAGEMASK(1)));
        EXPECT_EQ(n.newState & LVIS_STATEIMAGEMASK, UINT(INDEXTOSTATEIMAGEMASK(2)));
    }

    // A click on the row's text selects it and keeps the box.
    g_notes.clear();
    Click(POINT{kWidths[0] + 20, Box(2).y});
    EXPECT_EQ(Focused(), 2);
    EXPECT_EQ(Check(2), 1U);
    for (const Note& n : g_notes)
        EXPECT_EQ(n.code, UINT(LVN_ITEMCHANGED)); // selection changes are only told

    // The space bar toggles the focused row's box.
    SetFocus(list_);
    gx::PressKey(VK_SPACE);
    gx::PumpMessages();
    EXPECT_EQ(Check(2), 0U);
    gx::PressKey(VK_SPACE);
    gx::PumpMessages();
    EXPECT_EQ(Check(2), 1U);

    // A parent that refuses the change keeps the box as it is; nothing is told.
    // (Row 4 lies under the horizontal bar of the list's wide columns until it is scrolled into view.)
    SendMessageA(list_, LVM_ENSUREVISIBLE, 4, FALSE);
    g_notes.clear();
    g_changingAnswer = TRUE;
    Click(Box(4));
    EXPECT_EQ(Check(4), 0U);
    ASSERT_EQ(g_notes.size(), 1U);
    EXPECT_EQ(g_notes[0].code, UINT(LVN_ITEMCHANGING));

    // Set by program: the same two notifications.
    g_changingAnswer = 0;
    g_notes.clear();
    ListView_SetCheckState(list_, 5, TRUE);
    EXPECT_EQ(Check(5), 1U);
    EXPECT_EQ(g_notes.size(), 2U);
}

TEST_F(ListViewCheckTest, BoxesAndTheFullRowArePainted) {
    Click(Box(1));
    Click(POINT{kWidths[0] + kWidths[1] + 5, Box(3).y}); // the third column selects the row
    EXPECT_EQ(Focused(), 3);
    SetFocus(list_);
    gx::PumpMessages();
    // The ticked box has black inside its white face, the empty one none.
    auto tickPixels = [&](int row) {
        const RECT r = ItemRect(row);
        int black = 0;
        for (int y = r.top + 4; y < r.top + 12; ++y)
            for (int x = r.left + 6; x < r.left + 13; ++x)
                black += gxtest::WindowPixel(list_, POINT{x, y}) == RGB(0, 0, 0);
        return black;
    };
    EXPECT_GT(tickPixels(1), 5);
    EXPECT_EQ(tickPixels(2), 0);
    EXPECT_EQ(gxtest::WindowPixel(list_, POINT{ItemRect(2).left + 8, ItemRect(2).top + 8}), RGB(255, 255, 255));
    // Full-row selection: the highlight reaches into the last column.
    EXPECT_EQ(gxtest::WindowPixel(list_, POINT{kWidths[0] + kWidths[1] + 8, ItemRect(3).top + 1}), GetSysColor(COLOR_HIGHLIGHT));
    const std::string out = ::testing::TempDir() + "/gx_listview_checks.png";
    HBITMAP shot = gx::WindowSnapshot(list_);
    EXPECT_TRUE(gx::SavePng(shot, out));
    DeleteObject(shot);
}

TEST_F(ListViewCheckTest, GeometryAndSidewaysScrolling) {
    EXPECT_EQ(SendMessageA(list_, LVM_GETCOLUMNWIDTH, 1, 0), kWidths[1]);
    const RECT row0 = ItemRect(0), row1 = ItemRect(1);
    const int rowHeight = row1.top - row0.top;
    EXPECT_EQ(row0.left, 0);
    EXPECT_EQ(row0.right, kWidths[0] + kWidths[1] + kWidths[2]);
    EXPECT_EQ(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0), 0);
    // The columns (240 pixels) are wider than the list: the window's horizontal bar has taken 16
    // pixels of the client area's height, and its range is the columns' width, its page the client's.
    RECT client{};
    GetClientRect(list_, &client);
    EXPECT_EQ(client.bottom, 120 - 16);
    SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list_, SB_HORZ, &bar));
    EXPECT_EQ(bar.nMax, kWidths[0] + kWidths[1] + kWidths[2] - 1);
    EXPECT_EQ(static_cast<int>(bar.nPage), client.right);
    const int page = static_cast<int>(SendMessageA(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_EQ(page, (client.bottom - row0.top) / rowHeight);
    // A row cut by the bottom edge counts as shown when partly visible is enough.
    const int cut = page;
    ASSERT_LT(ItemRect(cut).top, client.bottom);
    EXPECT_TRUE(SendMessageA(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(cut), TRUE));
    EXPECT_EQ(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0), 0);
    EXPECT_TRUE(SendMessageA(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(cut), FALSE));
    EXPECT_EQ(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0), 1);
    EXPECT_TRUE(SendMessageA(list_, LVM_SCROLL, 0, -rowHeight));
    EXPECT_EQ(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0), 0);

    // dx moves the columns left, held to what there is to see.
    const int total = kWidths[0] + kWidths[1] + kWidths[2];
    EXPECT_TRUE(SendMessageA(list_, LVM_SCROLL, 50, 0));
    EXPECT_EQ(ItemRect(0).left, -50);
    RECT sub{LVIR_BOUNDS, 2, 0, 0};
    sub.top = 2;
    sub.left = LVIR_BOUNDS;
    SendMessageA(list_, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub));
    EXPECT_EQ(sub.left, kWidths[0] + kWidths[1] - 50);
    LVHITTESTINFO hit{POINT{kWidths[0] + kWidths[1] - 50 + 5, (row0.top + row0.bottom) / 2}, 0, -1, 0};
    EXPECT_EQ(SendMessageA(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.iSubItem, 2);
    EXPECT_TRUE(SendMessageA(list_, LVM_SCROLL, 1000, 0));
    // The rows do not fit: the window's vertical bar has taken 16 pixels of the client area.
    RECT outer{};
    GetWindowRect(list_, &outer);
    EXPECT_EQ(client.right, outer.right - outer.left - 16);
    EXPECT_EQ(ItemRect(0).left, -(total - static_cast<int>(client.right)));
    EXPECT_TRUE(SendMessageA(list_, LVM_SCROLL, static_cast<WPARAM>(-5000), 0));
    EXPECT_EQ(ItemRect(0).left, 0);
    // The bar's requests move the columns as LVM_SCROLL does, and the bar follows.
    struct Request {
        int code;
        int left;
    } requests[] = {{SB_PAGERIGHT, -(total - static_cast<int>(client.right))}, {SB_LEFT, 0}, {SB_LINERIGHT, -1},
                    {SB_RIGHT, -(total - static_cast<int>(client.right))}, {SB_LINELEFT, 0}};
    for (const Request& r : requests) {
        SendMessageA(list_, WM_HSCROLL, static_cast<WPARAM>(r.code), 0);
        if (r.left == -1) {
            EXPECT_LT(ItemRect(0).left, 0) << r.code;
            continue;
        }
        if (r.code == SB_LINELEFT) {
            EXPECT_GT(ItemRect(0).left, -(total - static_cast<int>(client.right))) << r.code;
            continue;
        }
        EXPECT_EQ(ItemRect(0).left, r.left) << r.code;
        ASSERT_TRUE(GetScrollInfo(list_, SB_HORZ, &bar));
        EXPECT_EQ(bar.nPos, -r.left) << r.code;
    }
}

// Columns that fit beside the vertical bar (eight rows never fit 120 pixels) leave no horizontal bar;
// a pixel less and the bar comes, at the bottom of the window.
TEST_F(ListViewCheckTest, AHorizontalBarComesAndGoesWithTheColumnsWidth) {
    struct Case {
        int width;
        bool bar;
    } cases[] = {{300, false}, {256, false}, {255, true}, {100, true}, {256, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        MoveWindow(list_, 0, 0, c.width, 120, TRUE);
        gx::PumpMessages();
        RECT client{};
        GetClientRect(list_, &client);
        EXPECT_EQ(client.right, c.width - 16);
        EXPECT_EQ(client.bottom, c.bar ? 120 - 16 : 120);
        // The bar's face lies under the client area, across its width.
        if (c.bar) {
            EXPECT_NE(gxtest::WindowPixel(frame_, POINT{c.width / 2, 120 - 8}), GetSysColor(COLOR_WINDOW));
        }
        SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        GetScrollInfo(list_, SB_HORZ, &bar);
        EXPECT_EQ(bar.nMax - bar.nMin + 1 > static_cast<int>(bar.nPage), c.bar);
    }
}

} // namespace listviewcheck_test
