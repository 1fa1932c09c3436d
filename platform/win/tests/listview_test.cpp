// The list view control: views from the window style, extended styles, image lists and colours, its
// items and columns, and what it paints.
#include "gxwin.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listview_test {

// A bitmap of `count` images side by side, each cx x cy of one colour.
HBITMAP Solid(int cx, int cy, const std::vector<COLORREF>& colors) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = cx * static_cast<int>(colors.size());
    // A positive height makes the rows run bottom-up. That doesn't matter here, since each image
    // has the same colour in all its rows.
    info.bmiHeader.biHeight = cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixels belong to the bitmap and go with it; the caller has to delete the returned
    // handle.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of a DIB are padded to a multiple of four bytes: 10 pixels take 30 bytes and get a
    // stride of 32.
    const int stride = (info.bmiHeader.biWidth * 3 + 3) & ~3;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < info.bmiHeader.biWidth; ++x) {
            BYTE* p = static_cast<BYTE*>(bits) + y * stride + x * 3;
            // Dividing by the width of one image picks its colour: with cx 16, pixel 17 belongs to
            // the second image.
            const COLORREF c = colors[static_cast<size_t>(x / cx)];
            // A 24-bit DIB stores blue first, the reverse of the order in RGB().
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bitmap;
}

// ImageList_Add copies the pixels and takes the number of images from the bitmap's width, so the
// bitmap can be deleted at once. The list itself belongs to the caller until a control takes it
// over.
HIMAGELIST ListOf(int size, const std::vector<COLORREF>& colors) {
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24, 4, 4);
    HBITMAP bitmap = Solid(size, size, colors);
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
    return list;
}

// The colours of a window's last painting.
class Shot {
public:
    // Both members are initialized before the body runs, so the `{}` of ds_ doesn't wipe what
    // FlushBitmap fills in. ds_ points at the bitmap's pixels, so the bitmap has to live as long
    // as the object.
    explicit Shot(HWND w) : bitmap_(gx::WindowSnapshot(w)) { gx::FlushBitmap(bitmap_, &ds_); }
    ~Shot() { DeleteObject(bitmap_); }
    // A copy would delete the same bitmap a second time.
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    COLORREF At(int x, int y) const {
        // The rows are stored bottom-up, so y 0 of a 160-pixel-high window is row 159. The step of
        // three bytes expects 24-bit pixels, and the point must lie inside the bitmap, as nothing
        // checks it.
        const auto* p = static_cast<const BYTE*>(ds_.dsBm.bmBits) +
                        static_cast<size_t>(ds_.dsBm.bmHeight - 1 - y) * ds_.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // The right and bottom edges are exclusive, as usual for a RECT. An empty rectangle has no
    // pixel to match and answers false.
    bool Has(const RECT& r, COLORREF c) const {
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                if (At(x, y) == c) return true;
        return false;
    }

private:
    HBITMAP bitmap_;
    DIBSECTION ds_{};
};

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This registers the list view's window class, without which MakeList gets no window.
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "GxListViewHost";
        RegisterClassA(&wc);
        // The host is visible so that its children get painted. The list has the same size, so its
        // last pixel is 239,159.
        frame_ = CreateWindowExA(0, "GxListViewHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 160, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void TearDown() override {
        // Destroying the host also takes the lists a test left open, and then its class can be
        // unregistered.
        DestroyWindow(frame_);
        UnregisterClassA("GxListViewHost", nullptr);
    }
    HWND MakeList(DWORD style) {
        // For a child window the menu parameter carries the control id.
        return CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 240, 160, frame_,
                               reinterpret_cast<HMENU>(1010), nullptr, nullptr);
    }
    // Answers the index where the item really went, which can differ from `at`, or -1 on failure.
    static int Insert(HWND list, int at, const char* text, int image = 0) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = at;
        item.pszText = const_cast<LPSTR>(text);
        item.iImage = image;
        return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    HWND frame_ = nullptr;
};

