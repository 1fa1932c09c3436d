// How the cell grid moves its current cell and edits it in place, and how it takes keys, the mouse,
// its scroll bars, the focus and its editors' colour requests. Every move commits the open editor
// first, so an entry that does not validate blocks them all until it is corrected.
#include "ui/cellmanager.h"

#include "ui/combofields.h"

#include <algorithm>

namespace {

// Whether `window` is `parent` or lies inside it.
bool Within(HWND parent, HWND window) {
    // The climb goes up only from child windows. For a popup, GetParent would return its owner, so
    // a dialog opened from the grid would wrongly count as lying inside it. A null window is
    // inside nothing.
    for (HWND w = window; w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        if (w == parent) return true;
    return false;
}

// The buffer starts empty, so a handle without a class name gives an empty string, which equals
// none of the class names compared below.
CString GridClassOf(HWND window) {
    char name[100] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The field object of a window, if it has one.
CFrm* FieldOf(HWND window) {
    // FromHandlePermanent finds only windows that already have a lasting MFC object and never
    // makes a temporary one. The cast then gives null for objects that are not fields, and for
    // null itself.
    return dynamic_cast<CFrm*>(CWnd::FromHandlePermanent(window));
}

// Sets a key's down bit in the thread's keyboard state while it lives; restores the key's byte after.
class HeldKey {
public:
    explicit HeldKey(int key) : m_key(key) {
        BYTE keys[256];
        GetKeyboardState(keys);
        m_saved = keys[key];
        // 0x80 is the bit that GetKeyState reports as down. The toggle bit of the same byte is
        // left as it was.
        keys[key] |= 0x80;
        SetKeyboardState(keys);
    }
    // The table is read again so that only this key's byte is put back. Changes made to other keys
    // in the meantime survive.
    ~HeldKey() {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[m_key] = m_saved;
        SetKeyboardState(keys);
    }
    // A copy would restore the byte a second time, when its own life ends.
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    int m_key;
    BYTE m_saved = 0;
};

// GetKeyState returns a signed value whose top bit means down, hence the test for a negative. It
// reads the thread's key table, the one HeldKey writes; GetAsyncKeyState would not see a key held
// that way.
bool Down(int key) {
    return GetKeyState(key) < 0;
}

} // namespace

// ---- moving and editing -------------------------------------------------------------------------

int CCellManager::FixedRowsHeight() {
    int height = 0;
    // Both limits are needed: the title row count stays set while the grid is empty, and
    // GetRowHeight may index the row array.
    for (int r = 0; r < m_fixedRows && r < GetRowCount(); ++r)
        height += GetRowHeight(r);
    return height;
}

int CCellManager::FixedColumnsWidth() {
    int width = 0;
    for (int c = 0; c < m_fixedColumns && c < GetColumnCount(); ++c)
        width += GetColumn(c, TRUE)->m_pixels;
    return width;
}

void CCellManager::RepaintScrollingRows() {
    if (!m_hWnd) return;
    RECT client{};
    GetClientRect(&client);
    // The title rows stay in place when only the top row changes, so they are left out of the
    // repaint.
    client.top += FixedRowsHeight();
    ::InvalidateRect(m_hWnd, &client, FALSE);
}

// Decides whether the focus may leave the control that has it. No focus, or a focus inside this
// grid, passes at once. Otherwise a field whose m_modified is still set refuses, and so does
// another grid whose m_modified is set. GotoCell asks this before it changes anything.
BOOL CCellManager::CanLeaveField() {
    // Sent before the answer is known, so the owner hears of attempted moves too, including those
    // refused below.
    Notify(GRIDN_MOVING);
    const HWND focus = ::GetFocus();
    if (!focus || Within(m_hWnd, focus)) return TRUE;
    HWND control = focus;
    CFrm* field = nullptr;
    const CString cls = GridClassOf(focus);
    // The edit inside a combo box has no field of its own to ask here: the combo box is the field.
    // `control` moves up with it, so that the grid test below looks at the parent of the whole
    // control.
    if (cls.CompareNoCase("Edit") == 0) {
        const HWND parent = ::GetParent(focus);
        if (parent && GridClassOf(parent).CompareNoCase("ComboBox") == 0) {
            control = parent;
            field = FieldOf(parent);
        } else {
            field = FieldOf(focus);
        }
    } else if (cls.CompareNoCase("ComboBox") == 0) {
        field = FieldOf(focus);
    }
    if (field && field->m_modified) return FALSE;
    // A field inside another grid: that grid's last commit must not have failed.
    if (auto* grid = dynamic_cast<CCellManager*>(CWnd::FromHandlePermanent(::GetParent(control))))
        if (grid->m_modified) return FALSE;
    return TRUE;
}

// Walks cell by cell in reading order from the current cell, which is not tested itself, and wraps
// at the row ends past the title columns. With one title column and last column 2, going forwards
// from (3,2) gives (4,1). When it returns false, row and column lie outside the searchable cells
// and must not be used.
bool CCellManager::FindEditableCell(bool backwards, int& row, int& column) {
    row = m_currentRow;
    column = m_currentColumn;
    const int lastRow = GetRowCount() - 1, lastColumn = GetColumnCount() - 1;
    for (;;) {
        if (backwards) {
            if (--column < m_fixedColumns) {
                if (--row < m_fixedRows) return false;
                column = lastColumn;
            }
        } else if (++column > lastColumn) {
            if (++row > lastRow) return false;
            column = m_fixedColumns;
        }
        // The start may lie among the titles or be -1, as after Reset, so the title limits are
        // tested again on each step.
        if (row >= m_fixedRows && column >= m_fixedColumns && IsCellEditable(row, column)) return true;
    }
}

// Makes a cell current, scrolls it into view and opens its editor if editing is allowed. The
// caller must have committed the open editor. oldTopRow and oldLeftColumn are the scroll position
// before the caller changed it, so that its change is repainted here too; a negative value means
// the caller changed nothing.
void CCellManager::GotoCell(int row, int column, int oldTopRow, int oldLeftColumn) {
    // m_moving shuts out calls that come back from the owner's handlers while a move is being
    // decided.
    if (m_moving || GetRowCount() <= m_fixedRows || GetColumnCount() <= m_fixedColumns || !CanLeaveField()) return;
    if (oldTopRow < 0) oldTopRow = m_topRow;
    if (oldLeftColumn < 0) oldLeftColumn = m_leftColumn;
    int oldRow = m_currentRow, oldColumn = m_currentColumn;
    // Only the row is clamped. A column out of range is ignored by SetCurrentColumn, so callers
    // that compute columns limit them themselves.
    row = std::clamp(row, m_fixedRows, GetRowCount() - 1);

    // The owner may refuse or redirect the move.
    m_moving = 1;
    int targetRow = row, targetColumn = column;
    if (row != oldRow || column != oldColumn) {
        CCellChange change;
        change.from = {oldRow, oldColumn, 0};
        change.to = {row, column, 0};
        if (!OnCellChanging(change)) {
            // After a refusal the target is the cell already current, so the code below runs as a
            // refresh: it repaints both rows and opens the editor again where it was.
            targetRow = oldRow;
            targetColumn = oldColumn;
            oldRow = row; // the refused cell takes the old cell's place from here on
            oldColumn = column;
        } else {
            Notify(GRIDN_CELL_CHANGED);
            if (change.from.repaint) RepaintRow(change.from.row);
            // The target is read back from the change because the owner may have put another cell
            // there. One outside the grid is dropped by the two setters.
            targetRow = change.to.row;
            targetColumn = change.to.column;
        }
    }
    // Must be cleared before the skipping further down, which calls GotoCell again and would
    // otherwise be turned away at the top.
    m_moving = 0;

    // While rows or columns are selected no editor opens, and the setters repaint what changed. In
    // edit mode the setters stay quiet and both rows are repainted here, even when the row is the
    // same as before.
    const bool noEdit = !m_editable || m_selectedRows > 0 || m_selectedColumns > 0;
    SetCurrentRow(targetRow, noEdit);
    if (!noEdit) {
        RepaintRow(oldRow);
        RepaintRow(targetRow);
    }
    SetCurrentColumn(targetColumn, noEdit);
    if (m_currentRow < m_fixedRows || m_currentColumn < m_fixedColumns) return; // no cell to stand on
    // This works with counts of visible rows and columns. Since sizes differ from row to row and
    // column to column, the loops below finish the job in pixels.
    EnsureVisible(m_currentRow, m_currentColumn);

    // The row must show whole: the top row advances until it does.
    RECT client{};
    GetClientRect(&client);
    const int fixedHeight = FixedRowsHeight();
    // Computed afresh after each scroll step, because it adds up the heights from m_topRow to the
    // current row.
    auto rowTop = [&] {
        int y = client.top + fixedHeight;
        for (int r = m_topRow; r < m_currentRow; ++r)
            y += GetRowHeight(r);
        return y;
    };
    int h = GetRowHeight(m_currentRow);
    int y = rowTop();
    // Scrolling helps only if the row fits below the titles at all. With a client height of 100, a
    // title of 20 and rows of 20, top row 1 puts row 5 at y 100, ending at 120. One step to top
    // row 2 puts it at 80, ending at 100, and the loop stops.
    if (client.bottom - client.top - fixedHeight >= h) {
        while (m_topRow < GetRowCount() - 1 && m_topRow < m_currentRow && y + h > client.bottom) {
            ++m_topRow;
            y = rowTop();
        }
    } else if (client.bottom - y < 1) {
        return;
    }
    // A row that cannot show whole gets an editor only as high as the part that shows.
    h = std::min(h, static_cast<int>(client.bottom - y));

    // Likewise the column: the left column advances until it shows whole.
    RECT line{};
    // Null-sized or missing lines end the move here: without a line on screen there is no place
    // for an editor.
    const int lineIndex = RowLine(m_currentRow);
    if (lineIndex < 0 || GetItemRect(lineIndex, &line) < 0) return;
    const int fixedWidth = FixedColumnsWidth();
    auto columnLeft = [&] {
        int x = line.left + fixedWidth;
        for (int c = m_leftColumn; c < m_currentColumn; ++c)
            x += GetColumn(c, TRUE)->m_pixels;
        return x;
    };
    int w = GetColumn(m_currentColumn, TRUE)->m_pixels;
    int x = columnLeft();
    if (line.right - line.left - fixedWidth >= w) {
        while (m_leftColumn < GetColumnCount() - 1 && m_leftColumn < m_currentColumn && x + w > line.right) {
            ++m_leftColumn;
            x = columnLeft();
        }
    } else if (line.right - x < 1) {
        // Not one pixel of the column would show, so no editor opens and the top row goes back to
        // its earlier place.
        m_topRow = std::max(oldTopRow, m_fixedRows);
        return;
    }
    w = std::min(w, static_cast<int>(line.right - x));

    if (m_topRow != oldTopRow) {
        UpdateVertScroll();
        RepaintScrollingRows();
    }
    // A sideways scroll shifts the title row's cells as well, so everything is repainted, not just
    // the scrolling rows.
    if (m_leftColumn != oldLeftColumn) {
        UpdateHorzScroll();
        RepaintAll();
    }

    if (m_selectedRows == 0 && m_selectedColumns == 0 && m_editable) {
        if (!IsCellEditable(m_currentRow, m_currentColumn)) {
            // A move passes over cells that cannot be edited, in its own direction.
            if (m_skipping) return; // the cell found was refused: the move ends here
            // After a refusal the old cell holds the refused one. If (4,2) was refused from (3,2),
            // the target 3 is less than 4 and the search runs backwards, away from the refused
            // cell.
            const bool backwards = targetRow < oldRow || (targetRow == oldRow && targetColumn < oldColumn);
            int foundRow = 0, foundColumn = 0;
            bool found = FindEditableCell(backwards, foundRow, foundColumn);
            // A refresh of the same cell has no direction. It looks forwards first and then
            // backwards, so that a grid whose last cells are read-only still finds a cell.
            if (!found && !backwards && m_currentRow == oldRow && m_currentColumn == oldColumn)
                found = FindEditableCell(true, foundRow, foundColumn);
            if (found) {
                m_skipping = 1;
                // The first scroll position is handed on, so the inner call compares against what
                // was on screen before the whole move. m_skipping limits the search to this one
                // further call.
                GotoCell(foundRow, foundColumn, oldTopRow, oldLeftColumn);
                m_skipping = 0;
            } else {
                PostMessage(WM_KEYDOWN, VK_TAB, 0); // the dialog moves the focus on
            }
            return;
        }
        // The order matters: the hook runs before the editor is chosen, the value is loaded before
        // the window is shown, and the editor is placed only after scrolling has settled x, y, w
        // and h.
        OnBeginEdit();
        m_pActiveEditor = GetCurrentEditor();
        LoadEditor();
        // The inset keeps the grid lines visible. With x 50, w 80 and a line of 1, the editor
        // starts at 51 and is 79 wide, ending at 130 like the cell.
        PlaceEditor(x + m_lineWidth, line.top + m_lineWidth, w - m_lineWidth, h - m_lineWidth, TRUE);
        if (m_pActiveEditor && (m_currentRow != oldRow || m_currentColumn == oldColumn))
            Notify(GRIDN_EDITOR_OPENED);
    }
    if (m_topRow != oldTopRow || m_leftColumn != oldLeftColumn) UpdateWindow();
}

// Hides the editor and writes its value into the cell. Without an open editor it returns TRUE, so
// callers need not check first. FALSE means the editor refused to hide: it stays open and the cell
// keeps its old value.
BOOL CCellManager::CommitEdit() {
    if (!m_pActiveEditor) return TRUE;
    CWnd* window = m_pActiveEditor->GetWindow();
    RECT rect{};
    // For a combo box the active editor is its inner edit, so the area to repaint must be taken
    // from the combo box around it.
    if (auto* edit = dynamic_cast<CCBEdWnd*>(m_pActiveEditor); edit && edit->m_pOwner) {
        CCBFrm* combo = edit->m_pOwner;
        // An open list covers cells below the editor, so the dropped rectangle is the one to
        // repaint once the list is closed.
        if (combo->GetDroppedState()) {
            combo->GetDroppedControlRect(&rect);
            combo->ShowDropDown(FALSE);
        } else {
            combo->GetWindowRect(&rect);
        }
        // An emptied text means no choice; otherwise the list would still hold its earlier
        // selection.
        if (::GetWindowTextLengthA(combo->GetSafeHwnd()) == 0) combo->SetCurSel(-1);
    } else if (window) {
        window->GetWindowRect(&rect);
    }
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(&corners[0]);
    ScreenToClient(&corners[1]);
    // The rectangle is widened over the grid lines around the editor. With a line of 1,
    // (51,21)-(130,40) becomes (49,19)-(131,41).
    rect = RECT{corners[0].x - 2 * m_lineWidth, corners[0].y - 2 * m_lineWidth, corners[1].x + m_lineWidth,
                corners[1].y + m_lineWidth};
    if (!HideEditor()) {
        if (window) window->SetFocus();
        return FALSE;
    }
    // StoreEditor needs m_pActiveEditor and writes to the cell at m_currentRow and
    // m_currentColumn. It must therefore run before the pointer is cleared and before any move
    // changes the current cell.
    StoreEditor();
    m_pActiveEditor = nullptr;
    if (m_hWnd) {
        ::InvalidateRect(m_hWnd, &rect, FALSE);
        UpdateWindow();
        // The focus may still be on the window just hidden. The grid takes it so that keys keep
        // arriving, but never pulls it from a control outside.
        if (Within(m_hWnd, ::GetFocus())) SetFocus();
    }
    return TRUE;
}

// FALSE means only that the open entry could not be committed. TRUE does not promise that the cell
// was reached, since GotoCell may refuse, redirect or skip.
BOOL CCellManager::BeginEditAt(int row, int column, int oldTopRow, int oldLeftColumn) {
    if (!CommitEdit()) return FALSE;
    GotoCell(row, column, oldTopRow, oldLeftColumn);
    return TRUE;
}

// ---- keys ---------------------------------------------------------------------------------------

void CCellManager::OnKeyDown(UINT nChar, UINT, UINT) {
    switch (nChar) {
    case VK_SPACE:
        if (Down(VK_CONTROL) || Down(VK_SHIFT)) {
            ProcessKey(VK_SPACE);
        } else {
            // Space alone acts as Ctrl+Space, which toggles the current row. With Shift down it
            // goes through unchanged and toggles the column.
            HeldKey ctrl(VK_CONTROL);
            ProcessKey(VK_SPACE);
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        ProcessKey(nChar);
        break;
    case VK_END:
    case VK_HOME: {
        // ProcessKey takes Home and End only with Ctrl, so that without it they are not used for
        // moving between cells.
        HeldKey ctrl(VK_CONTROL);
        ProcessKey(nChar);
        break;
    }
    case VK_LEFT:
        if (Down(VK_CONTROL)) {
            ProcessKey(VK_LEFT);
        } else {
            // Left alone becomes Shift+Tab and so wraps to the row above at the first column.
            // Ctrl+Left instead moves by a page of columns.
            HeldKey shift(VK_SHIFT);
            ProcessKey(VK_TAB);
        }
        break;
    case VK_RIGHT:
        ProcessKey(Down(VK_CONTROL) ? VK_RIGHT : VK_TAB);
        break;
    case VK_DELETE:
        // Selected rows take precedence. Only when none is selected does Delete hide the selected
        // columns.
        if (m_selectedRows > 0) {
            if (OnDeleteRows()) {
                Notify(GRIDN_ROWS_DELETED);
                RepaintAll();
                UpdateWindow();
            }
        } else if (m_selectedColumns > 0) {
            OnGridCommand(IDS_GRID_HIDE_COLUMNS, 0);
        }
        break;
    default:
        break;
    }
}

void CCellManager::ToggleRow(int row) {
    if (!m_rowSelection || row < m_fixedRows || row >= GetRowCount()) return;
    // The old state is read before the owner is asked and before SelectRow flips it, because the
    // notification at the end depends on it.
    const bool selected = GetRow(row, TRUE)->m_selected != 0;
    if (!OnRowSelecting(row)) return;
    SelectRow(row, !selected);
    Notify(selected ? GRIDN_ROW_DESELECTED : GRIDN_ROW_SELECTED);
}

void CCellManager::ToggleColumn(int column) {
    if (!m_columnSelection || column < m_fixedColumns || column >= GetColumnCount()) return;
    const bool selected = GetColumn(column, TRUE)->m_selected != 0;
    if (!OnColumnSelecting(column)) return;
    SelectColumn(column, !selected);
    Notify(selected ? GRIDN_COLUMN_DESELECTED : GRIDN_COLUMN_SELECTED);
}

// Turns a key into a target cell and hands it to GotoCell. Each key taken commits the open editor
// first. FALSE means that the key is not handled here or that the commit failed; in both cases the
// current cell has not moved.
BOOL CCellManager::ProcessKey(UINT nKey, UINT) {
    const bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL);
    int row = m_currentRow, column = m_currentColumn;
    // Taken before the cases below change m_topRow or m_leftColumn, so that GotoCell notices the
    // scroll and repaints.
    const int oldTop = m_topRow, oldLeft = m_leftColumn;
    const int firstRow = m_fixedRows, firstColumn = m_fixedColumns;
    const int lastRow = GetRowCount() - 1, lastColumn = GetColumnCount() - 1;
    const int rows = GetVisibleRowCount(), columns = GetVisibleColumnCount();
    switch (nKey) {
    case VK_TAB:
    case VK_RETURN:
        if (!CommitEdit()) return FALSE;
        if (!shift) {
            // At the very last cell Return stays put, while Tab leaves the grid. Elsewhere both
            // step right and, after the last column, to the first scrolling column of the next
            // row.
            if (row >= lastRow && column >= lastColumn) {
                if (nKey == VK_TAB) {
                    CommitEdit();
                    PostMessage(WM_KEYDOWN, VK_TAB, 0); // the dialog moves the focus on
                }
            } else if (column >= lastColumn) {
                ++row;
                column = firstColumn;
            } else {
                ++column;
            }
        } else if (column <= firstColumn) {
            // With Shift the walk is mirrored: from the first scrolling column it goes to the last
            // column of the row above, and Tab on the first cell leaves the grid.
            if (row > firstRow) {
                --row;
                column = lastColumn;
            } else if (nKey == VK_TAB) {
                PostMessage(WM_KEYDOWN, VK_TAB, 0);
            }
        } else {
            --column;
        }
        break;
    case VK_ESCAPE:
        if (!CommitEdit()) return FALSE;
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        break;
    case VK_SPACE:
        // Ctrl is tested first, so Ctrl+Shift+Space toggles the row. Space without either is left
        // unhandled.
        if (ctrl) {
            if (!CommitEdit()) return FALSE;
            ToggleRow(row);
        } else if (shift) {
            if (!CommitEdit()) return FALSE;
            ToggleColumn(column);
        } else {
            return FALSE;
        }
        break;
    case VK_PRIOR:
        if (!CommitEdit()) return FALSE;
        if (ctrl) {
            m_topRow = firstRow;
            row = firstRow;
        } else {
            // One row of overlap is kept: with 10 rows visible, row 25 goes to 16. From row 5 the
            // result is -4, which GotoCell clamps to the first scrolling row.
            row = row - rows + 1;
        }
        break;
    case VK_NEXT:
        if (!CommitEdit()) return FALSE;
        row = ctrl ? lastRow : row + rows - 1;
        break;
    case VK_END:
        if (!ctrl) return FALSE;
        if (!CommitEdit()) return FALSE;
        column = lastColumn;
        break;
    case VK_HOME:
        if (!ctrl) return FALSE;
        if (!CommitEdit()) return FALSE;
        m_leftColumn = column = firstColumn;
        break;
    case VK_LEFT:
        if (!ctrl) return FALSE;
        if (!CommitEdit()) return FALSE;
        // The limit is applied here because GotoCell does not clamp columns. With 4 columns
        // visible, column 9 goes to 6.
        column = std::max(column - columns + 1, firstColumn);
        break;
    case VK_RIGHT:
        if (!ctrl) return FALSE;
        if (!CommitEdit()) return FALSE;
        column = std::min(column + columns - 1, lastColumn);
        break;
    case VK_UP:
        if (!CommitEdit()) return FALSE;
        if (row > firstRow) --row;
        break;
    case VK_DOWN:
        if (!CommitEdit()) return FALSE;
        if (row < lastRow) ++row;
        break;
    case VK_INSERT:
        if (!CommitEdit()) return FALSE;
        if (OnInsertRow()) {
            Notify(GRIDN_ROW_INSERTED);
            m_topRow = firstRow;
            RepaintAll();
            UpdateWindow();
        }
        break;
    default:
        return FALSE;
    }
    // Keys that leave the cell unchanged come here too: CommitEdit has closed the editor, and this
    // opens it again unless something is now selected.
    GotoCell(row, column, oldTop, oldLeft);
    return TRUE;
}

LRESULT CCellManager::OnGridKey(WPARAM wParam, LPARAM lParam) {
    return ProcessKey(static_cast<UINT>(wParam), static_cast<UINT>(lParam)) ? 1 : 0;
}

LRESULT CCellManager::OnBeginEditMessage(WPARAM, LPARAM) {
    BeginEditAt(m_currentRow, m_currentColumn, -1, -1);
    return 1;
}

LRESULT CCellManager::OnFieldModified(WPARAM wParam, LPARAM lParam) {
    OnFieldNotify(wParam, lParam);
    return 0;
}

void CCellManager::OnFieldNotify(WPARAM, LPARAM lParam) {
    // The grid's own control id replaces the editor's, so the parent sees the change as coming
    // from the grid as a whole.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_FRM_MODIFIED, static_cast<WPARAM>(GetDlgCtrlID()), lParam);
}

// ---- the mouse ----------------------------------------------------------------------------------

bool CCellManager::ClickRowTitle(int row, UINT nFlags) {
    if ((nFlags & MK_SHIFT) && (m_style & ~GRID_ROW_SINGLE) != 0) {
        // A range from the clicked row to the anchor, which ends the click.
        if (m_rowAnchor >= 0) {
            // Copied because clearing the selection resets the anchor, as SelectRow does.
            const int anchor = m_rowAnchor;
            SelectAllRows(FALSE);
            // The walk ends on the anchor, so with multiple selection the anchor stays there for
            // the next Shift+click. With anchor 5 and a click on 8, rows 8, 7, 6 and 5 are
            // selected in that order.
            SelectRowRange(row, anchor, TRUE);
            Notify(GRIDN_ROW_SELECTED);
        }
        return true;
    }
    // SelectRow reads m_style to choose between single and multiple selection. Extended mode
    // borrows one of the two for this click, and the style is put back before returning.
    const int saved = m_style;
    if (m_style & GRID_ROW_EXTENDED) {
        if (!(nFlags & MK_CONTROL)) {
            // A click alone selects the row alone.
            m_style = (m_style & ~GRID_ROW_EXTENDED) | GRID_ROW_SINGLE;
            // With its flag cleared the row takes the selecting branch below, so clicking a row
            // that is already selected keeps it instead of deselecting it.
            GetRow(row, TRUE)->m_selected = 0;
        } else {
            m_style &= ~GRID_ROW_EXTENDED;
        }
    }
    if (!GetRow(row, TRUE)->m_selected) {
        // The commit comes first because a selection closes the grid to editing; a failed entry
        // leaves the row unselected.
        if (CommitEdit() && OnRowSelecting(row)) {
            SelectRow(row, TRUE);
            Notify(GRIDN_ROW_SELECTED);
        }
    } else if (OnRowSelecting(row)) {
        SelectRow(row, FALSE);
        Notify(GRIDN_ROW_DESELECTED);
        // With the last selected row gone, editing is possible again, so the current cell gets its
        // editor back.
        if (m_selectedRows == 0) GotoCell(m_currentRow, m_currentColumn, -1, -1);
    }
    m_style = saved;
    return false;
}

// The column twin of ClickRowTitle, with the same borrowed style, anchor rule and return value:
// true means that the click ended in the Shift branch.
bool CCellManager::ClickColumnTitle(int column, UINT nFlags) {
    if ((nFlags & MK_SHIFT) && (m_style & ~GRID_COL_SINGLE) != 0) {
        if (m_columnAnchor >= 0) {
            const int anchor = m_columnAnchor;
            SelectAllColumns(FALSE);
            SelectColumnRange(column, anchor, TRUE);
            Notify(GRIDN_COLUMN_SELECTED);
        }
        return true;
    }
    const int saved = m_style;
    if (m_style & GRID_COL_EXTENDED) {
        if (!(nFlags & MK_CONTROL)) {
            m_style = (m_style & ~GRID_COL_EXTENDED) | GRID_COL_SINGLE;
            GetColumn(column, TRUE)->m_selected = 0;
        } else {
            m_style &= ~GRID_COL_EXTENDED;
        }
    }
    if (!GetColumn(column, TRUE)->m_selected) {
        if (CommitEdit() && OnColumnSelecting(column)) {
            SelectColumn(column, TRUE);
            Notify(GRIDN_COLUMN_SELECTED);
        }
    } else if (OnColumnSelecting(column)) {
        SelectColumn(column, FALSE);
        Notify(GRIDN_COLUMN_DESELECTED);
        if (m_selectedColumns == 0) GotoCell(m_currentRow, m_currentColumn, -1, -1);
    }
    m_style = saved;
    return false;
}

void CCellManager::OnLButtonDown(UINT nFlags, CPoint point) {
    if (GetRowCount() <= m_fixedRows) return;
    int row = 0, column = 0;
    // HitTest also sets m_cursorZone, which decides next whether this press starts a border drag.
    HitTest(point.x, point.y, row, column, TRUE);
    RECT client{};
    GetClientRect(&client);
    if (m_cursorZone == IDC_GRID_HEIGHT || m_cursorZone == IDC_GRID_WIDTH) {
        // A border: dragged with the mouse captured and a tracking line following it.
        m_trackPoint = point;
        if (m_cursorZone == IDC_GRID_HEIGHT) {
            m_resizedRow = row;
            DrawTrackingLine(client.left, point.y, client.right, point.y);
        } else {
            m_resizedColumn = column;
            DrawTrackingLine(point.x, client.top, point.x, client.bottom);
        }
        SetCapture();
        return;
    }
    if (row >= GetRowCount() || column < 0) return;
    const bool titleRow = row < m_fixedRows, titleColumn = column < m_fixedColumns;
    if (titleRow && titleColumn) {
        if (m_rowSelection || m_columnSelection) {
            // The corner switches between everything and nothing selected. m_allSelected remembers
            // which comes next, and clearing brings the editor back to the current cell.
            if (!m_allSelected) {
                if (CommitEdit()) {
                    m_allSelected = 1;
                    if (m_rowSelection) SelectAllRows(TRUE);
                    if (m_columnSelection) SelectAllColumns(TRUE);
                }
            } else {
                m_allSelected = 0;
                SelectAllRows(FALSE);
                SelectAllColumns(FALSE);
                GotoCell(m_currentRow, m_currentColumn, -1, -1);
            }
        }
    } else if (titleColumn) {
        if (m_rowSelection && ClickRowTitle(row, nFlags)) return;
    } else if (titleRow) {
        if (m_columnSelection && ClickColumnTitle(column, nFlags)) return;
    } else if (IsCellEditable(row, column)) {
        BeginEditAt(row, column, -1, -1);
    }
    // With a selection anchored the grid takes the focus, so that Delete and Space reach
    // OnKeyDown.
    if ((m_rowAnchor >= 0 || m_columnAnchor >= 0) && !Within(m_hWnd, ::GetFocus())) SetFocus();
}

void CCellManager::OnMouseMove(UINT nFlags, CPoint point) {
    int row = 0, column = 0;
    RECT client{};
    GetClientRect(&client);
    if (nFlags == MK_LBUTTON && m_resizedColumn >= 0) {
        DrawTrackingLine(m_trackPoint.x, client.top, m_trackPoint.x, client.bottom);
        // Outside the client area the line stops at its last place. m_trackPoint must match where
        // the line was last drawn, since the next move starts by drawing there again.
        if (point.x >= client.left && point.x < client.right) m_trackPoint.x = point.x;
        DrawTrackingLine(m_trackPoint.x, client.top, m_trackPoint.x, client.bottom);
    } else if (nFlags == MK_LBUTTON && m_resizedRow >= 0) {
        DrawTrackingLine(client.left, m_trackPoint.y, client.right, m_trackPoint.y);
        if (point.y >= client.top && point.y < client.bottom) m_trackPoint.y = point.y;
        DrawTrackingLine(client.left, m_trackPoint.y, client.right, m_trackPoint.y);
    } else {
        HitTest(point.x, point.y, row, column, TRUE);
    }
}

void CCellManager::OnLButtonUp(UINT nFlags, CPoint point) {
    RECT client{};
    GetClientRect(&client);
    int row = 0, column = 0;
    if (m_cursorZone == IDC_GRID_WIDTH && m_resizedColumn >= 0) {
        // The new width runs from the column's left edge to the release point: a column starting
        // at 120 and released at 200 becomes 80 wide. Widths up to one widest character are
        // refused, as is any change while the open entry does not validate.
        const int width = point.x - ColumnLeft(m_resizedColumn);
        if (width > m_maxCharWidth && CommitEdit()) {
            SetColumnPixels(m_resizedColumn, width);
            UpdateHorzExtent();
            GotoCell(m_currentRow, m_currentColumn, -1, -1);
        } else {
            HitTest(point.x, point.y, row, column, TRUE);
        }
        m_resizedColumn = -1;
        DrawTrackingLine(m_trackPoint.x, client.top, m_trackPoint.x, client.bottom);
    } else if (m_cursorZone == IDC_GRID_HEIGHT && m_resizedRow >= 0) {
        RECT line{};
        GetItemRect(RowLine(m_resizedRow), &line);
        const int height = point.y - line.top;
        // A row can grow but not shrink below the height the font needs.
        if (height >= m_rowHeight && CommitEdit()) {
            SetRowHeight(m_resizedRow, height);
            // A line item more and one less: the list box measures again.
            AddString(nullptr);
            DeleteString(static_cast<UINT>(GetCount() - 1));
            GotoCell(m_currentRow, m_currentColumn, -1, -1);
        } else {
            HitTest(point.x, point.y, row, column, TRUE);
        }
        m_resizedRow = -1;
        DrawTrackingLine(client.left, m_trackPoint.y, client.right, m_trackPoint.y);
    } else {
        DefWindowProc(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
        return;
    }
    ReleaseCapture();
    RepaintAll();
    UpdateWindow();
}

// ---- scroll bars --------------------------------------------------------------------------------

int CCellManager::ScrollTarget(int bar, UINT nSBCode, int nPos) {
    const bool rows = bar == SB_VERT;
    const int current = rows ? m_topRow : m_leftColumn;
    const int first = rows ? m_fixedRows : m_fixedColumns;
    // Never below `first`, because std::clamp needs its limits in order.
    const int largest = std::max(first, rows ? GetMaxTopRow() : GetMaxLeftColumn());
    const int visible = rows ? GetVisibleRowCount() : GetVisibleColumnCount();
    switch (nSBCode) {
    case SB_LINEUP:
        return current > first ? current - 1 : current;
    case SB_LINEDOWN:
        return current < largest ? current + 1 : current;
    case SB_PAGEUP:
        return std::max(current - visible, first);
    case SB_PAGEDOWN:
        return std::min(current + visible, largest);
    case SB_THUMBPOSITION: {
        int minimum = 0, maximum = 0;
        ::GetScrollRange(m_hWnd, bar, &minimum, &maximum);
        // A bar without a range moves nothing.
        if (maximum - minimum <= 0) return current;
        // Maps the thumb onto the scrollable rows or columns. With first 1, largest 41, a bar from
        // 0 to 100 and the thumb at 50, the result is 1 + 20 = 21.
        return std::clamp(first + MulDiv(largest - first, nPos, maximum - minimum), first, largest);
    }
    case SB_TOP:
        return first;
    case SB_BOTTOM:
        return largest;
    default:
        return current;
    }
}

void CCellManager::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    // While the thumb is being dragged nothing moves; the grid scrolls once, when the thumb is
    // dropped.
    if (nSBCode == SB_THUMBTRACK || nSBCode == SB_ENDSCROLL || nSBCode > SB_ENDSCROLL) return;
    if (!CommitEdit()) return;
    const int target = ScrollTarget(SB_VERT, nSBCode, static_cast<int>(nPos));
    if (target == m_topRow) return;
    const int oldTop = m_topRow;
    m_topRow = target;
    // If the current cell has left the view, the grid only scrolls. GotoCell would scroll straight
    // back to that cell, so it is called only while the cell still shows, to place its editor
    // anew.
    if (m_currentRow < m_topRow || m_currentColumn < m_leftColumn || m_currentRow >= m_topRow + GetVisibleRowCount()) {
        UpdateVertScroll();
        RepaintScrollingRows();
        UpdateWindow();
    } else {
        GotoCell(m_currentRow, m_currentColumn, oldTop, m_leftColumn);
    }
}

void CCellManager::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    if (nSBCode == SB_THUMBTRACK || nSBCode == SB_ENDSCROLL || nSBCode > SB_ENDSCROLL) return;
    if (!CommitEdit()) return;
    const int target = ScrollTarget(SB_HORZ, nSBCode, static_cast<int>(nPos));
    if (target == m_leftColumn) return;
    const int oldLeft = m_leftColumn;
    m_leftColumn = target;
    // The same rule as for rows, except that the title row shifts as well and everything is
    // repainted.
    if (m_currentColumn < m_leftColumn || m_currentRow < m_topRow ||
        m_currentColumn >= m_leftColumn + GetVisibleColumnCount()) {
        UpdateHorzScroll();
        RepaintAll();
        UpdateWindow();
    } else {
        GotoCell(m_currentRow, m_currentColumn, m_topRow, oldLeft);
    }
}

// ---- focus and colours --------------------------------------------------------------------------

// The list box's own focus notifications (LBN_SETFOCUS is 4, the grid's "move starts") are not sent:
// the grid tells its parent what happens to its cells.
void CCellManager::OnSetFocus(CWnd* pOldWnd) {
    const HWND old = pOldWnd ? pOldWnd->GetSafeHwnd() : nullptr;
    const HWND parent = ::GetParent(m_hWnd);
    if (old && !Within(m_hWnd, old) && parent && Within(parent, old)) {
        // From another control of the dialog: the editor opens on the current cell.
        BeginEditAt(m_currentRow, m_currentColumn, -1, -1);
        // No editor opens when something is selected or editing is off; the row is then repainted
        // to show the focus.
        if (!m_pActiveEditor) RepaintRow(m_currentRow);
    } else if (m_pActiveEditor && m_pActiveEditor->GetWindow()) {
        // The focus came from inside the grid or from outside the dialog, so an editor that is
        // still open simply gets it back.
        m_pActiveEditor->GetWindow()->SetFocus();
    }
}

void CCellManager::OnKillFocus(CWnd* pNewWnd) {
    const HWND next = pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr;
    if (!Within(m_hWnd, next)) RepaintRow(m_currentRow); // the focus rectangle goes
}

HBRUSH CCellManager::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // A combo box's drop-down list shows the grid's grey.
    if (nCtlColor == CTLCOLOR_LISTBOX && pWnd && GridClassOf(pWnd->GetSafeHwnd()).CompareNoCase("ListBox") != 0) {
        // Made once, on first use, and kept in the member because Windows goes on using the brush
        // after this returns.
        if (!m_listBrush.GetSafeHandle()) m_listBrush.CreateSolidBrush(m_lightGrey);
        return m_listBrush;
    }
    CWnd* parent = GetParent();
    if (!parent) return nullptr;
    // The CTLCOLOR codes run in the same order as the WM_CTLCOLOR messages, starting at the
    // message box, so adding the code gives the matching message. The parent thus colours the
    // editors as if they were its own controls.
    return reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORMSGBOX + nCtlColor,
                                                        reinterpret_cast<WPARAM>(pDC ? pDC->GetSafeHdc() : nullptr),
                                                        reinterpret_cast<LPARAM>(pWnd ? pWnd->GetSafeHwnd() : nullptr)));
}
