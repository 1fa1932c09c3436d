// The cell grid's popup menu with its parent's menu merged in, its commands (hiding and restoring
// columns, selecting everything, deleting rows) and finding a row or a column by a cell's text.
#include "ui/cellmanager.h"

#include "dbutil/filterutil.h"

#include <algorithm>

// ---- CPopupMenu ---------------------------------------------------------------------------------

CPopupMenu::~CPopupMenu() {
    if (m_hMenu) Clear();
}

// RemoveMenu only detaches a submenu, while DestroyMenu would destroy the ones still attached. The
// loop runs from the last position down because a removal shifts the entries after it.
BOOL CPopupMenu::Clear() {
    // The submenus it shows belong to other windows: they are taken out, not destroyed.
    for (int i = static_cast<int>(GetMenuItemCount()) - 1; i >= 0; --i)
        if (::GetSubMenu(m_hMenu, i)) RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
    return DestroyMenu();
}

// Searches depth first and returns the menu that directly holds nID, which can be a nested
// submenu, or null when no entry has it. Entries that open a submenu are searched inside and not
// compared themselves.
CMenu* CPopupMenu::FindMenuItem(CMenu* menu, UINT nID) {
    if (!menu || !menu->m_hMenu) return nullptr;
    const int count = ::GetMenuItemCount(menu->m_hMenu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = ::GetSubMenu(menu->m_hMenu, i)) {
            if (CMenu* found = FindMenuItem(CMenu::FromHandle(sub), nID)) return found;
        } else if (menu->GetMenuItemID(i) == nID) {
            return menu;
        }
    }
    return nullptr;
}

// An id of 0 skips the search, so separators may repeat. A duplicate command returns FALSE without
// being added, which BuildPopupMenu counts as a failure.
BOOL CPopupMenu::AppendUnique(UINT nFlags, UINT_PTR nID, LPCSTR lpszText) {
    if (nID != 0 && FindMenuItem(this, static_cast<UINT>(nID))) return FALSE;
    return AppendMenu(nFlags, nID, lpszText);
}

void CPopupMenu::MergeParentMenu() {
    CWnd* parent = m_pOwner ? m_pOwner->GetParent() : nullptr;
    if (!parent) return;
    PopupMenuReply reply;
    // SendMessage returns only after the parent has answered, so the reply can live on the stack.
    parent->SendMessage(WM_GETPOPUPMENU, 0, reinterpret_cast<LPARAM>(&reply));
    if (!reply.menu || ::GetMenuItemCount(reply.menu) <= 0) return;
    AppendUnique(MF_SEPARATOR, 0, nullptr);
    AppendUnique(MF_SEPARATOR, 0, nullptr);
    // The parent's menu is attached by handle and stays the parent's property, which is why Clear
    // detaches submenus before destroying this menu.
    AppendUnique(MF_POPUP, reinterpret_cast<UINT_PTR>(reply.menu), reply.caption);
}

BOOL CPopupMenu::TrackAt(int x, int y) {
    return TrackPopupMenu(TPM_RIGHTBUTTON, x, y, m_pOwner);
}

// ---- the grid's menu ----------------------------------------------------------------------------

