// The list view control (WC_LISTVIEW): its four views chosen by the window style, extended styles,
// the normal, small and state image lists, colours, items with subitem texts and columns, and its
// painting: the background, then the rows in view as the view lays them out. The mouse selects items
// and its clicks, drags and header clicks reach the parent as WM_NOTIFY; the keyboard moves the focus
// and the selection; sorting, finding and vertical scrolling (report and icon views) are messages of
// their own.
#include "window.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace gx::win::listview {

struct LvItem {
    std::vector<std::string> texts; // [0] the item's, then the subitems' (as many as were set)
    int image = 0;
    UINT state = 0;
    LPARAM param = 0;
    int indent = 0;
};

struct LvColumn {
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    std::string text;
    int subItem = 0;
    int image = -1;
    int order = 0;
};

struct ListViewModel : ControlModel {
    COLORREF bk = GetSysColor(COLOR_WINDOW);
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF textBk = CLR_DEFAULT; // the list's own background
    DWORD exStyle = 0;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr}; // LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
    std::vector<LvItem> items;
    std::vector<LvColumn> columns;
    int selectionMark = -1;
    int top = 0; // the first row shown: an item in the report view, a row of cells in the icon views
    // The left button held down: on an item (a drag starts past kDragDistance, else the release
    // clicks) or on a column of the header band.
    bool pressing = false;
    int pressItem = -1;
    int pressSubItem = 0;
    int pressColumn = -1;
    POINT pressPoint{};
    UINT pressKeys = 0;
    bool selectOnRelease = false; // pressed on a selected item: the others are let go at the release
    bool rightPressing = false;
    bool pressOnBox = false;          // the press toggled a check box: no selection, no drag
    HIMAGELIST checkImages = nullptr; // the boxes of LVS_EX_CHECKBOXES, the list's own
    int scrollX = 0;                  // the report view's horizontal origin in pixels
};

constexpr int kDragDistance = 4; // pixels the mouse moves with the left button down before a drag starts

ListViewModel* ListModel(HWND window) {
    Window* w = Find(window);
    return w ? &gx::win::ModelOf<ListViewModel>(*w) : nullptr;
}

// ---- layout -------------------------------------------------------------------------------------
// Report, list and small-icon views show rows of the small images beside one line of text; the icon
// view shows cells of the normal image above its label. The report view has a header row of the
// columns unless LVS_NOCOLUMNHEADER.
constexpr int kIconCellWidth = 75;
constexpr int kMargin = 2;

SIZE ImageSize(HIMAGELIST list, int fallback) {
    int cx = 0, cy = 0;
    if (list && ImageList_GetIconSize(list, &cx, &cy)) return SIZE{cx, cy};
    return SIZE{fallback == 0 ? 0 : fallback, fallback};
}

struct Layout {
    DWORD view = LVS_ICON;
    int lineHeight = 13;
    int rowHeight = 16;
    int headerHeight = 0;
    SIZE small{0, 0}, normal{32, 32}, stateImage{0, 0};
    int cellWidth = kIconCellWidth; // list and small-icon columns, icon cells
    int cellHeight = 16;
    RECT client{}; // the rows' area: the client area less the vertical bar
};

constexpr int kBarWidth = kScrollBarSize; // the window's bars' thickness

int TextWidth(HDC dc, const std::string& s) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
}

