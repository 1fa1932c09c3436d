/*
 * Keeps a grid's rows, columns, selection, scroll position and editors on top of a plain list box.
 * The list box items carry no data: they are lines on the screen, and RowLine tells which line
 * shows a row. Init attaches the window and sets the counts; Reset takes everything down again.
 * Cell values stay in the records of m_pSource, found through a row's m_data and a column's
 * m_field. An editor is made once per column, filled by LoadEditor, shown by PlaceEditor, and
 * after HideEditor agrees its value is written back by StoreEditor.
 */
#include "ui/cellmanager.h"

#include "ui/combofields.h"
#include "ui/editfields.h"

#include "dbutil/filterutil.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CCellManager, CListBox)

const UINT WM_GRID_FINDREPLACE = RegisterWindowMessageA(FINDMSGSTRINGA);
// Windows gives the same number to everyone who registers the same string, so sender and grid need
// share only the text.
const UINT WM_GETPOPUPMENU = RegisterWindowMessageA("GETPOPUPMENU");

// The two registered messages get their numbers at run time, so they need ON_REGISTERED_MESSAGE;
// ON_MESSAGE serves fixed numbers.
BEGIN_MESSAGE_MAP(CCellManager, CListBox)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_NCMOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_RBUTTONDOWN()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_FRM_GRIDKEY, &CCellManager::OnGridKey)
ON_MESSAGE(WM_GRID_BEGINEDIT, &CCellManager::OnBeginEditMessage)
ON_MESSAGE(WM_FRM_MODIFIED, &CCellManager::OnFieldModified)
ON_REGISTERED_MESSAGE(WM_GRID_FINDREPLACE, &CCellManager::OnFindReplace)
ON_REGISTERED_MESSAGE(WM_GETPOPUPMENU, &CCellManager::OnGetPopupMenu)
END_MESSAGE_MAP()

namespace {

// The order the cursors are loaded and kept in.
constexpr UINT kCursorIds[7] = {IDC_GRID_CORNER, IDC_GRID_STANDARD, IDC_GRID_ROW, IDC_GRID_WIDTH,
                                IDC_GRID_HEIGHT, IDC_GRID_COLUMN,   IDC_GRID_EDIT};

} // namespace

CCellManager::CRow::~CRow() {
    for (INT_PTR i = 0; i < m_cells.GetSize(); ++i)
        operator delete(m_cells[i]);
}

CCellManager::CCellManager(int editable, int rowSelection, int columnSelection, int style, int lineWidth,
                           int rowsDeletable)
    : m_style(style), m_lineWidth(lineWidth), m_editable(editable), m_rowsDeletable(rowsDeletable),
      m_rowSelection(rowSelection), m_columnSelection(columnSelection) {}

CCellManager::~CCellManager() {
    // Forced, so an entry still open in an editor is dropped rather than committed.
    Reset(TRUE);
}

HCURSOR CCellManager::CursorOf(UINT id) const {
    // m_cursors is parallel to kCursorIds, so both must keep the same order and length. An id that
    // is not in the list gives null.
    for (int i = 0; i < 7; ++i)
        if (kCursorIds[i] == id) return m_cursors[i];
    return nullptr;
}

void CCellManager::DestroyCursors() {
    for (HCURSOR& cursor : m_cursors) {
        if (cursor) DestroyCursor(cursor);
        // Set to null so that a later Init loads the cursor again instead of keeping a destroyed
        // handle.
        cursor = nullptr;
    }
}

// ---- set-up -------------------------------------------------------------------------------------