BOOL CCellManager::BuildPopupMenu(UINT, int x, int y, CPopupMenu* pMenu) {
    if (!pMenu->CreatePopupMenu()) return FALSE;
    HitTest(x, y, m_menuRow, m_menuColumn, FALSE);
    // Both flags are taken before the clamping below. A column of -1 is not a title column,
    // although it becomes column 0 afterwards, while a negative row does count as a title row.
    const bool titleRow = m_menuRow < m_fixedRows, titleColumn = m_menuColumn >= 0 && m_menuColumn < m_fixedColumns;
    // The inner max keeps the upper bound at 0 in an empty grid, since std::clamp needs its bounds
    // in order.
    m_menuRow = std::clamp(m_menuRow, 0, std::max(GetRowCount() - 1, 0));
    m_menuColumn = std::clamp(m_menuColumn, 0, std::max(GetColumnCount() - 1, 0));
    if (titleRow && titleColumn) return TRUE; // the corner has no commands
    m_cursorZone = IDC_GRID_STANDARD;
    SetCursor(CursorOf(IDC_GRID_STANDARD));
    bool columns = titleRow, rows = titleColumn;
    // In the body the selection decides: with 2 rows selected only the row commands appear, with
    // only columns selected only the column commands, and with nothing selected both groups.
    if (!titleRow && !titleColumn) {
        rows = m_selectedRows > 0 || m_selectedColumns == 0;
        columns = m_selectedRows == 0;
    }
    BOOL ok = TRUE;
    auto item = [&](UINT id, bool grayed) {
        CString text;
        FormatStringId(text, id);
        // AppendUnique stands before && ok, so the remaining entries are still added after one has
        // failed.
        ok = pMenu->AppendUnique(MF_STRING | (grayed ? MF_GRAYED : 0), id, text) && ok;
    };
    auto separator = [&] { ok = pMenu->AppendUnique(MF_SEPARATOR, 0, nullptr) && ok; };
    if (columns) {
        item(IDS_GRID_HIDE_COLUMNS, false);
        item(IDS_GRID_RESTORE_COLUMNS, false);
        separator();
        item(IDS_GRID_FIND_ROW, m_pFindRow != nullptr);
        separator();
        // An anchor of 0 or more offers deselecting; OnGridCommand tests the same anchor to choose
        // the direction.
        if (m_columnAnchor >= 0)
            item(IDS_GRID_DESELECT_COLUMNS, false);
        else
            item(IDS_GRID_SELECT_COLUMNS, !m_columnSelection || (m_style & GRID_COL_SINGLE));
    }
    if (columns && rows) {
        separator();
        separator();
    }
    if (rows) {
        item(IDS_GRID_DELETE_ROWS, !m_editable || !m_rowsDeletable);
        separator();
        item(IDS_GRID_FIND_COLUMN, m_pFindColumn != nullptr);
        separator();
        if (m_rowAnchor >= 0)
            item(IDS_GRID_DESELECT_ROWS, false);
        else
            item(IDS_GRID_SELECT_ROWS, !m_rowSelection || (m_style & GRID_ROW_SINGLE));
    }
    return ok;
}

void CCellManager::OnRButtonDown(UINT nFlags, CPoint point) {
    // A menu that cannot be cleared shows no new one.
    if (m_popupMenu.m_hMenu && !m_popupMenu.Clear()) return;
    // The cell under the pointer is kept in m_menuRow and m_menuColumn, where the find commands
    // read it later. The menu itself lives until the next right click, the next request or the
    // destructor.
    BuildPopupMenu(nFlags, point.x, point.y, &m_popupMenu);
    m_popupMenu.MergeParentMenu();
    POINT screen = point;
    ClientToScreen(&screen);
    m_popupMenu.TrackAt(screen.x, screen.y);
}

LRESULT CCellManager::OnGetPopupMenu(WPARAM, LPARAM lParam) {
    auto* reply = reinterpret_cast<PopupMenuReply*>(lParam);
    if (m_popupMenu.m_hMenu && !m_popupMenu.Clear()) return 1;
    // No mouse position is at hand, so the point just past the fixed columns and rows is used,
    // which aims at a body cell and not at a title.
    BuildPopupMenu(0, FixedColumnsWidth(), FixedRowsHeight(), &m_popupMenu);
    if (reply) {
        // The handle is given out before the merge, yet the asker sees the merged entries too,
        // because they are added to the same menu. This grid still owns it.
        reply->menu = m_popupMenu.m_hMenu;
        GetCaption(reply->caption);
    }
    m_popupMenu.MergeParentMenu();
    return 1;
}

