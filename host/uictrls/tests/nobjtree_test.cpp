// The named-object tree: kind and object nodes, counts, the kind mask, lookups, the followed
// collection's notifications and the saved selection.
#include "testkinds.h"

#include <uictrls/nobjtree.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace uictrls_test;

namespace {

// Fills a real tree control from a collection of templates and a collection of objects, then
// compares the node texts, item data and states with what the collections hold. Kind nodes are
// found by item data, the kind shifted left by 16 bits, and object nodes by their object. The
// fixture registers the kinds before it makes objects and leaves the tree unfilled, so each test
// chooses the mask and the moment of filling. The tree follows later changes only where a test
// registers its window with the collection.
constexpr int kViewKind = 5;

class CTestView : public CTestKind {
public:
    explicit CTestView(const char* name) : CTestKind(kViewKind, name) { CNamedObject::InitProps(); }
    CNamedObject* CreateCopy(DWORD flags) override { return CopyAs<CTestView>(this, flags); }
    CNamedObject* CreateNew() override { return new CTestView(""); }
};

// Notices the parent window received, in order. It stays empty unless a test registers parent_
// with the collection.
std::vector<std::pair<WPARAM, LPARAM>> g_treeNotes;
LRESULT CALLBACK TreeNoteProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOBJECT_NOTIFY) g_treeNotes.emplace_back(wp, lp);
    return DefWindowProcA(w, m, wp, lp);
}

} // namespace

class NObjTree : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestKinds(props_, templates_);
        AddNamedObjectTypeInfo(kViewKind, 0, 0, 0, 1000, 5, 0);
        SetNamedObjectTypeName(kViewKind, 0, "Views");
        WNDCLASSA wc{};
        wc.lpfnWndProc = TreeNoteProc;
        wc.lpszClassName = "NObjTreeParent";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "NObjTreeParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 400, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(tree_.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, RECT{0, 0, 200, 300}, CWnd::FromHandle(parent_),
                                 1007));
        MakeObjects();
        // Clears what an earlier test left, so the counts start from zero.
        g_treeNotes.clear();
    }
    void TearDown() override {
        // One test registers the tree for notices. It has to leave before its window is destroyed,
        // because RemoveAll below changes the collection again.
        objects_.DeleteWndToNotify(tree_.m_hWnd);
        tree_.DestroyWindow();
        DestroyWindow(parent_);
        UnregisterClassA("NObjTreeParent", nullptr);
        // The objects go while their kinds are still registered, the reverse of the order in
        // SetUp.
        objects_.RemoveAll();
        UnregisterTestKinds(props_, templates_);
    }
    // Starts from an empty collection, so it can also be called in mid-test to bring back removed
    // objects.
    void MakeObjects() {
        objects_.RemoveAll();
        for (const char* name : {"A", "B", "C"})
            objects_.Add(new CTestMember(name));
        objects_.Add(new CTestSet("S"));
        objects_.Add(new CTestView("V1"));
        objects_.Add(new CTestView("V2"));
    }
    // Rebuilds the tree under the mask now set. Templates come first and give their kinds nodes
    // even without objects; the objects then raise the counts and add nodes for further kinds.
    void Fill() {
        tree_.DeleteAllItems();
        tree_.AddNObjectsCollection(&templates_, NOBJTREE_STYLE_TEMPLATES, 0, TVI_ROOT);
        tree_.AddNObjectsCollection(&objects_, NOBJTREE_STYLE_OBJECTS, 0, TVI_ROOT);
    }
    // Texts of the direct children in display order; a null parent means the top level, where the
    // kind nodes are.
    std::vector<std::string> Texts(HTREEITEM parent) const {
        std::vector<std::string> texts;
        for (HTREEITEM item = parent ? tree_.GetChildItem(parent) : tree_.GetRootItem(); item;
             item = tree_.GetNextSiblingItem(item))
            texts.emplace_back(tree_.GetItemText(item));
        return texts;
    }
    // Gives null for a name that no object has, which the selection test uses to tell a kind
    // node's title from an object's name.
    CNamedObject* Object(const char* name) const {
        for (int i = 0; i < objects_.GetSize(); ++i)
            if (objects_.GetAt(i)->GetName() == name) return objects_.GetAt(i);
        return nullptr;
    }
    using Texts_t = std::vector<std::string>;

    CPropertiesInfo props_;
    CNamedObjectsArray templates_{1};
    CNamedObjectsArray objects_{1};
    HWND parent_ = nullptr;
    CNObjTreeCtrl tree_;
};

