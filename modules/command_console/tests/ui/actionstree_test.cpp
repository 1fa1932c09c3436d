// The recent-actions tree over a tree control in a host window: items and colours by kind (probed in
// pixels), the cap on the items, the show flags, rebuilding, a field value with its name and its
// double click, and dragging over items to replay them (the runner's log), with the drag's timers.
#include "actionstree.h"
#include "kvlbridge.h"
#include "recent.h"

#include <gxwin.h>
#include <hostfixture.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace actionstree_test {

CActionsTree* g_tree = nullptr; // where the bridge's actions go, as the console window sends them

struct Action {
    int kind, id;
    const char* text;
};

// A console session: a tool with its option, points, a field and its value, expressions, keywords.
const Action kSession[] = {
    {1, 32800, "Draw|Line"},  {2, 32800, "Close"},      {7, 32800, "0,0"},     {3, 32800, "Length"},
    {5, 32800, "100"},        {8, 0, "2+3"},            {8, 32800, "3*4"},     {4, 32800, "*Lock*"},
    {1, 32800, "*Enter*"},    {1, 32801, "Draw|Circle"}, {7, 32801, "5,5"},    {1, 32801, "*Cancel*"},
};

class ActionsTreeTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        recentClear();
        saved_ = bridgeTable();
        bridgeTable().ActionAdded = [](void*, int kind, int id, const char* text) {
            if (g_tree) g_tree->AddAction(recentFirst(1), kind, id, text);
        };
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ActionsTreeHost";
        RegisterClassA(&wc);
        ASSERT_TRUE(host_.CreateEx(0, "ActionsTreeHost", "", WS_POPUP | WS_VISIBLE, RECT{30, 40, 330, 340}, nullptr, 0));
        MakeTree(tree_);
        g_tree = &tree_;
        runs_.clear();
        tree_.SetTextRunner([this](const char* text, BOOL synchronous) {
            runs_.push_back(std::string(synchronous ? "sent " : "posted ") + text);
        });
    }
    void TearDown() override {
        g_tree = nullptr;
        tree_.DestroyWindow();
        host_.DestroyWindow();
        UnregisterClassA("ActionsTreeHost", nullptr);
        bridgeTable() = saved_;
        recentClear();
        CWnd::DeleteTempMap();
        HostTest::TearDown();
    }
    void MakeTree(CActionsTree& tree, int id = 6008) {
        const DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                            TVS_DISABLEDRAGDROP | TVS_FULLROWSELECT | TVS_NONEVENHEIGHT;
        ASSERT_TRUE(tree.Create(style, RECT{0, 0, 200, 160}, &host_, static_cast<UINT>(id)));
        tree.SendMessage(TVM_SETITEMHEIGHT, 16, 0);
    }
    static void Record(const Action& a) { recentAdd(a.kind, a.id, a.text); }

    // Every item as "text" indented by its level, its colour's name after it; "+" for an expanded
    // item.
    static std::string Dump(const CActionsTree& tree) {
        std::string out;
        Dump(tree, tree.GetRootItem(), 0, out);
        return out;
    }
    static void Dump(const CActionsTree& tree, HTREEITEM item, int level, std::string& out) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            out += std::string(2 * level, ' ') + std::string(tree.GetItemText(item));
            if (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) out += " +";
            out += "\n";
            Dump(tree, tree.GetChildItem(item), level + 1, out);
        }
    }
    // The n-th visible row (from the top of the view).
    HTREEITEM Row(int n) const {
        HTREEITEM item = tree_.GetFirstVisibleItem();
        while (item && n-- > 0)
            item = tree_.GetNextVisibleItem(item);
        return item;
    }
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        tree_.ClientToScreen(&p);
        return p;
    }

    CWnd host_;
    CActionsTree tree_;
    KVLCallbackTable saved_{};
    std::vector<std::string> runs_;
};

struct Shot {
    HBITMAP bitmap = nullptr;
    DIBSECTION ds{};
    explicit Shot(HWND window) : bitmap(gx::WindowSnapshot(window)) { gx::FlushBitmap(bitmap, &ds); }
    ~Shot() { DeleteObject(bitmap); }
    COLORREF At(int x, int y) const {
        const BYTE* p =
            static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    int Count(COLORREF color, int top, int height = 16) const {
        int n = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = 0; x < ds.dsBm.bmWidth; ++x)
                n += At(x, y) == color;
        return n;
    }
};

