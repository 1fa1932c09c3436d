// How a toolbar button looks: the face (a checker of face and highlight when checked and neither
// pressed nor hot), a thin raised frame when hot, a sunken one when pressed or checked, the image
// centred (greyed when disabled or indeterminate), and a separator's etched line. The toolbar's
// default painting and the host's control registry draw with these.
#include "window.h"
#include <commctrl.h>

#include <vector>

namespace gx::win {
namespace toolbarpaint_impl {

void Fill(HDC dc, const RECT& r, COLORREF color) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// One ring: the top and left sides in one colour, the bottom and right in the other.
void Ring(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// The image drawn on the face colour in a bitmap of its own, every pixel that is not the face then
// turned into the shadow colour, and the result copied onto the button.
void DrawGreyed(HDC dc, HIMAGELIST images, int image, int x, int y, int cx, int cy) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
    Fill(memory, RECT{0, 0, cx, cy}, face);
    ImageList_Draw(images, image, memory, 0, 0, ILD_TRANSPARENT);
    DIBSECTION section{};
    if (FlushBitmap(bitmap, &section)) {
        auto* rows = static_cast<BYTE*>(section.dsBm.bmBits);
        for (int row = 0; row < cy; ++row) {
            BYTE* p = rows + static_cast<size_t>(row) * static_cast<size_t>(section.dsBm.bmWidthBytes);
            for (int col = 0; col < cx; ++col, p += 3) {
                if (RGB(p[2], p[1], p[0]) == face) continue;
                p[0] = GetBValue(shadow);
                p[1] = GetGValue(shadow);
                p[2] = GetRValue(shadow);
            }
        }
    }
    BitBlt(dc, x, y, cx, cy, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// A checked button at rest: its face in a checker of the face and highlight colours.
void Dither(HDC dc, const RECT& r) {
    HBRUSH light = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + ((y + r.left) & 1); x < r.right; x += 2) {
            const RECT dot{x, y, x + 1, y + 1};
            FillRect(dc, &dot, light);
        }
    DeleteObject(light);
}

void PaintButton(HDC dc, const RECT& rect, HIMAGELIST images, int image, unsigned look) {
    Fill(dc, rect, GetSysColor(COLOR_BTNFACE));
    if ((look & kToolChecked) && !(look & (kToolPressed | kToolHot)))
        Dither(dc, RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1});
    if (look & (kToolPressed | kToolChecked))
        Ring(dc, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (look & kToolHot)
        Ring(dc, rect, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    int cx = 0, cy = 0;
    if (!images || image < 0 || image >= ImageList_GetImageCount(images) || !ImageList_GetIconSize(images, &cx, &cy))
        return;
    // Centred; a pressed or checked image sits one pixel down and to the right.
    const int shift = (look & (kToolPressed | kToolChecked)) ? 1 : 0;
    const int x = rect.left + (rect.right - rect.left - cx) / 2 + shift;
    const int y = rect.top + (rect.bottom - rect.top - cy) / 2 + shift;
    if (look & kToolDisabled)
        DrawGreyed(dc, images, image, x, y, cx, cy);
    else
        ImageList_Draw(images, image, dc, x, y, ILD_TRANSPARENT);
}

void PaintSeparator(HDC dc, const RECT& rect, bool fill) {
    if (fill) Fill(dc, rect, GetSysColor(COLOR_BTNFACE));
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    RECT line = rect;
    if (height > width) {
        if (width < 4) return;
        const int centre = rect.left + width / 2;
        line.left = centre - 1;
        line.right = centre + 1;
    } else {
        if (height < 4) return;
        const int centre = rect.top + height / 2;
        line.top = centre - 1;
        line.bottom = centre + 1;
    }
    Ring(dc, line, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

} // namespace toolbarpaint_impl

void PaintToolSeparator(HDC dc, const RECT& rect, bool fill) {
    toolbarpaint_impl::PaintSeparator(dc, rect, fill);
}

} // namespace gx::win

void gx::PaintToolButton(HDC dc, const RECT& rect, HIMAGELIST images, int image, unsigned look) {
    gx::win::toolbarpaint_impl::PaintButton(dc, rect, images, image, look);
}
