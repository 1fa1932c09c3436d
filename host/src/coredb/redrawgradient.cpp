// Fills in the redraw that are more than one colour laid down: gradient-fill styles and fills that
// let what lies below show through.
#include "gradientfill.h"
#include "redrawer.h"

namespace hostdb {

bool Redrawer::FillRunsBlended(COLORREF colour, int fillMode, HBRUSH tiles, LONG gradientStyle,
                               const MatrixStruct& frame, int transparency) {
    if (m_points.empty() || m_runs.empty()) return true;
    const int rings = static_cast<int>(m_runs.size());
    if (gradientStyle && m_drawing) {
        void* block = nullptr;
        const int size = BrushStyleGetBitmap(m_drawing->brushStyles, gradientStyle, &block);
        GradientView gradient;
        if (size <= 0 || !ReadGradient(block, size_t(size), &gradient)) return false;
        // The gradient's co-ordinates are the graphic's: its frame as an affine map to pixels.
        double ox, oy, ax, ay, bx, by;
        if (!ToPixel(frame, 0, 0, 0, ox, oy) || !ToPixel(frame, 1, 0, 0, ax, ay) || !ToPixel(frame, 0, 1, 0, bx, by))
            return false;
        const double map[6] = {ax - ox, bx - ox, ox, ay - oy, by - oy, oy};
        return FillGradientRings(m_dc, gradient, m_points.data(), m_runs.data(), rings, map, fillMode, transparency);
    }
    if (colour == static_cast<COLORREF>(HOST_COLOR_NONE) && !tiles) return true;
    return FillRingsMasked(m_dc, m_points.data(), m_runs.data(), rings, fillMode, transparency,
                           [&](HDC scratch, POINT origin, SIZE size) {
                               HBRUSH brush = tiles ? tiles : CreateSolidBrush(colour);
                               if (!brush) return false;
                               const RECT all{0, 0, size.cx, size.cy};
                               FillRect(scratch, &all, brush);
                               if (!tiles) DeleteObject(brush);
                               return true;
                           });
}

} // namespace hostdb
