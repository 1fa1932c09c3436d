// The palette's tree and list as a user works them, on a drawing with three layers: the list filled
// for the tree's selection, following the drawing's selection, column sorts that reorder the
// collection, the collection's notices, property edits as undo steps, the context menu (at once on the
// tree, delayed on the list, replaced by a right double click), double clicks, thumbnails, extended
// property information, tool tips and drag and drop.
#include "metest.h"
#include "namedobjectdlg.h"
#include "nobjdwg.h"
#include "registration.h"
#include "resource.h"

#include <hostfixture.h>
#include <uictrls/inistring.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace namedobjectuitest {

// An object of a kind whose last property set is `id`, now set or not.
class Probe : public CNamedObject {
public:
    Probe(int kind, UINT id, bool set) : CNamedObject(kind, "probe") {
        CNamedObject::InitProps();
        AddProperty(id, metest::I4(set ? 1 : 0));
        m_nLastPropId = id;
    }
    void DeleteThis() override {}
    CNamedObject* CreateCopy(DWORD) override { return nullptr; }
    CNamedObject* CreateNew() override { return nullptr; }
    BOOL CanUpdate() override { return FALSE; }
    BOOL CanCreateFromSelection() override { return FALSE; }
    BOOL CanActivate() override { return FALSE; }
    BOOL CanDelete() override { return FALSE; }
    BOOL CanEditProperties() override { return FALSE; }
    BOOL CanSave() override { return FALSE; }
    BOOL CanLoad() override { return FALSE; }
};

// A layer-kind object of a collection that counts its activations.
class ActivationProbe : public Probe {
public:
    explicit ActivationProbe(const char* name) : Probe(NOBJ_KIND_LAYER, NOBJ_PROP_VISIBLE, true) { SetName(name); }
    void DeleteThis() override { delete this; }
    BOOL CanActivate() override { return TRUE; }
    BOOL OnActivate() override {
        ++activations;
        return TRUE;
    }
    int activations = 0;
};

class PaletteUi : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AfxSetResourceHandle(metest::TestModule());
        RegisterModelExplorerKinds(&properties_, &templates_);
        AppRecSetActiveDrawing(AppGetCurrentApp(), drawing_);
        for (const char* name : {"Walls", "Notes", "Attic"})
            layers_.push_back(LayerNew(drawing_, name, 1, 0, 0, 0, 1, 0, 0.0, 0, -1));
        collection_ = std::make_unique<CNObjDwg>(drawing_);
        collection_->ReloadAll(0x1);
        area_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 280, 520, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(area_, nullptr);
        palette_ = CNamedObjectDlg::CreateGeneralPalette(CWnd::FromHandle(area_));
        ASSERT_NE(palette_, nullptr);
        palette_->MoveWindow(0, 0, 280, 520, TRUE);
        ShowWindow(palette_->m_hWnd, SW_SHOW);
        palette_->SetCollection(collection_.get());
        gx::PumpMessages();
        list_ = palette_->m_pList;
        tree_ = palette_->m_pTree;
    }
    void TearDown() override {
        gx::SetMenuResponder({});
        PendingContextMenu() = SPendingContextMenu();
        DestroyPaletteWindows();
        collection_.reset();
        DestroyWindow(area_);
        UnregisterModelExplorerKinds(&properties_, &templates_);
        AfxSetResourceHandle(nullptr);
        DrawingTest::TearDown();
    }

    void SelectKind(int kind) {
        HTREEITEM node = tree_->FindTreeItem(DWORD_PTR(kind) << 16);
        ASSERT_NE(node, nullptr) << kind;
        tree_->SelectItem(node);
        gx::PumpMessages();
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < list_->GetItemCount(); ++row)
            rows.emplace_back(static_cast<LPCSTR>(list_->GetItemText(row, 0)));
        return rows;
    }
    std::vector<std::string> Columns() const {
        std::vector<std::string> titles;
        for (int column = 0; column < list_->GetColumnCount(); ++column) {
            char text[64] = "";
            LVCOLUMNA c{};
            c.mask = LVCF_TEXT;
            c.pszText = text;
            c.cchTextMax = sizeof text;
            list_->GetColumn(column, &c);
            titles.emplace_back(text);
        }
        return titles;
    }
    std::vector<std::string> CollectionLayers() const {
        std::vector<std::string> names;
        for (int i = collection_->StartIndex(1); i < collection_->EndIndex(1); ++i)
            names.emplace_back(static_cast<LPCSTR>(collection_->GetAt(i)->GetName()));
        return names;
    }
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (int row = list_->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list_->GetNextItem(row, LVNI_SELECTED))
            rows.push_back(row);
        return rows;
    }
    int RowOf(const char* name) const {
        for (int row = 0; row < list_->GetItemCount(); ++row)
            if (list_->GetItemText(row, 0) == name) return row;
        return -1;
    }
    // The screen point at the middle of a list row (dy moves it down).
    POINT RowPoint(int row, int dy = 0) const {
        RECT r{};
        list_->GetItemRect(row, &r, LVIR_BOUNDS);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + dy};
        list_->ClientToScreen(&p);
        return p;
    }
    POINT TreePoint(HTREEITEM item) const {
        RECT r{};
        tree_->GetItemRect(item, &r, TRUE);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        tree_->ClientToScreen(&p);
        return p;
    }
    // Records the menus shown (each item's line, then " checked" for a checked one), choosing nothing.
    void RecordMenus() {
        menus_.clear();
        gx::SetMenuResponder([this](HMENU menu, UINT, POINT) -> UINT {
            std::vector<std::string> items;
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                const UINT id = GetMenuItemID(menu, i);
                const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
                if (state & MF_SEPARATOR) {
                    items.push_back("-");
                    continue;
                }
                char text[128] = "";
                GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
                items.push_back(std::to_string(id) + " " + text + ((state & MF_GRAYED) ? " (grayed)" : "") +
                                ((state & MF_CHECKED) ? " (checked)" : ""));
            }
            menus_.push_back(items);
            return 0;
        });
    }
    static bool Has(const std::vector<std::string>& items, const std::string& item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    }
    static bool HasId(const std::vector<std::string>& items, UINT id) {
        const std::string prefix = std::to_string(id) + " ";
        return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return i.rfind(prefix, 0) == 0; });
    }
    std::vector<std::vector<std::string>> menus_;

    // Switches the walls' visibility through their object (a change the undo step records).
    void ToggleWalls() {
        CNamedObject* walls = collection_->FindByName(1, "Walls");
        ASSERT_NE(walls, nullptr);
        ASSERT_TRUE(walls->SetPropValue(NOBJ_PROP_VISIBLE, metest::I4(!LayerGetVisible(drawing_, layers_[0]))));
    }
    GraphicStruct* Line(TableEntry layer) { return metest::Line(drawing_, layer); }

    CPropertiesInfo properties_;
    CNamedObjectsArray templates_{1};
    std::vector<TableEntry> layers_;
    std::unique_ptr<CNObjDwg> collection_;
    HWND area_ = nullptr;
    CNamedObjectDlg* palette_ = nullptr;
    CNObjListCtrl* list_ = nullptr;
    CNObjTreeCtrl* tree_ = nullptr;
};

