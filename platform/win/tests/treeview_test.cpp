// The tree view control: inserting, deleting and stepping through items (deep and wide trees too),
// selection and its notifications from calls, the mouse and the keys, expanding, hit tests, item
// rectangles, scrolling and a painted snapshot probed at chosen pixels; children filled on demand,
// emptying, sorting by callback, images the parent gives, overlay and cut images, the right click's
// drop highlight, and label editing in place.
#include "gxwin.h"
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace treeview_test {

// One notification as the parent window heard it, flattened so that a test can compare it after
// the message is over. The item fields are filled for the codes that carry an NMTREEVIEW and stay
// null for the others, such as NM_CLICK. For TVN_KEYDOWN, action holds the virtual key instead of
// a TVE or TVC value.
struct Note {
    UINT code = 0;
    UINT action = 0;
    HTREEITEM oldItem = nullptr;
    HTREEITEM newItem = nullptr;
    LPARAM newData = 0;
    int newChildren = 0;
};

// The notes in the order they were finished. Tests clear this after building their items, so that
// the exact code lists they compare hold just the step under test.
std::vector<Note> g_notes;
// A code without an entry is answered 0, which lets the control go on. An entry stays in force
// until the map is cleared, so a test that refuses a selection or an expansion must clear it
// before the next step that should succeed.
std::map<UINT, LRESULT> g_answers;                // what the parent answers a notification code
std::map<HTREEITEM, std::string> g_callbackTexts; // TVN_GETDISPINFO's texts
// Runs inside the notification, while the control is in the middle of its deletion. The lambda may
// hold references to a test's locals, so it has to be reset before those go out of scope.
std::function<void(HTREEITEM)> g_onDelete;        // what the parent does on TVN_DELETEITEM

// Handles what the tree tells its parent: custom draw is dropped, display queries are answered,
// and the rest is recorded and answered from g_answers. Queries return before the recording,
// because how often the control asks depends on painting and reading and would upset the exact
// code lists.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Painting's custom draw has tests of its own (treeview_customdraw_test.cpp).
        if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) return 0;
        Note note;
        note.code = header->code;
        // Only these codes come with an NMTREEVIEW behind the header. The click and focus codes
        // carry less, so the cast below must stay inside this test, and a newly tested code
        // belongs here only if it uses the same structure.
        if (header->code == TVN_SELCHANGINGA || header->code == TVN_SELCHANGEDA ||
            header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDEDA ||
            header->code == TVN_BEGINDRAGA || header->code == TVN_DELETEITEMA) {
            const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            note.action = nm->action;
            note.oldItem = nm->itemOld.hItem;
            note.newItem = nm->itemNew.hItem;
            note.newData = nm->itemNew.lParam;
            note.newChildren = nm->itemNew.cChildren;
            // The hook is called before the note is stored, so notifications that the hook itself
            // provokes would stand ahead of this deletion in g_notes. The item going away is in
            // itemOld, not in itemNew.
            if (header->code == TVN_DELETEITEMA && g_onDelete) g_onDelete(nm->itemOld.hItem);
        }
        if (header->code == TVN_GETDISPINFOA) {
            auto* info = reinterpret_cast<NMTVDISPINFOA*>(lParam);
            // The mask says which fields the control wants. The copy goes into the control's own
            // buffer and is cut to cchTextMax with the terminator included. An item without an
            // entry in the map gets an empty text.
            if (info->item.mask & TVIF_TEXT)
                lstrcpynA(info->item.pszText, g_callbackTexts[info->item.hItem].c_str(),
                          info->item.cchTextMax);
            // Each item whose child count is left to the parent is reported as having children,
            // whether it has any or not. The expansion test relies on this to get a box on an item
            // without children.
            if (info->item.mask & TVIF_CHILDREN) info->item.cChildren = 1;
            return 0;
        }
        if (header->code == TVN_KEYDOWN) note.action = reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey;
        g_notes.push_back(note);
        // Looked up with find rather than the index operator, so that asking about a code does not
        // add an entry for it.
        auto answer = g_answers.find(header->code);
        return answer == g_answers.end() ? 0 : answer->second;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a visible parent and a tree 200 pixels wide with ten rows of 16 pixels. The
// positions in the tests rest on these sizes and on the styles below: a level takes 19 pixels, so
// the content of a top-level row starts at 19 and that of its children at 38.
class TreeViewTest : public ::testing::Test {
protected:
    // Lines, boxes and lines at the root together give top-level items a box column of their own,
    // with the box around x = 9. Without them the probed pixels and clicked points would fall on
    // other parts of the row.
    static constexpr DWORD kStyle =
        WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

    // The parent must exist before MakeTree, which creates the tree as its child. The records are
    // cleared last, so that what the creation caused is not counted. RegisterClassA runs for each
    // test and its result is not looked at; a missing class would show in the null window checked
    // below.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TreeViewTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "TreeViewTestParent", "", WS_POPUP | WS_VISIBLE, 40, 30, 300, 400,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
        // Ten full rows: the scroll tests count on a page of 10, and the hit tests on y = 160
        // being the first point below the view.
        MakeTree(kStyle, 200, 10 * 16);
        g_notes.clear();
        g_answers.clear();
        g_callbackTexts.clear();
        g_onDelete = nullptr;
    }
    // The hook goes first, because destroying the windows can still bring deletion notifications
    // and the hook's captured locals are gone by now. The parent takes the tree with it, and the
    // pump clears what is still queued before the next test.
    void TearDown() override {
        g_onDelete = nullptr;
        DestroyWindow(m_parent);
        gx::PumpMessages();
    }

    // Replaces the current tree, so item handles taken from the old one are of no use afterwards.
    // A test calls it again when a style has to be there from the creation on, as with the check
    // boxes. It leaves g_notes alone.
    void MakeTree(DWORD style, int width, int height) {
        if (m_tree) DestroyWindow(m_tree);
        m_tree = CreateWindowExA(0, WC_TREEVIEWA, "", style, 0, 0, width, height, m_parent,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(m_tree, nullptr);
        // Rows of 16 pixels, as a dialog's 8-point font gives them.
        SendMessageA(m_tree, TVM_SETITEMHEIGHT, 16, 0);
        ASSERT_EQ(SendMessageA(m_tree, TVM_GETITEMHEIGHT, 0, 0), 16);
    }

    // Inserts through the real message, so a refused insertion comes back as null, which the
    // deletion tests look for. The cast is needed because the structure has one non-const text
    // pointer for both reading and writing.
    HTREEITEM Add(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                  LPARAM data = 0) {
        TVINSERTSTRUCTA is{};
        is.hParent = parent;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<char*>(text);
        is.item.lParam = data;
        return TreeView_InsertItem(m_tree, &is);
    }
    // For the relations that belong to the whole tree, such as the first visible row or the drop
    // highlight, the item is passed as null.
    HTREEITEM Next(HTREEITEM item, UINT code) const { return TreeView_GetNextItem(m_tree, item, code); }
    std::string Text(HTREEITEM item) const {
        char buffer[64] = "";
        TVITEMA tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = sizeof buffer;
        return TreeView_GetItem(m_tree, &tv) ? buffer : "<none>";
    }
    // The texts of the items from `first` on through the relation.
    std::string Walk(HTREEITEM first, UINT code) const {
        // Follows the relation until it gives null and joins the texts with single blanks, so a
        // whole order can be compared as one string such as "A B C D". A relation that ran in a
        // circle would not end here.
        std::string out;
        for (HTREEITEM i = first; i; i = Next(i, code))
            out += (out.empty() ? "" : " ") + Text(i);
        return out;
    }
    // Just the codes in the order heard, for comparing a whole sequence at once. An extra or
    // missing notification fails the comparison as well as a wrong order.
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Note& n : g_notes)
            codes.push_back(n.code);
        return codes;
    }
    // A client point of the tree as a screen point.
    POINT Screen(int x, int y) const {
        // The simulated mouse takes screen points while the tests think in rows and columns of the
        // tree. With the parent at (40, 30) and the tree in its corner, the client point (9, 8)
        // becomes (49, 38).
        POINT p{x, y};
        ClientToScreen(m_tree, &p);
        return p;
    }
    // A full click at one point, without any movement between press and release that could start a
    // drag. The pump lets the tree finish its work before the caller reads the notes or the state.
    void Click(int x, int y) {
        gx::MouseDown(gx::MouseButton::Left, Screen(x, y));
        gx::MouseUp(gx::MouseButton::Left, Screen(x, y));
        gx::PumpMessages();
    }
    // Returns the state bits limited to the mask, so a caller sees 0 when none of the bits it
    // asked for is set, whatever else the item's state holds.
    UINT State(HTREEITEM item, UINT mask) const {
        return static_cast<UINT>(
            SendMessageA(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }

    HWND m_parent = nullptr;
    HWND m_tree = nullptr;
};

// Builds one small tree by each way of placing an item, then reads it back through siblings,
// parents, children and visible rows, and last through the item fields.
TEST_F(TreeViewTest, InsertsInOrderAndStepsThroughEveryRelation) {
    const HTREEITEM b = Add("B");
    // TVI_FIRST puts A ahead of the B that is already there. D then goes to the end and C directly
    // behind B, which gives A B C D although they were inserted as B A D C.
    const HTREEITEM a = Add("A", TVI_ROOT, TVI_FIRST);
    const HTREEITEM d = Add("D");
    Add("C", TVI_ROOT, b);
    const HTREEITEM a2 = Add("a2", a, TVI_LAST, 12);
    const HTREEITEM a1 = Add("a1", a, TVI_FIRST);
    Add("a1x", a1);
    // Each sorted insertion finds its place among the children present at that moment: m, then c
    // m, then c m x, then c k m x.
    for (const char* text : {"m", "c", "x", "k"})
        Add(text, d, TVI_SORT);
    // Four top-level items, a1, a2 and a1x under A, and four children under D. Items under
    // collapsed parents count too.
    EXPECT_EQ(TreeView_GetCount(m_tree), 11u);
    EXPECT_EQ(Walk(TreeView_GetRoot(m_tree), TVGN_NEXT), "A B C D");
    EXPECT_EQ(Walk(TreeView_GetChild(m_tree, a), TVGN_NEXT), "a1 a2");
    EXPECT_EQ(Walk(TreeView_GetChild(m_tree, d), TVGN_NEXT), "c k m x");
    EXPECT_EQ(Walk(d, TVGN_PREVIOUS), "D C B A");
    // A null item stands for the root here, so its child is the first top-level item. In the other
    // direction, the parent of a top-level item is null.
    EXPECT_EQ(TreeView_GetChild(m_tree, nullptr), a);
    EXPECT_EQ(TreeView_GetParent(m_tree, a2), a);
    EXPECT_EQ(TreeView_GetParent(m_tree, a), nullptr);
    EXPECT_EQ(TreeView_GetChild(m_tree, b), nullptr);
    // Rows: collapsed items hide their children; expanding shows them in order.
    EXPECT_EQ(Walk(Next(nullptr, TVGN_FIRSTVISIBLE), TVGN_NEXTVISIBLE), "A B C D");
    TreeView_Expand(m_tree, a, TVE_EXPAND);
    TreeView_Expand(m_tree, a1, TVE_EXPAND);
    // D was not expanded, so its four children stay out of the visible walk, while both expanded
    // levels under A appear in place. The walk back from D must give exactly the reverse.
    EXPECT_EQ(Walk(Next(nullptr, TVGN_FIRSTVISIBLE), TVGN_NEXTVISIBLE), "A a1 a1x a2 B C D");
    EXPECT_EQ(Walk(d, TVGN_PREVIOUSVISIBLE), "D C B a2 a1x a1 A");
    EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), d);
    EXPECT_EQ(Next(TreeView_GetChild(m_tree, d), TVGN_NEXTVISIBLE), nullptr); // hidden under D
    // Item fields.
    TVITEMA tv{};
    tv.mask = TVIF_PARAM | TVIF_CHILDREN;
    tv.hItem = a2;
    ASSERT_TRUE(TreeView_GetItem(m_tree, &tv));
    EXPECT_EQ(tv.lParam, 12);
    EXPECT_EQ(tv.cChildren, 0);
    tv.hItem = a;
    TreeView_GetItem(m_tree, &tv);
    // A has two children, yet the field reads 1: it tells whether there are children, not how
    // many.
    EXPECT_EQ(tv.cChildren, 1);
    // A text cut to the buffer.
    char small[3] = "";
    tv.mask = TVIF_TEXT;
    tv.hItem = a1;
    tv.pszText = small;
    // Three bytes hold "a1" and its terminator exactly. For "a1x" one character has to give way to
    // the terminator, so the text read is again "a1".
    tv.cchTextMax = sizeof small;
    TreeView_GetItem(m_tree, &tv);
    EXPECT_STREQ(small, "a1");
    tv.hItem = Next(a1, TVGN_CHILD);
    TreeView_GetItem(m_tree, &tv);
    EXPECT_STREQ(small, "a1");
    // Set text, data, images and state with a mask.
    TVITEMA set{};
    set.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    set.hItem = b;
    set.pszText = const_cast<char*>("Bee");
    set.lParam = 99;
    set.iImage = 3;
    set.iSelectedImage = 4;
    set.state = TVIS_BOLD | INDEXTOSTATEIMAGEMASK(2);
    // Only the bits named in stateMask are changed. The state image sits in bits 12 to 15 of the
    // state, so index 2 is 0x2000 next to the bold bit.
    set.stateMask = TVIS_BOLD | TVIS_STATEIMAGEMASK;
    EXPECT_TRUE(TreeView_SetItem(m_tree, &set));
    TVITEMA got{};
    got.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    got.hItem = b;
    // The read asks for the state image alone, so the bold bit set above does not show in
    // got.state. It is checked separately through State below.
    got.stateMask = TVIS_STATEIMAGEMASK;
    TreeView_GetItem(m_tree, &got);
    EXPECT_EQ(Text(b), "Bee");
    EXPECT_EQ(got.lParam, 99);
    EXPECT_EQ(got.iImage, 3);
    EXPECT_EQ(got.iSelectedImage, 4);
    EXPECT_EQ(got.state, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
    EXPECT_EQ(State(b, TVIS_BOLD | TVIS_EXPANDED), static_cast<UINT>(TVIS_BOLD));
}

