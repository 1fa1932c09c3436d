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

#include <string>
#include <vector>

namespace namedobjectuitest {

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
    GraphicStruct* Line(TableEntry layer) {
        GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        for (double x : {0.0, 10.0}) {
            VertexStruct* v = VertexNewEx(x, 0, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        GraphicSetLayer(g, layer);
        return g;
    }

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

} // namespace namedobjectuitest
