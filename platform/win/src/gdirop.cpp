// Ternary raster operations of PatBlt and BitBlt, applied to each bit of every pixel's colour, and
// pattern brushes of bitmaps (monochrome ones take the context's text and background colours).
#include "gdicanvas.h"

#include <algorithm>
#include <cstring>

using namespace gx::detail;

namespace {

// The truth table of the operation: bit (P * 4 + S * 2 + D).
BYTE RopCode(DWORD rop) {
    return static_cast<BYTE>(rop >> 16);
}

uint32_t Apply(BYTE code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return 0xFF000000u | (r & 0xFFFFFFu);
}

LONG Wrap(LONG v, LONG n) {
    const LONG m = v % n;
    return m < 0 ? m + n : m;
}

} // namespace

namespace gx::detail {

bool RopUsesSource(DWORD rop) {
    const BYTE code = RopCode(rop);
    // Independent of S when the entries with S = 1 equal those with S = 0.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

uint32_t BrushPixel(const DcState& state, const GdiBrush* brush, LONG x, LONG y) {
    if (!brush || brush->style == BS_NULL) return PixelOf(0);
    if (brush->style == BS_PATTERN && !brush->mono.empty()) {
        const size_t at = static_cast<size_t>(Wrap(y, brush->monoHeight)) * static_cast<size_t>(brush->monoWidth) +
                          static_cast<size_t>(Wrap(x, brush->monoWidth));
        return PixelOf(brush->mono[at] ? state.bkColor : state.textColor);
    }
    cairo_surface_t* tile = nullptr;
    if ((brush->style == BS_PATTERN || brush->style == BS_DIBPATTERNPT) && brush->pattern &&
        cairo_pattern_get_surface(brush->pattern, &tile) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(tile), h = cairo_image_surface_get_height(tile);
        if (w > 0 && h > 0) {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(tile) +
                                                                Wrap(y, h) * cairo_image_surface_get_stride(tile));
            return row[Wrap(x, w)] | 0xFF000000u;
        }
    }
    return PixelOf(brush->color); // solid, and a hatch by its ink
}

void RopFill(Canvas& canvas, const DcState& state, const RECT& rect, DWORD rop) {
    const LONG left = std::max(rect.left, canvas.clip.left), right = std::min(rect.right, canvas.clip.right);
    const LONG top = std::max(rect.top, canvas.clip.top), bottom = std::min(rect.bottom, canvas.clip.bottom);
    if (left >= right || top >= bottom) return;
    const BYTE code = RopCode(rop);
    BeginPixelWrites(canvas);
    for (LONG y = top; y < bottom; ++y) {
        uint32_t* row = canvas.pixels + static_cast<ptrdiff_t>(y) * canvas.pitch;
        for (LONG x = left; x < right; ++x)
            row[x] = Apply(code, BrushPixel(state, state.brush, x, y), 0, row[x]);
    }
    EndPixelWrites(canvas);
}

void RopBlit(Canvas& to, const DcState& state, Canvas& from, int x, int y, int cx, int cy, int x1, int y1, DWORD rop) {
    const int64_t shiftX = int64_t{x1} - x, shiftY = int64_t{y1} - y;
    const int64_t left = std::max({int64_t{x}, int64_t{to.clip.left}, -shiftX});
    const int64_t top = std::max({int64_t{y}, int64_t{to.clip.top}, -shiftY});
    const int64_t right = std::min({int64_t{x} + cx, int64_t{to.clip.right}, from.width - shiftX});
    const int64_t bottom = std::min({int64_t{y} + cy, int64_t{to.clip.bottom}, from.height - shiftY});
    if (left >= right || top >= bottom) return;
    BeginPixelWrites(from);
    // Within one image the source rows are read from a copy, so no pixel is read after it was written.
    std::vector<uint32_t> copy;
    const uint32_t* pixels = from.pixels;
    if (to.pixels == from.pixels) {
        copy.assign(from.pixels, from.pixels + static_cast<size_t>(from.height) * static_cast<size_t>(from.pitch));
        pixels = copy.data();
    }
    BeginPixelWrites(to);
    const BYTE code = RopCode(rop);
    for (int64_t row = top; row < bottom; ++row) {
        uint32_t* out = to.pixels + row * to.pitch;
        const uint32_t* in = pixels + (row + shiftY) * from.pitch + shiftX;
        for (int64_t col = left; col < right; ++col)
            out[col] = Apply(code, BrushPixel(state, state.brush, static_cast<LONG>(col), static_cast<LONG>(row)),
                             in[col], out[col]);
    }
    EndPixelWrites(to);
}

cairo_surface_t* NewBrushTile(LONG width, LONG height) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    cairo_surface_flush(tile);
    return tile;
}

