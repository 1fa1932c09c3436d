// The palette window as the host docks it: made from its templates with the toolbar, tree and list,
// its settings in the host's settings file, its layout at two sizes, the toolbar and tree switched,
// the options dialog, separate palettes and the count of palettes.
#include "metest.h"
#include "namedobjectdlg.h"
#include "nobjmanager.h"
#include "registration.h"
#include "resource.h"

#include <hostfixture.h>
#include <uictrls/inistring.h>

#include <string>
#include <vector>

namespace namedobjectdlgtest {

// A palette that stands in the table without a window, to fill it.
struct TablePlaceholder : CPaletteWindowBase {
    // The overrides do nothing and return null or FALSE, so an entry only adds to the table's
    // count. Code that walks the table finds no collection and no visible palette in it.
    void EndPropertyEditing() override {}
    void SetCollection(CNObjDwg*) override {}
    CNObjDwg* GetCollection() const override { return nullptr; }
    BOOL IsPaletteVisible() const override { return FALSE; }
    void RefreshFromSelection() override {}
    void ClearPropertyList() override {}
    void RefillList() override {}
};

// GetWindowRect gives screen coordinates, so both corners are converted to the parent's client
// area. The rectangles of two children of the same parent can then be compared directly, borders
// included.
RECT ClientRectOf(CWnd* parent, CWnd* child) {
    RECT r{};
    child->GetWindowRect(&r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    parent->ScreenToClient(&corners[0]);
    parent->ScreenToClient(&corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// A key that cannot be loaded comes back as "(missing)", which keeps it apart from a stored value
// such as "0".
std::string Setting(const char* section, const char* key) {
    char buffer[256] = "";
    return LoadIniString(section, key, buffer, sizeof buffer) ? buffer : "(missing)";
}

// The static window area_ plays the host's docking area and is the parent of the palettes.
// Settings that a test wants a palette to start with must be written before the palette is
// created, because they are read during creation.
class PaletteWindow : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // Set before any palette is made, since MFC looks up dialog, toolbar and string resources
        // through this handle.
        AfxSetResourceHandle(metest::TestModule());
        RegisterModelExplorerKinds(&properties_, &templates_);
        area_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 280, 520, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(area_, nullptr);
    }
    // The order matters. The responder goes first because the tests' lambdas capture their locals
    // by reference, and the palettes are destroyed while their parent area_ and the registered
    // kinds still exist.
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        DestroyPaletteWindows();
        // The table was given the addresses of these elements, so they have to leave it before the
        // vector is destroyed with the fixture.
        for (auto& p : placeholders_)
            GetPaletteTable().Remove(&p);
        DestroyWindow(area_);
        UnregisterModelExplorerKinds(&properties_, &templates_);
        AfxSetResourceHandle(nullptr);
        DrawingTest::TearDown();
    }
    CNamedObjectDlg* General() {
        CNamedObjectDlg* palette = CNamedObjectDlg::CreateGeneralPalette(CWnd::FromHandle(area_));
        if (palette) Fit(palette, 280, 520);
        return palette;
    }
    // Parent and palette get the same size. The messages are pumped before returning, so that a
    // test measures the layout after pending resizing and painting has been handled.
    void Fit(CNamedObjectDlg* palette, int width, int height) {
        MoveWindow(area_, 0, 0, width, height, TRUE);
        palette->MoveWindow(0, 0, width, height, TRUE);
        ShowWindow(palette->m_hWnd, SW_SHOW);
        gx::PumpMessages();
    }

    CPropertiesInfo properties_;
    CNamedObjectsArray templates_{1};
    HWND area_ = nullptr;
    // Must have its final size before the first element is added to the table: growing the vector
    // later would move the elements and leave old addresses behind.
    std::vector<TablePlaceholder> placeholders_;
};

TEST_F(PaletteWindow, AFreshStoreGivesTheDefaultsAndTheWindowIsBuilt) {
    // A value other than the default is planted in the shared options, so the 0 expected below
    // proves a reset and not just an untouched field.
    GetNObjModuleOptions().leftAction = 1; // reset by the constructor
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetNObjModuleOptions().leftAction, 0);
    EXPECT_EQ(GetNObjModuleOptions().rightAction, 2);
    EXPECT_EQ(GetNObjModuleOptions().galleryPath, "C:\\");
    EXPECT_FLOAT_EQ(palette->m_fSplit, 0.3f);
    EXPECT_EQ(palette->m_dwNObjType_Mask, 0xFFFFFFFFu);
    EXPECT_EQ(palette->m_bShowToolbar, 1);
    EXPECT_EQ(palette->m_strTitle, CString("Model Explorer"));
    EXPECT_EQ(GetPaletteTable().Find(palette), 0);
    ASSERT_NE(palette->m_pTree, nullptr);
    ASSERT_NE(palette->m_pList, nullptr);
    EXPECT_TRUE(IsWindowVisible(palette->m_pTree->m_hWnd));
    EXPECT_EQ(GetDlgCtrlID(palette->m_wndToolBar.m_hWnd), IDC_NOBJ_TOOLBAR);
    // The templates' kinds, the layers' node selected.
    HTREEITEM selected = palette->m_pTree->GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    // A kind node carries its kind in the high word: kind 1 shifted left by 16 gives 0x10000. The
    // same number, written as eight hexadecimal digits, is the stored active item "00010000".
    EXPECT_EQ(palette->m_pTree->GetItemData(selected), 0x10000u);
    // The kind buttons hide while the tree shows.
    EXPECT_TRUE(palette->m_wndToolBar.SendMessage(TB_ISBUTTONHIDDEN, ID_NOBJ_VIEW_LAYERS));

