// The style manager's information panel as a window: creation, layout, splitters and settings.
#include "sminfodlg.h"

#include "smstyleapi.h"

#include <uictrls/windrag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CSmInfoDialog, CDialog)

BEGIN_MESSAGE_MAP(CSmInfoDialog, CDialog)
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
ON_MESSAGE(WM_HELPHITTEST, &CSmInfoDialog::OnHelpHitTest)
ON_NOTIFY(TVN_ITEMEXPANDINGA, IDC_SM_TREE, &CSmInfoDialog::OnTreeItemExpanding)
ON_NOTIFY(TVN_SELCHANGEDA, IDC_SM_TREE, &CSmInfoDialog::OnTreeSelChanged)
ON_NOTIFY(NM_RCLICK, IDC_SM_TREE, &CSmInfoDialog::OnTreeRightClick)
END_MESSAGE_MAP()

namespace sminfo {

// Room kept between the controls and around them (pixels).
constexpr int kMargin = 4;           // the working rectangle inside the client area
constexpr int kToolbarX = 4, kToolbarY = 2;
constexpr int kTreeBottomRoom = 15;  // the tree's bottom stays this far above the client bottom
constexpr int kListGap = 3;          // the property list's top below the tree's bottom
constexpr int kListBottomRoom = 10;  // the list's bottom stays this far above the client bottom
constexpr int kPreviewGap = 5;       // the preview's top below the list's bottom
constexpr int kPreviewBottomRoom = 5;
constexpr int kTemplateExtra = 14;   // added to the template heights that share the room
constexpr int kFallbackRoom = 41;    // taken off the room when the template gives no heights
constexpr int kDragSlack = 4;        // the drag range is the two heights less this

int Width(const RECT& r) {
    return r.right - r.left;
}
int HeightOf(const RECT& r) {
    return r.bottom - r.top;
}
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
void Place(CWnd* w, const RECT& r) {
    if (w && w->m_hWnd) ::MoveWindow(w->m_hWnd, r.left, r.top, Width(r), HeightOf(r), TRUE);
}
void Show(CWnd* w, int how) {
    if (w && w->m_hWnd) ::ShowWindow(w->m_hWnd, how);
}

// A remembered height as read: negative (or a non-number, read as 0) is 0, "derive it".
int Height(UINT stored) {
    const int value = static_cast<int>(stored);
    return value > 0 ? value : 0;
}

} // namespace sminfo

const UINT CSmInfoDialog::kToolbarCommands[9] = {123, 124, 125, 128, 120, 121, 122, 126, 127};
const int CSmInfoDialog::kToolbarImages[9] = {3, 4, 5, 8, 0, 1, 2, 6, 7};

CSmInfoDialog::CSmInfoDialog(CWnd* pParent) : CDialog(IDD_SM_INFO, pParent) {}

CSmInfoDialog::~CSmInfoDialog() {
    EmptyChangeMap();
    delete m_pPropListFrame;
    m_pPropListFrame = nullptr;
    if (m_wndStyleTree.m_hWnd) m_wndStyleTree.DestroyWindow();
    if (m_wndPreview.m_hWnd) m_wndPreview.DestroyWindow();
    if (m_wndToolBar.m_hWnd) m_wndToolBar.DestroyWindow();
}

void CSmInfoDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SM_TREE, m_wndStyleTree);
}

BOOL CSmInfoDialog::PreTranslateMessage(MSG* pMsg) {
    // Keys of a window already gone are left untranslated.
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && !::IsWindow(pMsg->hwnd)) return FALSE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CSmInfoDialog::OnOK() {}
void CSmInfoDialog::OnCancel() {}

