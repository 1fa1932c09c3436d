// The static control's picture and background: the bitmap an SS_BITMAP control shows, and the brush its
// parent answers to WM_CTLCOLORSTATIC.
#include "window.h"

namespace gx::win {

namespace staticbitmap {

struct ImageModel : ControlModel {
    HBITMAP bitmap = nullptr;
    HBITMAP owned = nullptr; // loaded from the dialog template: freed with the control
    ~ImageModel() override {
        if (owned) DeleteObject(owned);
    }
};

} // namespace staticbitmap

LRESULT StaticImageMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w || wParam != IMAGE_BITMAP) return 0;
    auto& m = ModelOf<staticbitmap::ImageModel>(*w);
    HBITMAP previous = m.bitmap;
    if (message == STM_SETIMAGE) {
        m.bitmap = reinterpret_cast<HBITMAP>(lParam);
        // The caller gets the template's bitmap back and frees it from now on.
        if (previous && previous == m.owned) m.owned = nullptr;
        RepaintControl(window);
    }
    return reinterpret_cast<LRESULT>(previous);
}

void LoadTemplateImage(HWND window, HINSTANCE instance, uint16_t ordinal) {
    Window* w = Find(window);
    if (!w || (w->style & SS_TYPEMASK) != SS_BITMAP) return;
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(ordinal));
    if (!bitmap) return; // a missing picture leaves the control empty, as on Windows
    auto& m = ModelOf<staticbitmap::ImageModel>(*w);
    m.bitmap = m.owned = bitmap;
    RepaintControl(window);
}

void PaintStaticBackground(HWND window, HDC dc, const RECT& client) {
    const HWND parent = GetParent(window);
    const LRESULT answer = parent ? SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                 reinterpret_cast<LPARAM>(window))
                                  : 0;
    HBRUSH brush = reinterpret_cast<HBRUSH>(answer);
    if (brush == GetStockObject(NULL_BRUSH)) return; // the parent's pixels show through
    if (brush)
        FillRect(dc, &client, brush);
    else
        FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
}

void PaintStaticBitmap(HWND window, HDC dc, const RECT& client) {
    Window* w = Find(window);
    if (!w) return;
    HBITMAP bitmap = ModelOf<staticbitmap::ImageModel>(*w).bitmap;
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return;
    int x = client.left, y = client.top;
    if (w->style & SS_CENTERIMAGE) {
        x += (client.right - client.left - info.bmWidth) / 2;
        y += (client.bottom - client.top - info.bmHeight) / 2;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace gx::win