BOOL CCellManager::OnGridCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) return FALSE; // only the menu's commands
    switch (LOWORD(wParam)) {
    case IDS_GRID_DELETE_ROWS:
        OnDeleteRows();
        break;
    case IDS_GRID_INSERT_ROW:
        OnInsertRow();
        break;
    case IDS_GRID_FIND_COLUMN:
        OpenFindColumnDialog();
        break;
    case IDS_GRID_HIDE_COLUMNS:
        HideColumns();
        break;
    case IDS_GRID_FIND_ROW:
        OpenFindRowDialog();
        break;
    case IDS_GRID_RESTORE_COLUMNS:
        RestoreColumns();
        break;
    case IDS_GRID_SELECT_COLUMNS:
    case IDS_GRID_DESELECT_COLUMNS:
        // Both ids run the same toggle: an anchor of -1 selects all the columns, an anchor of 3
        // deselects them. An edit that cannot be committed leaves the selection as it is.
        if (CommitEdit()) SelectAllColumns(m_columnAnchor < 0);
        break;
    case IDS_GRID_SELECT_ROWS:
    case IDS_GRID_DESELECT_ROWS:
        if (CommitEdit()) SelectAllRows(m_rowAnchor < 0);
        break;
    default:
        // A merged parent menu's command goes to the parent.
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, wParam, 0);
        break;
    }
    return TRUE;
}

// ---- hiding and restoring columns ---------------------------------------------------------------

void CCellManager::HideColumns() {
    if (!CommitEdit()) return;
    // The move at the end goes one column left of the reference, but not into the fixed columns:
    // with 1 fixed column a reference of 5 gives column 4, and a reference of 1 stays at 1.
    int reference = m_currentColumn;
    if (m_selectedColumns == 0) {
        if (m_currentColumn >= m_fixedColumns && m_currentColumn < GetColumnCount())
            SetColumnPixels(m_currentColumn, 0);
    } else {
        reference = m_columnAnchor;
        // A width of 0 hides a column; RestoreColumns later sets the width from m_chars again.
        for (int c = GetColumnCount() - 1; c >= m_fixedColumns; --c)
            if (GetColumn(c, TRUE)->m_selected) SetColumnPixels(c, 0);
        SelectAllColumns(FALSE);
    }
    UpdateHorzExtent();
    // The nearest cell to the left, which the move passes over when it cannot be edited.
    GotoCell(m_currentRow, reference > m_fixedColumns ? reference - 1 : m_fixedColumns, -1, -1);
    RepaintAll();
    UpdateWindow();
}

void CCellManager::RestoreColumns() {
    // Noted before CommitEdit, which may close the editor; only a grid that was being edited goes
    // back to its cell.
    const bool editing = m_pActiveEditor != nullptr;
    if (!CommitEdit()) return;
    for (int c = GetColumnCount() - 1; c >= m_fixedColumns; --c)
        SetColumnChars(c, GetColumn(c, TRUE)->m_chars);
    UpdateHorzExtent();
    if (editing) GotoCell(m_currentRow, m_currentColumn, -1, -1);
    RepaintAll();
    UpdateWindow();
}

// ---- find ---------------------------------------------------------------------------------------

void CCellManager::OpenFindDialog(bool rows) {
    CFindReplaceDialog*& dialog = rows ? m_pFindRow : m_pFindColumn;
    if (dialog) return;
    if (!m_pActiveEditor) {
        if (rows) {
            const int start = m_currentRow < 0 || m_currentRow >= GetRowCount() ? m_fixedRows : m_currentRow;
            GotoCell(start, m_menuColumn, -1, -1);
        } else {
            const int start =
                m_currentColumn < 0 || m_currentColumn >= GetColumnCount() ? m_fixedColumns : m_currentColumn;
            GotoCell(m_menuRow, start, -1, -1);
        }
    }
    CString text;
    if (m_pActiveEditor && m_pActiveEditor->GetWindow()) m_pActiveEditor->GetWindow()->GetWindowText(text);
    // MFC's modeless find dialog deletes itself once its window is gone, so it has to be on the
    // heap, and OnFindReplace only clears the pointer.
    dialog = new CFindReplaceDialog;
    if (!dialog->Create(TRUE, text, nullptr, FR_DOWN | FR_HIDEWHOLEWORD, this)) {
        delete dialog; // never had a window
        dialog = nullptr;
        return;
    }
    CString caption;
    FormatStringId(caption, rows ? IDS_GRID_FIND_ROW_CAPTION : IDS_GRID_FIND_COLUMN_CAPTION);
    dialog->SetWindowText(caption);
}

