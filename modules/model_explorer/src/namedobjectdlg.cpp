// The palette window: its structure, settings, layout, toolbar and tree switching, separate palettes,
// painting and destruction.
#include "namedobjectdlg.h"

#include "nobjdwg.h"
#include "nobjmanager.h"
#include "optionsdlg.h"
#include "resource.h"

#include <afxdisp.h>
#include <uictrls/inistring.h>

#include <coredb.h>

#include <algorithm>
#include <memory>
#include <new>

// The module's ShowDrawing (the manager leaves deferred mode and brings the drawing's collection up to
// date), called before every paint.
static void ShowActiveDrawing() {
    // With no manager or no active drawing nothing happens, so a paint that arrives that early
    // still goes through.
    if (CNamedObjectsManager* manager = CNamedObjectsManager::Get())
        if (DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp())) manager->ShowDrawing(drawing);
}

// The palettes this module made: deleted when they are destroyed by DestroyPaletteWindows (a palette
// the host destroyed stays until then). The list outlives the module's other statics, whose
// destructors may still ask for it at exit: it is never destroyed, and lives in the module's own
// storage so that nothing of it stays behind when the host unloads the module.
static std::vector<std::unique_ptr<CNamedObjectDlg>>& MadePalettes() {
    using List = std::vector<std::unique_ptr<CNamedObjectDlg>>;
    alignas(List) static unsigned char storage[sizeof(List)];
    // The list is constructed on the first call; later calls return the same one. Placement new is
    // used because nothing ever deletes the list.
    static List* palettes = new (storage) List;
    return *palettes;
}

// The list is swapped into a local first, so code run by DestroyWindow that asks for MadePalettes
// finds an empty list instead of the one being walked. The palette objects are freed together when
// the local goes out of scope, after all the windows are gone.
void DestroyPaletteWindows() {
    std::vector<std::unique_ptr<CNamedObjectDlg>> palettes;
    palettes.swap(MadePalettes());
    // A palette whose window has already gone is skipped here, but its object is still freed with
    // the local list.
    for (auto& palette : palettes)
        if (palette->GetSafeHwnd()) palette->DestroyWindow();
}

// The host's main window: the class library's, else the application's.
static CWnd* MainWindow() {
    if (CWnd* main = AfxGetMainWnd()) return main;
    HWND window = AppGetWindow(AppGetCurrentApp());
    // FromHandle may return a temporary class library object, so the result is for immediate use
    // and must not be stored.
    return window ? CWnd::FromHandle(window) : nullptr;
}

// The store is a pair of functions, one that reads a value and one that writes it. They capture
// the pointer to the file name and not its text, so the string must live as long as the store; the
// callers here use the store only within a single call.
static NObjSettingsStore IniStore(LPCSTR file) {
    return {[file](const std::string& section, const std::string& key, std::string& value) {
                char buffer[256] = "";
                // On failure the value is left untouched, so the caller keeps what it had. The
                // buffer is zeroed and the limit is one below its size, which keeps the last byte
                // as a terminator.
                if (!LoadIniString(section.c_str(), key.c_str(), buffer, 255, file)) return false;
                value = buffer;
                return true;
            },
            [file](const std::string& section, const std::string& key, const std::string& value) {
                return SaveIniString(section.c_str(), key.c_str(), value.c_str(), file) != FALSE;
            }};
}