TEST_F(PaletteUi, TheListFollowsTheTreeSelection) {
    SelectKind(1);
    // A row per layer of the collection, in its order, a column per property, grid lines only.
    EXPECT_EQ(Rows(), CollectionLayers());
    EXPECT_EQ(list_->GetItemCount(), collection_->EndIndex(1) - collection_->StartIndex(1));
    const std::vector<std::string> columns = Columns();
    ASSERT_GE(columns.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(columns.begin(), columns.begin() + 6),
              (std::vector<std::string>{"Name", "Active", "Visible", "Lock", "Color", "Order"}));
    EXPECT_EQ(list_->GetExtendedStyle(), DWORD(LVS_EX_GRIDLINES));
    EXPECT_EQ(palette_->m_strTreeActiveItemID, 0x10000u);
    EXPECT_TRUE(IsWindowVisible(list_->m_hWnd));

    // An object node lists its object alone, selected and focused.
    CNamedObject* notes = collection_->FindByName(1, "Notes");
    ASSERT_NE(notes, nullptr);
    tree_->SelectItem(tree_->FindNObjectItem(notes));
    gx::PumpMessages();
    EXPECT_EQ(Rows(), std::vector<std::string>{"Notes"});
    EXPECT_EQ(list_->GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_SELECTED | LVIS_FOCUSED));

    // While the tree is rebuilt a selection change leaves the list alone.
    palette_->m_bUpdating = 1;
    SelectKind(1);
    EXPECT_EQ(Rows(), std::vector<std::string>{"Notes"});
    palette_->m_bUpdating = 0;
}

TEST_F(PaletteUi, AnEmptyKindTakesItsColumnsFromItsTemplate) {
    ASSERT_EQ(collection_->EndIndex(3) - collection_->StartIndex(3), 0);
    palette_->FillListForKind(3);
    EXPECT_EQ(list_->GetItemCount(), 0);
    ASSERT_GT(list_->GetColumnCount(), 0);
    EXPECT_EQ(Columns().front(), "Name");
}

TEST_F(PaletteUi, TheRowsFollowTheDrawingsSelection) {
    SelectKind(1);
    GraphicStruct* wall = Line(layers_[0]);
    GraphicStruct* note = Line(layers_[1]);
    const int walls = RowOf("Walls"), notes = RowOf("Notes"), attic = RowOf("Attic");
    list_->SetItemState(attic, LVIS_SELECTED, LVIS_SELECTED);
    struct Case {
        const char* what;
        std::vector<GraphicStruct*> selected;
        int selecting;
        BOOL ran;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"nothing selected keeps the rows", {}, 0, FALSE, {attic}},
        {"a wall", {wall}, 0, TRUE, {walls}},
        {"a wall and a note", {wall, note}, 0, TRUE, {std::min(walls, notes), std::max(walls, notes)}},
        {"while the palette selects", {note}, 1, FALSE, {std::min(walls, notes), std::max(walls, notes)}},
        {"a note", {note}, 0, TRUE, {notes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicSetSelected(wall, 0);
        GraphicSetSelected(note, 0);
        for (GraphicStruct* g : c.selected)
            GraphicSetSelected(g, 1);
        palette_->m_bSelecting = c.selecting;
        EXPECT_EQ(palette_->SyncListSelection(), c.ran);
        EXPECT_EQ(SelectedRows(), c.rows);
        palette_->m_bSelecting = 0;
    }
    EXPECT_EQ(list_->GetItemState(notes, LVIS_FOCUSED), UINT(LVIS_FOCUSED));
}

TEST_F(PaletteUi, AColumnSortReordersTheCollection) {
    SelectKind(1);
    NMLISTVIEW click{};
    click.hdr = {list_->m_hWnd, IDC_NOBJ_LIST, UINT(LVN_COLUMNCLICK)};
    click.iItem = -1;
    click.iSubItem = 0; // Name
    std::vector<std::string> sorted = CollectionLayers();
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return CString(a.c_str()).CompareNoCase(b.c_str()) < 0;
    });
    palette_->SendMessage(WM_NOTIFY, IDC_NOBJ_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Rows(), sorted);
    EXPECT_EQ(CollectionLayers(), sorted);
    // Again: the other way round, and the collection follows.
    palette_->SendMessage(WM_NOTIFY, IDC_NOBJ_LIST, reinterpret_cast<LPARAM>(&click));
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(CollectionLayers(), sorted);
}

