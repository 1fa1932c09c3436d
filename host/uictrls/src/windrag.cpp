// The drag of a splitter bar through the queued mouse input.
#include "uictrls/windrag.h"

#include <algorithm>

// Follows a splitter drag in a message loop of its own and shows the bar by inverting pixels.
// DragHV takes the capture, reads the queued mouse messages and calls InvertBar for the feedback.
// Inverting the same rectangle twice restores the pixels, so each drawing needs a second call with
// the same position.
CWinDrag::CWinDrag() = default;
CWinDrag::~CWinDrag() = default;

void CWinDrag::InvertBar(HWND hWnd, const RECT& bar, BOOL bVertical, int nThickness, int at) {
    // The bar is centred on the position: at 50 with a thickness of 5 it runs from 48 to 53.
    const int from = at - nThickness / 2;
    m_rcLastBar = bVertical ? RECT{from, bar.top, from + nThickness, bar.bottom}
                            : RECT{bar.left, from, bar.right, from + nThickness};
    // On the parent, so that the bar shows over the neighbouring windows too.
    HWND surface = ::GetParent(hWnd);
    RECT r = m_rcLastBar;
    if (surface) {
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ::ClientToScreen(hWnd, &a);
        ::ClientToScreen(hWnd, &b);
        ::ScreenToClient(surface, &a);
        ::ScreenToClient(surface, &b);
        r = RECT{a.x, a.y, b.x, b.y};
    } else {
        surface = hWnd;
    }
    HDC dc = ::GetDC(surface);
    if (!dc) return;
    ::InvertRect(dc, &r);
    ::ReleaseDC(surface, dc);
}

int CWinDrag::DragHV(CWnd* pWnd, LPCRECT lpBar, int nVertical, int nThickness, int nRange, int x, int y) {
    const BOOL vertical = nVertical != 0;
    const int start = vertical ? x : y;
    m_nMoves = 0;
    m_rcLastBar = RECT{0, 0, 0, 0};
    if (!pWnd || !::IsWindow(pWnd->m_hWnd)) return start;
    const HWND hWnd = pWnd->m_hWnd;
    const int range = std::max(nRange, 0);
    const int thickness = std::max(nThickness, 1);
    RECT bar{};
    if (lpBar) {
        bar = *lpBar;
    } else {
        ::GetClientRect(hWnd, &bar);
    }
    auto clamp = [range](int at) { return std::clamp(at, 0, range); };

    ::SetCapture(hWnd);
    int shown = clamp(start);
    InvertBar(hWnd, bar, vertical, thickness, shown);
    int result = start;
    bool dropped = false;
    MSG msg;
    // PeekMessage does not wait, so the loop ends when no mouse message of this range is queued or
    // another window has the capture.
    while (::GetCapture() == hWnd && ::PeekMessageA(&msg, hWnd, WM_MOUSEMOVE, WM_LBUTTONUP, PM_REMOVE)) {
        if (msg.message == WM_LBUTTONDOWN) continue;
        // The coordinates are signed, since under capture the pointer may be left of or above the
        // client area; -5 clamps to 0.
        const int at = clamp(vertical ? static_cast<SHORT>(LOWORD(msg.lParam)) : static_cast<SHORT>(HIWORD(msg.lParam)));
        if (msg.message == WM_LBUTTONUP) {
            result = at;
            dropped = true;
            break;
        }
        ++m_nMoves;
        if (at != shown) {
            InvertBar(hWnd, bar, vertical, thickness, shown);
            shown = at;
            InvertBar(hWnd, bar, vertical, thickness, shown);
        }
    }
    InvertBar(hWnd, bar, vertical, thickness, shown); // the feedback goes
    if (::GetCapture() == hWnd) ::ReleaseCapture();
    // Without a button-up the caller gets its start position back, unclamped.
    return dropped ? result : start;
}
