// The tree list, the property list and their frame.
#include "uictrls/tlframe.h"

#include <algorithm>
#include <cstdint>

IMPLEMENT_DYNAMIC(CNewTreeListCtrl, CTreeCtrl)
IMPLEMENT_DYNAMIC(CTLFrame, CWnd)

namespace {

constexpr char kFrameClass[] = "GxTLFrame";
constexpr int kHeaderHeight = 18;
constexpr UINT kListId = 1;

// Registering a name twice fails, so the class is looked up first and later frames reuse it.
bool RegisterFrameClass() {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kFrameClass, &existing)) return true;
    WNDCLASSA cls{};
    // The default procedure is enough here, because MFC subclasses the window as it is created and
    // routes its messages through the message map.
    cls.lpfnWndProc = DefWindowProcA;
    // A class background may be a system colour index plus one in place of a real brush handle.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    cls.lpszClassName = kFrameClass;
    return RegisterClassA(&cls) != 0;
}

} // namespace

// ---- CNewTreeListCtrl -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNewTreeListCtrl, CTreeCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

CNewTreeListCtrl::CNewTreeListCtrl() = default;
CNewTreeListCtrl::~CNewTreeListCtrl() = default;

// A position equal to the column count appends, and one beyond it returns -1. Column 0 stands for
// the tree's own labels; later columns are drawn by PaintColumns.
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

// Each column owns its left edge but not its right one. With widths 100, 0 and 50, x 100 falls in
// column 2, as an empty column can't be hit, and x 150 gives -1.
int CNewTreeListCtrl::ColumnAt(int x) const {
    int left = 0;
    for (int i = 0; i < GetColumnCount(); ++i) {
        const int w = m_columns[static_cast<size_t>(i)].width;
        if (x >= left && x < left + w) return i;
        left += w;
    }
    return -1;
}

// The row's top and bottom come from the tree, and the sides from the column widths: with 100, 60
// and 40, column 2 runs from 160 to 200. It fails for an item the tree has no rectangle for, such
// as one under a collapsed parent.
BOOL CNewTreeListCtrl::GetCellRect(HTREEITEM hItem, int nCol, RECT* pRect) const {
    if (!pRect || nCol < 0 || nCol >= GetColumnCount() || !m_hWnd) return FALSE;
    RECT row{};
    if (!GetItemRect(hItem, &row, FALSE)) return FALSE;
    int left = 0;
    for (int i = 0; i < nCol; ++i)
        left += m_columns[static_cast<size_t>(i)].width;
    *pRect = RECT{left, row.top, left + m_columns[static_cast<size_t>(nCol)].width, row.bottom};
    return TRUE;
}

// Column 0 is the tree's label, and the others live in m_cells at index nCol - 1. The column isn't
// checked against the column count, so text may be stored before its column is inserted.
BOOL CNewTreeListCtrl::SetItemText(HTREEITEM hItem, int nCol, LPCSTR lpszText) {
    if (nCol == 0) return CTreeCtrl::SetItemText(hItem, lpszText);
    if (!hItem || nCol < 0 || !m_hWnd) return FALSE;
    TVITEMA probe{};
    probe.mask = TVIF_HANDLE;
    probe.hItem = hItem;
    // Asking the tree for the item first keeps m_cells from gaining an entry for a handle that the
    // tree doesn't accept.
    if (!GetItem(&probe)) return FALSE;
    Cells& cells = m_cells[hItem];
    const size_t at = static_cast<size_t>(nCol - 1);
    // The texts and bold flags grow together and so keep one length. Setting column 3 on a new row
    // gives index 2 and three entries, the first two empty.
    if (cells.texts.size() <= at) {
        cells.texts.resize(at + 1);
        cells.bold.resize(at + 1, false);
    }
    cells.texts[at] = lpszText ? lpszText : "";
    RECT cell{};
    if (GetCellRect(hItem, nCol, &cell)) ::InvalidateRect(m_hWnd, &cell, TRUE);
    return TRUE;
}

