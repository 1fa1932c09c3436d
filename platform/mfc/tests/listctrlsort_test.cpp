// The list control's sorting, finding, sub-item geometry and scrolling calls.
#include <afxcmn.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listctrlsort_test {

// Hosts a report list with columns 70 and 50 pixels wide, so sub-item 1 spans x from 70 to 120.
// The geometry checks rely on these widths.
class ListCtrlSortTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "MfcListSortHost";
        RegisterClassA(&wc);
        host_.Attach(CreateWindowExA(0, "MfcListSortHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120,
                                     nullptr, nullptr, nullptr, nullptr));
        ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 200, 120}, &host_, 1010));
        list_.InsertColumn(0, "name", LVCFMT_LEFT, 70);
        list_.InsertColumn(1, "size", LVCFMT_RIGHT, 50);
    }
    void TearDown() override {
        list_.DestroyWindow();
        ::DestroyWindow(host_.Detach());
        UnregisterClassA("MfcListSortHost", nullptr);
        CWnd::DeleteTempMap();
    }
    // Stores a row's original index both as item data and as the text of column 1, so a row can be
    // traced to its starting place after sorting. The item data also serves as the index into the
    // name list during the sort.
    void Fill(const std::vector<std::string>& names) {
        for (size_t i = 0; i < names.size(); ++i) {
            const int at = list_.InsertItem(static_cast<int>(i), names[i].c_str());
            list_.SetItemData(at, static_cast<DWORD_PTR>(i));
            list_.SetItemText(at, 1, std::to_string(i).c_str());
        }
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int i = 0; i < list_.GetItemCount(); ++i)
            out.push_back(std::string(list_.GetItemText(i, 0)));
        return out;
    }
    CWnd host_;
    CListCtrl list_;
};

// Compares the rows' names through the list the sort parameter names, as a class's callback does.
int CALLBACK ByName(LPARAM a, LPARAM b, LPARAM list) {
    // The first two arguments are the item data of two rows and not their current positions. They
    // must stay valid indexes into this vector, which has to outlive the sort.
    const auto* names = reinterpret_cast<const std::vector<std::string>*>(list);
    return (*names)[static_cast<size_t>(a)].compare((*names)[static_cast<size_t>(b)]);
}

TEST_F(ListCtrlSortTest, SortsAndFindsThroughTheItemData) {
    const std::vector<std::string> names = {"pear", "apple", "fig", "apple", "kiwi"};
    Fill(names);
    EXPECT_TRUE(list_.SortItems(&ByName, reinterpret_cast<DWORD_PTR>(&names)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"apple", "apple", "fig", "kiwi", "pear"}));
    // The equal names kept their order: data 1 before 3; the sub-items moved with their items.
    EXPECT_EQ(list_.GetItemData(0), 1U);
    EXPECT_EQ(list_.GetItemData(1), 3U);
    // "pear" was filled in first, so its column 1 text is "0", and it now stands in the last row.
    EXPECT_EQ(std::string(list_.GetItemText(4, 1)), "0");

    // Searches by item data: 3 belongs to the second "apple", now in row 1.
    LVFINDINFOA byData{LVFI_PARAM, nullptr, 3, {0, 0}, 0};
    EXPECT_EQ(list_.FindItem(&byData), 1);
    LVFINDINFOA byText{LVFI_STRING, "KIWI", 0, {0, 0}, 0};
    // Text is matched without regard to case, so "KIWI" finds "kiwi".
    EXPECT_EQ(list_.FindItem(&byText), 3);
    LVFINDINFOA again{LVFI_STRING, "apple", 0, {0, 0}, 0};
    // The search starts after the given row, so starting at 0 finds row 1. Starting at 1 finds
    // nothing, since it does not wrap round to row 0.
    EXPECT_EQ(list_.FindItem(&again, 0), 1);
    EXPECT_EQ(list_.FindItem(&again, 1), -1);
}

TEST_F(ListCtrlSortTest, SubItemRectanglesHitTestsAndScrolling) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("n" + std::to_string(i));
    Fill(names);
    RECT row{};
    ASSERT_TRUE(list_.GetItemRect(2, &row, LVIR_BOUNDS));
    RECT cell{};
    ASSERT_TRUE(list_.GetSubItemRect(2, 1, LVIR_BOUNDS, cell));
    EXPECT_EQ((std::vector<LONG>{cell.left, cell.top, cell.right, cell.bottom}),
              (std::vector<LONG>{70, row.top, 120, row.bottom}));
    // Columns are numbered from 0, so with two of them sub-item 2 does not exist.
    EXPECT_FALSE(list_.GetSubItemRect(2, 2, LVIR_BOUNDS, cell));
    LVHITTESTINFO info{};
    // x = 90 falls between 70 and 120, and y is the middle of row 2.
    info.pt = POINT{90, (row.top + row.bottom) / 2};
    EXPECT_EQ(list_.SubItemHitTest(&info), 2);
    EXPECT_EQ(info.iSubItem, 1);

    const int page = list_.GetCountPerPage();
    ASSERT_GT(page, 0);
    // The rows must overflow the page, or there would be nothing to scroll.
    ASSERT_LT(page, 40);
    EXPECT_EQ(list_.GetTopIndex(), 0);
    EXPECT_TRUE(list_.EnsureVisible(30, FALSE));
    // Row 30 becomes the last fully visible row, so the top row is 30 - page + 1.
    EXPECT_EQ(list_.GetTopIndex(), 31 - page);
    // The distance is in pixels and negative values scroll back, so three row heights move the top
    // from 31 - page to 28 - page.
    EXPECT_TRUE(list_.Scroll(CSize(0, -3 * (row.bottom - row.top))));
    EXPECT_EQ(list_.GetTopIndex(), 28 - page);
    RECT first{};
    list_.GetItemRect(28 - page, &first, LVIR_BOUNDS);
    // row was measured for row 2 before any scrolling, so two heights above it is the top of the
    // first visible line.
    EXPECT_EQ(first.top, row.top - 2 * (row.bottom - row.top)); // where row 0 was shown
}

} // namespace listctrlsort_test
