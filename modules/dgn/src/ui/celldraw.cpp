// How the cell grid paints its lines: backgrounds, cell edges and lines, cell texts, selection boxes,
// the focus rectangle of the current cell and the tracking line of a border being dragged.
#include "ui/cellmanager.h"

namespace {

// The colour every grid line has with the standard colours: red 7, green 0, blue 0.
constexpr COLORREF kStandardLineColor = RGB(7, 0, 0);

// Fills a rectangle with a solid colour.
void FillSolid(HDC hdc, const RECT& rect, COLORREF color) {
    // An empty or inverted rectangle is dropped before a brush is made. DrawRowBackground relies
    // on this when there are no fixed columns or no room is left below the last line.
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
}

// A pen selected for the lifetime of the object.
class ScopedPen {
public:
    // Members are initialised in the order of their declaration, so m_pen has to stay declared
    // before m_old, whose initialiser selects it.
    ScopedPen(HDC hdc, int width, COLORREF color)
        : m_hdc(hdc), m_pen(CreatePen(PS_SOLID, width, color)), m_old(SelectObject(hdc, m_pen)) {}
    ~ScopedPen() {
        // The old pen goes back first, because GDI does not properly delete a pen that is still
        // selected into a device context.
        if (m_old) SelectObject(m_hdc, m_old);
        DeleteObject(m_pen);
    }
    // A copy would restore and delete the same pen a second time.
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    HDC m_hdc;
    HPEN m_pen;
    HGDIOBJ m_old;
};

} // namespace

// For a row out of range, or one without a row object, the height already in the structure is left
// as it is.
void CCellManager::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    const int row = LineRow(static_cast<int>(mis->itemID));
    if (row >= 0 && row < GetRowCount() && m_rows[row])
        mis->itemHeight = static_cast<UINT>(GetRowHeight(row));
}

// Repaints the line when the whole of it is asked for, then handles the current row. That second
// part runs for other draw actions too, such as a change of focus.
void CCellManager::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (m_suspended) return;
    const int row = LineRow(static_cast<int>(dis->itemID));
    if (row < 0 || row >= GetRowCount()) return;
    CDC* pDC = CDC::FromHandle(dis->hDC);
    if (dis->itemAction & ODA_DRAWENTIRE) DrawRow(pDC, dis->rcItem, row);
    if (row != m_currentRow || m_pActiveEditor) return;
    // Painting can change the selection: with either of these styles the current row is selected
    // and the parent notified from here. The test of m_selected keeps a row that is already
    // selected from being reported again.
    if ((m_style & (GRID_ROW_SINGLE | GRID_AUTO_SELECT)) && !GetRow(row, TRUE)->m_selected) {
        SelectRow(row, TRUE);
        Notify(GRIDN_ROW_SELECTED);
    }
    // The rectangle needs the keyboard focus and a column not left of the first scrolled one.
    // DrawFocusRect works by XOR, so a second call on the same rectangle would remove it.
    if (::GetFocus() == m_hWnd && m_currentColumn >= m_leftColumn) {
        const int left = ColumnLeft(m_currentColumn);
        if (left < 0) return;
        RECT focus{dis->rcItem.left + left, dis->rcItem.top,
                   dis->rcItem.left + left + GetColumn(m_currentColumn, TRUE)->m_pixels, dis->rcItem.bottom};
        DrawFocusRect(dis->hDC, &focus);
    }
}

