// The list control: a list view bound to its object, made or taken from a dialog, and its calls.
#include <afxcmn.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listctrl_test {

const char kAnchor = 0; // places the test's resources


// Gives a test a visible report-style list view, control id 1010, that fills a 200 by 120 popup
// host. The list is created through its object, while the host is a plain window attached to a
// CWnd.
class ListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MfcListHost";
        RegisterClassA(&wc);
        host_.Attach(CreateWindowExA(0, "MfcListHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr,
                                     nullptr, nullptr, nullptr));
        ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 200, 120}, &host_, 1010));
    }
    // The order matters: the list goes before its parent, and the window class can be unregistered
    // only once its windows are gone. Detaching the host first leaves host_ without a handle to a
    // destroyed window. The temporary wrappers made during the test are dropped last.
    void TearDown() override {
        list_.DestroyWindow();
        ::DestroyWindow(host_.Detach());
        UnregisterClassA("MfcListHost", nullptr);
        CWnd::DeleteTempMap();
    }
    CWnd host_;
    CListCtrl list_;
};

TEST_F(ListCtrlTest, ViewsStylesColoursAndImageLists) {
    EXPECT_EQ(CWnd::FromHandlePermanent(list_.m_hWnd), &list_);
    EXPECT_EQ(list_.GetDlgCtrlID(), 1010);
    EXPECT_EQ(list_.GetView(), static_cast<DWORD>(LV_VIEW_DETAILS));
    // As a palette switches: the style loses the view and label-editing bits and becomes another view.
    EXPECT_TRUE(list_.ModifyStyle(LVS_TYPEMASK | LVS_EDITLABELS, LVS_SMALLICON));
    // The view is a number in the masked bits and not a set of flags. Adding LVS_SMALLICON (2)
    // without clearing LVS_REPORT (1) would give 3, which is LVS_LIST.
    EXPECT_EQ(list_.GetView(), static_cast<DWORD>(LV_VIEW_SMALLICON));
    EXPECT_EQ(list_.SetView(LV_VIEW_ICON), 1);
    // SetView changes the style bits as well, so both ways of asking for the view agree.
    EXPECT_EQ(list_.GetStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_ICON));

    EXPECT_EQ(list_.SetExtendedStyle(LVS_EX_GRIDLINES), 0u);
    // The return value is the previous set. The new value replaces the old one whole, so the grid
    // lines are gone in the next check.
    EXPECT_EQ(list_.SetExtendedStyle(LVS_EX_FULLROWSELECT), static_cast<DWORD>(LVS_EX_GRIDLINES));
    EXPECT_EQ(list_.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_FULLROWSELECT));

    EXPECT_TRUE(list_.SetBkColor(RGB(1, 2, 3)));
    EXPECT_EQ(list_.GetBkColor(), RGB(1, 2, 3));
    EXPECT_TRUE(list_.SetTextColor(RGB(4, 5, 6)));
    EXPECT_EQ(list_.GetTextColor(), RGB(4, 5, 6));

    CImageList small, other;
    ASSERT_TRUE(small.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 7));
    ASSERT_TRUE(other.Create(16, 16, ILC_COLOR24, 1, 1));
    EXPECT_EQ(list_.SetImageList(&small, LVSIL_SMALL), nullptr);
    ASSERT_NE(list_.GetImageList(LVSIL_SMALL), nullptr);
    // Handles are compared, since the returned object need not be the one that was passed in.
    EXPECT_EQ(list_.GetImageList(LVSIL_SMALL)->m_hImageList, small.m_hImageList);
    EXPECT_EQ(list_.GetImageList(LVSIL_NORMAL), nullptr);
    CImageList* previous = list_.SetImageList(&other, LVSIL_SMALL);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->m_hImageList, small.m_hImageList);
    // The control would destroy `other` with its window; the test takes it back first.
    list_.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListCtrlTest, ItemsColumnsAndTheSelection) {
    EXPECT_EQ(list_.InsertColumn(0, "Name", LVCFMT_LEFT, 90), 0);
    EXPECT_EQ(list_.InsertColumn(1, "Size", LVCFMT_RIGHT), 1); // no width given
    EXPECT_EQ(list_.GetColumnWidth(0), 90);
    EXPECT_EQ(list_.GetColumnWidth(1), 0);
    EXPECT_TRUE(list_.SetColumnWidth(1, 40));
    // The mask selects which fields GetColumn fills in.
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_SUBITEM;
    ASSERT_TRUE(list_.GetColumn(1, &column));
    EXPECT_EQ(column.fmt, LVCFMT_RIGHT);
    EXPECT_EQ(column.iSubItem, 1);

    const char* names[] = {"alpha", "beta", "gamma", "delta"};
    // Text, sub-item and data are all derived from the index, so a value read back identifies its
    // row: row 3 shows "30" and row 1 carries 101.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list_.InsertItem(i, names[i]), i);
        EXPECT_TRUE(list_.SetItemText(i, 1, std::to_string(i * 10).c_str()));
        EXPECT_TRUE(list_.SetItemData(i, static_cast<DWORD_PTR>(100 + i)));
    }
    EXPECT_EQ(list_.GetItemCount(), 4);
    EXPECT_EQ(std::string(list_.GetItemText(2, 0)), "gamma");
    EXPECT_EQ(std::string(list_.GetItemText(3, 1)), "30");
    EXPECT_EQ(list_.GetItemData(1), 101u);
    // Long enough to show that GetItemText does not cut the text at a short fixed buffer.
    const std::string longText(600, 'x');
    EXPECT_TRUE(list_.SetItemText(0, 1, longText.c_str()));
    EXPECT_EQ(std::string(list_.GetItemText(0, 1)), longText);

    // The last argument is the mask of bits to change; bits outside it keep their state.
    list_.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list_.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list_.GetSelectedCount(), 2u);
    std::vector<int> selected;
    // GetNextSelectedItem returns the row at pos and advances pos, which becomes null after the
    // last selected row.
    for (POSITION pos = list_.GetFirstSelectedItemPosition(); pos;)
        selected.push_back(list_.GetNextSelectedItem(pos));
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
    EXPECT_EQ(list_.GetNextItem(-1, LVNI_FOCUSED), 3);
    EXPECT_EQ(list_.GetItemState(3, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
    list_.SetItemState(-1, 0, LVIS_SELECTED); // every item
    EXPECT_EQ(list_.GetFirstSelectedItemPosition(), nullptr);

    // The call returns the previous mark, and -1 means there was none. Deleting row 0 then shifts
    // the mark from 2 to 1 along with its item.
    EXPECT_EQ(list_.SetSelectionMark(2), -1);
    EXPECT_TRUE(list_.DeleteItem(0));
    EXPECT_EQ(list_.GetSelectionMark(), 1);
    EXPECT_EQ(std::string(list_.GetItemText(0, 0)), "beta");

    RECT row{};
    ASSERT_TRUE(list_.GetItemRect(0, &row, LVIR_BOUNDS));
    // The row is as wide as its columns together, 90 + 40.
    EXPECT_EQ(row.right - row.left, 130);
    UINT flags = 0;
    EXPECT_EQ(list_.HitTest(POINT{60, (row.top + row.bottom) / 2}, &flags), 0);
    EXPECT_EQ(flags, static_cast<UINT>(LVHT_ONITEMLABEL));
    // x = 190 lies to the right of the 130 pixels that the columns cover, so no row is hit.
    EXPECT_EQ(list_.HitTest(POINT{190, 110}, &flags), -1);
    EXPECT_EQ(flags, static_cast<UINT>(LVHT_NOWHERE));
    EXPECT_GT(list_.GetStringWidth("beta"), 0);
    EXPECT_TRUE(list_.DeleteAllItems());
    EXPECT_EQ(list_.GetItemCount(), 0);
    EXPECT_TRUE(list_.DeleteColumn(1));
    EXPECT_FALSE(list_.GetColumn(1, &column));
}

} // namespace listctrl_test