int CCellManager::Init(CWnd* pParent, UINT nID, CRecordDArray* pSource, int nRows, int nColumns,
                       const int* pWidths, int) {
    // Stays set until the counts, widths and current cell agree with each other again.
    m_suspended = 1;
    if (m_initialised) Reset(FALSE);
    for (int i = 0; i < 7; ++i)
        if (!m_cursors[i]) m_cursors[i] = LoadResCursor(kCursorIds[i]);
    // Line and margin together make 3 pixels: a line of 1 leaves a margin of 2.
    m_textMargin = 3 - m_lineWidth;
    m_allSelected = 0;
    // The screen's device context is needed only to match the greys to colours the display can
    // show.
    if (HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {
        m_lightGrey = GetNearestColor(display, RGB(192, 192, 192));
        m_textColor = 0;
        m_highlightTextColor = RGB(255, 255, 255);
        m_lightEdgeColor = RGB(255, 255, 255);
        m_darkEdgeColor = GetNearestColor(display, RGB(128, 128, 128));
        m_titleBackground = RGB(128, 128, 128);
        DeleteDC(display);
    }
    bool attachedNow = false;
    // The window is attached only the first time. A later Init keeps it and just exchanges the
    // source, rows and columns.
    if (!m_hWnd) {
        m_maxCharWidth = 0;
        // Attaching also measures the font, through GetSuperWndProcAddr. That has to happen before
        // SetColumnChars below turns characters into pixels.
        SubclassDlgItem(nID, pParent);
        attachedNow = true;
    }
    m_pSource = pSource;
    // The columns must exist before the widths are set, because SetColumnChars indexes the column
    // array.
    SetColumnCount(nColumns);
    if (pWidths)
        for (int i = 0; i < nColumns; ++i)
            SetColumnChars(i, pWidths[i]);
    SetRowCount(nRows);
    // Without a row beyond the titles there is no cell to stand on, so the current row is left
    // alone.
    if (GetRowCount() > m_fixedRows) SetCurrentRow(m_fixedRows, TRUE);
    if (GetColumnCount() > m_fixedColumns) SetCurrentColumn(m_fixedColumns, TRUE);
    if (attachedNow)
        FitWindow(TRUE, TRUE);
    else
        UpdateHorzExtent();
    m_suspended = 0;
    m_initialised = 1;
    return 1;
}

// Empties the grid and returns it to its state before Init. Without bForce an entry that does not
// validate stops it with FALSE and nothing is changed. With bForce the entry is lost and the
// cursors go too, even if the grid was never initialised.
BOOL CCellManager::Reset(BOOL bForce) {
    if (!m_initialised) {
        if (bForce) DestroyCursors();
        return TRUE;
    }
    if (!bForce && !CommitEdit()) return FALSE;
    m_suspended = 1;
    SetRowCount(0);
    SetColumnCount(0);
    DestroyEditors();
    m_topRow = m_fixedRows;
    m_leftColumn = m_fixedColumns;
    // -1 stands for no cell, no drag and no anchor in the members below; the code elsewhere tests
    // for it with >= 0.
    m_currentRow = m_currentColumn = -1;
    m_resizedRow = m_resizedColumn = -1;
    m_menuRow = m_menuColumn = -1;
    m_rowAnchor = m_columnAnchor = -1;
    m_allSelected = 0;
    m_selectedRows = m_selectedColumns = 0;
    m_initialised = 0;
    if (bForce) DestroyCursors();
    return TRUE;
}

void CCellManager::SetStyle(int style) {
    m_style = style;
    // Before Init only the value is stored, as there is nothing to measure or repaint yet.
    if (!m_initialised) return;
    RecalcMetrics();
    if (m_hWnd) RepaintAll();
}

void CCellManager::SetGridFont(CFont* pFont, BOOL bRedraw) {
    SetFont(pFont, FALSE);
    RecalcMetrics();
    if (bRedraw && m_hWnd) RepaintAll();
}

void CCellManager::RecalcMetrics() {
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return;
    // A null answer means that the control uses the system font. Nothing is then selected, and the
    // metrics are those of the context's default font.
    HFONT font = m_hWnd ? reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)) : nullptr;
    HGDIOBJ old = font ? SelectObject(display, font) : nullptr;
    GetTextMetricsA(display, &m_metrics);
    // The font must be out of the context before the context is deleted.
    if (old) SelectObject(display, old);
    DeleteDC(display);
    // Text height plus some air: a font of height 16 without extra leading gives 24, one of height
    // 15 gives 21.
    m_rowHeight = m_metrics.tmHeight + m_metrics.tmExternalLeading + (m_metrics.tmHeight > 15 ? 8 : 6);
    m_maxCharWidth = m_metrics.tmMaxCharWidth;
    if (!m_hWnd) return;
    if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
        // Rows that exist are all set to the new height, including those dragged to another one.
        // Null entries need nothing, since GetRow makes them with m_rowHeight.
        for (int row = 0; row < GetRowCount(); ++row) {
            if (CRow* r = m_rows[row]) r->m_height = m_rowHeight;
            if (row < kMaxLineItems) SetItemHeight(row, static_cast<UINT>(m_rowHeight));
        }
    } else {
        // A list box whose items share one height takes it through item 0.
        SetItemHeight(0, static_cast<UINT>(m_rowHeight));
    }
}

WNDPROC* CCellManager::GetSuperWndProcAddr() {
    // MFC asks for this address while it subclasses the window, when m_hWnd is already set. A row
    // height of -1 means not yet measured, so the font is normally measured once here.
    if (m_rowHeight == -1 && m_hWnd) RecalcMetrics();
    return CListBox::GetSuperWndProcAddr();
}

// ---- rows and columns ---------------------------------------------------------------------------

