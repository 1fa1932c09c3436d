// The single-line edit control: text, selection and caret, the user's characters and keys, and its
// notifications (painted by controlpaint.cpp); and the thread's caret.
#include "window.h"

#include <algorithm>

namespace gx::win {

namespace {

constexpr int kDefaultEditLimit = 30000;

struct CaretState {
    HWND owner = nullptr;
    POINT position{0, 0};
    int shown = 0;
};

CaretState& Caret() {
    static CaretState* caret = new CaretState;
    return *caret;
}

struct EditModel : ControlModel {
    int anchor = 0; // where the selection started
    int caret = 0;  // where it ends: the caret
    int limit = kDefaultEditLimit;
    int leftMargin = 0, rightMargin = 0;
};

int EditLength(const Window& w) {
    return static_cast<int>(w.text.size());
}

void EditNotify(const Window& w, int code) {
    const HWND parent = GetParent(w.handle);
    if (!parent) return;
    const HWND handle = w.handle;
    const int id = static_cast<int>(w.id);
    // A change of the text is told twice: EN_UPDATE before it shows, then EN_CHANGE (unless the
    // parent destroyed the edit meanwhile).
    if (code == EN_CHANGE) {
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(handle));
        if (!IsWindow(handle)) return;
    }
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(handle));
}

// The width of the first n characters in the edit's font.
int PrefixWidth(const Window& w, int n) {
    const HWND handle = w.handle;
    const HFONT font = w.font;
    const std::string text = w.text.substr(0, static_cast<size_t>(n));
    HDC dc = GetDC(handle);
    if (!dc) return 0;
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (previous) SelectObject(dc, previous);
    ReleaseDC(handle, dc);
    return static_cast<int>(size.cx);
}

void PlaceCaret(const Window& w, const EditModel& m) {
    if (Caret().owner == w.handle) SetCaretPos(PrefixWidth(w, m.caret), 0);
}

void Select(Window& w, EditModel& m, int anchor, int caret) {
    const int length = EditLength(w);
    m.anchor = std::clamp(anchor, 0, length);
    m.caret = std::clamp(caret, 0, length);
    PlaceCaret(w, m);
    RepaintControl(w.handle);
}

// The combo box an edit belongs to, else null.
HWND ComboOf(const Window& w) {
    if (!(w.style & WS_CHILD)) return nullptr;
    Window* parent = Find(w.parent);
    return parent && parent->className == "ComboBox" ? parent->handle : nullptr;
}

char Upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    return c;
}