// Each kind's bracket: its undo text and the objects its notify records are opened on.
TEST_F(PaletteUi, ThePropertyChangeBracketOfEachKind) {
    TableStruct* layers = LayerGetHandle(drawing_);
    TableStruct* sets = LSTableGetHandle(drawing_);
    TableStruct* ucs = UcsGetHandle(drawing_);
    TableStruct* views = DrawingGetTableEx(drawing_, 6);
    const void* drawing = drawing_;
    struct Case {
        int kind;
        const char* title; // null: no bracket
        std::vector<const void*> records;
    };
    const Case cases[] = {
        {1, "Modify Layer(s)", {layers, sets, drawing}},
        {2, nullptr, {}},
        {3, "Modify", {ucs}},
        {5, "Modify", {views}},
        {7, "Modify Camera(s)", {drawing}},
        {9, "Modify Light(s)", {drawing}},
        {11, "Modify", {drawing}},
        {12, "Modify Category", {drawing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CNamedObject* model = GetNamedObjectTypeTemplate(c.kind);
        ASSERT_NE(model, nullptr);
        const int steps = UndoEngineGetStepCount(drawing_, 0);
        HostClearDbCalls();
        palette_->SetPendingViewChange(model, NOBJ_PROP_ACTIVE);
        palette_->BeginPropertyChange(model);
        ToggleWalls(); // a change inside the bracket
        palette_->EndPropertyChange(model);
        std::vector<const void*> opened, closed;
        for (const HostDbCall& call : HostDbCalls()) {
            if (call.function == "NotifyEngineOpenNotifyRecord") opened.push_back(call.drawing);
            if (call.function == "NotifyEngineCloseNotifyRecord") closed.push_back(call.drawing);
        }
        EXPECT_EQ(opened, c.records);
        // Closed newest first.
        EXPECT_EQ(closed, std::vector<const void*>(c.records.rbegin(), c.records.rend()));
        // The pending view change ends with the bracket.
        EXPECT_EQ(palette_->GetPendingViewChange(), 0);
        EXPECT_EQ(palette_->GetPendingObject(), nullptr);
        if (!c.title) continue;
        EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
        char title[64] = "";
        UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
        EXPECT_STREQ(title, c.title);
    }
    // A null object takes the selected kind's template; a pending work-plane change stays.
    SelectKind(1);
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    palette_->BeginPropertyChange(nullptr);
    ToggleWalls();
    palette_->SetPendingWorkPlaneChange(nullptr, 10115);
    palette_->EndPropertyChange(nullptr);
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
    EXPECT_EQ(palette_->GetPendingWorkPlaneChange(), 1);
}

// A property edited in the list is one undo step, whose undo brings the value back.
TEST_F(PaletteUi, AnEditInTheListIsOneUndoStep) {
    SelectKind(1);
    const int row = RowOf("Notes");
    ASSERT_GE(row, 0);
    int visible = -1;
    for (int column = 0; column < list_->GetColumnCount(); ++column)
        if (list_->GetColumnPID(column) == NOBJ_PROP_VISIBLE) visible = column;
    ASSERT_GE(visible, 0);
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    ASSERT_TRUE(list_->EditSubItem(row, visible, POINT{-1, -1}));
    EXPECT_EQ(LayerGetVisible(drawing_, layers_[1]), 0);
    EXPECT_EQ(list_->GetItemText(row, visible), "No");
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
    char title[64] = "";
    UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Modify Layer(s)");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(LayerGetVisible(drawing_, layers_[1]), 1);
}

// The Active column follows the drawing's current layer: the row of the layer made current reads
// "Yes", the one it replaced "No".
TEST_F(PaletteUi, TheActiveColumnFollowsTheCurrentLayer) {
    SelectKind(1);
    int active = -1;
    for (int column = 0; column < list_->GetColumnCount(); ++column)
        if (list_->GetColumnPID(column) == NOBJ_PROP_ACTIVE) active = column;
    ASSERT_GE(active, 0);
    for (const char* current : {"Notes", "Walls"}) {
        SCOPED_TRACE(current);
        collection_->SetCurrentLayer(current);
        for (const char* name : {"Walls", "Notes", "Attic"})
            EXPECT_EQ(list_->GetItemText(RowOf(name), active), std::strcmp(name, current) == 0 ? "Yes" : "No") << name;
    }
}

// The collection's notices: a changed view's Active keeps the view change pending until the bracket
// ends; an added object is appended, a removed one refills.
TEST_F(PaletteUi, TheCollectionsNotices) {
    Probe active(NOBJ_KIND_VIEW, NOBJ_PROP_ACTIVE, true);
    CNamedObject* view = &active;
    palette_->SendMessage(WM_NOBJECT_NOTIFY, reinterpret_cast<WPARAM>(view), NOBJ_NOTIFY_VALUE);
    EXPECT_EQ(palette_->GetPendingViewChange(), 1);
    EXPECT_EQ(palette_->GetPendingObject(), view);
    EXPECT_EQ(palette_->GetPendingProperty(), UINT(NOBJ_PROP_ACTIVE));
    palette_->BeginPropertyChange(view);
    palette_->EndPropertyChange(view);
    EXPECT_EQ(palette_->GetPendingViewChange(), 0);

    // Get WorkPlane on a named graphic: a pending work-plane change, the view change cleared.
    palette_->SetPendingViewChange(view, NOBJ_PROP_ACTIVE);
    Probe plane(NOBJ_KIND_GRAPHIC, NOBJ_PROP_GET_WORKPLANE, true);
    palette_->SendMessage(WM_NOBJECT_NOTIFY, reinterpret_cast<WPARAM>(&plane), NOBJ_NOTIFY_VALUE);
    EXPECT_EQ(palette_->GetPendingWorkPlaneChange(), 1);
    EXPECT_EQ(palette_->GetPendingViewChange(), 0);
    EXPECT_EQ(palette_->GetPendingObject(), &plane);

    SelectKind(1);
    const int rows = list_->GetItemCount();
    auto* extra = new CNamedLayer("Extra", 0, 0);
    collection_->Add(extra); // its notice appends the row
    EXPECT_EQ(list_->GetItemCount(), rows + 1);
    EXPECT_EQ(Rows().back(), "Extra");
    // Of another kind than the tree's: nothing.
    palette_->SendMessage(WM_NOBJECT_NOTIFY, reinterpret_cast<WPARAM>(view), NOBJ_NOTIFY_LIST | NOBJ_NOTIFY_ADDED);
    EXPECT_EQ(list_->GetItemCount(), rows + 1);
    collection_->Remove(extra, FALSE); // its notice refills the list
    EXPECT_EQ(list_->GetItemCount(), rows);
    EXPECT_EQ(RowOf("Extra"), -1);
    delete extra;
    // No object: nothing.
    EXPECT_EQ(palette_->SendMessage(WM_NOBJECT_NOTIFY, 0, NOBJ_NOTIFY_LIST), 0);
}

TEST_F(PaletteUi, ThePropertiesThatChangeTheViewOrTheWorkPlane) {
    struct Case {
        int kind;
        UINT id;
        bool set;
        bool view, plane;
    };
    const Case cases[] = {
        {NOBJ_KIND_WORKPLANE, NOBJ_PROP_VIEW_BY_WORKPLANE, true, true, false},
        {NOBJ_KIND_WORKPLANE, NOBJ_PROP_VIEW_BY_WORKPLANE, false, false, false},
        {NOBJ_KIND_WORKPLANE, NOBJ_PROP_ACTIVE, true, false, false},
        {NOBJ_KIND_VIEW, NOBJ_PROP_ACTIVE, true, true, false},
        {NOBJ_KIND_CAMERA, NOBJ_PROP_ACTIVE, true, true, false},
        {NOBJ_KIND_CAMERA, NOBJ_PROP_ACTIVE, false, false, false},
        {NOBJ_KIND_GRAPHIC, NOBJ_PROP_ZOOMTO, true, true, false},
        {NOBJ_KIND_GRAPHIC, NOBJ_PROP_VIEW_BY_WORKPLANE, true, true, false},
        {NOBJ_KIND_GRAPHIC, NOBJ_PROP_GET_WORKPLANE, true, false, true},
        {NOBJ_KIND_GRAPHIC, NOBJ_PROP_GET_WORKPLANE, false, false, false},
        {NOBJ_KIND_CATEGORY, NOBJ_PROP_ZOOMTO, true, true, false},
        {NOBJ_KIND_CATEGORY, NOBJ_PROP_VIEW_BY_WORKPLANE, true, false, false},
        {NOBJ_KIND_LAYER, NOBJ_PROP_ACTIVE, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.id << " " << c.set);
        Probe object(c.kind, c.id, c.set);
        UINT property = 0;
        EXPECT_EQ(palette_->IsViewChangingProperty(&object, &property), c.view ? TRUE : FALSE);
        EXPECT_EQ(palette_->IsWorkPlaneChangingProperty(&object, &property), c.plane ? TRUE : FALSE);
        EXPECT_EQ(property, c.view || c.plane ? c.id : 0u);
    }
}

// The menu's items in order; Refresh always enabled, the toolbar's item checked while it shows, the
// four view items only while the list has the focus, 32787 only outside a separate palette.
TEST_F(PaletteUi, TheContextMenusItemsAndStates) {
    RecordMenus();
    SelectKind(1);
    CNamedObject* walls = collection_->FindByName(1, "Walls");
    tree_->SetFocus();
    palette_->ShowContextMenu(POINT{10, 10}, walls, FALSE);
    ASSERT_EQ(menus_.size(), 1u);
    std::vector<UINT> ids;
    const std::vector<std::string>& items = menus_[0];
    for (const std::string& item : items)
        ids.push_back(item == "-" ? 0 : UINT(std::stoul(item)));
    EXPECT_EQ(ids, (std::vector<UINT>{1002, 1007, 0, 1008, 1000, 1006, 1001, 0, 1004, 1005, 0, 32785, 32772, 32787, 0,
                                      1003}));
    EXPECT_TRUE(Has(items, "1008 &Refresh"));
    EXPECT_TRUE(Has(items, "32785 Show &ToolBar (checked)"));
    EXPECT_TRUE(Has(items, "32772 Model Ex&plorer Options..."));
    // Each item grayed exactly when the command is disabled (Refresh never).
    list_->SetItemState(RowOf("Walls"), LVIS_SELECTED, LVIS_SELECTED);
    palette_->ShowContextMenu(POINT{10, 10}, walls, FALSE);
    for (const std::string& item : menus_.back()) {
        if (item == "-") continue;
        const UINT id = UINT(std::stoul(item));
        int enabled = 0;
        palette_->GetCommandState(id, nullptr, &enabled);
        EXPECT_EQ(item.find("(grayed)") != std::string::npos, !enabled && id != ID_NOBJ_REFRESH) << item;
    }
    EXPECT_TRUE(Has(menus_.back(), "1002 &Activate\tCtrl+A"));
    menus_.pop_back();

    // With the list focused the view items follow; without an object only they show.
    list_->SetFocus();
    palette_->ShowContextMenu(POINT{10, 10}, walls, FALSE);
    palette_->ShowContextMenu(POINT{10, 10}, nullptr, FALSE);
    tree_->SetFocus();
    palette_->ShowContextMenu(POINT{10, 10}, nullptr, FALSE); // nothing to show
    ASSERT_EQ(menus_.size(), 3u);
    for (UINT id : {1010u, 1011u, 1012u, 1013u}) {
        EXPECT_FALSE(HasId(menus_[0], id));
        EXPECT_TRUE(HasId(menus_[1], id));
        EXPECT_TRUE(HasId(menus_[2], id));
    }
    EXPECT_EQ(menus_[2].size(), 5u);

    // The toolbar hidden: no check mark; a separate palette: no 32787.
    palette_->SendMessage(WM_COMMAND, ID_NOBJ_SHOW_TOOLBAR);
    palette_->ShowContextMenu(POINT{10, 10}, walls, FALSE);
    EXPECT_TRUE(Has(menus_.back(), "32785 Show &ToolBar"));
    CNamedObjectDlg* layers = CNamedObjectDlg::CreateSeparatePalette(CWnd::FromHandle(area_), 1, collection_.get());
    ASSERT_NE(layers, nullptr);
    layers->ShowContextMenu(POINT{10, 10}, walls, FALSE);
    EXPECT_FALSE(HasId(menus_.back(), 32787));
}

// A right click on the list shows its menu after half the double-click time, with the view items
// (the list had the focus when it was clicked); a right double click runs the action instead.
TEST_F(PaletteUi, RightClicksOnTheList) {
    RecordMenus();
    SelectKind(1);
    const POINT notes = RowPoint(RowOf("Notes"));
    gx::MouseDown(gx::MouseButton::Right, notes);
    gx::MouseUp(gx::MouseButton::Right, notes);
    gx::PumpMessages();
    EXPECT_TRUE(PendingContextMenu().armed);
    EXPECT_EQ(PendingContextMenu().object, collection_->FindByName(1, "Notes"));
    EXPECT_EQ(list_->GetSelectionMark(), RowOf("Notes"));
    EXPECT_EQ(GetFocus(), tree_->m_hWnd);
    EXPECT_TRUE(menus_.empty());
    gx::AdvanceClock(GetDoubleClickTime() / 2);
    gx::PumpMessages();
    ASSERT_EQ(menus_.size(), 1u);
    EXPECT_FALSE(PendingContextMenu().armed);
    EXPECT_TRUE(HasId(menus_[0], 1002));
    for (UINT id : {1010u, 1011u, 1012u, 1013u})
        EXPECT_TRUE(HasId(menus_[0], id)) << id;

    // Right click, then a right double click: no menu, the pending one disarmed, the right action
    // (here Activate) run on the row.
    auto* probe = new ActivationProbe("Probe");
    collection_->Add(probe);
    GetNObjModuleOptions().rightAction = 0;
    const POINT row = RowPoint(RowOf("Probe"));
    gx::MouseDown(gx::MouseButton::Right, row);
    gx::MouseUp(gx::MouseButton::Right, row);
    gx::PumpMessages();
    EXPECT_TRUE(PendingContextMenu().armed);
    POINT client = row;
    list_->ScreenToClient(&client);
    list_->PostMessage(WM_RBUTTONDBLCLK, 0, MAKELPARAM(client.x, client.y));
    gx::PumpMessages();
    EXPECT_FALSE(PendingContextMenu().armed);
    gx::AdvanceClock(GetDoubleClickTime());
    gx::PumpMessages();
    EXPECT_EQ(menus_.size(), 1u);
    EXPECT_EQ(probe->activations, 1);
    // A right double click with no menu pending does nothing.
    list_->PostMessage(WM_RBUTTONDBLCLK, 0, MAKELPARAM(client.x, client.y));
    gx::PumpMessages();
    EXPECT_EQ(probe->activations, 1);

    // Below the rows the selection mark's row counts; without a mark, the selected kind's template, as
    // for a kind node.
    list_->SetSelectionMark(-1);
    POINT below = RowPoint(list_->GetItemCount() - 1, 60);
    gx::MouseDown(gx::MouseButton::Right, below);
    gx::MouseUp(gx::MouseButton::Right, below);
    gx::PumpMessages();
    EXPECT_TRUE(PendingContextMenu().kindNode);
    EXPECT_EQ(PendingContextMenu().object, GetNamedObjectTypeTemplate(1));
}

// A right click on the tree selects the item under it and shows the menu at once.
TEST_F(PaletteUi, RightClicksOnTheTree) {
    RecordMenus();
    SelectKind(1);
    HTREEITEM node = tree_->FindTreeItem(DWORD_PTR(1) << 16);
    tree_->Expand(node, TVE_EXPAND);
    HTREEITEM attic = tree_->FindNObjectItem(collection_->FindByName(1, "Attic"));
    ASSERT_NE(attic, nullptr);
    const POINT at = TreePoint(attic);
    gx::MouseDown(gx::MouseButton::Right, at);
    gx::MouseUp(gx::MouseButton::Right, at);
    gx::PumpMessages();
    EXPECT_EQ(tree_->GetSelectedItem(), attic);
    EXPECT_EQ(tree_->GetDropHilightItem(), attic);
    ASSERT_EQ(menus_.size(), 1u);
    EXPECT_TRUE(HasId(menus_[0], 1002));
    EXPECT_FALSE(HasId(menus_[0], 1010));
    EXPECT_EQ(Rows(), std::vector<std::string>{"Attic"});
}

// A layer dragged from the list onto a layer set is copied into its members; the cursor shows the
// drop (1005 over the set, 1006 just below the last row, no entry elsewhere).
TEST_F(PaletteUi, ALayerDroppedOnALayerSetIsCopiedIntoIt) {
    auto* set = new CNamedLayersSet("LayerTemplate_#0", 0, 0);
    collection_->Add(set);
    HTREEITEM setsNode = tree_->FindTreeItem(DWORD_PTR(2) << 16);
    ASSERT_NE(setsNode, nullptr);
    tree_->Expand(setsNode, TVE_EXPAND);
    SelectKind(1);
    HTREEITEM setItem = tree_->FindNObjectItem(set);
    ASSERT_NE(setItem, nullptr);
    const POINT walls = RowPoint(RowOf("Walls"));
    gx::MouseDown(gx::MouseButton::Left, walls);
    gx::MouseMove(POINT{walls.x, walls.y + 8}, MK_LBUTTON);
    gx::PumpMessages();
    ASSERT_EQ(GetCapture(), palette_->m_hWnd);
    gx::MouseMove(TreePoint(setItem), MK_LBUTTON);
    gx::PumpMessages();
    SIZE size{};
    POINT hot{};
    EXPECT_TRUE(gx::CursorShape(GetCursor(), &hot, &size));
    EXPECT_EQ(GetCursor(), PaletteDragCursor(1));
    gx::MouseMove(POINT{TreePoint(setItem).x, 1}, MK_LBUTTON); // above the tree: no drop
    gx::PumpMessages();
    EXPECT_EQ(GetCursor(), PaletteDragCursor(0));
    gx::MouseMove(TreePoint(setItem), MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, TreePoint(setItem));
    gx::PumpMessages();
    ASSERT_NE(set->GetMembers(), nullptr);
    CNamedObject* copy = set->GetMembers()->FindByName(1, "Walls");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, collection_->FindByName(1, "Walls"));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(tree_->GetDropHilightItem(), tree_->GetSelectedItem());
    EXPECT_EQ(Rows(), CollectionLayers()); // the list is unchanged
}

// Rows dropped less than a row below the last row move after it; the collection follows.
TEST_F(PaletteUi, RowsDroppedBelowTheLastRowMoveToTheEnd) {
    SelectKind(1);
    const std::string first = Rows().front();
    const POINT from = RowPoint(0);
    gx::MouseDown(gx::MouseButton::Left, from);
    gx::MouseMove(POINT{from.x, from.y + 8}, MK_LBUTTON);
    gx::PumpMessages();
    RECT row{};
    list_->GetItemRect(0, &row, LVIR_BOUNDS);
    const int height = row.bottom - row.top;
    const POINT below = RowPoint(list_->GetItemCount() - 1, height);
    gx::MouseMove(below, MK_LBUTTON);
    gx::PumpMessages();
    EXPECT_EQ(GetCursor(), PaletteDragCursor(2));
    gx::MouseUp(gx::MouseButton::Left, below);
    gx::PumpMessages();
    EXPECT_EQ(Rows().back(), first);
    EXPECT_EQ(CollectionLayers(), Rows());
    // Two rows below: no drop, nothing moves.
    const std::vector<std::string> before = Rows();
    const POINT again = RowPoint(0);
    gx::MouseDown(gx::MouseButton::Left, again);
    gx::MouseMove(POINT{again.x, again.y + 8}, MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, RowPoint(list_->GetItemCount() - 1, 2 * height + 2));
    gx::PumpMessages();
    EXPECT_EQ(Rows(), before);
}

// A thumbnail: the cell in the window colour, the object's picture inset by 2 pixels; the path handed
// on is never written.
TEST_F(PaletteUi, ThumbnailsFillTheCellAndInsetThePicture) {
    CNamedObject* walls = collection_->FindByName(1, "Walls");
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, 40, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto GetPixel = [&](HDC, int x, int y) {
        GdiFlush();
        const BYTE* p = bits + size_t(39 - y) * 120 + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, red);
    LVITEMA item{};
    item.lParam = reinterpret_cast<LPARAM>(walls->Props()->GetIDispatch(FALSE));
    SNObjThumbnail thumbnail{dc, RECT{4, 4, 36, 36}};
    EXPECT_EQ(palette_->SendMessage(WM_DRAWTHUMBNAIL, reinterpret_cast<WPARAM>(&item),
                                    reinterpret_cast<LPARAM>(&thumbnail)),
              1);
    EXPECT_EQ(thumbnail.rect.left, 6);
    EXPECT_EQ(thumbnail.rect.bottom, 34);
    EXPECT_EQ(GetPixel(dc, 4, 4), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));
    EXPECT_FALSE(std::filesystem::exists("E:\\SAVE\\"));
    // An object the collection does not hold: the cell filled, no picture; no records: nothing.
    Probe stranger(1, NOBJ_PROP_VISIBLE, true);
    item.lParam = reinterpret_cast<LPARAM>(stranger.Props()->GetIDispatch(FALSE));
    FillRect(dc, &all, red);
    thumbnail.rect = RECT{4, 4, 36, 36};
    EXPECT_EQ(palette_->SendMessage(WM_DRAWTHUMBNAIL, reinterpret_cast<WPARAM>(&item),
                                    reinterpret_cast<LPARAM>(&thumbnail)),
              0);
    EXPECT_EQ(thumbnail.rect.left, 4);
    EXPECT_EQ(GetPixel(dc, 20, 20), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(palette_->SendMessage(WM_DRAWTHUMBNAIL, 0, reinterpret_cast<LPARAM>(&thumbnail)), 0);
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// The list asks which edits go to every selected row and which properties are actions.
TEST_F(PaletteUi, ExtendedPropertyInformation) {
    SelectKind(1);
    CNamedObject* walls = collection_->FindByName(1, "Walls");
    auto ask = [&](UINT id, LPARAM flags) { return DWORD(palette_->SendMessage(WM_GET_EXT_PROPINFO, id, flags)); };
    for (int row = 0; row < list_->GetItemCount(); ++row)
        list_->SetItemState(row, 0, LVIS_SELECTED);
    list_->m_nCurrentRow = -1;
    EXPECT_EQ(ask(NOBJ_PROP_ACTIVE, 2), 0u); // no row, an object-less kind node
    list_->m_nCurrentRow = RowOf("Walls");
    EXPECT_EQ(ask(NOBJ_PROP_ACTIVE, 2), 2u); // the current row's layer: Active performs and resets
    list_->SetItemState(RowOf("Walls"), LVIS_SELECTED, LVIS_SELECTED);
    list_->SetItemState(RowOf("Notes"), LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ask(NOBJ_PROP_VISIBLE, 1), walls->GetExtPropInfo(NOBJ_PROP_VISIBLE, 1));
    // Rows of two kinds: nothing goes to all of them.
    auto* set = new CNamedLayersSet("LayerTemplate_#0", 0, 0);
    collection_->Add(set);
    list_->AddNObject(set, 0, 0);
    list_->SetItemState(list_->GetItemCount() - 1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(ask(NOBJ_PROP_VISIBLE, 1), 0u);
}

// Double clicks: a tree object node activates its object, a kind node asks for a new object; a list
// row runs the left action and ends selected and focused.
TEST_F(PaletteUi, DoubleClicks) {
    auto* probe = new ActivationProbe("Probe");
    collection_->Add(probe);
    SelectKind(1);
    HTREEITEM node = tree_->FindTreeItem(DWORD_PTR(1) << 16);
    tree_->Expand(node, TVE_EXPAND);
    HTREEITEM item = tree_->FindNObjectItem(probe);
    ASSERT_NE(item, nullptr);
    const POINT at = TreePoint(item);
    gx::MouseMove(at);
    gx::PumpMessages();
    POINT client = at;
    tree_->ScreenToClient(&client);
    tree_->PostMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(client.x, client.y));
    gx::PumpMessages();
    EXPECT_EQ(probe->activations, 1);

    SelectKind(1);
    const int row = RowOf("Probe");
    list_->SetItemState(RowOf("Walls"), LVIS_CUT | LVIS_DROPHILITED, LVIS_CUT | LVIS_DROPHILITED);
    POINT p = RowPoint(row);
    list_->ScreenToClient(&p);
    list_->PostMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(p.x, p.y));
    gx::PumpMessages();
    EXPECT_EQ(probe->activations, 2);
    EXPECT_EQ(list_->GetItemState(RowOf("Walls"), LVIS_CUT | LVIS_DROPHILITED), 0u);
    EXPECT_EQ(list_->GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_SELECTED | LVIS_FOCUSED));
    // Below the rows: nothing.
    POINT below = RowPoint(list_->GetItemCount() - 1, 80);
    list_->ScreenToClient(&below);
    list_->PostMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(below.x, below.y));
    gx::PumpMessages();
    EXPECT_EQ(probe->activations, 2);
}