// Follows the caret, the order of the notifications and the life of the handles through single
// deletions, emptying the tree, and deletions whose handler tries to change the tree.
TEST_F(TreeViewTest, DeletingTellsTheParentAndKeepsHandlesOfOthers) {
    const HTREEITEM a = Add("A", TVI_ROOT, TVI_LAST, 1);
    const HTREEITEM a1 = Add("a1", a, TVI_LAST, 2);
    Add("a1x", a1, TVI_LAST, 3);
    const HTREEITEM b = Add("B", TVI_ROOT, TVI_LAST, 4);
    const HTREEITEM c = Add("C", TVI_ROOT, TVI_LAST, 5);
    TreeView_SelectItem(m_tree, b);
    g_notes.clear();
    // The caret moves to the next sibling before the item goes; the deepest items go first.
    EXPECT_TRUE(TreeView_DeleteItem(m_tree, b));
    // The selection pair comes before the deletion, so the parent hears of the new caret while the
    // old item still exists. B's next sibling C takes the caret over.
    ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA, TVN_DELETEITEMA}));
    EXPECT_EQ(g_notes[1].oldItem, b);
    EXPECT_EQ(g_notes[1].newItem, c);
    EXPECT_EQ(g_notes[2].oldItem, b);
    EXPECT_EQ(TreeView_GetSelection(m_tree), c);
    g_notes.clear();
    EXPECT_TRUE(TreeView_DeleteItem(m_tree, a));
    // A, a1 and a1x, with no selection notices among them, because the caret is on C and outside
    // the deleted branch.
    ASSERT_EQ(g_notes.size(), 3u);
    EXPECT_EQ(Walk(TreeView_GetRoot(m_tree), TVGN_NEXT), "C");
    EXPECT_EQ(TreeView_GetCount(m_tree), 1u);
    // Handles of deleted items stay dead, also when their slots serve new items.
    const HTREEITEM n1 = Add("N1");
    const HTREEITEM n2 = Add("N2");
    // A, a1 and B are gone and two new items have been inserted since. A handle that named only a
    // storage place could now reach N1 or N2; these must fail for reading, deleting and stepping
    // alike.
    for (HTREEITEM dead : {a, a1, b}) {
        EXPECT_EQ(Text(dead), "<none>");
        EXPECT_FALSE(TreeView_DeleteItem(m_tree, dead));
        EXPECT_EQ(Next(dead, TVGN_NEXT), nullptr);
    }
    EXPECT_EQ(Walk(TreeView_GetRoot(m_tree), TVGN_NEXT), "C N1 N2");
    // Deleting all tells each item and moves no selection.
    g_notes.clear();
    EXPECT_TRUE(TreeView_DeleteAllItems(m_tree));
    // One deletion each for C, N1 and N2. C held the caret, but moving it from item to item would
    // be pointless when they all go, so no selection code may appear.
    EXPECT_EQ(Codes(), (std::vector<UINT>(3, TVN_DELETEITEMA)));
    EXPECT_EQ(TreeView_GetCount(m_tree), 0u);
    EXPECT_EQ(TreeView_GetSelection(m_tree), nullptr);
    EXPECT_EQ(TreeView_GetRoot(m_tree), nullptr);
    EXPECT_EQ(Text(n1), "<none>");
    EXPECT_EQ(Text(n2), "<none>");
    // Inserting under a dead parent fails.
    EXPECT_EQ(Add("x", n1), nullptr);
    // While items go, their handlers may read the tree but neither delete nor insert.
    const HTREEITEM p = Add("P", TVI_ROOT, TVI_LAST, 6);
    const HTREEITEM p1 = Add("p1", p);
    const HTREEITEM q = Add("Q");
    std::vector<std::string> seen;
    // The item being told about can still be read, which is how its text gets into seen. Changes
    // are refused for the dying branch and for the unrelated Q alike, since the control is still
    // walking its items. Collapse with reset is refused as well, because it would delete children.
    g_onDelete = [&](HTREEITEM item) {
        seen.push_back(Text(item));
        EXPECT_FALSE(TreeView_DeleteItem(m_tree, p));
        EXPECT_FALSE(TreeView_DeleteItem(m_tree, q));
        EXPECT_EQ(Add("late", p), nullptr);
        EXPECT_FALSE(TreeView_Expand(m_tree, p, TVE_COLLAPSE | TVE_COLLAPSERESET));
    };
    EXPECT_TRUE(TreeView_DeleteItem(m_tree, p));
    // The lambda refers to the locals seen, p and q, so it must not outlive this block of checks.
    g_onDelete = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"p1", "P"}));
    EXPECT_EQ(Text(p1), "<none>");
    EXPECT_EQ(Walk(TreeView_GetRoot(m_tree), TVGN_NEXT), "Q");
}

// A chain of 20000 levels, then 20000 siblings. The chain makes any work done per level as deep as
// the tree, and the row makes any search among siblings as long as the tree is wide.
TEST_F(TreeViewTest, DeepAndWideTrees) {
    constexpr int kItems = 20000;
    std::vector<HTREEITEM> chain{Add("0")};
    for (int i = 1; i < kItems; ++i)
        chain.push_back(Add(std::to_string(i).c_str(), chain.back()));
    EXPECT_EQ(TreeView_GetCount(m_tree), static_cast<UINT>(kItems));
    // Making the deepest item visible expands every ancestor; its row is the last.
    EXPECT_TRUE(TreeView_EnsureVisible(m_tree, chain.back()));
    EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), chain.back());
    EXPECT_EQ(Next(chain.back(), TVGN_PREVIOUSVISIBLE), chain[kItems - 2]);
    // The deepest item becomes the bottom row of a view of ten, so the top row is item 19990 of
    // rows 0 to 19999. The scroll position must agree with it, and the range ends at the last row,
    // 19999.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), chain[kItems - 10]);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(m_tree, SB_VERT, &si);
    EXPECT_EQ(si.nMax, kItems - 1);
    EXPECT_EQ(si.nPos, kItems - 10);
    // The whole chain goes at once, the deepest first.
    g_notes.clear();
    EXPECT_TRUE(TreeView_DeleteItem(m_tree, chain[0]));
    ASSERT_EQ(g_notes.size(), static_cast<size_t>(kItems));
    // Children are told before their parent, so the chain is heard in exactly the reverse of the
    // order it was built in.
    EXPECT_EQ(g_notes.front().oldItem, chain.back());
    EXPECT_EQ(g_notes.back().oldItem, chain.front());
    EXPECT_EQ(TreeView_GetCount(m_tree), 0u);

    std::vector<HTREEITEM> row;
    for (int i = 0; i < kItems; ++i)
        row.push_back(Add(std::to_string(i).c_str()));
    // Takes item 10000 out of the middle. Items 9999 and 10001 must then be joined in both
    // directions, and the last row must stay what it was.
    EXPECT_TRUE(TreeView_DeleteItem(m_tree, row[kItems / 2]));
    EXPECT_EQ(Next(row[kItems / 2 - 1], TVGN_NEXT), row[kItems / 2 + 1]);
    EXPECT_EQ(Next(row[kItems / 2 + 1], TVGN_PREVIOUS), row[kItems / 2 - 1]);
    EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), row.back());
    EXPECT_EQ(TreeView_GetCount(m_tree), static_cast<UINT>(kItems - 1));
}

