// Ternary raster operations of PatBlt and BitBlt, applied to each bit of every pixel's colour, and
// pattern brushes of bitmaps (monochrome ones take the context's text and background colours).
#include "gdicanvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace gx::detail;

namespace {

// The truth table of the operation: bit (P * 4 + S * 2 + D).
BYTE RopCode(DWORD rop) {
    // SRCCOPY, 0x00CC0020, gives 0xCC. The cast also discards flags in the top byte, such as
    // CAPTUREBLT.
    return static_cast<BYTE>(rop >> 16);
}

// Computes all 32 bit positions at once: each set bit i of the code adds the positions where P, S
// and D have exactly the values that i spells. For 0xCC the bits 2, 3, 6 and 7 are set, the four
// with S = 1, so the result is s. The top byte is then forced to 0xFF, because inverting
// operations would otherwise clear the alpha of an opaque pixel.
uint32_t Apply(BYTE code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return 0xFF000000u | (r & 0xFFFFFFu);
}

// The remainder of a negative number is negative or zero in C++, so it is moved up into 0 to n -
// 1: Wrap(-1, 8) is 7. This carries a pattern on evenly to the left of and above the origin. n
// must be positive.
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

namespace {

// Whether the operation reads the brush: the entries with P = 1 differ from those with P = 0.
bool RopUsesPattern(BYTE code) {
    // P is the highest index bit, so the two halves of the byte are compared: PATCOPY (0xF0) gives
    // 0x0F against 0x00, DSTINVERT (0x55) gives 5 against 5.
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// A brush's pixels at device points, its pattern looked up once for a whole operation.
class BrushSource {
public:
    // Settles on one of three forms: a monochrome pattern, a colour tile or a single colour. The
    // object borrows the brush's bits or the tile's pixels without taking a reference, so the
    // brush must outlive it.
    BrushSource(const DcState& state, const GdiBrush* brush) {
        if (!brush || brush->style == BS_NULL) {
            // No brush and the null brush both read as black for operations that use P.
            solid_ = PixelOf(0);
            return;
        }
        if (brush->style == BS_PATTERN && !brush->mono.empty()) {
            mono_ = brush;
            // The colours are taken from the context now and not when the brush was made, so the
            // same monochrome brush can paint differently in another context.
            ink_ = PixelOf(state.textColor);
            ground_ = PixelOf(state.bkColor);
            return;
        }
        cairo_surface_t* tile = nullptr;
        // A pattern that is not backed by a surface, or whose surface is empty, falls through to
        // the brush's plain colour.
        if ((brush->style == BS_PATTERN || brush->style == BS_DIBPATTERNPT) && brush->pattern &&
            cairo_pattern_get_surface(brush->pattern, &tile) == CAIRO_STATUS_SUCCESS) {
            const int w = cairo_image_surface_get_width(tile), h = cairo_image_surface_get_height(tile);
            if (w > 0 && h > 0) {
                tile_ = cairo_image_surface_get_data(tile);
                tileStride_ = cairo_image_surface_get_stride(tile);
                tileWidth_ = w;
                tileHeight_ = h;
                return;
            }
        }
        solid_ = PixelOf(brush->color); // solid, and a hatch by its ink
    }

    // Patterns are anchored at device point (0, 0) and not at the rectangle being painted, so
    // neighbouring fills join without a seam.
    uint32_t At(LONG x, LONG y) const {
        if (mono_) {
            const size_t at =
                static_cast<size_t>(Wrap(y, mono_->monoHeight)) * static_cast<size_t>(mono_->monoWidth) +
                static_cast<size_t>(Wrap(x, mono_->monoWidth));
            // A set bit takes the background colour and a clear bit the text colour.
            return mono_->mono[at] ? ground_ : ink_;
        }
        if (tile_) {
            const auto* row = reinterpret_cast<const uint32_t*>(tile_ + Wrap(y, tileHeight_) * tileStride_);
            // The alpha byte is set so that the result is an opaque pixel whatever the tile holds
            // there.
            return row[Wrap(x, tileWidth_)] | 0xFF000000u;
        }
        return solid_;
    }

private:
    uint32_t solid_ = 0;
    const GdiBrush* mono_ = nullptr;
    uint32_t ink_ = 0, ground_ = 0;
    const unsigned char* tile_ = nullptr;
    LONG tileStride_ = 0, tileWidth_ = 0, tileHeight_ = 0;
};

} // namespace

uint32_t BrushPixel(const DcState& state, const GdiBrush* brush, LONG x, LONG y) {
    // Looks the pattern up again on each call; loops over many pixels build one BrushSource and
    // call At instead.
    return BrushSource(state, brush).At(x, y);
}

void RopFill(Canvas& canvas, const DcState& state, const RECT& rect, DWORD rop) {
    const LONG left = std::max(rect.left, canvas.clip.left), right = std::min(rect.right, canvas.clip.right);
    const LONG top = std::max(rect.top, canvas.clip.top), bottom = std::min(rect.bottom, canvas.clip.bottom);
    // Leaves before BeginPixelWrites, so that every begin is matched by the end below.
    if (left >= right || top >= bottom) return;
    const BYTE code = RopCode(rop);
    // When the code does not depend on P, any value gives the same result, so the loop passes 0
    // and saves the lookup for each pixel.
    const bool usesBrush = RopUsesPattern(code);
    const BrushSource brush(state, state.brush);
    BeginPixelWrites(canvas);
    for (LONG y = top; y < bottom; ++y) {
        // The pitch counts pixels and not bytes, since it is added to a uint32_t pointer. The
        // product is widened first so that it cannot overflow 32 bits.
        uint32_t* row = canvas.pixels + static_cast<ptrdiff_t>(y) * canvas.pitch;
        for (LONG x = left; x < right; ++x)
            row[x] = Apply(code, usesBrush ? brush.At(x, y) : 0, 0, row[x]);
    }
    EndPixelWrites(canvas);
}

// The source pixel for (x, y) of the box is (x + shiftX, y + shiftY). Nothing is clipped here: the
// caller must pass a box that lies within the target and whose shifted copy lies within the
// source.
void RopBlit(Canvas& to, const DcState& state, Canvas& from, const RECT& box, int64_t shiftX, int64_t shiftY,
             DWORD rop) {
    BeginPixelWrites(from);
    BeginPixelWrites(to);
    const BYTE code = RopCode(rop);
    const bool usesBrush = RopUsesPattern(code);
    const BrushSource brush(state, state.brush);
    // Within one image the rows go in the order that reads each before it is overwritten, and each
    // source row is read into a buffer first (it may overlap the row written).
    const bool sameImage = to.pixels == from.pixels;
    // With shiftY = -1, row 5 is made from row 4, so row 5 must be written before row 4 is; going
    // from the bottom up does that. With a positive shift the source lies below and the order from
    // the top is right.
    const bool upwards = sameImage && shiftY < 0;
    std::vector<uint32_t> buffer(sameImage ? static_cast<size_t>(box.right - box.left) : 0);
    for (int64_t i = 0; i < box.bottom - box.top; ++i) {
        const int64_t row = upwards ? box.bottom - 1 - i : box.top + i;
        uint32_t* out = to.pixels + row * to.pitch;
        // With box.left = 10 and shiftX = 5 this points at column 15 of the source row, which is
        // why the loop below reads in[col - box.left].
        const uint32_t* in = from.pixels + (row + shiftY) * from.pitch + box.left + shiftX; // at box.left
        if (sameImage)
            in = static_cast<const uint32_t*>(
                std::memcpy(buffer.data(), in, buffer.size() * sizeof(uint32_t)));
        for (int64_t col = box.left; col < box.right; ++col)
            out[col] = Apply(code, usesBrush ? brush.At(static_cast<LONG>(col), static_cast<LONG>(row)) : 0,
                             in[col - box.left], out[col]);
    }
    EndPixelWrites(to);
}

cairo_surface_t* NewBrushTile(LONG width, LONG height) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through a surface in an error state and not through a null pointer, so
    // the status is what counts.
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Cairo requires a flush before the pixels are touched directly; FinishBrushTile makes the
    // matching mark_dirty call after the rows are filled.
    cairo_surface_flush(tile);
    return tile;
}

uint32_t* BrushTileRow(cairo_surface_t* tile, LONG y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile) +
                                       static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(tile));
}