TEST_F(ListViewTest, ViewFollowsTheWindowStyleAndExtendedStylesChangeByMask) {
    HWND list = MakeList(LVS_REPORT);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SendMessageA(list, LVM_GETVIEW, 0, 0), LV_VIEW_DETAILS);
    // Switched through the style, or through LVM_SETVIEW, which changes the style.
    gx::PumpMessages();
    RECT update{};
    // The pump has painted the list, so nothing is waiting. An update region found after the style
    // change must therefore come from that change.
    EXPECT_FALSE(GetUpdateRect(list, &update, FALSE));
    const LONG style = GetWindowLongA(list, GWL_STYLE);
    // Only the type bits are swapped; the child, visible and other bits of the style have to stay.
    SetWindowLongA(list, GWL_STYLE, (style & ~LVS_TYPEMASK) | LVS_LIST);
    EXPECT_EQ(SendMessageA(list, LVM_GETVIEW, 0, 0), LV_VIEW_LIST);
    EXPECT_TRUE(GetUpdateRect(list, &update, FALSE)) << "a new view is painted";
    EXPECT_EQ(SendMessageA(list, LVM_SETVIEW, LV_VIEW_SMALLICON, 0), 1);
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK, LVS_SMALLICON);
    // The tile view is refused with -1, and the small icon view set before stays in the style.
    EXPECT_EQ(SendMessageA(list, LVM_SETVIEW, LV_VIEW_TILE, 0), -1);
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK, LVS_SMALLICON);

    // The cases build on each other: `before` of each one is `after` of the one above it, so they
    // can't be reordered or left out singly.
    struct Case {
        WPARAM mask;
        LPARAM bits;
        DWORD before, after;
    } cases[] = {
        {0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT},
        {LVS_EX_FULLROWSELECT, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT, LVS_EX_GRIDLINES}, // only the masked bit
        {LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES | LVS_EX_INFOTIP, LVS_EX_GRIDLINES, LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES},
        {0, LVS_EX_INFOTIP, LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES, LVS_EX_INFOTIP}, // no mask: all bits
    };
    for (const Case& c : cases) {
        // The message answers the styles before the change. The new value is the old one without
        // the mask's bits plus the masked new bits; in the third case LVS_EX_INFOTIP is outside
        // the mask and is dropped.
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, c.mask, c.bits)), c.before);
        EXPECT_EQ(static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)), c.after);
    }
}

TEST_F(ListViewTest, ImageListsAreKeptPerKindAndDestroyedWithTheControlUnlessShared) {
    // The first round lets the control own its image lists, the second leaves them with the test.
    for (const DWORD share : {DWORD{0}, DWORD{LVS_SHAREIMAGELISTS}}) {
        HWND list = MakeList(LVS_ICON | share);
        HIMAGELIST normal = ListOf(32, {RGB(255, 0, 0)}), small = ListOf(16, {RGB(0, 0, 255)});
        HIMAGELIST state = ListOf(16, {RGB(0, 255, 0)});
        EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(normal)), 0);
        EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small)), 0);
        EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(state)), 0);
        EXPECT_EQ(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(normal));
        EXPECT_EQ(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0), reinterpret_cast<LRESULT>(small));
        EXPECT_EQ(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_STATE, 0), reinterpret_cast<LRESULT>(state));
        // Setting again answers the list it replaces, which is no longer the control's.
        HIMAGELIST other = ListOf(16, {RGB(9, 9, 9)});
        EXPECT_EQ(SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(other)),
                  reinterpret_cast<LRESULT>(small));
        DestroyWindow(list);
        // This list was replaced before the window went, so it survives in both rounds.
        EXPECT_EQ(ImageList_GetImageCount(small), 1);
        EXPECT_EQ(ImageList_GetImageCount(normal), share ? 1 : 0) << share; // 0: no such list
        EXPECT_EQ(ImageList_GetImageCount(other), share ? 1 : 0) << share;
        // The replaced list and, in the sharing round, the others still belong to the test and are
        // freed here.
        for (HIMAGELIST l : {normal, small, state, other})
            ImageList_Destroy(l);
    }
}