    // Destroyed, it saves its options: the mask as eight hexadecimal digits.
    palette->DestroyWindow();
    // Destroying the window also takes the palette out of the table, which held it at index 0.
    EXPECT_EQ(GetPaletteTable().GetCount(), 0);
    EXPECT_EQ(Setting("Model Explorer-Options", "m_dwNObjType_Mask"), "FFFFFFFF");
    // The tree's selection (the layers' node) is remembered as it changes.
    EXPECT_EQ(Setting("Model Explorer-Options", "m_strTreeActiveItemID"), "00010000");
    EXPECT_EQ(Setting("Model Explorer-Options", "m_DblClickAction"), "0");
}

TEST_F(PaletteWindow, TheLayoutAtTwoSizes) {
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    for (const auto& size : {std::pair{280, 520}, std::pair{200, 300}}) {
        Fit(palette, size.first, size.second);
        const RECT bar = ClientRectOf(palette, &palette->m_wndToolBar);
        const RECT tree = ClientRectOf(palette, palette->m_pTree);
        const RECT list = ClientRectOf(palette, palette->m_pList);
        SCOPED_TRACE(size.first);
        // The toolbar is four pixels narrower than the palette: 276 at a width of 280, 196 at 200.
        EXPECT_EQ(bar.right - bar.left, size.first - 4);
        EXPECT_EQ(tree.top, bar.bottom + 1);
        // The tree's right margin is twice its left one, while the list below keeps its left
        // margin at the bottom as well.
        EXPECT_EQ(tree.right, size.first - 2 * tree.left);
        EXPECT_EQ(list.bottom, size.second - list.left);
        // Strictly greater, so a strip stays free between the tree and the list.
        EXPECT_GT(list.top, tree.bottom);
    }
}

TEST_F(PaletteWindow, ATooHighToolbarStaysHidden) {
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    // The command toggles. This first one hides the toolbar, so the second below is a request to
    // show it.
    palette->SendMessage(WM_COMMAND, ID_NOBJ_SHOW_TOOLBAR);
    EXPECT_EQ(palette->m_bShowToolbar, 0);
    EXPECT_FALSE(IsWindowVisible(palette->m_wndToolBar.m_hWnd));
    // The tree becomes lower than the toolbar: showing it again changes nothing.
    RECT tree = ClientRectOf(palette, palette->m_pTree);
    const RECT bar = ClientRectOf(palette, &palette->m_wndToolBar);
    // The tree gets exactly the toolbar's height. This is the boundary case: with equal heights
    // the command already leaves the toolbar hidden.
    palette->m_pTree->MoveWindow(tree.left, tree.top, tree.right - tree.left, bar.bottom - bar.top);
    // Measured again after the move, so that the last check compares with the shrunken tree and
    // shows that the refused command moved nothing.
    tree = ClientRectOf(palette, palette->m_pTree);
    palette->SendMessage(WM_COMMAND, ID_NOBJ_SHOW_TOOLBAR);
    EXPECT_EQ(palette->m_bShowToolbar, 0);
    EXPECT_FALSE(IsWindowVisible(palette->m_wndToolBar.m_hWnd));
    EXPECT_EQ(ClientRectOf(palette, palette->m_pTree).top, tree.top);
}

