// Logical palettes held by handle: creation, their entries, resizing and the nearest-colour search.
#include "gdiobject.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

using namespace gx::detail;

namespace {

// The entry count of a LOGPALETTE is a 16-bit WORD, so CreatePalette cannot pass this limit;
// ResizePalette takes a UINT and has to check it.
constexpr UINT kMaxEntries = 65535;

// The result is a plain pointer to the object behind the handle, so callers take the GDI mutex
// first and hold it for as long as they use the palette.
GdiPalette* LookupPalette(HPALETTE h) {
    auto* palette = static_cast<GdiPalette*>(GdiLookup(h, OBJ_PAL));
    if (!palette) SetLastError(ERROR_INVALID_HANDLE);
    return palette;
}

// How many of nEntries entries from start fit in a palette of size entries.
UINT Fitting(size_t size, UINT start, UINT nEntries) {
    // Tested before the subtraction, which is unsigned and would wrap for a start past the end.
    // With 16 entries, start 10 and nEntries 20 the result is 6.
    if (start >= size) return 0;
    return static_cast<UINT>(std::min<size_t>(nEntries, size - start));
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
    if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto palette = std::make_unique<GdiPalette>();
    palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return GdiRegister<HPALETTE>(std::move(palette));
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStartIndex, UINT nEntries, LPPALETTEENTRY lppe) {
    std::lock_guard lock(GdiMutex());
    GdiPalette* palette = LookupPalette(hpal);
    if (!palette) return 0;
    // Without a buffer the call asks for the palette's size; start and count are ignored.
    if (!lppe) return static_cast<UINT>(palette->entries.size());
    UINT count = Fitting(palette->entries.size(), iStartIndex, nEntries);
    std::copy_n(palette->entries.begin() + iStartIndex, count, lppe);
    return count;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT iStartIndex, UINT nEntries, const PALETTEENTRY* lppe) {
    std::lock_guard lock(GdiMutex());
    GdiPalette* palette = LookupPalette(hpal);
    if (!palette || !lppe) return 0;
    UINT count = Fitting(palette->entries.size(), iStartIndex, nEntries);
    std::copy_n(lppe, count, palette->entries.begin() + iStartIndex);
    return count;
}

BOOL ResizePalette(HPALETTE hpal, UINT n) {
    std::lock_guard lock(GdiMutex());
    GdiPalette* palette = LookupPalette(hpal);
    if (!palette) return FALSE;
    if (n == 0 || n > kMaxEntries) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Growing keeps the old entries and appends black ones; shrinking drops the tail.
    palette->entries.resize(n, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    GdiPalette* palette = LookupPalette(h);
    if (!palette) return CLR_INVALID;
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    // Creation and resizing both refuse zero entries, so index 0 exists.
    UINT best = 0;
    int bestDistance = INT_MAX;
    for (size_t i = 0; i < palette->entries.size(); ++i) {
        const PALETTEENTRY& e = palette->entries[i];
        int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
        int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries. The largest
        // possible distance, 3 * 255 * 255 = 195075, is below INT_MAX, so the first entry is taken
        // to begin with.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<UINT>(i);
            if (distance == 0) break;
        }
    }
    return best;
}
