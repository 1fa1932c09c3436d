// The image a memory device context draws on, its exchange with the bitmap's rows, and the rasterising
// of lines, outlines and fills.
#include "gdicanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gx::detail {

namespace {

// Coordinates up to this size go to cairo as they are; its fixed-point numbers reach 2^23. Geometry
// farther out is clipped to a box around the image first.
constexpr double kCairoSafe = 1 << 21;

BYTE* BitmapRow(GdiBitmap& bitmap, LONG y) {
    const LONG row = bitmap.dib ? bitmap.height - 1 - y : y;
    return bitmap.bits.get() + static_cast<size_t>(row) * static_cast<size_t>(bitmap.stride);
}

uint32_t* ImageRow(cairo_surface_t* surface, LONG y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                       static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
}

// The rows (blue, green, red[, unused]) into the image.
void LoadImage(GdiBitmap& bitmap) {
    cairo_surface_flush(bitmap.surface);
    const int bytes = bitmap.bitsPixel / 8;
    for (LONG y = 0; y < bitmap.height; ++y) {
        const BYTE* in = BitmapRow(bitmap, y);
        uint32_t* out = ImageRow(bitmap.surface, y);
        for (LONG x = 0; x < bitmap.width; ++x, in += bytes)
            out[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
    }
    cairo_surface_mark_dirty(bitmap.surface);
}

// The image into the rows.
void StoreImage(GdiBitmap& bitmap) {
    cairo_surface_flush(bitmap.surface);
    const int bytes = bitmap.bitsPixel / 8;
    for (LONG y = 0; y < bitmap.height; ++y) {
        const uint32_t* in = ImageRow(bitmap.surface, y);
        BYTE* out = BitmapRow(bitmap, y);
        for (LONG x = 0; x < bitmap.width; ++x, out += bytes) {
            const uint32_t p = in[x];
            out[0] = static_cast<BYTE>(p);
            out[1] = static_cast<BYTE>(p >> 8);
            out[2] = static_cast<BYTE>(p >> 16);
            if (bytes == 4) out[3] = 0;
        }
    }
}

void ReleaseImage(GdiBitmap& bitmap) {
    if (bitmap.cr) cairo_destroy(bitmap.cr);
    if (bitmap.surface) cairo_surface_destroy(bitmap.surface);
    bitmap.image.reset();
    bitmap.cr = nullptr;
    bitmap.surface = nullptr;
    bitmap.dirty = bitmap.stale = false;
    bitmap.clipVersion = 0;
}

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// ---- cosmetic lines ----

// Where a cosmetic pen's dash pattern stands, in pixels; no pattern: always on.
struct DashCursor {
    explicit DashCursor(const std::vector<double>& dashes) : pattern(dashes) {
        for (double d : pattern)
            period += static_cast<int64_t>(d);
        if (period > 0) {
            left = static_cast<int64_t>(pattern[0]);
            if (left == 0) Next();
        }
    }
    bool Dashed() const { return period > 0; }
    bool On() const { return period == 0 || index % 2 == 0; }
    void Next() {
        do {
            index = (index + 1) % pattern.size();
            left = static_cast<int64_t>(pattern[index]);
        } while (left == 0);
    }
    void Step() {
        if (period > 0 && --left == 0) Next();
    }
    void Skip(int64_t steps) {
        if (period == 0) return;
        steps %= period;
        while (steps >= left) {
            steps -= left;
            Next();
        }
        left -= steps;
    }

    const std::vector<double>& pattern; // on, off ...: an even count, a positive sum
    int64_t period = 0;
    size_t index = 0;
    int64_t left = 0;
};

// One pixel per step along the longer axis, from a up to but not including b; the pixel across is the
// nearest to the line (halves rounding up). Only the steps inside the clip are walked.
void CosmeticLine(Canvas& canvas, POINT a, POINT b, uint32_t ink, uint32_t ground, bool opaque,
                  DashCursor& dash, int rop2) {
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int64_t steps = xMajor ? adx : ady;  // M
    const int64_t across = xMajor ? ady : adx; // m
    if (steps == 0) return;
    const int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1, minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const RECT& c = canvas.clip;
    const int64_t majorLo = xMajor ? c.left : c.top, majorHi = (xMajor ? c.right : c.bottom) - 1;
    const int64_t minorLo = xMajor ? c.top : c.left, minorHi = (xMajor ? c.bottom : c.right) - 1;

    // Steps whose major coordinate lies in the clip.
    int64_t first = majorStep > 0 ? majorLo - major0 : major0 - majorHi;
    int64_t last = majorStep > 0 ? majorHi - major0 : major0 - majorLo;
    // Steps whose minor coordinate may lie in it (one step of slack each way; checked per pixel).
    if (across == 0) {
        if (minor0 < minorLo || minor0 > minorHi) first = last + 1;
    } else {
        const int64_t qLo = minorStep > 0 ? minorLo - minor0 : minor0 - minorHi;
        const int64_t qHi = minorStep > 0 ? minorHi - minor0 : minor0 - minorLo;
        const double ratio = static_cast<double>(steps) / static_cast<double>(across);
        auto toStep = [](double v) { return static_cast<int64_t>(std::clamp(v, -0x1p62, 0x1p62)); };
        first = std::max(first, toStep(std::floor((static_cast<double>(qLo) - 1) * ratio)));
        last = std::min(last, toStep(std::ceil((static_cast<double>(qHi) + 1) * ratio)));
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, steps - 1);
    if (first > last || canvas.ClipEmpty()) {
        dash.Skip(steps);
        return;
    }
    dash.Skip(first);
    // q = floor((2 i m + M) / 2M), carried from step to step.
    const __int128 start = static_cast<__int128>(2) * first * across + steps;
    int64_t q = static_cast<int64_t>(start / (2 * steps));
    int64_t r = static_cast<int64_t>(start % (2 * steps));
    for (int64_t i = first; i <= last; ++i) {
        const int64_t minor = minor0 + minorStep * q;
        if (minor >= minorLo && minor <= minorHi && (dash.On() || opaque)) {
            const int64_t major = major0 + majorStep * i;
            const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
            uint32_t& pixel = canvas.pixels[y * canvas.pitch + x];
            const uint32_t source = dash.On() ? ink : ground;
            pixel = MixPixel(pixel, source, rop2);
        }
        dash.Step();
        r += 2 * across;
        if (r >= 2 * steps) {
            r -= 2 * steps;
            ++q;
        }
    }
    dash.Skip(steps - 1 - last);
}

// ---- geometric strokes ----

bool CairoSafe(const POINT& p) {
    return std::fabs(static_cast<double>(p.x)) <= kCairoSafe &&
           std::fabs(static_cast<double>(p.y)) <= kCairoSafe;
}

// The part of the segment from a to b inside [x0, x1] x [y0, y1] as parameters t0 <= t1; false when
// none of it is.
bool ClipSegment(double ax, double ay, double bx, double by, double x0, double y0, double x1, double y1,
                 double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double d[2] = {bx - ax, by - ay};
    const double lo[2] = {x0 - ax, y0 - ay}, hi[2] = {x1 - ax, y1 - ay};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (lo[k] > 0 || hi[k] < 0) return false;
            continue;
        }
        double ta = lo[k] / d[k], tb = hi[k] / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

using Run = std::vector<std::pair<double, double>>;

// Calls `dash` with the points of each dash of a run of lines, the pattern starting `offset` along
// the run; a dash of no length is one point.
template <class F>
void ForEachDash(const std::vector<double>& dashes, const Run& run, bool closed, double offset, F&& dash) {
    double period = 0;
    for (double d : dashes)
        period += d;
    size_t index = 0;
    double left = std::fmod(offset, period);
    while (left >= dashes[index]) {
        left -= dashes[index];
        index = (index + 1) % dashes.size();
    }
    left = dashes[index] - left;
    bool on = index % 2 == 0;
    static Run points; // used under the lock, kept from call to call
    points.clear();
    if (on) points.push_back(run[0]);
    const size_t lines = closed ? run.size() : run.size() - 1;
    for (size_t i = 0; i < lines; ++i) {
        const auto [ax, ay] = run[i];
        const auto [bx, by] = run[(i + 1) % run.size()];
        const double length = std::hypot(bx - ax, by - ay);
        double done = 0;
        while (length - done > left) {
            done += left;
            const double t = done / length;
            points.emplace_back(ax + t * (bx - ax), ay + t * (by - ay));
            if (on) dash(points);
            points.clear();
            if (!on) points.emplace_back(ax + t * (bx - ax), ay + t * (by - ay));
            on = !on;
            index = (index + 1) % dashes.size();
            left = dashes[index];
        }
        left -= length - done;
        if (on) points.emplace_back(bx, by);
    }
    if (on) dash(points);
}

void AddPathPoints(cairo_t* cr, const Run& points) {
    cairo_move_to(cr, points[0].first, points[0].second);
    for (const auto& [x, y] : points)
        cairo_line_to(cr, x, y); // a dash of no length stays a dot
}

// Strokes a run of lines with the pen, its dash pattern starting `offset` along the run. A dash that
// cannot reach the centre of a pixel in the clip is left out: besides the work saved, cairo marks a
// pixel at the edge of the clip for such a dash when it shares a stroke with others.
void StrokeRun(Canvas& canvas, const GdiPen& pen, const Run& run, bool closed, double offset) {
    cairo_t* cr = canvas.cr;
    cairo_new_path(cr);
    if (pen.dashes.empty()) {
        AddPathPoints(cr, run);
        if (closed) cairo_close_path(cr);
        cairo_stroke(cr);
        return;
    }
    // How far from its points a dash's pixels can lie: half the width, a square end's corner, a miter.
    const double width = cairo_get_line_width(cr);
    const double end = pen.endCap == PS_ENDCAP_SQUARE ? width * 0.7072 : width / 2;
    const double miter = pen.join == PS_JOIN_MITER ? width * 5 : end;
    const RECT& c = canvas.clip;
    ForEachDash(pen.dashes, run, closed, offset, [&](const Run& points) {
        double left = points[0].first, right = left, top = points[0].second, bottom = top;
        for (const auto& [x, y] : points) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        const double reach = points.size() > 2 ? std::max(end, miter) : end;
        if (right + reach < c.left + 0.5 || bottom + reach < c.top + 0.5 || left - reach > c.right - 0.5 ||
            top - reach > c.bottom - 0.5)
            return;
        AddPathPoints(cr, points);
    });
    cairo_stroke(cr);
}

void GeometricStroke(Canvas& canvas, const GdiPen& pen, const POINT* points, size_t count, bool closed) {
    cairo_t* cr = canvas.cr;
    const double width = std::clamp(pen.width, 1.0, 65536.0);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, pen.endCap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                           : pen.endCap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, pen.join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                            : pen.join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                        : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 10);
    cairo_set_dash(cr, nullptr, 0, 0);
    SetSourceColor(cr, pen.color);
    // Lines run through the centres of their pixels. Only what lies in a box around the image is
    // stroked, wide enough that no cap or join from outside it reaches in: lines far out cost nothing,
    // dashes included, and cairo's fixed-point numbers never overflow.
    auto at = [](const POINT& p) { return std::pair{p.x + 0.5, p.y + 0.5}; };
    const double margin = 6 * width + 2; // beyond a miter of limit 10
    const double x0 = -margin, y0 = -margin, x1 = canvas.width + margin, y1 = canvas.height + margin;
    auto inside = [&](const POINT& p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
    static Run run; // used under the lock, kept from call to call
    run.clear();
    if (std::all_of(points, points + count, inside)) {
        for (size_t i = 0; i < count; ++i)
            run.push_back(at(points[i]));
        StrokeRun(canvas, pen, run, closed, 0);
        return;
    }
    // Runs of lines within the box, each clipped where it leaves or enters, with the dash pattern where
    // the run starts. A closed outline starts at a point outside, so that every corner inside keeps
    // its join.
    const size_t lines = closed ? count : count - 1;
    size_t first = 0;
    double along = 0; // from points[0] to points[first]
    if (closed) {
        while (inside(points[first]))
            ++first;
        for (size_t i = 0; i < first; ++i) {
            auto [ax, ay] = at(points[i]);
            auto [bx, by] = at(points[i + 1]);
            along += std::hypot(bx - ax, by - ay);
        }
    }
    double runOffset = 0;
    for (size_t k = 0; k < lines; ++k) {
        const size_t i = (first + k) % count;
        if (i == 0) along = 0;
        auto [ax, ay] = at(points[i]);
        auto [bx, by] = at(points[(i + 1) % count]);
        const double length = std::hypot(bx - ax, by - ay);
        double t0, t1;
        if (ClipSegment(ax, ay, bx, by, x0, y0, x1, y1, t0, t1)) {
            if (run.empty() || t0 > 0) {
                if (!run.empty()) StrokeRun(canvas, pen, run, false, runOffset);
                run.clear();
                run.emplace_back(ax + t0 * (bx - ax), ay + t0 * (by - ay));
                runOffset = along + t0 * length;
            }
            run.emplace_back(ax + t1 * (bx - ax), ay + t1 * (by - ay));
            if (t1 < 1) {
                StrokeRun(canvas, pen, run, false, runOffset);
                run.clear();
            }
        } else if (!run.empty()) {
            StrokeRun(canvas, pen, run, false, runOffset);
            run.clear();
        }
        along += length;
    }
    if (!run.empty()) StrokeRun(canvas, pen, run, false, runOffset);
}

// ---- fills ----

using Ring = Run;

// Sutherland-Hodgman against one side of the box: the edges it adds lie on that side, outside the
// image, so winding numbers inside are kept.
Ring ClipRing(const Ring& ring, int axis, double bound, bool keepBelow) {
    Ring out;
    auto inside = [&](const std::pair<double, double>& p) {
        const double v = axis == 0 ? p.first : p.second;
        return keepBelow ? v <= bound : v >= bound;
    };
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        if (ia != ib) {
            const double va = axis == 0 ? a.first : a.second, vb = axis == 0 ? b.first : b.second;
            const double t = (bound - va) / (vb - va);
            out.emplace_back(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
        }
    }
    return out;
}

} // namespace

void AddPolygonPath(Canvas& canvas, const POINT* points, size_t count) {
    cairo_t* cr = canvas.cr;
    if (std::all_of(points, points + count, CairoSafe)) {
        cairo_move_to(cr, points[0].x, points[0].y);
        for (size_t i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].x, points[i].y);
        cairo_close_path(cr);
        return;
    }
    Ring ring;
    ring.reserve(count);
    for (size_t i = 0; i < count; ++i)
        ring.emplace_back(points[i].x, points[i].y);
    ring = ClipRing(ring, 0, -2, false);
    ring = ClipRing(ring, 0, canvas.width + 2.0, true);
    ring = ClipRing(ring, 1, -2, false);
    ring = ClipRing(ring, 1, canvas.height + 2.0, true);
    if (ring.empty()) return;
    cairo_move_to(cr, ring[0].first, ring[0].second);
    for (size_t i = 1; i < ring.size(); ++i)
        cairo_line_to(cr, ring[i].first, ring[i].second);
    cairo_close_path(cr);
}