CString CNewTreeListCtrl::GetItemText(HTREEITEM hItem, int nCol) const {
    if (nCol == 0) return CTreeCtrl::GetItemText(hItem);
    const auto it = m_cells.find(hItem);
    // The negative test must stand before the cast, which would turn a negative index into a huge
    // one. Looking up with find, not operator[], keeps a read from creating cells.
    if (nCol < 0 || it == m_cells.end() || static_cast<size_t>(nCol - 1) >= it->second.texts.size()) return CString();
    return CString(it->second.texts[static_cast<size_t>(nCol - 1)].c_str());
}

BOOL CNewTreeListCtrl::SetCellBold(HTREEITEM hItem, int nCol, BOOL bBold) {
    if (nCol == 0) return SetItemState(hItem, bBold ? TVIS_BOLD : 0, TVIS_BOLD);
    // The limit is at least 2, so column 1 can be made bold even before columns have been
    // inserted.
    if (nCol < 0 || nCol >= std::max(GetColumnCount(), 2)) return FALSE;
    TVITEMA probe{};
    probe.mask = TVIF_HANDLE;
    probe.hItem = hItem;
    if (!hItem || !m_hWnd || !GetItem(&probe)) return FALSE;
    Cells& cells = m_cells[hItem];
    const size_t at = static_cast<size_t>(nCol - 1);
    if (cells.texts.size() <= at) {
        cells.texts.resize(at + 1);
        cells.bold.resize(at + 1, false);
    }
    // The cell is repainted only when the flag really changes, with any nonzero BOOL counting as
    // true.
    if (cells.bold[at] != (bBold != FALSE)) {
        cells.bold[at] = bBold != FALSE;
        RECT cell{};
        if (GetCellRect(hItem, nCol, &cell)) ::InvalidateRect(m_hWnd, &cell, TRUE);
    }
    return TRUE;
}

// Only column 0 decides the result. With bAllColumns and four columns, columns 1 to 3 follow;
// without it they keep the flags they had.
BOOL CNewTreeListCtrl::SetItemBold(HTREEITEM hItem, BOOL bBold, BOOL bAllColumns) {
    if (!SetCellBold(hItem, 0, bBold)) return FALSE;
    if (bAllColumns)
        for (int c = 1; c < std::max(GetColumnCount(), 2); ++c)
            SetCellBold(hItem, c, bBold);
    return TRUE;
}

BOOL CNewTreeListCtrl::IsItemBold(HTREEITEM hItem, int nCol) const {
    if (nCol == 0) return (GetItemState(hItem, TVIS_BOLD) & TVIS_BOLD) != 0;
    const auto it = m_cells.find(hItem);
    if (nCol < 0 || it == m_cells.end() || static_cast<size_t>(nCol - 1) >= it->second.bold.size()) return FALSE;
    return it->second.bold[static_cast<size_t>(nCol - 1)] ? TRUE : FALSE;
}