// Walks the caret through a plain selection, a repeated one, a refused one, one on a hidden item
// and a collapse, then shows that the drop highlight is kept separately.
TEST_F(TreeViewTest, SelectionNotifiesAndMayBeRefused) {
    const HTREEITEM a = Add("A", TVI_ROOT, TVI_LAST, 10);
    const HTREEITEM a1 = Add("a1", a, TVI_LAST, 11);
    const HTREEITEM b = Add("B", TVI_ROOT, TVI_LAST, 20);
    EXPECT_TRUE(TreeView_SelectItem(m_tree, b));
    ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    // A selection made by a call reports TVC_UNKNOWN; the mouse and keyboard tests look for their
    // own causes in the same field.
    EXPECT_EQ(g_notes[1].action, static_cast<UINT>(TVC_UNKNOWN));
    EXPECT_EQ(g_notes[1].oldItem, nullptr);
    EXPECT_EQ(g_notes[1].newItem, b);
    EXPECT_EQ(g_notes[1].newData, 20);
    EXPECT_EQ(State(b, TVIS_SELECTED), static_cast<UINT>(TVIS_SELECTED));
    // Selecting it again says nothing; a refusal keeps the caret.
    g_notes.clear();
    // Selecting the caret again counts as success although nothing is changed or told.
    EXPECT_TRUE(TreeView_SelectItem(m_tree, b));
    EXPECT_TRUE(g_notes.empty());
    // TRUE from the parent on TVN_SELCHANGING forbids the change. The call then reports failure,
    // and B stays the caret.
    g_answers[TVN_SELCHANGINGA] = TRUE;
    EXPECT_FALSE(TreeView_SelectItem(m_tree, a));
    EXPECT_EQ(TreeView_GetSelection(m_tree), b);
    // Without this the refusal would also stop the selection of a1 below.
    g_answers.clear();
    // An item under a collapsed parent is shown when selected.
    EXPECT_TRUE(TreeView_SelectItem(m_tree, a1));
    EXPECT_EQ(State(a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    EXPECT_EQ(State(b, TVIS_SELECTED), 0u);
    // Collapsing the caret's parent moves the caret to it.
    g_notes.clear();
    // The caret may not stay on a row that is no longer shown, so hiding a1 hands it to A, the
    // item being collapsed.
    TreeView_Expand(m_tree, a, TVE_COLLAPSE);
    EXPECT_EQ(TreeView_GetSelection(m_tree), a);
    // The drop highlight is apart from the caret and sends nothing.
    g_notes.clear();
    EXPECT_TRUE(TreeView_Select(m_tree, b, TVGN_DROPHILITE));
    EXPECT_EQ(Next(nullptr, TVGN_DROPHILITE), b);
    EXPECT_EQ(State(b, TVIS_DROPHILITED), static_cast<UINT>(TVIS_DROPHILITED));
    EXPECT_TRUE(g_notes.empty());
    // A null item takes the drop highlight away and clears its state bit on B, while the caret on
    // A is not touched.
    EXPECT_TRUE(TreeView_Select(m_tree, nullptr, TVGN_DROPHILITE));
    EXPECT_EQ(State(b, TVIS_DROPHILITED), 0u);
    EXPECT_EQ(TreeView_GetSelection(m_tree), a);
}

// The first expansion by a call is told and sets TVIS_EXPANDEDONCE; while that bit stands, further
// calls are silent. The user's clicks are told regardless, and a collapse with reset clears the
// bit again.
TEST_F(TreeViewTest, ExpandingNotifiesTheFirstTimeByCallAndAlwaysByUser) {
    const HTREEITEM a = Add("A");
    Add("a1", a);
    const HTREEITEM b = Add("B");
    EXPECT_FALSE(TreeView_Expand(m_tree, b, TVE_EXPAND)); // no children
    g_answers[TVN_ITEMEXPANDINGA] = TRUE;
    // A refused expansion fails and does not count as the first one: the next call below still
    // sends both notifications.
    EXPECT_FALSE(TreeView_Expand(m_tree, a, TVE_EXPAND));
    EXPECT_EQ(State(a, TVIS_EXPANDED), 0u);
    g_answers.clear();
    g_notes.clear();
    EXPECT_TRUE(TreeView_Expand(m_tree, a, TVE_EXPAND));
    ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(g_notes[0].action, static_cast<UINT>(TVE_EXPAND));
    EXPECT_EQ(g_notes[0].newItem, a);
    EXPECT_EQ(g_notes[0].newChildren, 1);
    EXPECT_EQ(State(a, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE));
    g_notes.clear();
    // The first toggle collapses A and the second expands it again, so A is open when the click
    // below arrives and that click must report a collapse.
    EXPECT_TRUE(TreeView_Expand(m_tree, a, TVE_TOGGLE));
    EXPECT_TRUE(TreeView_Expand(m_tree, a, TVE_TOGGLE));
    EXPECT_TRUE(g_notes.empty());
    // A click on the expand box (column 0 of a top-level item, 8 pixels in) toggles with notifications.
    Click(9, 8);
    // The press brings the focus to the tree first. A press on the box sends no NM_CLICK and
    // leaves the selection alone, which is why the caret is still null afterwards.
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_SETFOCUS, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(g_notes[1].action, static_cast<UINT>(TVE_COLLAPSE));
    EXPECT_EQ(State(a, TVIS_EXPANDED), 0u);
    EXPECT_EQ(TreeView_GetSelection(m_tree), nullptr);
    // Collapse and reset: the children go and the next expansion notifies again.
    TreeView_Expand(m_tree, a, TVE_EXPAND);
    g_notes.clear();
    // The reset deletes a1 along with the collapse, so A has neither children nor the two
    // expansion bits any more.
    EXPECT_TRUE(TreeView_Expand(m_tree, a, TVE_COLLAPSE | TVE_COLLAPSERESET));
    EXPECT_EQ(TreeView_GetChild(m_tree, a), nullptr);
    EXPECT_EQ(State(a, TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    // cChildren shows a box without children; the callback asks the parent.
    TVITEMA tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = b;
    // B has no children of its own; the parent procedure answers the query with 1. The point (9,
    // 24) in B's row must therefore hit a box.
    tv.cChildren = I_CHILDRENCALLBACK;
    TreeView_SetItem(m_tree, &tv);
    TVHITTESTINFO hit{{9, 16 + 8}, 0, nullptr};
    EXPECT_EQ(TreeView_HitTest(m_tree, &hit), b);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
}

// Lays out one child row from left to right and checks the same borders twice, by the label's
// rectangle and by hit tests. The two image sizes differ, so that mixing up the columns would
// show.
TEST_F(TreeViewTest, HitTestsRectanglesAndImagesAcrossARow) {
    // State images 8 wide, images 12 wide: a child row at level 1 starts at column 2 (38 pixels).
    HIMAGELIST states = ImageList_Create(8, 8, ILC_COLOR24, 2, 2);
    HIMAGELIST images = ImageList_Create(12, 12, ILC_COLOR24, 2, 2);
    TreeView_SetImageList(m_tree, states, TVSIL_STATE);
    // Setting a list returns the one it replaces, which is null here. The tree only uses these
    // lists, so the test has to destroy them itself at the end.
    EXPECT_EQ(TreeView_SetImageList(m_tree, images, TVSIL_NORMAL), nullptr);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(m_tree, TVM_GETIMAGELIST, TVSIL_STATE, 0)), states);
    const HTREEITEM a = Add("A");
    const HTREEITEM a1 = Add("Label", a);
    TreeView_Expand(m_tree, a, TVE_EXPAND);
    RECT label{};
    // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle that it later
    // fills. Copying the bytes avoids treating the RECT as a handle through a cast pointer.
    std::memcpy(&label, &a1, sizeof a1);
    ASSERT_TRUE(SendMessageA(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    // Two columns of 19, then 8 for the state image and 12 for the image: the label starts at 58.
    // The state column keeps its room although this item has no state image set.
    EXPECT_EQ(label.left, 38 + 8 + 12);
    EXPECT_EQ(label.top, 16);
    EXPECT_EQ(label.bottom, 32);
    EXPECT_GT(label.right, label.left + 20);
    RECT whole{};
    std::memcpy(&whole, &a1, sizeof a1);
    // With FALSE the message gives the whole row, from edge to edge of the client area, instead of
    // the label alone.
    ASSERT_TRUE(SendMessageA(m_tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&whole)));
    EXPECT_EQ(whole.left, 0);
    EXPECT_EQ(whole.right, 200);
    struct Case {
        POINT pt;
        UINT flags;
        HTREEITEM item;
    };
    // For a1 in row 1, 0 to 37 is indent, 38 to 45 the state image, 46 to 57 the image, and the
    // label starts at 58. Its own box column at 25 counts as indent because it has no children.
    // The right and bottom edges are exclusive: x = 200 and y = 160 are already outside.
    const Case cases[] = {
        {{9, 8}, TVHT_ONITEMBUTTON, a},    {{3, 20}, TVHT_ONITEMINDENT, a1},
        {{25, 20}, TVHT_ONITEMINDENT, a1}, {{40, 20}, TVHT_ONITEMSTATEICON, a1},
        {{50, 20}, TVHT_ONITEMICON, a1},   {{60, 20}, TVHT_ONITEMLABEL, a1},
        {{199, 20}, TVHT_ONITEMRIGHT, a1}, {{60, 40}, TVHT_NOWHERE, nullptr},
        {{-1, 20}, TVHT_TOLEFT, nullptr},  {{200, 20}, TVHT_TORIGHT, nullptr},
        {{20, -3}, TVHT_ABOVE, nullptr},   {{20, 160}, TVHT_BELOW, nullptr},
    };
    for (const Case& c : cases) {
        TVHITTESTINFO hit{c.pt, 0, nullptr};
        EXPECT_EQ(TreeView_HitTest(m_tree, &hit), c.item) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(hit.flags, c.flags) << c.pt.x << "," << c.pt.y;
    }
    // A hidden item has no rectangle.
    TreeView_Expand(m_tree, a, TVE_COLLAPSE);
    // The call above overwrote the handle with coordinates, so it has to be put in again before
    // each use of the rectangle.
    std::memcpy(&label, &a1, sizeof a1);
    EXPECT_FALSE(SendMessageA(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
    EXPECT_EQ(SendMessageA(m_tree, TVM_GETVISIBLECOUNT, 0, 0), 10);
    // The tree goes before the lists it draws with. The member is then nulled so that nothing
    // takes the destroyed window for a live one.
    DestroyWindow(m_tree);
    m_tree = nullptr;
    ImageList_Destroy(states);
    ImageList_Destroy(images);
}

// Drives the tree with presses, moves and releases, and checks both what the parent hears and how
// its answers change the outcome. B stays selected from the first click to the end, so each later
// step shows that it leaves the selection alone.
TEST_F(TreeViewTest, TheMouseClicksDragsAndDoubleClicks) {
    const HTREEITEM a = Add("Alpha", TVI_ROOT, TVI_LAST, 1);
    Add("a1", a);
    const HTREEITEM b = Add("Beta", TVI_ROOT, TVI_LAST, 2);
    // A click on a label: NM_CLICK first, then the selection by mouse.
    Click(30, 16 + 8);
    ASSERT_EQ(Codes(), (std::vector<UINT>{NM_SETFOCUS, NM_CLICK, TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(g_notes[3].action, static_cast<UINT>(TVC_BYMOUSE));
    EXPECT_EQ(TreeView_GetSelection(m_tree), b);
    // A click that the parent answers keeps the selection; a click on nothing selects nothing.
    g_notes.clear();
    // TRUE on NM_CLICK tells the control that the parent has dealt with the click, so the
    // selection that would follow is left out.
    g_answers[NM_CLICK] = TRUE;
    Click(30, 8);
    EXPECT_EQ(TreeView_GetSelection(m_tree), b);
    g_answers.clear();
    Click(30, 100);
    // One NM_CLICK from the answered click on Alpha and one from the click on the empty area.
    // Neither brings a selection notice.
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_CLICK, NM_CLICK}));
    EXPECT_EQ(TreeView_GetSelection(m_tree), b);
    // A press on an item that moves 4 pixels starts a drag instead of a click.
    g_notes.clear();
    gx::MouseDown(gx::MouseButton::Left, Screen(30, 8));
    // Three pixels from the press at (30, 8) are not yet a drag; the next move to (34, 12) is 4
    // away in both directions and is. After that the release sends no NM_CLICK.
    gx::MouseMove(Screen(30, 11), MK_LBUTTON);
    gx::MouseMove(Screen(34, 12), MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, Screen(34, 12));
    gx::PumpMessages();
    ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_BEGINDRAGA}));
    EXPECT_EQ(g_notes[0].newItem, a);
    EXPECT_EQ(g_notes[0].newData, 1);
    EXPECT_EQ(TreeView_GetSelection(m_tree), b);
    // A double click toggles the item unless the parent handles it.
    g_notes.clear();
    // The message is sent directly instead of clicking twice, so the result does not hang on the
    // time between two clicks.
    SendMessageA(m_tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 8));
    EXPECT_EQ(State(a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    g_answers[NM_DBLCLK] = TRUE;
    SendMessageA(m_tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 8));
    // The second double click was answered TRUE, so A stays open. If the control toggled all the
    // same, A would be collapsed here and a second pair of expansion codes would follow.
    EXPECT_EQ(State(a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_DBLCLK, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA, NM_DBLCLK}));
    // The right button: NM_RCLICK, selection untouched; losing the focus tells the parent.
    g_notes.clear();
    gx::MouseDown(gx::MouseButton::Right, Screen(30, 8));
    gx::MouseUp(gx::MouseButton::Right, Screen(30, 8));
    gx::PumpMessages();
    SetFocus(nullptr);
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_RCLICK, NM_KILLFOCUS}));
    EXPECT_EQ(TreeView_GetSelection(m_tree), b);
}