TEST_F(PaletteWindow, ASeparatePaletteOfLayers) {
    // The stored 1 must not win: a separate palette starts without its tree, and on destruction it
    // writes 0 over this value.
    SaveIniString("Layers-Options", "m_bShowTree", "1");
    CNamedObjectDlg* palette = CNamedObjectDlg::CreateSeparatePalette(CWnd::FromHandle(area_), 1, nullptr);
    ASSERT_NE(palette, nullptr);
    Fit(palette, 280, 520);
    EXPECT_EQ(palette->m_strTitle, CString("Layers"));
    EXPECT_EQ(palette->m_bShowTree, 0);
    EXPECT_FALSE(palette->IsTreeVisible());
    EXPECT_FALSE(IsWindowVisible(palette->m_pTree->m_hWnd));
    // Bit kind - 1 stands for a kind in the mask, so a palette of kind 1 alone has mask 1.
    EXPECT_EQ(palette->m_dwNObjType_Mask, 1u);
    EXPECT_EQ(GetDlgCtrlID(palette->m_hWnd), 50002);
    EXPECT_EQ(palette->m_pTree->GetItemData(palette->m_pTree->GetSelectedItem()), 0x10000u);
    // Its toolbar: no 32787, the kind buttons hidden, Refresh showing the layers' appended picture.
    CToolBarCtrl& bar = palette->m_wndToolBar.GetToolBarCtrl();
    EXPECT_EQ(bar.CommandToIndex(ID_NOBJ_OPEN_SEPARATE), -1);
    for (UINT id : kNObjKindButtons)
        EXPECT_TRUE(bar.IsButtonHidden(id)) << id;
    // cbSize and dwMask have to be filled in before the call. With TBIF_IMAGE only the image index
    // is asked for.
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    bar.GetButtonInfo(ID_NOBJ_REFRESH, &info);
    EXPECT_EQ(info.iImage, 19); // the first appended picture: 19 toolbar images before it
    EXPECT_EQ(palette->m_nRefreshImage, 19);
    palette->DestroyWindow();
    EXPECT_EQ(Setting("Layers-Options", "m_dwNObjType_Mask"), "00000001");
    EXPECT_EQ(Setting("Layers-Options", "m_bShowTree"), "0");
}

TEST_F(PaletteWindow, OpenAsSeparateOnlyWhileFewerThanFiftyPalettesExist) {
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    HWND main = AppGetWindow(app_);
    ASSERT_NE(main, nullptr);
    HostTakeMainWindowLog();
    // Taking the log also empties it, so each call counts only the requests since the previous
    // one. For WM_COMMAND the low word of wParam is the command id.
    auto asked = [&] {
        int n = 0;
        for (const HostWindowMessage& m : HostTakeMainWindowLog())
            n += m.message == WM_COMMAND && LOWORD(m.wParam) == 50002;
        return n;
    };
    // The general palette already stands in the table, so 48 placeholders make 49, the highest
    // count at which another palette may still be asked for.
    placeholders_.resize(48);
    for (auto& p : placeholders_)
        ASSERT_GE(GetPaletteTable().Add(&p), 0);
    ASSERT_EQ(GetPaletteTable().GetCount(), 49);
    palette->SendMessage(WM_COMMAND, ID_NOBJ_OPEN_SEPARATE);
    EXPECT_EQ(asked(), 1);
    // The fiftieth entry. It is a local, which TearDown does not know of, so the test removes it
    // itself before it goes out of scope.
    TablePlaceholder last;
    ASSERT_GE(GetPaletteTable().Add(&last), 0);
    ASSERT_EQ(GetPaletteTable().GetCount(), 50);
    palette->SendMessage(WM_COMMAND, ID_NOBJ_OPEN_SEPARATE);
    EXPECT_EQ(asked(), 0);
    // The last argument is the count of existing palettes: 50 refuses and 49 allows. The other two
    // refusals come at a count of 1, so the limit plays no part in them.
    EXPECT_FALSE(CanOpenSeparatePalette(0, 1, 50));
    EXPECT_TRUE(CanOpenSeparatePalette(0, 1, 49));
    EXPECT_FALSE(CanOpenSeparatePalette(0, 2, 1)); // a set kind
    EXPECT_FALSE(CanOpenSeparatePalette(1, 1, 1)); // a separate palette
    GetPaletteTable().Remove(&last);
}