// A device context with the control's font selected, for measuring and painting.
class FontDc {
public:
    FontDc(HWND window, HDC dc) : dc_(dc) {
        Window* w = Find(window);
        old_ = w && w->font ? SelectObject(dc_, w->font) : nullptr;
    }
    ~FontDc() {
        if (old_) SelectObject(dc_, old_);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

int ColumnsWidth(const ListViewModel& m);

Layout MakeLayout(HWND window, const ListViewModel& m, HDC dc) {
    Layout l;
    l.view = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & LVS_TYPEMASK;
    GetClientRect(window, &l.client);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    l.lineHeight = std::max<int>(tm.tmHeight, 1);
    l.small = ImageSize(m.images[LVSIL_SMALL], 0);
    l.stateImage = ImageSize(m.images[LVSIL_STATE], 0);
    l.normal = ImageSize(m.images[LVSIL_NORMAL], 32);
    l.rowHeight = std::max({l.lineHeight, static_cast<int>(l.small.cy), static_cast<int>(l.stateImage.cy)}) + 2;
    l.cellHeight = l.rowHeight;
    if (l.view == LVS_REPORT && !(GetWindowLongA(window, GWL_STYLE) & LVS_NOCOLUMNHEADER))
        l.headerHeight = l.lineHeight + 6;
    if (l.view == LVS_LIST || l.view == LVS_SMALLICON) {
        int widest = 0;
        for (const LvItem& item : m.items)
            widest = std::max(widest, TextWidth(dc, item.texts.empty() ? std::string() : item.texts[0]));
        l.cellWidth = kMargin + l.stateImage.cx + l.small.cx + kMargin + widest + 2 * kMargin;
    } else if (l.view == LVS_ICON) {
        l.cellWidth = std::max<int>(kIconCellWidth, l.normal.cx + 2 * kMargin);
        l.cellHeight = kMargin + l.normal.cy + kMargin + l.lineHeight + kMargin;
    }
    // The window's vertical bar while the rows do not fit (the report and icon views scroll
    // vertically): it takes its room out of the client area, and the icon views lay out their cells
    // again in the narrower area.
    // The report view's horizontal bar likewise while its columns are wider than the client area:
    // it takes its room out of the bottom, which may leave the rows a page too short in turn.
    Window* w = Find(window);
    if (w && w->barShown[SB_VERT]) l.client.right += kBarWidth; // the size without the bars
    if (w && w->barShown[SB_HORZ]) l.client.bottom += kBarWidth;
    const int columns = l.view == LVS_REPORT ? ColumnsWidth(m) : 0;
    const auto rowsOverflow = [&](int height) {
        if (l.view == LVS_LIST || l.client.right <= kBarWidth) return false;
        const int count = static_cast<int>(m.items.size());
        const int rowH = l.view == LVS_REPORT ? l.rowHeight : l.cellHeight;
        const int perRow = l.view == LVS_REPORT ? 1 : std::max(1, static_cast<int>(l.client.right) / l.cellWidth);
        const int page = std::max(0, height - l.headerHeight) / std::max(rowH, 1);
        return (count + perRow - 1) / perRow > page;
    };
    bool horizontal = columns > l.client.right && l.client.bottom > kBarWidth;
    bool bar = rowsOverflow(static_cast<int>(l.client.bottom) - (horizontal ? kBarWidth : 0));
    if (bar && !horizontal && columns > l.client.right - kBarWidth && l.client.bottom > kBarWidth) {
        horizontal = true;
        bar = rowsOverflow(static_cast<int>(l.client.bottom) - kBarWidth);
    }
    if (bar) l.client.right -= kBarWidth;
    if (horizontal) l.client.bottom -= kBarWidth;
    if (w) SetControlFrame(*w, 0, bar, horizontal);
    return l;
}

// The bounds of an item (LVIR_BOUNDS) in client coordinates.
RECT ItemBounds(const Layout& l, const ListViewModel& m, int index) {
    const int clientW = l.client.right - l.client.left, clientH = l.client.bottom - l.client.top;
    switch (l.view) {
    case LVS_REPORT: {
        int width = 0;
        for (const LvColumn& c : m.columns)
            width += c.cx;
        const int top = l.headerHeight + (index - m.top) * l.rowHeight;
        return RECT{-m.scrollX, top, width - m.scrollX, top + l.rowHeight};
    }
    case LVS_LIST: {
        const int perColumn = std::max(1, clientH / l.rowHeight);
        const int x = (index / perColumn) * l.cellWidth, y = (index % perColumn) * l.rowHeight;
        return RECT{x, y, x + l.cellWidth, y + l.rowHeight};
    }
    default: {
        const int perRow = std::max(1, clientW / l.cellWidth);
        const int x = (index % perRow) * l.cellWidth, y = (index / perRow - m.top) * l.cellHeight;
        return RECT{x, y, x + l.cellWidth, y + l.cellHeight};
    }
    }
}

// Where the item's image and label lie within its bounds.
void ItemParts(const Layout& l, const RECT& bounds, const ListViewModel& m, RECT* icon, RECT* label) {
    if (l.view == LVS_ICON) {
        const int x = bounds.left + (bounds.right - bounds.left - l.normal.cx) / 2;
        *icon = RECT{x, bounds.top + kMargin, x + l.normal.cx, bounds.top + kMargin + l.normal.cy};
        *label = RECT{bounds.left, icon->bottom + kMargin, bounds.right, bounds.bottom};
        return;
    }
    const int left = bounds.left + kMargin + l.stateImage.cx;
    *icon = RECT{left, bounds.top + 1, left + l.small.cx, bounds.top + 1 + l.small.cy};
    int right = bounds.right;
    if (l.view == LVS_REPORT && !m.columns.empty()) right = bounds.left + m.columns[0].cx;
    *label = RECT{icon->right + (l.small.cx ? kMargin : 0), bounds.top, right, bounds.bottom};
}

// ---- rows and scrolling -------------------------------------------------------------------------
// The report view scrolls by items, the icon and small-icon views by rows of cells; the list view
// lays its columns out to the right and does not scroll vertically.

bool ScrollsVertically(const Layout& l) {
    return l.view != LVS_LIST;
}

int ItemsPerRow(const Layout& l) {
    if (l.view == LVS_REPORT || l.view == LVS_LIST) return 1;
    return std::max(1, static_cast<int>(l.client.right - l.client.left) / l.cellWidth);
}

int RowHeight(const Layout& l) {
    return l.view == LVS_REPORT || l.view == LVS_LIST ? l.rowHeight : l.cellHeight;
}

int RowCount(const Layout& l, const ListViewModel& m) {
    const int perRow = ItemsPerRow(l);
    return (static_cast<int>(m.items.size()) + perRow - 1) / perRow;
}

// Rows wholly inside the client area below the header.
int PageRows(const Layout& l) {
    return std::max(0, static_cast<int>(l.client.bottom - l.client.top - l.headerHeight) / RowHeight(l));
}

// Keeps the first row and the horizontal origin within range and tells the bars.

void Sync(HWND window, ListViewModel& m, const Layout& l) {
    const int clientWidth = static_cast<int>(l.client.right - l.client.left);
    m.scrollX = l.view == LVS_REPORT ? std::clamp(m.scrollX, 0, std::max(0, ColumnsWidth(m) - clientWidth)) : 0;
    if (l.view == LVS_REPORT) {
        SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(ColumnsWidth(m) - 1, 0),
                     static_cast<UINT>(std::max(clientWidth, 0)), m.scrollX, 0};
        SetScrollInfo(window, SB_HORZ, &h, FALSE);
    }
    if (!ScrollsVertically(l)) {
        m.top = 0;
        return;
    }
    const int rows = RowCount(l, m), page = PageRows(l);
    m.top = std::clamp(m.top, 0, std::max(0, rows - std::max(page, 1)));
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(rows - 1, 0), static_cast<UINT>(page), m.top, 0};
    SetScrollInfo(window, SB_VERT, &si, FALSE);
}

// The layout of the control as it is now, the first row kept in range.
Layout Measure(HWND window, ListViewModel& m) {
    HDC dc = GetDC(window);
    Layout l;
    {
        FontDc font(window, dc);
        l = MakeLayout(window, m, dc);
    }
    ReleaseDC(window, dc);
    Sync(window, m, l);
    return l;
}

void Repaint(HWND window);

void ScrollTo(HWND window, ListViewModel& m, const Layout& l, int row) {
    const int before = m.top;
    m.top = row;
    Sync(window, m, l);
    if (m.top != before) Repaint(window);
}

// The item under a client point (-1: none), found from the layout without visiting the items.
int ItemAt(const Layout& l, const ListViewModel& m, POINT pt) {
    if (pt.x < 0 || pt.y < l.headerHeight || pt.x >= l.client.right) return -1;
    int64_t i = -1;
    switch (l.view) {
    case LVS_REPORT:
        i = m.top + int64_t{(pt.y - l.headerHeight) / l.rowHeight};
        break;
    case LVS_LIST: {
        const int perColumn = std::max(1, static_cast<int>(l.client.bottom - l.client.top) / l.rowHeight);
        const int row = pt.y / l.rowHeight;
        if (row >= perColumn) return -1;
        i = int64_t{pt.x / l.cellWidth} * perColumn + row;
        break;
    }
    default: {
        const int perRow = ItemsPerRow(l), column = pt.x / l.cellWidth;
        if (column >= perRow) return -1;
        i = (m.top + int64_t{pt.y / l.cellHeight}) * perRow + column;
        break;
    }
    }
    if (i < 0 || i >= static_cast<int64_t>(m.items.size())) return -1;
    const RECT bounds = ItemBounds(l, m, static_cast<int>(i));
    return PtInRect(&bounds, pt) ? static_cast<int>(i) : -1;
}

int ColumnsWidth(const ListViewModel& m) {
    int width = 0;
    for (const LvColumn& c : m.columns)
        width += c.cx;
    return width;
}

// The column under a client x (-1: right of the last).
int ColumnAt(const ListViewModel& m, int x) {
    int left = -m.scrollX;
    for (size_t c = 0; c < m.columns.size(); ++c) {
        if (x >= left && x < left + m.columns[c].cx) return static_cast<int>(c);
        left += m.columns[c].cx;
    }
    return -1;
}

// LVM_HITTEST / LVM_SUBITEMHITTEST: the item, its part and (report view) the column under the point.
int HitTest(const Layout& l, const ListViewModel& m, LVHITTESTINFO& info) {
    info.iItem = ItemAt(l, m, info.pt);
    info.iSubItem = 0;
    info.flags = LVHT_NOWHERE;
    if (info.iItem < 0) return -1;
    const RECT bounds = ItemBounds(l, m, info.iItem);
    RECT icon{}, label{};
    ItemParts(l, bounds, m, &icon, &label);
    info.flags = PtInRect(&icon, info.pt) ? LVHT_ONITEMICON
                 : info.pt.x < icon.left  ? LVHT_ONITEMSTATEICON
                                          : LVHT_ONITEMLABEL;
    if (l.view == LVS_REPORT) {
        info.iSubItem = std::max(ColumnAt(m, info.pt.x), 0);
        if (info.iSubItem > 0) info.flags = LVHT_ONITEMLABEL;
    }
    return info.iItem;
}

