// The list box control: items with texts and data, single or multiple selection, and the
// notifications a user's clicks and keys make.
#include "window.h"

#include <algorithm>
#include <cstring>

namespace gx::win {

namespace {

constexpr int kListItemHeight = 16;

struct ListItem {
    std::string text;
    LONG_PTR data = 0;
    bool selected = false;
    int height = kListItemHeight; // LBS_OWNERDRAWVARIABLE only
};

struct ListModel : ControlModel {
    std::vector<ListItem> items;
    int current = -1; // the selection of a single-selection list, the caret of a multiple one
    int itemHeight = kListItemHeight;
    int top = 0;    // the first item shown
    int extent = 0; // the width that can be scrolled horizontally, in pixels
};

bool Variable(const Window& w) {
    return (w.style & LBS_OWNERDRAWVARIABLE) != 0;
}

int HeightOf(const Window& w, const ListModel& m, int index) {
    if (Variable(w) && index >= 0 && index < static_cast<int>(m.items.size()))
        return m.items[static_cast<size_t>(index)].height;
    return m.itemHeight;
}

// The item's rectangle in client coordinates: items above the first one shown lie above the top edge.
RECT ItemRect(const Window& w, const ListModel& m, int index) {
    RECT client{};
    GetClientRect(w.handle, &client);
    int y = 0;
    if (index >= m.top)
        for (int i = m.top; i < index; ++i)
            y += HeightOf(w, m, i);
    else
        for (int i = index; i < m.top; ++i)
            y -= HeightOf(w, m, i);
    return RECT{0, y, client.right, y + HeightOf(w, m, index)};
}

// The item under client position y, or -1.
int ItemAt(const Window& w, const ListModel& m, int y) {
    if (y < 0) return -1;
    int bottom = 0;
    for (int i = m.top; i < static_cast<int>(m.items.size()); ++i) {
        bottom += HeightOf(w, m, i);
        if (y < bottom) return i;
    }
    return -1;
}

bool Multiple(const Window& w) {
    return (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// An owner-drawn list without LBS_HASSTRINGS keeps values instead of texts.
bool KeepsValues(const Window& w) {
    return (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && !(w.style & LBS_HASSTRINGS);
}

constexpr int kBarSize = kScrollBarSize;

// The frame: the border, and the bars the list shows (WS_VSCROLL when the items from the top one
// do not fit, WS_HSCROLL when the extent passes the width; always with LBS_DISABLENOSCROLL). The
// vertical bar runs over the items, the horizontal one over the extent beyond the client width.
void UpdateBars(Window& w, const ListModel& m) {
    const int border = (w.style & WS_BORDER) ? 1 : 0;
    const int width = w.rect.right - w.rect.left - 2 * border, height = w.rect.bottom - w.rect.top - 2 * border;
    int itemsHeight = 0;
    for (int i = m.top; i < static_cast<int>(m.items.size()) && itemsHeight <= height; ++i)
        itemsHeight += HeightOf(w, m, i);
    const bool always = (w.style & LBS_DISABLENOSCROLL) != 0;
    bool vertical = false, horizontal = false;
    for (int pass = 0; pass < 2; ++pass) { // each bar takes room from the other's test
        vertical = (w.style & WS_VSCROLL) && (always || itemsHeight > height - (horizontal ? kBarSize : 0));
        horizontal = (w.style & WS_HSCROLL) && (always || m.extent > width - (vertical ? kBarSize : 0));
    }
    SetControlFrame(w, border, vertical, horizontal);
    RECT client{};
    GetClientRect(w.handle, &client);
    SetScrollRange(w.handle, SB_VERT, 0, std::max(0, static_cast<int>(m.items.size()) - 1), FALSE);
    SetScrollPos(w.handle, SB_VERT, m.top, FALSE);
    SetScrollRange(w.handle, SB_HORZ, 0, std::max(0, m.extent - client.right), FALSE);
}

// The items changed: the bars follow and the list paints again.
void Changed(Window& w, const ListModel& m) {
    UpdateBars(w, m);
    Invalidate(w, nullptr, true);
}

// An owner-drawn variable list asks its parent for the height of a new item.
void MeasureNew(Window& w, ListModel& m, int index) {
    const HWND parent = GetParent(w.handle);
    if (!Variable(w) || !parent) return;
    ListItem& item = m.items[static_cast<size_t>(index)];
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(w.id), static_cast<UINT>(index), 0,
                          static_cast<UINT>(item.height), static_cast<ULONG_PTR>(item.data)};
    SendMessageA(parent, WM_MEASUREITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0 && mis.itemHeight <= 255) item.height = static_cast<int>(mis.itemHeight);
}

// Paints the client area into a device context: the window colour, then each shown item, drawn by the
// parent (ODA_DRAWENTIRE) in an owner-drawn list, else as its text.
void Print(Window& w, const ListModel& m, HDC hdc) {
    RECT client{};
    GetClientRect(w.handle, &client);
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(hdc, &client, background);
    DeleteObject(background);
    const HWND parent = GetParent(w.handle);
    const bool ownerDrawn = (w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    const int count = static_cast<int>(m.items.size());
    for (int i = m.top; i < count; ++i) {
        const RECT rect = ItemRect(w, m, i);
        if (rect.top >= client.bottom) break;
        const ListItem& item = m.items[static_cast<size_t>(i)];
        const bool selected = Multiple(w) ? item.selected : m.current == i;
        if (ownerDrawn) {
            if (!parent) continue;
            DRAWITEMSTRUCT dis{ODT_LISTBOX,
                               static_cast<UINT>(w.id),
                               static_cast<UINT>(i),
                               ODA_DRAWENTIRE,
                               selected ? static_cast<UINT>(ODS_SELECTED) : 0u,
                               w.handle,
                               hdc,
                               rect,
                               static_cast<ULONG_PTR>(item.data)};
            SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
        } else {
            SetBkMode(hdc, TRANSPARENT);
            ExtTextOutA(hdc, rect.left + 2, rect.top, ETO_CLIPPED, &rect, item.text.c_str(),
                        static_cast<UINT>(item.text.size()), nullptr);
        }
    }
}

void Notify(Window& w, int code) {
    if (!(w.style & LBS_NOTIFY)) return;
    const HWND parent = GetParent(w.handle);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w.id), code),
                     reinterpret_cast<LPARAM>(w.handle));
}

LRESULT Insert(Window& w, ListModel& m, int index, LPARAM lParam, bool sorted) {
    ListItem item;
    item.height = m.itemHeight;
    if (KeepsValues(w))
        item.data = lParam;
    else
        item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    const int count = static_cast<int>(m.items.size());
    if (sorted && !KeepsValues(w)) {
        index = 0;
        while (index < count &&
               lstrcmpiA(m.items[static_cast<size_t>(index)].text.c_str(), item.text.c_str()) <= 0)
            ++index;
    }
    if (index < 0 || index > count) {
        if (index != -1) return LB_ERR;
        index = count;
    }
    m.items.insert(m.items.begin() + index, std::move(item));
    if (m.current >= index) ++m.current;
    return index;
}

// A user's choice of `index`: a click (which toggles an item of a multiple-selection list) or a key.
// A click notifies also when it chooses the selected item again; a key only when the selection moves.
void UserSelect(Window& w, ListModel& m, int index, bool click) {
    const int count = static_cast<int>(m.items.size());
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (Multiple(w)) {
        m.current = index;
        if (!click) return;
        ListItem& item = m.items[static_cast<size_t>(index)];
        item.selected = !item.selected;
    } else {
        const bool moved = m.current != index;
        m.current = index;
        if (!moved && !click) return;
    }
    Notify(w, LBN_SELCHANGE);
}

} // namespace

LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    ListModel& m = ModelOf<ListModel>(*w);
    const int count = static_cast<int>(m.items.size());
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const LRESULT at = message == LB_ADDSTRING ? Insert(*w, m, -1, lParam, (w->style & LBS_SORT) != 0)
                                                   : Insert(*w, m, index, lParam, false);
        if (at >= 0) {
            MeasureNew(*w, m, static_cast<int>(at));
            Changed(*w, m);
        }
        return at;
    }
    case LB_DELETESTRING:
        if (!valid) return LB_ERR;
        m.items.erase(m.items.begin() + index);
        if (m.top > 0 && m.top >= count - 1) m.top = count - 2 < 0 ? 0 : count - 2;
        if (m.current == index)
            m.current = -1;
        else if (m.current > index)
            --m.current;
        Changed(*w, m);
        return count - 1;
    case LB_RESETCONTENT:
        m.items.clear();
        m.current = -1;
        m.top = 0;
        Changed(*w, m);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETCURSEL:
        if (Multiple(*w)) return m.current >= 0 && m.current < count ? m.current : 0;
        return m.current;
    case LB_SETCURSEL:
        if (Multiple(*w)) return LB_ERR;
        m.current = valid ? index : -1;
        return valid ? index : LB_ERR;
    case LB_SETCARETINDEX:
        // The caret alone moves; the selection stays.
        if (!Multiple(*w) || !valid) return LB_ERR;
        m.current = index;
        Changed(*w, m);
        return 0;
    case LB_GETCARETINDEX:
        return m.current >= 0 && m.current < count ? m.current : (Multiple(*w) ? -1 : LB_ERR);
    case LB_GETSEL: {
        if (!valid) return LB_ERR;
        if (Multiple(*w)) return m.items[static_cast<size_t>(index)].selected ? 1 : 0;
        return m.current == index ? 1 : 0;
    }
    case LB_SETSEL: {
        if (!Multiple(*w)) return LB_ERR;
        const int at = static_cast<int>(lParam);
        if (at == -1) {
            for (ListItem& item : m.items)
                item.selected = wParam != 0;
            return 0;
        }
        if (at < 0 || at >= count) return LB_ERR;
        m.items[static_cast<size_t>(at)].selected = wParam != 0;
        m.current = at;
        return 0;
    }
    case LB_SELITEMRANGEEX: {
        if (!Multiple(*w)) return LB_ERR;
        // first <= last selects the range; a reversed range deselects it.
        const int first = static_cast<int>(wParam), last = static_cast<int>(lParam);
        const bool select = first <= last;
        const int lo = std::max(0, std::min(first, last)), hi = std::min(count - 1, std::max(first, last));
        for (int i = lo; i <= hi; ++i)
            m.items[static_cast<size_t>(i)].selected = select;
        return 0;
    }
    case LB_SELITEMRANGE: {
        if (!Multiple(*w)) return LB_ERR;
        const int first = LOWORD(lParam), last = std::min<int>(HIWORD(lParam), count - 1);
        for (int i = first; i <= last; ++i)
            m.items[static_cast<size_t>(i)].selected = wParam != 0;
        return 0;
    }
    case LB_GETSELCOUNT: {
        if (!Multiple(*w)) return LB_ERR;
        return std::count_if(m.items.begin(), m.items.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETTEXT: {
        if (!valid || !lParam) return LB_ERR;
        const ListItem& item = m.items[static_cast<size_t>(index)];
        if (KeepsValues(*w)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof item.data);
            return sizeof item.data;
        }
        std::memcpy(reinterpret_cast<char*>(lParam), item.text.c_str(), item.text.size() + 1);
        return static_cast<LRESULT>(item.text.size());
    }
    case LB_GETTEXTLEN:
        if (!valid) return LB_ERR;
        return KeepsValues(*w) ? static_cast<LRESULT>(sizeof(LONG_PTR))
                               : static_cast<LRESULT>(m.items[static_cast<size_t>(index)].text.size());
    case LB_GETITEMDATA:
        return valid ? m.items[static_cast<size_t>(index)].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid) return LB_ERR;
        m.items[static_cast<size_t>(index)].data = lParam;
        return 0;
    case LB_FINDSTRINGEXACT: {
        // The whole text, ignoring case, from the item after `start`, wrapping round once.
        if (count == 0) return LB_ERR;
        const int start = index < -1 || index >= count ? -1 : index;
        for (int n = 1; n <= count; ++n) {
            const int i = (start + n) % count;
            const ListItem& item = m.items[static_cast<size_t>(i)];
            if (KeepsValues(*w)
                    ? item.data == lParam
                    : lParam && lstrcmpiA(item.text.c_str(), reinterpret_cast<LPCSTR>(lParam)) == 0)
                return i;
        }
        return LB_ERR;
    }
    case LB_GETITEMHEIGHT:
        return Variable(*w) && !valid && count > 0 ? LB_ERR : HeightOf(*w, m, index);
    case LB_SETITEMHEIGHT: {
        // The height of one item of a variable list, else of every item; at most 255 pixels.
        const int height = LOWORD(lParam);
        if (height <= 0 || height > 255) return LB_ERR;
        if (Variable(*w)) {
            if (!valid) return LB_ERR;
            m.items[static_cast<size_t>(index)].height = height;
        } else {
            m.itemHeight = height;
        }
        Changed(*w, m);
        return 0;
    }
    case LB_GETITEMRECT: {
        if (!lParam || (!valid && !(index == 0 && count == 0))) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(*w, m, index);
        return 0;
    }
    case LB_GETTOPINDEX:
        return m.top;
    case LB_SETTOPINDEX:
        if (index < 0 || (index >= count && index != 0)) return LB_ERR;
        m.top = index;
        Changed(*w, m);
        return 0;
    case LB_SETHORIZONTALEXTENT:
        m.extent = static_cast<int>(wParam);
        Changed(*w, m);
        return 0;
    case WM_VSCROLL: {
        // The bar's requests: a row, the rows of a page, or the row under the thumb; the last page
        // stays full.
        RECT client{};
        GetClientRect(window, &client);
        const int page = std::max(1, static_cast<int>(client.bottom) / std::max(1, m.itemHeight));
        int top = m.top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = count; break;
        default: return 0;
        }
        top = std::clamp(top, 0, std::max(0, count - page));
        if (top != m.top) {
            m.top = top;
            Changed(*w, m);
        }
        return 0;
    }
    case WM_CREATE:
    case WM_SIZE:
        UpdateBars(*w, m);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_PRINTCLIENT:
        if (wParam) Print(*w, m, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting fills the background
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC hdc = BeginPaint(window, &ps)) {
            Print(*w, m, hdc);
            EndPaint(window, &ps);
        }
        return 0;
    }
    case LB_GETHORIZONTALEXTENT:
        return m.extent;
    case WM_LBUTTONDOWN: {
        const int at = ItemAt(*w, m, static_cast<SHORT>(HIWORD(lParam)));
        if (at >= 0) UserSelect(*w, m, at, true);
        return 0;
    }
    case WM_KEYDOWN: {
        const int caret = m.current < 0 ? -1 : m.current;
        switch (wParam) {
        case VK_UP:
            UserSelect(*w, m, caret <= 0 ? 0 : caret - 1, false);
            break;
        case VK_DOWN:
            UserSelect(*w, m, caret + 1, false);
            break;
        case VK_HOME:
            UserSelect(*w, m, 0, false);
            break;
        case VK_END:
            UserSelect(*w, m, count - 1, false);
            break;
        case VK_SPACE:
            // Space toggles the caret's item of a multiple-selection list, as a click does.
            if (Multiple(*w)) UserSelect(*w, m, std::max(caret, 0), true);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_SETFOCUS:
        Notify(*w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Notify(*w, LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace gx::win
