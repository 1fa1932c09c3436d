// Frame windows as the class library sees them: which windows count as frames, and the frame's
// layout of its docked windows.
#include <afxwin.h>

BOOL CWnd::IsFrameWnd() const {
    return FALSE;
}

BOOL CFrameWnd::IsFrameWnd() const {
    return TRUE;
}

void CFrameWnd::RecalcLayout(BOOL) {}
