/*
 * Runs the wizard page on which a chart's nodes are edited. FillTree gives each tree item its own
 * copy of a node's entry, the edits change those copies, and RebuildChart turns them back into
 * nodes on Next; the root's entry has no item and is edited in place. Title mode decides whether
 * CurrentEntry means the root or the selected item, and the style sub-page, the text boxes and the
 * preview all follow it. An item's data owns its entry, so whoever frees an entry must also clear
 * the item's data and take it from the preview.
 */
#include "editingpage.h"

#include "chartfile.h"
#include "chartmessages.h"
#include "subpage.h"
#include "wizardpages.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace hierarchy_chart {

namespace {

constexpr UINT kStringBoxTab = 2, kStringTitle = 7, kStringCaptionTab = 8, kStringText2Tab = 9, kStringText3Tab = 10;
constexpr UINT kHelpButton = 57670;
// Pixels of this colour in the node picture become transparent in the tree's image list.
constexpr COLORREF kTreeMaskColour = RGB(255, 0, 255);

// The buttons and their pictures, in the order of the page's button array.
struct ButtonPicture {
    UINT id;
    UINT bitmap;
};
// Entry i belongs to m_buttons[i]. Button, OnInitDialog and OnTitleFocus walk both arrays with one
// index, so a change of order or number here must be matched there.
constexpr ButtonPicture kButtons[7] = {
    {IDC_EDIT_NODE_UP, 131},   {IDC_EDIT_NODE_DOWN, 130},   {IDC_EDIT_NODE_OUT, 140}, {IDC_EDIT_NODE_IN, 139},
    {IDC_EDIT_ADD_CHILD, 143}, {IDC_EDIT_ADD_SIBLING, 144}, {IDC_EDIT_DELETE, 145},
};

// A registered message gets its number at run time, so this can't be a compile-time constant; the
// message map refers to the variable itself.
const UINT kAddNotifyMessage = CMyTreeCtrl::AddNotifyMessage();

// The caption an item shows for an entry: up to the edit limit of text 1.
std::string LabelOf(const ChartEntry& entry) {
    return entry.text1 ? entry.text1->substr(0, kCaptionLimit) : std::string();
}

std::string TextOf(const CWnd& box) {
    CString text;
    box.GetWindowText(text);
    return static_cast<const char*>(text);
}

} // namespace

