// Gradient-fill brushes in the redraw: a gradient block read within its size, and polygons filled
// with it (or with a colour through a transparency) through a scratch image masked by the polygons.
#pragma once

#include "coredb.h"
#include "coredb/styles.h"

#include <windows.h>

#include <functional>

namespace hostdb {

// A gradient block checked against its size: the header read, the points within the bytes.
struct GradientView {
    const BYTE* bytes = nullptr;
    GradientBrushHeader header{};
    int count = 0;
    GradientBrushPoint Point(int i) const;
};
// False for a block that is short, of a type outside 0-6, with a negative count or with points (and
// the trailing block its flag promises) beyond `size`.
bool ReadGradient(const void* block, size_t size, GradientView* out);

// Fills the rings (device pixels; rings of fewer than three points are left out) by the fill mode:
// `paint` draws the fill into a scratch context of the rings' box (within the clip) whose pixel
// (0, 0) stands for `origin` of the target; what it drew is mixed with what lies below by
// `transparency` (percent) and lands inside the rings only. False when nothing could be drawn.
using ScratchPainter = std::function<bool(HDC scratch, POINT origin, SIZE size)>;
bool FillRingsMasked(HDC dc, const POINT* points, const INT* rings, int ringCount, int fillMode, int transparency,
                     const ScratchPainter& paint);

// Fills the rings with the gradient: `frame` maps the gradient's co-ordinates to pixels for fit mode
// 2 (six values, as gdpFillGradientBrush takes them). False when the gradient cannot be drawn.
bool FillGradientRings(HDC dc, const GradientView& gradient, const POINT* points, const INT* rings, int ringCount,
                       const double* frame, int fillMode, int transparency);

} // namespace hostdb
