// The pixels of a window's last painting, for tests that look at what a control drew.
#pragma once

#include <gxwin.h>
#include <windows.h>

namespace gxtest {

// The colour of the client pixel p in the window's last painting.
inline COLORREF WindowPixel(HWND window, POINT p) {
    HBITMAP bitmap = gx::WindowSnapshot(window);
    DIBSECTION ds{};
    gx::FlushBitmap(bitmap, &ds);
    const auto* px = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                     static_cast<size_t>(ds.dsBm.bmHeight - 1 - p.y) * ds.dsBm.bmWidthBytes + p.x * 3;
    const COLORREF c = RGB(px[2], px[1], px[0]);
    DeleteObject(bitmap);
    return c;
}

} // namespace gxtest
