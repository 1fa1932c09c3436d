#include "drawingpalette.h"

#include <vector>

namespace {

COLORREF ToColor(const PALETTEENTRY& e) {
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

PALETTEENTRY ToEntry(COLORREF color) {
    return PALETTEENTRY{GetRValue(color), GetGValue(color), GetBValue(color), 0};
}

} // namespace

CDrawingPalette::CDrawingPalette(int capacity) : m_capacity(capacity) {}

CDrawingPalette::CDrawingPalette(const LOGPALETTE* logPalette) : m_capacity(logPalette->palNumEntries) {
    CreatePalette(const_cast<LPLOGPALETTE>(logPalette));
}

CDrawingPalette::~CDrawingPalette() = default;

int CDrawingPalette::GetColorCount() {
    return m_hObject ? GetEntryCount() : 0;
}

COLORREF CDrawingPalette::GetColor(int index) {
    int count = GetColorCount();
    if (count == 0) return 0;
    if (index < 0 || index >= count) index = 0;
    PALETTEENTRY entry{};
    GetPaletteEntries(static_cast<UINT>(index), 1, &entry);
    return ToColor(entry);
}

int CDrawingPalette::FindColor(COLORREF color, BOOL approximate) {
    if (GetColorCount() == 0) return -1;
    int index = static_cast<int>(GetNearestPaletteIndex(color));
    if (approximate || GetColor(index) == (color & 0xFFFFFF)) return index;
    return -1;
}

void CDrawingPalette::AddColor(COLORREF color) {
    if (color & 0xFF000000) return;
    int count = GetColorCount();
    if (count >= m_capacity) return;
    PALETTEENTRY entry = ToEntry(color);
    if (count == 0) {
        LOGPALETTE log = {0x300, 1, {entry}};
        CreatePalette(&log);
        return;
    }
    if (FindColor(color, FALSE) >= 0) return;
    if (!ResizePalette(static_cast<UINT>(count + 1))) return;
    SetPaletteEntries(static_cast<UINT>(count), 1, &entry);
}