// ---- painting -----------------------------------------------------------------------------------

// One line of text in the box, clipped to it, placed by the column format.
void Text(HDC dc, const std::string& s, const RECT& box, int fmt, COLORREF color) {
    if (s.empty() || box.right <= box.left) return;
    const int width = TextWidth(dc, s);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int x = box.left + kMargin;
    if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) x = box.right - kMargin - width;
    if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) x = box.left + (box.right - box.left - width) / 2;
    const int y = box.top + (box.bottom - box.top - tm.tmHeight) / 2;
    SetTextColor(dc, color);
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &box, s.c_str(), static_cast<UINT>(s.size()), nullptr);
}

void PaintHeader(HDC dc, const Layout& l, const ListViewModel& m) {
    RECT band{0, 0, l.client.right, l.headerHeight};
    FillSolid(dc, band, GetSysColor(COLOR_BTNFACE));
    int x = -m.scrollX;
    for (const LvColumn& c : m.columns) {
        const RECT cell{x, 0, x + c.cx, l.headerHeight};
        SolidLine(dc, cell.left, cell.bottom - 1, cell.left, cell.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        SolidLine(dc, cell.left, cell.top, cell.right - 1, cell.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        SolidLine(dc, cell.right - 1, cell.top, cell.right - 1, cell.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
        SolidLine(dc, cell.right - 1, cell.bottom - 1, cell.left - 1, cell.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
        Text(dc, c.text, RECT{cell.left + 2, cell.top, cell.right - 2, cell.bottom}, c.fmt, GetSysColor(COLOR_BTNTEXT));
        x += c.cx;
    }
}

void PaintItems(HWND window, HDC dc, const Layout& l, const ListViewModel& m) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const bool focused = GetFocus() == window;
    const bool report = l.view == LVS_REPORT;
    SetBkMode(dc, TRANSPARENT);
    // Painting starts at the first row in view.
    for (int i = l.view == LVS_LIST ? 0 : m.top * ItemsPerRow(l); i < static_cast<int>(m.items.size()); ++i) {
        const LvItem& item = m.items[static_cast<size_t>(i)];
        const RECT bounds = ItemBounds(l, m, i);
        // Rows and list columns only go on down and to the right: the rest lies beyond the client area.
        if (bounds.top >= l.client.bottom || (l.view == LVS_LIST && bounds.left >= l.client.right)) break;
        if (bounds.top >= l.client.bottom || bounds.left >= l.client.right) continue;
        RECT icon{}, label{};
        ItemParts(l, bounds, m, &icon, &label);
        // The selection shows in the highlight colours while the list has the focus; without it
        // only with LVS_SHOWSELALWAYS, in the face colour.
        const bool selected = (item.state & LVIS_SELECTED) && (focused || (style & LVS_SHOWSELALWAYS));
        const COLORREF selectionBk = focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
        const COLORREF selectionText = focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
        RECT back = label;
        if (report && (m.exStyle & LVS_EX_FULLROWSELECT)) back = RECT{label.left, bounds.top, bounds.right, bounds.bottom};
        if (selected)
            FillSolid(dc, back, selectionBk);
        else if (m.textBk != CLR_NONE && m.textBk != CLR_DEFAULT)
            FillSolid(dc, label, m.textBk);
        // The state image (index in bits 12-15, 1-based), then the image of the view.
        const int stateIndex = static_cast<int>((item.state & LVIS_STATEIMAGEMASK) >> 12);
        if (stateIndex > 0 && m.images[LVSIL_STATE] && l.view != LVS_ICON)
            ImageList_Draw(m.images[LVSIL_STATE], stateIndex - 1, dc, icon.left - l.stateImage.cx, icon.top,
                           ILD_TRANSPARENT);
        HIMAGELIST images = m.images[l.view == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL];
        if (images && item.image >= 0)
            ImageList_Draw(images, item.image, dc, icon.left, icon.top, selected ? ILD_SELECTED : ILD_TRANSPARENT);
        const std::string& text = item.texts.empty() ? std::string() : item.texts[0];
        const COLORREF color = selected ? selectionText : m.text;
        if (l.view == LVS_ICON)
            Text(dc, text, label, LVCFMT_CENTER, color);
        else
            Text(dc, text, label, report && !m.columns.empty() ? m.columns[0].fmt : LVCFMT_LEFT, color);
        if (!report) continue;
        int x = bounds.left + (m.columns.empty() ? 0 : m.columns[0].cx);
        for (size_t c = 1; c < m.columns.size(); ++c) {
            const LvColumn& column = m.columns[c];
            const size_t sub = static_cast<size_t>(std::max(column.subItem, 0));
            const RECT cell{x, bounds.top, x + column.cx, bounds.bottom};
            const bool rowSelected = selected && (m.exStyle & LVS_EX_FULLROWSELECT);
            if (sub < item.texts.size()) Text(dc, item.texts[sub], cell, column.fmt, rowSelected ? selectionText : m.text);
            x += column.cx;
        }
    }
    if (report && (m.exStyle & LVS_EX_GRIDLINES)) {
        const COLORREF grid = GetSysColor(COLOR_BTNFACE);
        for (int y = l.headerHeight + l.rowHeight - 1; y < l.client.bottom; y += l.rowHeight)
            SolidLine(dc, 0, y, l.client.right, y, grid);
        int x = -m.scrollX;
        for (const LvColumn& c : m.columns) {
            x += c.cx;
            SolidLine(dc, x - 1, l.headerHeight, x - 1, l.client.bottom, grid);
        }
    }
}

void Paint(HWND window, ListViewModel& m) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    {
        FontDc font(window, dc);
        const Layout l = MakeLayout(window, m, dc);
        Sync(window, m, l);
        PaintItems(window, dc, l, m);
        if (l.headerHeight) PaintHeader(dc, l, m);
    }
    EndPaint(window, &ps);
}

void Repaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
}

// ---- items and columns --------------------------------------------------------------------------

bool ValidItem(const ListViewModel& m, int i) {
    return i >= 0 && i < static_cast<int>(m.items.size());
}

std::string TextOf(const LVITEMA& in) {
    if (!in.pszText || in.pszText == LPSTR_TEXTCALLBACKA) return std::string();
    return in.pszText;
}

// Copies a text into a caller's buffer of `room` characters; answers the characters copied.
int CopyOut(const std::string& s, LPSTR buffer, int room) {
    if (!buffer || room <= 0) return 0;
    return lstrlenA(lstrcpynA(buffer, s.c_str(), room));
}

// ---- notifications ------------------------------------------------------------------------------

LPARAM ParamOf(const ListViewModel& m, int i) {
    return ValidItem(m, i) ? m.items[static_cast<size_t>(i)].param : 0;
}

// An NMLISTVIEW notification about an item (-1: none) and a sub-item.
LRESULT NotifyItem(HWND window, const ListViewModel& m, UINT code, int item, int subItem, POINT pt = {}) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    nm.lParam = ParamOf(m, item);
    return NotifyParent(window, code, nm.hdr);
}

