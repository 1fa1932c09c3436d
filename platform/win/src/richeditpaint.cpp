// The rich edit control's view: lines in the control's font (bold and italic runs in its bold and
// italic forms), positions and characters at points from the font model's metrics, scrolling to the
// caret, and painting the runs in their colours with the selection.
#include "richeditmodel.h"

#include <algorithm>
#include <map>

namespace gx::win::richedit {

namespace {

// The control's font in its four forms (plain, bold, italic, both), made from its LOGFONT.
struct Fonts {
    // The font the window reported, kept only to notice a change. It belongs to someone else, so
    // Forget clears it without deleting it, while the four forms are owned here.
    HFONT source = nullptr;
    HFONT forms[4] = {nullptr, nullptr, nullptr, nullptr};
    int height = 0;
};

// Entries are made on first use by FontsOf. A std::map keeps references to its elements valid
// while others are added, so a caller may hold its Fonts& across further calls.
std::map<HWND, Fonts>& FontTable() {
    static auto* table = new std::map<HWND, Fonts>;
    return *table;
}

void Forget(Fonts& f) {
    for (HFONT& form : f.forms) {
        if (form) DeleteObject(form);
        form = nullptr;
    }
    f.source = nullptr;
    f.height = 0;
}

// Returns the window's cached forms, rebuilding them when WM_GETFONT answers a different handle or
// none have been made yet. A window without a font gets the system font.
Fonts& FontsOf(HWND window) {
    Fonts& f = FontTable()[window];
    HFONT source = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    if (!source) source = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (f.source == source && f.forms[0]) return f;
    Forget(f);
    f.source = source;
    LOGFONTA base{};
    GetObjectA(source, sizeof base, &base);
    // The index is a pair of bits, 1 for bold and 2 for italic, so form 3 is both; FormOf builds
    // the same index from a look's effects.
    for (int i = 0; i < 4; ++i) {
        LOGFONTA form = base;
        if (i & 1) form.lfWeight = FW_BOLD;
        if (i & 2) form.lfItalic = 1;
        f.forms[i] = CreateFontIndirectA(&form);
    }
    if (HDC dc = GetDC(window)) {
        HGDIOBJ old = SelectObject(dc, f.forms[0]);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The plain form alone sets the height, so lines are equally tall whatever looks they
        // hold.
        f.height = std::max<int>(1, static_cast<int>(tm.tmHeight));
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return f;
}

HFONT FormOf(Fonts& f, const Look& look) {
    const int i = ((look.effects & CFE_BOLD) ? 1 : 0) | ((look.effects & CFE_ITALIC) ? 2 : 0);
    // A form that could not be created falls back to the plain one.
    return f.forms[i] ? f.forms[i] : f.forms[0];
}

// The left margin of the text.
constexpr int kMargin = 1;

// Measures a line from its start: calls `segment`(from, to, look, x) for the pieces of one look up
// to `end` (exclusive), in a device context with each piece's font selected.
template <class F>
int Walk(HWND window, const Model& m, HDC dc, int line, int end, F&& segment) {
    // The callback runs with the piece's font still selected, so CharAt and Paint can measure
    // inside it. The last piece's font stays selected on return, which is why callers put the old
    // object back before giving up the device context.
    Fonts& fonts = FontsOf(window);
    const int start = m.lineStarts[static_cast<size_t>(line)];
    // Clipping to the line's length keeps the paragraph end from being measured or drawn as a
    // character.
    end = std::min(end, start + LineLength(m, line));
    int x = 0;
    int pos = start;
    while (pos < end) {
        const Look look = LookAt(m, pos);
        // The run ends at the next run's start.
        int next = end;
        // Finds the first run starting after pos, so next is always beyond pos and the loop
        // advances. With runs at 0, 5 and 9, a line covering 3 to 12 yields the pieces 3-5, 5-9
        // and 9-12.
        const auto it = std::upper_bound(m.runs.begin(), m.runs.end(), pos, [](int p, const Run& r) { return p < r.start; });
        if (it != m.runs.end()) next = std::min(next, it->start);
        SelectObject(dc, FormOf(fonts, look));
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, m.text.data() + pos, next - pos, &size);
        segment(pos, next, look, x, static_cast<int>(size.cx));
        x += static_cast<int>(size.cx);
        pos = next;
    }
    return x;
}

// The width of line `line` up to character pos.
int XOf(HWND window, const Model& m, int line, int pos) {
    HDC dc = GetDC(window);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, FontsOf(window).forms[0]);
    const int x = Walk(window, m, dc, line, pos, [](int, int, const Look&, int, int) {});
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return x;
}

int VisibleLines(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // Counts whole lines only: a client height of 100 with lines of 16 gives 6. The minimum of 1
    // keeps the scrolling arithmetic sensible in a tiny window.
    return std::max(1, static_cast<int>(client.bottom - client.top) / LineHeight(window));
}

} // namespace

