// A palette of drawing colours: at most a fixed number of RGB entries, searched exactly or by the
// nearest colour and extended by appending colours in order of first appearance. Colours are RGB
// values with red in bits 0-7, green in 8-15 and blue in 16-23.
#pragma once

#include <afxwin.h>

class CDrawingPalette : public CPalette {
public:
    // No palette yet; at most `capacity` entries.
    explicit CDrawingPalette(int capacity);
    // A palette made at once from a logical palette; the capacity is its number of entries.
    explicit CDrawingPalette(const LOGPALETTE* logPalette);
    ~CDrawingPalette() override;

    int GetCapacity() const { return m_capacity; }
    // 0 while there is no palette, else its number of entries.
    int GetColorCount();
    // The colour of an entry; an index below 0 or not below the count reads entry 0. A palette
    // without entries answers 0.
    COLORREF GetColor(int index);
    // The index of the nearest entry (GetNearestPaletteIndex) when `approximate` is set or that entry
    // holds exactly the colour, else -1. A palette without entries answers -1.
    int FindColor(COLORREF color, BOOL approximate);
    // Appends the colour unless it has bits above bit 23, the palette is full, or it already holds
    // it; indexes once given stay.
    void AddColor(COLORREF color);

private:
    int m_capacity;
};