BEGIN_MESSAGE_MAP(CPageTabCtrl, CTabCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CPageTabCtrl::OnPaint() {
    // The control paints itself first, and only then is the sub-page marked for painting.
    // m_overlay is a borrowed pointer: OnTabChange and OnDestroy set it to null before they
    // destroy the sub-page.
    DefWindowProc(WM_PAINT, 0, 0);
    if (m_overlay && m_overlay->m_hWnd) m_overlay->Invalidate(TRUE);
}

// A chart passed in is only borrowed and must outlive the page. The page's own chart is held by
// m_ownChart and goes with the page, so a caller that wants it must read it before then.
CHierarchyChartDlg::CHierarchyChartDlg(ChartNode* chart, CWnd* pParent) : CDialog(IDD_EDITING_PAGE, pParent) {
    if (!chart) {
        m_ownChart = std::make_unique<ChartNode>();
        m_ownChart->Entry().text1 = WizardString(kStringTitle);
        chart = m_ownChart.get();
    }
    m_chart = chart;
}

CHierarchyChartDlg::~CHierarchyChartDlg() = default;

// The seven node commands use ON_COMMAND, which matches both a button's click (its notification
// code is 0) and a choice from the right-click menu with the same number, so one handler serves
// both.
BEGIN_MESSAGE_MAP(CHierarchyChartDlg, CDialog)
ON_COMMAND(IDC_EDIT_NODE_UP, &CHierarchyChartDlg::OnNodeUp)
ON_COMMAND(IDC_EDIT_NODE_DOWN, &CHierarchyChartDlg::OnNodeDown)
ON_COMMAND(IDC_EDIT_NODE_OUT, &CHierarchyChartDlg::OnNodeOut)
ON_COMMAND(IDC_EDIT_NODE_IN, &CHierarchyChartDlg::OnNodeIn)
ON_COMMAND(IDC_EDIT_ADD_CHILD, &CHierarchyChartDlg::OnAddChild)
ON_COMMAND(IDC_EDIT_ADD_SIBLING, &CHierarchyChartDlg::OnAddSibling)
ON_COMMAND(IDC_EDIT_DELETE, &CHierarchyChartDlg::OnDeleteNode)
ON_BN_CLICKED(IDC_EDIT_BACK, &CHierarchyChartDlg::OnBack)
ON_BN_CLICKED(kHelpButton, &CHierarchyChartDlg::OnHelpButton)
ON_CONTROL(EN_SETFOCUS, IDC_EDIT_TITLE, &CHierarchyChartDlg::OnTitleFocus)
ON_CONTROL(EN_KILLFOCUS, IDC_EDIT_TITLE, &CHierarchyChartDlg::OnTitleKillFocus)
ON_EN_CHANGE(IDC_EDIT_TITLE, &CHierarchyChartDlg::OnTitleChange)
ON_EN_CHANGE(IDC_EDIT_TEXT2, &CHierarchyChartDlg::OnTextLinesChange)
ON_EN_CHANGE(IDC_EDIT_TEXT3, &CHierarchyChartDlg::OnTextLinesChange)
ON_NOTIFY(NM_SETFOCUS, IDC_EDIT_TREE, &CHierarchyChartDlg::OnTreeFocus)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_EDIT_TREE, &CHierarchyChartDlg::OnSelChanged)
ON_NOTIFY(TVN_BEGINLABELEDITA, IDC_EDIT_TREE, &CHierarchyChartDlg::OnBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDITA, IDC_EDIT_TREE, &CHierarchyChartDlg::OnEndLabelEdit)
ON_NOTIFY(TVN_DELETEITEMA, IDC_EDIT_TREE, &CHierarchyChartDlg::OnDeleteItem)
ON_NOTIFY(TVN_KEYDOWN, IDC_EDIT_TREE, &CHierarchyChartDlg::OnTreeKeyDown)
ON_NOTIFY(NM_RCLICK, IDC_EDIT_TREE, &CHierarchyChartDlg::OnTreeRightClick)
ON_NOTIFY(TCN_SELCHANGE, IDC_EDIT_TAB, &CHierarchyChartDlg::OnTabChange)
ON_REGISTERED_MESSAGE(kAddNotifyMessage, &CHierarchyChartDlg::OnTreeAdd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMyODButton& CHierarchyChartDlg::Button(UINT id) {
    for (size_t i = 0; i < 7; ++i)
        if (kButtons[i].id == id) return m_buttons[i];
    // A reference can't be null, so a number that isn't in the table yields the first button.
    return m_buttons[0];
}

// The result is never null: without a selection, or for an item that has no entry, it falls back
// to the root's entry. Callers rely on this and don't test it. The pointer is good only until the
// item is deleted or its entry replaced.
ChartEntry* CHierarchyChartDlg::CurrentEntry() {
    if (!m_titleMode && m_tree.m_hWnd)
        if (ChartEntry* e = m_tree.EntryOf(m_tree.GetSelectedItem())) return e;
    return &m_chart->Entry();
}

// ---- opening and closing ------------------------------------------------------------------------------

BOOL CHierarchyChartDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetHelpID(kEditingPageHelpId);
    // The controls must be bound to their members before anything below fills them or sends them
    // messages.
    m_preview.SubclassDlgItem(IDC_EDIT_PREVIEW, this);
    m_tree.SubclassDlgItem(IDC_EDIT_TREE, this);
    m_title.SubclassDlgItem(IDC_EDIT_TITLE, this);
    m_tab.SubclassDlgItem(IDC_EDIT_TAB, this);
    if (m_treeImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 4)) {
        if (HBITMAP bitmap = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_EDIT_TREE_NODE))) {
            // The image list keeps its own copy of the pixels, so the bitmap can be deleted
            // straight away.
            ImageList_AddMasked(m_treeImages.m_hImageList, bitmap, kTreeMaskColour);
            DeleteObject(bitmap);
        }
        m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    }
    // Taken before the first edit can reach the root, because title, text and style changes go
    // directly into the chart's entry.
    m_rootBefore = m_chart->Entry();
    // SetWindowText makes the box report a change; the flag keeps OnTitleChange from taking the
    // fill for typing, which would turn an unset title into an empty one.
    m_filling = true;
    m_title.SetWindowText(m_chart->Entry().text1 ? m_chart->Entry().text1->c_str() : "");
    m_filling = false;
    FillTree();
    for (size_t i = 0; i < 7; ++i) m_buttons[i].Attach(kButtons[i].id, this, kButtons[i].bitmap);
    const UINT tabs[4] = {kStringCaptionTab, kStringText2Tab, kStringText3Tab, kStringBoxTab};
    for (int i = 0; i < 4; ++i)
        m_tab.InsertItem(i, WizardString(tabs[i]).c_str());
    m_tab.SetCurSel(0);
    // Set before OnTabChange runs, so that the first sub-page shows the root's style and the focus
    // isn't sent to the tree.
    m_titleMode = true;
    LRESULT ignored = 0;
    // SetCurSel sends no TCN_SELCHANGE, so the first sub-page has to be made by a direct call.
    OnTabChange(nullptr, &ignored);
    // The focus change leads to OnTitleFocus, which sets the buttons' states, so they must be
    // attached by now.
    m_title.SetFocus();
    return FALSE; // the focus is set
}