// Background first, then text. DrawRowBackground shows a selection by inverting pixels, so text
// drawn earlier would be inverted with it; instead it is drawn on top in the highlight colour.
void CCellManager::DrawRow(CDC* pDC, const RECT& rect, int row) {
    const HDC hdc = pDC->m_hDC;
    CRow* r = GetRow(row, TRUE);
    // Title rows never count as selected, and without row selection no row does.
    const BOOL selected = row >= m_fixedRows && m_rowSelection && r->m_selected;
    OnDrawRow(row);
    DrawRowBackground(pDC, rect, row, selected);
    const bool own = (m_style & GRID_OWN_COLORS) != 0;
    const COLORREF titleColor = own ? m_highlightTextColor : GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF normalColor = own ? m_textColor : GetSysColor(COLOR_WINDOWTEXT);
    // Transparent mode keeps the text from painting its own box over the background. Mode and text
    // colour are put back at the end, since the device context belongs to the caller.
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(hdc, normalColor);
    int left = rect.left;
    // Each call moves left on by the column's width, so the calls must run from left to right and
    // include every column that takes up space.
    auto drawCell = [&](int column) {
        const CColumn* c = GetColumn(column, TRUE);
        const bool title = row < m_fixedRows || column < m_fixedColumns;
        const bool lit = selected || (m_columnSelection && c->m_selected) || title;
        SetTextColor(hdc, lit ? titleColor : normalColor);
        // The text box stops four line widths short of the column's edge: a column 100 wide at 50
        // with line width 1 gives 50 to 146.
        RECT box{left, rect.top, left + c->m_pixels - 4 * m_lineWidth, rect.bottom};
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        // Titles are centred whatever the column's alignment. Elsewhere 2 centres, 1 aligns right,
        // and any other value aligns left behind the text margin.
        if (title || c->m_align == 2)
            format |= DT_CENTER;
        else if (c->m_align == 1)
            format |= DT_RIGHT;
        else
            box.left += m_textMargin;
        CString text;
        CCommonD* value = GetDisplayValue(row, column);
        if (value && !value->IsNull()) FormatCell(value, row, column, text, nullptr);
        if (!text.IsEmpty()) DrawTextA(hdc, text, text.GetLength(), &box, format);
        left += c->m_pixels;
    };
    // Fixed columns come first, then the scrolled ones from m_leftColumn until the line is full.
    // With one fixed column and m_leftColumn 4, the cells drawn are 0, 4, 5 and so on.
    for (int column = 0; column < m_fixedColumns && column < GetColumnCount(); ++column)
        drawCell(column);
    for (int column = m_leftColumn; column < GetColumnCount() && left < rect.right; ++column)
        drawCell(column);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
}

