// The owner-drawn list box: item heights and rectangles from the top index, the parent asked to
// measure and draw the items, its scroll ranges, and its client area printed into a device context.
#include "gdicanvas.h"

#include <string>
#include <vector>

namespace ownerlist_test {

std::vector<std::string> g_parent;
UINT g_measuredHeight = 0;

LRESULT CALLBACK ParentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        g_parent.push_back("measure:" + std::to_string(mis->itemID));
        mis->itemHeight = g_measuredHeight + mis->itemID;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        g_parent.push_back("draw:" + std::to_string(dis->itemID) + "@" + std::to_string(dis->rcItem.top) +
                           "-" + std::to_string(dis->rcItem.bottom) +
                           (dis->itemAction == ODA_DRAWENTIRE ? "" : "?"));
        HBRUSH brush = CreateSolidBrush(RGB(10 * dis->itemID, 0, 0));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

class OwnerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_parent.clear();
        g_measuredHeight = 10;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "GxListParent";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "GxListParent", "p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                                  nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        UnregisterClassA("GxListParent", nullptr);
    }
    HWND List(DWORD style, int height) {
        return CreateWindowExA(0, "ListBox", "", WS_CHILD | style, 5, 5, 60, height, parent_,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(7)), nullptr, nullptr);
    }
    HWND parent_ = nullptr;
};

TEST_F(OwnerListTest, FixedItemsPlacedFromTheTopIndexAndPrintedByTheParent) {
    HWND list = List(LBS_OWNERDRAWFIXED, 50);
    for (int i = 0; i < 6; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, i);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 16);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(19, 0)), 0);
    EXPECT_EQ(SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(0, 0)), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 3, 0), 19);
    RECT r{};
    EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 0);
    EXPECT_EQ(r, (RECT{0, 38, 60, 57}));
    EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 2, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 2);
    SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, (RECT{0, -19, 60, 0}));
    EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&r)), LB_ERR);

    gditest::Canvas c(60, 50, RGB(1, 2, 3));
    g_parent.clear();
    SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(c.dc()), PRF_CLIENT);
    // Items 2, 3 and 4 reach into the 50 pixels; the parent draws each whole.
    EXPECT_EQ(g_parent, (std::vector<std::string>{"draw:2@0-19", "draw:3@19-38", "draw:4@38-57"}));
    EXPECT_EQ(c.At(0, 0), RGB(20, 0, 0));
    EXPECT_EQ(c.At(0, 49), RGB(40, 0, 0));

    // Scroll ranges: vertical over the items, horizontal over the extent beyond the client width.
    int lo = -1, hi = -1;
    ASSERT_TRUE(GetScrollRange(list, SB_VERT, &lo, &hi));
    EXPECT_EQ(hi, 5);
    SendMessageA(list, LB_SETHORIZONTALEXTENT, 100, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 100);
    GetScrollRange(list, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 40);
    EXPECT_EQ(SetScrollPos(list, SB_HORZ, 90, TRUE), 0);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 40); // clamped into the range
    SendMessageA(list, LB_DELETESTRING, 5, 0);
    SendMessageA(list, LB_DELETESTRING, 4, 0);
    SendMessageA(list, LB_DELETESTRING, 3, 0);
    SendMessageA(list, LB_DELETESTRING, 2, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1); // the top index stays on an item
    GetScrollRange(list, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 1);
}

TEST_F(OwnerListTest, VariableItemsAskTheParentForEachHeight) {
    HWND list = List(LBS_OWNERDRAWVARIABLE, 80);
    for (int i = 0; i < 3; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, 100 + i);
    EXPECT_EQ(g_parent, (std::vector<std::string>{"measure:0", "measure:1", "measure:2"}));
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 2, 0), 12);
    SendMessageA(list, LB_SETITEMHEIGHT, 1, MAKELPARAM(30, 0));
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), 10);
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r, (RECT{0, 40, 60, 52}));
    // A click lands on the item under it, whatever the heights.
    SendMessageA(list, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 45));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
}

} // namespace ownerlist_test