BOOL CCellManager::SetRowCount(int n) {
    // A current row (top row) at or past the new end would point past the last row.
    if (m_currentRow >= n && m_currentRow > 0) m_currentRow = m_fixedRows;
    if (m_topRow >= n && m_topRow > 0) m_topRow = m_fixedRows;
    // Drawing is held back while items come and go, and released before returning.
    if (m_hWnd) ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    // The array holds plain pointers, so the rows past the new end must be deleted before SetSize
    // drops them.
    for (int row = n; row < GetRowCount(); ++row)
        delete m_rows[row];
    m_rows.SetSize(n); // new entries are null: GetRow makes them
    BOOL ok = TRUE;
    if (m_hWnd && n > 0) {
        // One item per row is enough, and no more than kMaxLineItems are made. Rows beyond that
        // are still reached, because items show rows counted from m_topRow.
        while (GetCount() < n && GetCount() < kMaxLineItems)
            if (AddString(nullptr) < 0) {
                ok = FALSE;
                break;
            }
        while (GetCount() > n)
            if (DeleteString(static_cast<UINT>(GetCount() - 1)) < 0) {
                ok = FALSE;
                break;
            }
        if (!(GetStyle() & LBS_OWNERDRAWVARIABLE) && m_rowHeight > 0)
            SetItemHeight(0, static_cast<UINT>(m_rowHeight));
    }
    if (m_hWnd) ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    return ok;
}

int CCellManager::SetColumnCount(int n) {
    if (n < m_currentColumn) m_currentColumn = m_fixedColumns;
    if (n < m_leftColumn) m_leftColumn = m_fixedColumns;
    // Freed before the array shrinks, as with the rows.
    for (int column = n; column < GetColumnCount(); ++column)
        delete m_columns[column];
    const int old = GetColumnCount();
    m_columns.SetSize(n);
    for (int column = old; column < n; ++column)
        m_columns[column] = nullptr;
    return 1;
}

CCellManager::CRow* CCellManager::GetRow(int index, BOOL bCreate) {
    CRow*& row = m_rows[index]; // outside the array: the invalid-argument exception
    // Rows are made on first use. A row made this way gets its own index as data, so by default
    // row 4 shows record 4. The reference stores the new row in the array itself.
    if (!row && bCreate) row = new CRow(m_rowHeight, index);
    return row;
}

CCellManager::CColumn* CCellManager::GetColumn(int index, BOOL bCreate) {
    CColumn*& column = m_columns[index];
    if (!column && bCreate) {
        column = new CColumn;
        // A column made on first use shows the field with its own number, until AddColumn or
        // InsertColumn arranges things differently.
        column->m_field = index;
    }
    return column;
}

// `data` is the index of the record the row shows, which need not be the row's own position.
void CCellManager::AddRow(int data) {
    m_rows.Add(new CRow(m_rowHeight, data));
    if (m_hWnd && GetCount() < kMaxLineItems) AddString(nullptr);
}

void CCellManager::InsertRow(int index, int data) {
    m_rows.InsertAt(index, new CRow(m_rowHeight, data));
    // The new item goes at the end wherever the row was inserted: items are only lines, so their
    // number matters and not their order.
    if (m_hWnd && GetCount() < kMaxLineItems) AddString(nullptr);
}

void CCellManager::DeleteRow(int index) {
    CRow* row = GetRow(index, FALSE);
    // Deselected first, so that m_selectedRows and the anchor stop counting a row that is about to
    // be deleted.
    if (row && row->m_selected) SelectRow(index, FALSE);
    delete row;
    m_rows.RemoveAt(index);
    // An item goes only once the rows no longer fill the limit. Dropping from kMaxLineItems + 1
    // rows to kMaxLineItems still needs all the items.
    if (m_hWnd && GetRowCount() < kMaxLineItems) DeleteString(static_cast<UINT>(index));
}

void CCellManager::FillRows(int first, int end) {
    // An end of -1 appends a single row for record `first`. Otherwise the rows are replaced by the
    // records from first up to, but not including, end: (2, 5) gives rows for 2, 3 and 4.
    if (end == -1) {
        AddRow(first);
        return;
    }
    RemoveAllRows();
    if (!m_hWnd) return;
    ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    for (int i = first; i < end; ++i)
        AddRow(i);
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    RepaintAll();
}

void CCellManager::RemoveAllRows() {
    for (int row = 0; row < GetRowCount(); ++row)
        delete m_rows[row];
    m_rows.RemoveAll();
    if (m_hWnd) ResetContent();
}

void CCellManager::AddColumn(int field) {
    auto* column = new CColumn;
    column->m_field = field;
    m_columns.Add(column);
}

void CCellManager::InsertColumn(int index) {
    auto* column = new CColumn;
    // The new column shows the field numbered like its position. The columns pushed to the right
    // keep their own m_field and go on showing the same data.
    column->m_field = index;
    m_columns.InsertAt(index, column);
}

void CCellManager::DeleteColumn(int index) {
    CColumn* column = GetColumn(index, FALSE);
    // As in DeleteRow, the count and the anchor must let go of the column before it is deleted.
    if (column && column->m_selected) SelectColumn(index, FALSE);
    delete column;
    m_columns.RemoveAt(index);
}

