// GradientFill: rectangles shaded from one edge to the other and triangles shaded between their
// corners, written pixel by pixel within the clip (pixel centres inside a shape are its pixels).
#include "gdicanvas.h"

#include <algorithm>
#include <cmath>

using namespace gx::detail;

namespace {

struct Channels {
    double r, g, b;
};

Channels ChannelsOf(const TRIVERTEX& v) {
    return {double(v.Red >> 8), double(v.Green >> 8), double(v.Blue >> 8)};
}

uint32_t PixelFrom(double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A rectangle from corner a to corner b (either order), shaded along x (horizontal) or y.
void ShadeRect(Canvas& canvas, const TRIVERTEX& a, const TRIVERTEX& b, bool horizontal) {
    const TRIVERTEX& lo = horizontal ? (a.x <= b.x ? a : b) : (a.y <= b.y ? a : b);
    const TRIVERTEX& hi = &lo == &a ? b : a;
    const RECT shape{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    const RECT r{std::max(shape.left, canvas.clip.left), std::max(shape.top, canvas.clip.top),
                 std::min(shape.right, canvas.clip.right), std::min(shape.bottom, canvas.clip.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    const Channels c0 = ChannelsOf(lo), c1 = ChannelsOf(hi);
    const double span = horizontal ? double(shape.right) - shape.left : double(shape.bottom) - shape.top;
    auto at = [&](LONG p) {
        const double t = span > 0 ? (p - (horizontal ? shape.left : shape.top)) / span : 0.0;
        return PixelFrom(c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t, c0.b + (c1.b - c0.b) * t);
    };
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint32_t* row = canvas.pixels + y * canvas.pitch;
        if (horizontal) {
            for (LONG x = r.left; x < r.right; ++x)
                row[x] = at(x);
        } else {
            std::fill(row + r.left, row + r.right, at(y));
        }
    }
}

// A triangle: each channel is the plane through the corners' values, read at the pixel's centre.
void ShadeTriangle(Canvas& canvas, const TRIVERTEX& v0, const TRIVERTEX& v1, const TRIVERTEX& v2) {
    const double x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0.0) return;
    const Channels c0 = ChannelsOf(v0), c1 = ChannelsOf(v1), c2 = ChannelsOf(v2);
    // value(x, y) = c0 + gx (x - x0) + gy (y - y0) for each channel.
    auto gradient = [&](double a0, double a1, double a2, double& gx, double& gy) {
        gx = ((a1 - a0) * (y2 - y0) - (a2 - a0) * (y1 - y0)) / area;
        gy = ((a2 - a0) * (x1 - x0) - (a1 - a0) * (x2 - x0)) / area;
    };
    double rx, ry, gxx, gxy, bx, by;
    gradient(c0.r, c1.r, c2.r, rx, ry);
    gradient(c0.g, c1.g, c2.g, gxx, gxy);
    gradient(c0.b, c1.b, c2.b, bx, by);
    const double top = std::min({y0, y1, y2}), bottom = std::max({y0, y1, y2});
    const LONG rowFirst = LONG(std::max<double>(std::ceil(top - 0.5), canvas.clip.top));
    const LONG rowEnd = LONG(std::min<double>(std::ceil(bottom - 0.5), canvas.clip.bottom));
    const double xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    for (LONG y = rowFirst; y < rowEnd; ++y) {
        const double cy = y + 0.5;
        double left = HUGE_VAL, right = -HUGE_VAL;
        for (int e = 0; e < 3; ++e) {
            const double ax = xs[e], ay = ys[e], bx2 = xs[(e + 1) % 3], by2 = ys[(e + 1) % 3];
            if ((ay <= cy && by2 > cy) || (by2 <= cy && ay > cy)) {
                const double x = ax + (cy - ay) * (bx2 - ax) / (by2 - ay);
                left = std::min(left, x), right = std::max(right, x);
            }
        }
        if (!(left < right)) continue;
        const LONG first = LONG(std::max<double>(std::ceil(left - 0.5), canvas.clip.left));
        const LONG end = LONG(std::min<double>(std::ceil(right - 0.5), canvas.clip.right));
        if (first >= end) continue;
        uint32_t* row = canvas.pixels + y * canvas.pitch;
        const double dy = cy - y0, dx = first + 0.5 - x0;
        double r = c0.r + rx * dx + ry * dy, g = c0.g + gxx * dx + gxy * dy, b = c0.b + bx * dx + by * dy;
        for (LONG x = first; x < end; ++x) {
            row[x] = PixelFrom(r, g, b);
            r += rx, g += gxx, b += bx;
        }
    }
}

} // namespace

BOOL GradientFill(HDC hdc, const TRIVERTEX* pVertex, ULONG nVertex, const VOID* pMesh, ULONG nMesh, ULONG ulMode) {
    std::lock_guard lock(GdiMutex());
    GdiDc* dc = DcLookup(hdc);
    if (!dc) return FALSE;
    if (ulMode > GRADIENT_FILL_TRIANGLE || (nMesh && (!pMesh || !pVertex))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every index is checked before anything is drawn.
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
        const auto* t = static_cast<const GRADIENT_TRIANGLE*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i)
            if (t[i].Vertex1 >= nVertex || t[i].Vertex2 >= nVertex || t[i].Vertex3 >= nVertex) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
    } else {
        const auto* r = static_cast<const GRADIENT_RECT*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i)
            if (r[i].UpperLeft >= nVertex || r[i].LowerRight >= nVertex) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
    }
    Canvas canvas;
    const CanvasState state = BeginCanvas(*dc, canvas);
    if (state != CanvasState::Ready) return state == CanvasState::NoPixels;
    if (canvas.ClipEmpty() || nMesh == 0) return TRUE;
    BeginPixelWrites(canvas);
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
        const auto* t = static_cast<const GRADIENT_TRIANGLE*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i)
            ShadeTriangle(canvas, pVertex[t[i].Vertex1], pVertex[t[i].Vertex2], pVertex[t[i].Vertex3]);
    } else {
        const auto* r = static_cast<const GRADIENT_RECT*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i)
            ShadeRect(canvas, pVertex[r[i].UpperLeft], pVertex[r[i].LowerRight], ulMode == GRADIENT_FILL_RECT_H);
    }
    EndPixelWrites(canvas);
    return TRUE;
}