namespace {

// A hatch: its lines in the brush's colour on a transparent ground, repeated every 8 pixels from the
// device's origin.
cairo_pattern_t* HatchPattern(GdiBrush& brush) {
    if (brush.pattern) return brush.pattern;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    const uint32_t ink = PixelOf(brush.color);
    for (int y = 0; y < 8; ++y) {
        uint32_t* row = ImageRow(tile, y);
        for (int x = 0; x < 8; ++x) {
            const bool horizontal = y == 0, vertical = x == 0, forward = x == y, backward = x + y == 7;
            bool on = false;
            switch (brush.hatch) {
            case HS_HORIZONTAL:
                on = horizontal;
                break;
            case HS_VERTICAL:
                on = vertical;
                break;
            case HS_FDIAGONAL:
                on = forward;
                break;
            case HS_BDIAGONAL:
                on = backward;
                break;
            case HS_CROSS:
                on = horizontal || vertical;
                break;
            default:
                on = forward || backward;
                break;
            }
            row[x] = on ? ink : 0;
        }
    }
    cairo_surface_mark_dirty(tile);
    brush.pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(brush.pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(brush.pattern, CAIRO_FILTER_NEAREST);
    return brush.pattern;
}

} // namespace

GdiBitmap::~GdiBitmap() {
    ReleaseImage(*this);
}

GdiBrush::~GdiBrush() {
    if (pattern) cairo_pattern_destroy(pattern);
}

void FlushBitmapImage(GdiBitmap& bitmap, bool release) {
    if (!bitmap.surface) return;
    if (bitmap.dirty) StoreImage(bitmap);
    bitmap.dirty = false;
    bitmap.stale = true; // the rows are out: read them in again before drawing on
    if (release) ReleaseImage(bitmap);
}

CanvasState BeginCanvas(GdiDc& dc, Canvas& canvas, bool writing) {
    GdiBitmap* bitmap = nullptr;
    POINT origin{0, 0}; // where the context's (0, 0) lies on the image
    if (dc.kind == GdiDc::Kind::Memory) {
        bitmap = dc.state.bitmap;
    } else if (dc.kind == GdiDc::Kind::Window && dc.top) {
        bitmap = WindowSurface(dc.top);
        origin = dc.origin;
    }
    if (!bitmap || bitmap->stock || !bitmap->Drawable()) return CanvasState::NoPixels;
    if (!bitmap->surface) {
        // The surface's pixels are the bitmap's own memory (large images mapped with huge pages).
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, bitmap->width);
        if (stride <= 0 ||
            !bitmap->image.Allocate(static_cast<size_t>(stride) * static_cast<size_t>(bitmap->height))) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return CanvasState::Failed;
        }
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            bitmap->image.get(), CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height, stride);
        cairo_t* cr = cairo_create(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
            cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            bitmap->image.reset();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return CanvasState::Failed;
        }
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        bitmap->surface = surface;
        bitmap->cr = cr;
        bitmap->stale = true;
        bitmap->clipVersion = 0;
    }
    if (bitmap->stale) {
        LoadImage(*bitmap);
        bitmap->stale = false;
    }
    canvas.bitmap = bitmap;
    canvas.cr = bitmap->cr;
    canvas.pitch = cairo_image_surface_get_stride(bitmap->surface) / 4;
    // The context's coordinates: a window's client origin sits at `origin` on its top-level surface.
    canvas.pixels = ImageRow(bitmap->surface, 0) + static_cast<ptrdiff_t>(origin.y) * canvas.pitch + origin.x;
    canvas.width = bitmap->width - origin.x;
    canvas.height = bitmap->height - origin.y;
    canvas.clip = RECT{-origin.x, -origin.y, canvas.width, canvas.height};
    if (dc.kind == GdiDc::Kind::Window) canvas.clip = Intersect(canvas.clip, dc.visible);
    if (dc.state.clipped) canvas.clip = Intersect(canvas.clip, dc.state.clip);
    if (bitmap->clipVersion != dc.clipVersion) {
        cairo_identity_matrix(canvas.cr);
        cairo_translate(canvas.cr, origin.x, origin.y);
        cairo_reset_clip(canvas.cr);
        cairo_new_path(canvas.cr);
        cairo_rectangle(canvas.cr, canvas.clip.left, canvas.clip.top,
                        std::max<LONG>(0, canvas.clip.right - canvas.clip.left),
                        std::max<LONG>(0, canvas.clip.bottom - canvas.clip.top));
        cairo_clip(canvas.cr);
        bitmap->clipVersion = dc.clipVersion;
    }
    if (writing) bitmap->dirty = true;
    return CanvasState::Ready;
}

