// Static and up-down controls made by their objects: the up-down's buddy, range and position.
#include <afxcmn.h>
#include <afxwin.h>

#include <gtest/gtest.h>

namespace mfc_staticspin_test {

TEST(StaticSpinTest, StaticAndUpDownWithBuddy) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Static", "", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
    CStatic label;
    ASSERT_TRUE(label.Create("Preview", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 20}, &parent, 201));
    CString text;
    label.GetWindowText(text);
    EXPECT_STREQ(text, "Preview");
    EXPECT_EQ(label.GetDlgCtrlID(), 201);

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 60, 50}, &parent, 206));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, RECT{60, 30, 76, 50}, &parent, 207));
    spin.SetBuddy(&edit);
    EXPECT_EQ(spin.GetBuddy()->m_hWnd, edit.m_hWnd);
    spin.SetRange32(0, 359);
    int low = -1, high = -1;
    spin.GetRange32(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 359);
    EXPECT_EQ(spin.SetPos32(400), 0); // the previous position; the new one is held to the range
    EXPECT_EQ(spin.GetPos32(), 359);
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "359");
    parent.DestroyWindow();
}

} // namespace mfc_staticspin_test