// NM_CLICK, NM_DBLCLK, NM_RCLICK, NM_RDBLCLK: the item and sub-item under the point, and the keys.
LRESULT NotifyActivate(HWND window, const ListViewModel& m, UINT code, int item, int subItem, POINT pt, UINT keys) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = pt;
    nm.lParam = ParamOf(m, item);
    nm.uKeyFlags = ((keys & MK_CONTROL) ? LVKF_CONTROL : 0U) | ((keys & MK_SHIFT) ? LVKF_SHIFT : 0U);
    return NotifyParent(window, code, nm.hdr);
}

// Changes an item's states and tells the parent (LVN_ITEMCHANGED with the old and new states) when
// they changed. The parent may change the list meanwhile: callers look items up again after it.
void ChangeState(HWND window, ListViewModel& m, int i, UINT state, UINT mask) {
    if (!ValidItem(m, i)) return;
    const UINT before = m.items[static_cast<size_t>(i)].state;
    const UINT after = (before & ~mask) | (state & mask);
    if (after == before) return;
    if ((before ^ after) & LVIS_STATEIMAGEMASK) {
        // A check (state image) change is asked for first; the parent may refuse it.
        NMLISTVIEW ask{};
        ask.iItem = i;
        ask.uNewState = after;
        ask.uOldState = before;
        ask.uChanged = LVIF_STATE;
        ask.lParam = m.items[static_cast<size_t>(i)].param;
        if (NotifyParent(window, LVN_ITEMCHANGING, ask.hdr) != 0 || !Find(window) || !ValidItem(m, i)) return;
    }
    LvItem& item = m.items[static_cast<size_t>(i)];
    const UINT old = item.state;
    item.state = (item.state & ~mask) | (state & mask);
    if (item.state == old) return;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = item.state;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = item.param;
    NotifyParent(window, LVN_ITEMCHANGED, nm.hdr);
}

// The states only one item has at a time: the focus, and the selection of a single-selection list.
UINT ExclusiveStates(HWND window) {
    return LVIS_FOCUSED | ((GetWindowLongA(window, GWL_STYLE) & LVS_SINGLESEL) ? LVIS_SELECTED : 0U);
}

void SetState(HWND window, ListViewModel& m, int i, UINT state, UINT mask) {
    // The other items first lose what only one item may have.
    const UINT taken = ExclusiveStates(window) & state & mask;
    if (taken)
        for (int j = 0; j < static_cast<int>(m.items.size()); ++j)
            if (j != i && (m.items[static_cast<size_t>(j)].state & taken)) ChangeState(window, m, j, 0, taken);
    ChangeState(window, m, i, state, mask);
}