// The cases form one continuous walk: each key starts from the caret and expansion the previous
// one left, so a case cannot be moved or removed without changing those after it.
TEST_F(TreeViewTest, KeysMoveTheCaretExpandAndCollapse) {
    const HTREEITEM a = Add("A");
    const HTREEITEM a1 = Add("a1", a);
    const HTREEITEM a2 = Add("a2", a);
    const HTREEITEM b = Add("B");
    const HTREEITEM c = Add("C");
    // Simulated keys go to the window with the focus, so the tree needs it before the first key.
    SetFocus(m_tree);
    TreeView_SelectItem(m_tree, a);
    struct Case {
        int key;
        HTREEITEM caret;
        UINT aExpanded;
    };
    // VK_RIGHT and VK_LEFT each do one thing at a time: right opens A first and enters it on the
    // next press; left goes from a2 up to A first and closes it on the next. Once A is closed,
    // down leads from A straight to B.
    const Case cases[] = {
        {VK_RIGHT, a, TVIS_EXPANDED},  // expands
        {VK_RIGHT, a1, TVIS_EXPANDED}, // to the first child
        {VK_DOWN, a2, TVIS_EXPANDED},
        {VK_DOWN, b, TVIS_EXPANDED},
        {VK_UP, a2, TVIS_EXPANDED},
        {VK_LEFT, a, TVIS_EXPANDED}, // to the parent
        {VK_LEFT, a, 0},             // collapses
        {VK_END, c, 0},
        {VK_HOME, a, 0},
        {VK_DOWN, b, 0},
        {VK_UP, a, 0},
        {VK_UP, a, 0}, // nothing above the first row
    };
    for (const Case& k : cases) {
        g_notes.clear();
        gx::PressKey(k.key);
        gx::PumpMessages();
        EXPECT_EQ(TreeView_GetSelection(m_tree), k.caret) << k.key;
        EXPECT_EQ(State(a, TVIS_EXPANDED), k.aExpanded) << k.key;
        ASSERT_FALSE(g_notes.empty());
        // The key itself is told before anything it causes, and also when it moves nothing, as
        // with VK_UP on the first row.
        EXPECT_EQ(g_notes[0].code, static_cast<UINT>(TVN_KEYDOWN));
        EXPECT_EQ(g_notes[0].action, static_cast<UINT>(k.key));
    }
    g_notes.clear();
    gx::PressKey(VK_DOWN);
    gx::PumpMessages();
    ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
    EXPECT_EQ(g_notes[2].action, static_cast<UINT>(TVC_BYKEYBOARD));
    // Tells a dialog to leave the arrow keys and typed characters to the tree instead of using
    // them to move between controls.
    EXPECT_EQ(SendMessageA(m_tree, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

// One hundred rows in a view of ten, so the top row can run from 0 to 90. The positions are
// checked by the first visible item and by the scroll bar, which must agree.
TEST_F(TreeViewTest, ScrollsByBarAndKeepsTheRowsInView) {
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 100; ++i)
        items.push_back(Add(std::to_string(i).c_str()));
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(m_tree, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(si.nPage, 10u);
    EXPECT_EQ(si.nPos, 0);
    RECT client{};
    GetClientRect(m_tree, &client);
    // The vertical bar takes 16 pixels from the client width while there are more rows than fit.
    EXPECT_EQ(client.right, 200 - 16); // the bar's room
    struct Case {
        int code;
        int position;
        int top;
    };
    // Each step starts where the last one ended: 0, 1, 11, 10, then 55 by the thumb. The bottom is
    // 90, which is 100 rows less the page of 10, and neither a further line down nor a thumb
    // position of 500 goes beyond it. The position is read for the thumb codes and left 0 for the
    // others.
    const Case cases[] = {
        {SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 11},        {SB_LINEUP, 0, 10}, {SB_THUMBTRACK, 55, 55},
        {SB_BOTTOM, 0, 90},  {SB_LINEDOWN, 0, 90},        {SB_PAGEUP, 0, 80}, {SB_TOP, 0, 0},
        {SB_LINEUP, 0, 0},   {SB_THUMBPOSITION, 500, 90},
    };
    for (const Case& c : cases) {
        gx::ScrollBarInput(m_tree, SB_VERT, c.code, c.position);
        gx::PumpMessages();
        EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[static_cast<size_t>(c.top)]) << c.code;
        GetScrollInfo(m_tree, SB_VERT, &si);
        EXPECT_EQ(si.nPos, c.top) << c.code;
    }
    // Ensuring an item below the view shows it as the last row, one above as the first.
    TreeView_EnsureVisible(m_tree, items[20]);
    // The view stood at 90, so row 20 was above it and becomes the top row. The view then shows 20
    // to 29.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[20]);
    TreeView_EnsureVisible(m_tree, items[40]);
    // Row 40 lies below that view and only has to become its last row, so the top is 40 - 9 = 31.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[31]);
    // y = 147 is in the tenth row of the view, which is item 31 + 9 = 40. The hit test has to add
    // the scroll position to the row.
    TVHITTESTINFO hit{{60, 9 * 16 + 3}, 0, nullptr};
    EXPECT_EQ(TreeView_HitTest(m_tree, &hit), items[40]);
    // Rows deleted below the view pull it back so that it stays full.
    for (int i = 99; i >= 35; --i)
        TreeView_DeleteItem(m_tree, items[static_cast<size_t>(i)]);
    // 35 rows are left, so the last full view starts at 25, and the old top of 31 must move up to
    // it.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[25]);
    // Few enough rows: no bar, the first row at the top.
    for (int i = 34; i >= 5; --i)
        TreeView_DeleteItem(m_tree, items[static_cast<size_t>(i)]);
    // With five rows left the position falls back to 0, and the room the bar took returns to the
    // client area.
    EXPECT_EQ(Next(nullptr, TVGN_FIRSTVISIBLE), items[0]);
    GetClientRect(m_tree, &client);
    EXPECT_EQ(client.right, 200);
}

// Paints one tree twice, with the highlight on the label alone and then across the row, and probes
// single pixels. The colours are chosen so that each part of a row can be told from its
// neighbours.
TEST_F(TreeViewTest, PaintsLinesBoxesImagesAndTheHighlightedCaret) {
    // Images: a red 16 x 16 image with a magenta (transparent) corner; a green state image.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
    HIMAGELIST states = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    BITMAPINFO info{};
    // A positive height makes the bitmap bottom-up: the top row of the picture is the last in
    // memory. A row is 32 pixels of 3 bytes, 96 in all, which needs no padding.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            BYTE* p = static_cast<BYTE*>(bits) + (15 - y) * 96 + x * 3;
            // The remainder by 16 puts the same transparent corner in both halves, so each of the
            // two images cut from the picture has one.
            const bool corner = x % 16 < 4 && y < 4;
            const COLORREF c = corner ? RGB(255, 0, 255) : x < 16 ? RGB(255, 0, 0) : RGB(0, 160, 0);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    // The picture is twice as wide as an image, so one call adds two: image 0 red, image 1 green.
    // Both lists get both, but the items show image 0 as their normal image and state image 1.
    ImageList_AddMasked(images, picture, RGB(255, 0, 255));
    ImageList_AddMasked(states, picture, RGB(255, 0, 255));
    DeleteObject(picture);
    TreeView_SetImageList(m_tree, images, TVSIL_NORMAL);
    TreeView_SetImageList(m_tree, states, TVSIL_STATE);
    const HTREEITEM a = Add("Alpha");
    const HTREEITEM a1 = Add("One", a);
    Add("Two", a);
    Add("Beta");
    TVITEMA tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = a1;
    // A state index of 0 means no state image at all, so index 1 draws the green image 1, and the
    // red image 0 of this list is not used.
    tv.state = INDEXTOSTATEIMAGEMASK(1);
    tv.stateMask = TVIS_STATEIMAGEMASK;
    TreeView_SetItem(m_tree, &tv);
    TreeView_Expand(m_tree, a, TVE_EXPAND);
    SetFocus(m_tree);
    TreeView_SelectItem(m_tree, a1);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(m_tree);
    ASSERT_NE(shot, nullptr);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    // Reads a 24-bit pixel from the bottom-up snapshot, whose bytes are in the order blue, green,
    // red. It refers to ds rather than copying it, so after the second FlushBitmap below the same
    // lambda reads the second snapshot.
    auto at = [&](int x, int y) {
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                        (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    const COLORREF white = RGB(255, 255, 255), grey = RGB(128, 128, 128), black = RGB(0, 0, 0);
    const COLORREF navy = RGB(0, 0, 128), red = RGB(255, 0, 0), green = RGB(0, 160, 0);
    // Row 0 (Alpha, expanded): its box in column 0 around (9, 8): grey frame, white inside, a minus.
    EXPECT_EQ(at(5, 4), grey);
    EXPECT_EQ(at(6, 5), white);
    // Left of the box's middle but on its middle line, so this is the minus. The next probe is on
    // the vertical middle line, where a plus would be black.
    EXPECT_EQ(at(7, 8), black);
    EXPECT_EQ(at(9, 6), white); // no plus bar: expanded
    // Its line down to the children leaves column 0 below the box; Beta joins it.
    EXPECT_EQ(at(9, 14), grey);
    // Row 0's image after the state column (no state image: index 0): red, transparent corner white.
    EXPECT_EQ(at(19 + 16 + 8, 8), red);
    EXPECT_EQ(at(19 + 16 + 1, 1), white);
    EXPECT_EQ(at(19 + 2, 8), white);
    // Row 1 (One, level 1, the caret): the line in column 1, the state image, the image, the label
    // highlighted.
    EXPECT_EQ(at(19 + 9, 16 + 8), grey);
    EXPECT_EQ(at(38 + 8, 16 + 8), green);
    EXPECT_EQ(at(38 + 16 + 8, 16 + 8), red);
    // The label starts at 38 + 16 + 16 = 70. One pixel inside it the highlight shows, before any
    // letter is in the way.
    EXPECT_EQ(at(38 + 32 + 1, 16 + 8), navy);
    // Row 2 (Two): not highlighted; Beta's row below; empty rows white.
    EXPECT_EQ(at(38 + 32 + 1, 32 + 8), white);
    EXPECT_EQ(at(100, 100), white);
    // Without full row selection the highlight ends with the label, so the right part of the
    // caret's row is still white.
    EXPECT_EQ(at(190, 16 + 8), white);
    // The snapshot is also written to the test's temporary directory, where it can be looked at
    // when a probe fails.
    const std::string out = ::testing::TempDir() + "gx_treeview.png";
    std::string error;
    EXPECT_TRUE(gx::SavePng(shot, out, &error)) << error;
    DeleteObject(shot);
    // With TVS_FULLROWSELECT the caret's row is highlighted to the right edge, its images on top.
    SetWindowLongA(m_tree, GWL_STYLE, GetWindowLongA(m_tree, GWL_STYLE) | TVS_FULLROWSELECT);
    InvalidateRect(m_tree, nullptr, TRUE);
    gx::PumpMessages();
    shot = gx::WindowSnapshot(m_tree);
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    EXPECT_EQ(at(190, 16 + 8), navy);
    EXPECT_EQ(at(38 + 16 + 8, 16 + 8), red);
    // The highlight is painted before the image, so it shows through the transparent corner, where
    // the first snapshot would have had white.
    EXPECT_EQ(at(38 + 16 + 1, 16 + 1), navy); // the image's transparent corner
    EXPECT_EQ(at(190, 32 + 8), white);
    DeleteObject(shot);
    DestroyWindow(m_tree);
    m_tree = nullptr;
    ImageList_Destroy(images);
    ImageList_Destroy(states);
}

// State image 1 is unchecked and 2 is checked. The test follows these indices from insertion
// through clicks to the painted boxes, and checks that using a box is neither a selection nor a
// drag.
TEST_F(TreeViewTest, CheckBoxesStartUncheckedToggleOnTheirClickAndPaint) {
    // The tree is made anew so that it has TVS_CHECKBOXES from its creation, when no item exists
    // yet.
    MakeTree(kStyle | TVS_CHECKBOXES, 200, 10 * 16);
    const auto states = reinterpret_cast<HIMAGELIST>(SendMessageA(m_tree, TVM_GETIMAGELIST, TVSIL_STATE, 0));
    ASSERT_NE(states, nullptr);
    // The tree made this list itself. It holds three images because index 0 stands for no state
    // image, leaving 1 and 2 for the two boxes.
    EXPECT_EQ(ImageList_GetImageCount(states), 3);
    // An insertion that gives the state image keeps it; any other starts unchecked.
    const HTREEITEM a = Add("Alpha");
    const HTREEITEM a1 = Add("One", a);
    TVINSERTSTRUCTA is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_STATE;
    is.item.pszText = const_cast<char*>("Beta");
    is.item.state = INDEXTOSTATEIMAGEMASK(2);
    is.item.stateMask = TVIS_STATEIMAGEMASK;
    const HTREEITEM b = TreeView_InsertItem(m_tree, &is);
    // The state image index sits in bits 12 to 15, so 0x1000 is index 1 and 0x2000 is index 2.
    // Alpha was inserted without a state and starts unchecked; Beta keeps what it was given.
    EXPECT_EQ(State(a, TVIS_STATEIMAGEMASK), 0x1000u);
    EXPECT_EQ(State(b, TVIS_STATEIMAGEMASK), 0x2000u);
    TreeView_Expand(m_tree, a, TVE_EXPAND);
    TreeView_SelectItem(m_tree, b);
    SetFocus(m_tree);
    // Drops the notes of the expansion, the selection and the focus, so that the clicks can be
    // counted exactly further down.
    g_notes.clear();
    // Rows: Alpha (state image 19-35), One (38-54), Beta. A click on a box toggles it at the press,
    // tells NM_CLICK at the release and leaves the selection; a click on a label toggles nothing.
    struct Case {
        POINT pt;
        UINT hit;
        HTREEITEM item;
        UINT after;
    };
    // The cases build on each other: Alpha is checked and unchecked again, One is checked and must
    // keep that through the click on its label, and Beta goes from its given check to unchecked.
    const Case cases[] = {
        {{27, 8}, TVHT_ONITEMSTATEICON, a, 0x2000u},
        {{27, 8}, TVHT_ONITEMSTATEICON, a, 0x1000u},
        {{46, 16 + 8}, TVHT_ONITEMSTATEICON, a1, 0x2000u},
        {{60, 16 + 8}, TVHT_ONITEMLABEL, a1, 0x2000u},
        {{27, 32 + 8}, TVHT_ONITEMSTATEICON, b, 0x1000u},
    };
    for (const Case& c : cases) {
        TVHITTESTINFO hit{c.pt, 0, nullptr};
        EXPECT_EQ(TreeView_HitTest(m_tree, &hit), c.item) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(hit.flags, c.hit);
        gx::MouseDown(gx::MouseButton::Left, Screen(c.pt.x, c.pt.y));
        // Pumped between press and release, so the check that follows proves that the press alone
        // does the toggling.
        gx::PumpMessages();
        EXPECT_EQ(State(c.item, TVIS_STATEIMAGEMASK), c.after) << c.pt.x << "," << c.pt.y;
        gx::MouseUp(gx::MouseButton::Left, Screen(c.pt.x, c.pt.y));
        gx::PumpMessages();
        EXPECT_EQ(TreeView_GetSelection(m_tree), c.hit == TVHT_ONITEMLABEL ? a1 : b);
        // The click on the label moved the selection to One. It is put back on Beta, since the
        // remaining case expects to find it there.
        if (c.hit == TVHT_ONITEMLABEL) TreeView_SelectItem(m_tree, b);
    }
    const std::vector<UINT> codes = Codes();
    // One per case: the clicks on boxes are told just like the one on the label.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(NM_CLICK)), 5);
    // A press on a box that moves starts no drag.
    g_notes.clear();
    // The press still toggles, so Alpha is checked from here on, and the painted check below
    // depends on that. The move is far beyond the 4 pixels that would start a drag from a label.
    gx::MouseDown(gx::MouseButton::Left, Screen(27, 8));
    gx::MouseMove(Screen(40, 20), MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, Screen(40, 20));
    gx::PumpMessages();
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_CLICK}));
    // Painted: Alpha checked (the tick's middle at 25, 9 of its row), One checked, Beta unchecked; the
    // box's frame grey and black; outside the box the row's white.
    HBITMAP shot = gx::WindowSnapshot(m_tree);
    ASSERT_NE(shot, nullptr);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    auto at = [&](int x, int y) {
        const BYTE* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                        (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    const COLORREF white = RGB(255, 255, 255), grey = RGB(128, 128, 128), black = RGB(0, 0, 0);
    // The same spot within the box is probed in each row: One's lies 19 further right because it
    // is a level deeper. Beta's is white because its box is empty.
    EXPECT_EQ(at(25, 9), black);
    EXPECT_EQ(at(25 + 19, 16 + 9), black);
    EXPECT_EQ(at(25, 32 + 9), white);
    EXPECT_EQ(at(20, 32 + 5), grey);
    EXPECT_EQ(at(21, 32 + 5), black);
    // x = 34 is the last pixel of Beta's state column, 19 to 34, and already outside the frame of
    // the box.
    EXPECT_EQ(at(34, 32 + 5), white);
    const std::string out = ::testing::TempDir() + "gx_treeview_checkboxes.png";
    std::string error;
    EXPECT_TRUE(gx::SavePng(shot, out, &error)) << error;
    DeleteObject(shot);
}

// Checks that an item without a stored text asks the parent for it, and that the class and its
// initialising call are there, including how that call treats bad input.
TEST_F(TreeViewTest, CallbackTextsAndRegistration) {
    TVINSERTSTRUCTA is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT;
    is.item.pszText = LPSTR_TEXTCALLBACKA;
    const HTREEITEM item = TreeView_InsertItem(m_tree, &is);
    // The texts are keyed by handle, so this can be set only once the insertion has returned one.
    // The text is asked for when it is read, which is early enough.
    g_callbackTexts[item] = "asked";
    EXPECT_EQ(Text(item), "asked");
    WNDCLASSA wc{};
    EXPECT_TRUE(GetClassInfoA(nullptr, WC_TREEVIEWA, &wc));
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&icc));
    // Four bytes are less than the structure with its two 32-bit fields, so the call must refuse
    // it, just as it refuses a null pointer.
    icc.dwSize = 4;
    EXPECT_FALSE(InitCommonControlsEx(&icc));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

} // namespace treeview_test

namespace treeview_more_test {

// What the second set of tests keeps of a notification. The drop highlight is read while the
// parent is being told, because it can be back to its former value once the message is over.
struct Heard {
    UINT code = 0;
    UINT action = 0;
    HTREEITEM item = nullptr; // itemNew, or itemOld for TVN_DELETEITEM
    int children = 0;
    HTREEITEM drop = nullptr; // the drop highlight when it was told
};

std::vector<Heard> g_heard;
// Called after the notification has been recorded, and its result is what the control gets as the
// answer. The lambdas refer to a test's locals, so it is cleared in TearDown before the windows
// go.
std::function<LRESULT(const NMHDR*)> g_handler; // answers what it takes; 0 for the rest
int g_imageAsks = 0;

// Answers image queries itself and counts them, without recording them. Other notifications except
// custom draw are recorded first and then passed to g_handler, so a test sees them in order even
// when the handler inserts items or changes the highlight.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY) return DefWindowProcA(window, message, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) return 0;
    if (header->code == TVN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTVDISPINFOA*>(lParam);
        ++g_imageAsks;
        // The image is the item's data; with data 10 and up the control is told to keep it.
        info->item.iImage = info->item.iSelectedImage = static_cast<int>(info->item.lParam % 10);
        // Sets the flag in the returned mask that makes the control store the answer. With data 10
        // the image is 10 % 10 = 0 and is asked for once; with data 0 the image is the same, but
        // it is asked for again at each painting.
        if (info->item.lParam >= 10) info->item.mask |= TVIF_DI_SETITEM;
        return 0;
    }
    Heard h;
    h.code = header->code;
    // Only these codes are read as an NMTREEVIEW. The label editing codes used further down carry
    // an NMTVDISPINFO and others just the header, so they keep the empty fields.
    const UINT treeCodes[] = {TVN_SELCHANGINGA, TVN_SELCHANGEDA, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA,
                              TVN_BEGINDRAGA, TVN_DELETEITEMA};
    if (std::find(std::begin(treeCodes), std::end(treeCodes), header->code) != std::end(treeCodes)) {
        const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(lParam);
        h.action = nm->action;
        h.item = header->code == TVN_DELETEITEMA ? nm->itemOld.hItem : nm->itemNew.hItem;
        h.children = nm->itemNew.cChildren;
    }
    h.drop = TreeView_GetDropHilight(header->hwndFrom);
    g_heard.push_back(h);
    return g_handler ? g_handler(header) : 0;
}

class TreeViewMoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TreeViewMoreTestParent";
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 10, 10, 300, 300, nullptr,
                                   nullptr, nullptr, nullptr);
        m_tree = CreateWindowExA(0, WC_TREEVIEWA, "",
                                 WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_HASLINES, 0, 0,
                                 200, 160, m_parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
        ASSERT_NE(m_tree, nullptr);
        SendMessageA(m_tree, TVM_SETITEMHEIGHT, 16, 0);
        g_heard.clear();
        g_handler = nullptr;
        g_imageAsks = 0;
    }
    // The handler is dropped first: the notifications sent while the windows are destroyed would
    // otherwise reach a lambda whose captured locals no longer exist.
    void TearDown() override {
        g_handler = nullptr;
        DestroyWindow(m_parent);
        gx::PumpMessages();
    }

    // The children and image arguments count only when the mask names their flags. Without them
    // the control ignores the fields, so the defaults do no harm.
    HTREEITEM Add(const char* text, HTREEITEM parent = TVI_ROOT, LPARAM data = 0, UINT mask = 0,
                  int children = 0, int image = 0) {
        TVINSERTSTRUCTA is{};
        is.hParent = parent;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_PARAM | mask;
        is.item.pszText = const_cast<char*>(text);
        is.item.lParam = data;
        is.item.cChildren = children;
        is.item.iImage = is.item.iSelectedImage = image;
        return TreeView_InsertItem(m_tree, &is);
    }
    // Walks the direct children only and joins their labels in sibling order, so an expected order
    // can be written as one string. A parent without children gives an empty string.
    std::string Texts(HTREEITEM parent) const {
        std::string out;
        for (HTREEITEM i = TreeView_GetChild(m_tree, parent); i; i = TreeView_GetNextSibling(m_tree, i)) {
            char buffer[32] = "";
            TVITEMA tv{};
            tv.mask = TVIF_TEXT;
            tv.hItem = i;
            tv.pszText = buffer;
            tv.cchTextMax = sizeof buffer;
            TreeView_GetItem(m_tree, &tv);
            out += (out.empty() ? "" : " ") + std::string(buffer);
        }
        return out;
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const Heard& h : g_heard)
            codes.push_back(h.code);
        return codes;
    }
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(m_tree, &p);
        return p;
    }

    HWND m_parent = nullptr;
    HWND m_tree = nullptr;
};

