// The tree view's children filled on demand, deleting everything, sorting by callback, images kept
// from the parent's answers, overlay and cut images, and the right click's drop highlight.
#include "gxwin.h"
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace treeview_more_test {

struct Heard {
    UINT code = 0;
    UINT action = 0;
    HTREEITEM item = nullptr; // itemNew, or itemOld for TVN_DELETEITEM
    int children = 0;
    HTREEITEM drop = nullptr; // the drop highlight when it was told
};

std::vector<Heard> g_heard;
std::function<LRESULT(const NMHDR*)> g_handler; // answers what it takes; 0 for the rest
int g_imageAsks = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY) return DefWindowProcA(window, message, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) return 0;
    if (header->code == TVN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTVDISPINFOA*>(lParam);
        ++g_imageAsks;
        // The image is the item's data; with data 10 and up the control is told to keep it.
        info->item.iImage = info->item.iSelectedImage = static_cast<int>(info->item.lParam % 10);
        if (info->item.lParam >= 10) info->item.mask |= TVIF_DI_SETITEM;
        return 0;
    }
    Heard h;
    h.code = header->code;
    if (header->code != static_cast<UINT>(NM_RCLICK) && header->code != static_cast<UINT>(NM_SETFOCUS) &&
        header->code != static_cast<UINT>(NM_KILLFOCUS) && header->code != static_cast<UINT>(NM_CLICK)) {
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
    void TearDown() override {
        g_handler = nullptr;
        DestroyWindow(m_parent);
        gx::PumpMessages();
    }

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
    g_handler = [&](const NMHDR* header) -> LRESULT {
        if (header->code != TVN_ITEMEXPANDINGA) return 0;
        const auto* nm = reinterpret_cast<const NMTREEVIEWA*>(header);
        if (nm->action == TVE_EXPAND && nm->itemNew.cChildren && !TreeView_GetChild(m_tree, nm->itemNew.hItem)) {
            ++fills;
            Add("one", nm->itemNew.hItem);
            Add("two", nm->itemNew.hItem);
        }
        return 0;
    };
    TVHITTESTINFO hit{{9, 8}, 0, nullptr};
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
    EXPECT_EQ(TreeView_GetNextItem(m_tree, TreeView_GetNextSibling(m_tree, one), TVGN_NEXTVISIBLE), after);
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
    ASSERT_EQ(deleted.size(), 4u);
    EXPECT_EQ(deleted[0], one);
    EXPECT_EQ(deleted[2], folder);
    EXPECT_EQ(deleted[3], after);
    EXPECT_EQ(TreeView_GetCount(m_tree), 0u);
    EXPECT_EQ(TreeView_GetRoot(m_tree), nullptr);
}

int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM sort) {
    const LPARAM order = sort == 0 ? a - b : b - a;
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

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
        TreeView_DeleteAllItems(m_tree);
        const HTREEITEM parent = Add("parent");
        for (const auto& [text, data] : std::vector<std::pair<const char*, LPARAM>>{
                 {"c1", 1}, {"d3", 3}, {"a1", 1}, {"b2", 2}, {"b1", 1}, {"c2", 2}}) {
            Add(text, parent, data);
        }
        const LPARAM sort = c.compare == &ByDataDeleting ? reinterpret_cast<LPARAM>(m_tree) : c.sort;
        const TVSORTCB cb{parent, c.compare, sort};
        EXPECT_TRUE(TreeView_SortChildrenCB(m_tree, &cb, FALSE));
        EXPECT_EQ(Texts(parent), c.expected);
    }
    const TVSORTCB none{nullptr, nullptr, 0};
    EXPECT_FALSE(TreeView_SortChildrenCB(m_tree, &none, FALSE));
    const TVSORTCB root{TVI_ROOT, &ByData, 0};
    EXPECT_TRUE(TreeView_SortChildrenCB(m_tree, &root, FALSE));
}

// A 16 x 16 list: image 0 red, image 1 a blue 4 x 4 square at (12, 12) (the rest transparent).
HIMAGELIST RedAndBadge() {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 1);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 32, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            BYTE* p = static_cast<BYTE*>(bits) + (15 - y) * 96 + x * 3;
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

COLORREF Pixel(HBITMAP shot, int x, int y) {
    DIBSECTION ds{};
    if (!gx::FlushBitmap(shot, &ds)) return CLR_NONE;
    const BYTE* p =
        static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
    return RGB(p[2], p[1], p[0]);
}

TEST_F(TreeViewMoreTest, PaintsOverlaysCutItemsAndImagesTheParentGives) {
    HIMAGELIST images = RedAndBadge();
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
    EXPECT_EQ(g_imageAsks, asked + 1);
    DestroyWindow(m_tree);
    ImageList_Destroy(images);
}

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
        HTREEITEM during = nullptr;
        for (const Heard& h : g_heard)
            if (h.code == static_cast<UINT>(NM_RCLICK)) during = h.drop;
        EXPECT_EQ(during, c.during) << c.at.y;
        EXPECT_EQ(TreeView_GetDropHilight(m_tree), c.before) << c.at.y;
    }
    // A parent that takes the highlight over during the click keeps it.
    TreeView_SelectDropTarget(m_tree, nullptr);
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