int LineHeight(HWND window) {
    // The height is 0 if no device context could be had; the minimum of 1 protects the divisions
    // in VisibleLines and CharAt.
    return std::max(1, FontsOf(window).height);
}

POINT PositionOf(HWND window, const Model& m, int pos) {
    const int line = LineOf(m, pos);
    // Positions outside the view are not clamped: a line above firstLine gives a negative y.
    return POINT{kMargin + XOf(window, m, line, pos) - m.xOffset, (line - m.firstLine) * LineHeight(window)};
}

int CharAt(HWND window, const Model& m, POINT point) {
    const int h = LineHeight(window);
    // Rounds down for points above the client area, where plain division would round towards zero.
    // With lines of 16, y = -1 gives row -1 and y = -17 gives row -2.
    const int row = point.y < 0 ? (point.y - h + 1) / h : point.y / h;
    const int line = std::clamp(m.firstLine + row, 0, static_cast<int>(m.lineStarts.size()) - 1);
    const int start = m.lineStarts[static_cast<size_t>(line)];
    const int x = point.x + m.xOffset - kMargin;
    HDC dc = GetDC(window);
    if (!dc) return start;
    HGDIOBJ old = SelectObject(dc, FontsOf(window).forms[0]);
    // Stands when the point lies right of the last piece or the line is empty.
    int found = start + LineLength(m, line);
    bool done = false;
    Walk(window, m, dc, line, start + LineLength(m, line), [&](int from, int to, const Look&, int left, int width) {
        if (done || x >= left + width) return;
        // Inside this piece: the character whose middle lies past x.
        for (int i = from; i < to; ++i) {
            SIZE upTo{0, 0}, through{0, 0};
            GetTextExtentPoint32A(dc, m.text.data() + from, i - from, &upTo);
            GetTextExtentPoint32A(dc, m.text.data() + from, i - from + 1, &through);
            // For a character spanning 10 to 18 the middle is 14: x = 13 answers that character, x
            // = 14 the one after it.
            if (x < left + (upTo.cx + through.cx) / 2) {
                found = i;
                done = true;
                return;
            }
        }
        found = to;
        done = true;
    });
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return found;
}

void UpdateScrollBar(HWND window, Model& m) {
    const int lines = static_cast<int>(m.lineStarts.size());
    // Done before the style check, so that firstLine stays a valid line after text is removed even
    // in a control without a scroll bar.
    m.firstLine = std::clamp(m.firstLine, 0, lines - 1);
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL)) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = lines - 1;
    info.nPage = static_cast<UINT>(VisibleLines(window));
    info.nPos = m.firstLine;
    SetScrollInfo(window, SB_VERT, &info, FALSE);
    // The bar shows while the lines do not fit.
    if (Window* w = Find(window)) SetControlFrame(*w, 0, lines > static_cast<int>(info.nPage), false);
}

void ScrollToCaret(HWND window, Model& m) {
    // A frozen document scrolls once, when it is thawed.
    if (m.frozen > 0) {
        m.scrollPending = true;
        return;
    }
    m.scrollPending = false;
    const int line = LineOf(m, m.caret);
    const int visible = VisibleLines(window);
    if (line < m.firstLine) m.firstLine = line;
    else if (line >= m.firstLine + visible) m.firstLine = line - visible + 1;
    RECT client{};
    GetClientRect(window, &client);
    const int width = std::max<int>(1, static_cast<int>(client.right - client.left) - 2 * kMargin);
    const int x = XOf(window, m, line, m.caret);
    // Sideways the view jumps by more than needed, so typing does not scroll at each character.
    // With a width of 300 and no offset, a caret at 450 sets the offset to 250, leaving the caret
    // two thirds across.
    if (x < m.xOffset) m.xOffset = std::max(0, x - width / 3);
    else if (x >= m.xOffset + width) m.xOffset = x - width * 2 / 3;
    UpdateScrollBar(window, m);
    if (GetFocus() == window) {
        // Computed after UpdateScrollBar, which may still clamp firstLine. The system caret is
        // shared between windows, so only the focused control moves it.
        const POINT p = PositionOf(window, m, m.caret);
        SetCaretPos(p.x, p.y);
    }
}