TEST_F(ListViewTest, ItemsSubitemsStatesAndColumns) {
    HWND list = MakeList(LVS_REPORT | LVS_SINGLESEL);
    EXPECT_EQ(Insert(list, 0, "b"), 0);
    // Inserting at 0 pushes "b" down to index 1, so the order with the next item is a, b, c.
    EXPECT_EQ(Insert(list, 0, "a"), 0);
    EXPECT_EQ(Insert(list, 99, "c"), 2); // past the end: appended
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    LVITEMA sub{};
    sub.iSubItem = 2;
    sub.pszText = const_cast<LPSTR>("b2");
    // The item index is in wParam and only the sub-item comes from the structure. The text is kept
    // although no column exists yet.
    EXPECT_TRUE(SendMessageA(list, LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub)));
    char text[8] = "";
    LVITEMA get{};
    get.iSubItem = 2;
    get.pszText = text;
    get.cchTextMax = sizeof text;
    // The answer is the length of the copied text, without the terminating zero.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&get)), 2);
    EXPECT_STREQ(text, "b2");
    get.iSubItem = 1; // never set: empty
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&get)), 0);
    get.iSubItem = 0;
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&get)), 1);
    EXPECT_STREQ(text, "c");

    // States: a single-selection list keeps one item selected; one item has the focus.
    LVITEMA st{};
    // stateMask names the bits to change and state gives their values, so both are needed to set a
    // bit.
    st.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    st.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st));
    SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&st));
    // Item 0 lost both states when item 2 took them: the selection because of LVS_SINGLESEL, the
    // focus because one item at most has it.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // The search leaves out the start item and doesn't wrap: from 2 there is no further selected
    // item, though 2 itself is selected. A start of -1 includes item 0, and LVNI_ABOVE walks
    // towards the top.
    struct Next {
        int start;
        UINT flags;
        int answer;
    } next[] = {{-1, LVNI_SELECTED, 2}, {2, LVNI_SELECTED, -1}, {-1, LVNI_ALL, 0}, {0, LVNI_ALL, 1},
                {2, LVNI_ALL, -1},      {-1, LVNI_FOCUSED, 2}, {2, LVNI_ABOVE, 1}, {0, LVNI_ABOVE, -1}};
    for (const Next& n : next)
        EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(n.start), MAKELPARAM(n.flags, 0)), n.answer)
            << n.start << " " << n.flags;
    // Deleting moves the later items and the selection mark up.
    SendMessageA(list, LVM_SETSELECTIONMARK, 0, 2);
    // With item 0 gone, the mark and the selected "c" both move from 2 to 1.
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    // Two items are left, so index 5 is refused and nothing is deleted.
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), -1);

    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<LPSTR>("Name");
    column.cx = 80;
    column.fmt = LVCFMT_RIGHT;
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
    column.pszText = const_cast<LPSTR>("Value");
    // An index past the end appends, so asking for 7 gives column 1.
    EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, 7, reinterpret_cast<LPARAM>(&column)), 1);
    LVCOLUMNA back{};
    back.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    back.pszText = text;
    back.cchTextMax = sizeof text;
    EXPECT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&back)));
    EXPECT_STREQ(text, "Value");
    EXPECT_EQ(back.cx, 80);
    EXPECT_EQ(back.fmt, LVCFMT_RIGHT);
    // The sub-item number wasn't given at insertion, as the mask had no LVCF_SUBITEM; it follows
    // the column's position.
    EXPECT_EQ(back.iSubItem, 1);
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(30, 0)));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 30);
    // The last column takes the rest of the client area with LVSCW_AUTOSIZE_USEHEADER.
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0)));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 240 - 30);
    // The items were all deleted above, so the autosize needs a new text to measure. The bound of
    // 100 is loose, to hold for different fonts, yet well above the 30 set before.
    Insert(list, 0, "a much longer name than the header");
    EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
    EXPECT_GT(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 100);
    // Deleting column 0 moves "Value" to index 0, so index 1 no longer exists.
    EXPECT_TRUE(SendMessageA(list, LVM_DELETECOLUMN, 0, 0));
    EXPECT_FALSE(SendMessageA(list, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&back)));
}

// LVSCW_AUTOSIZE of a report column measures that column's own texts: a sub-item column its
// sub-item texts (items without one count as empty), the first column the item texts.
TEST_F(ListViewTest, AutosizeMeasuresEachColumnsOwnTexts) {
    HWND list = MakeList(LVS_REPORT);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPSTR>(c ? "Alias" : "Command");
        // The starting width is too narrow for the long text, so an autosize that does nothing
        // would fail the checks below.
        column.cx = 10;
        SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    Insert(list, 0, "x");
    Insert(list, 1, "y");
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPSTR>("a long alias text, another");
    // Just item 1 gets a sub-item text; item 0 goes without, to show that a missing one does no
    // harm.
    SendMessageA(list, LVM_SETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&sub));
    // The control measures the text itself, so the expected widths follow its font and aren't
    // fixed numbers.
    auto width = [&](const char* s) {
        return int(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(s)));
    };
    // The width is set and then read back, because the set message answers success and not the
    // width chosen.
    auto autosize = [&](int c) {
        SendMessageA(list, LVM_SETCOLUMNWIDTH, c, MAKELPARAM(LVSCW_AUTOSIZE, 0));
        return int(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0));
    };
    const int second = autosize(1);
    EXPECT_GE(second, width("a long alias text, another"));
    EXPECT_LT(second, width("a long alias text, another") + 16) << "margins only";
    const int first = autosize(0);
    EXPECT_GE(first, width("x"));
    // If the first column were measured over the texts of the whole row, it would come out as wide
    // as the second.
    EXPECT_LT(first, second) << "the item texts, not the sub-items'";
}

