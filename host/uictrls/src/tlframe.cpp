// The tree list, the property list and their frame.
#include "uictrls/tlframe.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CNewTreeListCtrl, CTreeCtrl)
IMPLEMENT_DYNAMIC(CPropList, CNewTreeListCtrl)
IMPLEMENT_DYNAMIC(CTLFrame, CWnd)

namespace {

constexpr char kFrameClass[] = "GxTLFrame";
constexpr int kHeaderHeight = 18;
constexpr UINT kListId = 1;

bool RegisterFrameClass() {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kFrameClass, &existing)) return true;
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    cls.lpszClassName = kFrameClass;
    return RegisterClassA(&cls) != 0;
}

} // namespace

// ---- CNewTreeListCtrl -----------------------------------------------------------------------------

CNewTreeListCtrl::CNewTreeListCtrl() = default;
CNewTreeListCtrl::~CNewTreeListCtrl() = default;

int CNewTreeListCtrl::InsertColumn(int nCol, LPCSTR lpszCaption, int nWidth) {
    if (nCol < 0 || nCol > GetColumnCount()) return -1;
    m_columns.insert(m_columns.begin() + nCol, Column{lpszCaption ? lpszCaption : "", std::max(nWidth, 0)});
    ColumnsChanged();
    return nCol;
}

int CNewTreeListCtrl::GetColumnWidth(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? m_columns[static_cast<size_t>(nCol)].width : 0;
}

BOOL CNewTreeListCtrl::SetColumnWidth(int nCol, int cx) {
    if (nCol < 0 || nCol >= GetColumnCount()) return FALSE;
    m_columns[static_cast<size_t>(nCol)].width = std::max(cx, 0);
    ColumnsChanged();
    return TRUE;
}

CString CNewTreeListCtrl::GetColumnCaption(int nCol) const {
    return nCol >= 0 && nCol < GetColumnCount() ? CString(m_columns[static_cast<size_t>(nCol)].caption.c_str())
                                                : CString();
}

void CNewTreeListCtrl::ColumnsChanged() {
    // The header band belongs to the frame around the list.
    if (m_hWnd)
        if (HWND frame = ::GetParent(m_hWnd)) ::InvalidateRect(frame, nullptr, TRUE);
}

// ---- CPropList ------------------------------------------------------------------------------------

CPropList::CPropList() = default;
CPropList::~CPropList() = default;

void CPropList::DelayUpdate(BOOL bDelay, void* pChangeMap) {
    m_bDelayUpdate = bDelay ? TRUE : FALSE;
    m_pChangeMap = pChangeMap;
}

void CPropList::InitHeader() {
    RECT client{};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    const int width = std::max<int>(client.right - client.left, 0);
    const int first = width / 2, second = width - first;
    if (GetColumnCount() == 0) InsertColumn(0, "Property", first);
    if (GetColumnCount() == 1) InsertColumn(1, "Value", second);
    SetColumnWidth(0, first);
    SetColumnWidth(1, second);
}

// ---- CTLFrame -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTLFrame, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CTLFrame::CTLFrame(int nLeft, int nTop, int nRight, int nBottom, BOOL bHeader)
    : m_margins{std::max(nLeft, 0), std::max(nTop, 0), std::max(nRight, 0), std::max(nBottom, 0)},
      m_bHeader(bHeader ? TRUE : FALSE) {}

CTLFrame::~CTLFrame() {
    if (m_tree.m_hWnd) m_tree.DestroyWindow();
    if (m_hWnd) DestroyWindow();
}

BOOL CTLFrame::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!RegisterFrameClass()) return FALSE;
    return CWnd::CreateEx(0, kFrameClass, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CTLFrame::GetHeaderHeight() const {
    return m_bHeader ? kHeaderHeight : 0;
}

BOOL CTLFrame::Initialize() {
    if (!m_hWnd) return FALSE;
    if (m_tree.m_hWnd) return TRUE;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                        TVS_SHOWSELALWAYS;
    if (!m_tree.Create(style, RECT{0, 0, 0, 0}, this, kListId)) return FALSE;
    PlaceList();
    return TRUE;
}

void CTLFrame::PlaceList() {
    if (!m_tree.m_hWnd) return;
    RECT client{};
    GetClientRect(&client);
    const int left = client.left + m_margins.left, top = client.top + GetHeaderHeight() + m_margins.top;
    const int right = std::max<int>(left, client.right - m_margins.right);
    const int bottom = std::max<int>(top, client.bottom - m_margins.bottom);
    m_tree.MoveWindow(left, top, right - left, bottom - top);
}

void CTLFrame::OnSize(UINT, int, int) {
    PlaceList();
}

void CTLFrame::OnPaint() {
    CPaintDC dc(this);
    if (!m_bHeader) return;
    RECT client{};
    GetClientRect(&client);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = ::GetSysColor(COLOR_BTNSHADOW);
    dc.FillSolidRect(client.left, client.top, client.right - client.left, kHeaderHeight, face);
    // A raised cell per column, its caption at the left.
    int x = client.left + m_margins.left;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < m_tree.GetColumnCount() && x < client.right; ++i) {
        const int w = m_tree.GetColumnWidth(i);
        if (w <= 0) continue;
        RECT cell{x, client.top, std::min<int>(x + w, client.right), client.top + kHeaderHeight};
        dc.FillSolidRect(cell.left, cell.top, cell.right - cell.left, 1, light);
        dc.FillSolidRect(cell.left, cell.top, 1, cell.bottom - cell.top, light);
        dc.FillSolidRect(cell.right - 1, cell.top, 1, cell.bottom - cell.top, shadow);
        dc.FillSolidRect(cell.left, cell.bottom - 1, cell.right - cell.left, 1, shadow);
        RECT text{cell.left + 4, cell.top + 1, cell.right - 4, cell.bottom - 1};
        const CString caption = m_tree.GetColumnCaption(i);
        dc.DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        x += w;
    }
}
