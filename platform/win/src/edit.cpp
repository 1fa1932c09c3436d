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
    int firstLine = 0; // a multi-line edit's first visible line
    std::vector<int> lineStarts{0}; // the start of each line of the text, kept with it (see TextChanged)
};

bool Multiline(const Window& w) {
    return (w.style & ES_MULTILINE) != 0;
}

// The start of each line of the text (lines end at CR LF), found again after each change of it.
void TextChanged(const Window& w, EditModel& m) {
    m.lineStarts.assign(1, 0);
    for (size_t at = w.text.find("\r\n"); at != std::string::npos; at = w.text.find("\r\n", at + 2))
        m.lineStarts.push_back(static_cast<int>(at + 2));
}

// The line holding a character position.
int LineOf(const std::vector<int>& starts, int position) {
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
}

// The length of a line, its CR LF left out.
int LineLength(const std::string& text, const std::vector<int>& starts, int line) {
    const int end = line + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(line) + 1] - 2
                                                              : static_cast<int>(text.size());
    return end - starts[static_cast<size_t>(line)];
}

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

// The width of the characters from `from` to `from + n` in the edit's font (the first n without `from`),
// and the height of its lines in *lineHeight when given.
int PrefixWidth(const Window& w, int n, int from = 0, int* lineHeight = nullptr) {
    const HWND handle = w.handle;
    const HFONT font = w.font;
    const std::string text = w.text.substr(static_cast<size_t>(from), static_cast<size_t>(n));
    HDC dc = GetDC(handle);
    if (!dc) return 0;
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (lineHeight) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        *lineHeight = std::max<int>(tm.tmHeight, 1);
    }
    if (previous) SelectObject(dc, previous);
    ReleaseDC(handle, dc);
    return static_cast<int>(size.cx);
}

// A multi-line edit with ES_AUTOVSCROLL scrolls its lines to keep the caret's line in view.
void KeepCaretShown(const Window& w, EditModel& m, int line, int lineHeight) {
    RECT client{};
    GetClientRect(w.handle, &client);
    const int border = (w.style & WS_BORDER) ? 2 : 0;
    const int page = std::max(1, static_cast<int>(client.bottom - client.top - 2 * border) / std::max(lineHeight, 1));
    if (line < m.firstLine) m.firstLine = line;
    if ((w.style & ES_AUTOVSCROLL) && line >= m.firstLine + page) m.firstLine = line - page + 1;
    m.firstLine = std::clamp(m.firstLine, 0, static_cast<int>(m.lineStarts.size()) - 1);
}