void CCellManager::SetFixedRows(int n) {
    // Neither the current row nor the top row may lie among the titles, so both move to the first
    // scrolling row, which is n.
    if (m_currentRow < n || m_currentRow >= GetRowCount()) m_currentRow = n;
    if (m_topRow < n || m_topRow >= GetRowCount()) m_topRow = n;
    m_fixedRows = n;
}

void CCellManager::SetFixedColumns(int n) {
    if (m_currentColumn < n || m_currentColumn >= GetColumnCount()) m_currentColumn = n;
    if (m_leftColumn < n || m_leftColumn >= GetColumnCount()) m_leftColumn = n;
    m_fixedColumns = n;
}

void CCellManager::SetColumnChars(int column, int chars) {
    CColumn* c = GetColumn(column, TRUE);
    c->m_chars = chars;
    // Average character width times the count, plus room for one widest character and the line.
    // With widths of 6 and 14 and a line of 1, 10 characters give 60 + 15 = 75 pixels. 0
    // characters give 0 pixels, which hides the column and makes its cells uneditable.
    c->m_pixels = chars * m_metrics.tmAveCharWidth;
    if (chars >= 1) c->m_pixels += m_lineWidth + m_maxCharWidth;
}

void CCellManager::SetColumnPixels(int column, int pixels) {
    GetColumn(column, TRUE)->m_pixels = pixels;
}

void CCellManager::SetColumnReadOnly(int column, BOOL bReadOnly) {
    GetColumn(column, TRUE)->m_readOnly = bReadOnly;
}

int CCellManager::GetRowHeight(int row) {
    // When all items share one height, the list box itself knows it. Only a list box with variable
    // heights, or a grid without a window, uses the row's own value.
    if (m_hWnd && !(GetStyle() & LBS_OWNERDRAWVARIABLE)) return GetItemHeight(0);
    CRow* r = GetRow(row, TRUE);
    return r->m_height;
}

void CCellManager::SetRowHeight(int row, int height) {
    GetRow(row, TRUE)->m_height = height;
    if (m_hWnd) SetItemHeight(row, static_cast<UINT>(height));
}

// ---- geometry -----------------------------------------------------------------------------------

int CCellManager::RowLine(int row) const {
    const int line = row < m_fixedRows ? row : row < m_topRow ? -1 : row - m_topRow + m_fixedRows;
    // Callers must test for -1. It also covers rows past the end and lines beyond the item limit;
    // a line that is returned may still lie below the window's edge.
    return line >= 0 && line < kMaxLineItems && row < GetRowCount() ? line : -1;
}

// Counts the scrolling rows that fit below the titles, from the current top row on. Since heights
// may differ, the answer can change with m_topRow. Without a window there is no space and the
// count is 0.
int CCellManager::GetVisibleRowCount() {
    RECT client{};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    int space = client.bottom - client.top;
    for (int row = 0; row < m_fixedRows && row < GetRowCount(); ++row)
        space -= GetRowHeight(row);
    int sum = 0, count = 0, last = 0;
    for (int row = m_topRow; sum < space && row < GetRowCount(); ++row) {
        last = GetRowHeight(row);
        sum += last;
        ++count;
    }
    // A row cut off at the bottom does not count, unless it is the only one. A space of 50 with
    // rows of 20 adds up to 60 after three rows, so the count is 2.
    if (sum > space && count > 1) --count;
    return count;
}

int CCellManager::GetVisibleColumnCount() {
    RECT client{};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    int space = client.right - client.left;
    for (int column = 0; column < m_fixedColumns && column < GetColumnCount(); ++column)
        space -= GetColumn(column, TRUE)->m_pixels;
    int sum = 0, count = 0;
    for (int column = m_leftColumn; sum < space && column < GetColumnCount(); ++column) {
        sum += GetColumn(column, TRUE)->m_pixels;
        ++count;
    }
    // As with rows, a column that is cut off counts only when it is the only one.
    if (sum > space && count > 1) --count;
    return count;
}

int CCellManager::GetMaxTopRow() {
    // The top row at which the last row just shows: 20 rows with 6 visible give 14, so rows 14 to
    // 19 are on screen. It rests on the present count of visible rows and is exact only if the
    // rows at the end are as high.
    return GetRowCount() - 1 - GetVisibleRowCount() + 1;
}

int CCellManager::GetMaxLeftColumn() {
    return GetColumnCount() - 1 - GetVisibleColumnCount() + 1;
}

int CCellManager::GetRowRect(int row, LPRECT rect) {
    return GetItemRect(row, rect);
}

// Adds up widths in screen order, the title columns first and then from m_leftColumn. A column
// scrolled off to the left gives -1, while one past the right edge still gets its position.
int CCellManager::ColumnLeft(int column) {
    int x = 0;
    for (int c = 0; c < m_fixedColumns && c < GetColumnCount(); ++c) {
        if (c == column) return x;
        x += GetColumn(c, TRUE)->m_pixels;
    }
    for (int c = m_leftColumn; c < GetColumnCount(); ++c) {
        if (c == column) return x;
        x += GetColumn(c, TRUE)->m_pixels;
    }
    return -1;
}