void BeginPixelWrites(Canvas& canvas) {
    cairo_surface_flush(canvas.bitmap->surface);
}

void EndPixelWrites(Canvas& canvas) {
    cairo_surface_mark_dirty(canvas.bitmap->surface);
}

void SetSourceColor(cairo_t* cr, COLORREF color) {
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

void FillPixels(Canvas& canvas, RECT rect, uint32_t pixel) {
    rect = Intersect(rect, canvas.clip);
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    BeginPixelWrites(canvas);
    for (LONG y = rect.top; y < rect.bottom; ++y)
        std::fill(canvas.pixels + y * canvas.pitch + rect.left, canvas.pixels + y * canvas.pitch + rect.right,
                  pixel);
    EndPixelWrites(canvas);
}

void StrokePoints(Canvas& canvas, const DcState& state, const POINT* points, size_t count, bool closed) {
    const GdiPen* pen = state.pen;
    if (!pen || pen->style == PS_NULL || count < 2) return;
    if (pen->geometric) {
        GeometricStroke(canvas, *pen, points, count, closed);
        return;
    }
    DashCursor dash(pen->dashes);
    const uint32_t ink = PixelOf(pen->color), ground = PixelOf(state.bkColor);
    const bool opaque = dash.Dashed() && state.bkMode == OPAQUE;
    const int rop2 = state.rop2;
    BeginPixelWrites(canvas);
    for (size_t i = 0; i + 1 < count; ++i)
        CosmeticLine(canvas, points[i], points[i + 1], ink, ground, opaque, dash, rop2);
    if (closed) CosmeticLine(canvas, points[count - 1], points[0], ink, ground, opaque, dash, rop2);
    EndPixelWrites(canvas);
}

void FillPolygons(Canvas& canvas, const DcState& state, const POINT* points, const INT* sizes, size_t rings) {
    GdiBrush* brush = state.brush;
    if (!brush || brush->style == BS_NULL) return;
    cairo_new_path(canvas.cr);
    size_t offset = 0;
    for (size_t r = 0; r < rings; ++r) {
        AddPolygonPath(canvas, points + offset, static_cast<size_t>(sizes[r]));
        offset += static_cast<size_t>(sizes[r]);
    }
    cairo_set_fill_rule(canvas.cr,
                        state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    FillPathWithBrush(canvas, state, brush);
}

void FillPathWithBrush(Canvas& canvas, const DcState& state, GdiBrush* brush) {
    cairo_t* cr = canvas.cr;
    if (!brush || brush->style == BS_NULL) {
        cairo_new_path(cr);
        return;
    }
    if (brush->style == BS_SOLID && (state.rop2 == R2_XORPEN || state.rop2 == R2_NOTXORPEN)) {
        MixFillPath(canvas, PixelOf(brush->color), state.rop2);
        return;
    }
    if (brush->style == BS_HATCHED) {
        if (state.bkMode == OPAQUE) {
            SetSourceColor(cr, state.bkColor);
            cairo_fill_preserve(cr);
        }
        cairo_set_source(cr, HatchPattern(*brush));
    } else if ((brush->style == BS_DIBPATTERNPT || brush->style == BS_PATTERN) && brush->pattern) {
        cairo_set_source(cr, brush->pattern);
    } else if (brush->style == BS_PATTERN && !brush->mono.empty()) {
        cairo_pattern_t* tile = MonoPatternTile(*brush, state);
        cairo_set_source(cr, tile);
        cairo_fill(cr);
        cairo_pattern_destroy(tile);
        return;
    } else {
        SetSourceColor(cr, brush->color);
    }
    cairo_fill(cr);
}

uint32_t MixPixel(uint32_t pixel, uint32_t ink, int rop2) {
    switch (rop2) {
    case R2_XORPEN: // the pixel xor the pen: a second pass restores the pixel
        return 0xFF000000u | ((pixel ^ ink) & 0xFFFFFFu);
    case R2_NOTXORPEN: // the inverse of that, restored the same way
        return 0xFF000000u | (~(pixel ^ ink) & 0xFFFFFFu);
    default:
        return ink;
    }
}

void MixFillPath(Canvas& canvas, uint32_t ink, int rop2) {
    cairo_t* cr = canvas.cr;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    RECT box{static_cast<LONG>(std::max<double>(std::floor(x1), canvas.clip.left)),
             static_cast<LONG>(std::max<double>(std::floor(y1), canvas.clip.top)),
             static_cast<LONG>(std::min<double>(std::ceil(x2), canvas.clip.right)),
             static_cast<LONG>(std::min<double>(std::ceil(y2), canvas.clip.bottom))};
    if (box.left >= box.right || box.top >= box.bottom) {
        cairo_new_path(cr);
        return;
    }
    // The path's pixels (by the same rules as a fill) as a mask, then each mixed once.
    const int w = box.right - box.left, h = box.bottom - box.top;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
    cairo_translate(m, -box.left, -box.top);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_append_path(m, path);
    cairo_path_destroy(path);
    cairo_fill(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    const unsigned char* bits = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    BeginPixelWrites(canvas);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (bits[y * stride + x] >= 128) {
                uint32_t& pixel = canvas.pixels[(box.top + y) * canvas.pitch + box.left + x];
                pixel = MixPixel(pixel, ink, rop2);
            }
    EndPixelWrites(canvas);
    cairo_surface_destroy(mask);
    cairo_new_path(cr);
}

} // namespace gx::detail
