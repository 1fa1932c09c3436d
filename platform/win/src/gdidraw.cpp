// The drawing calls: lines, polygons, rectangles, pattern fills and the copies of pixels.
#include "dibsource.h"
#include "gdicanvas.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

using namespace gx::detail;

namespace {

// The context of a drawing call, looked up under the lock, with its canvas when it has pixels.
struct DrawCall {
    // The mutex is not recursive and stays locked until the DrawCall is destroyed, so a function
    // holding one must not call another function that locks it. The lock member is declared before
    // dc, so the mutex is already held when DcLookup runs.
    explicit DrawCall(HDC hdc) : lock(GdiMutex()), dc(DcLookup(hdc)) {}

    // Ready: draw; false with `answer` set: the call ends there.
    bool Begin() {
        // Without a context, answer keeps its initial FALSE, so callers can return it without a
        // null check of their own.
        if (!dc) return false;
        state = BeginCanvas(*dc, canvas);
        // A canvas in state NoPixels yields answer TRUE with a false return: the call succeeds
        // without drawing.
        answer = state != CanvasState::Failed;
        return state == CanvasState::Ready;
    }

    std::lock_guard<std::mutex> lock;
    GdiDc* dc;
    Canvas canvas;
    CanvasState state = CanvasState::NoPixels;
    BOOL answer = FALSE;
};

// Coordinates summed in 64 bits saturate here instead of wrapping: 2147483647 + 10 comes back as
// 2147483647, so a huge span keeps its direction.
LONG ClampToLong(int64_t v) {
    return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// [x, x + w) x [y, y + h), a negative size counting back from x or y.
RECT SpanRect(int x, int y, int w, int h) {
    // The sums are taken in 64 bits because x + w can exceed int. For x = 10 and w = -4 the far
    // edge is 6, and the result runs from 6 to 10.
    const int64_t x2 = int64_t{x} + w, y2 = int64_t{y} + h;
    return RECT{ClampToLong(std::min<int64_t>(x, x2)), ClampToLong(std::min<int64_t>(y, y2)),
                ClampToLong(std::max<int64_t>(x, x2)), ClampToLong(std::max<int64_t>(y, y2))};
}

// A rectangle path within a small margin of the image: fills beyond it would not show.
void RectanglePath(Canvas& canvas, const RECT& r) {
    // Both edges go through the same clamp, so a rectangle wholly to one side collapses to zero
    // width: left -1000 and right -500 both become -2. With a width of 100, an edge at 5000
    // becomes 102.
    auto cx = [&](LONG v) { return std::clamp<double>(v, -2, canvas.width + 2.0); };
    auto cy = [&](LONG v) { return std::clamp<double>(v, -2, canvas.height + 2.0); };
    cairo_new_path(canvas.cr);
    const double l = cx(r.left), t = cy(r.top);
    cairo_rectangle(canvas.cr, l, t, cx(r.right) - l, cy(r.bottom) - t);
}

// PATCOPY, WHITENESS or BLACKNESS over the rectangle; false for another operation.
bool PatternFill(Canvas& canvas, const DcState& state, const RECT& rect, DWORD rop) {
    switch (rop) {
    case WHITENESS:
        FillPixels(canvas, rect, PixelOf(RGB(255, 255, 255)));
        return true;
    case BLACKNESS:
        FillPixels(canvas, rect, PixelOf(0));
        return true;
    case PATCOPY:
        // A solid colour is written straight to the pixels, while hatches and patterns go through
        // a cairo path. With no brush, or one of another style, nothing is drawn and the operation
        // still counts as handled.
        if (state.brush && state.brush->style == BS_SOLID) {
            FillPixels(canvas, rect, PixelOf(state.brush->color));
        } else if (state.brush && (state.brush->style == BS_HATCHED || state.brush->style == BS_DIBPATTERNPT ||
                                   state.brush->style == BS_PATTERN)) {
            RectanglePath(canvas, rect);
            FillPathWithBrush(canvas, state, state.brush);
        }
        return true;
    default:
        return false;
    }
}

// Must list the same operations as the switch in PatternFill, since PatBlt ignores that function's
// result and BitBlt and StretchBlt use this test to hand the call to PatBlt.
bool PatternRop(DWORD rop) {
    return rop == PATCOPY || rop == WHITENESS || rop == BLACKNESS;
}

// The source pixel (floor of the linear map) for each destination pixel in [lo, hi) of a span from d0
// over dSize pixels onto a source span from s0 over sSize pixels; -1 outside [0, limit).
void MapSpan(LONG lo, LONG hi, LONG d0, LONG dSize, double s0, LONG sSize, LONG limit,
             std::vector<LONG>& out) {
    out.resize(static_cast<size_t>(std::max<LONG>(0, hi - lo)));
    for (LONG d = lo; d < hi; ++d) {
        // Samples at the pixel's centre. Stretching 2 source pixels over 4 from 0 gives 0.25,
        // 0.75, 1.25, 1.75, hence columns 0, 0, 1, 1. With d0 = 4 and dSize = -4 the same range
        // gives 1, 1, 0, 0, a mirror image. As d0 and dSize are the unclipped span, clipping lo
        // and hi does not shift the picture. dSize must not be 0; callers return before that.
        const double u = (d + 0.5 - d0) / dSize;
        const double s = std::floor(s0 + u * sSize);
        // The range test is made on the double, before the cast, so a value too large for LONG is
        // never converted.
        out[static_cast<size_t>(d - lo)] = (s >= 0 && s < limit) ? static_cast<LONG>(s) : -1;
    }
}

} // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return FALSE;
    // The old position is handed out before it is replaced below.
    if (lppt) *lppt = dc->state.position;
    // The record takes its parameters in reverse order, y before x, as the other records written
    // here do.
    if (dc->meta) MetaRecord(*dc->meta, 0x0214, std::array<WORD, 2>{MetaCoord(y), MetaCoord(x)}.data(), 2);
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DrawCall call(hdc);
    if (!call.dc) return FALSE;
    // The start point is copied now because the position is overwritten at the end of the call.
    const POINT line[2] = {call.dc->state.position, POINT{x, y}};
    // Recording comes before Begin, so the line is recorded even when the context has no pixels to
    // draw on.
    if (call.dc->meta) MetaRecord(*call.dc->meta, 0x0213, std::array<WORD, 2>{MetaCoord(y), MetaCoord(x)}.data(), 2);
    if (call.Begin()) StrokePoints(call.canvas, call.dc->state, line, 2, false);
    // The position moves on success even if nothing was drawn, so a following LineTo continues
    // from the right place; after a failure it stays where it was.
    if (call.answer) call.dc->state.position = line[1];
    return call.answer;
}