// Each item gets a new copy of its node's entry, so the chart's child nodes stay untouched until
// RebuildChart, and leaving by Back or Cancel only has to free the copies.
void CHierarchyChartDlg::FillTree() {
    struct Placed {
        const ChartNode* node;
        HTREEITEM item;
    };
    std::vector<Placed> path; // the ancestors of the node being placed
    // In pre-order a node's parent is either on the path or the root, so popping until the parent
    // is on top finds its item. For A with child A1, then B: A goes under TVI_ROOT, A1 finds A on
    // top, and B pops A1 and A, leaves the path empty and goes under TVI_ROOT as well.
    for (const ChartNode* n = m_chart->FirstChild(); n; n = n->NextInPreorder(m_chart)) {
        while (!path.empty() && path.back().node != n->Parent()) path.pop_back();
        HTREEITEM parent = path.empty() ? TVI_ROOT : path.back().item;
        const std::string label = LabelOf(n->Entry());
        // Expanded, so that every node shows.
        HTREEITEM item = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                                           label.c_str(), 0, 0, TVIS_EXPANDED, TVIS_EXPANDED,
                                           reinterpret_cast<LPARAM>(new ChartEntry(n->Entry())), parent, TVI_LAST);
        if (!item) break;
        path.push_back({n, item});
    }
}

// Walks the tree once and uses up the entries on the way. NextInPreorder reports the change of
// depth in levels: below 0 for a step down to a child, above 0 for the number of levels climbed.
// For A with child A1, then B: A is added to the root; the step down pushes the root and makes A
// the parent; A1 is added to A; the climb of 1 pops the root again, and B is added to it.
void CHierarchyChartDlg::RebuildChart() {
    if (m_preview.m_hWnd) m_preview.SetEntry(nullptr); // the entries go
    m_chart->RemoveChildren();
    std::vector<ChartNode*> parents; // the node built for each open level's parent
    ChartNode* parentNode = m_chart;
    HTREEITEM item = m_tree.GetRootItem();
    while (item) {
        ChartNode* node = nullptr;
        if (ChartEntry* entry = m_tree.EntryOf(item)) {
            // Text 1 stays whole unless the caption shows something else (it was edited in place).
            const std::string label = static_cast<const char*>(m_tree.GetItemText(item));
            // The item shows only the first kCaptionLimit characters, so a longer text 1 would be
            // cut if the caption were always copied back. An equal label means no edit in place,
            // and the full text stays.
            if (label != LabelOf(*entry)) entry->text1 = label;
            node = parentNode->AddChild(*entry);
            delete entry;
            // The cleared data keeps a later FreeEntries or OnDeleteItem from deleting the entry a
            // second time.
            m_tree.SetItemData(item, 0);
        } else {
            // An item without an entry still becomes a node, with its caption as the only text, so
            // its children keep their parent.
            ChartEntry blank;
            blank.text1 = static_cast<const char*>(m_tree.GetItemText(item));
            node = parentNode->AddChild(blank);
        }
        int levels = 0;
        item = m_tree.NextInPreorder(item, &levels);
        if (levels < 0) {
            parents.push_back(parentNode);
            // The node just built is the parent of the item that comes next, one level down.
            parentNode = node;
        }
        for (; levels > 0 && !parents.empty(); --levels) {
            parentNode = parents.back();
            parents.pop_back();
        }
    }
    // The nodes keep the numbers they were read with; new ones, and a number held twice, get their own.
    NumberChartNodes(*m_chart);
}

