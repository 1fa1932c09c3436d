// Owner-drawn variable combo boxes (each item measured as it comes, its own height kept, the dropped
// list's entries drawn by the owner) and the caret of a multiple-selection list box.
#include "gxwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ownervariable_test {

std::vector<std::string> g_log;

// The owner measures item i as 10 + 5 i pixels high and logs what it is asked.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        g_log.push_back("measure:" + std::to_string(int(mis->itemID)) + "/" + std::to_string(mis->itemData));
        if (int(mis->itemID) >= 0) mis->itemHeight = 10 + 5 * mis->itemID;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        g_log.push_back("draw:" + std::to_string(int(dis->itemID)) + "/" +
                        std::to_string(dis->rcItem.bottom - dis->rcItem.top));
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class OwnerVariableTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "GxVariableOwner";
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "GxVariableOwner", "", WS_OVERLAPPED, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(owner_);
        g_log.clear();
    }
    void TearDown() override {
        DestroyWindow(owner_);
        UnregisterClassA("GxVariableOwner", nullptr);
    }
    HWND owner_ = nullptr;
};

TEST_F(OwnerVariableTest, VariableComboMeasuresEachItem) {
    HWND combo = CreateWindowExA(0, "ComboBox", "",
                                 WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, 0, 0,
                                 120, 200, owner_, reinterpret_cast<HMENU>(9), nullptr, nullptr);
    ASSERT_TRUE(combo);
    EXPECT_EQ(g_log, (std::vector<std::string>{"measure:-1/0", "measure:0/0"})); // at creation
    g_log.clear();
    for (const char* text : {"a", "b", "c"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(g_log, (std::vector<std::string>{"measure:0/0", "measure:1/0", "measure:2/0"}));
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 10);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 2, 0), 20);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 3, 0), CB_ERR);
    // An item inserted before the others is measured at its index; the others keep their heights.
    SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first"));
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0), 10);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 3, 0), 20);
    EXPECT_EQ(SendMessageA(combo, CB_SETITEMHEIGHT, 1, 33), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETITEMHEIGHT, 1, 0), 33);
    // The dropped list is as high as its entries, and the owner draws each of them.
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    RECT dropped{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const LRESULT field = SendMessageA(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0);
    EXPECT_EQ(dropped.bottom - dropped.top, field + 10 + 33 + 15 + 20 + 2);
    g_log.clear();
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageA(combo, WM_PAINT, 0, 0);
    std::vector<std::string> drawn;
    for (const std::string& line : g_log)
        if (line.rfind("draw:", 0) == 0) drawn.push_back(line);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "draw:1/33"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "draw:3/20"), drawn.end());
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // The text of a list with strings is the selected item's.
    char text[16] = "";
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_STREQ(text, "b");
}

TEST_F(OwnerVariableTest, CaretOfAMultipleSelectionList) {
    HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | LBS_MULTIPLESEL | LBS_NOTIFY, 0, 0, 100, 100, owner_,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
    for (const char* text : {"1", "2", "3", "4"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), -1);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    EXPECT_EQ(SendMessageA(list, LB_SETCARETINDEX, 2, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 0, 0), 1); // the selection stays
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_SETCARETINDEX, 4, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 2);
    // Space toggles the caret's item.
    SetFocus(list);
    SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETSEL, 2, 0), 1);

    HWND single = CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 100, 100, owner_, reinterpret_cast<HMENU>(6),
                                  nullptr, nullptr);
    SendMessageA(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(SendMessageA(single, LB_GETCARETINDEX, 0, 0), LB_ERR);
    SendMessageA(single, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageA(single, LB_GETCARETINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(single, LB_SETCARETINDEX, 0, 0), LB_ERR);
}

} // namespace ownervariable_test