TEST_F(ListViewTest, PaintsItsBackgroundAndEachViewsImages) {
    const COLORREF bk = RGB(200, 230, 210), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // The two image lists differ in colour, so the pixel under an item tells which one the view
    // drew from: the normal list for LVS_ICON, the small one for the other three.
    struct Case {
        DWORD view;
        COLORREF image; // what the item's image part shows
    } cases[] = {{LVS_ICON, red}, {LVS_REPORT, blue}, {LVS_SMALLICON, blue}, {LVS_LIST, blue}};
    for (const Case& c : cases) {
        // Sharing keeps the lists with the test, which destroys them itself at the end of each
        // round.
        HWND list = MakeList(c.view | LVS_SHAREIMAGELISTS);
        HIMAGELIST normal = ListOf(32, {red}), small = ListOf(16, {blue});
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(normal));
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
        EXPECT_TRUE(SendMessageA(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(bk)));
        EXPECT_EQ(static_cast<COLORREF>(SendMessageA(list, LVM_GETBKCOLOR, 0, 0)), bk);
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPSTR>("Name");
        column.cx = 120;
        SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
        Insert(list, 0, "first");
        Insert(list, 1, "second");
        // The snapshot shows the last painting, so the pending paint has to run first.
        gx::PumpMessages();
        Shot shot(list);
        // The corner lies clear of both items, so it shows the bare background.
        EXPECT_EQ(shot.At(239, 159), bk) << c.view;
        // LVM_GETITEMRECT reads the wanted part from `left` and then overwrites the whole
        // rectangle, so a fresh one is set up for each request.
        RECT icon{LVIR_ICON, 0, 0, 0};
        ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&icon)));
        EXPECT_EQ(shot.At((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2), c.image) << c.view;
        RECT label{LVIR_LABEL, 0, 0, 0};
        ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label)));
        // One exactly black pixel inside the label is enough, so the check doesn't depend on the
        // shapes of the letters.
        EXPECT_TRUE(shot.Has(label, RGB(0, 0, 0))) << "the label's text, view " << c.view;
        // The hit test finds the item under its image.
        LVHITTESTINFO hit{};
        hit.pt = POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
        EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
        EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMICON));
        if (c.view == LVS_REPORT) {
            // The single column is 120 wide: x 60 is inside its header, while x 200 is past it and
            // tests the band beyond the last column.
            EXPECT_EQ(shot.At(60, 2), GetSysColor(COLOR_BTNFACE)) << "the header";
            EXPECT_EQ(shot.At(200, 2), GetSysColor(COLOR_BTNFACE)) << "the header band spans the list";
        }
        // The control goes first, so it never holds a handle to a destroyed image list.
        DestroyWindow(list);
        ImageList_Destroy(normal);
        ImageList_Destroy(small);
    }
}

TEST_F(ListViewTest, ReportSelectionGridLinesAndFullRows) {
    HWND list = MakeList(LVS_REPORT | LVS_SHOWSELALWAYS);
    // A mask of 0 sets the whole extended style to these two bits.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPSTR>(i ? "Value" : "Name");
        // Two columns of 100 leave 40 pixels of the list to their right.
        column.cx = 100;
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    Insert(list, 0, "one");
    Insert(list, 1, "two");
    LVITEMA st{};
    st.stateMask = st.state = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&st));
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    // The row ends with the last column at 200, not at the list's edge of 240.
    EXPECT_EQ(row.right, 200);

    // The colour of the selection depends on the focus, so the focus is set before the pump
    // paints.
    SetFocus(list);
    gx::PumpMessages();
    {
        Shot shot(list);
        // Focused: the whole row in the highlight colour, the grid between the rows.
        EXPECT_EQ(shot.At(150, (row.top + row.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
        // The line just above the selected row is the last one of item 0, so it shows the grid and
        // not the highlight.
        EXPECT_EQ(shot.At(150, row.top - 1), GetSysColor(COLOR_BTNFACE)) << "grid line";
        // x 99 is the last pixel of the first column. The point is 30 pixels below the last item,
        // so the column lines must run on through the empty part.
        EXPECT_EQ(shot.At(99, row.bottom + 30), GetSysColor(COLOR_BTNFACE)) << "column line";
    }
    SetFocus(nullptr);
    // The whole list is repainted, so the second snapshot can't show leftovers of the focused
    // painting.
    InvalidateRect(list, nullptr, TRUE);
    gx::PumpMessages();
    {
        // A new snapshot is needed, because the first one holds the pixels of its own moment.
        Shot shot(list);
        // Without the focus the selection stays (LVS_SHOWSELALWAYS) in the face colour.
        EXPECT_EQ(shot.At(150, (row.top + row.bottom) / 2), GetSysColor(COLOR_BTNFACE));
    }
}

} // namespace listview_test