TEST_F(ActionsTreeTest, ItemsHangBelowTheirCommandColouredByKind) {
    for (const Action& a : kSession)
        Record(a);
    // The field value shows with its name; the kind 8 without a tool, the field name and the lock
    // show nothing; each new command collapses the one before.
    EXPECT_EQ(Dump(tree_), "Draw|Line\n"
                           "  Close\n"
                           "  0, 0\n"
                           "  Length:100\n"
                           "  3*4\n"
                           "  *Enter*\n"
                           "Draw|Circle +\n"
                           "  5, 5\n"
                           "  *Cancel*\n");
    // Rows in view: Draw|Line, Draw|Circle, 5, 5, *Cancel*; then Draw|Line expanded again.
    tree_.Expand(tree_.GetRootItem(), TVE_EXPAND);
    tree_.EnsureVisible(tree_.GetRootItem());
    gx::PumpMessages();
    const COLORREF tool = RGB(200, 0, 0), other = RGB(0, 140, 0), point = RGB(0, 0, 200), value = RGB(0, 90, 0);
    const struct {
        const char* text;
        COLORREF color;
    } rows[] = {{"Draw|Line", tool}, {"Close", value},  {"0, 0", point},       {"Length:100", value},
                {"3*4", point},      {"*Enter*", other}, {"Draw|Circle", tool}, {"5, 5", point},
                {"*Cancel*", other}};
    const Shot shot(tree_.m_hWnd);
    for (int k = 0; k < 9; ++k) {
        ASSERT_EQ(std::string(tree_.GetItemText(Row(k))), rows[k].text);
        EXPECT_EQ(tree_.GetItemColor(Row(k)), rows[k].color) << rows[k].text;
        EXPECT_GT(shot.Count(rows[k].color, 16 * k), 5) << rows[k].text;
        for (const auto& r : rows)
            if (r.color != rows[k].color) {
                EXPECT_EQ(shot.Count(r.color, 16 * k), 0) << rows[k].text;
            }
    }
    // A position that reads nothing takes the menu text colour.
    const HTREEITEM stray = tree_.InsertItem("stray");
    EXPECT_EQ(tree_.GetItemColor(stray), GetSysColor(COLOR_MENUTEXT));
}

TEST_F(ActionsTreeTest, AboveTheCapTheOldestCommandsGoButNeverTheLast) {
    char text[32];
    for (int k = 0; k < 1025; ++k) {
        std::snprintf(text, sizeof text, "Cmd%d", k);
        recentAdd(1, 32800, text);
    }
    EXPECT_EQ(tree_.GetCount(), 1025u); // the cap is looked at before the command goes in
    EXPECT_EQ(std::string(tree_.GetItemText(tree_.GetRootItem())), "Cmd0");
    recentAdd(1, 32800, "Cmd1025");
    EXPECT_EQ(tree_.GetCount(), 1025u);
    EXPECT_EQ(std::string(tree_.GetItemText(tree_.GetRootItem())), "Cmd1");
    EXPECT_TRUE(::IsWindowVisible(tree_.m_hWnd));
    // One command with more children than the cap stays; the next command takes it with its children.
    tree_.DeleteAllItems();
    tree_.m_hCurrentCommandItem = nullptr;
    tree_.m_nMaxItems = 8;
    recentAdd(1, 32800, "Big");
    for (int k = 0; k < 10; ++k)
        recentAdd(7, 32800, "1,1");
    recentAdd(1, 32801, "Next");
    EXPECT_EQ(tree_.GetCount(), 12u);
    recentAdd(1, 32802, "Last");
    EXPECT_EQ(Dump(tree_), "Next\nLast\n");
}

