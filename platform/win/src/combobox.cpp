// The combo box control: items with texts and data, the selection shown in an "Edit" child, the
// drop-down list without a window of its own, owner-drawn items measured, compared and drawn through
// the parent, and the notifications of the user's changes; its selection field paints itself
// (controlpaint.cpp), with the edit inside the field's frame.
#include "window.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gx::win {

namespace {

constexpr int kComboEditId = 1001;
constexpr int kComboListId = 1000;
constexpr int kComboVisibleItems = 8;

struct ComboItem {
    std::string text;
    LONG_PTR data = 0;
    int height = 0; // CBS_OWNERDRAWVARIABLE: the item's own height, measured when it came
};

struct ComboModel : ControlModel {
    std::vector<ComboItem> items;
    int selected = -1;
    bool dropped = false;
    int itemHeight = 0;  // the list's items
    int fieldHeight = 0; // the selection field
    HWND edit = nullptr;
    bool settingText = false; // the combo box itself sets the edit's text: no CBN_EDITCHANGE
    int extent = 0;           // CB_SETHORIZONTALEXTENT
    int listTop = 0;          // the first entry the dropped list shows
    bool choosing = false;    // the left button went down on an entry of the dropped list
};

void KeepSelectionShown(ComboModel& m);

bool ComboOwnerDrawn(const Window& w) {
    return (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

bool ComboVariable(const Window& w) {
    return (w.style & CBS_OWNERDRAWVARIABLE) != 0;
}

// The height of an entry of the list: its own in a variable box, else the list's.
int EntryHeight(const ComboModel& m, int i) {
    const int own = i >= 0 && i < static_cast<int>(m.items.size()) ? m.items[static_cast<size_t>(i)].height : 0;
    return own > 0 ? own : m.itemHeight;
}

// An owner-drawn combo box without CBS_HASSTRINGS keeps values instead of texts.
bool ComboKeepsValues(const Window& w) {
    return ComboOwnerDrawn(w) && !(w.style & CBS_HASSTRINGS);
}

void ComboNotify(const Window& w, int code) {
    if (const HWND parent = GetParent(w.handle))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w.id), code), reinterpret_cast<LPARAM>(w.handle));
}

