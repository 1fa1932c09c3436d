#pragma once
// A strip of 16 x 15 images in solid colours, one per entry, as a toolbar's or image list's bitmap.
#include <windows.h>

#include <vector>

namespace gx::test {

inline HBITMAP SolidImageStrip(const std::vector<COLORREF>& colors) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16 * static_cast<int>(colors.size()), 15);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (size_t i = 0; i < colors.size(); ++i) {
        HBRUSH brush = CreateSolidBrush(colors[i]);
        const RECT r{static_cast<LONG>(16 * i), 0, static_cast<LONG>(16 * i + 16), 15};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace gx::test