TEST_F(PaletteWindow, AMaskChangeRebuildsTheTreeAndAnActionsChangeDoesNot) {
    CNamedObjectsManager manager;
    manager.AddDrawing(drawing_);
    AppRecSetActiveDrawing(app_, drawing_);
    // The options dialog makes the mask from its boxes: all of them checked give 0xFDF.
    SaveIniString("Model Explorer-Options", "m_dwNObjType_Mask", "00000FDF");
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->m_dwNObjType_Mask, 0xFDFu);
    palette->SetCollection(manager.GetCollection(drawing_));
    const struct {
        int clickId;
        bool rebuilt;
        DWORD mask;
    } rows[] = {
        {IDC_RIGHT_ACTIVATE, false, 0xFDF},
        {IDC_SHOW_LAYERS, true, 0xFDC},
    };
    // The rows build on each other: the second dialog starts from the options and the mask that
    // the first one left.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clickId);
        HTREEITEM before = palette->m_pTree->FindTreeItem(0x30000);
        gx::SetDialogResponder([&](HWND d, const std::string&) {
            gx::ClickDlgItem(d, row.clickId);
            gx::ClickDlgItem(d, IDOK);
        });
        palette->SendMessage(WM_COMMAND, ID_NOBJ_OPTIONS);
        // The layers' box covers two bits, those of kinds 1 and 2: 0xFDF without 0x3 is 0xFDC.
        EXPECT_EQ(palette->m_dwNObjType_Mask, row.mask);
        // Kind 3 is in both masks (bit 0x4), so its node exists before and after. A different item
        // handle therefore means that the tree was filled anew.
        EXPECT_EQ(palette->m_pTree->FindTreeItem(0x30000) != before, row.rebuilt);
        EXPECT_EQ(palette->m_pTree->FindTreeItem(0x10000) == nullptr, row.rebuilt);
    }
    // Set from the default 2 by the first row's click and still there after the second dialog.
    EXPECT_EQ(GetNObjModuleOptions().rightAction, 0);
    // The manager is a local and ends before TearDown destroys the palette, so the palette must
    // let go of the manager's collection here.
    palette->SetCollection(nullptr);
}

TEST_F(PaletteWindow, APaintFirstBringsTheActiveDrawingUpToDate) {
    CNamedObjectsManager manager;
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    AppRecSetActiveDrawing(app_, drawing_);
    // Together with the null collection checked next, this sets up the state that the paint has to
    // repair: an update is pending and the drawing has no collection yet.
    manager.SetDeferred(TRUE);
    ASSERT_EQ(manager.GetCollection(drawing_), nullptr);
    palette->Invalidate(TRUE);
    // UpdateWindow sends WM_PAINT at once if there is an invalid region, so the result can be
    // checked without pumping messages.
    palette->UpdateWindow();
    EXPECT_FALSE(manager.IsDeferred());
    EXPECT_NE(manager.GetCollection(drawing_), nullptr); // a missing collection is made
}

} // namespace namedobjectdlgtest