TEST_F(NObjTree, KindNodesCountObjectsAndCarryTheKind) {
    HTREEITEM first = tree_.AddNObjectsCollection(&templates_, NOBJTREE_STYLE_TEMPLATES, 0, TVI_ROOT);
    // Templates give their kinds' nodes, never object nodes; a kind's name of joined words ("LayerSets")
    // shows its words apart.
    EXPECT_EQ(Texts(nullptr), (Texts_t{"Layers (0)", "Layer Sets (0)"}));
    // The call returned the first kind's node. Kind 1 has the item data 1 << 16, that is 0x10000.
    EXPECT_EQ(first, tree_.FindTreeItem(1 << 16));
    EXPECT_EQ(tree_.FindNObjectItem(templates_.GetAt(0)), nullptr);
    tree_.AddNObjectsCollection(&objects_, NOBJTREE_STYLE_OBJECTS, 0, TVI_ROOT);
    EXPECT_EQ(tree_.m_nCollectionStyle, NOBJTREE_STYLE_OBJECTS);

    struct Row {
        int kind;
        const char* title;
        Texts_t objects;
        UINT stateImage;
    } rows[] = {
        {kMemberKind, "Layers (3)", {"A", "B", "C"}, 1},
        {kSetKind, "Layer Sets (1)", {"S"}, 2},
        {kViewKind, "Views (2)", {"V1", "V2"}, 5},
    };
    // No template is a view, so the third node came only with the view objects. The first two
    // nodes were reused: their counts changed and no second node appeared.
    EXPECT_EQ(Texts(nullptr), (Texts_t{"Layers (3)", "Layer Sets (1)", "Views (2)"}));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        HTREEITEM node = tree_.FindTreeItem(static_cast<DWORD_PTR>(row.kind) << 16);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(tree_.GetItemText(node), row.title);
        EXPECT_EQ(tree_.GetItemData(node), static_cast<DWORD_PTR>(row.kind) << 16);
        // The state image index sits in bits 12 to 15 of the item state: index 5 is compared as
        // 0x5000.
        EXPECT_EQ(tree_.GetItemState(node, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(row.stateImage));
        EXPECT_EQ(tree_.GetItemNObject(node), nullptr);
        EXPECT_EQ(tree_.GetItemKind(node), row.kind);
        EXPECT_EQ(Texts(node), row.objects);
        for (HTREEITEM item = tree_.GetChildItem(node); item; item = tree_.GetNextSiblingItem(item)) {
            CNamedObject* object = tree_.GetItemNObject(item);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(tree_.GetItemText(item), object->GetName());
            // Object nodes carry 0 as item data, so they can be found only through their object.
            EXPECT_EQ(tree_.GetItemData(item), 0u);
            EXPECT_EQ(tree_.FindNObjectItem(object), item);
            EXPECT_EQ(tree_.GetItemKind(item), row.kind);
        }
    }
    // 0 must not match an object node, 0x10001 must not pass for kind 1 because of its upper half,
    // and kind 9 has no node.
    for (DWORD_PTR data : {DWORD_PTR{0}, DWORD_PTR{0x10001}, DWORD_PTR{9} << 16})
        EXPECT_EQ(tree_.FindTreeItem(data), nullptr) << data;
}