BOOL CSmInfoDialog::OnInitDialog() {
    CString title;
    title.LoadString(1);
    SetWindowText(title);

    // The toolbar of the style commands; without it (or its bitmap) nothing else is set up.
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_SIZE_FIXED | CBRS_TOOLTIPS, AFX_IDW_TOOLBAR))
        return FALSE;
    m_wndToolBar.SetBorders(2, 2, 2, 2);
    m_wndToolBar.m_cxDefaultGap = 2;
    if (!m_wndToolBar.LoadBitmap(IDB_SM_TOOLBAR)) return FALSE;
    m_wndToolBar.SetButtons(kToolbarCommands, 9);
    for (int i = 0; i < 9; ++i) m_wndToolBar.SetButtonInfo(i, kToolbarCommands[i], TBBS_BUTTON, kToolbarImages[i]);
    m_wndToolBar.SetOwner(GetParent());
    m_wndToolBar.CreateToolTipCtrl();

    // The property list over group box 104, the preview over group box 108.
    const RECT listBox = ChildRect(IDC_SM_PROPLIST_BOX);
    sminfo::Show(GetDlgItem(IDC_SM_PROPLIST_BOX), SW_HIDE);
    m_pPropListFrame = new CTLFrame(0, 0, 0, 0, 1);
    if (!m_pPropListFrame->Create(WS_VISIBLE, listBox, this, IDC_SM_PROPLIST) || !m_pPropListFrame->Initialize()) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    CPropList& list = m_pPropListFrame->m_tree;
    list.DelayUpdate(m_bDelayedUpdate, nullptr);
    list.InitHeader();
    const int c0 = list.GetColumnWidth(0), c1 = list.GetColumnWidth(1);
    list.SetColumnWidth(0, c0 + c1 / 3);
    list.SetColumnWidth(1, c1 - c1 / 3);

    const RECT previewBox = ChildRect(IDC_SM_PREVIEW_BOX);
    sminfo::Show(GetDlgItem(IDC_SM_PREVIEW_BOX), SW_HIDE);
    if (!m_wndPreview.Create(previewBox, this, IDC_SM_PREVIEW)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }

    // The splitter bars look raised.
    for (UINT id : {IDC_SM_SPLITTER_TREE, IDC_SM_SPLITTER_PREVIEW})
        if (CWnd* bar = GetDlgItem(id)) {
            ::SetWindowLongA(bar->m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(bar->m_hWnd, GWL_EXSTYLE) | WS_EX_DLGMODALFRAME);
            sminfo::Show(bar, SW_SHOW);
        }

    CDialog::OnInitDialog();
    ReadSettings();
    // Nothing is selected yet: only the commands that need no style are offered.
    UpdateCommands();
    return TRUE;
}

// ---- settings ---------------------------------------------------------------------------------------

BOOL CSmInfoDialog::GetIniPath(char (&path)[128]) {
    path[0] = '\0';
    const int length = AppGetINIFileName(AppGetCurrentApp(), path, static_cast<int>(sizeof path));
    if (length <= 0 || path[0] == '\0') return FALSE;
    if (length >= static_cast<int>(sizeof path) - 1) {
        // A full buffer may hold a cut path: only a path that fits is used.
        char longer[sizeof path + 1];
        if (AppGetINIFileName(AppGetCurrentApp(), longer, static_cast<int>(sizeof longer)) != length) {
            path[0] = '\0';
            return FALSE;
        }
    }
    return TRUE;
}

void CSmInfoDialog::ReadSettings() {
    char ini[128];
    if (!GetIniPath(ini)) return;
    m_bDelayedUpdate = dbGetPrivateProfileInt(SM_SETTINGS_SECTION, SM_KEY_DELAYED_UPDATE, 1, ini) != 0;
    m_nTreeHeight = sminfo::Height(dbGetPrivateProfileInt(SM_SETTINGS_SECTION, SM_KEY_TREE_HEIGHT, 0, ini));
    m_nPropListHeight = sminfo::Height(dbGetPrivateProfileInt(SM_SETTINGS_SECTION, SM_KEY_PROPLIST_HEIGHT, 0, ini));
}

void CSmInfoDialog::WriteSettings() {
    char ini[128];
    if (!GetIniPath(ini)) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_bDelayedUpdate ? 1 : 0);
    dbWritePrivateProfileString(SM_SETTINGS_SECTION, SM_KEY_DELAYED_UPDATE, text, ini);
    std::snprintf(text, sizeof text, "%d", m_nTreeHeight);
    dbWritePrivateProfileString(SM_SETTINGS_SECTION, SM_KEY_TREE_HEIGHT, text, ini);
    std::snprintf(text, sizeof text, "%d", m_nPropListHeight);
    dbWritePrivateProfileString(SM_SETTINGS_SECTION, SM_KEY_PROPLIST_HEIGHT, text, ini);
}

