// RedrawWindow over the update area and the painting of UpdateWindow; InflateRect.
#include <windows.h>

extern "C" {

BOOL RedrawWindow(HWND window, const RECT* update, HRGN, UINT flags) {
    if (!IsWindow(window)) return FALSE;
    if (flags & RDW_INVALIDATE) InvalidateRect(window, update, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE) ValidateRect(window, nullptr);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(window);
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

} // extern "C"
