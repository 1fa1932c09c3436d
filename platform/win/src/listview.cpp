// The list view control (WC_LISTVIEW): its four views chosen by the window style, extended styles,
// the normal, small and state image lists, colours, items with subitem texts and columns, and its
// painting: the background, then the items as the view lays them out.
#include "window.h"

#include <commctrl.h>

#include <algorithm>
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
};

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
    RECT client{};
};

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
        const int top = l.headerHeight + index * l.rowHeight;
        return RECT{0, top, width, top + l.rowHeight};
    }
    case LVS_LIST: {
        const int perColumn = std::max(1, clientH / l.rowHeight);
        const int x = (index / perColumn) * l.cellWidth, y = (index % perColumn) * l.rowHeight;
        return RECT{x, y, x + l.cellWidth, y + l.rowHeight};
    }
    default: {
        const int perRow = std::max(1, clientW / l.cellWidth);
        const int x = (index % perRow) * l.cellWidth, y = (index / perRow) * l.cellHeight;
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

// ---- painting -----------------------------------------------------------------------------------

void Fill(HDC dc, const RECT& r, COLORREF color) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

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
    Fill(dc, band, GetSysColor(COLOR_BTNFACE));
    int x = 0;
    for (const LvColumn& c : m.columns) {
        const RECT cell{x, 0, x + c.cx, l.headerHeight};
        Line(dc, cell.left, cell.bottom - 1, cell.left, cell.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        Line(dc, cell.left, cell.top, cell.right - 1, cell.top, GetSysColor(COLOR_BTNHIGHLIGHT));
        Line(dc, cell.right - 1, cell.top, cell.right - 1, cell.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
        Line(dc, cell.right - 1, cell.bottom - 1, cell.left - 1, cell.bottom - 1, GetSysColor(COLOR_BTNSHADOW));
        Text(dc, c.text, RECT{cell.left + 2, cell.top, cell.right - 2, cell.bottom}, c.fmt, GetSysColor(COLOR_BTNTEXT));
        x += c.cx;
    }
}

void PaintItems(HWND window, HDC dc, const Layout& l, const ListViewModel& m) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const bool focused = GetFocus() == window;
    const bool report = l.view == LVS_REPORT;
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
        const LvItem& item = m.items[static_cast<size_t>(i)];
        const RECT bounds = ItemBounds(l, m, i);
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
            Fill(dc, back, selectionBk);
        else if (m.textBk != CLR_NONE && m.textBk != CLR_DEFAULT)
            Fill(dc, label, m.textBk);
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
        int x = m.columns.empty() ? 0 : m.columns[0].cx;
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
            Line(dc, 0, y, l.client.right, y, grid);
        int x = 0;
        for (const LvColumn& c : m.columns) {
            x += c.cx;
            Line(dc, x - 1, l.headerHeight, x - 1, l.client.bottom, grid);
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

void SetState(HWND window, ListViewModel& m, int i, UINT state, UINT mask) {
    LvItem& item = m.items[static_cast<size_t>(i)];
    item.state = (item.state & ~mask) | (state & mask);
    // A single-selection list keeps at most one item selected.
    if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) &&
        (GetWindowLongA(window, GWL_STYLE) & LVS_SINGLESEL))
        for (int j = 0; j < static_cast<int>(m.items.size()); ++j)
            if (j != i) m.items[static_cast<size_t>(j)].state &= ~static_cast<UINT>(LVIS_SELECTED);
    // Only one item has the focus.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        for (int j = 0; j < static_cast<int>(m.items.size()); ++j)
            if (j != i) m.items[static_cast<size_t>(j)].state &= ~static_cast<UINT>(LVIS_FOCUSED);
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

LRESULT CALLBACK ListViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ListViewModel* m = ListModel(window);
    if (!m) return 0;
    switch (message) {
    case WM_ERASEBKGND: {
        if (!wParam || m->bk == CLR_NONE) return 0;
        RECT client{};
        GetClientRect(window, &client);
        Fill(reinterpret_cast<HDC>(wParam), client, m->bk);
        return 1;
    }
    case WM_PAINT:
        Paint(window, *m);
        return 0;
    case WM_DESTROY:
        // The image lists belong to the control unless they are shared.
        if (!(GetWindowLongA(window, GWL_STYLE) & LVS_SHAREIMAGELISTS))
            for (HIMAGELIST& list : m->images) {
                if (list) ImageList_Destroy(list);
                list = nullptr;
            }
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
        // -1: every item.
        for (int j = i == -1 ? 0 : i; j < (i == -1 ? static_cast<int>(m->items.size()) : i + 1); ++j)
            SetState(window, *m, j, in->state, in->stateMask);
        Repaint(window);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        const int i = static_cast<int>(wParam);
        return ValidItem(*m, i) ? static_cast<LRESULT>(m->items[static_cast<size_t>(i)].state & lParam) : 0;
    }
    case LVM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        if (!ValidItem(*m, i)) return FALSE;
        m->items.erase(m->items.begin() + i);
        if (m->selectionMark == i) m->selectionMark = -1;
        else if (m->selectionMark > i) --m->selectionMark;
        Repaint(window);
        return TRUE;
    }
    case LVM_DELETEALLITEMS:
        m->items.clear();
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
        const LONG part = rect->left;
        HDC dc = GetDC(window);
        {
            FontDc font(window, dc);
            const Layout l = MakeLayout(window, *m, dc);
            const RECT bounds = ItemBounds(l, *m, i);
            RECT icon{}, label{};
            ItemParts(l, bounds, *m, &icon, &label);
            *rect = part == LVIR_ICON ? icon : part == LVIR_LABEL ? label : bounds;
        }
        ReleaseDC(window, dc);
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        info->iItem = -1;
        info->iSubItem = 0;
        info->flags = LVHT_NOWHERE;
        HDC dc = GetDC(window);
        {
            FontDc font(window, dc);
            const Layout l = MakeLayout(window, *m, dc);
            for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
                const RECT bounds = ItemBounds(l, *m, i);
                if (!PtInRect(&bounds, info->pt)) continue;
                RECT icon{}, label{};
                ItemParts(l, bounds, *m, &icon, &label);
                info->iItem = i;
                info->flags = PtInRect(&icon, info->pt) ? LVHT_ONITEMICON
                              : info->pt.x < icon.left  ? LVHT_ONITEMSTATEICON
                                                        : LVHT_ONITEMLABEL;
                break;
            }
        }
        ReleaseDC(window, dc);
        return info->iItem;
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