// The cell height of the combo box's font (the system font without one).
int FontHeight(const Window& w) {
    HDC dc = GetDC(w.handle);
    if (!dc) return 16;
    HGDIOBJ previous = w.font ? SelectObject(dc, w.font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(w.handle, dc);
    return static_cast<int>(tm.tmHeight);
}

void SetEditText(Window& w, ComboModel& m, const std::string& text) {
    if (m.edit) {
        m.settingText = true;
        SendMessageA(m.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        m.settingText = false;
    } else {
        w.text = text;
    }
}

// The selected item drawn by the parent into the selection field.
void DrawSelected(Window& w, ComboModel& m) {
    if (!ComboOwnerDrawn(w) || m.selected < 0) return;
    const HWND handle = w.handle, parent = GetParent(handle);
    if (!parent) return;
    HDC dc = GetDC(handle);
    DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                       static_cast<UINT>(w.id),
                       static_cast<UINT>(m.selected),
                       ODA_DRAWENTIRE,
                       ODS_SELECTED,
                       handle,
                       dc,
                       RECT{0, 0, w.rect.right - w.rect.left, m.fieldHeight},
                       static_cast<ULONG_PTR>(m.items[static_cast<size_t>(m.selected)].data)};
    SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
    if (dc) ReleaseDC(handle, dc);
}

// The selection field in the combo box's client coordinates.
RECT FieldRect(const Window& w, const ComboModel& m) {
    const LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    return RECT{0, 0, width, std::min<LONG>(m.fieldHeight, height)};
}

// Puts the edit inside the selection field's frame, left of the arrow button.
void PlaceEdit(Window& w, ComboModel& m) {
    if (!m.edit) return;
    const RECT r = ComboEditRect(FieldRect(w, m));
    MoveWindow(m.edit, r.left, r.top, std::max<LONG>(r.right - r.left, 0), std::max<LONG>(r.bottom - r.top, 0), FALSE);
    RepaintControl(w.handle);
}

// Selects an item (-1: none) and shows its text.
LRESULT ComboSelect(const HWND handle, int index) {
    Window* w = Find(handle);
    if (!w) return CB_ERR;
    ComboModel& m = ModelOf<ComboModel>(*w);
    const bool valid = index >= 0 && index < static_cast<int>(m.items.size());
    m.selected = valid ? index : -1;
    KeepSelectionShown(m);
    // Items that are values have no text to show: their owner sets the edit's text.
    if (!ComboKeepsValues(*w)) SetEditText(*w, m, valid ? m.items[static_cast<size_t>(index)].text : std::string());
    if (!m.edit) RepaintControl(handle);
    if (Window* again = Find(handle)) DrawSelected(*again, ModelOf<ComboModel>(*again));
    return valid ? index : CB_ERR;
}

bool ItemMatches(const Window& w, const ComboItem& item, LPARAM lParam, bool exact) {
    if (ComboKeepsValues(w)) return item.data == lParam;
    const char* text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    if (exact) return lstrcmpiA(item.text.c_str(), text) == 0;
    const size_t n = std::strlen(text);
    return item.text.size() >= n && lstrcmpiA(item.text.substr(0, n).c_str(), text) == 0;
}

// The first item after `start` (wrapping round once) that matches.
LRESULT ComboFind(const Window& w, const ComboModel& m, int start, LPARAM lParam, bool exact) {
    const int count = static_cast<int>(m.items.size());
    if (count == 0) return CB_ERR;
    if (start < -1 || start >= count) start = -1;
    for (int n = 1; n <= count; ++n) {
        const int i = (start + n) % count;
        if (ItemMatches(w, m.items[static_cast<size_t>(i)], lParam, exact)) return i;
    }
    return CB_ERR;
}

LRESULT ComboInsert(const HWND handle, int index, LPARAM lParam, bool sorted) {
    Window* w = Find(handle);
    if (!w) return CB_ERR;
    ComboModel& m = ModelOf<ComboModel>(*w);
    ComboItem item;
    if (ComboKeepsValues(*w))
        item.data = lParam;
    else
        item.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    int count = static_cast<int>(m.items.size());
    if (sorted && !ComboKeepsValues(*w)) {
        // After the items it does not order before: a binary search of the sorted items.
        const auto at = std::upper_bound(m.items.begin(), m.items.end(), item, [](const ComboItem& a, const ComboItem& b) {
            return lstrcmpiA(a.text.c_str(), b.text.c_str()) < 0;
        });
        index = static_cast<int>(at - m.items.begin());
    } else if (sorted) {
        const HWND parent = GetParent(handle);
        const UINT id = static_cast<UINT>(w->id);
        index = 0;
        while (index < count) {
            // The parent orders values: the new item is itemID1 (-1).
            COMPAREITEMSTRUCT cis{ODT_COMBOBOX, id, handle, static_cast<UINT>(-1), static_cast<ULONG_PTR>(lParam),
                                  static_cast<UINT>(index),
                                  static_cast<ULONG_PTR>(m.items[static_cast<size_t>(index)].data), 0};
            const int order =
                parent ? static_cast<int>(SendMessageA(parent, WM_COMPAREITEM, id, reinterpret_cast<LPARAM>(&cis))) : 0;
            w = Find(handle);
            if (!w) return CB_ERR;
            count = static_cast<int>(m.items.size());
            if (index >= count || order < 0) break;
            ++index;
        }
    }
    if (index < 0 || index > count) {
        if (index != -1) return CB_ERR;
        index = count;
    }
    if (ComboVariable(*w)) {
        // The parent measures each item of a variable box as it comes.
        const HWND parent = GetParent(handle);
        MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(w->id), static_cast<UINT>(index), 0,
                              static_cast<UINT>(m.itemHeight), static_cast<ULONG_PTR>(ComboKeepsValues(*w) ? lParam : 0)};
        if (parent) SendMessageA(parent, WM_MEASUREITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&mis));
        if (!(w = Find(handle))) return CB_ERR;
        ComboModel& now = ModelOf<ComboModel>(*w);
        count = static_cast<int>(now.items.size());
        index = std::min(index, count);
        item.height = mis.itemHeight > 0 && mis.itemHeight <= 255 ? static_cast<int>(mis.itemHeight) : now.itemHeight;
        now.items.insert(now.items.begin() + index, std::move(item));
        if (now.selected >= index) ++now.selected;
        return index;
    }
    m.items.insert(m.items.begin() + index, std::move(item));
    if (m.selected >= index) ++m.selected;
    return index;
}