// A child's rectangle in its parent's client coordinates.
static RECT ChildRect(CWnd* parent, CWnd* child) {
    // A missing child, or one without a window, yields an all-zero rectangle, so callers can
    // measure it without a check of their own.
    RECT r{0, 0, 0, 0};
    if (!child || !child->GetSafeHwnd()) return r;
    child->GetWindowRect(&r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    parent->ScreenToClient(&corners[0]);
    parent->ScreenToClient(&corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The kind must be positive, which also refuses the 0 that SelectedKind returns when nothing is
// selected. The type's record must exist and have a member kind of 0. The update handler and the
// command handler both ask this function, so the button's state and the command follow the same
// rule.
BOOL CanOpenSeparatePalette(int separate, int selectedKind, int paletteCount) {
    if (separate || selectedKind <= 0 || !MayAddPalette(paletteCount)) return FALSE;
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(selectedKind);
    return info && info->nMemberKind == 0 ? TRUE : FALSE;
}

// ---- construction -------------------------------------------------------------------------------

CNamedObjectDlg::CNamedObjectDlg(CWnd* pParent) : CResizingDialog(IDD_NAMEDOBJECT_PALETTE, pParent) {
    // Both templates are the same stacked one, which agrees with IsSideBySide answering FALSE for
    // every size.
    SetTemplates(IDD_NAMEDOBJECT_STACKED, IDD_NAMEDOBJECT_STACKED);
    RememberSize(FALSE);
    SetControlInfo(IDC_NOBJ_TOOLBAR, 8, 1, 0);
    SetControlInfo(IDC_NOBJ_TREE, 8, 1, 0);
    SetControlInfo(IDC_NOBJ_LIST, 9, 1, 0);
    SetControlInfo(IDC_NOBJ_SPLITTER, 8, 1, 0);
    SetControlInfo(IDC_NOBJ_TOOLBAR, 4, 0, 0);
    SetControlInfo(IDC_NOBJ_TREE, 4, 0, 0);
    SetControlInfo(IDC_NOBJ_LIST, 6, 0, 0);
    SetControlInfo(IDC_NOBJ_SPLITTER, 4, 0, 0);
    // The pointer is copied once, at construction. It may be null, so each use below tests it
    // first.
    m_pTemplates = g_pNamedObjectsTemplates;
    GetNObjModuleOptions() = NObjModuleOptions();
    // The title is more than a caption: it also picks the settings sections. It has to be final
    // before the window is created, because OnInitDialog loads the settings; CreateSeparatePalette
    // replaces it in time.
    m_strTitle.LoadString(IDS_PALETTE_NAME);
}

// This covers a palette whose window was never created. Otherwise OnDestroy and PostNcDestroy have
// already released both members and set them to null, and nothing is released twice. The list is
// not deleted here because it deletes itself.
CNamedObjectDlg::~CNamedObjectDlg() {
    if (m_hAccelerators) DestroyAcceleratorTable(m_hAccelerators);
    delete m_pTree;
}

// The rectangle, the identifier and the context are ignored: size and position come from the
// dialog template. Create runs OnInitDialog before it returns, so the settings are loaded and the
// controls exist by the time the caption and the extra style bits are applied.
BOOL CNamedObjectDlg::CreatePalette(LPCSTR lpszTitle, DWORD dwStyle, const RECT&, CWnd* pParentWnd, UINT, void*) {
    // The test keeps a second call from leaking the table. If Create then fails, the destructor
    // frees it.
    if (!m_hAccelerators) m_hAccelerators = LoadAcceleratorsA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_NOBJ_ACCELERATORS));
    if (!Create(IDD_NAMEDOBJECT_PALETTE, pParentWnd)) return FALSE;
    SetWindowText(lpszTitle ? lpszTitle : "");
    ModifyStyle(0, dwStyle);
    return 1;
}

// ---- settings -----------------------------------------------------------------------------------

NObjPaletteOptions CNamedObjectDlg::Options() const {
    // Options and TakeOptions are mirror images: a setting added to one must be added to the
    // other, or it will be saved without being restored or the reverse.
    NObjPaletteOptions options;
    options.split = m_fSplit;
    options.treeItemName = static_cast<LPCSTR>(m_strTreeActiveItemName);
    options.treeItemId = m_strTreeActiveItemID;
    options.showToolbar = m_bShowToolbar;
    options.showTree = m_bShowTree;
    options.kindMask = m_dwNObjType_Mask;
    return options;
}

void CNamedObjectDlg::TakeOptions(const NObjPaletteOptions& options) {
    m_fSplit = options.split;
    m_strTreeActiveItemName = options.treeItemName.c_str();
    m_strTreeActiveItemID = options.treeItemId;
    m_bShowToolbar = options.showToolbar;
    m_bShowTree = options.showTree;
    m_dwNObjType_Mask = options.kindMask;
}

// The current values go in as the starting point, and whatever comes back is taken over even when
// the result is FALSE, so a partial load still counts. The module-wide options are passed along
// and filled by the same call.
BOOL CNamedObjectDlg::LoadOptions(LPCSTR lpszFile) {
    NObjPaletteOptions options = Options();
    const BOOL all = LoadPaletteOptions(IniStore(lpszFile), static_cast<LPCSTR>(m_strTitle), m_bSeparate, options,
                                        GetNObjModuleOptions());
    TakeOptions(options);
    return all;
}

// Each part is attempted even when an earlier one failed; the result is TRUE only if all of them
// succeeded. The title is part of the section names, so palettes with different titles do not
// overwrite each other's settings.
BOOL CNamedObjectDlg::SaveOptions(LPCSTR lpszFile) {
    BOOL all = TRUE;
    const std::string title = static_cast<LPCSTR>(m_strTitle);
    if (m_pList && !m_pList->GetControlsSettings().Save(PaletteSection(title, "Controls").c_str(), lpszFile))
        all = FALSE;
    if (m_pTree && !m_pTree->GetControlsSettings().Save(PaletteSection(title, "Tree").c_str(), lpszFile)) all = FALSE;
    if (!SavePaletteOptions(IniStore(lpszFile), title, Options(), GetNObjModuleOptions())) all = FALSE;
    return all;
}

// ---- initialisation -----------------------------------------------------------------------------

BOOL CNamedObjectDlg::OnInitDialog() {
    // The settings come first because the toolbar's visibility, the kind mask and the tree's
    // visibility are all used below. The tree and the list are still null here; a WM_SIZE arriving
    // now gets no further than the base class, since ShowTree and RecalcLayout return on null.
    LoadOptions(nullptr);
    CResizingDialog::OnInitDialog();

    // The toolbar in the placeholder's place.
    RECT place{0, 0, 0, 0};
    if (CWnd* placeholder = GetDlgItem(IDC_NOBJ_TOOLBAR)) {
        // The placeholder has to be measured before it is destroyed. It must go because the
        // toolbar takes over its identifier, and two children sharing one would make GetDlgItem
        // ambiguous.
        place = ChildRect(this, placeholder);
        placeholder->DestroyWindow();
    }
    const RECT noBorders{0, 0, 0, 0};
    if (m_wndToolBar.CreateEx(this, 0x0A00, 0x50000032, noBorders, IDC_NOBJ_TOOLBAR) &&
        m_wndToolBar.LoadToolBar(IDR_NOBJ_TOOLBAR)) {
        m_wndToolBar.SetBorders(2, 2, 2, 2);
        m_wndToolBar.m_cxDefaultGap = 2;
        m_wndToolBar.SetOwner(this);
        m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS);
        m_wndToolBar.CreateToolTips();
    }
    // The window is tested again because CreateEx may have succeeded while LoadToolBar failed;
    // such a toolbar still has to be placed and, if need be, hidden.
    if (m_wndToolBar.GetSafeHwnd()) {
        ::SetWindowPos(m_wndToolBar.m_hWnd, nullptr, place.left, place.top, place.right - place.left,
                       place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
        // A toolbar the settings switched off starts hidden.
        if (!m_bShowToolbar) ::ShowWindow(m_wndToolBar.m_hWnd, SW_HIDE);
    }

    // The list, in report view without label editing.
    m_pList = new CNObjListCtrl;
    // Subclassing attaches the object to the control that the dialog template created. From then
    // on the list frees itself with its window, while the tree has to be deleted by the palette.
    m_pList->SubclassDlgItem(IDC_NOBJ_LIST, this);
    m_pList->SetThumbnailMaker(this, 0);
    // The view styles are values of one field and not separate flags, so the whole field is
    // cleared before report view is set.
    m_pList->ModifyStyle(LVS_TYPEMASK | LVS_EDITLABELS, LVS_REPORT);
    // The callbacks are static functions, so the palette passes itself as the context, which they
    // cast back.
    m_pList->SetBeforeFireChangeValueCallback_Ctrl(&CNamedObjectDlg::OnBeforeChangeValue, this);
    m_pList->SetAfterFireChangeValueCallback_Ctrl(&CNamedObjectDlg::OnAfterChangeValue, this);

    // The tree, with the kinds' images as its state images and the list's small ones.
    m_pTree = new CNObjTreeCtrl;
    m_pTree->SubclassDlgItem(IDC_NOBJ_TREE, this);
    // Each picture is 16 pixels wide, and white in the bitmap becomes transparent.
    if (m_Images.Create(IDB_NOBJ_KINDS, 16, 7, RGB(0xFF, 0xFF, 0xFF))) {
        m_pTree->SetImageList(&m_Images, TVSIL_STATE);
        m_pList->SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_Images.GetSafeHandle()));
    }

    const std::string title = static_cast<LPCSTR>(m_strTitle);
    m_pList->GetControlsSettings().Load(PaletteSection(title, "Controls").c_str());
    m_pTree->GetControlsSettings().Load(PaletteSection(title, "Tree").c_str());
    m_pTree->SetNObjTypeMask(m_dwNObjType_Mask);
    m_pList->SetNObjTypeMask(m_dwNObjType_Mask);

    m_dwHover = 0;
    // Timer 10 ticks every 50 milliseconds and reaches the palette as WM_TIMER. Windows drops it
    // together with the window.
    SetTimer(10, 50);
    m_bForceOrientation = TRUE;
    SetOrientation(0);
    // The value passed is the current one, so ShowTree sees no change; only the TRUE makes it
    // carry out the first layout.
    ShowTree(m_bShowTree, TRUE);
    return TRUE;
}

