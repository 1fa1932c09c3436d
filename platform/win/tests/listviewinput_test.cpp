// The list view with a user at it: mouse selection, the notifications its parent gets, sorting,
// finding, sub-item geometry and vertical scrolling.
#include "gxwin.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace listviewinput_test {

// One WM_NOTIFY as the parent saw it (NMLISTVIEW, and the key flags of NMITEMACTIVATE).
struct Note {
    UINT code;
    int item;
    int subItem;
    UINT oldState, newState;
    LPARAM data;
    POINT pt;
    UINT keys;
};
std::vector<Note> g_notes;
std::map<UINT, LRESULT> g_answers;
int g_contextMenus = 0;

bool IsActivate(UINT code) {
    return code == NM_CLICK || code == NM_DBLCLK || code == NM_RCLICK || code == NM_RDBLCLK;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UINT(LVN_KEYDOWN)) {
        // A key's record is no NMLISTVIEW: its key as the item.
        const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
        g_notes.push_back({key->hdr.code, int(key->wVKey), 0, 0, 0, 0, POINT{0, 0}, 0});
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        const UINT keys =
            IsActivate(nm->hdr.code) ? reinterpret_cast<const NMITEMACTIVATE*>(lParam)->uKeyFlags : 0;
        EXPECT_EQ(nm->hdr.idFrom, 1010U);
        g_notes.push_back({nm->hdr.code, nm->iItem, nm->iSubItem, nm->uOldState, nm->uNewState, nm->lParam,
                           nm->ptAction, keys});
        const auto answer = g_answers.find(nm->hdr.code);
        return answer == g_answers.end() ? 0 : answer->second;
    }
    if (message == WM_CONTEXTMENU) ++g_contextMenus;
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int kWidths[] = {60, 50, 40};

class ListViewInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&icc));
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "GxListViewInputHost";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "GxListViewInputHost", "host", WS_POPUP | WS_VISIBLE, 20, 10, 240, 160,
                                 nullptr, nullptr, nullptr, nullptr);
        MakeList(LVS_REPORT | LVS_SHOWSELALWAYS, 5);
        g_notes.clear();
        g_answers.clear();
        g_contextMenus = 0;
    }
    void TearDown() override {
        DestroyWindow(frame_);
        gx::PumpMessages();
        UnregisterClassA("GxListViewInputHost", nullptr);
    }
    // A report list of `count` rows "r<i>" with data 100+i and three columns.
    void MakeList(DWORD style, int count) {
        if (list_) DestroyWindow(list_);
        list_ = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 240, 160, frame_,
                                reinterpret_cast<HMENU>(1010), nullptr, nullptr);
        ASSERT_NE(list_, nullptr);
        for (int c = 0; c < 3; ++c) {
            std::string title = "c" + std::to_string(c);
            LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, kWidths[c], title.data(), 0, 0, 0, 0};
            SendMessageA(list_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
        }
        for (int i = 0; i < count; ++i)
            Insert(i, "r" + std::to_string(i), 100 + i);
        g_notes.clear();
    }
    int Insert(int at, std::string text, LPARAM data) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = text.data();
        item.lParam = data;
        return static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    RECT ItemRect(int i, int part = LVIR_BOUNDS) const {
        RECT r{part, 0, 0, 0};
        SendMessageA(list_, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // The client point in column `c` of row `i` (row -1: the header band).
    POINT At(int i, int c) const {
        int x = 5;
        for (int k = 0; k < c; ++k)
            x += kWidths[k];
        const RECT row = ItemRect(i < 0 ? 0 : i);
        return POINT{x, i < 0 ? row.top / 2 : (row.top + row.bottom) / 2};
    }
    POINT Screen(POINT p) const {
        ClientToScreen(list_, &p);
        return p;
    }
    void Click(gx::MouseButton button, POINT client, unsigned keys = 0) {
        gx::MouseDown(button, Screen(client), keys);
        gx::MouseUp(button, Screen(client), keys);
        gx::PumpMessages();
    }
    std::vector<int> Selected() const {
        std::vector<int> out;
        for (int i = -1; (i = static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                            LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
    int Focused() const {
        return static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    }
    int Mark() const { return static_cast<int>(SendMessageA(list_, LVM_GETSELECTIONMARK, 0, 0)); }
    std::vector<Note> NotesOf(UINT code) const {
        std::vector<Note> out;
        for (const Note& n : g_notes)
            if (n.code == code) out.push_back(n);
        return out;
    }
    HWND frame_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(ListViewInputTest, ClicksOnRowsAndTheHeaderReachTheParentWithItemSubItemAndKeys) {
    enum Kind { kLeft, kRight, kLeftDouble, kRightDouble };
    struct Case {
        Kind kind;
        int row, column; // row -1: the header band; row 9: below the rows
        unsigned keys;
        UINT code;
        int item, subItem;
        UINT keyFlags;
    } cases[] = {
        {kLeft, 1, 0, 0, NM_CLICK, 1, 0, 0},
        {kLeft, 2, 2, MK_CONTROL, NM_CLICK, 2, 2, LVKF_CONTROL},
        {kLeft, 3, 1, MK_SHIFT, NM_CLICK, 3, 1, LVKF_SHIFT},
        {kLeft, 9, 1, 0, NM_CLICK, -1, 0, 0},
        {kRight, 4, 1, 0, NM_RCLICK, 4, 1, 0},
        {kLeftDouble, 0, 2, 0, NM_DBLCLK, 0, 2, 0},
        {kRightDouble, 3, 0, 0, NM_RDBLCLK, 3, 0, 0},
        {kLeft, -1, 1, 0, LVN_COLUMNCLICK, -1, 1, 0},
        {kLeft, -1, 2, 0, LVN_COLUMNCLICK, -1, 2, 0},
    };
    const int rowHeight = ItemRect(1).top - ItemRect(0).top;
    for (const Case& c : cases) {
        g_notes.clear();
        POINT p = At(c.row == 9 ? 4 : c.row, c.column);
        if (c.row == 9) p.y = ItemRect(4).bottom + rowHeight / 2;
        if (c.kind == kLeft || c.kind == kRight)
            Click(c.kind == kLeft ? gx::MouseButton::Left : gx::MouseButton::Right, p, c.keys);
        else
            SendMessageA(list_, c.kind == kLeftDouble ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK, c.keys,
                         MAKELPARAM(p.x, p.y));
        const std::vector<Note> notes = NotesOf(c.code);
        ASSERT_EQ(notes.size(), 1U) << c.row << "," << c.column;
        EXPECT_EQ(notes[0].item, c.item) << c.row << "," << c.column;
        EXPECT_EQ(notes[0].subItem, c.subItem) << c.row << "," << c.column;
        EXPECT_EQ(notes[0].keys, c.keyFlags) << c.row << "," << c.column;
        EXPECT_EQ(notes[0].data, c.item >= 0 ? 100 + c.item : 0);
        EXPECT_EQ(notes[0].pt.x, p.x);
        EXPECT_EQ(notes[0].pt.y, p.y);
    }
    // The unanswered right click asked for the context menu; an answered one does not.
    EXPECT_EQ(g_contextMenus, 1);
    g_answers[NM_RCLICK] = 1;
    Click(gx::MouseButton::Right, At(1, 0));
    EXPECT_EQ(g_contextMenus, 1);

    // A header click counts only released over the pressed column, and not without sort buttons.
    g_notes.clear();
    gx::MouseDown(gx::MouseButton::Left, Screen(At(-1, 0)));
    gx::MouseUp(gx::MouseButton::Left, Screen(At(-1, 1)));
    gx::PumpMessages();
    MakeList(LVS_REPORT | LVS_NOSORTHEADER, 2);
    Click(gx::MouseButton::Left, At(-1, 1));
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(ListViewInputTest, MouseSelectsWithControlTogglingAndShiftTakingTheRange) {
    struct Step {
        int row;
        unsigned keys;
        std::vector<int> selected;
        int focused, mark;
    } steps[] = {
        {1, 0, {1}, 1, 1},
        {3, MK_CONTROL, {1, 3}, 3, 3},
        {0, MK_SHIFT, {0, 1, 2, 3}, 0, 3},              // the range from the mark
        {4, MK_SHIFT, {3, 4}, 4, 3},                    // a new range lets the old one go
        {1, MK_SHIFT | MK_CONTROL, {1, 2, 3, 4}, 1, 3}, // Ctrl keeps what was selected
        {2, MK_CONTROL, {1, 3, 4}, 2, 2},               // toggled off
        {3, 0, {3}, 3, 3}, // a plain click on a selected item: it alone at the release
        {9, 0, {}, 3, 3},  // below the rows: nothing selected
    };
    const int rowHeight = ItemRect(1).top - ItemRect(0).top;
    for (const Step& s : steps) {
        POINT p = At(s.row == 9 ? 4 : s.row, 0);
        if (s.row == 9) p.y = ItemRect(4).bottom + rowHeight / 2;
        Click(gx::MouseButton::Left, p, s.keys);
        EXPECT_EQ(Selected(), s.selected) << s.row << " keys " << s.keys;
        EXPECT_EQ(Focused(), s.focused) << s.row;
        EXPECT_EQ(Mark(), s.mark) << s.row;
    }
    // Each change of an item's states reached the parent with the old and new states.
    g_notes.clear();
    Click(gx::MouseButton::Left, At(2, 1));
    const std::vector<Note> changes = NotesOf(LVN_ITEMCHANGED);
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].item, 3); // the focus moves off item 3
    EXPECT_EQ(changes[0].oldState, static_cast<UINT>(LVIS_FOCUSED));
    EXPECT_EQ(changes[0].newState, 0U);
    EXPECT_EQ(changes[1].item, 2);
    EXPECT_EQ(changes[1].oldState, 0U);
    EXPECT_EQ(changes[1].newState, static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(changes[1].data, 102);
    // A single-selection list ignores the keys; setting a state the item has tells nothing.
    MakeList(LVS_REPORT | LVS_SINGLESEL, 4);
    Click(gx::MouseButton::Left, At(0, 0));
    Click(gx::MouseButton::Left, At(2, 0), MK_CONTROL);
    EXPECT_EQ(Selected(), std::vector<int>{2});
    g_notes.clear();
    LVITEMA state{};
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessageA(list_, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(ListViewInputTest, DragStartsOnlyPastTheDragDistanceAndReplacesTheClick) {
    struct Case {
        int dx, dy;
        bool drags;
    } cases[] = {{3, 0, false}, {0, -3, false}, {3, 3, false}, {4, 0, true}, {0, 4, true}, {-4, 1, true}};
    for (const Case& c : cases) {
        Click(gx::MouseButton::Left, At(0, 0)); // item 0 alone selected
        g_notes.clear();
        const POINT press = At(2, 1);
        gx::MouseDown(gx::MouseButton::Left, Screen(press));
        gx::MouseMove(Screen(POINT{press.x + c.dx, press.y + c.dy}));
        gx::MouseUp(gx::MouseButton::Left, Screen(POINT{press.x + c.dx, press.y + c.dy}));
        gx::PumpMessages();
        const std::vector<Note> drags = NotesOf(LVN_BEGINDRAG);
        EXPECT_EQ(drags.size(), c.drags ? 1U : 0U) << c.dx << "," << c.dy;
        EXPECT_EQ(NotesOf(NM_CLICK).size(), c.drags ? 0U : 1U) << c.dx << "," << c.dy;
        if (!drags.empty()) {
            EXPECT_EQ(drags[0].item, 2);
            EXPECT_EQ(drags[0].data, 102);
            EXPECT_EQ(drags[0].pt.x, press.x);
            EXPECT_EQ(drags[0].pt.y, press.y);
        }
    }
    // Dragging a selection keeps it whole: the press on a selected item lets the others go only at a release.
    Click(gx::MouseButton::Left, At(1, 0));
    Click(gx::MouseButton::Left, At(3, 0), MK_SHIFT);
    const POINT press = At(2, 0);
    gx::MouseDown(gx::MouseButton::Left, Screen(press));
    gx::MouseMove(Screen(POINT{press.x, press.y + 10}));
    gx::MouseUp(gx::MouseButton::Left, Screen(POINT{press.x, press.y + 10}));
    gx::PumpMessages();
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ListViewInputTest, DeletingTellsTheParentOfEachItemUnlessItAnswersForAll) {
    SendMessageA(list_, LVM_DELETEITEM, 1, 0);
    ASSERT_EQ(g_notes.size(), 1U);
    EXPECT_EQ(g_notes[0].code, static_cast<UINT>(LVN_DELETEITEM));
    EXPECT_EQ(g_notes[0].data, 101);
    for (const LRESULT answer : {LRESULT{0}, LRESULT{1}}) {
        MakeList(LVS_REPORT, 3);
        g_answers[LVN_DELETEALLITEMS] = answer;
        SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
        std::vector<UINT> codes;
        std::vector<LPARAM> data;
        for (const Note& n : g_notes) {
            codes.push_back(n.code);
            data.push_back(n.data);
        }
        const std::vector<UINT> each{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM};
        EXPECT_EQ(codes, (answer ? std::vector<UINT>{LVN_DELETEALLITEMS} : each));
        EXPECT_EQ(data, (answer ? std::vector<LPARAM>{0} : std::vector<LPARAM>{0, 100, 101, 102}));
        EXPECT_EQ(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0), 0);
    }
}

// Orders by the data's tens (lParamSort 1: ascending, -1: descending), so items of equal tens tie.
int CALLBACK ByTens(LPARAM a, LPARAM b, LPARAM direction) {
    return static_cast<int>((a / 10 - b / 10) * direction);
}

TEST_F(ListViewInputTest, SortingUsesTheCallbackOnItemDataAndKeepsTiesInOrder) {
    MakeList(LVS_REPORT, 0);
    const LPARAM data[] = {31, 12, 35, 10, 22, 33};
    for (int i = 0; i < 6; ++i)
        Insert(i, "t" + std::to_string(data[i]), data[i]);
    SendMessageA(list_, LVM_SETSELECTIONMARK, 0, 4); // the item of 22
    struct Case {
        LPARAM direction;
        std::vector<LPARAM> order;
        int mark;
    } cases[] = {{1, {12, 10, 22, 31, 35, 33}, 2}, {-1, {31, 35, 33, 22, 12, 10}, 3}};
    for (const Case& c : cases) {
        EXPECT_TRUE(SendMessageA(list_, LVM_SORTITEMS, static_cast<WPARAM>(c.direction),
                                 reinterpret_cast<LPARAM>(&ByTens)));
        std::vector<LPARAM> order;
        for (int i = 0; i < 6; ++i) {
            LVITEMA item{};
            item.mask = LVIF_PARAM;
            item.iItem = i;
            SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            order.push_back(item.lParam);
        }
        EXPECT_EQ(order, c.order) << c.direction;
        EXPECT_EQ(Mark(), c.mark);
    }
    EXPECT_FALSE(SendMessageA(list_, LVM_SORTITEMS, 0, 0));
}

TEST_F(ListViewInputTest, FindingByDataOrTextFromAStartWithOrWithoutWrapping) {
    MakeList(LVS_REPORT, 0);
    const char* texts[] = {"Alpha", "beta", "Alphabet", "gamma"};
    for (int i = 0; i < 4; ++i)
        Insert(i, texts[i], 10 * i);
    struct Case {
        UINT flags;
        const char* text;
        LPARAM data;
        int start, found;
    } cases[] = {
        {LVFI_PARAM, nullptr, 20, -1, 2},
        {LVFI_PARAM, nullptr, 20, 2, -1},
        {LVFI_PARAM | LVFI_WRAP, nullptr, 20, 2, 2},
        {LVFI_PARAM, nullptr, 5, -1, -1},
        {LVFI_STRING, "BETA", 0, -1, 1},
        {LVFI_STRING, "alph", 0, -1, -1},
        {LVFI_STRING | LVFI_PARTIAL, "alph", 0, -1, 0},
        {LVFI_STRING | LVFI_PARTIAL, "alph", 0, 0, 2},
        {LVFI_STRING | LVFI_PARTIAL, "alph", 0, 2, -1},
        {LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, "alph", 0, 2, 0},
        {LVFI_STRING, nullptr, 0, -1, -1},
    };
    for (const Case& c : cases) {
        LVFINDINFOA info{c.flags, c.text, c.data, {0, 0}, 0};
        EXPECT_EQ(
            SendMessageA(list_, LVM_FINDITEMA, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(&info)),
            c.found)
            << c.flags << " " << (c.text ? c.text : "-") << " from " << c.start;
    }
}

TEST_F(ListViewInputTest, SubItemRectanglesAndHitTestsFollowTheColumns) {
    const RECT row = ItemRect(1);
    struct Case {
        int sub, part;
        RECT expected;
        BOOL ok;
    } cases[] = {
        {1, LVIR_BOUNDS, {60, row.top, 110, row.bottom}, TRUE},
        {2, LVIR_LABEL, {110, row.top, 150, row.bottom}, TRUE},
        {2, LVIR_ICON, {110, row.top, 110, row.bottom}, TRUE}, // no small images: an empty icon
        {0, LVIR_BOUNDS, row, TRUE},
        {3, LVIR_BOUNDS, {}, FALSE},
    };
    for (const Case& c : cases) {
        RECT r{c.part, c.sub, 0, 0};
        EXPECT_EQ(SendMessageA(list_, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), c.ok) << c.sub;
        if (!c.ok) continue;
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.sub;
    }
    struct Hit {
        POINT pt;
        int item, sub;
        UINT flags;
    } hits[] = {
        {At(1, 0), 1, 0, LVHT_ONITEMLABEL},
        {At(3, 1), 3, 1, LVHT_ONITEMLABEL},
        {At(4, 2), 4, 2, LVHT_ONITEMLABEL},
        {POINT{200, At(2, 0).y}, -1, 0, LVHT_NOWHERE}, // right of the columns
        {At(-1, 1), -1, 0, LVHT_NOWHERE},              // the header band
    };
    for (const Hit& h : hits) {
        LVHITTESTINFO info{h.pt, 0, 0, 0};
        EXPECT_EQ(SendMessageA(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)), h.item);
        EXPECT_EQ(info.iItem, h.item);
        EXPECT_EQ(info.iSubItem, h.sub) << h.pt.x << "," << h.pt.y;
        EXPECT_EQ(info.flags, h.flags);
        LVHITTESTINFO plain{h.pt, 0, 0, 7};
        EXPECT_EQ(SendMessageA(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&plain)), h.item);
        EXPECT_EQ(plain.iSubItem, 0);
    }
}

// The colour of a window's pixel in its last painting.
COLORREF PixelOf(HWND window, POINT p) {
    HBITMAP bitmap = gx::WindowSnapshot(window);
    DIBSECTION ds{};
    gx::FlushBitmap(bitmap, &ds);
    const auto* px = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                     static_cast<size_t>(ds.dsBm.bmHeight - 1 - p.y) * ds.dsBm.bmWidthBytes + p.x * 3;
    const COLORREF c = RGB(px[2], px[1], px[0]);
    DeleteObject(bitmap);
    return c;
}

TEST_F(ListViewInputTest, EnsureVisibleScrollsALongListAndPaintsTheRowsInView) {
    MakeList(LVS_REPORT | LVS_SHOWSELALWAYS, 200);
    const int rowHeight = ItemRect(1).top - ItemRect(0).top, headerHeight = ItemRect(0).top;
    const int page = static_cast<int>(SendMessageA(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_EQ(page, (160 - headerHeight) / rowHeight);
    LVITEMA selected{};
    selected.state = selected.stateMask = LVIS_SELECTED;
    SendMessageA(list_, LVM_SETITEMSTATE, 150, reinterpret_cast<LPARAM>(&selected));
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int top;
    } steps[] = {
        {LVM_ENSUREVISIBLE, 150, FALSE, 150 - page + 1}, // scrolled until it is the last row in view
        {LVM_ENSUREVISIBLE, 147, FALSE, 150 - page + 1}, // in view already
        {LVM_ENSUREVISIBLE, 10, FALSE, 10},              // above: it becomes the first
        {LVM_SCROLL, 0, 2 * rowHeight, 12},
        {LVM_SCROLL, 0, -rowHeight / 2 - 1, 11}, // rounded to the nearest row
        {WM_VSCROLL, SB_LINEUP, 0, 10},
        {WM_VSCROLL, SB_PAGEDOWN, 0, 10 + page},
        {WM_VSCROLL, SB_BOTTOM, 0, 200 - page},
        {WM_VSCROLL, SB_LINEDOWN, 0, 200 - page}, // no further than the last page
        {WM_VSCROLL, SB_TOP, 0, 0},
        {LVM_ENSUREVISIBLE, 199, FALSE, 200 - page},
    };
    for (const Step& s : steps) {
        SendMessageA(list_, s.message, s.wParam, s.lParam);
        EXPECT_EQ(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0), s.top) << s.message << " " << s.wParam;
        const RECT first = ItemRect(s.top);
        EXPECT_EQ(first.top, headerHeight);
    }
    // Row 150 scrolled into view paints its selection (the face colour without the focus), the rows
    // after it do not.
    SendMessageA(list_, LVM_ENSUREVISIBLE, 150, FALSE);
    EXPECT_EQ(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0), 150);
    const RECT shown = ItemRect(150, LVIR_LABEL);
    gx::PumpMessages();
    EXPECT_EQ(PixelOf(list_, POINT{shown.left + 1, shown.top + 1}), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelOf(list_, POINT{shown.left + 1, shown.bottom + 1}), GetSysColor(COLOR_WINDOW));
    // Deleting rows keeps the rows shown within the list: the last page stays full.
    for (int i = 0; i < 190; ++i)
        SendMessageA(list_, LVM_DELETEITEM, 0, 0);
    gx::PumpMessages();
    EXPECT_EQ(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0), 10 - page);
    EXPECT_EQ(ItemRect(10 - page).top, headerHeight);
}

// The keyboard moves the focus as a list does: arrows stop at the ends, the page keys go to the edge of
// the page first, Home and End to the ends; Shift takes the range from the mark, Ctrl moves the focus
// alone and Ctrl+Space toggles; the focused row comes into view and the parent hears each key.
TEST_F(ListViewInputTest, TheKeyboardMovesTheFocusAndTheSelection) {
    MakeList(LVS_REPORT | LVS_SHOWSELALWAYS, 100);
    const int page = static_cast<int>(SendMessageA(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(page, 2);
    SetFocus(list_);
    EXPECT_EQ(SendMessageA(list_, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    struct Step {
        int key;
        unsigned modifiers;
        int focus;
        std::vector<int> selected;
    };
    const std::vector<Step> steps = {
        {VK_DOWN, gx::kNoModifier, 0, {0}}, // no focus yet: the first row
        {VK_UP, gx::kNoModifier, 0, {0}},   // stops at the first
        {VK_DOWN, gx::kNoModifier, 1, {1}},
        {VK_DOWN, gx::kShift, 2, {1, 2}},
        {VK_DOWN, gx::kShift, 3, {1, 2, 3}},
        {VK_UP, gx::kShift, 2, {1, 2}},
        {VK_DOWN, gx::kCtrl, 3, {1, 2}}, // the focus alone
        {VK_DOWN, gx::kCtrl, 4, {1, 2}},
        {VK_SPACE, gx::kCtrl, 4, {1, 2, 4}},
        {VK_SPACE, gx::kCtrl, 4, {1, 2}},
        {VK_SPACE, gx::kNoModifier, 4, {4}},
        {VK_LEFT, gx::kNoModifier, 4, {4}}, // a report list has no columns to step through
        {VK_NEXT, gx::kNoModifier, page - 1, {page - 1}}, // the last row in view first
        {VK_NEXT, gx::kNoModifier, 2 * page - 1, {2 * page - 1}},
        {VK_PRIOR, gx::kNoModifier, page, {page}}, // the first row in view
        {VK_PRIOR, gx::kNoModifier, 0, {0}},
        {VK_END, gx::kNoModifier, 99, {99}},
        {VK_DOWN, gx::kNoModifier, 99, {99}}, // stops at the last
        {VK_HOME, gx::kShift, 0, {}},         // the range from the mark (99) to the first
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.key << " " << step.modifiers);
        g_notes.clear();
        gx::PressKey(step.key, step.modifiers);
        gx::PumpMessages();
        EXPECT_EQ(Focused(), step.focus);
        std::vector<int> expected = step.selected;
        if (step.key == VK_HOME) {
            expected.clear();
            for (int i = 0; i < 100; ++i)
                expected.push_back(i);
        }
        EXPECT_EQ(Selected(), expected);
        // The focused row is in view.
        const int top = static_cast<int>(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0));
        EXPECT_GE(step.focus, top);
        EXPECT_LT(step.focus, top + page);
        EXPECT_FALSE(NotesOf(LVN_KEYDOWN).empty());
    }
    EXPECT_EQ(Mark(), 99);
}

// A list longer than its window shows its vertical bar along its right edge: its arrows scroll a row,
// its track a page, its thumb follows the mouse; clicks on it select nothing. A short list has none.
// (The list lies at the frame's top-left corner: the frame's picture shows the bar where it is.)
TEST_F(ListViewInputTest, APaintedVerticalBarScrollsTheRows) {
    MakeList(LVS_REPORT | LVS_SHOWSELALWAYS, 5);
    gx::PumpMessages();
    EXPECT_EQ(PixelOf(list_, POINT{235, 80}), GetSysColor(COLOR_WINDOW)); // no bar
    MakeList(LVS_REPORT | LVS_SHOWSELALWAYS, 200);
    gx::PumpMessages();
    const int page = static_cast<int>(SendMessageA(list_, LVM_GETCOUNTPERPAGE, 0, 0));
    auto top = [&] { return static_cast<int>(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0)); };
    // The arrow buttons are raised faces at both ends.
    EXPECT_EQ(PixelOf(frame_, POINT{226, 4}), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelOf(frame_, POINT{226, 150}), GetSysColor(COLOR_BTNFACE));
    RECT client{};
    GetClientRect(list_, &client);
    EXPECT_EQ(client.right, 240 - 16);
    struct Step {
        POINT at;
        int top;
    };
    const Step steps[] = {
        {{232, 155}, 1},            // the down arrow
        {{232, 4}, 0},              // the up arrow
        {{232, 120}, page},         // the track below the thumb: a page
        {{232, 17}, 0},             // above the thumb: a page back
    };
    for (const Step& step : steps) {
        Click(gx::MouseButton::Left, step.at);
        EXPECT_EQ(top(), step.top) << step.at.y;
    }
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(NotesOf(NM_CLICK).empty());
    // The thumb (at the top of the track) dragged to the bottom: the last page.
    gx::MouseDown(gx::MouseButton::Left, Screen(POINT{232, 19}));
    gx::MouseMove(Screen(POINT{232, 300}), MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, Screen(POINT{232, 300}));
    gx::PumpMessages();
    EXPECT_EQ(top(), 200 - page);
    EXPECT_EQ(GetCapture(), nullptr);
    // Rows end where the bar begins: nothing is hit under it.
    LVHITTESTINFO hit{};
    hit.pt = POINT{232, ItemRect(top()).top + 2};
    EXPECT_EQ(SendMessageA(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
}

} // namespace listviewinput_test