TEST_F(NObjTree, KindMaskChoosesTheKindsShown) {
    // Bit kind - 1 shows a kind: 0x11 has bits 0 and 4 set, so kinds 1 and 5 are shown, and 0x2
    // shows kind 2.
    struct Row {
        DWORD mask;
        Texts_t kinds;
    } rows[] = {
        {0xFFFFFFFF, {"Layers (3)", "Layer Sets (1)", "Views (2)"}},
        {0x11, {"Layers (3)", "Views (2)"}},
        {0x10, {"Views (2)"}},
        {0x2, {"Layer Sets (1)"}},
        {0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        // The mask is set before filling, since the nodes are chosen as the collections are added.
        tree_.SetNObjTypeMask(row.mask);
        Fill();
        EXPECT_EQ(Texts(nullptr), row.kinds);
    }
}

TEST_F(NObjTree, FollowsTheCollection) {
    Fill();
    objects_.AddWndToNotify(parent_);
    objects_.AddWndToNotify(tree_.m_hWnd);
    // A second entry would double the parent's notices and break the count of 12 below.
    objects_.AddWndToNotify(parent_); // once only
    HTREEITEM layers = tree_.FindTreeItem(1 << 16);

    auto* d = new CTestMember("D");
    objects_.Add(d);
    EXPECT_EQ(Texts(layers), (Texts_t{"A", "B", "C", "D"}));
    EXPECT_EQ(tree_.GetItemText(layers), "Layers (4)");
    EXPECT_EQ(tree_.GetItemNObject(tree_.FindNObjectItem(d)), d);

    // Nothing is called on the tree: the new name reaches its node through the collection's
    // notice.
    Object("B")->SetName("Beams");
    EXPECT_EQ(Texts(layers), (Texts_t{"A", "Beams", "C", "D"}));

    objects_.Remove(Object("A"));
    EXPECT_EQ(Texts(layers), (Texts_t{"Beams", "C", "D"}));
    EXPECT_EQ(tree_.GetItemText(layers), "Layers (3)");

    // A kind that had no node gets one in its place; a kind the mask hides gets none.
    for (const char* name : {"Beams", "C", "D", "S", "V1", "V2"})
        objects_.Remove(Object(name));
    // Removing the last object of a kind leaves its node in place with the count 0.
    EXPECT_EQ(Texts(nullptr), (Texts_t{"Layers (0)", "Layer Sets (0)", "Views (0)"}));
    tree_.DeleteAllItems();
    tree_.SetNObjTypeMask(0x3);
    // The collection is empty now and the templates are not added, so the tree starts without any
    // node. Mask 0x3 admits kinds 1 and 2.
    tree_.AddNObjectsCollection(&objects_, NOBJTREE_STYLE_OBJECTS, 0, TVI_ROOT);
    // The set comes before the member, yet Layers ends up above Layer Sets: a new node takes its
    // kind's place, not the place of arrival.
    objects_.Add(new CTestSet("S2"));
    objects_.Add(new CTestView("V3"));
    objects_.Add(new CTestMember("E"));
    EXPECT_EQ(Texts(nullptr), (Texts_t{"Layers (1)", "Layer Sets (1)"}));

    // The other window heard every notice too; one that left hears no more.
    EXPECT_EQ(g_treeNotes.size(), 12u); // 4 additions, 1 renaming, 7 removals
    // Only the parent leaves. The tree stays registered, so F still appears in it.
    objects_.DeleteWndToNotify(parent_);
    g_treeNotes.clear();
    objects_.Add(new CTestMember("F"));
    EXPECT_TRUE(g_treeNotes.empty());
    EXPECT_EQ(Texts(tree_.FindTreeItem(1 << 16)), (Texts_t{"E", "F"}));
}

TEST_F(NObjTree, SelectionAndExpandedKindsAreRestored) {
    struct Row {
        const char* select; // an object's name, or a kind node's title
        const char* removeBefore;
        const char* restored;
        bool viewsExpanded; // selecting an object expands its kind's node
    } rows[] = {
        {"B", nullptr, "B", false},
        {"B", "A", "B", false},                   // by name, though its place changed
        {"Views (2)", nullptr, "Views (2)", false}, // by item data
        {"V2", "V2", "Views (1)", true},          // gone: its kind's node
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.select);
        Fill();
        HTREEITEM layers = tree_.FindTreeItem(1 << 16);
        // Expanded by hand in every row, so the restored tree must show it expanded whatever was
        // selected.
        tree_.Expand(layers, TVE_EXPAND);
        HTREEITEM target = nullptr;
        if (CNamedObject* object = Object(row.select)) target = tree_.FindNObjectItem(object);
        // Runs only when no object has the name: the row then means a kind node, looked up by its
        // title among the top-level nodes.
        for (HTREEITEM kind = tree_.GetRootItem(); kind && !target; kind = tree_.GetNextSiblingItem(kind))
            if (tree_.GetItemText(kind) == row.select) target = kind;
        ASSERT_NE(target, nullptr);
        tree_.SelectItem(target);
        tree_.SaveControlsSettings();

        // Saved through a settings file and back into the tree's settings.
        CStringArray lines;
        const CString file = StringArrayFileName(&lines);
        ASSERT_TRUE(tree_.GetControlsSettings().Save("T-Tree", file));
        tree_.DeleteAllItems();
        // With the settings emptied, whatever is restored below must have come from the file.
        tree_.GetControlsSettings().RemoveAll(); // an empty tree keeps its settings: emptied by hand here
        EXPECT_EQ(tree_.GetControlsSettings().GetSize(), 0);
        ASSERT_TRUE(tree_.GetControlsSettings().Load("T-Tree", file));
        // Only after Load, which still reads through the file name made for these lines.
        RemoveStringArray(&lines);

        // Removed after saving and while the tree is empty, so the saved selection meets a changed
        // collection. Without A, B moves from second place to first; without V2, the selection
        // falls to its kind's node, which now counts 1.
        if (row.removeBefore) objects_.Remove(Object(row.removeBefore));
        Fill();
        tree_.ArrangeAll();
        // Needs the filled tree, because the saved selection and expansion are applied to nodes
        // that exist.
        tree_.RestoreControlsSettings();
        HTREEITEM selected = tree_.GetSelectedItem();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(tree_.GetItemText(selected), row.restored);
        EXPECT_TRUE(tree_.GetItemState(tree_.FindTreeItem(1 << 16), TVIS_EXPANDED) & TVIS_EXPANDED);
        // The masked state is a bit value, so it is turned into a bool before the comparison. Only
        // the V2 row expects true: selecting V2 had opened Views before the save.
        EXPECT_EQ((tree_.GetItemState(tree_.FindTreeItem(5 << 16), TVIS_EXPANDED) & TVIS_EXPANDED) != 0,
                  row.viewsExpanded);
        // Puts back what this row removed, as the next row expects the full set again.
        MakeObjects();
    }
}