TEST_F(ActionsTreeTest, ShowFlagsAndRebuildEqualAddingOneByOne) {
    for (const Action& a : kSession)
        Record(a);
    struct Case {
        int commands, points, options;
        const char* dump;
    };
    const Case cases[] = {
        {1, 1, 1, "Draw|Line\n  Close\n  0, 0\n  Length:100\n  3*4\n  *Enter*\nDraw|Circle +\n  5, 5\n  *Cancel*\n"},
        // Options off: no keywords, options or field values.
        {1, 1, 0, "Draw|Line\n  0, 0\n  3*4\nDraw|Circle +\n  5, 5\n"},
        {1, 0, 1, "Draw|Line\n  Close\n  Length:100\n  *Enter*\nDraw|Circle +\n  *Cancel*\n"},
        // Commands off: with no command item shown, everything else is at the top.
        {0, 1, 1, "Close\n0, 0\nLength:100\n3*4\n*Enter*\n5, 5\n*Cancel*\n"},
        {0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        tree_.m_bShowCommands = c.commands;
        tree_.m_bShowPoints = c.points;
        tree_.m_bShowOptions = c.options;
        tree_.Rebuild();
        EXPECT_EQ(Dump(tree_), c.dump) << c.commands << c.points << c.options;
        EXPECT_TRUE(::IsWindowVisible(tree_.m_hWnd));
        // The same actions added one by one to a second tree with the same flags.
        CActionsTree live;
        MakeTree(live, 6009);
        live.m_bShowCommands = c.commands;
        live.m_bShowPoints = c.points;
        live.m_bShowOptions = c.options;
        g_tree = &live;
        recentClear();
        tree_.DeleteAllItems();
        for (const Action& a : kSession)
            Record(a);
        EXPECT_EQ(Dump(live), c.dump) << c.commands << c.points << c.options;
        g_tree = &tree_;
        live.DestroyWindow();
    }
    // Commands turned off while the console runs: later options hang below the last command shown.
    tree_.m_bShowCommands = tree_.m_bShowPoints = tree_.m_bShowOptions = 1;
    tree_.Rebuild();
    tree_.m_bShowCommands = 0;
    for (const Action& a : {Action{1, 32802, "Edit|Move"}, Action{2, 32802, "Copy"}})
        Record(a);
    EXPECT_EQ(Dump(tree_), "Draw|Line\n  Close\n  0, 0\n  Length:100\n  3*4\n  *Enter*\n"
                           "Draw|Circle +\n  5, 5\n  *Cancel*\n  Copy\n");
}

TEST_F(ActionsTreeTest, AFieldValueShowsAndRunsWithItsName) {
    for (const Action& a : {Action{1, 32800, "Draw|Line"}, Action{3, 32800, "Length"}, Action{5, 32800, "100"},
                            Action{5, 32800, "7"}})
        Record(a);
    // The second value follows a value, not a field name: it shows empty and runs nothing.
    EXPECT_EQ(Dump(tree_), "Draw|Line +\n  Length:100\n  \n");
    const HTREEITEM named = tree_.GetChildItem(tree_.GetRootItem());
    const HTREEITEM unnamed = tree_.GetNextSiblingItem(named);
    EXPECT_EQ(std::string(tree_.GetTextToRun(unnamed)), "");
    // A double click runs the caret item's text, posted; the control then toggles nothing.
    for (const HTREEITEM item : {named, unnamed, tree_.GetRootItem()}) {
        tree_.SelectItem(item);
        RECT r{};
        tree_.GetItemRect(item, &r, TRUE);
        tree_.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.left + 2, r.top + 2));
    }
    EXPECT_EQ(runs_, (std::vector<std::string>{"posted Length:100", "posted Draw|Line"}));
    EXPECT_TRUE(tree_.GetItemState(tree_.GetRootItem(), TVIS_EXPANDED) & TVIS_EXPANDED);
}

TEST_F(ActionsTreeTest, DraggingOverItemsReplaysThemInVisibleOrder) {
    for (const Action& a : kSession)
        Record(a);
    tree_.Expand(tree_.GetRootItem(), TVE_EXPAND);
    tree_.EnsureVisible(tree_.GetRootItem());
    gx::PumpMessages();
    // Rows: 0 Draw|Line, 1 Close, 2 0, 0, 3 Length:100, 4 3*4, 5 *Enter*, 6 Draw|Circle ...
    struct Case {
        int from, to;
        std::vector<std::string> runs;
        int caret; // the row selected after the drag
    };
    const Case cases[] = {
        {3, 3, {}, 3}, // one item: a plain click
        {1, 3, {"sent Close", "sent 0,0", "sent Length:100"}, 3},
        {5, 3, {"sent Length:100", "sent 3*4", "sent *Enter*"}, 5}, // upward: the anchor ends the range
    };
    for (const Case& c : cases) {
        runs_.clear();
        gx::MouseDown(gx::MouseButton::Left, Screen(60, 16 * c.from + 8));
        gx::PumpMessages();
        EXPECT_EQ(tree_.m_hAnchorItem, Row(c.from));
        gx::MouseMove(Screen(60, 16 * c.to + 8), MK_LBUTTON);
        gx::PumpMessages();
        if (c.from != c.to) {
            // The range shows selected and the band behind it fills the row's indent.
            const Shot shot(tree_.m_hWnd);
            const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
            for (int k = std::min(c.from, c.to); k <= std::max(c.from, c.to); ++k) {
                EXPECT_EQ(shot.At(2, 16 * k + 8), highlight) << k;
                EXPECT_EQ(shot.At(195, 16 * k + 8), highlight) << k;
            }
            EXPECT_EQ(shot.At(195, 16 * (std::max(c.from, c.to) + 1) + 8), GetSysColor(COLOR_WINDOW));
        }
        gx::MouseUp(gx::MouseButton::Left, Screen(60, 16 * c.to + 8));
        gx::PumpMessages();
        EXPECT_EQ(runs_, c.runs) << c.from << "-" << c.to;
        EXPECT_EQ(tree_.GetSelectedItem(), Row(c.caret));
        EXPECT_EQ(tree_.m_hAnchorItem, nullptr);
        EXPECT_EQ(tree_.m_ptLastMouse.x, -1);
        EXPECT_EQ(::GetCapture(), nullptr);
    }
    // Released outside the tree: nothing runs.
    runs_.clear();
    gx::MouseDown(gx::MouseButton::Left, Screen(60, 16 + 8));
    gx::MouseMove(Screen(60, 3 * 16 + 8), MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, Screen(260, 3 * 16 + 8));
    gx::PumpMessages();
    EXPECT_TRUE(runs_.empty());
}

