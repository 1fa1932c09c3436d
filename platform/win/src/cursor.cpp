// The cursor position of the headless input and the point-in-rectangle test.
#include "window.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<long long> g_cursor{0}; // x in the low, y in the high 32 bits

} // namespace

void gx::win::RememberCursor(POINT point) {
    g_cursor = static_cast<long long>(static_cast<uint32_t>(point.x)) |
               (static_cast<long long>(static_cast<uint32_t>(point.y)) << 32);
}

extern "C" BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    const long long packed = g_cursor;
    point->x = static_cast<LONG>(static_cast<int32_t>(static_cast<uint32_t>(packed)));
    point->y = static_cast<LONG>(static_cast<int32_t>(static_cast<uint32_t>(packed >> 32)));
    return TRUE;
}

extern "C" BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom
               ? TRUE
               : FALSE;
}
