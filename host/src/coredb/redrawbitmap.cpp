// Bitmap brushes in the redraw: the style's packed DIB repeated from the device's origin, each tile
// the bitmap's pixels times the brush scale.
#include "redrawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hostdb {

namespace {

// The largest tile side in pixels, and the most tiles one walk keeps.
constexpr double kBitmapTileMostSide = 2048.0;
// Reaching this count drops the whole set, not just the oldest tile.
constexpr size_t kBitmapTilesKept = 16;

} // namespace

// The brush returned stays owned by m_tiles, so the caller must not delete it. A later call that
// finds the list full frees it.
HBRUSH Redrawer::BitmapBrush(LONG style, double scale) {
    if (!m_drawing) return nullptr;
    void* block = nullptr;
    const int size = BrushStyleGetBitmap(m_drawing->brushStyles, style, &block);
    DibLayout layout;
    const auto* bytes = static_cast<const BYTE*>(block);
    // The header and the pixels must both fit in the block, since GDI reads them below without
    // knowing its size.
    if (!block || size <= 0 || !ReadDibLayout(bytes, size_t(size), &layout) ||
        layout.head + layout.bits > size_t(size))
        return nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(block);
    const LONG width = info->bmiHeader.biWidth;
    const LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // A zero or non-finite scale counts as 1, and a negative one loses its sign: -2 draws as 2.
    if (!std::isfinite(scale) || scale == 0.0) scale = 1.0;
    scale = std::fabs(scale);
    // Clamped while still a double, so the cast stays in range: 8 pixels at 0.05 round to 0 and
    // become 1, 300 at 10 become 2048. Each side is clamped by itself, so a large tile can lose
    // its proportions.
    const int tileW = static_cast<int>(std::clamp(std::round(width * scale), 1.0, kBitmapTileMostSide));
    const int tileH = static_cast<int>(std::clamp(std::round(height * scale), 1.0, kBitmapTileMostSide));
    // Matched by the block's address and the final size, so scales that round to the same pixels
    // share a brush.
    for (const BitmapTile& t : m_tiles)
        if (t.block == block && t.width == tileW && t.height == tileH) return t.brush;
    if (m_tiles.size() >= kBitmapTilesKept) {
        // GDI does not delete a brush properly while it is selected, so stock objects go in first.
        SelectStock();
        ReleaseTiles();
    }

    HBRUSH brush = nullptr;
    if (tileW == width && tileH == height && info->bmiHeader.biCompression == BI_RGB) {
        brush = CreateDIBPatternBrushPt(block, DIB_RGB_COLORS);
    } else {
        // Scaled through a 24-bit section, whose rows then make the tile's DIB.
        BITMAPINFO section{};
        section.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        section.bmiHeader.biWidth = tileW;
        section.bmiHeader.biHeight = tileH;
        section.bmiHeader.biPlanes = 1;
        section.bmiHeader.biBitCount = 24;
        section.bmiHeader.biCompression = BI_RGB;
        void* rows = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &section, DIB_RGB_COLORS, &rows, nullptr, 0);
        HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (dc) {
            HGDIOBJ previous = SelectObject(dc, bitmap);
            if (StretchDIBits(dc, 0, 0, tileW, tileH, 0, 0, width, height, bytes + layout.head, info,
                              DIB_RGB_COLORS, SRCCOPY) > 0) {
                // GDI may batch the stretch; it must finish before the section's memory is read
                // directly.
                GdiFlush();
                // DIB rows are padded to four bytes: 5 pixels take 15 bytes, stored as 16.
                const size_t pixels = ((size_t(tileW) * 3 + 3) & ~size_t(3)) * size_t(tileH);
                m_tileBytes.resize(sizeof(BITMAPINFOHEADER) + pixels);
                std::memcpy(m_tileBytes.data(), &section.bmiHeader, sizeof(BITMAPINFOHEADER));
                std::memcpy(m_tileBytes.data() + sizeof(BITMAPINFOHEADER), rows, pixels);
                brush = CreateDIBPatternBrushPt(m_tileBytes.data(), DIB_RGB_COLORS);
            }
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
    }
    // A failure is not kept, so the next call tries again.
    if (brush) m_tiles.push_back(BitmapTile{block, tileW, tileH, brush});
    return brush;
}

void Redrawer::ReleaseTiles() {
    // Deselected by the caller (SelectStock, or the context restored).
    for (const BitmapTile& t : m_tiles)
        DeleteObject(t.brush);
    // Emptied so that BitmapBrush cannot hand out a deleted brush.
    m_tiles.clear();
}

} // namespace hostdb