void CCellManager::OpenFindRowDialog() {
    OpenFindDialog(true);
}

void CCellManager::OpenFindColumnDialog() {
    OpenFindDialog(false);
}

LRESULT CCellManager::OnFindReplace(WPARAM, LPARAM lParam) {
    CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
    if (!dialog) return 1;
    const bool rows = dialog == m_pFindRow;
    if (dialog->IsTerminating()) {
        (rows ? m_pFindRow : m_pFindColumn) = nullptr;
        return 1;
    }
    if (!dialog->FindNext()) return 1;
    // The search starts from the current cell, not from the cell where the menu was opened.
    m_menuRow = m_currentRow;
    m_menuColumn = m_currentColumn;
    if (!CommitEdit()) return 1;
    const CString text = dialog->GetFindString();
    if (rows) {
        const int found = FindRow(m_menuColumn, text, m_menuRow, dialog->SearchDown(), dialog->MatchCase());
        if (found < 0) {
            GotoCell(m_currentRow, m_currentColumn, -1, -1);
        } else {
            m_menuRow = found;
            GotoCell(found, m_menuColumn, -1, -1);
        }
    } else {
        const int found = FindColumn(m_menuRow, text, m_menuColumn, dialog->SearchDown(), dialog->MatchCase());
        if (found < 0) {
            GotoCell(m_currentRow, m_currentColumn, -1, -1);
        } else {
            m_menuColumn = found;
            GotoCell(m_menuRow, found, -1, -1);
        }
    }
    if (!m_pActiveEditor) SetFocus();
    return 1;
}

namespace {

// From the start, towards one end, then from the start's other side towards the other end; the start
// itself is never looked at. `matches` is asked for each index of [first, end).
template <class F>
int SearchBothWays(int first, int end, int start, bool down, F&& matches) {
    // With first 2, end 7 and start 4, searching down asks 5, 6, 3, 2 and searching up asks 3, 2,
    // 5, 6. A start below first - 1 or above end finds nothing, as both loops stop at once.
    const int step = down ? 1 : -1;
    for (int i = start + step; i >= first && i < end; i += step)
        if (matches(i)) return i;
    for (int i = start - step; i >= first && i < end; i -= step)
        if (matches(i)) return i;
    return -1;
}

} // namespace

// The whole formatted text is compared, not the stored value or a part of the text. A missing or
// null value matches nothing, not even an empty search text.
bool CCellManager::CellShows(int row, int column, const CString& text, BOOL bMatchCase) {
    CCommonD* value = GetDisplayValue(row, column);
    if (!value || value->IsNull()) return false;
    CString shown;
    FormatCell(value, row, column, shown, nullptr);
    return bMatchCase ? shown == text : shown.CompareNoCase(text) == 0;
}

// Title rows are not searched, and a column outside the grid gives -1, the same result as no
// match.
int CCellManager::FindRow(int column, const CString& text, int start, BOOL bDown, BOOL bMatchCase) {
    if (column < 0 || column >= GetColumnCount()) return -1;
    return SearchBothWays(m_fixedRows, GetRowCount(), start, bDown != FALSE,
                          [&](int row) { return CellShows(row, column, text, bMatchCase); });
}

int CCellManager::FindColumn(int row, const CString& text, int start, BOOL bDown, BOOL bMatchCase) {
    if (row < 0 || row >= GetRowCount()) return -1;
    return SearchBothWays(m_fixedColumns, GetColumnCount(), start, bDown != FALSE,
                          [&](int column) { return CellShows(row, column, text, bMatchCase); });
}