void Paint(HWND window, Model& m) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    if (m.frozen > 0) {
        // BeginPaint and EndPaint are paired even when nothing is drawn; this validates the update
        // region, without which WM_PAINT would keep arriving.
        EndPaint(window, &ps);
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    const COLORREF background = m.ownBackground ? m.background : GetSysColor(COLOR_WINDOW);
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    Fonts& fonts = FontsOf(window);
    HGDIOBJ old = SelectObject(dc, fonts.forms[0]);
    // Text must not fill its own background, or it would cover the selection band and the first
    // stroke of bold text.
    SetBkMode(dc, TRANSPARENT);
    const int h = LineHeight(window);
    const int selFrom = std::min(m.anchor, m.caret), selTo = std::max(m.anchor, m.caret);
    const bool focused = GetFocus() == window;
    const bool showSelection = selFrom < selTo && !m.hideSelection &&
                               (focused || (GetWindowLongA(window, GWL_STYLE) & ES_NOHIDESEL));
    const int lines = static_cast<int>(m.lineStarts.size());
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    for (int line = m.firstLine; line < lines; ++line) {
        const int y = (line - m.firstLine) * h;
        // Stops at the first line wholly below the client area, so a partly visible last line is
        // still drawn.
        if (y >= client.bottom) break;
        const int start = m.lineStarts[static_cast<size_t>(line)];
        Walk(window, m, dc, line, start + LineLength(m, line), [&](int from, int to, const Look& look, int left, int) {
            // The piece in up to three parts: before, inside and after the selection.
            const int cuts[4] = {from, showSelection ? std::clamp(selFrom, from, to) : to,
                                 showSelection ? std::clamp(selTo, from, to) : to, to};
            int x = kMargin + left - m.xOffset;
            // Empty parts are skipped. For a piece 10-20 and a selection 14-17 the cuts are 10,
            // 14, 17, 20; with no selection shown they are 10, 20, 20, 20, leaving only the first
            // part.
            for (int part = 0; part < 3; ++part) {
                const int a = cuts[part], b = cuts[part + 1];
                if (a >= b) continue;
                SIZE size{0, 0};
                GetTextExtentPoint32A(dc, m.text.data() + a, b - a, &size);
                const bool selected = part == 1;
                if (selected) {
                    RECT band{x, y, x + static_cast<int>(size.cx), y + h};
                    HBRUSH high = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                    FillRect(dc, &band, high);
                    DeleteObject(high);
                }
                SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                          : (look.effects & CFE_AUTOCOLOR) ? ink : look.color);
                ExtTextOutA(dc, x, y, ETO_CLIPPED, &client, m.text.data() + a, static_cast<UINT>(b - a), nullptr);
                // Bold is drawn again one pixel to the right, as a face without a bold form is
                // emboldened.
                if (look.effects & CFE_BOLD)
                    ExtTextOutA(dc, x + 1, y, ETO_CLIPPED, &client, m.text.data() + a, static_cast<UINT>(b - a), nullptr);
                // Advances by the measured width alone, leaving out bold's extra pixel, as Walk
                // does when it places the caret.
                x += static_cast<int>(size.cx);
            }
        });
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

// Needed because a new font can reuse a deleted one's handle value, which FontsOf would take for
// an unchanged font. The entry stays and is refilled on next use.
void FontChanged(HWND window) {
    auto& table = FontTable();
    if (auto it = table.find(window); it != table.end()) Forget(it->second);
}

// Drops the entry as well, since a later window may be given the same handle.
void WindowGone(HWND window) {
    auto& table = FontTable();
    if (auto it = table.find(window); it != table.end()) {
        Forget(it->second);
        table.erase(it);
    }
}

} // namespace gx::win::richedit