// Takes over the caller's reference to the tile. Call it once, after all rows are written, and do
// not use the tile afterwards.
void FinishBrushTile(GdiBrush& brush, cairo_surface_t* tile) {
    cairo_surface_mark_dirty(tile);
    const LONG width = cairo_image_surface_get_width(tile), height = cairo_image_surface_get_height(tile);
    uint64_t sum[3] = {0, 0, 0};
    for (LONG y = 0; y < height; ++y) {
        // In a 32-bit pixel blue is the lowest byte, so sum[0] gathers blue, sum[1] green and
        // sum[2] red; RGB below takes them in reverse.
        const uint32_t* row = BrushTileRow(tile, y);
        for (LONG x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += row[x] >> (8 * c) & 0xFF;
    }
    // The tile's mean colour: what a record of the brush that knows no pattern (a metafile's) keeps.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    brush.color = RGB(BYTE(sum[2] / pixels), BYTE(sum[1] / pixels), BYTE(sum[0] / pixels));
    brush.pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the surface, so the tile lives on until the pattern
    // is destroyed.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(brush.pattern, CAIRO_EXTEND_REPEAT);
    // Nearest filtering keeps the tile's pixels exact instead of blending neighbours.
    cairo_pattern_set_filter(brush.pattern, CAIRO_FILTER_NEAREST);
}

// Builds the tile anew with the colours the context has now, so the result belongs to this state
// and the caller has to destroy it. It chooses colours the same way as BrushSource: set bits are
// background, clear bits text.
cairo_pattern_t* MonoPatternTile(const GdiBrush& brush, const DcState& state) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, brush.monoWidth, brush.monoHeight);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    // The data pointer is null when cairo could not create the surface; the fill is then skipped
    // and the pattern returned carries cairo's error state.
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
    // The limit of 4096 a side keeps y * width + x within 32 bits: the largest product is
    // 16777216.
    if (!bitmap || bitmap->width < 1 || bitmap->height < 1 || bitmap->width > 4096 || bitmap->height > 4096 ||
        (bitmap->bitsPixel != 1 && !bitmap->Drawable())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FlushBitmapImage(*bitmap, false); // pixels drawn on it so far are in its rows
    auto brush = std::make_unique<GdiBrush>();
    brush->style = BS_PATTERN;
    const auto row = [&](LONG y) {
        // The rows of a DIB are stored from the bottom up: in one of height 10, the top row y = 0
        // is stored row 9.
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
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and
                // shifts by 5.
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
    // 3 or 4 bytes a pixel. The first three are blue, green and red; a fourth is stepped over and
    // alpha set to full.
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