// The toolbar's tips are the whole string of the button's command, cut to the record's 80 characters.
TEST_F(PaletteUi, ToolTipsOfTheToolbar) {
    CToolBarCtrl& bar = palette_->m_wndToolBar.GetToolBarCtrl();
    const int index = bar.CommandToIndex(ID_NOBJ_ACTIVATE);
    ASSERT_GE(index, 0);
    RECT r{};
    bar.GetItemRect(index, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    bar.ClientToScreen(&p);
    gx::MouseMove(p);
    gx::PumpMessages();
    NMTTDISPINFOA narrow{};
    HWND tip = palette_->m_wndToolBar.m_wndToolTip.m_hWnd;
    narrow.hdr = {tip, UINT_PTR(palette_->m_wndToolBar.m_hWnd), UINT(TTN_NEEDTEXTA)};
    narrow.uFlags = TTF_IDISHWND;
    palette_->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&narrow));
    EXPECT_STREQ(narrow.szText, "&Activate\tCtrl+A");
    NMTTDISPINFOW wide{};
    wide.hdr = {tip, IDC_NOBJ_TOOLBAR, UINT(TTN_NEEDTEXTW)};
    palette_->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&wide));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(wide.szText),
                           std::char_traits<WCHAR>::length(wide.szText)).size(),
              std::string("&Activate\tCtrl+A").size());
    // Another control: an empty text.
    NMTTDISPINFOA other{};
    other.hdr = {tip, IDC_NOBJ_LIST, UINT(TTN_NEEDTEXTA)};
    std::strcpy(other.szText, "stale");
    palette_->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_STREQ(other.szText, "");
}

