// The brush scale of a hatch style's preview.
#include "appapi.h"

#include <algorithm>
#include <cmath>

namespace {

// How many times the widest line spacing shows across the preview.
constexpr double kSpacingsAcross = 8.0;

} // namespace

extern "C" double GetHatchPreviewScale(TableStruct* table, LONG style, GraphicStruct* outline, const RECT* rect) {
    if (!table || !rect || (BrushStyleGetFlags(table, style) & BRUSH_FLAG_KIND_MASK) != BRUSH_FLAG_HATCH) return 1.0;
    const double width = double(rect->right) - rect->left, height = double(rect->bottom) - rect->top;
    if (!(width > 0) || !(height > 0)) return 1.0;
    double spacing = 0.0;
    HostPosition pos = 0;
    for (BrushPatternStruct* p = BrushStyleGetFirstPattern(table, style, &pos); p;
         p = BrushStyleGetNextPattern(table, style, &pos)) {
        double s = 0.0;
        BrushPatternGetData(p, nullptr, nullptr, nullptr, nullptr, &s);
        if (std::isfinite(s)) spacing = std::max(spacing, std::fabs(s));
    }
    if (!(spacing > 0)) return 1.0;
    // Units per pixel when the outline's extents are fitted into the rectangle.
    double unitsPerPixel = 1.0;
    if (outline) {
        const ExtentsStruct* e = GraphicGetExtents(outline, nullptr, nullptr, 1, 0, 0, 0); // borrowed
        if (ExtentsValid(e)) {
            const double w = ExtentsGetX2(e) - ExtentsGetX1(e), h = ExtentsGetY2(e) - ExtentsGetY1(e);
            if (std::isfinite(w) && std::isfinite(h) && (w > 0 || h > 0))
                unitsPerPixel = std::max(w / width, h / height);
        }
    }
    const double scale = std::min(width, height) * unitsPerPixel / (kSpacingsAcross * spacing);
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}