BOOL InvertRect(HDC hdc, const RECT* lprc) {
    DrawCall call(hdc);
    if (!call.dc || !lprc) return FALSE;
    if (!call.Begin()) return call.answer;
    Canvas& c = call.canvas;
    // Clipping first keeps every index inside the clip box. A rectangle that is empty or outside
    // it gives left >= right or top >= bottom, and the loops do nothing.
    const LONG left = std::max(lprc->left, c.clip.left), right = std::min(lprc->right, c.clip.right);
    const LONG top = std::max(lprc->top, c.clip.top), bottom = std::min(lprc->bottom, c.clip.bottom);
    BeginPixelWrites(c);
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x)
            c.pixels[y * c.pitch + x] ^= 0x00FFFFFFu;
    EndPixelWrites(c);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* lprc) {
    DrawCall call(hdc);
    if (!call.dc || !lprc) return FALSE;
    if (!call.Begin()) return call.answer;
    Canvas& c = call.canvas;
    const RECT& r = *lprc;
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    // Flips the three low bytes and leaves the top one alone: 0x00102030 becomes 0x00EFDFCF. Since
    // XOR undoes itself, a second call with the same rectangle removes the frame, provided the
    // pixels were not changed in between.
    auto flip = [&c](LONG x, LONG y) {
        if (x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom)
            c.pixels[y * c.pitch + x] ^= 0x00FFFFFFu;
    };
    BeginPixelWrites(c);
    // Dots on every other pixel of the frame, counted from the top-left corner; a corner is inverted once.
    for (LONG x = r.left; x < r.right; x += 2) {
        flip(x, r.top);
        // In a rectangle one pixel high the top and bottom rows are the same, and a second flip
        // would erase the dots just made.
        if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
    }
    // The sides start two rows down and stop before the bottom row, because the loop above has
    // already handled both end rows. For a 5 by 5 rectangle at 0,0 that loop flips x = 0, 2, 4 in
    // rows 0 and 4, and this one adds x = 0 and 4 in row 2.
    for (LONG y = r.top + 2; y < r.bottom - 1; y += 2) {
        flip(r.left, y);
        if (r.right - 1 > r.left) flip(r.right - 1, y);
    }
    EndPixelWrites(c);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
    DrawCall call(hdc);
    if (!call.dc) return FALSE;
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (call.dc->meta) {
        const INT sizes[1] = {cpt};
        MetaPoly(*call.dc->meta, apt, sizes, 1, false);
    }
    // The last argument leaves the line open; PolyPolygon and Rectangle pass true to join the last
    // point to the first.
    if (call.Begin()) StrokePoints(call.canvas, call.dc->state, apt, static_cast<size_t>(cpt), false);
    return call.answer;
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    DrawCall call(hdc);
    if (!call.dc) return FALSE;
    // One bad count rejects the whole call before anything is recorded or drawn, so the walk over
    // apt below can trust each size to be at least 2.
    if (!apt || !asz || csz < 1 || std::any_of(asz, asz + csz, [](INT n) { return n < 2; })) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (call.dc->meta) MetaPoly(*call.dc->meta, apt, asz, static_cast<size_t>(csz), true);
    if (!call.Begin()) return call.answer;
    // All polygons are filled in one call before the first outline is stroked, so no fill covers
    // an outline.
    FillPolygons(call.canvas, call.dc->state, apt, asz, static_cast<size_t>(csz));
    size_t offset = 0;
    for (int i = 0; i < csz; ++i) {
        StrokePoints(call.canvas, call.dc->state, apt + offset, static_cast<size_t>(asz[i]), true);
        // The polygons lie back to back in apt: with sizes 3 and 4, the second starts at apt + 3.
        offset += static_cast<size_t>(asz[i]);
    }
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
    const INT sizes[1] = {cpt};
    // Takes no lock here, as PolyPolygon takes it; the check for too few points is also made
    // there.
    return PolyPolygon(hdc, apt, sizes, 1);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DrawCall call(hdc);
    if (call.dc && call.dc->meta)
        MetaRecord(*call.dc->meta, 0x041B,
                   std::array<WORD, 4>{MetaCoord(bottom), MetaCoord(right), MetaCoord(top), MetaCoord(left)}.data(), 4);
    if (!call.Begin()) return call.answer;
    // Corners may come in any order; sorting them makes right and bottom the exclusive edges that
    // the code below relies on.
    const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (r.left == r.right || r.top == r.bottom) return TRUE;
    const DcState& state = call.dc->state;
    Canvas& canvas = call.canvas;
    // The fill covers the whole rectangle, edge pixels included, and the outline is then drawn
    // over its outermost pixels.
    if (state.brush && state.brush->style != BS_NULL) {
        RectanglePath(canvas, r);
        FillPathWithBrush(canvas, state, state.brush);
    }
    const GdiPen* pen = state.pen;
    if (!pen || pen->style == PS_NULL) return TRUE;
    if (!pen->geometric && (int64_t{r.right} - r.left == 1 || int64_t{r.bottom} - r.top == 1)) {
        FillPixels(canvas, r, PixelOf(pen->color)); // the outline is the whole rectangle
        return TRUE;
    }
    // The outline runs through the rectangle's outermost pixels; corners far outside are brought in
    // to a margin beyond which the pen does not reach into the image.
    const double margin = pen->geometric ? pen->width + 4 : 0;
    // A geometric pen of width 6 gives a margin of 10, so on an image 200 wide x is held between
    // -10 and 210. Other pens keep their coordinates unchanged.
    auto cx = [&](LONG v) {
        return pen->geometric ? static_cast<LONG>(std::clamp<double>(v, -margin, canvas.width + margin)) : v;
    };
    auto cy = [&](LONG v) {
        return pen->geometric ? static_cast<LONG>(std::clamp<double>(v, -margin, canvas.height + margin)) : v;
    };
    const POINT outline[4] = {{cx(r.left), cy(r.top)},
                              {cx(r.right - 1), cy(r.top)},
                              {cx(r.right - 1), cy(r.bottom - 1)},
                              {cx(r.left), cy(r.bottom - 1)}};
    StrokePoints(canvas, state, outline, 4, true);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DrawCall call(hdc);
    if (call.dc && call.dc->meta)
        MetaRecord(*call.dc->meta, 0x0418,
                   std::array<WORD, 4>{MetaCoord(bottom), MetaCoord(right), MetaCoord(top), MetaCoord(left)}.data(), 4);
    if (!call.Begin()) return call.answer;
    const RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (r.left == r.right || r.top == r.bottom) return TRUE;
    // The outline through the outermost pixels, as points around the centre one pixel apart or less.
    const double cx = (double(r.left) + r.right - 1) / 2, cy = (double(r.top) + r.bottom - 1) / 2;
    // The radii reach the centres of the outermost pixels: a box from 0 to 11 has its centre at 5
    // and radius 5, so the points run from 0 to 10, one short of the exclusive right edge.
    const double rx = (double(r.right) - r.left - 1) / 2, ry = (double(r.bottom) - r.top - 1) / 2;
    const double reach = std::min<double>(std::max(rx, ry), 1e6);
    // Eight steps per pixel of radius put neighbouring points about 2π/8, or 0.79 pixels, apart.
    // The cap on reach bounds the ring at 8,000,000 points, and the floor of 8 serves tiny boxes,
    // where reach can be 0.
    const int steps = std::max(8, static_cast<int>(std::ceil(reach * 8)));
    std::vector<POINT> ring;
    ring.reserve(size_t(steps));
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * M_PI * i / steps;
        const POINT p{ClampToLong(std::llround(cx + rx * std::cos(a))), ClampToLong(std::llround(cy + ry * std::sin(a)))};
        // Neighbouring steps often round to the same pixel; dropping repeats leaves no zero-length
        // segments.
        if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
    }
    // The last steps can round onto the starting pixel again. They are removed because the closed
    // stroke returns to the start by itself.
    while (ring.size() > 1 && ring.back().x == ring.front().x && ring.back().y == ring.front().y)
        ring.pop_back();
    const DcState& state = call.dc->state;
    // Fewer than three points enclose no area: a 1 by 1 box, for instance, has both radii 0 and
    // yields a single point.
    if (ring.size() < 3) {
        // A sliver: the box itself.
        const GdiPen* pen = state.pen;
        if (pen && pen->style != PS_NULL) FillPixels(call.canvas, r, PixelOf(pen->color));
        return TRUE;
    }
    const INT size = INT(ring.size());
    FillPolygons(call.canvas, state, ring.data(), &size, 1);
    StrokePoints(call.canvas, state, ring.data(), ring.size(), true);
    return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    DrawCall call(hdc);
    if (!call.dc) return FALSE;
    // Operations that need a source are refused here, before the metafile record is written, so a
    // rejected call leaves no trace in it.
    if (!PatternRop(rop) && RopUsesSource(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (call.dc->meta)
        MetaRecord(*call.dc->meta, 0x061D,
                   std::array<WORD, 6>{WORD(rop & 0xFFFF), WORD(rop >> 16), MetaCoord(h), MetaCoord(w), MetaCoord(y),
                                       MetaCoord(x)}
                       .data(),
                   6);
    if (call.Begin()) {
        if (PatternRop(rop))
            PatternFill(call.canvas, call.dc->state, SpanRect(x, y, w, h), rop);
        else
            RopFill(call.canvas, call.dc->state, SpanRect(x, y, w, h), rop);
    }
    return call.answer;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    // This must come before the DrawCall below: PatBlt locks the same mutex, and calling it with
    // the lock held would deadlock. hdcSrc is not looked at on this path, so it may be null.
    if (PatternRop(rop) || !RopUsesSource(rop)) return PatBlt(hdc, x, y, cx, cy, rop);
    DrawCall call(hdc);
    if (!call.dc) return FALSE;
    GdiDc* source = DcLookup(hdcSrc);
    if (!source) return FALSE;
    Canvas from;
    const CanvasState sourceState = BeginCanvas(*source, from, false);
    if (sourceState != CanvasState::Ready) {
        if (sourceState == CanvasState::NoPixels) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!call.Begin()) return call.answer;
    Canvas& to = call.canvas;
    // Negative sizes copy nothing here, whereas StretchBlt treats them as mirroring.
    if (cx <= 0 || cy <= 0) return TRUE;
    // Destination pixels inside its clip whose source lies inside the source image.
    const int64_t shiftX = int64_t{x1} - x, shiftY = int64_t{y1} - y;
    const int64_t left = std::max({int64_t{x}, int64_t{to.clip.left}, -shiftX});
    const int64_t top = std::max({int64_t{y}, int64_t{to.clip.top}, -shiftY});
    const int64_t right = std::min({int64_t{x} + cx, int64_t{to.clip.right}, from.width - shiftX});
    const int64_t bottom = std::min({int64_t{y} + cy, int64_t{to.clip.bottom}, from.height - shiftY});
    if (left >= right || top >= bottom) return TRUE;
    if (rop != SRCCOPY) {
        const RECT box{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                       static_cast<LONG>(bottom)};
        RopBlit(to, call.dc->state, from, box, shiftX, shiftY, rop);
        return TRUE;
    }
    BeginPixelWrites(from);
    BeginPixelWrites(to);
    const size_t bytes = static_cast<size_t>(right - left) * sizeof(uint32_t);
    // Within one image the rows go in the order that reads each before it is overwritten.
    const bool upwards = to.pixels == from.pixels && shiftY < 0;
    for (int64_t i = 0; i < bottom - top; ++i) {
        const int64_t row = upwards ? bottom - 1 - i : top + i;
        // Rows of one image may also overlap sideways, which memmove allows and memcpy does not.
        std::memmove(to.pixels + row * to.pitch + left,
                     from.pixels + (row + shiftY) * from.pitch + left + shiftX, bytes);
    }
    EndPixelWrites(to);
    return TRUE;
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
    // As in BitBlt, the call is passed on before the lock is taken.
    if (PatternRop(rop)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
    DrawCall call(hdcDest);
    if (!call.dc) return FALSE;
    GdiDc* source = DcLookup(hdcSrc);
    if (!source) return FALSE;
    if (rop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Canvas from;
    const CanvasState sourceState = BeginCanvas(*source, from, false);
    if (sourceState != CanvasState::Ready) {
        if (sourceState == CanvasState::NoPixels) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!call.Begin()) return call.answer;
    // A zero destination size would make MapSpan divide by zero.
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    Canvas& to = call.canvas;
    const RECT span = SpanRect(xDest, yDest, wDest, hDest);
    const LONG left = std::max(span.left, to.clip.left), right = std::min(span.right, to.clip.right);
    const LONG top = std::max(span.top, to.clip.top), bottom = std::min(span.bottom, to.clip.bottom);
    if (left >= right || top >= bottom) return TRUE;
    static std::vector<LONG> columns, lines; // used under the lock, kept from call to call
    // MapSpan gets the signed sizes rather than the sorted span, since their signs carry the
    // mirroring.
    MapSpan(left, right, xDest, wDest, xSrc, wSrc, from.width, columns);
    MapSpan(top, bottom, yDest, hDest, ySrc, hSrc, from.height, lines);
    BeginPixelWrites(from);
    // Within one image the source is read from a copy, so no pixel is read after it was written.
    static std::vector<uint32_t> copy;
    const uint32_t* pixels = from.pixels;
    ptrdiff_t pitch = from.pitch;
    // Row order alone, as used in BitBlt, is not enough here: when scaling, a source row can lie
    // above its destination in one part of the image and below it in another.
    if (to.pixels == from.pixels) {
        copy.assign(from.pixels, from.pixels + static_cast<size_t>(from.height) * static_cast<size_t>(from.pitch));
        pixels = copy.data();
    }
    BeginPixelWrites(to);
    for (LONG y = top; y < bottom; ++y) {
        const LONG line = lines[static_cast<size_t>(y - top)];
        // Destination pixels that map outside the source keep their old colour; the column test
        // below does the same within a row.
        if (line < 0) continue;
        const uint32_t* in = pixels + static_cast<ptrdiff_t>(line) * pitch;
        uint32_t* out = to.pixels + static_cast<ptrdiff_t>(y) * to.pitch;
        for (LONG x = left; x < right; ++x) {
            const LONG column = columns[static_cast<size_t>(x - left)];
            if (column >= 0) out[x] = in[column];
        }
    }
    EndPixelWrites(to);
    return TRUE;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                  int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                  DWORD rop) {
    DrawCall call(hdc);
    if (!call.dc) return 0;
    DibSource source;
    // Init comes last so that it runs after both pointers are known to be non-null.
    if (!lpBits || !lpbmi || iUsage != DIB_RGB_COLORS || rop != SRCCOPY || !source.Init(*lpbmi, lpBits)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The result is the number of source rows asked for, not the number drawn: a call that is
    // fully clipped still reports them all, and 0 stands for failure.
    const int rows = SrcHeight < 0 ? -SrcHeight : SrcHeight;
    if (!call.Begin()) return call.answer ? rows : 0;
    if (DestWidth == 0 || DestHeight == 0 || SrcWidth == 0 || SrcHeight == 0) return rows;
    Canvas& to = call.canvas;
    const RECT span = SpanRect(xDest, yDest, DestWidth, DestHeight);
    const LONG left = std::max(span.left, to.clip.left), right = std::min(span.right, to.clip.right);
    const LONG top = std::max(span.top, to.clip.top), bottom = std::min(span.bottom, to.clip.bottom);
    if (left >= right || top >= bottom) return rows;
    // Source rows count from the image's top: a bottom-up DIB's ySrc counts from its bottom row.
    const double sourceTop = source.bottomUp ? static_cast<double>(source.height) - ySrc - SrcHeight : ySrc;
    static std::vector<LONG> columns, lines; // used under the lock, kept from call to call
    MapSpan(left, right, xDest, DestWidth, xSrc, SrcWidth, source.width, columns);
    MapSpan(top, bottom, yDest, DestHeight, sourceTop, SrcHeight, source.height, lines);
    BeginPixelWrites(to);
    for (LONG y = top; y < bottom; ++y) {
        const LONG line = lines[static_cast<size_t>(y - top)];
        if (line < 0) continue;
        const BYTE* in = source.Row(line);
        uint32_t* out = to.pixels + static_cast<ptrdiff_t>(y) * to.pitch;
        for (LONG x = left; x < right; ++x) {
            const LONG column = columns[static_cast<size_t>(x - left)];
            if (column >= 0) out[x] = source.At(in, column);
        }
    }
    EndPixelWrites(to);
    return rows;
}

// Draws through a temporary memory context with the bitmap selected into it, leaving the
// conversion of pixels to StretchDIBits. No lock is held here because StretchDIBits takes it
// itself.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
    BITMAP bm{};
    if (!lpBits || !lpbmi || ColorUse != DIB_RGB_COLORS || GetObjectType(hbm) != OBJ_BITMAP ||
        GetObjectA(hbm, sizeof bm, &bm) != sizeof bm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    const int64_t dibHeight = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    // Limited by the rows offered, the bitmap's height and the rows left in the DIB after start:
    // with 100 DIB rows, start = 90 and cLines = 20, at most 10 are set.
    const int64_t lines = std::min<int64_t>({cLines, bm.bmHeight, std::max<int64_t>(dibHeight - start, 0)});
    if (lines <= 0 || start > static_cast<UINT>(INT32_MAX)) return 0;
    // The rows given describe a DIB of their own: the header with their count, then the colour table.
    const size_t colours = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? size_t{1} << h.biBitCount : 0);
    // Bounds the size of the copy below, which is computed from a count in the caller's header.
    if (colours > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
    std::memcpy(info.data(), lpbmi, info.size());
    auto* part = reinterpret_cast<BITMAPINFO*>(info.data());
    const bool bottomUp = h.biHeight > 0;
    // lpBits begins at row start, not at the DIB's first row, so the header must describe just
    // these rows. The sign is kept because it tells the row order. The edit is made on a copy, as
    // the caller's header is const.
    part->bmiHeader.biHeight = static_cast<LONG>(bottomUp ? lines : -lines);
    part->bmiHeader.biSizeImage = 0;
    // In a bottom-up DIB start counts from the bottom: for a bitmap 50 high, start = 10 and 5
    // lines give top = 35, so rows 35 to 39 are written.
    const auto top = static_cast<int>(bottomUp ? int64_t{bm.bmHeight} - start - lines : int64_t{start});
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ previous = SelectObject(dc, hbm);
    int written = 0;
    if (previous) {
        // Source and destination sizes are equal, so pixels are copied one to one; bitmap columns
        // beyond the DIB's width stay as they were.
        written = StretchDIBits(dc, 0, top, bm.bmWidth, static_cast<int>(lines), 0, 0, bm.bmWidth,
                                static_cast<int>(lines), lpBits, part, DIB_RGB_COLORS, SRCCOPY);
        // The bitmap is taken out of the context before the context is deleted.
        SelectObject(dc, previous);
    }
    DeleteDC(dc);
    return written;
}

HBRUSH CreateDIBPatternBrushPt(const VOID* lpPackedDIB, UINT iUsage) {
    const auto* info = static_cast<const BITMAPINFO*>(lpPackedDIB);
    if (!info || iUsage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // In a packed DIB the pixels follow the header and colour table directly, so the table's
    // length locates them: 8 bits per pixel with biClrUsed = 16 and a 40-byte header puts them at
    // 40 + 16 * 4 = 104.
    const size_t colours =
        h.biBitCount <= 8 ? std::min<size_t>(h.biClrUsed ? h.biClrUsed : size_t{1} << h.biBitCount, 256) : 0;
    DibSource source;
    // The header size is tested first because the pixel address passed to Init is computed from
    // it. The limit of 4096 a side bounds the tile allocated below.
    if (h.biSize < sizeof(BITMAPINFOHEADER) ||
        !source.Init(*info, static_cast<const BYTE*>(lpPackedDIB) + h.biSize + colours * sizeof(RGBQUAD)) ||
        source.width > 4096 || source.height > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    cairo_surface_t* tile = NewBrushTile(source.width, source.height);
    if (!tile) return nullptr;
    // The pixels are converted into the tile now, and the brush is given the tile rather than
    // lpPackedDIB.
    for (LONG y = 0; y < source.height; ++y) {
        const BYTE* in = source.Row(y);
        uint32_t* out = BrushTileRow(tile, y);
        for (LONG x = 0; x < source.width; ++x)
            out[x] = source.At(in, x);
    }
    auto brush = std::make_unique<GdiBrush>();
    brush->style = BS_DIBPATTERNPT;
    FinishBrushTile(*brush, tile);
    return GdiRegister<HBRUSH>(std::move(brush));
}
