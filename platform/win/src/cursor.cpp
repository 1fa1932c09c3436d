// The cursor position of the headless input, the point-in-rectangle test, and the system cursors
// beyond the arrow, wait and text cursors.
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

namespace {

// The further system cursors by resource number, each one handle made on first load and kept.
struct SystemCursor {
    WORD id;
    std::atomic<HCURSOR> handle;
};
SystemCursor g_systemCursors[] = {{32644, nullptr}, {32645, nullptr}, {32648, nullptr}}; // SIZEWE, SIZENS, NO

} // namespace

HCURSOR gx::win::ExtraSystemCursor(LPCSTR name) {
    for (SystemCursor& c : g_systemCursors) {
        if (name != MAKEINTRESOURCEA(c.id)) continue;
        if (!c.handle) {
            HCURSOR made = gx::HandleFromValue<HCURSOR>(gx::HandleAlloc(gx::HandleKind::Cursor, &c));
            HCURSOR none = nullptr;
            if (!c.handle.compare_exchange_strong(none, made)) gx::HandleFree(gx::HandleValue(made), gx::HandleKind::Cursor);
        }
        return c.handle;
    }
    return nullptr;
}

bool gx::win::IsExtraSystemCursor(HCURSOR cursor) {
    if (!cursor) return false;
    for (const SystemCursor& c : g_systemCursors)
        if (c.handle == cursor) return true;
    return false;
}