void PlaceCaret(const Window& w, EditModel& m) {
    if (!Multiline(w)) {
        if (Caret().owner == w.handle) SetCaretPos(PrefixWidth(w, m.caret), 0);
        return;
    }
    const int line = LineOf(m.lineStarts, m.caret);
    const int start = m.lineStarts[static_cast<size_t>(line)];
    int height = 13;
    const int x = PrefixWidth(w, m.caret - start, start, &height);
    KeepCaretShown(w, m, line, height);
    if (Caret().owner == w.handle) SetCaretPos(x, (line - m.firstLine) * height);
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
    TextChanged(w, m);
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
        TextChanged(*w, m);
        return result;
    }
    case WM_SETTEXT: {
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (upper) std::transform(w->text.begin(), w->text.end(), w->text.begin(), Upper);
        TextChanged(*w, m);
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
                // A line break goes as a whole.
                if (m.caret >= 2 && w->text.compare(static_cast<size_t>(m.caret - 2), 2, "\r\n") == 0) m.anchor = m.caret - 2;
            }
            ReplaceSelection(*w, m, std::string());
            EditNotify(*w, EN_CHANGE);
            return 0;
        }
        if (c == '\r' && Multiline(*w)) {
            if (ReplaceSelection(*w, m, "\r\n")) EditNotify(*w, EN_CHANGE);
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
        case VK_END:
            // A multi-line edit's Home and End keep to the caret's line.
            if (Multiline(*w)) {
                const std::vector<int>& starts = m.lineStarts;
                const int line = LineOf(starts, m.caret);
                to = starts[static_cast<size_t>(line)] + (wParam == VK_END ? LineLength(w->text, starts, line) : 0);
            } else {
                to = wParam == VK_HOME ? 0 : length;
            }
            break;
        case VK_UP:
        case VK_DOWN:
            if (Multiline(*w)) {
                // The same column of the line above or below, held to that line's length.
                const std::vector<int>& starts = m.lineStarts;
                const int line = LineOf(starts, m.caret);
                const int target = line + (wParam == VK_UP ? -1 : 1);
                if (target < 0 || target >= static_cast<int>(starts.size())) return 0;
                const int column = m.caret - starts[static_cast<size_t>(line)];
                to = starts[static_cast<size_t>(target)] + std::min(column, LineLength(w->text, starts, target));
                break;
            }
            [[fallthrough]];
        case VK_F4:
        case VK_RETURN:
        case VK_ESCAPE:
            // The keys of a combo box's list go to the combo box.
            if (const HWND combo = ComboOf(*w)) SendMessageA(combo, WM_KEYDOWN, wParam, lParam);
            return 0;
        case VK_TAB:
            // A multi-line edit in a dialog takes every key: Tab moves the focus on itself.
            if (Multiline(*w) && GetParent(window))
                SendMessageA(GetParent(window), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
            return 0;
        case VK_DELETE:
            if (m.anchor == m.caret) {
                if (m.caret >= length) return 0;
                m.anchor = m.caret + 1;
                if (w->text.compare(static_cast<size_t>(m.caret), 2, "\r\n") == 0) m.anchor = m.caret + 2;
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
        if (Multiline(*w))
            PaintMultiLineEdit(window, m.firstLine, std::min(m.anchor, m.caret), std::max(m.anchor, m.caret));
        else
            PaintEdit(window, std::min(m.anchor, m.caret), std::max(m.anchor, m.caret));
        return 0;
    case EM_GETLINECOUNT:
        return Multiline(*w) ? static_cast<LRESULT>(m.lineStarts.size()) : 1;
    case EM_LINEINDEX: {
        if (!Multiline(*w)) return static_cast<INT_PTR>(wParam) <= 0 ? 0 : -1;
        const std::vector<int>& starts = m.lineStarts;
        const int line = static_cast<int>(static_cast<INT_PTR>(wParam)) < 0 ? LineOf(starts, m.caret)
                                                                          : static_cast<int>(wParam);
        return line < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(line)] : -1;
    }
    case EM_LINEFROMCHAR: {
        if (!Multiline(*w)) return 0;
        const int at = static_cast<int>(static_cast<INT_PTR>(wParam)) < 0 ? m.caret : static_cast<int>(wParam);
        return LineOf(m.lineStarts, std::clamp(at, 0, EditLength(*w)));
    }
    case EM_LINELENGTH: {
        // The length of the line holding the character (-1: the caret's).
        if (!Multiline(*w)) return EditLength(*w);
        const std::vector<int>& starts = m.lineStarts;
        const int at = static_cast<int>(static_cast<INT_PTR>(wParam)) < 0 ? m.caret : static_cast<int>(wParam);
        return LineLength(w->text, starts, LineOf(starts, std::clamp(at, 0, EditLength(*w))));
    }
    case EM_GETFIRSTVISIBLELINE:
        return Multiline(*w) ? m.firstLine : 0;
    case WM_GETDLGCODE: {
        if (Multiline(*w)) {
            // Every key but Escape, and Enter unless the edit wants returns: those still end the dialog
            // or press its default button.
            const LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && msg->message == WM_KEYDOWN &&
                (msg->wParam == VK_ESCAPE || (msg->wParam == VK_RETURN && !(w->style & ES_WANTRETURN))))
                return code;
            return code | DLGC_WANTALLKEYS;
        }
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