namespace namedobjectdlgtest {

TEST_F(PaletteWindow, OptionsAnsweredThenTheToolbarHidden) {
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    const RECT treeBefore = ClientRectOf(palette, palette->m_pTree);
    // Taken while the toolbar still shows, as its height is needed for the last check.
    const RECT bar = ClientRectOf(palette, &palette->m_wndToolBar);
    gx::SetDialogResponder([&](HWND d, const std::string&) { gx::ClickDlgItem(d, IDOK); });
    palette->SendMessage(WM_COMMAND, ID_NOBJ_OPTIONS);
    EXPECT_EQ(palette->m_bShowToolbar, 1);
    palette->SendMessage(WM_COMMAND, ID_NOBJ_SHOW_TOOLBAR);
    gx::PumpMessages();
    EXPECT_EQ(palette->m_bShowToolbar, 0);
    EXPECT_FALSE(IsWindowVisible(palette->m_wndToolBar.m_hWnd));
    // The tree moves up by the toolbar's height alone. The one pixel kept between bar and tree
    // stays, so the tree's top ends at bar.top + 1.
    EXPECT_EQ(ClientRectOf(palette, palette->m_pTree).top, treeBefore.top - (bar.bottom - bar.top));
}

TEST_F(PaletteWindow, AToolbarSwitchedOffInTheSettingsStartsHidden) {
    SaveIniString("Model Explorer-Options", "m_bShowToolbar", "0");
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->m_bShowToolbar, 0);
    EXPECT_FALSE(IsWindowVisible(palette->m_wndToolBar.m_hWnd));
    // Hidden from the start, the toolbar takes no room at all: the tree begins at the toolbar's
    // own top, with no pixel between.
    EXPECT_EQ(ClientRectOf(palette, palette->m_pTree).top, ClientRectOf(palette, &palette->m_wndToolBar).top);
}

TEST_F(PaletteWindow, TheTreeOffShowsTheKindButtonsOfTheMask) {
    SaveIniString("Model Explorer-Options", "m_dwNObjType_Mask", "00000FFE"); // no layers
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    CToolBarCtrl& bar = palette->m_wndToolBar.GetToolBarCtrl();
    // With the tree gone the toolbar's kind buttons take over choosing a kind, but only for kinds
    // in the mask. 0xFFE lacks bit 0 (kind 1) and has bits 1 and 11, hence one hidden and two
    // shown buttons below.
    palette->ShowTree(0, FALSE);
    EXPECT_FALSE(palette->IsTreeVisible());
    EXPECT_FALSE(IsWindowVisible(palette->m_pTree->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(palette->GetDlgItem(IDC_NOBJ_SPLITTER)->m_hWnd));
    EXPECT_TRUE(bar.IsButtonHidden(ID_NOBJ_VIEW_LAYERS));
    EXPECT_FALSE(bar.IsButtonHidden(ID_NOBJ_VIEW_LAYERS_TEMPLATES));
    EXPECT_FALSE(bar.IsButtonHidden(ID_NOBJ_VIEW_NAMED_CATEGORIES));
    // The list takes the tree's place below the toolbar.
    const RECT list = ClientRectOf(palette, palette->m_pList);
    // The same one-pixel rule that the tree follows when it is shown.
    EXPECT_EQ(list.top, ClientRectOf(palette, &palette->m_wndToolBar).bottom + 1);
    palette->ShowTree(1, FALSE);
    EXPECT_TRUE(IsWindowVisible(palette->m_pTree->m_hWnd));
    EXPECT_TRUE(bar.IsButtonHidden(ID_NOBJ_VIEW_NAMED_CATEGORIES));
}

TEST_F(PaletteWindow, BulkUpdatesNestAndRememberTheSelection) {
    CNamedObjectDlg* palette = General();
    ASSERT_NE(palette, nullptr);
    palette->BeginUpdate();
    // The second call nests in the first, so two EndUpdate calls are needed before the tree and
    // the list show again.
    palette->BeginUpdate();
    EXPECT_FALSE(IsWindowVisible(palette->m_pTree->m_hWnd));
    EXPECT_FALSE(IsWindowVisible(palette->m_pList->m_hWnd));
    EXPECT_EQ(palette->m_strTreeActiveItemID, 0x10000u);
    // Only the first six characters are compared, which leaves open what the node's text holds
    // after the kind's name.
    EXPECT_EQ(palette->m_strTreeActiveItemName.Left(6), CString("Layers"));
    palette->EndUpdate();
    // One level is still open after the first EndUpdate, so the windows must stay hidden.
    EXPECT_FALSE(IsWindowVisible(palette->m_pTree->m_hWnd));
    palette->EndUpdate();
    EXPECT_TRUE(IsWindowVisible(palette->m_pTree->m_hWnd));
    EXPECT_TRUE(IsWindowVisible(palette->m_pList->m_hWnd));
}

} // namespace namedobjectdlgtest
