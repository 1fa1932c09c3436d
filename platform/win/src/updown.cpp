// The up-down control: a position in a range stepped by two arrow buttons, the parent asked with
// UDN_DELTAPOS before each step, and a buddy window that can show the position.
#include "window.h"

#include <algorithm>
#include <string>

namespace gx::win::updown {

namespace {

// Keeps a number inside a range and lets mouse presses, arrow keys and messages change it, drawing
// the two arrow buttons itself. Proc receives the messages; a press or key goes through Step,
// which asks the parent, moves the position with Offset, writes it to the buddy and reports a
// scroll. The model kept with the window is shared by all of these. The range may run either way,
// so code that limits a value first sorts its two ends. A notification can destroy the control, so
// Step looks the window up again after sending one.
struct UpDownModel : ControlModel {
    int minimum = 100; // the range as Windows starts it: the up arrow lowers the position
    int maximum = 0;
    int position = 0;
    HWND buddy = nullptr;
    int pressed = 0; // +1 the up (right) arrow, -1 the down (left) arrow while the button is held
};

UpDownModel& Model(Window& w) {
    return ModelOf<UpDownModel>(w);
}

bool Horizontal(const Window& w) {
    return (w.style & UDS_HORZ) != 0;
}

// Puts the control against the buddy's side (UDS_ALIGNRIGHT / UDS_ALIGNLEFT) inside the buddy's
// rectangle and narrows the buddy by the control's width.
void Align(HWND control, const Window& w, HWND buddy) {
    // With both alignment flags set, the right side wins, because it is tested first below.
    if (!buddy || !(w.style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) return;
    const HWND parent = GetParent(control);
    RECT b{};
    if (!GetWindowRect(buddy, &b)) return;
    // SetWindowPos places child windows in their parent's client coordinates, while GetWindowRect
    // answers in screen coordinates, so both corners are converted before use.
    POINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
    if (parent) {
        ScreenToClient(parent, &corners[0]);
        ScreenToClient(parent, &corners[1]);
    }
    RECT own{};
    GetWindowRect(control, &own);
    const int width = own.right - own.left;
    const int height = corners[1].y - corners[0].y;
    // The two windows together fill the buddy's old rectangle. A buddy from x 10 to 110 and a
    // control 16 wide give 84: aligned right, the control lands at 94; aligned left, it takes 10
    // and the buddy starts at 26. A buddy narrower than the control ends at width 0, not a
    // negative one.
    const int buddyWidth = std::max(0, static_cast<int>(corners[1].x - corners[0].x) - width);
    if (w.style & UDS_ALIGNRIGHT) {
        SetWindowPos(buddy, nullptr, 0, 0, buddyWidth, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(control, nullptr, corners[0].x + buddyWidth, corners[0].y, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(buddy, nullptr, corners[0].x + width, corners[0].y, buddyWidth, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(control, nullptr, corners[0].x, corners[0].y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void ShowInBuddy(const Window& w, const UpDownModel& m) {
    // A missing buddy is accepted here and in Align, so callers pass on what they have without
    // testing it.
    if (!m.buddy || !(w.style & UDS_SETBUDDYINT)) return;
    SetWindowTextA(m.buddy, std::to_string(m.position).c_str());
}

// Moves the position by delta within the range (wrapping with UDS_WRAP); false when it stays.
bool Offset(const Window& w, UpDownModel& m, int delta) {
    const int low = std::min(m.minimum, m.maximum), high = std::max(m.minimum, m.maximum);
    // The sum is made in 64 bits because the parent may have put any int into the delta, and
    // position plus delta could overflow.
    long long next = static_cast<long long>(m.position) + delta;
    // Wrapping jumps to the opposite end and drops the excess: in 0 to 10, position 9 plus 5 gives
    // 0 with UDS_WRAP and 10 without it.
    if (next > high) next = (w.style & UDS_WRAP) ? low : high;
    if (next < low) next = (w.style & UDS_WRAP) ? high : low;
    if (next == m.position) return false;
    m.position = static_cast<int>(next);
    return true;
}

// One step of an arrow: +1 the up (right) arrow, -1 the down (left) one.
void Step(HWND control, Window& w, int arrow) {
    UpDownModel& m = Model(w);
    // The up arrow moves toward maximum, whichever end is larger. With the initial range of 100 to
    // 0 the up arrow gives -1, so at position 0 it changes nothing unless UDS_WRAP takes it to
    // 100.
    const int direction = m.maximum < m.minimum ? -1 : 1;
    NMUPDOWN notice{};
    notice.iPos = m.position;
    notice.iDelta = arrow * direction;
    // The header is the first member of NMUPDOWN, so the parent can reach the whole structure
    // through it and change iDelta. The step below therefore uses notice.iDelta and not the value
    // computed above; a nonzero answer cancels the move.
    const LRESULT refused = NotifyParent(control, UDN_DELTAPOS, notice.hdr);
    // The parent may have destroyed the control while handling the notification, so neither the
    // window nor its model may be touched before this lookup succeeds.
    Window* alive = Find(control);
    if (!alive) return;
    if (!refused && Offset(*alive, m, notice.iDelta)) ShowInBuddy(*alive, m);
    // The scroll message goes out even when the parent refused or the position was already at its
    // end; it then carries the unchanged position. It comes last, since its handler too may
    // destroy the control.
    if (const HWND parent = GetParent(control))
        SendMessageA(parent, Horizontal(*alive) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m.position),
                     reinterpret_cast<LPARAM>(control));
}

void FillRect3(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Light runs along the left and top, dark along the right and bottom; pressing swaps the colours
// so that the button looks sunken. The right and bottom of a RECT lie outside it, hence the - 1.
void Edge(HDC dc, const RECT& r, bool pressed) {
    const COLORREF light = GetSysColor(pressed ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    HPEN lightPen = CreatePen(PS_SOLID, 1, light), darkPen = CreatePen(PS_SOLID, 1, dark);
    HGDIOBJ old = SelectObject(dc, lightPen);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, darkPen);
    LineTo(dc, r.right - 1, r.bottom - 1);
    // LineTo leaves out its end point, so the line aims one pixel past the left edge to cover the
    // corner.
    LineTo(dc, r.left - 1, r.bottom - 1);
    // The old pen goes back first, because a GDI object must not be deleted while it is selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(lightPen);
    DeleteObject(darkPen);
}

} // namespace
} // namespace gx::win::updown

void gx::win::PaintArrowButton(HDC dc, const RECT& r, bool horizontal, int arrow, bool pressed, bool enabled) {
    using namespace gx::win::updown;
    FillRect3(dc, r, GetSysColor(COLOR_BTNFACE));
    Edge(dc, r, pressed);
    const int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    // A quarter of the shorter side, but at least 1 so that a tiny button still gets an arrow. For
    // a button 16 wide and 10 high, size is 2 and the centre (8, 5); an up arrow then has its tip
    // at (8, 3) and its base from (6, 7) to (10, 7).
    const int size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT points[3];
    if (horizontal) {
        points[0] = {cx + arrow * size, cy};
        points[1] = {cx - arrow * size, cy - size};
        points[2] = {cx - arrow * size, cy + size};
    } else {
        points[0] = {cx, cy - arrow * size};
        points[1] = {cx - size, cy + arrow * size};
        points[2] = {cx + size, cy + arrow * size};
    }
    const COLORREF color = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

namespace gx::win::updown {
namespace {

void Button(HDC dc, const RECT& r, bool horizontal, int arrow, bool pressed, bool enabled) {
    PaintArrowButton(dc, r, horizontal, arrow, pressed, enabled);
}

void Paint(HWND control, Window& w) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(control, &ps);
    if (!dc) return;
    RECT client{};
    GetClientRect(control, &client);
    const bool horizontal = Horizontal(w);
    const bool enabled = IsWindowEnabled(control) != FALSE;
    const int pressed = Model(w).pressed;
    RECT first = client, second = client;
    if (horizontal) {
        // The halves meet at the same midpoint that ArrowAt tests, so the two must change
        // together. A width of 17 splits at 8: pixels 0 to 7 are the left arrow, 8 to 16 the right
        // one.
        first.right = second.left = (client.left + client.right) / 2;
        Button(dc, first, true, -1, pressed == -1, enabled);
        Button(dc, second, true, +1, pressed == +1, enabled);
    } else {
        first.bottom = second.top = (client.top + client.bottom) / 2;
        Button(dc, first, false, +1, pressed == +1, enabled);
        Button(dc, second, false, -1, pressed == -1, enabled);
    }
    EndPaint(control, &ps);
}

// The arrow under a client point: +1 up (right), -1 down (left).
int ArrowAt(HWND control, const Window& w, LPARAM point) {
    RECT client{};
    GetClientRect(control, &client);
    const int x = static_cast<short>(LOWORD(point)), y = static_cast<short>(HIWORD(point));
    if (Horizontal(w)) return x >= (client.left + client.right) / 2 ? 1 : -1;
    return y < (client.top + client.bottom) / 2 ? 1 : -1;
}

LRESULT CALLBACK Proc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(control);
    if (!w) return 0;
    UpDownModel& m = Model(*w);
    switch (message) {
    case WM_CREATE:
        if (w->style & UDS_AUTOBUDDY) {
            // Create links a child into its parent's list before WM_CREATE is sent, so the
            // previous sibling is already known here. Without one the buddy is null and the next
            // two calls do nothing.
            const HWND previous = GetWindow(control, GW_HWNDPREV);
            m.buddy = previous;
            Align(control, *w, previous);
            ShowInBuddy(*w, m);
        }
        return 0;
    case UDM_SETRANGE:
        // Both ends are signed 16-bit halves, the maximum in the low word. The position is not
        // touched; the next step or UDM_SETPOS brings it into the new range.
        m.maximum = static_cast<short>(LOWORD(lParam));
        m.minimum = static_cast<short>(HIWORD(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(m.maximum), static_cast<WORD>(m.minimum));
    case UDM_SETRANGE32:
        m.minimum = static_cast<int>(wParam);
        m.maximum = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = m.minimum;
        if (lParam) *reinterpret_cast<int*>(lParam) = m.maximum;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int previous = m.position;
        const int wanted = message == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
        // std::clamp needs its lower bound first, so the ends are sorted: with the range 100 to 0,
        // a wanted 150 becomes 100.
        m.position = std::clamp(wanted, std::min(m.minimum, m.maximum), std::max(m.minimum, m.maximum));
        ShowInBuddy(*w, m);
        return previous;
    }
    case UDM_GETPOS:
        return MAKELONG(static_cast<WORD>(m.position), 0);
    case UDM_GETPOS32:
        // The flag reports an error to the caller; reading the position cannot fail, so it is
        // FALSE.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return m.position;
    case UDM_SETBUDDY: {
        const HWND previous = m.buddy;
        m.buddy = reinterpret_cast<HWND>(wParam);
        Align(control, *w, m.buddy);
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(m.buddy);
    case WM_LBUTTONDOWN:
        if (!IsWindowEnabled(control)) return 0;
        // The arrow is recorded before the repaint, so it is drawn sunken, and Step comes last
        // because the parent may destroy the control during it.
        m.pressed = ArrowAt(control, *w, lParam);
        SetCapture(control);
        RepaintControl(control);
        Step(control, *w, m.pressed);
        return 0;
    case WM_LBUTTONUP:
        // Zero means that no press began on this control, so no end of scrolling is reported.
        if (m.pressed == 0) return 0;
        m.pressed = 0;
        ReleaseCapture();
        RepaintControl(control);
        if (const HWND parent = GetParent(control))
            SendMessageA(parent, Horizontal(*w) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, m.position),
                         reinterpret_cast<LPARAM>(control));
        return 0;
    case WM_KEYDOWN:
        if ((w->style & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
            Step(control, *w, wParam == VK_UP ? 1 : -1);
            return 0;
        }
        return DefWindowProcA(control, message, wParam, lParam);
    case WM_ENABLE:
        RepaintControl(control);
        return 0;
    case WM_PAINT:
        Paint(control, *w);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills both halves completely, so erasing first would only add flicker.
        return 1;
    default:
        return DefWindowProcA(control, message, wParam, lParam);
    }
}

// The comma expression makes the call during static initialisation and yields true; the variable
// exists only to give that call a place to run.
[[maybe_unused]] const bool registered = (AddCommonControlClass(ICC_UPDOWN_CLASS, &RegisterUpDownClass), true);

} // namespace

} // namespace gx::win::updown

namespace gx {

void RegisterUpDownClass() {
    WNDCLASSA wc{};
    // A repeated call ends here, before RegisterClassA would fail with ERROR_CLASS_ALREADY_EXISTS.
    if (GetClassInfoA(nullptr, UPDOWN_CLASSA, &wc)) return;
    wc.lpfnWndProc = &win::updown::Proc;
    wc.lpszClassName = UPDOWN_CLASSA;
    RegisterClassA(&wc);
}

} // namespace gx