TEST_F(TreeViewMoreTest, AnItemReportingChildrenIsFilledWhileItExpands) {
    // A folder that says it has children before any exist: its box shows and its expansion asks the
    // parent, who fills it then (once: a second expansion finds children and adds none).
    const HTREEITEM folder = Add("Folder", TVI_ROOT, 0, TVIF_CHILDREN, 1);
    const HTREEITEM after = Add("After");
    int fills = 0;
    // Acts as a parent that fills a folder when it is first opened. It inserts items while the
    // control is in the middle of the expansion, which the control must allow and take into
    // account. Returning 0 lets the expansion go on.
    g_handler = [&](const NMHDR* header) -> LRESULT {
        if (header->code != TVN_ITEMEXPANDINGA) return 0;
        const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(header);
        // The last condition is what keeps the folder from being filled twice: once "one" and
        // "two" are there, a later expansion finds a child and adds nothing.
        if (nm->action == TVE_EXPAND && nm->itemNew.cChildren && !TreeView_GetChild(m_tree, nm->itemNew.hItem)) {
            ++fills;
            Add("one", nm->itemNew.hItem);
            Add("two", nm->itemNew.hItem);
        }
        return 0;
    };
    TVHITTESTINFO hit{{9, 8}, 0, nullptr};
    // The box is there although the folder has no child yet; the count of 1 given at the insertion
    // is enough.
    EXPECT_EQ(TreeView_HitTest(m_tree, &hit), folder);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMBUTTON));
    // The user's click on the box: the rows of the new children come between the folder and After.
    gx::MouseDown(gx::MouseButton::Left, Screen(9, 8));
    gx::MouseUp(gx::MouseButton::Left, Screen(9, 8));
    gx::PumpMessages();
    ASSERT_EQ(Codes(), (std::vector<UINT>{NM_SETFOCUS, TVN_ITEMEXPANDINGA, TVN_ITEMEXPANDEDA}));
    EXPECT_EQ(g_heard[1].action, static_cast<UINT>(TVE_EXPAND));
    EXPECT_EQ(g_heard[1].item, folder);
    EXPECT_EQ(g_heard[1].children, 1);
    EXPECT_EQ(Texts(folder), "one two");
    const HTREEITEM one = TreeView_GetChild(m_tree, folder);
    EXPECT_EQ(TreeView_GetNextItem(m_tree, folder, TVGN_NEXTVISIBLE), one);
    // The second new child is followed by After, so the rows were inserted within the visible
    // order and not added at its end.
    EXPECT_EQ(TreeView_GetNextItem(m_tree, TreeView_GetNextSibling(m_tree, one), TVGN_NEXTVISIBLE), after);
    // Collapsed without reset, so the children stay in the tree. The click then opens the folder
    // by the user's hand, which sends the notification again and gives the handler its chance to
    // fill twice.
    TreeView_Expand(m_tree, folder, TVE_COLLAPSE);
    gx::MouseDown(gx::MouseButton::Left, Screen(9, 8));
    gx::MouseUp(gx::MouseButton::Left, Screen(9, 8));
    gx::PumpMessages();
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(Texts(folder), "one two");
    // Emptying the tree (TVI_ROOT) tells every item's deletion, the children before their parent.
    g_heard.clear();
    EXPECT_TRUE(TreeView_DeleteAllItems(m_tree));
    std::vector<HTREEITEM> deleted;
    for (const Heard& h : g_heard)
        if (h.code == TVN_DELETEITEMA) deleted.push_back(h.item);
    // The two children, the folder and After. Index 1, not checked below, is left for "two".
    ASSERT_EQ(deleted.size(), 4u);
    EXPECT_EQ(deleted[0], one);
    EXPECT_EQ(deleted[2], folder);
    EXPECT_EQ(deleted[3], after);
    EXPECT_EQ(TreeView_GetCount(m_tree), 0u);
    EXPECT_EQ(TreeView_GetRoot(m_tree), nullptr);
}