// May run more than once: items already emptied here or by RebuildChart hold 0, and deleting null
// does nothing. The preview lets go of its entry first, since it may point to one of those freed
// below.
void CHierarchyChartDlg::FreeEntries() {
    if (m_preview.m_hWnd) m_preview.SetEntry(nullptr);
    if (!m_tree.m_hWnd) return;
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.NextInPreorder(item)) {
        delete m_tree.EntryOf(item);
        m_tree.SetItemData(item, 0);
    }
}

// Enter reaches the dialog as IDOK even while a caption is being edited. It then only finishes the
// edit and the page stays open; the next Enter or Next builds the chart.
void CHierarchyChartDlg::OnOK() {
    if (m_labelEditing) {
        m_tree.SetFocus(); // the edit loses the focus and ends, kept
        // The focus change normally ends the edit, and OnEndLabelEdit has then cleared the flag;
        // if it is still set, the edit is ended directly, with FALSE for keeping the text.
        if (m_labelEditing) m_tree.EndEditLabelNow(FALSE);
        return;
    }
    RebuildChart();
    EndDialog(IDOK);
}

// Escape during a caption edit drops that edit alone; the page closes only when no edit is open.
void CHierarchyChartDlg::OnCancel() {
    if (m_labelEditing) {
        m_tree.CancelCaptionEdit();
        return;
    }
    FreeEntries();
    EndDialog(IDCANCEL);
}

// Only the root needs restoring, as the other nodes were edited as copies. Those are freed in
// OnDestroy when the dialog's window goes.
void CHierarchyChartDlg::OnBack() {
    m_chart->Entry() = m_rootBefore;
    EndDialog(IDC_EDIT_BACK);
}

void CHierarchyChartDlg::OnHelpButton() {
    // The application forwards help only to a help object, and the module sets none.
}

// The child windows still exist when the dialog gets WM_DESTROY, so the tree can still be walked
// here. Emptying the items now means that the delete notifications sent as the tree itself goes
// carry null entries.
void CHierarchyChartDlg::OnDestroy() {
    m_tab.m_overlay = nullptr;
    if (m_subPage) {
        if (m_subPage->m_hWnd) m_subPage->DestroyWindow();
        m_subPage.reset();
    }
    FreeEntries();
    DefWindowProc(WM_DESTROY, 0, 0);
}

// ---- messages of the style pages, and the preview's colour ------------------------------------------

LRESULT CHierarchyChartDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A sub-page reports each choice as a message in this range. It is applied to the current
    // entry under the current tab, so the sub-page needs to know neither the node nor the text
    // line it is styling.
    if (message >= kFirstSubPageMessage && message <= kLastSubPageMessage) {
        ApplySubPageMessage(*CurrentEntry(), m_tab.GetCurSel(), message, wParam, lParam);
        RefreshPreview();
        return 0;
    }
    // The null brush keeps the dialog from painting a background under the preview.
    if (message == WM_CTLCOLORSTATIC && m_preview.m_hWnd && reinterpret_cast<HWND>(lParam) == m_preview.m_hWnd)
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- title, text lines, tabs ---------------------------------------------------------------------------

void CHierarchyChartDlg::ShowTextLines(const ChartEntry& entry) {
    // OnTextLinesChange stores both boxes at once. Without the flag, filling the text 2 box would
    // write the previous node's text 3, still in its box, into the entry now being shown.
    m_filling = true;
    GetDlgItem(IDC_EDIT_TEXT2)->SetWindowText(entry.text2 ? entry.text2->c_str() : "");
    GetDlgItem(IDC_EDIT_TEXT3)->SetWindowText(entry.text3 ? entry.text3->c_str() : "");
    m_filling = false;
}

// Does nothing while no sub-page exists. The box tab passes the entry's box values, the other
// three the style of the text line that belongs to the tab.
void CHierarchyChartDlg::ShowStyle() {
    if (!m_subPage || !m_subPage->m_hWnd) return;
    ChartEntry* entry = CurrentEntry();
    const int tab = m_tab.GetCurSel();
    if (tab == kBoxTab)
        m_subPage->SetValues(&entry->box);
    else
        m_subPage->SetValues(&StyleOfTab(*entry, tab));
}

