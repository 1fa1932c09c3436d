// A window's own scroll bars: their share of the non-client frame, their drawing on the window's
// surface, their hit areas and the requests (WM_VSCROLL, WM_HSCROLL) a click on them sends.
#include "window.h"

#include <algorithm>
#include <cstring>

namespace gx::win {

namespace {

// Derives a bar's whole geometry from the window's frame, range, page and position each time it is
// needed, in Layout, so painting and mouse tracking work from the same figures. The room for the
// bars lives in the window's frame, and barShown must change together with it. A click becomes
// scroll messages to the window; scrollPos is only read here, so moving the content and the
// position is left to whoever handles those messages. During a drag the thumb's position is also
// published in scrollTrack.
constexpr int kMinThumb = 8;

// One bar as it lies on its window (window coordinates) and what its range makes of it.
struct BarLayout {
    RECT rect{};
    bool horizontal = false;
    int length = 0;     // along the bar
    int arrow = 0;      // each arrow button's length
    bool enabled = false; // the range lets the bar scroll
    bool thumb = false;
    int thumbStart = 0, thumbEnd = 0; // along the bar, from its start
    int minPos = 0, maxPos = 0;       // the positions the thumb can take
};

// Where the bar lies: against the client area's right edge (vertical) or bottom edge (horizontal).
RECT BarRect(const Window& w, int bar) {
    // The frame's left and top carry the client area's origin into window coordinates. Each bar
    // ends where the client area ends, which leaves the square between two bars free.
    const SIZE client = ClientSize(w);
    if (bar == SB_VERT)
        return RECT{w.frame.left + client.cx, w.frame.top, w.frame.left + client.cx + kScrollBarSize,
                    w.frame.top + client.cy};
    return RECT{w.frame.left, w.frame.top + client.cy, w.frame.left + client.cx,
                w.frame.top + client.cy + kScrollBarSize};
}

// The thumb's start for a position, and the position for a thumb's start.
int ThumbStartOf(const BarLayout& l, int position) {
    // Room is the distance the thumb can travel: the length less both arrows and the thumb itself.
    // Only the difference of thumbEnd and thumbStart counts here, so Layout may call this before
    // the thumb has its final place.
    const int room = l.length - 2 * l.arrow - (l.thumbEnd - l.thumbStart);
    if (l.maxPos <= l.minPos || room <= 0) return l.arrow;
    // The product is formed in 64 bits, since a large range times the room can exceed an int. With
    // arrow 16, room 100 and positions 0 to 90, position 45 starts the thumb at 16 + 45 * 100 / 90
    // = 66.
    const long long at = std::clamp(position, l.minPos, l.maxPos) - l.minPos;
    return l.arrow + static_cast<int>(at * room / (l.maxPos - l.minPos));
}

int PositionAt(const BarLayout& l, int thumbStart) {
    const int room = l.length - 2 * l.arrow - (l.thumbEnd - l.thumbStart);
    if (room <= 0) return l.minPos;
    const long long along = std::clamp(thumbStart - l.arrow, 0, room);
    // Adding half the room rounds to the nearest position. With room 100 and positions 0 to 90, a
    // thumb 51 along gives (4590 + 50) / 100 = 46.
    return l.minPos + static_cast<int>((along * (l.maxPos - l.minPos) + room / 2) / room);
}

BarLayout Layout(const Window& w, int bar) {
    BarLayout l;
    l.rect = BarRect(w, bar);
    l.horizontal = bar == SB_HORZ;
    l.length = l.horizontal ? l.rect.right - l.rect.left : l.rect.bottom - l.rect.top;
    // On a bar too short for two full arrows each gets half the length, so they never overlap.
    l.arrow = std::min(kScrollBarSize, std::max(l.length, 0) / 2);
    const int minimum = w.scrollMin[bar], maximum = w.scrollMax[bar], page = w.scrollPage[bar];
    l.minPos = minimum;
    // The last page starts page - 1 before the maximum: a range of 0 to 99 with page 10 scrolls up
    // to 90. A page of 0 or 1 takes nothing off.
    l.maxPos = maximum - std::max(page - 1, 0);
    l.enabled = l.maxPos > minimum;
    const int track = l.length - 2 * l.arrow;
    // Without a thumb the arrows and the enabled flag are still valid, and callers must test thumb
    // before they use its ends. This check also guarantees that the clamp below has a lower bound
    // no greater than its upper one.
    if (!l.enabled || track < kMinThumb) return l;
    int size = kScrollBarSize;
    if (page > 0) {
        const long long count = static_cast<long long>(maximum) - minimum + 1;
        // The thumb takes the page's share of the track: track 200, page 10 and range 0 to 99 give
        // 200 * 10 / 100 = 20. An enabled bar has maximum above minimum, so count is never zero.
        size = static_cast<int>(std::min<long long>(track, track * static_cast<long long>(page) / count));
    }
    size = std::clamp(size, kMinThumb, track);
    l.thumb = true;
    // These provisional ends only carry the thumb's size into ThumbStartOf; the real ones follow.
    l.thumbStart = l.arrow;
    l.thumbEnd = l.arrow + size;
    const int start = ThumbStartOf(l, w.scrollPos[bar]);
    l.thumbStart = start;
    l.thumbEnd = start + size;
    return l;
}

// A piece of the bar along its length, as a rectangle in window coordinates.
RECT Piece(const BarLayout& l, int from, int to) {
    if (l.horizontal) return RECT{l.rect.left + from, l.rect.top, l.rect.left + to, l.rect.bottom};
    return RECT{l.rect.left, l.rect.top + from, l.rect.right, l.rect.top + to};
}

void PaintBar(HDC dc, const BarLayout& l) {
    if (l.length <= 0) return;
    const int up = l.horizontal ? -1 : +1; // the first arrow points left (up)
    PaintArrowButton(dc, Piece(l, 0, l.arrow), l.horizontal, up, false, l.enabled);
    PaintArrowButton(dc, Piece(l, l.length - l.arrow, l.length), l.horizontal, -up, false, l.enabled);
    FillSolid(dc, Piece(l, l.arrow, l.length - l.arrow), GetSysColor(COLOR_SCROLLBAR));
    if (!l.thumb) return;
    // The thumb: a raised face, white above and to the left, grey and black below and to the right.
    const RECT t = Piece(l, l.thumbStart, l.thumbEnd);
    FillSolid(dc, t, GetSysColor(COLOR_BTNFACE));
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
                   dark = GetSysColor(COLOR_3DDKSHADOW);
    SolidLine(dc, t.left, t.top, t.right - 1, t.top, light);
    SolidLine(dc, t.left, t.top, t.left, t.bottom - 1, light);
    SolidLine(dc, t.left, t.bottom - 1, t.right, t.bottom - 1, dark);
    SolidLine(dc, t.right - 1, t.top, t.right - 1, t.bottom, dark);
    SolidLine(dc, t.left + 1, t.bottom - 2, t.right - 1, t.bottom - 2, shadow);
    SolidLine(dc, t.right - 2, t.top + 1, t.right - 2, t.bottom - 1, shadow);
}

// Makes the frame hold the bars asked for; answers whether it changed.
bool ApplyBars(Window& w, bool vertical, bool horizontal) {
    // Indexed by bar: SB_HORZ is 0 and SB_VERT is 1, so the horizontal flag comes first.
    const bool shown[2] = {horizontal, vertical};
    bool changed = false;
    for (int bar : {SB_HORZ, SB_VERT}) {
        // Skipping a bar already in the wanted state keeps its size from being added to the frame,
        // or taken off, twice.
        if (w.barShown[bar] == shown[bar]) continue;
        LONG& side = bar == SB_VERT ? w.frame.right : w.frame.bottom;
        // The side is adjusted rather than set, so a border already counted in it survives: 2
        // becomes 2 + kScrollBarSize and later 2 again.
        side += shown[bar] ? kScrollBarSize : -kScrollBarSize;
        w.barShown[bar] = shown[bar];
        changed = true;
    }
    return changed;
}

} // namespace

// Class names compare without regard to case. For a match PlaceStyleBars leaves the frame alone,
// whatever the scroll style bits say.
bool ClassPlacesItsBars(const Window& w) {
    for (const char* name : {"ListBox", "ComboBox", WC_TREEVIEWA, WC_LISTVIEWA, "RichEdit20A", "RICHEDIT"})
        if (lstrcmpiA(w.className.c_str(), name) == 0) return true;
    return false;
}

void SetControlFrame(Window& w, int border, bool vertical, bool horizontal) {
    const RECT frame{border, border, border + (vertical ? kScrollBarSize : 0), border + (horizontal ? kScrollBarSize : 0)};
    // RECT is four LONGs without padding, so comparing bytes compares the values. Repeating a call
    // with the same arguments ends here and causes no repaint.
    if (std::memcmp(&frame, &w.frame, sizeof frame) == 0) return;
    w.frame = frame;
    w.barShown[SB_HORZ] = horizontal;
    w.barShown[SB_VERT] = vertical;
    Invalidate(w, nullptr, true);
}

// Answers whether the frame changed. It neither invalidates nor sends WM_SIZE; ShowScrollBar does
// both after a true answer.
bool PlaceStyleBars(Window& w) {
    if (ClassPlacesItsBars(w)) return false;
    return ApplyBars(w, (w.style & WS_VSCROLL) != 0, (w.style & WS_HSCROLL) != 0);
}

void PaintScrollBars(HWND window) {
    Window* w = Find(window);
    if (!w || (!w->barShown[SB_HORZ] && !w->barShown[SB_VERT])) return;
    HDC dc = gx::detail::MakeFrameDc(window);
    if (!dc) return;
    for (int bar : {SB_VERT, SB_HORZ})
        if (w->barShown[bar]) PaintBar(dc, Layout(*w, bar));
    // Neither bar covers the square where they meet, so it is filled separately.
    if (w->barShown[SB_HORZ] && w->barShown[SB_VERT]) {
        const SIZE client = ClientSize(*w);
        const RECT corner{w->frame.left + client.cx, w->frame.top + client.cy,
                          w->frame.left + client.cx + kScrollBarSize, w->frame.top + client.cy + kScrollBarSize};
        FillSolid(dc, corner, GetSysColor(COLOR_BTNFACE));
    }
    ReleaseDC(window, dc);
}

UINT ScrollBarHitCode(const Window& w, POINT screen) {
    const POINT o = ScreenOrigin(w);
    const POINT p{screen.x - o.x, screen.y - o.y};
    for (int bar : {SB_VERT, SB_HORZ}) {
        if (!w.barShown[bar]) continue;
        const RECT r = BarRect(w, bar);
        // Right and bottom edges are exclusive, as in every RECT, so a point on the client area's
        // far edge belongs to the bar and not to both.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
    }
    return 0;
}

void TrackScrollBar(HWND window, int bar, POINT screen) {
    Window* w = Find(window);
    if (!w || !w->barShown[bar]) return;
    // The layout is a copy kept for the whole drag: a handler that changes the range meanwhile
    // does not shift the mapping from mouse to position.
    const BarLayout l = Layout(*w, bar);
    if (!l.enabled) return;
    const POINT o = ScreenOrigin(*w);
    const int along = l.horizontal ? screen.x - o.x - l.rect.left : screen.y - o.y - l.rect.top;
    // The code stays -1 when the click lands between the arrows of a bar that has no thumb, and
    // nothing is sent then.
    int code = -1;
    if (along < l.arrow) code = SB_LINEUP;
    else if (along >= l.length - l.arrow) code = SB_LINEDOWN;
    else if (l.thumb && along < l.thumbStart) code = SB_PAGEUP;
    else if (l.thumb && along >= l.thumbEnd) code = SB_PAGEDOWN;
    else if (l.thumb) code = SB_THUMBTRACK;
    if (code < 0) return;
    const UINT message = l.horizontal ? WM_HSCROLL : WM_VSCROLL;
    const bool drag = code == SB_THUMBTRACK;
    // An arrow or the track sends its request once per click, before the loop; the loop then only
    // waits out the button's messages.
    if (!drag) SendMessageA(window, message, MAKEWPARAM(code, 0), 0);
    // Until the button is let go the window has the mouse: the thumb follows it.
    SetCapture(window);
    // Where on the thumb it was gripped. Subtracting this from later mouse places keeps the thumb
    // from jumping its start to the pointer.
    const int grab = along - l.thumbStart;
    int position = w->scrollPos[bar];
    MSG msg;
    // Besides the button's release, the loop ends when the window is gone, the capture has moved,
    // or no mouse message is queued.
    while (IsWindow(window) && GetCapture() == window &&
           PeekMessageA(&msg, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        if (msg.message == WM_LBUTTONUP) break;
        if (msg.message != WM_MOUSEMOVE || !drag) continue;
        // The handler of the previous SB_THUMBTRACK may have destroyed the window, so it is looked
        // up again for each move.
        w = Find(window);
        if (!w) return;
        // Client coordinates are signed 16-bit values: with the capture held, the mouse can be
        // left of or above the client area. Adding the frame turns them into the window
        // coordinates of l.rect.
        const int x = static_cast<short>(LOWORD(msg.lParam)) + w->frame.left;
        const int y = static_cast<short>(HIWORD(msg.lParam)) + w->frame.top;
        position = PositionAt(l, (l.horizontal ? x - l.rect.left : y - l.rect.top) - grab);
        // Stored before the message goes out, because MAKEWPARAM keeps only the low 16 bits of the
        // position: 70000 arrives as 4464.
        w->scrollTrack[bar] = position;
        SendMessageA(window, message, MAKEWPARAM(SB_THUMBTRACK, position), 0);
    }
    if (!IsWindow(window)) return;
    if (GetCapture() == window) ReleaseCapture();
    if (drag) {
        if (Window* alive = Find(window)) alive->scrollTrack[bar] = position;
        // Ends the drag with the last position, which is the starting scrollPos if the mouse never
        // moved.
        SendMessageA(window, message, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
    }
    // The handler of the final position may destroy the window, hence another check before
    // SB_ENDSCROLL.
    if (IsWindow(window)) SendMessageA(window, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

} // namespace gx::win

extern "C" {

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
    gx::win::Window* w = gx::win::Find(window);
    // SB_CTL lies between SB_VERT and SB_BOTH, so the range test alone would let it through.
    if (!w || bar < SB_HORZ || bar > SB_BOTH || bar == SB_CTL) return FALSE;
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
    w->style = show ? (w->style | bits) : (w->style & ~bits);
    // With the frame unchanged the call still succeeds, but no WM_SIZE is sent.
    if (!gx::win::PlaceStyleBars(*w)) return TRUE;
    // Read after the frame has changed, so WM_SIZE reports the client area that remains beside the
    // bars.
    const SIZE client = gx::win::ClientSize(*w);
    gx::win::Invalidate(*w, nullptr, true);
    SendMessageA(window, WM_SIZE, 0, MAKELPARAM(client.cx, client.cy));
    // The WM_SIZE handler may have destroyed or hidden the window, so it is looked up again before
    // painting.
    if (gx::win::Window* alive = gx::win::Find(window); alive && gx::win::IsShown(*alive)) gx::win::PaintScrollBars(window);
    return TRUE;
}

} // extern "C"