// The third argument is the value from the TVSORTCB: 0 sorts upwards, anything else downwards. The
// difference is turned into -1, 0 or 1 because an LPARAM can be wider than the int returned.
int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM sort) {
    const LPARAM order = sort == 0 ? a - b : b - a;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Here the third argument carries the tree's window instead of a direction, so the callback can
// reach the tree. The deletion must be refused each time, and the order is then always upwards.
int CALLBACK ByDataDeleting(LPARAM a, LPARAM b, LPARAM tree) {
    // A callback that tries to take an item away while the children are being ordered.
    HWND window = reinterpret_cast<HWND>(tree);
    EXPECT_FALSE(TreeView_DeleteItem(window, TreeView_GetRoot(window)));
    return ByData(a, b, 0);
}

TEST_F(TreeViewMoreTest, SortsChildrenByTheCallbackKeepingEqualOnesInOrder) {
    struct Case {
        LPARAM sort;
        PFNTVCOMPARE compare;
        const char* expected;
    };
    // Inserted as c1 d3 a1 b2 b1 c2, the number being the item's data.
    const Case cases[] = {
        {0, &ByData, "c1 a1 b1 b2 c2 d3"},
        {1, &ByData, "d3 b2 c2 c1 a1 b1"},
        {0, &ByDataDeleting, "c1 a1 b1 b2 c2 d3"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same insertion order, since equal items keep their places
        // relative to each other and a list already sorted would give another result.
        TreeView_DeleteAllItems(m_tree);
        const HTREEITEM parent = Add("parent");
        for (const auto& [text, data] : std::vector<std::pair<const char*, LPARAM>>{
                 {"c1", 1}, {"d3", 3}, {"a1", 1}, {"b2", 2}, {"b1", 1}, {"c2", 2}}) {
            Add(text, parent, data);
        }
        // Data 1 belongs to c1, a1 and b1 in the order of insertion, and that order must survive
        // both directions: "c1 a1 b1" stands first going up and last going down. The deleting
        // callback gets the window in place of the table's value.
        const LPARAM sort = c.compare == &ByDataDeleting ? reinterpret_cast<LPARAM>(m_tree) : c.sort;
        const TVSORTCB cb{parent, c.compare, sort};
        EXPECT_TRUE(TreeView_SortChildrenCB(m_tree, &cb, FALSE));
        EXPECT_EQ(Texts(parent), c.expected);
    }
    const TVSORTCB none{nullptr, nullptr, 0};
    // Without a comparison callback there is nothing to sort by, so the call fails. TVI_ROOT, on
    // the other hand, is a valid parent and stands for the top level.
    EXPECT_FALSE(TreeView_SortChildrenCB(m_tree, &none, FALSE));
    const TVSORTCB root{TVI_ROOT, &ByData, 0};
    EXPECT_TRUE(TreeView_SortChildrenCB(m_tree, &root, FALSE));
}

// A 16 x 16 list: image 0 red, image 1 a blue 4 x 4 square at (12, 12) (the rest transparent).
HIMAGELIST RedAndBadge() {
    // The list is handed to the caller, who has to destroy it, and only after the tree that draws
    // with it.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // Rows lie bottom-up at 96 bytes each, 32 pixels of 3 bytes. The top row, y = 0,
            // starts at byte 15 * 96 = 1440.
            BYTE* p = static_cast<BYTE*>(bits) + (15 - y) * 96 + x * 3;
            // x from 28 to 31 is 12 to 15 within the second image. The magenta around it is the
            // mask colour given below, so only the square covers what lies under the overlay.
            const COLORREF c = x < 16                      ? RGB(255, 0, 0)
                               : (x >= 28 && y >= 12)      ? RGB(0, 0, 255)
                                                           : RGB(255, 0, 255);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    ImageList_AddMasked(list, picture, RGB(255, 0, 255));
    DeleteObject(picture);
    return list;
}

// Looks up the bitmap's bits anew for each pixel, which is slow but needs no state. A failure
// gives CLR_NONE, which is none of the colours the tests expect.
COLORREF Pixel(HBITMAP shot, int x, int y) {
    DIBSECTION ds{};
    if (!gx::FlushBitmap(shot, &ds)) return CLR_NONE;
    const BYTE* p =
        static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
    return RGB(p[2], p[1], p[0]);
}

TEST_F(TreeViewMoreTest, PaintsOverlaysCutItemsAndImagesTheParentGives) {
    HIMAGELIST images = RedAndBadge();
    // Overlay numbers start at 1, so slot 0 is refused; the next line is refused because the list
    // has only images 0 and 1.
    EXPECT_FALSE(ImageList_SetOverlayImage(images, 1, 0));
    EXPECT_FALSE(ImageList_SetOverlayImage(images, 2, 1));
    ASSERT_TRUE(ImageList_SetOverlayImage(images, 1, 1));
    TreeView_SetImageList(m_tree, images, TVSIL_NORMAL);
    // Rows: overlay 1 (set), overlay 2 (never set: nothing), cut, callback image, callback kept.
    const UINT states[] = {INDEXTOOVERLAYMASK(1), INDEXTOOVERLAYMASK(2), TVIS_CUT, 0, 0};
    for (int row = 0; row < 5; ++row) {
        TVINSERTSTRUCTA is{};
        is.hParent = TVI_ROOT;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        is.item.pszText = const_cast<char*>("item");
        is.item.state = states[row];
        is.item.stateMask = TVIS_OVERLAYMASK | TVIS_CUT;
        // Rows 3 and 4 leave their image to the parent. Both get image 0 as the answer, and they
        // differ only in whether the control may keep it.
        is.item.iImage = is.item.iSelectedImage = row >= 3 ? I_IMAGECALLBACK : 0;
        is.item.lParam = row == 4 ? 10 : 0; // image 0, kept after the first answer
        ASSERT_NE(TreeView_InsertItem(m_tree, &is), nullptr);
    }
    EXPECT_EQ(SendMessageA(m_tree, TVM_GETITEMSTATE,
                           reinterpret_cast<WPARAM>(TreeView_GetRoot(m_tree)), TVIS_OVERLAYMASK),
              INDEXTOOVERLAYMASK(1));
    InvalidateRect(m_tree, nullptr, TRUE);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(m_tree);
    ASSERT_NE(shot, nullptr);
    const int image = 19; // the image column of a top-level row
    struct Case {
        int row, x, y;
        COLORREF color;
    };
    // Points are relative to the row's image. (13, 13) lies in the badge, so it is blue with
    // overlay 1 and still red with the unset overlay 2. The cut item is red mixed half with the
    // white background: 255 stays, and 0 becomes 127.
    const Case cases[] = {
        {0, 2, 2, RGB(255, 0, 0)},     {0, 13, 13, RGB(0, 0, 255)}, {1, 13, 13, RGB(255, 0, 0)},
        {2, 2, 2, RGB(255, 127, 127)}, {3, 2, 2, RGB(255, 0, 0)},   {4, 2, 2, RGB(255, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pixel(shot, image + c.x, c.row * 16 + c.y), c.color) << "row " << c.row;
    DeleteObject(shot);
    // The callback rows were asked once each; the kept one is asked no more.
    const int asked = g_imageAsks;
    EXPECT_EQ(asked, 2);
    InvalidateRect(m_tree, nullptr, TRUE);
    gx::PumpMessages();
    // Only row 3 is asked for again; row 4's answer was stored at the first painting.
    EXPECT_EQ(g_imageAsks, asked + 1);
    DestroyWindow(m_tree);
    ImageList_Destroy(images);
}

// Watches the drop highlight before, during and after a right click. The value during the click
// comes from the notes, because by the time the messages are pumped the control has put the old
// target back.
TEST_F(TreeViewMoreTest, ARightClickDropHighlightsItsItemWhileTheClickIsTold) {
    const HTREEITEM a = Add("Alpha");
    const HTREEITEM b = Add("Beta");
    struct Case {
        POINT at;
        HTREEITEM before; // the drop target set before the click
        HTREEITEM during; // TVGN_DROPHILITE while NM_RCLICK is told
    };
    const Case cases[] = {
        {{30, 8}, nullptr, a},
        {{30, 24}, a, b}, // the previous target comes back afterwards
        {{30, 100}, b, b}, // below the rows: no item, the target stays
    };
    for (const Case& c : cases) {
        TreeView_SelectDropTarget(m_tree, c.before);
        g_heard.clear();
        gx::MouseDown(gx::MouseButton::Right, Screen(c.at.x, c.at.y));
        gx::MouseUp(gx::MouseButton::Right, Screen(c.at.x, c.at.y));
        gx::PumpMessages();
        // Stays null if NM_RCLICK is not heard, so the cases that expect an item fail then as
        // well.
        HTREEITEM during = nullptr;
        for (const Heard& h : g_heard)
            if (h.code == static_cast<UINT>(NM_RCLICK)) during = h.drop;
        EXPECT_EQ(during, c.during) << c.at.y;
        EXPECT_EQ(TreeView_GetDropHilight(m_tree), c.before) << c.at.y;
    }
    // A parent that takes the highlight over during the click keeps it.
    TreeView_SelectDropTarget(m_tree, nullptr);
    // The parent moves the highlight from Alpha to Beta in the middle of the click. The control
    // may put the former target back only if the highlight is still the one it set; otherwise the
    // null from before would wipe out the parent's choice.
    g_handler = [&](const NMHDR* header) -> LRESULT {
        if (header->code == static_cast<UINT>(NM_RCLICK)) TreeView_SelectDropTarget(m_tree, b);
        return 1;
    };
    gx::MouseDown(gx::MouseButton::Right, Screen(30, 8));
    gx::MouseUp(gx::MouseButton::Right, Screen(30, 8));
    gx::PumpMessages();
    EXPECT_EQ(TreeView_GetDropHilight(m_tree), b);
}

} // namespace treeview_more_test

namespace treeview_more_test {

// Label editing: what the parent heard of the edit, and how it answers.
struct EditNote {
    UINT code = 0;
    HTREEITEM item = nullptr;
    // Kept apart from the text because a null pointer means that the edit was cancelled, while an
    // empty string would be a label the user emptied.
    bool nullText = false;
    std::string text;
    HWND edit = nullptr; // TVM_GETEDITCONTROL while it was told
};

// Adds label editing to the fixture above. The members below are the parent's answers, which a
// test sets before it starts an edit; the handler reads them at the moment the notification
// arrives.
class TreeViewEditTest : public TreeViewMoreTest {
protected:
    // The base SetUp has to run first: it makes the tree and clears g_handler, which would
    // otherwise undo the handler installed here. The base TearDown removes the handler again,
    // before this object goes.
    void SetUp() override {
        TreeViewMoreTest::SetUp();
        SetWindowLongA(m_tree, GWL_STYLE, GetWindowLongA(m_tree, GWL_STYLE) | TVS_EDITLABELS);
        m_a = Add("Alpha");
        m_b = Add("Beta");
        g_handler = [this](const NMHDR* header) -> LRESULT {
            if (header->code != TVN_BEGINLABELEDITA && header->code != TVN_ENDLABELEDITA) return 0;
            const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(header);
            // The text pointer is tested before use, since a std::string cannot be made from null.
            // The edit control is asked for on the spot, to show that it exists at the beginning
            // and is already out of reach at the end.
            EditNote note{header->code, info->item.hItem, info->item.pszText == nullptr,
                          info->item.pszText ? info->item.pszText : "", TreeView_GetEditControl(m_tree)};
            m_notes.push_back(note);
            if (header->code == TVN_BEGINLABELEDITA) {
                // The edit exists already while its beginning is told, so the parent can set it up
                // here, before the user can type.
                if (m_limit) SendMessageA(note.edit, EM_LIMITTEXT, m_limit, 0);
                // The two answers have opposite senses: TRUE at the beginning forbids the edit,
                // and TRUE at the end accepts the new text as the label.
                return m_refuse;
            }
            return m_store;
        };
    }
    std::string Label(HTREEITEM item) const {
        char buffer[64] = "";
        TVITEMA tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = sizeof buffer;
        TreeView_GetItem(m_tree, &tv);
        return buffer;
    }

    HTREEITEM m_a = nullptr, m_b = nullptr;
    std::vector<EditNote> m_notes;
    LRESULT m_refuse = 0, m_store = TRUE;
    int m_limit = 0;
};

// Runs the same edit of Beta once for each way it can end. The beginning is checked the same way
// every time, and then the table says what the parent hears and which label remains.
TEST_F(TreeViewEditTest, EditsEndByEnterEscapeFocusOrCallAndTheParentDecides) {
    struct Case {
        const char* name;
        std::function<void(HWND edit)> end; // what the user or the program does after typing "New"
        LRESULT store;
        bool nullText;
        const char* label; // Beta's label afterwards
    };
    // A cancelled edit comes with a null text, so Beta stays even though the parent would answer
    // TRUE. Losing the focus counts as accepting, like Enter. Deleting the item cancels its edit
    // first, so the parent is still told of an end.
    const Case cases[] = {
        {"enter", [](HWND) { gx::PressKey(VK_RETURN); }, TRUE, false, "New"},
        {"enter refused", [](HWND) { gx::PressKey(VK_RETURN); }, FALSE, false, "Beta"},
        {"escape", [](HWND) { gx::PressKey(VK_ESCAPE); }, TRUE, true, "Beta"},
        {"focus lost", [this](HWND) { SetFocus(m_parent); }, TRUE, false, "New"},
        {"end now", [this](HWND) { TreeView_EndEditLabelNow(m_tree, FALSE); }, TRUE, false, "New"},
        {"cancel now", [this](HWND) { TreeView_EndEditLabelNow(m_tree, TRUE); }, TRUE, true, "Beta"},
        {"item deleted", [this](HWND) { TreeView_DeleteItem(m_tree, m_b); }, TRUE, true, "<gone>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh Beta, because a case that stores the text leaves the item named
        // "New".
        TreeView_DeleteItem(m_tree, m_b);
        m_b = Add("Beta");
        m_store = c.store;
        m_notes.clear();
        SetFocus(m_tree);
        const HWND edit = TreeView_EditLabel(m_tree, m_b);
        ASSERT_NE(edit, nullptr);
        // The edit is told with the item and can be reached while it is told; it holds the label,
        // all selected, and has the focus; the item is selected.
        ASSERT_EQ(m_notes.size(), 1u);
        EXPECT_EQ(m_notes[0].code, static_cast<UINT>(TVN_BEGINLABELEDITA));
        EXPECT_EQ(m_notes[0].item, m_b);
        EXPECT_EQ(m_notes[0].edit, edit);
        EXPECT_EQ(TreeView_GetEditControl(m_tree), edit);
        EXPECT_EQ(TreeView_GetSelection(m_tree), m_b);
        EXPECT_EQ(GetFocus(), edit);
        EXPECT_EQ(GetParent(edit), m_tree);
        char text[32] = "";
        GetWindowTextA(edit, text, sizeof text);
        EXPECT_STREQ(text, "Beta");
        RECT label{}, where{};
        std::memcpy(&label, &m_b, sizeof m_b);
        SendMessageA(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label));
        GetWindowRect(edit, &where);
        // The edit's rectangle is in screen coordinates and the label's in those of the tree, so
        // the corner is converted before the two are compared.
        POINT corner{where.left, where.top};
        ScreenToClient(m_tree, &corner);
        where.left = corner.x;
        where.top = corner.y;
        EXPECT_EQ(where.left, label.left);
        EXPECT_EQ(where.top, label.top);
        // The label is selected as a whole when the edit opens, so typing replaces it: the result
        // is "New" and not "BetaNew".
        gx::TypeText("New");
        gx::PumpMessages();
        c.end(edit);
        gx::PumpMessages();
        // The beginning and exactly one end. Closing the edit also takes the focus from it, and
        // that must not be told as a second end.
        ASSERT_EQ(m_notes.size(), 2u);
        EXPECT_EQ(m_notes[1].code, static_cast<UINT>(TVN_ENDLABELEDITA));
        EXPECT_EQ(m_notes[1].item, m_b);
        EXPECT_EQ(m_notes[1].nullText, c.nullText);
        if (!c.nullText) EXPECT_EQ(m_notes[1].text, "New");
        EXPECT_EQ(m_notes[1].edit, nullptr);
        EXPECT_FALSE(IsWindow(edit));
        EXPECT_EQ(TreeView_GetEditControl(m_tree), nullptr);
        const bool gone = std::string(c.label) == "<gone>";
        if (!gone) EXPECT_EQ(Label(m_b), c.label);
        if (!gone) m_b = TreeView_GetNextSibling(m_tree, m_a);
    }
}

TEST_F(TreeViewEditTest, TheParentMayRefuseOrLimitAndTheEditKeepsEnterAndEscapeFromADialog) {
    m_refuse = TRUE;
    EXPECT_EQ(TreeView_EditLabel(m_tree, m_a), nullptr);
    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_EQ(TreeView_GetEditControl(m_tree), nullptr);
    // The parent was shown an edit control while it decided. After the refusal that window must be
    // gone, not just out of reach through the tree.
    EXPECT_FALSE(IsWindow(m_notes[0].edit));
    m_refuse = FALSE;
    // The handler passes this to the edit at its beginning, so of "Longer" only the first three
    // letters are taken.
    m_limit = 3;
    m_notes.clear();
    SetFocus(m_tree);
    const HWND edit = TreeView_EditLabel(m_tree, m_a);
    ASSERT_NE(edit, nullptr);
    gx::TypeText("Longer");
    gx::PumpMessages();
    char text[32] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Lon");
    // A dialog's keyboard leaves Enter to the edit: the dialog hears no IDOK.
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    // The key message is built by hand and given to the dialog's keyboard handling. The edit asks
    // for all keys, so Enter ends the edit and stores "Lon" instead of pressing a default button,
    // and the focus returns to the tree.
    MSG msg{edit, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessageA(m_parent, &msg));
    EXPECT_EQ(Label(m_a), "Lon");
    EXPECT_EQ(GetFocus(), m_tree);
    // Deleting everything or destroying the tree during an edit cancels it.
    TreeView_EditLabel(m_tree, m_b);
    // Drops the note of the beginning, so the first note after the destruction must be the end of
    // the edit, with the null text of a cancelled one.
    m_notes.clear();
    DestroyWindow(m_tree);
    ASSERT_FALSE(m_notes.empty());
    EXPECT_TRUE(m_notes[0].nullText);
}

// An edit by mouse needs a click on a label that was already selected and then a wait as long as a
// double click could still follow. The test moves the clock itself, so it does not really wait.
TEST_F(TreeViewEditTest, AClickOnTheSelectedLabelEditsItAfterTheDoubleClickTime) {
    auto click = [&](int x, int y) {
        gx::MouseDown(gx::MouseButton::Left, Screen(x, y));
        gx::MouseUp(gx::MouseButton::Left, Screen(x, y));
        gx::PumpMessages();
    };
    click(40, 24); // selects Beta
    // Ten milliseconds past the double click time, so a waiting edit would be due. The first click
    // only selected Beta, and nothing may open.
    gx::AdvanceClock(GetDoubleClickTime() + 10);
    gx::PumpMessages();
    EXPECT_EQ(TreeView_GetEditControl(m_tree), nullptr);
    click(40, 24); // a click on the selected label
    // Right after the second click the edit is still held back, since the click could be the first
    // half of a double click. It opens only once the clock has passed that time.
    EXPECT_EQ(TreeView_GetEditControl(m_tree), nullptr);
    gx::AdvanceClock(GetDoubleClickTime() + 10);
    gx::PumpMessages();
    const HWND edit = TreeView_GetEditControl(m_tree);
    ASSERT_NE(edit, nullptr);
    TreeView_EndEditLabelNow(m_tree, TRUE);
    // Without TVS_EDITLABELS, or with a second click in time (a double click), nothing is edited.
    SetWindowLongA(m_tree, GWL_STYLE, GetWindowLongA(m_tree, GWL_STYLE) & ~TVS_EDITLABELS);
    click(40, 24);
    gx::AdvanceClock(GetDoubleClickTime() + 10);
    gx::PumpMessages();
    EXPECT_EQ(TreeView_GetEditControl(m_tree), nullptr);
    SetWindowLongA(m_tree, GWL_STYLE, GetWindowLongA(m_tree, GWL_STYLE) | TVS_EDITLABELS);
    click(40, 24);
    // The double click arrives while the edit from the click before is still waiting, and it must
    // call that edit off: after the time has passed there is no edit control.
    SendMessageA(m_tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 24));
    gx::AdvanceClock(GetDoubleClickTime() + 10);
    gx::PumpMessages();
    EXPECT_EQ(TreeView_GetEditControl(m_tree), nullptr);
}

} // namespace treeview_more_test
