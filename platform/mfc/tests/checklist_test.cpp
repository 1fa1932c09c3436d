// The check list box: check states kept beside the items, toggled by a click on the box.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<WPARAM> g_checkChanges;
LRESULT CALLBACK CheckParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && HIWORD(wp) == CLBN_CHKCHANGE) g_checkChanges.push_back(wp);
    return DefWindowProcA(w, m, wp, lp);
}

} // namespace

TEST(CheckListBox, ChecksFollowItemsAndAClickOnTheBoxToggles) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CheckParentProc;
    wc.lpszClassName = "CheckListParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "CheckListParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                                150, 150, parent, reinterpret_cast<HMENU>(1021), nullptr, nullptr);
    CCheckListBox box;
    ASSERT_TRUE(box.SubclassWindow(list));
    EXPECT_EQ(box.GetCheckStyle(), UINT(BS_AUTOCHECKBOX));
    box.AddString("one");
    box.AddString("three");
    box.InsertString(1, "two");
    box.SetCheck(2, 1);
    EXPECT_EQ(box.GetCheck(2), 1);
    EXPECT_EQ(box.GetCheck(1), 0);
    box.DeleteString(0);
    EXPECT_EQ(box.GetCheck(1), 1); // "three" moved up with its check
    g_checkChanges.clear();
    RECT r;
    box.GetItemRect(0, &r);
    box.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(r.left + 5, r.top + 3));
    EXPECT_EQ(box.GetCheck(0), 1);
    ASSERT_EQ(g_checkChanges.size(), 1u);
    EXPECT_EQ(LOWORD(g_checkChanges[0]), 1021);
    EXPECT_EQ(box.GetCurSel(), 0); // the click on the box selects the item too
    // Space toggles the selected item's check.
    box.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(box.GetCheck(0), 0);
    EXPECT_EQ(g_checkChanges.size(), 2u);
    box.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(box.GetCheck(0), 1);
    g_checkChanges.clear();
    // A click on the text selects and leaves the check alone.
    box.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(r.left + 60, r.top + 3));
    EXPECT_EQ(box.GetCheck(0), 1);
    EXPECT_TRUE(g_checkChanges.empty());
    box.ResetContent();
    EXPECT_EQ(box.GetCheck(0), 0);
    box.UnsubclassWindow();
    DestroyWindow(parent);
    UnregisterClassA("CheckListParent", nullptr);
}