// Selects the one item (-1: none), letting the others go; the item gets the focus and the mark.
void SelectOnly(HWND window, ListViewModel& m, int keep) {
    for (int j = 0; j < static_cast<int>(m.items.size()); ++j)
        if (j != keep && (m.items[static_cast<size_t>(j)].state & LVIS_SELECTED)) ChangeState(window, m, j, 0, LVIS_SELECTED);
    if (!ValidItem(m, keep)) return;
    SetState(window, m, keep, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m.selectionMark = keep;
}

BOOL SetItem(HWND window, ListViewModel& m, const LVITEMA& in) {
    if (!ValidItem(m, in.iItem) || in.iSubItem < 0) return FALSE;
    LvItem& item = m.items[static_cast<size_t>(in.iItem)];
    const size_t sub = static_cast<size_t>(in.iSubItem);
    if (in.mask & LVIF_TEXT) {
        if (item.texts.size() <= sub) item.texts.resize(sub + 1);
        item.texts[sub] = TextOf(in);
    }
    if (sub != 0) return TRUE;
    if (in.mask & LVIF_IMAGE) item.image = in.iImage;
    if (in.mask & LVIF_PARAM) item.param = in.lParam;
    if (in.mask & LVIF_INDENT) item.indent = in.iIndent;
    if (in.mask & LVIF_STATE) SetState(window, m, in.iItem, in.state, in.stateMask);
    return TRUE;
}

BOOL GetItem(const ListViewModel& m, LVITEMA& out) {
    if (!ValidItem(m, out.iItem) || out.iSubItem < 0) return FALSE;
    const LvItem& item = m.items[static_cast<size_t>(out.iItem)];
    const size_t sub = static_cast<size_t>(out.iSubItem);
    if (out.mask & LVIF_TEXT) CopyOut(sub < item.texts.size() ? item.texts[sub] : std::string(), out.pszText, out.cchTextMax);
    if (out.mask & LVIF_IMAGE) out.iImage = item.image;
    if (out.mask & LVIF_PARAM) out.lParam = item.param;
    if (out.mask & LVIF_INDENT) out.iIndent = item.indent;
    if (out.mask & LVIF_STATE) out.state = item.state & out.stateMask;
    return TRUE;
}

// The next item after `start` (-1: from the first) that has every state of `flags`.
int NextItem(const ListViewModel& m, int start, UINT flags) {
    const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    const int count = static_cast<int>(m.items.size());
    const bool back = (flags & LVNI_ABOVE) != 0;
    int i = start;
    for (;;) {
        i = back ? (i < 0 ? -1 : i - 1) : i + 1;
        if (i < 0 || i >= count) return -1;
        // The LVNI_ state bits are the LVIS_ ones.
        if ((m.items[static_cast<size_t>(i)].state & wanted) == wanted) return i;
    }
}

void ColumnFrom(LvColumn& c, const LVCOLUMNA& in) {
    if (in.mask & LVCF_FMT) c.fmt = in.fmt;
    if (in.mask & LVCF_WIDTH) c.cx = std::max(in.cx, 0);
    if ((in.mask & LVCF_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKA) c.text = in.pszText;
    if (in.mask & LVCF_SUBITEM) c.subItem = in.iSubItem;
    if (in.mask & LVCF_IMAGE) c.image = in.iImage;
    if (in.mask & LVCF_ORDER) c.order = in.iOrder;
}

// LVSCW_AUTOSIZE: the widest text of the column; LVSCW_AUTOSIZE_USEHEADER: its header's too, and the
// last column takes the rest of the client area.
int AutoWidth(HWND window, const ListViewModel& m, int column, bool useHeader) {
    HDC dc = GetDC(window);
    int width = 0;
    {
        FontDc font(window, dc);
        const LvColumn& c = m.columns[static_cast<size_t>(column)];
        const size_t sub = static_cast<size_t>(std::max(c.subItem, 0));
        for (const LvItem& item : m.items)
            if (sub < item.texts.size()) width = std::max(width, TextWidth(dc, item.texts[sub]));
        width += 2 * kMargin;
        if (column == 0) {
            const Layout l = MakeLayout(window, m, dc);
            width += kMargin + l.stateImage.cx + l.small.cx + (l.small.cx ? kMargin : 0);
        }
        if (useHeader) width = std::max(width, TextWidth(dc, c.text) + 4 * kMargin);
    }
    ReleaseDC(window, dc);
    if (useHeader && column + 1 == static_cast<int>(m.columns.size())) {
        RECT client{};
        GetClientRect(window, &client);
        int before = 0;
        for (int i = 0; i < column; ++i)
            before += m.columns[static_cast<size_t>(i)].cx;
        width = std::max(width, static_cast<int>(client.right) - before);
    }
    return width;
}

// ---- finding and sorting ------------------------------------------------------------------------

// Whether `text` starts with (partial) or equals `wanted`, ignoring case.
bool TextMatches(const std::string& text, const char* wanted, bool partial) {
    size_t k = 0;
    for (; wanted[k]; ++k)
        if (k >= text.size() || std::tolower(static_cast<unsigned char>(text[k])) !=
                                    std::tolower(static_cast<unsigned char>(wanted[k])))
            return false;
    return partial || k == text.size();
}

// LVM_FINDITEM: the first item after `start` (-1: from the first) with the data (LVFI_PARAM) or the
// text (LVFI_STRING, LVFI_PARTIAL for a prefix); LVFI_WRAP goes on from the first item.
int FindItem(const ListViewModel& m, int start, const LVFINDINFOA* info) {
    if (!info) return -1;
    const bool byParam = (info->flags & LVFI_PARAM) != 0;
    if (!byParam && !info->psz) return -1;
    const int n = static_cast<int>(m.items.size());
    const int from = std::clamp(start + 1, 0, n);
    for (int k = 0; k < n; ++k) {
        int i = from + k;
        if (i >= n) {
            if (!(info->flags & LVFI_WRAP)) break;
            i -= n;
        }
        const LvItem& item = m.items[static_cast<size_t>(i)];
        if (byParam ? item.param == info->lParam
                    : TextMatches(item.texts.empty() ? std::string() : item.texts[0], info->psz,
                                  (info->flags & LVFI_PARTIAL) != 0))
            return i;
    }
    return -1;
}

// LVM_SORTITEMS: orders the items by the callback on their data, keeping the order of equal ones;
// the selection mark follows its item.
BOOL SortItems(HWND window, ListViewModel& m, PFNLVCOMPARE compare, LPARAM sortParam) {
    if (!compare) return FALSE;
    const size_t n = m.items.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<LPARAM> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = m.items[i].param;
    // The callback sees copies of the data: whatever it asks of the list meanwhile, the order holds.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return compare(data[a], data[b], sortParam) < 0; });
    if (m.items.size() != n) return FALSE; // the callback changed the list
    std::vector<LvItem> sorted;
    sorted.reserve(n);
    int mark = -1;
    for (size_t k = 0; k < n; ++k) {
        if (static_cast<int>(order[k]) == m.selectionMark) mark = static_cast<int>(k);
        sorted.push_back(std::move(m.items[order[k]]));
    }
    m.items.swap(sorted);
    m.selectionMark = mark;
    Repaint(window);
    return TRUE;
}

// ---- check boxes --------------------------------------------------------------------------------
bool HasCheckBoxes(const ListViewModel& m) {
    return (m.exStyle & LVS_EX_CHECKBOXES) != 0;
}

// LVS_EX_CHECKBOXES set: the boxes become the state images and every item without a state image
// gets the empty box.
void StartCheckBoxes(ListViewModel& m) {
    if (!m.checkImages) m.checkImages = MakeCheckImages(false);
    m.images[LVSIL_STATE] = m.checkImages;
    for (LvItem& item : m.items)
        if (!(item.state & LVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
}

// The user's toggle of an item's box (asked for with LVN_ITEMCHANGING, told with LVN_ITEMCHANGED).
void ToggleCheck(HWND window, ListViewModel& m, int i) {
    if (!ValidItem(m, i)) return;
    const UINT index = (m.items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(window, m, i, INDEXTOSTATEIMAGEMASK(index == 2 ? 1U : 2U), LVIS_STATEIMAGEMASK);
    if (Find(window)) Repaint(window);
}

// ---- the mouse ----------------------------------------------------------------------------------

POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

// Selects the items from the selection mark to `i` (the others let go unless `keepOthers`); `i` gets
// the focus, the mark stays.
void SelectRange(HWND window, ListViewModel& m, int i, bool keepOthers) {
    const int from = std::min(i, m.selectionMark), to = std::max(i, m.selectionMark);
    for (int j = 0; j < static_cast<int>(m.items.size()); ++j) {
        const bool inRange = j >= from && j <= to;
        if (inRange || !keepOthers) ChangeState(window, m, j, inRange ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    SetState(window, m, i, LVIS_FOCUSED, LVIS_FOCUSED);
}

// A left press: on the header band it waits for the release over the same column; on an item it
// selects (Ctrl toggles, Shift takes the range from the selection mark) and may start a drag.
void LeftDown(HWND window, ListViewModel& m, POINT pt, UINT keys) {
    if (GetFocus() != window) SetFocus(window);
    const Layout l = Measure(window, m);
    m.pressing = true;
    m.pressPoint = pt;
    m.pressKeys = keys;
    m.pressColumn = -1;
    m.selectOnRelease = false;
    SetCapture(window);
    if (l.headerHeight && pt.y < l.headerHeight) {
        m.pressItem = -1;
        m.pressColumn = ColumnAt(m, pt.x);
        return;
    }
    LVHITTESTINFO info{pt, 0, -1, 0};
    const int i = HitTest(l, m, info);
    m.pressItem = i;
    m.pressSubItem = info.iSubItem;
    m.pressOnBox = false;
    if (i >= 0 && HasCheckBoxes(m) && l.view != LVS_ICON && (info.flags & LVHT_ONITEMSTATEICON)) {
        // A press on the box toggles it and leaves the selection as it is.
        m.pressOnBox = true;
        ToggleCheck(window, m, i);
        return;
    }
    const bool multiple = !(GetWindowLongA(window, GWL_STYLE) & LVS_SINGLESEL);
    if (i < 0) {
        if (!(keys & (MK_CONTROL | MK_SHIFT))) SelectOnly(window, m, -1);
    } else if (multiple && (keys & MK_SHIFT) && ValidItem(m, m.selectionMark)) {
        SelectRange(window, m, i, (keys & MK_CONTROL) != 0);
    } else if (multiple && (keys & MK_CONTROL)) {
        const bool selected = (m.items[static_cast<size_t>(i)].state & LVIS_SELECTED) != 0;
        SetState(window, m, i, (selected ? 0U : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m.selectionMark = i;
    } else if (m.items[static_cast<size_t>(i)].state & LVIS_SELECTED) {
        // The selection may be dragged as it is: the others are let go only at a plain release.
        SetState(window, m, i, LVIS_FOCUSED, LVIS_FOCUSED);
        m.selectionMark = i;
        m.selectOnRelease = true;
    } else {
        SelectOnly(window, m, i);
    }
    Repaint(window);
}

void LeftUp(HWND window, ListViewModel& m, POINT pt) {
    if (!m.pressing) return;
    m.pressing = false;
    if (GetCapture() == window) ReleaseCapture();
    if (m.pressColumn >= 0 || m.pressItem == -1) {
        const Layout l = Measure(window, m);
        const bool onHeader = l.headerHeight && m.pressPoint.y < l.headerHeight;
        if (onHeader) {
            // A click on a column's title: pressed and released over the same column.
            const int column = m.pressColumn;
            m.pressColumn = -1;
            if (column >= 0 && pt.y >= 0 && pt.y < l.headerHeight && ColumnAt(m, pt.x) == column &&
                !(GetWindowLongA(window, GWL_STYLE) & LVS_NOSORTHEADER))
                NotifyItem(window, m, LVN_COLUMNCLICK, -1, column, pt);
            return;
        }
    }
    if (m.selectOnRelease) {
        m.selectOnRelease = false;
        SelectOnly(window, m, m.pressItem);
        Repaint(window);
    }
    NotifyActivate(window, m, NM_CLICK, m.pressItem, m.pressItem < 0 ? 0 : m.pressSubItem, m.pressPoint, m.pressKeys);
}

// ---- the keyboard -------------------------------------------------------------------------------

bool IsNavigationKey(int key) {
    switch (key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
        return true;
    default:
        return false;
    }
}

// The item a navigation key moves the focus to from `from` (-1: no focused item yet, the first key
// takes the first item, End the last). Arrows stop at the edges; the page keys go to the first (last)
// item in view, and from there a page further, stopping at the first (last) item.
int KeyTarget(const Layout& l, const ListViewModel& m, int from, int key) {
    const int count = static_cast<int>(m.items.size());
    if (count == 0) return -1;
    if (from < 0 || from >= count) return key == VK_END ? count - 1 : 0;
    const int perRow = ItemsPerRow(l);
    const int perColumn = std::max(1, static_cast<int>(l.client.bottom - l.client.top) / std::max(l.rowHeight, 1));
    // The list view runs its items down its columns: up and down step by one, left and right by a column.
    const int vertical = l.view == LVS_LIST ? 1 : perRow;
    const int horizontal = l.view == LVS_LIST ? perColumn : 1;
    const int page = l.view == LVS_LIST ? perColumn : std::max(PageRows(l), 1) * perRow;
    int to = from;
    switch (key) {
    case VK_UP:
        to = from - vertical;
        break;
    case VK_DOWN:
        to = from + vertical;
        break;
    case VK_LEFT:
        to = l.view == LVS_REPORT ? from : from - horizontal;
        break;
    case VK_RIGHT:
        to = l.view == LVS_REPORT ? from : from + horizontal;
        break;
    case VK_HOME:
        return 0;
    case VK_END:
        return count - 1;
    case VK_PRIOR: {
        const int first = l.view == LVS_LIST ? 0 : m.top * perRow;
        return std::clamp(from > first ? first : from - page, 0, count - 1);
    }
    case VK_NEXT: {
        const int last = l.view == LVS_LIST ? count - 1 : std::min(count - 1, m.top * perRow + page - 1);
        return std::clamp(from < last ? last : from + page, 0, count - 1);
    }
    default:
        break;
    }
    return to < 0 || to >= count ? from : to;
}

// A key pressed in the list: the parent hears it first (LVN_KEYDOWN); the navigation keys move the
// focus, selecting the item alone (Shift: the range from the selection mark; Ctrl: the focus moves
// alone) and bringing it into view; Space selects the focused item (Ctrl+Space toggles it).
void KeyDownIn(HWND window, ListViewModel& m, int key) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    NotifyParent(window, LVN_KEYDOWN, nm.hdr);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    const bool multiple = !(GetWindowLongA(window, GWL_STYLE) & LVS_SINGLESEL);
    const int focus = NextItem(m, -1, LVNI_FOCUSED);
    if (key == VK_SPACE) {
        if (!ValidItem(m, focus)) return;
        if (HasCheckBoxes(m)) {
            ToggleCheck(window, m, focus);
            return;
        }
        const bool selected = (m.items[static_cast<size_t>(focus)].state & LVIS_SELECTED) != 0;
        if (ctrl && multiple) {
            SetState(window, m, focus, selected ? 0U : LVIS_SELECTED, LVIS_SELECTED);
            m.selectionMark = focus;
        } else if (!selected) {
            SelectOnly(window, m, focus);
        }
        Repaint(window);
        return;
    }
    if (!IsNavigationKey(key)) return;
    const int to = KeyTarget(Measure(window, m), m, focus, key);
    if (!ValidItem(m, to)) return;
    if (multiple && shift && ValidItem(m, m.selectionMark))
        SelectRange(window, m, to, ctrl);
    else if (multiple && ctrl)
        SetState(window, m, to, LVIS_FOCUSED, LVIS_FOCUSED);
    else
        SelectOnly(window, m, to);
    SendMessageA(window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(to), FALSE);
    Repaint(window);
}

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ListViewModel* m = ListModel(window);
    if (!m) return 0;
    switch (message) {
    case WM_ERASEBKGND: {
        if (!wParam || m->bk == CLR_NONE) return 0;
        RECT client{};
        GetClientRect(window, &client);
        FillSolid(reinterpret_cast<HDC>(wParam), client, m->bk);
        return 1;
    }
    case WM_PAINT:
        Paint(window, *m);
        return 0;
    case WM_STYLECHANGED:
        // Another view, sorting or header shows at the next painting.
        if (wParam == static_cast<WPARAM>(GWL_STYLE)) Repaint(window);
        return 0;
    case WM_DESTROY:
        // The image lists belong to the control unless they are shared.
        if (!(GetWindowLongA(window, GWL_STYLE) & LVS_SHAREIMAGELISTS))
            for (HIMAGELIST& list : m->images) {
                if (list && list != m->checkImages) ImageList_Destroy(list);
                list = nullptr;
            }
        // The boxes are the list's own, shared or not.
        if (m->checkImages) ImageList_Destroy(m->checkImages);
        m->checkImages = nullptr;
        return 0;
    case LVM_GETBKCOLOR:
        return static_cast<LRESULT>(m->bk);
    case LVM_SETBKCOLOR:
        m->bk = static_cast<COLORREF>(lParam);
        Repaint(window);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(m->text);
    case LVM_SETTEXTCOLOR:
        m->text = static_cast<COLORREF>(lParam);
        Repaint(window);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return static_cast<LRESULT>(m->textBk);
    case LVM_SETTEXTBKCOLOR:
        m->textBk = static_cast<COLORREF>(lParam);
        Repaint(window);
        return TRUE;
    case LVM_GETIMAGELIST:
        return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(m->images[wParam]) : 0;
    case LVM_SETIMAGELIST: {
        if (wParam > LVSIL_STATE) return 0;
        HIMAGELIST previous = m->images[wParam];
        m->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        Repaint(window);
        return reinterpret_cast<LRESULT>(previous);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(m->exStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // wParam: the bits to change (0: all), lParam: their new values.
        const DWORD previous = m->exStyle;
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        m->exStyle = (m->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        if ((m->exStyle & LVS_EX_CHECKBOXES) && !(previous & LVS_EX_CHECKBOXES)) StartCheckBoxes(*m);
        if (m->exStyle != previous) Repaint(window);
        return static_cast<LRESULT>(previous);
    }
    case LVM_GETVIEW:
        return static_cast<LRESULT>(GetWindowLongA(window, GWL_STYLE) & LVS_TYPEMASK);
    case LVM_SETVIEW: {
        if (wParam > LV_VIEW_LIST) return -1;
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        SetWindowLongA(window, GWL_STYLE, (style & ~LVS_TYPEMASK) | static_cast<LONG>(wParam));
        Repaint(window);
        return 1;
    }
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(m->items.size());
    case LVM_INSERTITEMA: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in || in->iSubItem != 0) return -1;
        const int at = std::clamp(in->iItem, 0, static_cast<int>(m->items.size()));
        m->items.insert(m->items.begin() + at, LvItem{});
        m->items[static_cast<size_t>(at)].texts.resize(1);
        if (m->selectionMark >= at) ++m->selectionMark;
        if (HasCheckBoxes(*m)) m->items[static_cast<size_t>(at)].state = INDEXTOSTATEIMAGEMASK(1);
        LVITEMA set = *in;
        set.iItem = at;
        SetItem(window, *m, set);
        Repaint(window);
        return at;
    }
    case LVM_SETITEMA: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        const BOOL done = in ? SetItem(window, *m, *in) : FALSE;
        if (done) Repaint(window);
        return done;
    }
    case LVM_GETITEMA: {
        auto* out = reinterpret_cast<LVITEMA*>(lParam);
        return out ? GetItem(*m, *out) : FALSE;
    }
    case LVM_SETITEMTEXTA: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        if (!in) return FALSE;
        LVITEMA set = *in;
        set.iItem = static_cast<int>(wParam);
        set.mask = LVIF_TEXT;
        const BOOL done = SetItem(window, *m, set);
        if (done) Repaint(window);
        return done;
    }
    case LVM_GETITEMTEXTA: {
        auto* out = reinterpret_cast<LVITEMA*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!out || !ValidItem(*m, i) || out->iSubItem < 0) return 0;
        const LvItem& item = m->items[static_cast<size_t>(i)];
        const size_t sub = static_cast<size_t>(out->iSubItem);
        return CopyOut(sub < item.texts.size() ? item.texts[sub] : std::string(), out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!in || (i != -1 && !ValidItem(*m, i))) return FALSE;
        const UINT state = in->state, mask = in->stateMask;
        if (i != -1) {
            SetState(window, *m, i, state, mask);
        } else {
            // Every item; what only one item may have goes to the last one.
            const UINT taken = ExclusiveStates(window) & state & mask;
            for (int j = 0; j < static_cast<int>(m->items.size()); ++j)
                ChangeState(window, *m, j, state, mask & ~taken);
            if (taken && !m->items.empty()) SetState(window, *m, static_cast<int>(m->items.size()) - 1, state, taken);
        }
        Repaint(window);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        const int i = static_cast<int>(wParam);
        return ValidItem(*m, i) ? static_cast<LRESULT>(m->items[static_cast<size_t>(i)].state & lParam) : 0;
    }
    case LVM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (!ValidItem(*m, i)) return FALSE;
        NotifyItem(window, *m, LVN_DELETEITEM, i, 0);
        if (!ValidItem(*m, i)) return FALSE;
        m->items.erase(m->items.begin() + i);
        if (m->selectionMark == i) m->selectionMark = -1;
        else if (m->selectionMark > i) --m->selectionMark;
        Repaint(window);
        return TRUE;
    }
    case LVM_DELETEALLITEMS:
        // A parent that answers LVN_DELETEALLITEMS with TRUE is not told of each item.
        if (!m->items.empty() && NotifyItem(window, *m, LVN_DELETEALLITEMS, -1, 0) == 0)
            for (int j = 0; j < static_cast<int>(m->items.size()); ++j)
                NotifyItem(window, *m, LVN_DELETEITEM, j, 0);
        m->items.clear();
        m->top = 0;
        m->selectionMark = -1;
        Repaint(window);
        return TRUE;
    case LVM_GETNEXTITEM:
        return NextItem(*m, static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(m->items.begin(), m->items.end(),
                             [](const LvItem& item) { return (item.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK:
        return m->selectionMark;
    case LVM_SETSELECTIONMARK: {
        const int previous = m->selectionMark;
        m->selectionMark = ValidItem(*m, static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1;
        return previous;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!rect || !ValidItem(*m, i)) return FALSE;
        const Layout l = Measure(window, *m);
        const RECT bounds = ItemBounds(l, *m, i);
        RECT icon{}, label{};
        ItemParts(l, bounds, *m, &icon, &label);
        *rect = rect->left == LVIR_ICON ? icon : rect->left == LVIR_LABEL ? label : bounds;
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        // rect->top names the sub-item (its column), rect->left the part; sub-item 0 is the item.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!rect || !ValidItem(*m, i) || rect->top < 0) return FALSE;
        const int sub = rect->top;
        const Layout l = Measure(window, *m);
        const RECT bounds = ItemBounds(l, *m, i);
        if (sub == 0) {
            RECT icon{}, label{};
            ItemParts(l, bounds, *m, &icon, &label);
            *rect = rect->left == LVIR_ICON ? icon : rect->left == LVIR_LABEL ? label : bounds;
            return TRUE;
        }
        if (l.view != LVS_REPORT || sub >= static_cast<int>(m->columns.size())) return FALSE;
        int x = -m->scrollX;
        for (int c = 0; c < sub; ++c)
            x += m->columns[static_cast<size_t>(c)].cx;
        const int right = rect->left == LVIR_ICON ? x + l.small.cx : x + m->columns[static_cast<size_t>(sub)].cx;
        *rect = RECT{x, bounds.top, right, bounds.bottom};
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        const Layout l = Measure(window, *m);
        const int item = HitTest(l, *m, *info);
        if (message == LVM_HITTEST) info->iSubItem = 0;
        return item;
    }
    case LVM_FINDITEMA:
        return FindItem(*m, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_SORTITEMS:
        return SortItems(window, *m, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
    case LVM_ENSUREVISIBLE: {
        const int i = static_cast<int>(wParam);
        if (!ValidItem(*m, i)) return FALSE;
        const Layout l = Measure(window, *m);
        if (!ScrollsVertically(l)) return TRUE;
        const int row = i / ItemsPerRow(l), page = std::max(PageRows(l), 1);
        // With lParam a row cut by the bottom edge counts as in view.
        const int shown = page + (lParam && PageRows(l) * RowHeight(l) < l.client.bottom - l.headerHeight ? 1 : 0);
        if (row < m->top)
            ScrollTo(window, *m, l, row);
        else if (row >= m->top + shown)
            ScrollTo(window, *m, l, row - page + 1);
        return TRUE;
    }
    case LVM_GETTOPINDEX: {
        const Layout l = Measure(window, *m);
        return m->items.empty() ? 0 : m->top * ItemsPerRow(l);
    }
    case LVM_GETCOUNTPERPAGE: {
        const Layout l = Measure(window, *m);
        if (l.view == LVS_LIST)
            return std::max(1, static_cast<int>(l.client.bottom) / l.rowHeight) *
                   std::max(1, static_cast<int>(l.client.right) / l.cellWidth);
        return PageRows(l) * ItemsPerRow(l);
    }
    case LVM_SCROLL: {
        // dy in pixels, in whole rows (rounded to the nearest); dx in pixels (the report view).
        Layout l = Measure(window, *m);
        if (wParam && l.view == LVS_REPORT) {
            const int before = m->scrollX;
            m->scrollX += static_cast<int>(static_cast<INT_PTR>(wParam));
            Sync(window, *m, l);
            if (m->scrollX != before) Repaint(window);
        }
        if (!ScrollsVertically(l) || lParam == 0) return TRUE;
        const int dy = static_cast<int>(lParam), h = RowHeight(l);
        const int rows = (dy + (dy < 0 ? -h / 2 : h / 2)) / h;
        ScrollTo(window, *m, l, m->top + rows);
        return TRUE;
    }
    case WM_VSCROLL: {
        const Layout l = Measure(window, *m);
        const int page = std::max(PageRows(l), 1);
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollTo(window, *m, l, m->top - 1);
            break;
        case SB_LINEDOWN:
            ScrollTo(window, *m, l, m->top + 1);
            break;
        case SB_PAGEUP:
            ScrollTo(window, *m, l, m->top - page);
            break;
        case SB_PAGEDOWN:
            ScrollTo(window, *m, l, m->top + page);
            break;
        case SB_TOP:
            ScrollTo(window, *m, l, 0);
            break;
        case SB_BOTTOM:
            ScrollTo(window, *m, l, RowCount(l, *m));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The tracking position holds all 32 bits; the message only 16.
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(window, SB_VERT, &si);
            ScrollTo(window, *m, l, si.nTrackPos);
            break;
        }
        default:
            break;
        }
        return 0;
    }
    case WM_HSCROLL: {
        // The report view's columns, by a character's width a line and the client's width a page.
        const Layout l = Measure(window, *m);
        if (l.view != LVS_REPORT) return 0;
        const int page = std::max(static_cast<int>(l.client.right - l.client.left), 1), line = std::max(l.lineHeight / 2, 1);
        int x = m->scrollX;
        switch (LOWORD(wParam)) {
        case SB_LINELEFT:
            x -= line;
            break;
        case SB_LINERIGHT:
            x += line;
            break;
        case SB_PAGELEFT:
            x -= page;
            break;
        case SB_PAGERIGHT:
            x += page;
            break;
        case SB_LEFT:
            x = 0;
            break;
        case SB_RIGHT:
            x = ColumnsWidth(*m);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(window, SB_HORZ, &si);
            x = si.nTrackPos;
            break;
        }
        default:
            return 0;
        }
        const int before = m->scrollX;
        m->scrollX = x;
        Sync(window, *m, l);
        if (m->scrollX != before) Repaint(window);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        KeyDownIn(window, *m, static_cast<int>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        LeftDown(window, *m, PointOf(lParam), static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSEMOVE: {
        const POINT pt = PointOf(lParam);
        if (!m->pressing || m->pressItem < 0 || m->pressOnBox || !(wParam & MK_LBUTTON)) return 0;
        if (std::abs(pt.x - m->pressPoint.x) < kDragDistance && std::abs(pt.y - m->pressPoint.y) < kDragDistance)
            return 0;
        // A drag instead of a click: the selection stays as the press left it.
        m->pressing = false;
        m->selectOnRelease = false;
        if (GetCapture() == window) ReleaseCapture();
        NotifyItem(window, *m, LVN_BEGINDRAG, m->pressItem, 0, m->pressPoint);
        return 0;
    }
    case WM_LBUTTONUP:
        LeftUp(window, *m, PointOf(lParam));
        return 0;
    case WM_CAPTURECHANGED:
        m->pressing = false;
        m->rightPressing = false;
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        LVHITTESTINFO info{PointOf(lParam), 0, -1, 0};
        HitTest(Measure(window, *m), *m, info);
        NotifyActivate(window, *m, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK, info.iItem, info.iSubItem,
                       info.pt, static_cast<UINT>(wParam));
        return 0;
    }
    case WM_RBUTTONDOWN: {
        if (GetFocus() != window) SetFocus(window);
        LVHITTESTINFO info{PointOf(lParam), 0, -1, 0};
        HitTest(Measure(window, *m), *m, info);
        // A right click on an item outside the selection selects it alone; on no item it clears the selection.
        if (info.iItem < 0 || !(m->items[static_cast<size_t>(info.iItem)].state & LVIS_SELECTED))
            SelectOnly(window, *m, info.iItem);
        m->rightPressing = true;
        Repaint(window);
        return 0;
    }
    case WM_RBUTTONUP: {
        if (!m->rightPressing) return 0;
        m->rightPressing = false;
        LVHITTESTINFO info{PointOf(lParam), 0, -1, 0};
        HitTest(Measure(window, *m), *m, info);
        // Unanswered, the right click asks the parent for its context menu.
        if (NotifyActivate(window, *m, NM_RCLICK, info.iItem, info.iSubItem, info.pt, static_cast<UINT>(wParam)) == 0) {
            POINT screen = info.pt;
            ClientToScreen(window, &screen);
            if (HWND parent = GetParent(window))
                SendMessageA(parent, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(screen.x, screen.y));
        }
        return 0;
    }
    case LVM_GETSTRINGWIDTHA: {
        const auto* s = reinterpret_cast<LPCSTR>(lParam);
        if (!s) return 0;
        HDC dc = GetDC(window);
        int width = 0;
        {
            FontDc font(window, dc);
            width = TextWidth(dc, s);
        }
        ReleaseDC(window, dc);
        return width;
    }
    case LVM_INSERTCOLUMNA: {
        const auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!in) return -1;
        const int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(m->columns.size()));
        LvColumn c;
        c.subItem = at;
        ColumnFrom(c, *in);
        m->columns.insert(m->columns.begin() + at, c);
        Repaint(window);
        return at;
    }
    case LVM_SETCOLUMNA: {
        const auto* in = reinterpret_cast<const LVCOLUMNA*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!in || i < 0 || i >= static_cast<int>(m->columns.size())) return FALSE;
        ColumnFrom(m->columns[static_cast<size_t>(i)], *in);
        Repaint(window);
        return TRUE;
    }
    case LVM_GETCOLUMNA: {
        auto* out = reinterpret_cast<LVCOLUMNA*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!out || i < 0 || i >= static_cast<int>(m->columns.size())) return FALSE;
        const LvColumn& c = m->columns[static_cast<size_t>(i)];
        if (out->mask & LVCF_FMT) out->fmt = c.fmt;
        if (out->mask & LVCF_WIDTH) out->cx = c.cx;
        if (out->mask & LVCF_TEXT) CopyOut(c.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
        if (out->mask & LVCF_IMAGE) out->iImage = c.image;
        if (out->mask & LVCF_ORDER) out->iOrder = c.order;
        return TRUE;
    }
    case LVM_DELETECOLUMN: {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= static_cast<int>(m->columns.size())) return FALSE;
        m->columns.erase(m->columns.begin() + i);
        Repaint(window);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        const int i = static_cast<int>(wParam);
        return i >= 0 && i < static_cast<int>(m->columns.size()) ? m->columns[static_cast<size_t>(i)].cx : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= static_cast<int>(m->columns.size())) return FALSE;
        const int cx = static_cast<int>(static_cast<short>(LOWORD(lParam)));
        m->columns[static_cast<size_t>(i)].cx =
            cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER
                ? AutoWidth(window, *m, i, cx == LVSCW_AUTOSIZE_USEHEADER)
                : std::max(cx, 0);
        Repaint(window);
        return TRUE;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void RegisterListView() {
    WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = ListViewProc;
    wc.lpszClassName = WC_LISTVIEWA;
    RegisterClassA(&wc);
}

[[maybe_unused]] const bool g_registered = (gx::AddCommonControlClass(ICC_LISTVIEW_CLASSES, &RegisterListView), true);

} // namespace gx::win::listview