int CNewTreeListCtrl::GetItemStateImage(HTREEITEM hItem) const {
    // The state image index sits in bits 12 to 15 of the item state, so 0x2000 gives 2, and 0
    // means no image.
    return static_cast<int>((GetItemState(hItem, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
}

// This must run while the items still exist, because it walks the tree to find the descendants. An
// entry left behind could show up on a new item that is given the same handle value.
void CNewTreeListCtrl::ForgetCells(HTREEITEM hItem) {
    for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child))
        ForgetCells(child);
    m_cells.erase(hItem);
}

BOOL CNewTreeListCtrl::DeleteItem(HTREEITEM hItem) {
    // TVI_ROOT is a marker and not a real item, so it is taken as a request to clear the whole
    // list, stored cells included.
    if (hItem == TVI_ROOT) return DeleteAllItems();
    if (hItem) ForgetCells(hItem);
    return CTreeCtrl::DeleteItem(hItem);
}

BOOL CNewTreeListCtrl::DeleteAllItems() {
    m_cells.clear();
    return CTreeCtrl::DeleteAllItems();
}

std::vector<HTREEITEM> CNewTreeListCtrl::GetAllItems() const {
    std::vector<HTREEITEM> rows;
    if (!m_hWnd) return rows;
    // Depth first without recursion: a row, then its children, then its next sibling.
    std::vector<HTREEITEM> pending;
    for (HTREEITEM r = GetRootItem(); r; r = GetNextSiblingItem(r))
        pending.push_back(r);
    // The stack is emptied from its back, so siblings go in reversed. For roots A and B, where A
    // has children A1 and A2, the rows come out as A, A1, A2, B. Items under collapsed parents are
    // included.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const HTREEITEM at = pending.back();
        pending.pop_back();
        rows.push_back(at);
        std::vector<HTREEITEM> children;
        for (HTREEITEM c = GetChildItem(at); c; c = GetNextSiblingItem(c))
            children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return rows;
}

void CNewTreeListCtrl::OnPaint() {
    DefWindowProc(WM_PAINT, 0, 0); // the tree's rows and labels
    // The tree has finished its own painting by now, so the extra columns are drawn over it
    // through a separate DC. With only the label column, or with no cells stored, the tree's
    // picture stands as it is.
    if (GetColumnCount() < 2 || m_cells.empty()) return;
    if (HDC dc = ::GetDC(m_hWnd)) {
        PaintColumns(dc);
        ::ReleaseDC(m_hWnd, dc);
    }
}

void CNewTreeListCtrl::PaintColumns(HDC hDC) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HFONT normal = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    // A null answer to WM_GETFONT means that the control uses the system font.
    if (!normal) normal = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    HFONT bold = nullptr;
    LOGFONTA lf{};
    // If the font can't be described, bold stays null and bold cells fall back to the normal font,
    // still thickened by the second drawing below.
    if (::GetObjectA(normal, sizeof lf, &lf) == sizeof lf) {
        lf.lfWeight = FW_BOLD;
        bold = ::CreateFontIndirectA(&lf);
    }
    HGDIOBJ oldFont = ::SelectObject(hDC, normal);
    ::SetBkMode(hDC, TRANSPARENT);
    ::SetTextColor(hDC, ::GetSysColor(COLOR_WINDOWTEXT));
    const HBRUSH back = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    const HPEN grid = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = ::SelectObject(hDC, grid);
    for (HTREEITEM row = GetFirstVisibleItem(); row; row = GetNextVisibleItem(row)) {
        RECT line{};
        if (!GetItemRect(row, &line, FALSE)) continue;
        // The walk goes on to expanded items below the window's edge, so the first row past the
        // client area ends it.
        if (line.top >= client.bottom) break;
        // Column 0 is left to the tree. Filling each further cell also wipes off any part of a
        // long label that runs into it, before the grid line and text are drawn.
        for (int c = 1; c < GetColumnCount(); ++c) {
            RECT cell{};
            if (!GetCellRect(row, c, &cell) || cell.left >= client.right) continue;
            ::FillRect(hDC, &cell, back);
            ::MoveToEx(hDC, cell.left, cell.top, nullptr);
            ::LineTo(hDC, cell.left, cell.bottom);
            const CString text = GetItemText(row, c);
            if (text.IsEmpty()) continue;
            ::SelectObject(hDC, IsItemBold(row, c) && bold ? bold : normal);
            RECT inner{cell.left + 4, cell.top, cell.right - 2, cell.bottom};
            ::DrawTextA(hDC, text, text.GetLength(), &inner, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            if (IsItemBold(row, c)) { // drawn again a pixel on, for faces that have no bold of their own
                ++inner.left;
                ::DrawTextA(hDC, text, text.GetLength(), &inner, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            }
        }
    }
    ::SelectObject(hDC, oldPen);
    ::DeleteObject(grid);
    ::DeleteObject(back);
    ::SelectObject(hDC, oldFont);
    // A GDI object must not be deleted while it is selected, so this waits until the old font is
    // back in the DC.
    if (bold) ::DeleteObject(bold);
}

// Without a window the columns are merely stored. With one, both the frame and the list are
// repainted, since captions and cells are drawn by different windows.
void CNewTreeListCtrl::ColumnsChanged() {
    // The header band belongs to the frame around the list.
    if (m_hWnd) {
        if (HWND frame = ::GetParent(m_hWnd)) ::InvalidateRect(frame, nullptr, TRUE);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

// ---- CTLFrame -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTLFrame, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CTLFrame::CTLFrame(int nLeft, int nTop, int nRight, int nBottom, BOOL bHeader)
    : m_margins{std::max(nLeft, 0), std::max(nTop, 0), std::max(nRight, 0), std::max(nBottom, 0)},
      m_bHeader(bHeader ? TRUE : FALSE) {}

// The child window goes before its parent, while the objects attached to both are still whole. The
// handle tests allow for a window that was never created or is already gone.
CTLFrame::~CTLFrame() {
    if (m_tree.m_hWnd) m_tree.DestroyWindow();
    if (m_hWnd) DestroyWindow();
}

// Only the frame is created here; Initialize must follow to create the list inside it.
BOOL CTLFrame::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!RegisterFrameClass()) return FALSE;
    return CWnd::CreateEx(0, kFrameClass, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CTLFrame::GetHeaderHeight() const {
    return m_bHeader ? kHeaderHeight : 0;
}

BOOL CTLFrame::Initialize() {
    if (!m_hWnd) return FALSE;
    // A repeated call succeeds and keeps the existing list with its contents.
    if (m_tree.m_hWnd) return TRUE;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                        TVS_SHOWSELALWAYS;
    // The list starts empty in size, because PlaceList gives it its real place once the font is
    // set.
    if (!m_tree.Create(style, RECT{0, 0, 0, 0}, this, kListId)) return FALSE;
    // The list speaks in the font of the window around the frame (a dialog's own font).
    if (CWnd* parent = GetParent())
        if (const LRESULT font = parent->SendMessage(WM_GETFONT)) m_tree.SendMessage(WM_SETFONT, WPARAM(font), FALSE);
    PlaceList();
    return TRUE;
}

void CTLFrame::PlaceList() {
    // The frame can receive WM_SIZE before Initialize has created the list.
    if (!m_tree.m_hWnd) return;
    RECT client{};
    GetClientRect(&client);
    const int left = client.left + m_margins.left, top = client.top + GetHeaderHeight() + m_margins.top;
    // Margins wider than the frame leave a list of zero size instead of a negative one.
    const int right = std::max<int>(left, client.right - m_margins.right);
    const int bottom = std::max<int>(top, client.bottom - m_margins.bottom);
    m_tree.MoveWindow(left, top, right - left, bottom - top);
    // Columns that filled the list's old width fill the new one, each keeping its share.
    RECT inside{};
    // The client width is measured, and not the window's, so a vertical scroll bar doesn't count
    // as room for columns.
    m_tree.GetClientRect(&inside);
    const int width = inside.right - inside.left;
    int total = 0;
    for (int i = 0; i < m_tree.GetColumnCount(); ++i)
        total += m_tree.GetColumnWidth(i);
    // Scaling happens only if the columns added up to exactly the old width. Columns of any other
    // total keep their widths.
    if (m_listWidth > 0 && width > 0 && width != m_listWidth && total == m_listWidth) {
        int used = 0;
        for (int i = 0; i < m_tree.GetColumnCount(); ++i) {
            const bool last = i + 1 == m_tree.GetColumnCount();
            // The last column takes what rounding leaves, so the sum is exact and the next resize
            // still finds the columns filling the list. Three columns of 100 in a width grown from
            // 300 to 400 become 133, 133 and 134. The 64-bit product avoids overflow.
            const int w = last ? width - used : int(int64_t(m_tree.GetColumnWidth(i)) * width / total);
            m_tree.SetColumnWidth(i, w);
            used += w;
        }
    }
    m_listWidth = width;
}

void CTLFrame::OnSize(UINT, int, int) {
    PlaceList();
}

void CTLFrame::OnPaint() {
    // The paint DC is made even if there is no header, because it validates the update region;
    // otherwise WM_PAINT would keep coming back.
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
    // The captions in the list's font, as the rows below them.
    auto font = reinterpret_cast<HFONT>(m_tree.m_hWnd ? m_tree.SendMessage(WM_GETFONT) : 0);
    // Before Initialize there is no list to ask, and a list may also answer null, so the system
    // font stands in.
    if (!font) font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    const HGDIOBJ oldFont = ::SelectObject(dc.GetSafeHdc(), font);
    for (int i = 0; i < m_tree.GetColumnCount() && x < client.right; ++i) {
        const int w = m_tree.GetColumnWidth(i);
        if (w <= 0) continue;
        // A cell is cut at the frame's right edge. With no left margin, a client width of 200 and
        // columns of 100 and 150, the second cell covers 100 to 200 and the loop then ends.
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
    ::SelectObject(dc.GetSafeHdc(), oldFont);
}