uint32_t* BrushTileRow(cairo_surface_t* tile, LONG y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile) +
                                       static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(tile));
}

void FinishBrushTile(GdiBrush& brush, cairo_surface_t* tile) {
    cairo_surface_mark_dirty(tile);
    const LONG width = cairo_image_surface_get_width(tile), height = cairo_image_surface_get_height(tile);
    uint64_t sum[3] = {0, 0, 0};
    for (LONG y = 0; y < height; ++y) {
        const uint32_t* row = BrushTileRow(tile, y);
        for (LONG x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += row[x] >> (8 * c) & 0xFF;
    }
    // The tile's mean colour: what a record of the brush that knows no pattern (a metafile's) keeps.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    brush.color = RGB(BYTE(sum[2] / pixels), BYTE(sum[1] / pixels), BYTE(sum[0] / pixels));
    brush.pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(brush.pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(brush.pattern, CAIRO_FILTER_NEAREST);
}

cairo_pattern_t* MonoPatternTile(const GdiBrush& brush, const DcState& state) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, brush.monoWidth, brush.monoHeight);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    if (data) {
        const uint32_t ink = PixelOf(state.textColor), ground = PixelOf(state.bkColor);
        for (LONG y = 0; y < brush.monoHeight; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (LONG x = 0; x < brush.monoWidth; ++x)
                out[x] = brush.mono[static_cast<size_t>(y * brush.monoWidth + x)] ? ground : ink;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

} // namespace gx::detail

HBRUSH CreatePatternBrush(HBITMAP hbm) {
    std::lock_guard<std::mutex> lock(GdiMutex());
    auto* bitmap = static_cast<GdiBitmap*>(GdiLookup(hbm, OBJ_BITMAP));
    if (!bitmap || bitmap->width < 1 || bitmap->height < 1 || bitmap->width > 4096 || bitmap->height > 4096 ||
        (bitmap->bitsPixel != 1 && !bitmap->Drawable())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FlushBitmapImage(*bitmap, false); // pixels drawn on it so far are in its rows
    auto brush = std::make_unique<GdiBrush>();
    brush->style = BS_PATTERN;
    const auto row = [&](LONG y) {
        const LONG r = bitmap->dib ? bitmap->height - 1 - y : y;
        return bitmap->bits.get() + static_cast<size_t>(r) * static_cast<size_t>(bitmap->stride);
    };
    if (bitmap->bitsPixel == 1) {
        brush->monoWidth = bitmap->width;
        brush->monoHeight = bitmap->height;
        brush->mono.resize(static_cast<size_t>(bitmap->width) * static_cast<size_t>(bitmap->height));
        size_t ones = 0;
        for (LONG y = 0; y < bitmap->height; ++y) {
            const BYTE* in = row(y);
            for (LONG x = 0; x < bitmap->width; ++x) {
                const uint8_t bit = (in[x / 8] >> (7 - x % 8)) & 1;
                brush->mono[static_cast<size_t>(y * bitmap->width + x)] = bit;
                ones += bit;
            }
        }
        // What a record that knows no pattern keeps: black or white, whichever covers more.
        brush->color = ones * 2 >= brush->mono.size() ? RGB(255, 255, 255) : RGB(0, 0, 0);
        return GdiRegister<HBRUSH>(std::move(brush));
    }
    cairo_surface_t* tile = NewBrushTile(bitmap->width, bitmap->height);
    if (!tile) return nullptr;
    const int bytes = bitmap->bitsPixel / 8;
    for (LONG y = 0; y < bitmap->height; ++y) {
        const BYTE* in = row(y);
        uint32_t* out = BrushTileRow(tile, y);
        for (LONG x = 0; x < bitmap->width; ++x, in += bytes)
            out[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
    }
    FinishBrushTile(*brush, tile);
    return GdiRegister<HBRUSH>(std::move(brush));
}