// Finds the cell under a point. Below the last row, `row` is the row count, which callers must
// treat as no row; to the right of all columns, `column` is the last one. With bSetCursor it also
// records the zone in m_cursorZone, which the mouse handlers use to recognise a border drag.
void CCellManager::HitTest(int x, int y, int& row, int& column, BOOL bSetCursor) {
    row = GetRowCount();
    RECT line{};
    for (int i = 0; i < GetCount(); ++i) {
        const int r = LineRow(i);
        if (r >= GetRowCount()) break;
        if (GetItemRect(i, &line) >= 0 && y >= line.top && y < line.bottom) {
            row = r;
            break;
        }
    }
    column = GetColumnCount() - 1;
    int left = 0;
    // Each miss moves `left` on to the next column, so this works only if it is called for the
    // columns in screen order, as the two loops do.
    auto within = [&](int c) {
        const int right = left + GetColumn(c, TRUE)->m_pixels;
        if (x >= left && x < right) return true;
        left = right;
        return false;
    };
    bool found = false;
    for (int c = 0; !found && c < m_fixedColumns && c < GetColumnCount(); ++c)
        if (within(c)) column = c, found = true;
    for (int c = m_leftColumn; !found && c < GetColumnCount(); ++c)
        if (within(c)) column = c, found = true;
    if (!bSetCursor) return;
    m_cursorZone = HitZone(x, y, row, column);
    SetCursor(CursorOf(m_cursorZone));
}

UINT CCellManager::HitZone(int x, int y, int row, int column) {
    const bool titleRow = row < m_fixedRows, titleColumn = column >= 0 && column < m_fixedColumns;
    // The border zone reaches two line widths in from the right or bottom edge. For a column from
    // 100 to 180 with a line of 1, x from 178 on means resizing.
    const int tolerance = 2 * m_lineWidth;
    if (titleRow && titleColumn) return m_rowSelection || m_columnSelection ? IDC_GRID_CORNER : IDC_GRID_STANDARD;
    if (titleColumn && row < GetRowCount()) {
        RECT line{};
        GetItemRect(RowLine(row), &line);
        // The height zone exists only over title columns, and the width zone further down only
        // over title rows. Over ordinary cells no border can be grabbed.
        return line.bottom - y <= tolerance ? IDC_GRID_HEIGHT : m_rowSelection ? IDC_GRID_ROW : IDC_GRID_STANDARD;
    }
    if (titleRow && column >= 0) {
        const int left = ColumnLeft(column);
        const bool border = left >= 0 && left + GetColumn(column, TRUE)->m_pixels - x <= tolerance;
        return border ? IDC_GRID_WIDTH : m_columnSelection ? IDC_GRID_COLUMN : IDC_GRID_STANDARD;
    }
    // The editing cursor shows only over the current cell, and only while its editor is open.
    if (HasEditorActive() && row == m_currentRow && column == m_currentColumn) return IDC_GRID_EDIT;
    return IDC_GRID_STANDARD;
}

// Scrolls as little as possible to bring a cell into view, by counts measured once at the start.
// With top row 1, 5 rows visible and row 8 wanted, it stops at top row 4, if the last top row
// allows it. It neither repaints nor moves the scroll bars; that is left to the caller.
void CCellManager::EnsureVisible(int row, int column) {
    const int rows = GetVisibleRowCount();
    const int maxTop = GetRowCount() - rows;
    while (m_topRow > m_fixedRows && m_topRow > row)
        --m_topRow;
    while (m_topRow < maxTop && row >= m_topRow + rows)
        ++m_topRow;
    const int columns = GetVisibleColumnCount();
    const int maxLeft = GetColumnCount() - columns;
    while (m_leftColumn > m_fixedColumns && m_leftColumn > column)
        --m_leftColumn;
    while (m_leftColumn < maxLeft && column >= m_leftColumn + columns)
        ++m_leftColumn;
}