void CSmInfoDialog::OnDestroy() {
    WriteSettings();
    // No hidden working copy outlives the panel: pending changes are dropped as after No.
    if (!SmIsOpenDrawing(m_pDrawing)) m_dwWorkingCopyKey = 0;
    DropWorkingCopy();
    ReleasePropertyObject();
    DefWindowProc(WM_DESTROY, 0, 0);
}

LRESULT CSmInfoDialog::OnHelpHitTest(WPARAM, LPARAM) {
    return 0x10000 + SM_INFO_HELP_ID;
}

// ---- layout -----------------------------------------------------------------------------------------

RECT CSmInfoDialog::ChildRect(UINT nID) const {
    RECT r{0, 0, 0, 0};
    HWND child = ::GetDlgItem(m_hWnd, static_cast<int>(nID));
    if (!child) return r;
    ::GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

void CSmInfoDialog::OnSize(UINT, int cx, int cy) {
    LayoutControls(cx, cy);
}

void CSmInfoDialog::LayoutControls(int cx, int cy) {
    using namespace sminfo;
    if (!m_bLayoutEnabled || !::IsWindow(m_wndToolBar.m_hWnd)) return;
    // One row of buttons, or two when one row would not leave 8 pixels.
    m_wndToolBar.SetRows(1);
    if (m_wndToolBar.GetBarSize().cx + 8 >= cx) m_wndToolBar.SetRows(2);
    const CSize bar = m_wndToolBar.GetBarSize();
    m_wndToolBar.SetWindowPos(nullptr, kToolbarX, kToolbarY, bar.cx, bar.cy,
                              SWP_NOZORDER | SWP_NOACTIVATE | (::IsWindowVisible(m_hWnd) ? SWP_SHOWWINDOW : 0));

    RECT client{};
    GetClientRect(&client);
    if (Empty(client)) return;
    const int treeTop = kToolbarY + bar.cy + kMargin;
    const int workBottom = client.bottom - kMargin;
    if (!m_bLaidOut) {
        // The first layout: stored heights that do not fit the room are derived like absent ones.
        const int room = workBottom - treeTop;
        if (m_nTreeHeight > room) m_nTreeHeight = 0;
        if (m_nTreeHeight == 0) {
            // The room shared in the proportions of the template's tree and boxes.
            const RECT tree = ChildRect(IDC_SM_TREE), box = ChildRect(IDC_SM_PROPLIST_BOX),
                       preview = ChildRect(IDC_SM_PREVIEW_BOX);
            long long t = HeightOf(tree), b = HeightOf(box);
            if (Empty(tree) || Empty(box)) t = b = (room - kFallbackRoom) / 2;
            const long long l = t + b + HeightOf(preview) + kTemplateExtra;
            const long long h = l > 0 ? static_cast<long long>(room) * t / l : 0;
            m_nTreeHeight = h > 0 ? static_cast<int>(std::min<long long>(h, room > 0 ? room : 1)) : 1;
        }
        const int below = workBottom - (treeTop + m_nTreeHeight + kListGap);
        if (m_nPropListHeight > below) m_nPropListHeight = 0;
    }
    ArrangeControls(client, treeTop);
}

void CSmInfoDialog::ArrangeControls(const RECT& client, int treeTop) {
    using namespace sminfo;
    const RECT work{client.left + kMargin, client.top + kMargin, client.right - kMargin, client.bottom - kMargin};
    const LONG right = std::max(work.left, work.right);
    m_nTreeTop = treeTop;

    // The tree, its bottom kept above the client bottom (and never above its top).
    RECT tree{work.left, treeTop, right, treeTop + std::max(m_nTreeHeight, 0)};
    tree.bottom = std::max(tree.top, std::min<LONG>(tree.bottom, client.bottom - kTreeBottomRoom));
    m_rcTree = tree;
    m_nTreeHeight = HeightOf(tree);
    Place(GetDlgItem(IDC_SM_TREE), tree);

    // The property list below it: two thirds of what is left on the first layout unless stored.
    RECT list{work.left, tree.bottom + kListGap, right, 0};
    int height = m_nPropListHeight;
    if (!m_bLaidOut && height == 0) height = std::max<int>(0, work.bottom - list.top) * 2 / 3;
    list.bottom = list.top + std::max(height, 0);
    list.bottom = std::max(list.top, std::min<LONG>(list.bottom, client.bottom - kListBottomRoom));
    m_rcPropList = list;
    m_nPropListHeight = HeightOf(list);
    Place(GetDlgItem(IDC_SM_PROPLIST_BOX), list);
    if (m_pPropListFrame) {
        Place(m_pPropListFrame, list);
        Show(m_pPropListFrame, SW_SHOW);
    }

    const LONG barLeft = work.left + 1, barRight = std::max(barLeft, right - 1);
    Place(GetDlgItem(IDC_SM_SPLITTER_TREE), RECT{barLeft, tree.bottom - 1, barRight, list.top + 1});

    // The preview takes the rest.
    RECT preview{work.left, list.bottom + kPreviewGap, right, 0};
    preview.bottom = std::max(preview.top, std::min<LONG>(work.bottom, client.bottom - kPreviewBottomRoom));
    Place(GetDlgItem(IDC_SM_PREVIEW_BOX), preview);
    Place(&m_wndPreview, preview);
    Show(&m_wndPreview, SW_SHOW);
    Place(GetDlgItem(IDC_SM_SPLITTER_PREVIEW), RECT{barLeft, list.bottom, barRight, preview.top + 1});
    m_bLaidOut = TRUE;
}

// ---- splitters --------------------------------------------------------------------------------------

void CSmInfoDialog::OnMouseMove(UINT nFlags, CPoint point) {
    for (UINT id : {IDC_SM_SPLITTER_TREE, IDC_SM_SPLITTER_PREVIEW}) {
        const RECT bar = ChildRect(id);
        if (::PtInRect(&bar, point)) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
            return;
        }
    }
    DefWindowProc(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
}

void CSmInfoDialog::OnLButtonDown(UINT nFlags, CPoint point) {
    if (DragSplitter(IDC_SM_SPLITTER_TREE, point) || DragSplitter(IDC_SM_SPLITTER_PREVIEW, point)) return;
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

BOOL CSmInfoDialog::DragSplitter(UINT nSplitterID, CPoint point) {
    using namespace sminfo;
    const RECT bar = ChildRect(nSplitterID);
    if (Empty(bar) || !::PtInRect(&bar, point)) return FALSE;
    const bool treeBar = nSplitterID == IDC_SM_SPLITTER_TREE;
    // The upper of the two windows the boundary divides carries the drag.
    CWnd* upper = treeBar ? GetDlgItem(IDC_SM_TREE) : static_cast<CWnd*>(m_pPropListFrame);
    if (!upper || !upper->m_hWnd) return TRUE;
    const int upperHeight = treeBar ? m_nTreeHeight : m_nPropListHeight;
    const int lowerHeight = treeBar ? m_nPropListHeight : HeightOf(ChildRect(IDC_SM_PREVIEW));
    // The bar and the press in the upper window's client coordinates.
    POINT corners[3] = {{bar.left, bar.top}, {bar.right, bar.bottom}, {point.x, point.y}};
    for (POINT& p : corners) {
        ::ClientToScreen(m_hWnd, &p);
        ::ScreenToClient(upper->m_hWnd, &p);
    }
    const RECT inUpper{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    CWinDrag drag;
    const int at = drag.DragHV(upper, &inUpper, 0, 2, upperHeight + lowerHeight - kDragSlack, corners[2].x, corners[2].y);
    // Neither window is turned inside out: each keeps at least a pixel.
    const int delta = std::clamp(at - static_cast<int>(corners[2].y), std::min(0, 1 - upperHeight), std::max(0, lowerHeight - 1));
    if (delta == 0) return TRUE;
    if (treeBar) {
        m_nTreeHeight += delta;
        m_nPropListHeight -= delta;
    } else {
        m_nPropListHeight += delta;
    }
    RECT client{};
    GetClientRect(&client);
    ArrangeControls(client, m_nTreeTop);
    return TRUE;
}