void CHierarchyChartDlg::RefreshPreview() {
    m_preview.SetEntry(CurrentEntry());
}

// Title mode is set before the selection is cleared, because SelectItem can run OnSelChanged at
// once and that must already see the root as current. The updates are repeated here since no
// notification comes when nothing was selected.
void CHierarchyChartDlg::OnTitleFocus() {
    m_titleMode = true;
    m_tree.SelectItem(nullptr);
    ShowStyle();
    ShowTextLines(m_chart->Entry());
    RefreshPreview();
    // The root can't be moved, deleted or given a sibling. Add child still works: with nothing
    // selected it hands AddNode a null item.
    for (size_t i = 0; i < 7; ++i) m_buttons[i].EnableWindow(kButtons[i].id == IDC_EDIT_ADD_CHILD);
}

void CHierarchyChartDlg::OnTitleChange() {
    if (m_filling) return;
    CurrentEntry()->text1 = TextOf(m_title);
    RefreshPreview();
}

void CHierarchyChartDlg::OnTitleKillFocus() {
    // Selects the whole title; OnTreeFocus takes the marking away again with SetSel(-1, 0).
    m_title.SetSel(0, -1);
}

void CHierarchyChartDlg::OnTextLinesChange() {
    if (m_filling) return;
    ChartEntry* entry = CurrentEntry();
    // Both lines are stored whichever box changed, so a line that was unset becomes an empty
    // string.
    entry->text2 = TextOf(*GetDlgItem(IDC_EDIT_TEXT2));
    entry->text3 = TextOf(*GetDlgItem(IDC_EDIT_TEXT3));
    RefreshPreview();
}

// Destroys the old sub-page and makes a new one for the chosen tab; nothing is lost, as the values
// live in the entry. ShowStyle comes last because it needs the finished window.
void CHierarchyChartDlg::OnTabChange(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // Outside title mode the focus goes to the tree before the old sub-page, which might hold it,
    // is destroyed.
    if (!m_titleMode) m_tree.SetFocus();
    m_tab.m_overlay = nullptr;
    if (m_subPage) {
        if (m_subPage->m_hWnd) m_subPage->DestroyWindow();
        m_subPage.reset();
    }
    const int tab = m_tab.GetCurSel();
    BOOL made = FALSE;
    if (tab == kBoxTab) {
        auto page = std::make_unique<CBoxSubPage>(this);
        made = page->Create(this);
        m_subPage = std::move(page);
    } else {
        auto page = std::make_unique<CTextSubPage>(this);
        made = page->Create(this);
        m_subPage = std::move(page);
    }
    if (!made) {
        // Without a window the page object is dropped too, so m_subPage is either null or was
        // created with success.
        m_subPage.reset();
        return;
    }
    // Centred in the tab's display area, at the size of its template.
    RECT area{};
    m_tab.GetClientRect(&area);
    m_tab.AdjustRect(FALSE, &area);
    // The area is in the tab's client coordinates, but the sub-page is placed in the dialog's, so
    // both corners go through screen coordinates.
    POINT topLeft{area.left, area.top}, bottomRight{area.right, area.bottom};
    m_tab.ClientToScreen(&topLeft);
    m_tab.ClientToScreen(&bottomRight);
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    RECT own{};
    m_subPage->GetWindowRect(&own);
    // Half of the spare width goes to the left: an area 300 wide and a page 200 wide give an
    // offset of 50. Only differences of the window rectangle are used, so its screen position
    // doesn't matter.
    const int x = topLeft.x + ((bottomRight.x - topLeft.x) - (own.right - own.left)) / 2;
    const int y = topLeft.y + ((bottomRight.y - topLeft.y) - (own.bottom - own.top)) / 2;
    // Placed on top of its siblings, so that the sub-page lies above the tab control.
    m_subPage->SetWindowPos(&CWnd::wndTop, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    m_tab.m_overlay = m_subPage.get();
    ShowStyle();
}

// ---- the tree ----------------------------------------------------------------------------------------

void CHierarchyChartDlg::EnableMoves() {
    HTREEITEM selected = m_tree.GetSelectedItem();
    const bool previous = selected && m_tree.GetPrevSiblingItem(selected);
    Button(IDC_EDIT_NODE_UP).EnableWindow(previous);
    Button(IDC_EDIT_NODE_DOWN).EnableWindow(selected && m_tree.GetNextSiblingItem(selected));
    Button(IDC_EDIT_NODE_OUT).EnableWindow(selected && m_tree.GetParentItem(selected));
    Button(IDC_EDIT_NODE_IN).EnableWindow(previous);
}

// Leaving title mode comes first, so that CurrentEntry means the selected item in the calls that
// follow.
void CHierarchyChartDlg::OnTreeFocus(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    m_titleMode = false;
    m_title.SetSel(-1, 0);
    RefreshPreview();
    ShowStyle();
    if (ChartEntry* entry = m_tree.EntryOf(m_tree.GetSelectedItem())) ShowTextLines(*entry);
    EnableMoves();
    for (UINT id : {IDC_EDIT_ADD_CHILD, IDC_EDIT_ADD_SIBLING, IDC_EDIT_DELETE}) Button(id).EnableWindow(TRUE);
}

void CHierarchyChartDlg::OnSelChanged(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    // A right-click target that was never used is stale once the selection moves.
    m_rightClickTarget = nullptr;
    ShowStyle();
    if (ChartEntry* entry = m_tree.EntryOf(m_tree.GetSelectedItem())) ShowTextLines(*entry);
    // In title mode the preview stays on the root, which a change of selection doesn't affect.
    if (!m_titleMode) RefreshPreview();
    EnableMoves();
}

void CHierarchyChartDlg::OnBeginLabelEdit(NMHDR*, LRESULT* pResult) {
    m_labelEditing = true;
    *pResult = 0;
}

void CHierarchyChartDlg::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTVDISPINFOA*>(pNMHDR);
    HTREEITEM item = info->item.hItem;
    if (*pResult && item) {
        if (ChartEntry* entry = m_tree.EntryOf(item)) entry->text1 = static_cast<const char*>(m_tree.GetItemText(item));
    }
    // Cleared whether the edit was kept or dropped, since OnOK and OnCancel would otherwise go on
    // treating Enter and Escape as part of an edit.
    m_labelEditing = false;
    if (item) {
        m_tree.SelectItem(item);
        m_tree.SetFocus();
    }
    RefreshPreview();
}