void ShowDropDown(const HWND handle, bool show) {
    Window* w = Find(handle);
    if (!w) return;
    ComboModel& m = ModelOf<ComboModel>(*w);
    if (show == m.dropped) return;
    if (show) {
        ComboNotify(*w, CBN_DROPDOWN);
        if ((w = Find(handle))) {
            ModelOf<ComboModel>(*w).dropped = true;
            KeepSelectionShown(ModelOf<ComboModel>(*w));
        }
    } else {
        m.dropped = false;
        ComboNotify(*w, CBN_CLOSEUP);
    }
}

// A user's move in the list: the item becomes the selection, its text is selected in the edit, and the
// combo box tells itself of the change as its list would.
void UserMove(const HWND handle, int index) {
    Window* w = Find(handle);
    if (!w) return;
    ComboModel& m = ModelOf<ComboModel>(*w);
    const int count = static_cast<int>(m.items.size());
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (index == m.selected) return;
    ComboSelect(handle, index);
    if ((w = Find(handle)) && ModelOf<ComboModel>(*w).edit)
        SendMessageA(ModelOf<ComboModel>(*w).edit, EM_SETSEL, 0, -1);
    SendMessageA(handle, WM_COMMAND, MAKEWPARAM(kComboListId, LBN_SELCHANGE), 0);
}

// The entries the dropped list shows at once.
int ShownEntries(const ComboModel& m) {
    return std::clamp(static_cast<int>(m.items.size()), 1, kComboVisibleItems);
}

// Keeps the selected entry within the entries shown.
void KeepSelectionShown(ComboModel& m) {
    const int shown = ShownEntries(m), count = static_cast<int>(m.items.size());
    if (m.selected >= 0 && m.selected < m.listTop) m.listTop = m.selected;
    if (m.selected >= m.listTop + shown) m.listTop = m.selected - shown + 1;
    m.listTop = std::clamp(m.listTop, 0, std::max(0, count - shown));
}

// The dropped list's rectangle in client coordinates: below the field, as CB_GETDROPPEDCONTROLRECT.
RECT ListRect(const Window& w, const ComboModel& m) {
    const LONG width = w.rect.right - w.rect.left;
    int height = 0;
    for (int k = 0; k < ShownEntries(m); ++k)
        height += EntryHeight(m, m.listTop + k);
    return RECT{0, m.fieldHeight, width, m.fieldHeight + height + 2};
}

// The entry under a client point of the dropped list, -1 when none.
int EntryAt(const Window& w, const ComboModel& m, POINT pt) {
    const RECT list = ListRect(w, m);
    if (!PtInRect(&list, pt) || pt.y < list.top + 1) return -1;
    int top = list.top + 1;
    for (int k = 0; k < ShownEntries(m) && m.listTop + k < static_cast<int>(m.items.size()); ++k) {
        const int i = m.listTop + k, bottom = top + EntryHeight(m, i);
        if (pt.y < bottom) return i;
        top = bottom;
    }
    return -1;
}