namespace listctrl_test {

TEST(ListCtrlSubclass, ADialogsListViewTakenByItsObject) {
    // The dialog template is looked up in the module that contains kAnchor, so the resource handle
    // has to be set before Create.
    HINSTANCE self = gx::ModuleFromAddress(&listctrl_test::kAnchor);
    AfxSetResourceHandle(self);
    CDialog dialog;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MfcListHost2";
    RegisterClassA(&wc);
    CWnd host;
    host.Attach(CreateWindowExA(0, "MfcListHost2", "host", WS_POPUP, 0, 0, 200, 120, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(dialog.Create("IDD_MFC_LIST", &host));
    CListCtrl list;
    // Binds the object to the control the template already created, looked up by its id, instead
    // of making a new window.
    ASSERT_TRUE(list.SubclassDlgItem(1010, &dialog));
    EXPECT_EQ(list.GetView(), static_cast<DWORD>(LV_VIEW_DETAILS));
    list.ModifyStyle(LVS_TYPEMASK | LVS_EDITLABELS, LVS_REPORT);
    EXPECT_EQ(list.GetStyle() & LVS_EDITLABELS, 0u);
    EXPECT_EQ(list.InsertItem(0, "row"), 0);
    EXPECT_EQ(std::string(list.GetItemText(0, 0)), "row");
    // Destroying the dialog destroys its child list view too, and the object must then let go of
    // the handle.
    dialog.DestroyWindow();
    EXPECT_EQ(list.m_hWnd, nullptr);
    ::DestroyWindow(host.Detach());
    UnregisterClassA("MfcListHost2", nullptr);
    // The resource handle is global state; resetting it keeps later tests from looking in this
    // module.
    AfxSetResourceHandle(nullptr);
}

} // namespace listctrl_test