// The palette in report view as a user sees it: a row per layer, a column per property.
TEST_F(PaletteUi, ASnapshotOfTheLayersList) {
    SelectKind(1);
    // Wide enough for the six columns.
    MoveWindow(area_, 0, 0, 600, 520, TRUE);
    palette_->MoveWindow(0, 0, 600, 520, TRUE);
    palette_->Invalidate();
    gx::PumpMessages();
    const std::string path = metest::Picture("palette-layers-list.png");
    HBITMAP picture = gx::WindowSnapshot(palette_->m_hWnd);
    ASSERT_NE(picture, nullptr);
    std::string error;
    EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
    DeleteObject(picture);
    metest::CheckPng(path);
    EXPECT_EQ(list_->GetView(), DWORD(LV_VIEW_DETAILS));
    EXPECT_EQ(Rows(), CollectionLayers());
}

// While the palette has the focus the timer follows the cursor: over the list the hover bit holds;
// outside the palette the drawing's main window gets the focus back.
TEST_F(PaletteUi, TheFocusGoesBackWhenTheCursorLeaves) {
    SelectKind(1);
    list_->SetFocus();
    gx::MouseMove(RowPoint(0));
    gx::PumpMessages();
    HostTakeMainWindowLog();
    palette_->SendMessage(WM_TIMER, 10);
    EXPECT_EQ(palette_->m_dwHover & 1, 1u);
    const UINT restore = RegisterWindowMessageA("WM_RESTORE_DRAWING_FOCUS");
    auto restored = [&] {
        for (const HostWindowMessage& m : HostTakeMainWindowLog())
            if (m.message == restore) return true;
        return false;
    };
    EXPECT_FALSE(restored());
    gx::MouseMove(POINT{900, 900});
    gx::PumpMessages();
    palette_->SendMessage(WM_TIMER, 10);
    EXPECT_EQ(palette_->m_dwHover & 1, 0u);
    EXPECT_TRUE(restored());
}

// The splitter: the cursor over it is the north-south sizing one; a press moves it with the mouse.
TEST_F(PaletteUi, TheSplitterMovesWithTheMouse) {
    CWnd* splitter = palette_->GetDlgItem(IDC_NOBJ_SPLITTER);
    ASSERT_NE(splitter, nullptr);
    RECT r{};
    splitter->GetWindowRect(&r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    gx::MouseMove(middle);
    gx::PumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZENS));
    const float before = palette_->m_fSplit;
    gx::MouseDown(gx::MouseButton::Left, middle);
    gx::MouseMove(POINT{middle.x, middle.y + 60}, MK_LBUTTON);
    gx::MouseUp(gx::MouseButton::Left, POINT{middle.x, middle.y + 60});
    gx::PumpMessages();
    EXPECT_GT(palette_->m_fSplit, before);
}

} // namespace namedobjectuitest