// ---- layout -------------------------------------------------------------------------------------

BOOL CNamedObjectDlg::IsSideBySide(int, int) {
    // The tree is stacked above the list whatever the size. RecalcLayout hands this answer to
    // ApplySplitFactor, which therefore splits by height.
    return FALSE;
}

// Stacking order and activation are left alone, so a layout never takes the focus away. A null
// child or one without a window is ignored.
static void PlaceChild(CWnd* child, const RECT& r) {
    if (child && child->GetSafeHwnd())
        ::SetWindowPos(child->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void CNamedObjectDlg::RecalcLayout() {
    // ShowTree and RecalcLayout call each other. Passing the current value with FALSE means that
    // ShowTree finds no change and does not call back; any other arguments here could recurse
    // without end.
    ShowTree(m_bShowTree, FALSE);
    if (!m_pTree || !m_pList || !GetSafeHwnd()) return;
    RECT client{0, 0, 0, 0};
    GetClientRect(&client);
    const int width = client.right;
    const int height = client.bottom;
    if (GetOrientation() == 0) {
        NObjLayout current;
        current.toolbar = ChildRect(this, &m_wndToolBar);
        current.tree = ChildRect(this, m_pTree);
        current.list = ChildRect(this, m_pList);
        int toolbarHeight = current.toolbar.bottom - current.toolbar.top;
        // The height comes from the toolbar's own buttons, because ShowTree has just set the
        // window to a provisional 60 pixels and ChildRect would report that.
        if (m_wndToolBar.GetSafeHwnd()) toolbarHeight = m_wndToolBar.CalcFixedLayout(FALSE, TRUE).cy;
        const NObjLayout out = StackedLayout(width, height, current, toolbarHeight, m_bShowToolbar, IsTreeVisible());
        PlaceChild(&m_wndToolBar, out.toolbar);
        // A hidden tree keeps its old rectangle, and the split is not applied to it either.
        if (IsTreeVisible()) PlaceChild(m_pTree, out.tree);
        PlaceChild(m_pList, out.list);
    }
    // The split comes last because it divides the space that the placements above have just given
    // to the tree and the list.
    if (IsTreeVisible()) ApplySplitFactor(this, m_pTree, m_pList, IDC_NOBJ_SPLITTER, m_fSplit, IsSideBySide(width, height));
}

void CNamedObjectDlg::OnSize(UINT nType, int cx, int cy) {
    // The base class moves the controls by its own rules first; RecalcLayout then has the last
    // word.
    CResizingDialog::OnSize(nType, cx, cy);
    RecalcLayout();
}

void CNamedObjectDlg::UpdateKindButtons() {
    if (!m_wndToolBar.GetSafeHwnd()) return;
    // The two arrays run in parallel: entry i of one is the button for the kind in entry i of the
    // other. Buttons are hidden and not deleted, so they can come back when the mask or the tree's
    // state changes.
    for (int i = 0; i < kNObjKindButtonCount; ++i)
        m_wndToolBar.GetToolBarCtrl().HideButton(
            int(kNObjKindButtons[i]),
            IsKindButtonHidden(m_bShowTree, m_bSeparate, m_dwNObjType_Mask, kNObjKindButtonKinds[i]));
}

void CNamedObjectDlg::ShowTree(int bShow, BOOL bForceLayout) {
    if (!m_pTree || !m_pList) return;
    // The comparison has to precede the assignment, and the assignment has to precede the calls
    // below, because UpdateKindButtons and RecalcLayout read the member.
    const BOOL changed = bShow != m_bShowTree;
    m_bShowTree = bShow;
    UpdateKindButtons();
    if (m_wndToolBar.GetSafeHwnd()) {
        // Only the width matters here, taken from the list. The height of 60 is provisional until
        // RecalcLayout sets the real one.
        const RECT list = ChildRect(this, m_pList);
        ::SetWindowPos(m_wndToolBar.m_hWnd, nullptr, 0, 0, list.right - list.left, 60,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A separate palette keeps its tree hidden whatever the setting says. The tree still exists
    // and holds the selection.
    const int shown = m_bShowTree == 0 || m_bSeparate ? SW_HIDE : SW_SHOW;
    if (CWnd* splitter = GetDlgItem(IDC_NOBJ_SPLITTER)) ::ShowWindow(splitter->m_hWnd, shown);
    ::ShowWindow(m_pTree->m_hWnd, shown);
    if (GetSafeHwnd() && (bForceLayout || changed)) RecalcLayout();
}

void CNamedObjectDlg::ToggleToolbar() {
    if (!m_pTree) return;
    m_bShowToolbar = !m_bShowToolbar;
    // The control directly under the toolbar is the one that moves: the tree when it is shown,
    // otherwise the list.
    CWnd* below = m_bShowTree == 1 ? static_cast<CWnd*>(m_pTree) : static_cast<CWnd*>(m_pList);
    if (!below || !m_wndToolBar.GetSafeHwnd()) return;
    // The toolbar's height is the one the layout gives it: its window may still have the provisional
    // 60 pixels that ShowTree sets, and moving the control by those would push it off the palette.
    RECT bar = ChildRect(this, &m_wndToolBar);
    // For example, with the top at 2 and a fixed layout 28 pixels high the bottom becomes 30,
    // where the provisional height would have given 62.
    bar.bottom = bar.top + m_wndToolBar.CalcFixedLayout(FALSE, TRUE).cy;
    RECT rect = ChildRect(this, below);
    if (!MoveBelowToolbar(m_bShowToolbar, bar.bottom - bar.top, rect)) {
        // When the move is refused the flag is turned back, so it keeps matching what is on the
        // screen.
        m_bShowToolbar = !m_bShowToolbar;
        return;
    }
    PlaceChild(below, rect);
    PlaceChild(&m_wndToolBar, bar);
    ::ShowWindow(m_wndToolBar.m_hWnd, m_bShowToolbar ? SW_SHOW : SW_HIDE);
}

void CNamedObjectDlg::OnToggleToolbar() {
    ToggleToolbar();
}

// ---- the collection -----------------------------------------------------------------------------

void CNamedObjectDlg::EndPropertyEditing() {
    if (m_pList && m_pList->GetSafeHwnd()) m_pList->DeleteItemControl();
}

// Editing ends in every palette of the table and not only in the caller's.
static void EndEditingEverywhere() {
    CPaletteTable& palettes = GetPaletteTable();
    for (int i = 0; i < palettes.GetCount(); ++i)
        palettes.GetAt(i)->EndPropertyEditing();
}

// The first node (depth first) whose text is the given one.
static HTREEITEM FindItemByText(CTreeCtrl& tree, const CString& text) {
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        pending.push_back(item);
    // The last element of the stack is visited next, so roots and children are stored in reverse.
    // With roots A and B, where A has children A1 and A2, the stack starts as B, A; A is taken and
    // A2, A1 are pushed, giving the order A, A1, A2, B. The comparison is exact, including case.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (tree.GetItemText(item) == text) return item;
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// Replaces the shown collection and rebuilds the tree; null leaves only the templates. Passing the
// current collection again is allowed and serves as a full rebuild, which OnOptions uses after a
// change of the mask.
void CNamedObjectDlg::SetCollection(CNObjDwg* collection) {
    EndEditingEverywhere();
    // Without the controls there is nothing to fill or register, so only the pointer is kept.
    if (!m_pTree || !m_pList) {
        m_pCollection = collection;
        return;
    }
    // The tree's state is saved before its items are deleted and restored once it is refilled.
    // With a null collection this call saves nothing, so the state saved earlier is not replaced
    // by that of a tree about to lose its drawing.
    if (collection) m_pTree->SaveControlsSettings();
    m_bUpdating = 1;
    if (m_pCollection) {
        // The three windows are removed from the old collection while its pointer is still at
        // hand; otherwise it would go on notifying a palette that no longer shows it.
        m_pCollection->DeleteWndToNotify(m_pTree->m_hWnd);
        m_pCollection->DeleteWndToNotify(m_pList->m_hWnd);
        m_pCollection->DeleteWndToNotify(m_hWnd);
    }
    m_pCollection = collection;
    if (collection) {
        collection->AddWndToNotify(m_pTree->m_hWnd);
        collection->AddWndToNotify(m_pList->m_hWnd);
        m_pList->SetLocalNObjects(collection);
        collection->AddWndToNotify(m_hWnd);
    }
    m_pList->ClearAll();
    m_pTree->DeleteAllItems();
    if (m_pTemplates) m_pTree->AddNObjectsCollection(m_pTemplates, 1, 0, TVI_ROOT);
    if (collection) {
        m_pTree->AddNObjectsCollection(collection, 2, 0, TVI_ROOT);
        m_pTree->m_nCollectionStyle = 2;
    }
    m_pTree->ArrangeAll();
    m_bUpdating = 0;
    m_pTree->RestoreControlsSettings();
    // Restoring the state may already have selected a node. If not, the remembered identifier is
    // tried first, with 0 meaning none, and then the remembered text.
    if (!m_pTree->GetSelectedItem()) {
        HTREEITEM item = nullptr;
        if (m_strTreeActiveItemID) item = m_pTree->FindTreeItem(m_strTreeActiveItemID);
        if (!item && !m_strTreeActiveItemName.IsEmpty()) item = FindItemByText(*m_pTree, m_strTreeActiveItemName);
        if (item) m_pTree->SelectItem(item);
    }
    static const int kTitleOrder[] = {15, 7, 9, 1, 3, 13, 5, 11, 12, 16, 8, 10, 2, 4, 14};
    for (int kind : kTitleOrder)
        m_pTree->UpdateTypeItemTitle(kind);
}

void CNamedObjectDlg::BeginUpdate() {
    // Calls may nest: only the outermost one ends editing, remembers the selection and hides the
    // controls. Each call needs its EndUpdate, or the controls stay hidden.
    if (++m_nUpdateDepth != 1) return;
    EndPropertyEditing();
    if (m_pTree) {
        if (HTREEITEM item = m_pTree->GetSelectedItem()) {
            // SetCollection uses this text and identifier to find the node again after a rebuild,
            // and SaveOptions writes them to the settings.
            m_strTreeActiveItemName = m_pTree->GetItemText(item);
            m_strTreeActiveItemID = DWORD(m_pTree->GetItemData(item));
        }
        ::ShowWindow(m_pTree->m_hWnd, SW_HIDE);
    }
    if (m_pList) ::ShowWindow(m_pList->m_hWnd, SW_HIDE);
}

void CNamedObjectDlg::EndUpdate() {
    // The depth does not drop below zero, so a surplus call cannot upset the next pair; it merely
    // shows the controls again.
    if (m_nUpdateDepth > 0) --m_nUpdateDepth;
    if (m_nUpdateDepth != 0) return;
    if (m_pTree && IsTreeVisible()) ::ShowWindow(m_pTree->m_hWnd, SW_SHOW);
    if (m_pList) ::ShowWindow(m_pList->m_hWnd, SW_SHOW);
}

BOOL CNamedObjectDlg::IsPaletteVisible() const {
    // IsWindowVisible also takes the parents into account, so a palette inside a hidden parent
    // counts as not visible.
    return m_hWnd && ::IsWindow(m_hWnd) && ::IsWindowVisible(m_hWnd) ? TRUE : FALSE;
}

void CNamedObjectDlg::ClearPropertyList() {
    EndPropertyEditing();
}

int CNamedObjectDlg::SelectedKind() const {
    if (!m_pTree || !m_pTree->GetSafeHwnd()) return 0;
    HTREEITEM item = m_pTree->GetSelectedItem();
    // The upper 16 bits of a node's data hold the kind: 0x00070003 gives 7. The result is 0 when
    // there is no tree or no selection.
    return item ? int(m_pTree->GetItemData(item) >> 16) : 0;
}

void CNamedObjectDlg::SelectKindNode(int nKind) {
    if (!m_pTree) return;
    // A kind's own node has zero in the lower 16 bits, so kind 7 is looked up as 0x00070000. If
    // the tree has no such node, the selection stays as it is.
    if (HTREEITEM item = m_pTree->FindTreeItem(DWORD(nKind) << 16)) m_pTree->SelectItem(item);
}

void CNamedObjectDlg::OnBeforeChangeValue(void* context, CNamedObject* object, DWORD) {
    static_cast<CNamedObjectDlg*>(context)->BeginPropertyChange(object);
}

void CNamedObjectDlg::OnAfterChangeValue(void* context, CNamedObject* object, DWORD) {
    static_cast<CNamedObjectDlg*>(context)->EndPropertyChange(object);
}

// ---- options, toolbar and separate palettes -----------------------------------------------------

void CNamedObjectDlg::OnUpdateOptions(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(0);
}

void CNamedObjectDlg::OnOptions() {
    if (!m_pList || !g_pPropertiesInfoStuff) return;
    NObjModuleOptions& shared = GetNObjModuleOptions();
    COptionsDlg dialog(MainWindow());
    dialog.m_nLeftAction = shared.leftAction;
    dialog.m_nRightAction = shared.rightAction;
    dialog.m_pPropertiesInfo = g_pPropertiesInfoStuff;
    dialog.m_bNameConfirmation = shared.nameConfirmation;
    // The dialog works on a copy, so cancelling leaves the list's settings as they were.
    CopyControlsSettings(m_pList->GetControlsSettings(), dialog.m_ControlsSettings);
    dialog.m_dwShownKinds = m_dwNObjType_Mask;
    dialog.m_bShowToolbar = m_bShowToolbar;
    dialog.m_bShowTree = m_bShowTree;
    dialog.m_bKindsFixed = m_bSeparate;
    if (dialog.DoModal() != IDOK) return;
    // This is worked out before the members are overwritten below; later the difference in the
    // mask could no longer be seen.
    const BOOL changed = dialog.m_bShowTree != m_bShowTree || dialog.m_dwShownKinds != m_dwNObjType_Mask;
    shared.leftAction = dialog.m_nLeftAction;
    shared.rightAction = dialog.m_nRightAction;
    shared.nameConfirmation = dialog.m_bNameConfirmation;
    CopyControlsSettings(dialog.m_ControlsSettings, m_pList->GetControlsSettings());
    dialog.m_ControlsSettings.RemoveAll();
    if (dialog.m_dwShownKinds != m_dwNObjType_Mask) {
        m_dwNObjType_Mask = dialog.m_dwShownKinds;
        m_pTree->SetNObjTypeMask(m_dwNObjType_Mask);
        m_pList->SetNObjTypeMask(m_dwNObjType_Mask);
        if (m_pCollection) {
            m_pTree->SaveControlsSettings();
            EndEditingEverywhere();
            m_pList->DeleteItemControl();
            m_pList->DisconnectAll();
            // The collection is the same one, but setting it again refills the tree under the new
            // mask. Editing has been ended and the list disconnected before its contents go.
            SetCollection(m_pCollection);
            m_pTree->RestoreControlsSettings();
        }
    }
    // ToggleToolbar flips the state and takes no target value, so it may be called only when the
    // two differ.
    if (dialog.m_bShowToolbar != m_bShowToolbar) ToggleToolbar();
    if (changed && !m_bSeparate) ShowTree(dialog.m_bShowTree, FALSE);
    UpdateKindButtons();
}

void CNamedObjectDlg::OnUpdateOpenSeparate(CCmdUI* pCmdUI) {
    pCmdUI->Enable(CanOpenSeparatePalette(m_bSeparate, SelectedKind(), GetPaletteTable().GetCount()));
}

void CNamedObjectDlg::OnOpenSeparate() {
    // Only while fewer than the most palettes exist: the table has no room for another one.
    const int kind = SelectedKind();
    if (!CanOpenSeparatePalette(0, kind, GetPaletteTable().GetCount())) return;
    // The palette is not created here: the main window receives the command whose number stands
    // for the kind. SendMessage returns only after that command has been handled.
    if (CWnd* main = MainWindow()) main->SendMessage(WM_COMMAND, SeparatePaletteId(kind), 0);
}

// The pictures of bitmap 6005, one per kind from 1 on.
static constexpr int kSeparateImages = 18;

// Turns a palette into one for a single kind. The window must already exist, since the caption and
// the window's identifier are changed; the identifier becomes the same number that OnOpenSeparate
// sends as a command.
void CNamedObjectDlg::MakeSeparate(int nKind) {
    // The flag is set before ShowTree because ShowTree and UpdateKindButtons both read it.
    m_bSeparate = 1;
    ShowTree(0, FALSE);
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(nKind);
    if (m_wndToolBar.GetSafeHwnd()) {
        CToolBarCtrl& bar = m_wndToolBar.GetToolBarCtrl();
        const int index = bar.CommandToIndex(ID_NOBJ_OPEN_SEPARATE);
        if (index >= 0) bar.DeleteButton(index);
        // AddBitmap returns the index of the first added picture, from which the one for this kind
        // is worked out. A negative result leaves the refresh button with its usual picture.
        const int first = bar.AddBitmap(kSeparateImages, IDB_NOBJ_SEPARATE_KINDS);
        m_nRefreshImage = SeparateRefreshImage(first, kSeparateImages, nKind);
        if (m_nRefreshImage >= 0) {
            TBBUTTONINFOA button{};
            button.cbSize = sizeof button;
            button.dwMask = TBIF_IMAGE;
            button.iImage = m_nRefreshImage;
            bar.SetButtonInfo(ID_NOBJ_REFRESH, &button);
        }
    }
    // This replaces the mask that OnInitDialog took from the settings, so a separate palette shows
    // its own kind whatever was stored.
    m_dwNObjType_Mask = SeparateKindMask(nKind);
    if (m_pTree) m_pTree->SetNObjTypeMask(m_dwNObjType_Mask);
    if (m_pList) m_pList->SetNObjTypeMask(m_dwNObjType_Mask);
    if (info) SetWindowText(info->strTypeName);
    ::SetWindowLongPtrA(m_hWnd, GWLP_ID, LONG_PTR(SeparatePaletteId(nKind)));
}

CNamedObjectDlg* CNamedObjectDlg::CreateSeparatePalette(CWnd* pParent, int nKind, CNObjDwg* collection) {
    if (!IsSeparateKind(nKind) || !MayAddPalette(GetPaletteTable().GetCount())) return nullptr;
    // The palette belongs to this pointer until it is moved into MadePalettes, so each early
    // return frees it. Callers get a plain pointer that they must not delete.
    auto palette = std::make_unique<CNamedObjectDlg>(pParent);
    if (const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(nKind)) palette->m_strTitle = info->strTypeName;
    // Set before the window is created, because LoadOptions passes the flag on while OnInitDialog
    // runs.
    palette->m_bSeparate = 1;
    palette->m_bShowTree = 0;
    if (GetPaletteTable().Add(palette.get()) < 0) return nullptr;
    const RECT rect{0, 0, 100, 100};
    if (!palette->CreatePalette(palette->m_strTitle, WS_CHILD, rect, pParent, 900, nullptr)) {
        // The table holds plain pointers, so the entry must go before the object is freed on
        // return.
        GetPaletteTable().Remove(palette.get());
        return nullptr;
    }
    palette->MakeSeparate(nKind);
    if (collection)
        palette->SetCollection(collection);
    else if (palette->m_pTree && palette->m_pTemplates)
        palette->m_pTree->AddNObjectsCollection(palette->m_pTemplates, 1, 0, TVI_ROOT);
    // The node can be found only after the tree has been filled by one of the branches above.
    palette->SelectKindNode(nKind);
    MadePalettes().push_back(std::move(palette));
    return MadePalettes().back().get();
}

CNamedObjectDlg* CNamedObjectDlg::CreateGeneralPalette(CWnd* pParent) {
    auto palette = std::make_unique<CNamedObjectDlg>(pParent);
    // A negative result means that the table did not take the palette; no window exists yet, so
    // there is nothing else to undo.
    if (GetPaletteTable().Add(palette.get()) < 0) return nullptr;
    const RECT rect{0, 0, 100, 100};
    if (!palette->CreatePalette("", WS_CHILD, rect, pParent, 900, nullptr)) {
        GetPaletteTable().Remove(palette.get());
        return nullptr;
    }
    if (palette->m_pTree) {
        if (palette->m_pTemplates) palette->m_pTree->AddNObjectsCollection(palette->m_pTemplates, 1, 0, TVI_ROOT);
        // Kind 1 is the starting selection only when nothing else is selected.
        if (!palette->m_pTree->GetSelectedItem()) palette->SelectKindNode(1);
    }
    MadePalettes().push_back(std::move(palette));
    return MadePalettes().back().get();
}

// ---- keys, painting, timers, destruction --------------------------------------------------------

void CNamedObjectDlg::OnOK() {
    // The base class is deliberately not called: its version would end the dialog, and Enter would
    // make the palette disappear. OnCancel does the same for Escape.
    EndPropertyEditing();
}

void CNamedObjectDlg::OnCancel() {
    EndPropertyEditing();
}

BOOL CNamedObjectDlg::PreTranslateMessage(MSG* pMsg) {
    if (m_hAccelerators) TranslateAcceleratorA(m_hWnd, m_hAccelerators, pMsg);
    return CResizingDialog::PreTranslateMessage(pMsg);
}

void CNamedObjectDlg::OnPaint() {
    ShowActiveDrawing();
    // The object looks unused, but its constructor and destructor begin and end the painting.
    // Without it the window would stay invalid and WM_PAINT would keep coming.
    CPaintDC dc(this);
}

void CNamedObjectDlg::OnDestroy() {
    // Leaving the table first means that EndEditingEverywhere no longer reaches a palette that is
    // being taken apart.
    GetPaletteTable().Remove(this);
    m_arrObjects.clear();
    // Saving has to happen while the tree and the list still exist, since their settings are read
    // from them.
    SaveOptions(nullptr);
    if (m_pList) m_pList->ClearAll();
    if (m_pTree) m_pTree->DeleteAllItems();
    if (m_hAccelerators) {
        DestroyAcceleratorTable(m_hAccelerators);
        // Set to null so that the destructor does not destroy the table a second time.
        m_hAccelerators = nullptr;
    }
    CResizingDialog::OnDestroy();
}

// The child windows are gone by now, so the tree object can be deleted. Null pointers make the
// methods that test them do nothing from here on. The palette object itself stays alive, owned by
// MadePalettes.
void CNamedObjectDlg::PostNcDestroy() {
    CResizingDialog::PostNcDestroy();
    delete m_pTree;
    m_pTree = nullptr;
    m_pList = nullptr; // the list deletes itself
}

// Entries are searched in order, so a command with a handler of its own must have a number outside
// the two ranges, or the range entry above it would take it. Tooltip requests are accepted from
// every identifier and in both the wide and the narrow form, because the control decides which one
// it sends.
BEGIN_MESSAGE_MAP(CNamedObjectDlg, CResizingDialog)
    ON_UPDATE_COMMAND_UI_RANGE(ID_NOBJ_CREATE_NEW, ID_NOBJ_VIEW_DETAILS, &CNamedObjectDlg::OnUpdateNamedObjectCommand)
    ON_UPDATE_COMMAND_UI_RANGE(ID_NOBJ_VIEW_LAYERS, ID_NOBJ_VIEW_NAMED_CATEGORIES,
                               &CNamedObjectDlg::OnUpdateNamedObjectCommand)
    ON_COMMAND_RANGE(ID_NOBJ_CREATE_NEW, ID_NOBJ_VIEW_DETAILS, &CNamedObjectDlg::OnNamedObjectCommand)
    ON_COMMAND_RANGE(ID_NOBJ_VIEW_LAYERS, ID_NOBJ_VIEW_NAMED_CATEGORIES, &CNamedObjectDlg::OnNamedObjectCommand)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_UPDATE_COMMAND_UI(ID_NOBJ_OPTIONS, &CNamedObjectDlg::OnUpdateOptions)
    ON_COMMAND(ID_NOBJ_OPTIONS, &CNamedObjectDlg::OnOptions)
    ON_COMMAND(ID_NOBJ_SHOW_TOOLBAR, &CNamedObjectDlg::OnToggleToolbar)
    ON_UPDATE_COMMAND_UI(ID_NOBJ_OPEN_SEPARATE, &CNamedObjectDlg::OnUpdateOpenSeparate)
    ON_COMMAND(ID_NOBJ_OPEN_SEPARATE, &CNamedObjectDlg::OnOpenSeparate)
    ON_WM_PAINT()
    ON_REGISTERED_MESSAGE(WM_DRAWTHUMBNAIL, &CNamedObjectDlg::OnDrawThumbnail)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_NOTIFY(TVN_SELCHANGED, IDC_NOBJ_TREE, &CNamedObjectDlg::OnTreeSelChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_NOBJ_TREE, &CNamedObjectDlg::OnTreeDblClk)
    ON_NOTIFY(NM_DBLCLK, IDC_NOBJ_LIST, &CNamedObjectDlg::OnListDblClk)
    ON_NOTIFY(TVN_BEGINDRAG, IDC_NOBJ_TREE, &CNamedObjectDlg::OnTreeBeginDrag)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_NOBJ_LIST, &CNamedObjectDlg::OnListBeginDrag)
    ON_NOTIFY(NM_KILLFOCUS, IDC_NOBJ_TREE, &CNamedObjectDlg::OnTreeKillFocus)
    ON_NOTIFY(NM_SETFOCUS, IDC_NOBJ_TREE, &CNamedObjectDlg::OnTreeSetFocus)
    ON_NOTIFY(NM_RCLICK, IDC_NOBJ_LIST, &CNamedObjectDlg::OnListRClick)
    ON_NOTIFY(NM_RCLICK, IDC_NOBJ_TREE, &CNamedObjectDlg::OnTreeRClick)
    ON_NOTIFY(NM_RDBLCLK, IDC_NOBJ_LIST, &CNamedObjectDlg::OnListRDblClk)
    ON_NOTIFY(LVN_COLUMNCLICK, IDC_NOBJ_LIST, &CNamedObjectDlg::OnListColumnClick)
    ON_REGISTERED_MESSAGE(WM_NOBJECT_NOTIFY, &CNamedObjectDlg::OnNamedObjectNotify)
    ON_REGISTERED_MESSAGE(WM_GET_EXT_PROPINFO, &CNamedObjectDlg::OnGetExtPropInfo)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, &CNamedObjectDlg::OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, &CNamedObjectDlg::OnToolTipText)
END_MESSAGE_MAP()