// Replaces the selection with `text` (a user's change): false, with a beep, when the result would pass
// the limit.
bool ReplaceSelection(Window& w, EditModel& m, const std::string& text) {
    const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
    const int length = EditLength(w) - (to - from) + static_cast<int>(text.size());
    if (!text.empty() && length > m.limit) {
        MessageBeep(0);
        return false;
    }
    w.text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
    Select(w, m, from + static_cast<int>(text.size()), from + static_cast<int>(text.size()));
    return true;
}

} // namespace

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    EditModel& m = ModelOf<EditModel>(*w);
    const bool upper = (w->style & ES_UPPERCASE) != 0;
    switch (message) {
    case WM_NCCREATE: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        if (upper) std::transform(w->text.begin(), w->text.end(), w->text.begin(), Upper);
        return result;
    }
    case WM_SETTEXT: {
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (upper) std::transform(w->text.begin(), w->text.end(), w->text.begin(), Upper);
        Select(*w, m, 0, 0);
        // The edit of a combo box is set by its combo box, which tells its parent itself.
        if (!ComboOf(*w)) EditNotify(*w, EN_CHANGE);
        return TRUE;
    }
    case WM_CHAR: {
        const auto c = static_cast<unsigned char>(wParam);
        if (c == VK_BACK) {
            if (m.anchor == m.caret) {
                if (m.caret == 0) return 0;
                m.anchor = m.caret - 1;
            }
            ReplaceSelection(*w, m, std::string());
            EditNotify(*w, EN_CHANGE);
            return 0;
        }
        if (c < 0x20 || c == 0x7F) return 0;
        if (ReplaceSelection(*w, m, std::string(1, upper ? Upper(static_cast<char>(c)) : static_cast<char>(c))))
            EditNotify(*w, EN_CHANGE);
        return 0;
    }
    case WM_KEYDOWN: {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const int length = EditLength(*w);
        int to = -1;
        switch (wParam) {
        case VK_LEFT:
            to = !shift && m.anchor != m.caret ? std::min(m.anchor, m.caret) : m.caret - 1;
            break;
        case VK_RIGHT:
            to = !shift && m.anchor != m.caret ? std::max(m.anchor, m.caret) : m.caret + 1;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = length;
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_F4:
        case VK_RETURN:
        case VK_ESCAPE:
            // The keys of a combo box's list go to the combo box.
            if (const HWND combo = ComboOf(*w)) SendMessageA(combo, WM_KEYDOWN, wParam, lParam);
            return 0;
        case VK_DELETE:
            if (m.anchor == m.caret) {
                if (m.caret >= length) return 0;
                m.anchor = m.caret + 1;
            }
            ReplaceSelection(*w, m, std::string());
            EditNotify(*w, EN_CHANGE);
            return 0;
        default:
            return 0;
        }
        Select(*w, m, shift ? m.anchor : to, to);
        return 0;
    }
    case EM_GETSEL: {
        const int from = std::min(m.anchor, m.caret), to = std::max(m.anchor, m.caret);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        return MAKELONG(std::min(from, 0xFFFF), std::min(to, 0xFFFF));
    }
    case EM_SETSEL: {
        // -1 as the start removes the selection; -1 as the end selects to the end of the text.
        const int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        if (start == -1)
            Select(*w, m, m.caret, m.caret);
        else
            Select(*w, m, start, end < 0 ? EditLength(*w) : end);
        return 0;
    }
    case EM_REPLACESEL: {
        std::string text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (upper) std::transform(text.begin(), text.end(), text.begin(), Upper);
        if (ReplaceSelection(*w, m, text)) EditNotify(*w, EN_CHANGE);
        return 0;
    }
    case EM_SCROLLCARET:
        return TRUE;
    case EM_LIMITTEXT:
        m.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
        return 0;
    case EM_GETLIMITTEXT:
        return m.limit;
    case EM_SETMARGINS:
        if (wParam & EC_LEFTMARGIN) m.leftMargin = LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN) m.rightMargin = HIWORD(lParam);
        return 0;
    case EM_GETMARGINS:
        return MAKELONG(m.leftMargin, m.rightMargin);
    case WM_SETFONT: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        PlaceCaret(*w, m);
        return result;
    }
    case WM_SETFOCUS: {
        CreateCaret(window, nullptr, 1, 13);
        PlaceCaret(*w, m);
        ShowCaret(window);
        RepaintControl(window);
        EditNotify(*w, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        if (Caret().owner == window) DestroyCaret();
        RepaintControl(window);
        EditNotify(*w, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        RepaintControl(window);
        return 0;
    case WM_PAINT:
        PaintEdit(window, std::min(m.anchor, m.caret), std::max(m.anchor, m.caret));
        return 0;
    case WM_GETDLGCODE: {
        // A dropped list takes Enter and Escape.
        const HWND combo = ComboOf(*w);
        const bool dropped = combo && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0);
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (dropped ? DLGC_WANTMESSAGE : 0);
    }
    case WM_NCDESTROY:
        if (Caret().owner == window) DestroyCaret();
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace gx::win

using gx::win::Caret;

extern "C" {

BOOL CreateCaret(HWND window, HBITMAP, int, int) {
    if (!gx::win::Find(window)) return FALSE;
    Caret() = gx::win::CaretState{window, {0, 0}, 0};
    return TRUE;
}

BOOL DestroyCaret() {
    if (!Caret().owner) return FALSE;
    Caret() = gx::win::CaretState{};
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!Caret().owner) return FALSE;
    Caret().position = POINT{x, y};
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = Caret().position;
    return TRUE;
}

BOOL ShowCaret(HWND window) {
    if (!Caret().owner || (window && window != Caret().owner)) return FALSE;
    ++Caret().shown;
    return TRUE;
}

BOOL HideCaret(HWND window) {
    if (!Caret().owner || (window && window != Caret().owner)) return FALSE;
    --Caret().shown;
    return TRUE;
}

} // extern "C"