// Paints in layers, each over the one before: the space below the table, the row, its fixed
// columns, the lines, and last the inversion of selected cells.
void CCellManager::DrawRowBackground(CDC* pDC, const RECT& rect, int row, BOOL bSelected) {
    const HDC hdc = pDC->m_hDC;
    const bool own = (m_style & GRID_OWN_COLORS) != 0;
    const COLORREF background = own ? m_lightGrey : GetSysColor(COLOR_WINDOW);
    COLORREF titleBackground = m_titleBackground;
    if (!own) {
        titleBackground = m_lightGrey;
        // The title colour is matched to one the display can show; if no display context can be
        // had, the plain light grey stays.
        if (HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {
            titleBackground = GetNearestColor(display, m_lightGrey);
            DeleteDC(display);
        }
    }

    // Below the last line, when the rows from the top row reach the end of the table.
    if (row == m_fixedRows - 1 || row == m_topRow) {
        const int visible = GetVisibleRowCount();
        // With 20 rows, top row 15 and 5 visible rows the end of the table is in view. Given one
        // fixed row, the loop then adds the heights of row 0 and rows 15 to 19, and the fill
        // starts below that sum.
        if (GetRowCount() == visible + m_topRow && m_hWnd) {
            RECT client{};
            ::GetClientRect(m_hWnd, &client);
            int used = 0;
            for (int r = 0; r < m_fixedRows + visible && r < GetRowCount(); ++r)
                used += GetRowHeight(r < m_fixedRows ? r : r - m_fixedRows + m_topRow);
            FillSolid(hdc, RECT{client.left, client.top + used, client.right, client.bottom}, background);
        }
    }

    const bool title = row < m_fixedRows;
    FillSolid(hdc, rect, title ? titleBackground : background);
    if (!title) {
        int fixedWidth = 0;
        for (int c = 0; c < m_fixedColumns && c < GetColumnCount(); ++c)
            fixedWidth += GetColumn(c, TRUE)->m_pixels;
        // Drawn over the row's own fill, so the fixed columns of a normal row look like titles.
        FillSolid(hdc, RECT{rect.left, rect.top, rect.left + fixedWidth, rect.bottom}, titleBackground);
    }

    if (!own) {
        // The two line methods choose no pen themselves; they draw with the one selected here.
        ScopedPen pen(hdc, m_lineWidth, kStandardLineColor);
        if (m_style & GRID_VERT_LINES) DrawColumnLines(pDC, rect);
        if (m_style & GRID_HORZ_LINES) DrawRowLine(pDC, rect);
    } else {
        {
            // The dark pen draws the bottom and right edges and ends at the top right corner. The
            // light pen goes on from there without a MoveToEx, as the current position outlives
            // the change of pen, so the two blocks must keep their order.
            ScopedPen dark(hdc, m_lineWidth, m_darkEdgeColor);
            MoveToEx(hdc, rect.left, rect.bottom - 1, nullptr);
            LineTo(hdc, rect.right, rect.bottom - 1);
            LineTo(hdc, rect.right, rect.top);
        }
        {
            ScopedPen light(hdc, m_lineWidth, m_lightEdgeColor);
            LineTo(hdc, rect.left, rect.top);
            LineTo(hdc, rect.left, rect.bottom - 1);
        }
        // The row line style is not looked at with own colours: the dark bottom edge already lies
        // where DrawRowLine would draw.
        if (m_style & GRID_VERT_LINES) {
            ScopedPen light(hdc, m_lineWidth, m_lightEdgeColor);
            DrawColumnLines(pDC, rect);
        }
    }

    if (bSelected || (m_columnSelection && row >= m_fixedRows)) {
        int left = rect.left;
        for (int c = 0; c < m_fixedColumns && c < GetColumnCount(); ++c)
            left += GetColumn(c, TRUE)->m_pixels;
        for (int c = m_leftColumn; c < GetColumnCount() && left < rect.right; ++c) {
            const CColumn* column = GetColumn(c, TRUE);
            const int right = left + column->m_pixels;
            // One test for both kinds of selection, so a cell in a selected row and a selected
            // column is inverted once; a second inversion would make it look unselected.
            if (bSelected || column->m_selected) {
                // Keeps clear of the lines around the cell. For a row from 0 to 20 and a column
                // from 50 to 150, it inverts x 51 to 149 and y 1 to 17, leaving the lines at x 150
                // and y 19 alone.
                RECT box{left + 1, rect.top + 1, right, rect.bottom - 2};
                InvertRect(hdc, &box);
            }
            left = right;
        }
    }
}

void CCellManager::DrawColumnLines(CDC* pDC, const RECT& rect) {
    const HDC hdc = pDC->m_hDC;
    int x = rect.left;
    auto line = [&](int column) {
        // The width is added before drawing, so the line falls on the column's right edge: widths
        // 40 and 60 from 0 give lines at 40 and 100.
        x += GetColumn(column, TRUE)->m_pixels;
        MoveToEx(hdc, x, rect.top, nullptr);
        LineTo(hdc, x, rect.bottom);
    };
    for (int c = 0; c < m_fixedColumns && c < GetColumnCount(); ++c)
        line(c);
    for (int c = m_leftColumn; c < GetColumnCount() && x < rect.right; ++c)
        line(c);
}

void CCellManager::DrawRowLine(CDC* pDC, const RECT& rect) {
    // A rectangle's bottom lies just outside it, so bottom - 1 is the last pixel row that belongs
    // to this line.
    MoveToEx(pDC->m_hDC, rect.left, rect.bottom - 1, nullptr);
    LineTo(pDC->m_hDC, rect.right, rect.bottom - 1);
}

// Draws straight onto the window and keeps no record of the line. Calling it again with the same
// ends takes the line away, so a moving line is drawn once at its old place and once at its new
// one.
void CCellManager::DrawTrackingLine(int x1, int y1, int x2, int y2) {
    if (!m_hWnd) return;
    HDC hdc = ::GetDC(m_hWnd);
    if (!hdc) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    IntersectClipRect(hdc, client.left, client.top, client.right, client.bottom);
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(hdc, pen);
    // With a black pen this mode inverts the pixels beneath, which is what lets a second pass
    // restore them.
    const int oldRop = SetROP2(hdc, R2_NOTXORPEN);
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
    SetROP2(hdc, oldRop);
    SelectObject(hdc, old);
    DeleteObject(pen);
    ::ReleaseDC(m_hWnd, hdc);
}