void CCellManager::FitWindow(BOOL bWidth, BOOL bHeight) {
    m_leftColumn = m_fixedColumns;
    m_topRow = m_fixedRows;
    if (!m_hWnd) return;
    RECT window{}, client{}, parentClient{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    HWND parent = ::GetParent(m_hWnd);
    if (parent) ::GetClientRect(parent, &parentClient); // the window's rectangle is in these coordinates
    int width = window.right - window.left, height = window.bottom - window.top;
    if (bWidth) {
        const int space = client.right - client.left;
        // Widths are added up until the space is filled, and the surplus tells how far the window
        // must grow to end on a column's edge. A space of 200 with columns of 80 reaches 240, so
        // 40 more are needed.
        int sum = 0;
        bool reached = false;
        for (int c = 0; !reached && c < GetColumnCount(); ++c) {
            if (c >= m_fixedColumns && c < m_leftColumn) continue;
            sum += GetColumn(c, TRUE)->m_pixels;
            reached = sum >= space;
        }
        const int grown = width + (sum - space);
        if (reached && grown >= width && window.left + grown <= parentClient.right) width = grown;
    }
    if (bHeight) {
        const int space = client.bottom - client.top;
        int sum = 0;
        bool reached = false;
        for (int r = 0; !reached && r < GetRowCount(); ++r) {
            if (r >= m_fixedRows && r < m_topRow) continue;
            sum += GetRowHeight(r);
            reached = sum >= space;
        }
        if (reached) {
            if (window.top + height + (sum - space) <= parentClient.bottom) height += sum - space;
        } else if (m_rowHeight > 0) {
            // The rows ran out before the space did, so empty rows of standard height are added in
            // thought. 60 pixels of rows in a space of 100 with a height of 24 reach 108, and the
            // window grows by 8.
            while (sum < space)
                sum += m_rowHeight;
            height += sum - space;
        }
    }
    ::MoveWindow(m_hWnd, window.left, window.top, width, height, TRUE);
    UpdateHorzExtent();
}

void CCellManager::UpdateHorzExtent() {
    int width = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        width += GetColumn(c, TRUE)->m_pixels;
    if (m_hWnd) SetHorizontalExtent(width);
}

void CCellManager::UpdateVertScroll() {
    if (!m_hWnd) return;
    int minimum = 0, maximum = 0;
    ::GetScrollRange(m_hWnd, SB_VERT, &minimum, &maximum);
    // The number of steps the top row can take. If 30 steps are left and the bar runs from 0 to
    // 100, a top row 15 past the first scrolling one puts the thumb at 50.
    const int scrollable = GetRowCount() - GetVisibleRowCount() - m_fixedRows;
    // With nothing to scroll the thumb stays at the bar's minimum.
    const int position =
        scrollable > 0 ? minimum + MulDiv(maximum - minimum, m_topRow - m_fixedRows, scrollable) : minimum;
    ::SetScrollPos(m_hWnd, SB_VERT, position, TRUE);
}

void CCellManager::UpdateHorzScroll() {
    if (!m_hWnd) return;
    int minimum = 0, maximum = 0;
    ::GetScrollRange(m_hWnd, SB_HORZ, &minimum, &maximum);
    const int scrollable = GetColumnCount() - GetVisibleColumnCount() - m_fixedColumns;
    const int position = scrollable > 0
                             ? minimum + MulDiv(maximum - minimum, m_leftColumn - m_fixedColumns, scrollable)
                             : minimum;
    ::SetScrollPos(m_hWnd, SB_HORZ, position, TRUE);
}

// ---- current cell and selection -----------------------------------------------------------------

void CCellManager::RepaintRow(int row) {
    // A row that is not on a line is skipped, so callers may pass any row, even one scrolled away.
    const int line = RowLine(row);
    RECT rect{};
    if (m_hWnd && line >= 0 && GetItemRect(line, &rect) >= 0) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

void CCellManager::RepaintAll() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CCellManager::SetCurrentRow(int row, BOOL bRepaint) {
    // An unchanged row, a title row or one past the end is ignored without a sign, so callers that
    // must know have to look at m_currentRow afterwards.
    if (row == m_currentRow || row < m_fixedRows || row >= GetRowCount()) return;
    const int old = m_currentRow;
    m_currentRow = row;
    if (bRepaint) {
        // -1 means that there was no current row and so nothing to redraw.
        if (old >= 0) RepaintRow(old);
        RepaintRow(row);
    }
}

void CCellManager::SetCurrentColumn(int column, BOOL bRepaint) {
    if (column == m_currentColumn || column < m_fixedColumns || column >= GetColumnCount()) return;
    m_currentColumn = column;
    if (bRepaint && m_currentRow >= 0) RepaintRow(m_currentRow);
}

void CCellManager::SelectRow(int row, BOOL bSelect) {
    // Without the single style rows are selected independently, and a row of -1 means all
    // scrolling rows; the anchor then ends on the last one.
    if (!(m_style & GRID_ROW_SINGLE)) {
        if (row == -1) {
            m_selectedRows = 0;
            m_rowAnchor = -1;
            for (int r = m_fixedRows; r < GetRowCount(); ++r) {
                CRow* each = GetRow(r, TRUE);
                each->m_selected = bSelect;
                if (bSelect) {
                    m_rowAnchor = r;
                    ++m_selectedRows;
                }
            }
            RepaintAll();
            return;
        }
        CRow* each = GetRow(row, TRUE);
        // The count changes only when the flag really flips, so selecting a row twice does not
        // count it twice. Deselecting the anchor leaves no anchor.
        if (!bSelect && each->m_selected) {
            each->m_selected = 0;
            --m_selectedRows;
            if (m_rowAnchor == row) m_rowAnchor = -1;
        } else if (bSelect && !each->m_selected) {
            each->m_selected = 1;
            m_rowAnchor = row;
            ++m_selectedRows;
        }
        RepaintRow(row);
        return;
    }
    if (m_selectedRows > 0) {
        // With exactly one row selected the anchor says which it is. If several are left from
        // multiple selection, all rows are searched, without creating those never used.
        if (m_selectedRows == 1 && m_rowAnchor >= 0) {
            GetRow(m_rowAnchor, TRUE)->m_selected = 0;
            RepaintRow(m_rowAnchor);
        } else {
            for (int r = 0; r < GetRowCount(); ++r)
                if (CRow* each = GetRow(r, FALSE); each && each->m_selected) {
                    each->m_selected = 0;
                    RepaintRow(r);
                }
        }
    }
    m_rowAnchor = -1;
    m_selectedRows = 0;
    if (!bSelect) return;
    // In single mode -1 cannot mean all rows, so it selects the first scrolling one.
    if (row == -1) row = m_fixedRows;
    if (row >= GetRowCount()) return;
    GetRow(row, TRUE)->m_selected = 1;
    m_rowAnchor = row;
    m_selectedRows = 1;
    RepaintRow(row);
}

// Works like SelectRow, but repaints the whole grid in both modes, because a column crosses every
// row on screen.
void CCellManager::SelectColumn(int column, BOOL bSelect) {
    if (!(m_style & GRID_COL_SINGLE)) {
        if (column == -1) {
            m_selectedColumns = 0;
            m_columnAnchor = -1;
            for (int c = m_fixedColumns; c < GetColumnCount(); ++c) {
                GetColumn(c, TRUE)->m_selected = bSelect;
                if (bSelect) {
                    m_columnAnchor = c;
                    ++m_selectedColumns;
                }
            }
        } else {
            CColumn* each = GetColumn(column, TRUE);
            if (!bSelect && each->m_selected) {
                each->m_selected = 0;
                --m_selectedColumns;
                if (m_columnAnchor == column) m_columnAnchor = -1;
            } else if (bSelect && !each->m_selected) {
                each->m_selected = 1;
                m_columnAnchor = column;
                ++m_selectedColumns;
            }
        }
        RepaintAll();
        return;
    }
    if (m_selectedColumns > 0) {
        if (m_selectedColumns == 1 && m_columnAnchor >= 0)
            GetColumn(m_columnAnchor, TRUE)->m_selected = 0;
        else
            for (int c = 0; c < GetColumnCount(); ++c)
                if (CColumn* each = GetColumn(c, FALSE)) each->m_selected = 0;
    }
    m_columnAnchor = -1;
    m_selectedColumns = 0;
    if (bSelect) {
        if (column == -1) column = m_fixedColumns;
        if (column < GetColumnCount()) {
            GetColumn(column, TRUE)->m_selected = 1;
            m_columnAnchor = column;
            m_selectedColumns = 1;
        }
    }
    RepaintAll();
}

void CCellManager::SelectRowRange(int from, int to, BOOL bSelect) {
    const int step = from <= to ? 1 : -1;
    // The end is tested after selecting, so both ends belong to the range and equal ends select
    // one row. The last row handled is `to`, which matters to callers that care where the anchor
    // ends up.
    for (int r = from;; r += step) {
        SelectRow(r, bSelect);
        if (r == to) break;
    }
}

void CCellManager::SelectColumnRange(int from, int to, BOOL bSelect) {
    const int step = from <= to ? 1 : -1;
    for (int c = from;; c += step) {
        SelectColumn(c, bSelect);
        if (c == to) break;
    }
}

// ---- cells and editors --------------------------------------------------------------------------

CCommonD* CCellManager::GetCell(int row, int column) {
    if (!m_pSource) return nullptr;
    // The value belongs to the record, not to the grid, so StoreEditor changes the source
    // directly. Without a source or a record the result is null, which callers must expect.
    CRecordD* record = m_pSource->GetAt(GetRow(row, TRUE)->m_data);
    return record ? record->GetAt(GetColumn(column, TRUE)->m_field) : nullptr;
}

BOOL CCellManager::IsCellEditable(int row, int column) {
    const CColumn* c = GetColumn(column, TRUE);
    // A width of 0 means hidden, so moves and searches pass over the column.
    if (c->m_readOnly || c->m_pixels == 0) return FALSE;
    // A value of a kind that no editor class takes cannot be edited: moves pass over it.
    const CCommonD* value = GetCell(row, column);
    return value && value->GetKind() >= kKindString && value->GetKind() <= kKindTime;
}

CCommonD* CCellManager::GetDisplayValue(int row, int column) {
    return GetCell(row, column);
}

CFrm* CCellManager::CreateEditor(int row, int column) {
    const CCommonD* value = GetCell(row, column);
    if (!value || column < 0) return nullptr;
    CFrm* editor = nullptr;
    // The value's kind picks the editor class, and several kinds can share one. An unlisted kind
    // gives null, and the cell then gets no editor.
    switch (value->GetKind()) {
    case 0:
        editor = new CEditStr;
        break;
    case 1:
    case 2:
    case 3:
        editor = new CEditFloat;
        break;
    case 4:
    case 5:
        editor = new CEditInt;
        break;
    case 6:
        editor = new CEditDate;
        break;
    case 7:
        editor = new CEditTime;
        break;
    default:
        return nullptr;
    }
    // The array grows only as far as the columns that have been edited. The gaps are set to null,
    // which GetEditor reads as not made yet.
    if (m_editors.GetSize() <= column) {
        const INT_PTR old = m_editors.GetSize();
        m_editors.SetSize(column + 1);
        for (INT_PTR i = old; i <= column; ++i)
            m_editors[i] = nullptr;
    }
    delete m_editors[column];
    m_editors[column] = editor;
    editor->Create(this, 0);
    return editor;
}

CFrm* CCellManager::GetCurrentEditor() {
    return GetEditor(m_currentRow, m_currentColumn);
}

CFrm* CCellManager::GetEditor(int row, int column) {
    // The editor kept for a column serves all its rows, whichever row it was made for. The cells
    // of one column must therefore hold kinds that the same editor class can take.
    if (column >= 0 && column < m_editors.GetSize() && m_editors[column]) return m_editors[column];
    return CreateEditor(row, column);
}

void CCellManager::DestroyEditors() {
    for (INT_PTR i = 0; i < m_editors.GetSize(); ++i) {
        CFrm* editor = m_editors[i];
        if (!editor) continue;
        // The window goes with its object (a combo box's edit with its combo box).
        auto* edit = dynamic_cast<CCBEdWnd*>(editor);
        // An inner edit belongs to its combo box, so there the combo box's window is destroyed and
        // the combo box object deleted, not the edit. Windows are destroyed while their objects
        // still exist.
        CWnd* window = edit && edit->m_pOwner ? static_cast<CWnd*>(edit->m_pOwner) : editor->GetWindow();
        if (window && window->GetSafeHwnd()) window->DestroyWindow();
        if (edit && edit->m_pOwner)
            delete edit->m_pOwner;
        else
            delete editor;
    }
    m_editors.RemoveAll();
    // The active editor was one of those just deleted, so the pointer must not outlive them.
    m_pActiveEditor = nullptr;
}

void CCellManager::LoadEditor() {
    if (!m_pActiveEditor) return;
    if (CCommonD* value = GetCell(m_currentRow, m_currentColumn)) m_pActiveEditor->LoadValue(*value);
}

void CCellManager::StoreEditor() {
    if (!m_pActiveEditor) return;
    CCommonD* value = GetCell(m_currentRow, m_currentColumn);
    CCommonD* edited = m_pActiveEditor->GetValue();
    // Assign writes into the cell's existing value object, so the record keeps the same object
    // throughout.
    if (value && edited) value->Assign(*edited);
}

void CCellManager::FormatCell(CCommonD* value, int, int, CString& text, LPCSTR flag) {
    value->Format(text, flag);
}

void CCellManager::PlaceEditor(int x, int y, int width, int height, BOOL bRepaint) {
    if (!m_pActiveEditor) return;
    m_pActiveEditor->ShowAt(x, y, width, height, bRepaint);
    // Sent after the window is in place, so the owner can adjust what is already showing.
    Notify(GRIDN_EDITOR_PLACED);
}

BOOL CCellManager::HideEditor() {
    if (!m_pActiveEditor) return TRUE;
    // The editor itself decides whether its entry is good enough to hide. If it refuses, nothing
    // is notified and CommitEdit reports the failure to whoever wanted to move.
    if (!m_pActiveEditor->Hide()) return FALSE;
    Notify(GRIDN_EDITOR_HIDDEN);
    return TRUE;
}

BOOL CCellManager::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The grid's own commands come first; only what they leave unhandled reaches the list box.
    if (OnGridCommand(wParam, lParam)) return TRUE;
    return CListBox::OnCommand(wParam, lParam);
}

void CCellManager::OnNcMouseMove(UINT, CPoint) {
    // HitTest sets cursors only for points inside the client area, so over the scroll bars and the
    // frame the arrow must be restored.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

void CCellManager::Notify(int code) {
    // Reaches the parent in the form of an ordinary control notification. It is sent and not
    // posted, so the parent's handler runs to its end before the move or commit in progress
    // continues.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- the field part -----------------------------------------------------------------------------

BOOL CCellManager::Commit() {
    const BOOL ok = CommitEdit();
    // Here the flag means that the last commit failed. CanLeaveField in another grid reads it and
    // refuses to take the focus away until a later commit succeeds.
    m_modified = ok ? 0 : 1;
    return ok;
}

void CCellManager::GetCaption(CString& out) {
    out = m_caption.IsEmpty() ? CString("CellManager") : m_caption;
}
