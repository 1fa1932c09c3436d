// The controls library's drag of a bar: the mouse is captured and followed through the queued input
// until the left button goes up, an inverted bar showing where the drop would land.
#pragma once

#include <afxwin.h>

class GX_API CWinDrag {
public:
    CWinDrag();
    virtual ~CWinDrag();
    CWinDrag(const CWinDrag&) = delete;
    CWinDrag& operator=(const CWinDrag&) = delete;

    // Drags a bar of pWnd (lpBar, in pWnd's client coordinates) from the press at (x, y) (pWnd's client
    // coordinates). nVertical 0: a horizontal bar that moves up and down, the answer a y; else an
    // upright bar that moves sideways, the answer an x. The position stays within 0 ... nRange (a
    // negative range counts as 0). nThickness: the inverted bar's thickness in pixels (at least 1),
    // drawn across lpBar's extent on pWnd's parent (on pWnd for a top-level window) and gone again
    // when the drag ends. The answer is where the button went up; the start position when the input
    // ran out, the capture was taken away or pWnd is no window.
    int DragHV(CWnd* pWnd, LPCRECT lpBar, int nVertical, int nThickness, int nRange, int x, int y);

    // Where the last drag's bar was last shown (pWnd's client coordinates), and how many moves it
    // followed.
    RECT m_rcLastBar{0, 0, 0, 0};
    int m_nMoves = 0;

protected:
    // Inverts the bar at position `at` (the drawing of the feedback; twice at one place restores it).
    virtual void InvertBar(HWND hWnd, const RECT& bar, BOOL bVertical, int nThickness, int at);
};
