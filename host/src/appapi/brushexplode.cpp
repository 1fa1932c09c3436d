// Hatch fills as geometry.
#include "appapi.h"
#include "coredb/regengeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The most hatch lines one line family may draw across an outline.
constexpr double kMaxLines = 10000.0;

// The most pieces, gaps included, the dashes of one explosion may visit; past it the runs are drawn
// solid.
constexpr double kDashBudget = 2000000.0;

// The closed rings of an outline: each run of its path, closed back to its start. A pen-up run that
// comes back to where it left is no ring: the boundary goes through it.
std::vector<hostdb::Path> RingsOf(const GraphicStruct* g) {
    std::vector<hostdb::Path> rings;
    const hostdb::Path path = hostdb::PathOf(g);
    size_t runEnd = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const hostdb::PathPoint& p = path[i];
        if (i > 0 && !p.drawn) {
            const size_t end = hostdb::FillExcursionEnd(path.size(), i, [&](size_t k) { return path[k]; }, runEnd);
            if (end > i) {
                i = end - 1;
                continue;
            }
        }
        if (!p.drawn || rings.empty()) rings.emplace_back();
        rings.back().push_back(p);
    }
    std::erase_if(rings, [](const hostdb::Path& r) { return r.size() < 3; });
    return rings;
}

} // namespace

extern "C" {

GraphicStruct* BrushExplode(GraphicStruct* g, DrawingStruct* d) {
    if (!g) return nullptr;
    if (!d) d = GraphicGetDrawing(g);
    TableStruct* styles = d ? DrawingGetTableEx(d, DRAWING_TABLE_BRUSHSTYLES) : nullptr;
    const LONG style = GraphicGetBrushStyle(g);
    if (!styles || style == 0 || (BrushStyleGetFlags(styles, style) & BRUSH_FLAG_HATCH) != BRUSH_FLAG_HATCH)
        return nullptr;
    const std::vector<hostdb::Path> rings = RingsOf(g);
    hostdb::Path lines;
    double dashBudget = kDashBudget;
    HostPosition pos = 0;
    for (BrushPatternStruct* pattern = BrushStyleGetFirstPattern(styles, style, &pos); pattern;
         pattern = BrushStyleGetNextPattern(styles, style, &pos)) {
        const GraphicRare& rare = hostdb::Rare(g);
        const double scale = rare.brushScale;
        const double spacing = std::fabs(pattern->spacing * scale);
        if (!(spacing > 1e-12) || !std::isfinite(spacing)) continue;
        const double angle = pattern->angle + rare.brushAngle;
        const double dx = std::cos(angle), dy = std::sin(angle); // along the lines
        const double nx = -dy, ny = dx;                          // across them
        const double ox = pattern->originX * scale + rare.brushOriginX,
                     oy = pattern->originY * scale + rare.brushOriginY;
        double lo = INFINITY, hi = -INFINITY;
        for (const hostdb::Path& ring : rings)
            for (const hostdb::PathPoint& p : ring) {
                const double across = (p.x - ox) * nx + (p.y - oy) * ny;
                lo = std::min(lo, across);
                hi = std::max(hi, across);
            }
        if (!(hi >= lo) || (hi - lo) / spacing > kMaxLines) continue;
        for (double k = std::ceil(lo / spacing); k * spacing <= hi; k += 1.0) {
            const double c = k * spacing;
            // Where the line across = c crosses the edges, as distances along the line.
            std::vector<double> hits;
            double z = 0.0;
            for (const hostdb::Path& ring : rings) {
                z = ring.front().z;
                for (size_t i = 0; i < ring.size(); ++i) {
                    const hostdb::PathPoint& a = ring[i];
                    const hostdb::PathPoint& b = ring[(i + 1) % ring.size()];
                    const double ca = (a.x - ox) * nx + (a.y - oy) * ny, cb = (b.x - ox) * nx + (b.y - oy) * ny;
                    if ((ca < c) == (cb < c)) continue; // half-open: a vertex on the line counts once
                    const double t = (c - ca) / (cb - ca);
                    hits.push_back((a.x + (b.x - a.x) * t - ox) * dx + (a.y + (b.y - a.y) * t - oy) * dy);
                }
            }
            std::sort(hits.begin(), hits.end());
            // Each line's dashes start one shift further along than the line before.
            const double phase = k * pattern->shift * scale;
            auto point = [&](double s, bool drawn) {
                return hostdb::PathPoint{ox + nx * c + dx * s, oy + ny * c + dy * s, z, drawn};
            };
            for (size_t i = 0; i + 1 < hits.size(); i += 2) {
                const hostdb::Path run{point(hits[i], false), point(hits[i + 1], true)};
                const hostdb::Path dashed = pattern->dashes.empty()
                                                ? run
                                                : hostdb::DashPath(run, pattern->dashes, scale, hits[i] - phase,
                                                                   &dashBudget);
                lines.insert(lines.end(), dashed.begin(), dashed.end());
            }
        }
    }
    if (lines.empty()) return nullptr;
    GraphicStruct* fill = hostdb::NewPathGraphic(g, lines);
    LONG colour = g->brushColor;
    if (colour == HOST_COLOR_PEN) colour = g->penColor;
    fill->penColor = colour;
    if (g->matrix) GraphicSetMatrix(fill, g->matrix.get(), 0);
    return fill;
}

} // extern "C"