TEST_F(ActionsTreeTest, DragTimersScrollAtTheEdgesAndToggleAResting) {
    char text[32];
    for (int k = 0; k < 40; ++k) {
        std::snprintf(text, sizeof text, "Cmd%d", k);
        recentAdd(1, 32800, text);
        recentAdd(7, 32800, "1,2");
    }
    // 80 rows with the last command expanded: 10 fit the 160 pixels. Start at the top.
    tree_.SendMessage(WM_VSCROLL, SB_TOP, 0);
    gx::PumpMessages();
    auto top = [&] {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
        ::GetScrollInfo(tree_.m_hWnd, SB_VERT, &si);
        return si.nPos;
    };
    ASSERT_EQ(top(), 0);
    gx::MouseDown(gx::MouseButton::Left, Screen(60, 8));
    gx::PumpMessages();
    // Every 150 ms while the button is down: nothing in the middle, one line within 7 pixels of the
    // bottom, two just outside, three more than 30 pixels outside.
    const struct {
        int y, lines;
    } steps[] = {{80, 0}, {160 - 7, 1}, {160 - 8, 0}, {165, 2}, {160 + 31, 3}, {160 + 30, 2}};
    for (const auto& s : steps) {
        gx::MouseMove(Screen(60, s.y), MK_LBUTTON);
        gx::PumpMessages();
        const int before = top();
        gx::AdvanceClock(150);
        gx::PumpMessages();
        EXPECT_EQ(top() - before, s.lines) << s.y;
    }
    // Towards the top: one line back up within 7 pixels of it.
    gx::MouseMove(Screen(60, 7), MK_LBUTTON);
    gx::PumpMessages();
    const int before = top();
    gx::AdvanceClock(150);
    gx::PumpMessages();
    EXPECT_EQ(top(), before - 1);
    gx::MouseUp(gx::MouseButton::Left, Screen(60, 7));
    gx::PumpMessages();
    // The mouse resting 500 ms on an item with children while dragging toggles it.
    tree_.SendMessage(WM_VSCROLL, SB_TOP, 0);
    gx::PumpMessages();
    ASSERT_EQ(std::string(tree_.GetItemText(Row(1))), "Cmd1");
    EXPECT_FALSE(tree_.GetItemState(Row(1), TVIS_EXPANDED) & TVIS_EXPANDED);
    gx::MouseDown(gx::MouseButton::Left, Screen(60, 8));
    gx::MouseMove(Screen(60, 16 + 8), MK_LBUTTON);
    gx::PumpMessages();
    gx::AdvanceClock(400);
    gx::PumpMessages();
    EXPECT_FALSE(tree_.GetItemState(Row(1), TVIS_EXPANDED) & TVIS_EXPANDED);
    gx::AdvanceClock(100);
    gx::PumpMessages();
    EXPECT_TRUE(tree_.GetItemState(Row(1), TVIS_EXPANDED) & TVIS_EXPANDED);
    gx::MouseUp(gx::MouseButton::Left, Screen(260, 16 + 8));
    gx::PumpMessages();
}

} // namespace actionstree_test