// The dropped list over the part of the window below the field: a black frame, the entries shown,
// the selected one in the highlight colours.
void PaintList(HWND handle) {
    Window* w = Find(handle);
    if (!w) return;
    ComboModel& m = ModelOf<ComboModel>(*w);
    if (!m.dropped) return;
    HDC dc = GetDC(handle);
    if (!dc) return;
    HGDIOBJ previous = w->font ? SelectObject(dc, w->font) : nullptr;
    const RECT list = ListRect(*w, m);
    FillSolid(dc, list, RGB(0, 0, 0));
    FillSolid(dc, RECT{list.left + 1, list.top + 1, list.right - 1, list.bottom - 1}, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    const int shown = ShownEntries(m);
    const HWND parent = GetParent(handle);
    const bool ownerDrawn = ComboOwnerDrawn(*w);
    std::vector<DRAWITEMSTRUCT> owned;
    LONG top = list.top + 1;
    for (int k = 0; k < shown && m.listTop + k < static_cast<int>(m.items.size()); ++k) {
        const int i = m.listTop + k;
        RECT row{list.left + 1, top, list.right - 1, top + EntryHeight(m, i)};
        top = row.bottom;
        const bool selected = i == m.selected;
        if (ownerDrawn) {
            // The parent draws the entries of an owner-drawn list (after the list's own painting).
            owned.push_back(DRAWITEMSTRUCT{ODT_COMBOBOX, static_cast<UINT>(w->id), static_cast<UINT>(i), ODA_DRAWENTIRE,
                                           selected ? UINT(ODS_SELECTED) : 0u, handle, dc, row,
                                           static_cast<ULONG_PTR>(m.items[static_cast<size_t>(i)].data)});
            continue;
        }
        if (selected) FillSolid(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::string& text = m.items[static_cast<size_t>(i)].text;
        if (!ComboKeepsValues(*w))
            ExtTextOutA(dc, row.left + 2, row.top, ETO_CLIPPED, &row, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    }
    const UINT id = static_cast<UINT>(w->id);
    for (DRAWITEMSTRUCT& dis : owned)
        if (parent) SendMessageA(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
    if ((w = Find(handle)) && previous) SelectObject(dc, previous);
    ReleaseDC(handle, dc);
}

// The list closed by the user: the choice (CBN_SELENDOK) or its cancelling, then CBN_CLOSEUP.
void RollUp(const HWND handle, bool ok) {
    Window* w = Find(handle);
    if (!w || !ModelOf<ComboModel>(*w).dropped) return;
    ComboNotify(*w, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    ShowDropDown(handle, false);
    RepaintControl(handle);
}

void LeftDown(const HWND handle, POINT pt) {
    Window* w = Find(handle);
    if (!w) return;
    ComboModel& m = ModelOf<ComboModel>(*w);
    if (!m.edit && GetFocus() != handle) {
        SetFocus(handle);
        if (!(w = Find(handle))) return;
    }
    ComboModel& model = ModelOf<ComboModel>(*w);
    const RECT field = FieldRect(*w, model);
    if (model.dropped) {
        const int entry = EntryAt(*w, model, pt);
        if (entry >= 0) {
            model.choosing = true;
            SetCapture(handle);
            UserMove(handle, entry);
            PaintList(handle);
        } else {
            RollUp(handle, false);
        }
        return;
    }
    // The field of a drop-down list, or the arrow button of the others, drops the list down.
    const bool onButton = pt.x >= field.right - 2 - ComboButtonWidth(field);
    if (PtInRect(&field, pt) && ((w->style & 3) == CBS_DROPDOWNLIST || onButton) && (w->style & 3) != CBS_SIMPLE) {
        ShowDropDown(handle, true);
        RepaintControl(handle);
    }
    (void)m;
}

void LeftUp(const HWND handle, POINT pt) {
    Window* w = Find(handle);
    if (!w) return;
    ComboModel& m = ModelOf<ComboModel>(*w);
    if (!m.choosing) return;
    m.choosing = false;
    if (GetCapture() == handle) ReleaseCapture();
    const int entry = EntryAt(*w, m, pt);
    if (entry >= 0) UserMove(handle, entry);
    RollUp(handle, true);
}

} // namespace

LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    ComboModel& m = ModelOf<ComboModel>(*w);
    const int count = static_cast<int>(m.items.size());
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
    case WM_CREATE: {
        m.itemHeight = FontHeight(*w);
        m.fieldHeight = m.itemHeight + 6;
        const DWORD type = w->style & 3;
        if (type == CBS_DROPDOWN || type == CBS_SIMPLE) {
            const std::string text = w->text;
            const RECT r = ComboEditRect(FieldRect(*w, m));
            const DWORD style = WS_CHILD | WS_VISIBLE | ((w->style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
            const HWND edit = CreateWindowExA(0, "Edit", text.c_str(), style, r.left, r.top,
                                              std::max<LONG>(r.right - r.left, 0), std::max<LONG>(r.bottom - r.top, 0),
                                              window, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kComboEditId)),
                                              w->instance, nullptr);
            if (!edit) return -1;
            if (!(w = Find(window))) return -1;
            ModelOf<ComboModel>(*w).edit = edit;
        }
        if (ComboOwnerDrawn(*w)) {
            // The parent measures the selection field, then the items.
            const HWND parent = GetParent(window);
            for (const int item : {-1, 0}) {
                Window* self = Find(window);
                if (!parent || !self) break;
                ComboModel& model = ModelOf<ComboModel>(*self);
                MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(self->id), static_cast<UINT>(item), 0,
                                      static_cast<UINT>(model.itemHeight), 0};
                SendMessageA(parent, WM_MEASUREITEM, static_cast<WPARAM>(self->id), reinterpret_cast<LPARAM>(&mis));
                if (!(self = Find(window))) break;
                if (item < 0)
                    ModelOf<ComboModel>(*self).fieldHeight = static_cast<int>(mis.itemHeight);
                else
                    ModelOf<ComboModel>(*self).itemHeight = static_cast<int>(mis.itemHeight);
            }
            if (Window* self = Find(window)) PlaceEdit(*self, ModelOf<ComboModel>(*self));
        }
        return 0;
    }
    case WM_SETTEXT:
        SetEditText(*w, m, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return m.edit ? SendMessageA(m.edit, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
    case WM_SETFONT:
        DefWindowProcA(window, message, wParam, lParam);
        if (m.edit) SendMessageA(m.edit, WM_SETFONT, wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        if (m.edit) {
            SetFocus(m.edit);
        } else {
            RepaintControl(window);
            ComboNotify(*w, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        if (!m.edit) {
            // The list closes first, its choice cancelled.
            RollUp(window, false);
            if (!(w = Find(window))) return 0;
            RepaintControl(window);
            ComboNotify(*w, CBN_KILLFOCUS);
        }
        return 0;
    case WM_LBUTTONDOWN:
        LeftDown(window, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        return 0;
    case WM_LBUTTONUP:
        LeftUp(window, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        return 0;
    case WM_CAPTURECHANGED:
        m.choosing = false;
        return 0;
    case CB_GETHORIZONTALEXTENT:
        return m.extent;
    case CB_SETHORIZONTALEXTENT:
        m.extent = static_cast<int>(wParam);
        return 0;
    case WM_SIZE:
        PlaceEdit(*w, m);
        return 0;
    case WM_ENABLE:
        RepaintControl(window);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting fills the selection field, and the list below it shows nothing
    case WM_PAINT: {
        const std::string selected =
            !m.edit && m.selected >= 0 && !ComboKeepsValues(*w) ? m.items[static_cast<size_t>(m.selected)].text : std::string();
        PaintCombo(window, m.fieldHeight, m.edit != nullptr, selected);
        PaintList(window);
        return 0;
    }
    case WM_COMMAND: {
        // From the edit and the list: told on to the parent in the combo box's terms.
        const int code = HIWORD(wParam);
        if (m.edit && reinterpret_cast<HWND>(lParam) == m.edit) {
            if (code == EN_CHANGE && !m.settingText) ComboNotify(*w, CBN_EDITCHANGE);
            if (code == EN_SETFOCUS) ComboNotify(*w, CBN_SETFOCUS);
            if (code == EN_KILLFOCUS) {
                RollUp(window, false);
                if ((w = Find(window))) ComboNotify(*w, CBN_KILLFOCUS);
            }
        } else if (LOWORD(wParam) == kComboListId && code == LBN_SELCHANGE) {
            ComboNotify(*w, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_F4:
            ShowDropDown(window, !m.dropped);
            break;
        case VK_DOWN:
            UserMove(window, m.selected + 1);
            break;
        case VK_UP:
            UserMove(window, m.selected <= 0 ? 0 : m.selected - 1);
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            if (m.dropped) RollUp(window, wParam == VK_RETURN);
            break;
        default:
            break;
        }
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        const HWND parent = GetParent(window);
        return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
    }
    case WM_GETDLGCODE:
        // A dropped list takes Enter and Escape itself: they end the choice, not the dialog.
        if (m.dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTMESSAGE;
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case CB_ADDSTRING:
        return ComboInsert(window, -1, lParam, (w->style & CBS_SORT) != 0);
    case CB_INSERTSTRING:
        return ComboInsert(window, index, lParam, false);
    case CB_DELETESTRING:
        if (!valid) return CB_ERR;
        m.items.erase(m.items.begin() + index);
        if (m.selected == index)
            m.selected = -1;
        else if (m.selected > index)
            --m.selected;
        return count - 1;
    case CB_RESETCONTENT:
        m.items.clear();
        m.selected = -1;
        SetEditText(*w, m, std::string());
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return m.selected;
    case CB_SETCURSEL:
        return ComboSelect(window, index);
    case CB_GETLBTEXT: {
        if (!valid || !lParam) return CB_ERR;
        const ComboItem& item = m.items[static_cast<size_t>(index)];
        if (ComboKeepsValues(*w)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &item.data, sizeof item.data);
            return sizeof item.data;
        }
        std::memcpy(reinterpret_cast<char*>(lParam), item.text.c_str(), item.text.size() + 1);
        return static_cast<LRESULT>(item.text.size());
    }
    case CB_GETLBTEXTLEN:
        if (!valid) return CB_ERR;
        return ComboKeepsValues(*w) ? static_cast<LRESULT>(sizeof(LONG_PTR))
                                    : static_cast<LRESULT>(m.items[static_cast<size_t>(index)].text.size());
    case CB_GETITEMDATA:
        return valid ? m.items[static_cast<size_t>(index)].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid) return CB_ERR;
        m.items[static_cast<size_t>(index)].data = lParam;
        return CB_OKAY;
    case CB_FINDSTRING:
        return ComboFind(*w, m, index, lParam, false);
    case CB_FINDSTRINGEXACT:
        return ComboFind(*w, m, index, lParam, true);
    case CB_SELECTSTRING: {
        const LRESULT found = ComboFind(*w, m, index, lParam, false);
        return found == CB_ERR ? CB_ERR : ComboSelect(window, static_cast<int>(found));
    }
    case CB_LIMITTEXT:
        if (m.edit) SendMessageA(m.edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return m.edit ? SendMessageA(m.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (!m.edit) return CB_ERR;
        SendMessageA(m.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(static_cast<SHORT>(LOWORD(lParam)))),
                     static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lParam))));
        return TRUE;
    case CB_GETITEMHEIGHT:
        if (index == -1) return m.fieldHeight;
        if (ComboVariable(*w) && count > 0) return valid ? EntryHeight(m, index) : CB_ERR;
        return index >= 0 ? m.itemHeight : CB_ERR;
    case CB_SETITEMHEIGHT:
        if (lParam < 0 || lParam > 255 || index < -1) return CB_ERR;
        if (index >= 0 && ComboVariable(*w) && count > 0) {
            // One item of a variable box.
            if (!valid) return CB_ERR;
            m.items[static_cast<size_t>(index)].height = static_cast<int>(lParam);
            return 0;
        }
        (index == -1 ? m.fieldHeight : m.itemHeight) = static_cast<int>(lParam);
        if (index == -1) PlaceEdit(*w, m);
        return 0;
    case CB_SHOWDROPDOWN:
        ShowDropDown(window, wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return m.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        // Below the selection field, as wide as the combo box, room for up to eight items.
        if (!lParam) return CB_ERR;
        RECT r;
        GetWindowRect(window, &r);
        const RECT list = ListRect(*w, m);
        *reinterpret_cast<RECT*>(lParam) = RECT{r.left, r.top, r.right, r.top + list.bottom};
        return TRUE;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace gx::win