// The tree sends this for every item that goes, children included, so deleting a branch frees all
// its entries. Code that has freed an entry itself must have set the item's data to 0.
void CHierarchyChartDlg::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* info = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    delete reinterpret_cast<ChartEntry*>(info->itemOld.lParam);
    if (info->itemOld.hItem == m_rightClickTarget) m_rightClickTarget = nullptr;
    // The preview may show the entry that goes: it shows the current one again.
    if (m_preview.Entry() == reinterpret_cast<ChartEntry*>(info->itemOld.lParam)) m_preview.SetEntry(nullptr);
    *pResult = 0;
}

void CHierarchyChartDlg::OnTreeKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* key = reinterpret_cast<NMTVKEYDOWN*>(pNMHDR);
    *pResult = 0;
    HTREEITEM selected = m_tree.GetSelectedItem();
    switch (key->wVKey) {
    case VK_F2:
        m_tree.EditCaption(selected);
        break;
    case VK_INSERT:
        m_tree.AddNode(selected);
        break;
    case VK_DELETE:
        m_tree.ConfirmAndDelete(selected);
        RefreshPreview();
        break;
    default:
        break;
    }
}

// A right click highlights an item without selecting it, so the highlighted item is preferred and
// remembered. The chosen command arrives as WM_COMMAND and finds the item through TakeTarget.
void CHierarchyChartDlg::OnTreeRightClick(NMHDR*, LRESULT* pResult) {
    *pResult = 1; // the menu is shown here
    HTREEITEM target = m_tree.GetDropHilightItem();
    if (!target) target = m_tree.GetSelectedItem();
    if (!target) return;
    m_rightClickTarget = target;
    CMenu menu;
    if (!menu.LoadMenu(IDR_EDIT_TREE_MENU)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    const bool previous = m_tree.GetPrevSiblingItem(target) != nullptr;
    const auto grey = [&](UINT id, bool enabled) {
        popup->EnableMenuItem(id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    grey(IDC_EDIT_NODE_UP, previous);
    grey(IDC_EDIT_NODE_IN, previous);
    grey(IDC_EDIT_NODE_DOWN, m_tree.GetNextSiblingItem(target) != nullptr);
    grey(IDC_EDIT_NODE_OUT, m_tree.GetParentItem(target) != nullptr);
    POINT at{};
    GetCursorPos(&at);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

// wParam is the new item and lParam its parent, null at the top level. The node takes over its
// parent's styles, or the root's at the top level, but not the second and third text lines.
LRESULT CHierarchyChartDlg::OnTreeAdd(WPARAM wParam, LPARAM lParam) {
    auto item = reinterpret_cast<HTREEITEM>(wParam);
    auto parent = reinterpret_cast<HTREEITEM>(lParam);
    const ChartEntry* from = parent ? m_tree.EntryOf(parent) : nullptr;
    auto* entry = new ChartEntry(from ? *from : m_chart->Entry());
    entry->text2.reset();
    entry->text3.reset();
    entry->number = 0; // numbered when the chart is rebuilt
    entry->text1 = static_cast<const char*>(m_tree.GetItemText(item));
    // An entry the item already had is freed before its pointer is overwritten.
    delete m_tree.EntryOf(item);
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(entry));
    RefreshPreview();
    return 0;
}

// ---- commands -------------------------------------------------------------------------------------------

HTREEITEM CHierarchyChartDlg::TakeTarget() {
    HTREEITEM target = m_rightClickTarget ? m_rightClickTarget : m_tree.GetSelectedItem();
    m_rightClickTarget = nullptr;
    return target;
}

// OnSelChanged is called directly because selecting an item that is already selected sends no
// notification, although the move has changed its neighbours and so the buttons to enable.
void CHierarchyChartDlg::SelectMoved(HTREEITEM item) {
    if (!item) return;
    m_tree.SelectItem(item);
    LRESULT ignored = 0;
    OnSelChanged(nullptr, &ignored);
}

void CHierarchyChartDlg::OnNodeUp() {
    HTREEITEM target = TakeTarget();
    HTREEITEM previous = target ? m_tree.GetPrevSiblingItem(target) : nullptr;
    if (!previous) return;
    // Up moves the sibling before the target to the place after it: A, B, C with target B becomes
    // B, A, C. The target itself isn't moved, so its handle can be selected afterwards.
    m_tree.MoveAfter(previous, target);
    SelectMoved(target);
}

void CHierarchyChartDlg::OnNodeDown() {
    HTREEITEM target = TakeTarget();
    HTREEITEM next = target ? m_tree.GetNextSiblingItem(target) : nullptr;
    if (!next) return;
    // Here the target itself moves, so the item returned by MoveAfter is selected and not the old
    // handle.
    SelectMoved(m_tree.MoveAfter(target, next));
}

void CHierarchyChartDlg::OnNodeOut() {
    HTREEITEM target = TakeTarget();
    HTREEITEM parent = target ? m_tree.GetParentItem(target) : nullptr;
    if (!parent) return;
    // A tree item can't change its parent, so the branch is copied under the grandparent (null at
    // the top level) and the original deleted. The copy must come first, as it reads the original.
    HTREEITEM copy = m_tree.CopySubtree(target, m_tree.GetParentItem(parent), TVI_SORT);
    m_tree.DeleteItem(target);
    SelectMoved(copy);
}

void CHierarchyChartDlg::OnNodeIn() {
    HTREEITEM target = TakeTarget();
    HTREEITEM previous = target ? m_tree.GetPrevSiblingItem(target) : nullptr;
    if (!previous) return;
    // The previous sibling becomes the parent; copy, delete and select follow the same order as in
    // OnNodeOut.
    HTREEITEM copy = m_tree.CopySubtree(target, previous, TVI_SORT);
    m_tree.DeleteItem(target);
    SelectMoved(copy);
}

void CHierarchyChartDlg::OnAddChild() {
    m_tree.AddNode(TakeTarget());
}

void CHierarchyChartDlg::OnAddSibling() {
    HTREEITEM target = TakeTarget();
    // A sibling is a new child of the target's parent. For a top-level target, or none, that
    // parent is null.
    m_tree.AddNode(target ? m_tree.GetParentItem(target) : nullptr);
}

void CHierarchyChartDlg::OnDeleteNode() {
    m_tree.ConfirmAndDelete(TakeTarget());
    // The deleted item's entry may have been the one shown, in which case OnDeleteItem left the
    // preview empty; it is given the current entry again.
    RefreshPreview();
}

} // namespace hierarchy_chart
