// The palette's two toolbars: how each is made, loaded, owned and placed.
#include "toolbarex.h"

BOOL CreatePaletteBar(CToolBarEx& bar, CWnd* palette, UINT nID, UINT nIDResource, int x, int y) {
    if (!palette || !palette->m_hWnd) return FALSE;
    // Made with a border rectangle that the loaded bar then drops: it has no borders at all.
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_SIZE_FIXED | CBRS_TOOLTIPS | CBRS_FLYBY;
    if (!bar.CreateEx(palette, TBSTYLE_FLAT | TBSTYLE_WRAPABLE, style, RECT{10, 10, 1000, 100}, nID)) return FALSE;
    if (!bar.LoadToolBar(nIDResource)) return FALSE;
    bar.SetBorders(0, 0, 0, 0);
    bar.SetOwner(palette);
    bar.EnableToolTips();
    bar.CreateToolTips();
    SIZE size{0, 0};
    bar.SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    bar.SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    bar.m_hWndTarget = palette->m_hWnd;
    return TRUE;
}
