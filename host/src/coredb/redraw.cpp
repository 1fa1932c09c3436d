// The redraw: a viewport's space drawn on its device context through GDI calls.
#include "redrawer.h"
#include "regengeometry.h"

#include "appapi.h"
#include "modeler3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Pixel coordinates beyond this reach are clipped in doubles before they become GDI integers.
constexpr double kPixelReach = double(1 << 24);
// An arc's chords stray at most this many pixels from it; at most this many chords per arc.
constexpr double kArcTolerance = 0.25;
constexpr int kArcMaxChords = 4096;
// GDI objects kept for one walk before the cache is emptied.
constexpr size_t kMaxCachedObjects = 256;
// A line is at most this share of the rectangle's diagonal wide, and at least this many pixels may be.
constexpr double kWidestShare = 1.0 / 500;
constexpr int kWidestLeast = 4;
// The side of a point's dot in pixels; the most points a curve is drawn with.
constexpr int kPointSide = 3;
constexpr int kCurveMostPoints = 1 << 16;
// The direction light comes from in view coordinates (x right, y up, z to the viewer): above, to the
// right and in front, so that faces turned different ways get different shades.
constexpr double kLight[3] = {0.29320, 0.46074, 0.83771};

// Keeps the low 24 bits, the red, green and blue bytes of a COLORREF. The top byte is dropped so
// that comparisons with the masked m_background work on equal terms.
COLORREF AsColour(LONG value) {
    return static_cast<COLORREF>(value) & 0xFFFFFF;
}

// Width codes are small negative numbers stored in a double, so they are matched within a
// tolerance rather than by equality.
bool IsCode(double width, double code) {
    return std::fabs(width - code) < 1e-9;
}

// Clips the segment to the box [lo, hi]^2 (Liang-Barsky); false when nothing is left. A clipped end
// lies on the box's side and its other coordinate follows from the slope, which keeps it exact for a
// line along an axis however far its ends lie.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double lo, double hi) {
    // The part of the segment still inside runs from t0 to t1, as shares of its length. side0 and
    // side1 remember which of the four sides cut each end; -1 means that the end was not cut and
    // keeps its own coordinates.
    double t0 = 0.0, t1 = 1.0;
    int side0 = -1, side1 = -1;
    const double dx = x1 - x0, dy = y1 - y0;
    // Also turns away ends that are infinite or NaN, and ends so far apart that their difference
    // overflows. Past this point the divisions below work on finite lengths.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - lo, hi - x0, y0 - lo, hi - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly beyond it, and gone, or the
        // side does not limit it. Skipping on also avoids a division by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        // Example for the box [0, 8]: from (-10, 5) to (10, 5), dx is 20. The low x side gives -10
        // / -20, so t0 = 0.5; the high x side gives 18 / 20, so t1 = 0.9. The clipped ends are (0,
        // 5) and (8, 5).
        const double r = q[i] / p[i];
        if (p[i] < 0.0 && r > t0)
            t0 = r, side0 = i;
        else if (p[i] > 0.0 && r < t1)
            t1 = r, side1 = i;
        // The segment leaves the box before it enters it, so it passes by a corner without
        // touching the inside.
        if (t0 > t1) return false;
    }
    const double sides[4] = {lo, hi, lo, hi};
    // Works from the unclipped x0 and y0, which is why the results go to ax to by first and are
    // copied back only after both ends are done. The clamp takes off what rounding in the slope
    // may add beyond the box.
    auto onSide = [&](int side, double& x, double& y) {
        if (side < 2) {
            x = sides[side];
            y = y0 + (x - x0) * (dy / dx);
        } else {
            y = sides[side];
            x = x0 + (y - y0) * (dx / dy);
        }
        x = std::clamp(x, lo, hi);
        y = std::clamp(y, lo, hi);
    };
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (side0 >= 0) onSide(side0, ax, ay);
    if (side1 >= 0) onSide(side1, bx, by);
    x0 = ax, y0 = ay, x1 = bx, y1 = by;
    return true;
}

// The shade of a facet of a colour lit at `lit` (the cosine of its normal to the light): a dark colour
// is first lifted toward white, so that black faces, too, show their slopes.
COLORREF Shade(COLORREF colour, double lit) {
    // The lift fades out as the brightest channel nears 128. Black has top 0 and lift 0.75, so
    // each channel starts from 191.25: it becomes 191 in full light and 48 facing away. A colour
    // with a channel of 128 or more is only dimmed, to a quarter at the least.
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const int top = std::max({r, g, b});
    const double lift = top < 128 ? 0.75 * (1.0 - top / 128.0) : 0.0;
    // Light runs from 0.25 to 1. A cosine that is not finite counts as full light, and a negative
    // one as none.
    const double light = 0.25 + 0.75 * std::clamp(std::isfinite(lit) ? lit : 1.0, 0.0, 1.0);
    auto channel = [&](int c) {
        return static_cast<BYTE>(std::lround((c + (255 - c) * lift) * light));
    };
    return RGB(channel(r), channel(g), channel(b));
}

// The pixel a coordinate falls in. A point a rounding error short of a pixel's edge counts as on it, so
// that the same drawing seen through extents computed another way (a band of a larger image) puts it in
// the same pixel.
constexpr double kPixelSnap = 1e-6;
// Coordinates beyond any device (facets and marks of a graphic far away) stop at this many pixels, so
// they stay on their side of the window instead of wrapping round.
constexpr double kPixelLimit = 1073741824.0;
LONG PixelOf(double v) {
    // With the snap, 2.9999999 falls in pixel 3, while 2.99 stays in pixel 2.
    const double p = std::floor(v + kPixelSnap);
    // Both tests are written negated so that NaN, for which a comparison is false, ends here at
    // the lower limit instead of reaching the cast to an integer.
    if (!(p > -kPixelLimit)) return static_cast<LONG>(-kPixelLimit);
    if (!(p < kPixelLimit)) return static_cast<LONG>(kPixelLimit);
    return static_cast<LONG>(p);
}

} // namespace

namespace hostdb {

// Fits the extents into the rectangle at one scale for both axes, centred, with view y up and
// pixel y down. Extents 0 to 100 by 0 to 50 in a rectangle of 200 by 200 give s = min(2, 4) = 2,
// and the view centre (50, 25) lands on pixel (100, 100). On false, m may be partly filled and
// must not be used.
bool MappingOf(const ViewportStruct* vp, ViewMapping& m) {
    if (!vp || !ExtentsValid(&vp->extents)) return false;
    // The edges are widened to double before subtracting, so a rectangle with extreme corners
    // cannot overflow LONG.
    const double width = double(vp->rect.right) - vp->rect.left,
                 height = double(vp->rect.bottom) - vp->rect.top;
    if (!(width >= 1.0) || !(height >= 1.0)) return false;
    const ExtentsStruct& e = vp->extents;
    double w = e.x2 - e.x1, h = e.y2 - e.y1;
    // Extents without width or height, such as those of a single point or a straight line along an
    // axis, count as one unit in that direction. That keeps the scale finite.
    if (!(w > 1e-9)) w = 1.0;
    if (!(h > 1e-9)) h = 1.0;
    m.s = std::min(width / w, height / h);
    // Each end is halved before the sum, so that two very large coordinates do not overflow on the
    // way to their middle.
    m.cx = e.x1 / 2 + e.x2 / 2;
    m.cy = e.y1 / 2 + e.y2 / 2;
    m.ox = vp->rect.left + width / 2;
    m.oy = vp->rect.top + height / 2;
    return std::isfinite(m.s) && m.s > 0.0 && std::isfinite(m.cx) && std::isfinite(m.cy);
}

// The gate gets the mapping of ToPixel multiplied out: px = s * x + (ox - cx * s) and py = -s * y
// + (oy + cy * s). The two have to agree, or the gate would judge blocks at other pixels than
// those they are drawn on.
Redrawer::Redrawer(HDC dc, DrawingStruct* drawing, ViewportStruct* viewport, const ViewMapping& mapping)
    : m_dc(dc), m_drawing(drawing), m_viewport(viewport), m_map(mapping),
      m_gate(drawing, PixelMap{mapping.s, mapping.ox - mapping.cx * mapping.s, -mapping.s,
                               mapping.oy + mapping.cy * mapping.s}) {
    m_widths = (viewport->displayFlags & VIEWPORT_DISPLAY_LINE_WIDTHS) != 0;
    m_background = ViewportGetBackgroundColor(viewport) & 0xFFFFFF;
    // Weighs the background's channels by how bright they look. A light ground gets black as its
    // contrast colour, a dark one white; OnBackground uses it for lines that would vanish.
    const double luminance = 0.299 * GetRValue(m_background) + 0.587 * GetGValue(m_background) +
                             0.114 * GetBValue(m_background);
    m_contrast = luminance >= 128.0 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    const double diagonal =
        std::hypot(double(viewport->rect.right) - viewport->rect.left, double(viewport->rect.bottom) - viewport->rect.top);
    m_widest = std::max(kWidestLeast, static_cast<int>(std::min(diagonal * kWidestShare, 4096.0)));
    m_fills = (viewport->displayFlags & VIEWPORT_DISPLAY_FILLS) != 0;
    // A graphic in no drawing (a preview) has no layers to hide and no styles but the standard ones.
    // A viewport showing a layer set (one the drawing still has) shows exactly the set's layers;
    // otherwise the visible ones show.
    if (drawing) CollectHiddenLayers(drawing, viewport->layerSetId, m_hiddenLayers);
    // The level is kept for the destructor. Should the save fail, ReleaseObjects selects stock
    // objects itself, since there is then no earlier state to go back to.
    m_saved = SaveDC(m_dc);
    SetBkMode(m_dc, TRANSPARENT);
    // Zero stands for no such style; SelectPen therefore tests for a style other than 0 before it
    // compares with this one.
    m_invisibleStyle = drawing ? LineStyleInvisible(drawing->lineStyles, 0) : 0;
    m_points.reserve(1024);
    m_runs.reserve(64);
}

// The order matters: GDI does not delete a pen, brush or font properly while it is selected, so
// the context first gets back its former objects and only then is the cache deleted.
Redrawer::~Redrawer() {
    if (m_saved > 0) RestoreDC(m_dc, m_saved);
    ReleaseObjects();
}

// Takes the cached objects out of the context so that they can be deleted. The remembered handles
// are cleared with them, which makes the next SelectPen, SelectBrush or DrawText select anew
// instead of trusting an object that is no longer there.
void Redrawer::SelectStock() {
    SelectObject(m_dc, GetStockObject(NULL_PEN));
    SelectObject(m_dc, GetStockObject(NULL_BRUSH));
    SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
    m_pen = m_brush = m_font = nullptr;
    m_lastPenValid = false;
}

// Deletes all cached GDI objects, which must not be selected at that moment. Callers that empty a
// full cache in mid-walk call SelectStock first; the destructor has restored the context by then.
void Redrawer::ReleaseObjects() {
    if (m_saved <= 0) SelectStock();
    ReleaseTiles();
    for (auto& [key, pen] : m_pens)
        DeleteObject(pen);
    for (auto& [colour, brush] : m_brushes)
        DeleteObject(brush);
    for (auto& [key, font] : m_fonts)
        DeleteObject(font);
    m_pens.clear();
    m_brushes.clear();
    m_fonts.clear();
}

// Replaces the background and works out its contrast colour again by the constructor's rule. The
// two must change together, because OnBackground swaps one for the other.
void Redrawer::SetGround(COLORREF ground) {
    m_background = ground & 0xFFFFFF;
    const double luminance = 0.299 * GetRValue(m_background) + 0.587 * GetGValue(m_background) +
                             0.114 * GetBValue(m_background);
    m_contrast = luminance >= 128.0 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// Only an exact match is replaced: a white line on white turns black, while a line one shade off
// keeps its colour.
COLORREF Redrawer::OnBackground(COLORREF colour) const {
    return colour == m_background ? m_contrast : colour;
}

COLORREF Redrawer::ResolveColour(LONG colour, TableEntry layer, const Attrs& inherited, bool fill) const {
    // The layer is asked first because its own answer may again be the by-block or the no-colour
    // code, which the next two lines then settle.
    if (colour == HOST_COLOR_BYLAYER) colour = LayerGetColor(m_drawing, layer);
    if (colour == HOST_COLOR_BYBLOCK) return static_cast<COLORREF>(inherited.colour);
    if (colour == HOST_COLOR_NONE) return static_cast<COLORREF>(HOST_COLOR_NONE);
    // Any other negative code counts as black. Fills skip the contrast swap, so a white fill on a
    // white ground stays white and can cover what lies under it, while a white line there turns
    // black.
    const COLORREF own = colour < 0 ? RGB(0, 0, 0) : AsColour(colour);
    return fill ? own : OnBackground(own);
}

Redrawer::Attrs Redrawer::Resolve(const GraphicStruct* g, const Attrs& inherited) const {
    Attrs a;
    a.colour = static_cast<LONG>(ResolveColour(g->penColor, g->layer, inherited));
    a.style = g->penStyle;
    // As with colours, the layer goes first, so that a layer whose type is the by-block code still
    // passes on to the inherited style.
    if (a.style == HOST_LINESTYLE_BYLAYER) a.style = LayerGetType(m_drawing, g->layer);
    if (a.style == HOST_LINESTYLE_BYBLOCK) a.style = inherited.style;
    // A dash scale of zero or one that is not finite would leave no usable pattern, so it counts
    // as 1; the sign is dropped.
    a.dashScale = std::isfinite(g->penScale) && g->penScale != 0.0 ? std::fabs(g->penScale) : 1.0;
    // The code -2 gives the thinnest line, -3 the layer's width and -4 the width inherited from
    // the insert or parent. Other values are widths in drawing units, taken without their sign;
    // NaN becomes 0.
    const double w = g->penWidth;
    if (IsCode(w, -2.0))
        a.width = 0.0;
    else if (IsCode(w, -3.0))
        a.width = std::fabs(LayerGetWidth(m_drawing, g->layer));
    else if (IsCode(w, -4.0))
        a.width = inherited.width;
    else
        a.width = std::isnan(w) ? 0.0 : std::fabs(w);
    return a;
}

// Carries a point through the frame into view coordinates and from there to fractional pixels,
// turning y over. On false the results are not finite and must not reach PixelOf or the runs, so
// callers break the run or give up.
bool Redrawer::ToPixel(const MatrixStruct& frame, double x, double y, double z, double& px,
                       double& py) const {
    hostgeom::TransformPoint(&frame, x, y, z);
    px = m_map.ox + (x - m_map.cx) * m_map.s;
    py = m_map.oy - (y - m_map.cy) * m_map.s;
    return std::isfinite(px) && std::isfinite(py);
}

bool Redrawer::OnFarEdge(double v, bool vertical) const {
    // The rectangle's right and bottom are exclusive in GDI: a coordinate equal to them belongs to
    // a column or row just outside. Callers use this test to pull such marks back by one pixel.
    return std::fabs(v - (vertical ? m_viewport->rect.bottom : m_viewport->rect.right)) <= kPixelSnap;
}

// In a rectangle whose right edge is 800, a point at 800.0 would fall in column 800, which is not
// shown; it goes to column 799.
POINT Redrawer::PixelPoint(double px, double py) const {
    POINT p{PixelOf(px), PixelOf(py)};
    if (OnFarEdge(px, false)) p.x = m_viewport->rect.right - 1;
    if (OnFarEdge(py, true)) p.y = m_viewport->rect.bottom - 1;
    return p;
}

// Points join the open run while `drawn` holds. A segment with an end far outside the device is
// clipped in doubles and becomes a run of its own; a near end after it starts the next run.
void Redrawer::AddPoint(double px, double py, bool drawn) {
    // Only near points are turned into integers unclipped. A NaN would count as far, but callers
    // filter those out through ToPixel or a finite check.
    const bool near = std::fabs(px) < kPixelReach && std::fabs(py) < kPixelReach;
    if (drawn && m_runOpen) {
        if (near && m_lastNear) {
            POINT p{PixelOf(px), PixelOf(py)};
            // A stroke along the right or bottom edge runs in the last column or row; a stroke that only
            // ends on it keeps its end, which is left out, so that it reaches the last pixel.
            if (!m_fillRuns) {
                // The previous point was stored before it was known that the stroke would run
                // along the edge, so it is moved together with the new one. Fills keep their
                // corners on the edge itself, because GDI leaves the right and bottom border of a
                // filled area unpainted anyway.
                POINT& last = m_points.back();
                if (OnFarEdge(px, false) && OnFarEdge(m_lastX, false)) last.x = p.x = m_viewport->rect.right - 1;
                if (OnFarEdge(py, true) && OnFarEdge(m_lastY, true)) last.y = p.y = m_viewport->rect.bottom - 1;
            }
            m_points.push_back(p);
            // The last run does end at the previous point here: m_lastNear with an open run means
            // that this point was stored. Code that closes a run by clearing m_runOpen keeps this
            // true.
            ++m_runs.back();
        } else {
            double x0 = m_lastX, y0 = m_lastY, x1 = px, y1 = py;
            // Nothing is stored when the segment misses the box, yet the run stays open, so a
            // later segment from this far point is still clipped and drawn.
            if (ClipSegment(x0, y0, x1, y1, -kPixelReach + 1, kPixelReach - 1)) {
                m_points.push_back(POINT{PixelOf(x0), PixelOf(y0)});
                m_points.push_back(POINT{PixelOf(x1), PixelOf(y1)});
                m_runs.push_back(2);
            }
            if (near) {
                m_points.push_back(POINT{PixelOf(px), PixelOf(py)});
                m_runs.push_back(1);
            }
        }
    } else {
        // A point not drawn to, or the first after a break, starts a run. If it lies far out it is
        // not stored, only remembered below, and the next segment is clipped from it.
        m_runOpen = true;
        if (near) {
            m_points.push_back(POINT{PixelOf(px), PixelOf(py)});
            m_runs.push_back(1);
        }
    }
    m_lastX = px;
    m_lastY = py;
    m_lastNear = near;
}

// Turns the vertices into the pixel runs that StrokeRuns or FillRuns consume. A vertex's drawn
// flag says whether the edge leading to it is drawn, so a cleared flag lifts the pen and starts a
// new run.
void Redrawer::OutlineRuns(const GraphicStruct* g, const MatrixStruct& frame, bool fill) {
    m_points.clear();
    m_runs.clear();
    m_runOpen = false;
    double firstX = 0.0, firstY = 0.0;
    bool haveFirst = false;
    const size_t n = g->vertices.size();
    size_t runEnd = 0;
    for (size_t i = 0; i < n; ++i) {
        const VertexStruct& v = g->vertices[i];
        // For a fill, an undrawn vertex may begin an excursion, a stretch that is no part of the
        // filled ring, and it is passed over whole. runEnd is kept across the calls of one
        // outline.
        if (fill && i > 0 && !(v.flags & VERTEX_FLAG_DRAWN)) {
            const size_t end = hostdb::FillExcursionEnd(n, i, [&](size_t k) {
                const VertexStruct& w = g->vertices[k];
                return hostdb::PathPoint{w.x, w.y, w.z, (w.flags & VERTEX_FLAG_DRAWN) != 0};
            }, runEnd);
            if (end > i) {
                // The loop's own step adds the one taken off here: with i = 3 and end = 7 the next
                // vertex handled is 7.
                i = end - 1;
                continue;
            }
        }
        double px, py;
        if (!ToPixel(frame, v.x, v.y, v.z, px, py)) {
            m_runOpen = false;
            continue;
        }
        // The closing edge returns to the first vertex that could be mapped, even when later
        // breaks have started other runs.
        if (!haveFirst) firstX = px, firstY = py, haveFirst = true;
        AddPoint(px, py, (v.flags & VERTEX_FLAG_DRAWN) != 0);
    }
    if (hostdb::DrawsClosingEdge(g) && haveFirst && m_runOpen) AddPoint(firstX, firstY, true);
}

// Gathers the arc as one run of chords, using a centre c and two axis vectors u and v, so a frame
// that stretches or tilts the circle needs no special case.
void Redrawer::ArcRuns(const ArcData& a, const MatrixStruct& frame) {
    m_points.clear();
    m_runs.clear();
    m_runOpen = false;
    double c[3], u[3], v[3];
    ArcFrame(a, c, u, v);
    // More than a full turn would only retrace the circle. A negative or undefined sweep leaves
    // the runs empty, and StrokeRuns and FillRuns then do nothing.
    const double sweep = std::min(a.end - a.start, 2 * M_PI);
    if (!std::isfinite(sweep) || !(sweep >= 0.0)) return;
    // Chords by the arc's radius in pixels.
    double cx, cy, ux, uy, vx, vy;
    if (!ToPixel(frame, c[0], c[1], c[2], cx, cy) ||
        !ToPixel(frame, c[0] + u[0], c[1] + u[1], c[2] + u[2], ux, uy) ||
        !ToPixel(frame, c[0] + v[0], c[1] + v[1], c[2] + v[2], vx, vy))
        return;
    // The longer of the two axes in pixels serves as the radius, so a circle seen as an ellipse is
    // divided finely enough for its flatter axis lengths too.
    const double r = std::max(std::hypot(ux - cx, uy - cy), std::hypot(vx - cx, vy - cy));
    int n = 8;
    if (r > kArcTolerance && r < kPixelReach) {
        // A chord over the angle step strays r * (1 - cos(step / 2)) from the arc; solving for the
        // tolerance gives this line. At r = 100 the step is about 0.1415, and a full circle takes
        // 6.2832 / 0.1415, rounded up to 45 chords. The test r > kArcTolerance keeps the argument
        // of acos within range.
        const double step = 2 * std::acos(1 - kArcTolerance / r);
        if (step > 0) n = static_cast<int>(std::clamp(std::ceil(sweep / step), 8.0, double(kArcMaxChords)));
    } else if (r >= kPixelReach) {
        n = kArcMaxChords;
    }
    // n chords need n + 1 points, so the end of the sweep is included.
    for (int i = 0; i <= n; ++i) {
        const double t = a.start + sweep * i / n;
        const double ct = std::cos(t), st = std::sin(t);
        double px, py;
        if (!ToPixel(frame, c[0] + u[0] * ct + v[0] * st, c[1] + u[1] * ct + v[1] * st,
                     c[2] + u[2] * ct + v[2] * st, px, py)) {
            m_runOpen = false;
            continue;
        }
        AddPoint(px, py, true);
    }
}

// Readies the pen for the attributes and tells whether there is anything to draw: no colour, the
// invisible style, a pattern of gaps only or a failed creation give false, and StrokeRuns then
// draws nothing.
bool Redrawer::SelectPen(const Attrs& attrs) {
    if (attrs.colour == HOST_COLOR_NONE || (attrs.style != 0 && attrs.style == m_invisibleStyle))
        return false;
    // Neighbouring graphics often share their attributes. Comparing these, not the finished key,
    // saves looking up the dash pattern. The flag is cleared wherever another pen is selected.
    if (m_lastPenValid && m_pen && attrs.colour == m_lastAttrs.colour && attrs.style == m_lastAttrs.style &&
        attrs.width == m_lastAttrs.width && attrs.dashScale == m_lastAttrs.dashScale)
        return true;
    PenKey key{static_cast<COLORREF>(attrs.colour), 0, {}};
    // Widths scale with the view, from one pixel up to the widest line.
    const double pixels = attrs.width * m_map.s;
    // Below 1.5 pixels the key's width stays 0, which means a one-pixel cosmetic pen. From there
    // on it is rounded: 2.4 gives 2 and 2.5 gives 3, up to m_widest.
    if (m_widths && !std::isnan(pixels) && pixels >= 1.5)
        key.width = static_cast<int>(std::min(pixels + 0.5, double(m_widest)));
    // The line style's dashes in pixels, on and off in turn from a dash.
    if (attrs.style > 0) {
        const int n = m_drawing ? LineStyleGetPattern(m_drawing->lineStyles, attrs.style, m_penDashes, 32) : 0;
        // Builds runs that alternate between on and off, merging neighbours of the same sign. A
        // dash is at least one pixel long, so a dot of length 0 stays visible: at 10 pixels per
        // unit the pattern 5, -2, 0, -2 becomes 50, -20, 1, -20.
        std::vector<double> runs; // signed: on > 0, off < 0
        for (int i = 0; i < n; ++i) {
            const double item = m_penDashes[i];
            if (!std::isfinite(item)) {
                runs.clear();
                break;
            }
            const bool on = item >= 0.0;
            const double len = std::max(std::fabs(item) * attrs.dashScale * m_map.s, on ? 1.0 : 0.0);
            if (!runs.empty() && (runs.back() > 0) == on)
                runs.back() += on ? len : -len;
            else
                runs.push_back(on ? len : -len);
        }
        // The pattern repeats, so a dash at the end runs on into the one at the start: 3, -2, 4
        // becomes 7, -2. Afterwards the runs alternate all the way round, and two or more of them
        // are an even number.
        if (runs.size() > 1 && (runs.front() > 0) == (runs.back() > 0)) {
            runs.front() += runs.back();
            runs.pop_back();
        }
        // GDI reads the first entry of a user style as a dash, so a leading gap moves to the end:
        // -2, 5 becomes 5, -2. After the merge above, the run behind a leading gap is a dash.
        if (!runs.empty() && runs.front() < 0) std::rotate(runs.begin(), runs.begin() + 1, runs.end());
        double period = 0.0;
        for (double d : runs)
            period += std::fabs(d);
        // GDI accepts at most 16 entries. A pattern that is longer, repeats within less than 2
        // pixels or is out of range is drawn solid instead; so is one that consists of dashes
        // only.
        if (runs.size() >= 2 && runs.size() <= 16 && period >= 2.0 && std::isfinite(period) && period < 1e9) {
            for (double d : runs)
                key.dashes.push_back(
                    static_cast<DWORD>(std::clamp<long>(std::lround(std::fabs(d)), 1L, 1L << 24)));
        } else if (runs.size() == 1 && runs.front() < 0) {
            return false; // gaps only
        }
    }
    HPEN pen = nullptr;
    for (auto& [k, p] : m_pens)
        if (k == key) pen = p;
    if (!pen) {
        // The limit counts pens, brushes and fonts together. The stock objects go in first so that
        // none of those about to be deleted is still selected.
        if (m_pens.size() + m_brushes.size() + m_fonts.size() >= kMaxCachedObjects) {
            SelectStock();
            ReleaseObjects();
        }
        LOGBRUSH lb{BS_SOLID, key.colour, 0};
        // A cosmetic pen must be created with width 1; only a geometric one can be wider. Flat
        // caps keep a wide line, and its dashes, from reaching beyond their ends.
        const DWORD ends = key.width ? PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_ROUND : PS_COSMETIC;
        const DWORD style = key.dashes.empty() ? PS_SOLID : PS_USERSTYLE;
        pen =
            ExtCreatePen(ends | style, key.width ? key.width : 1, &lb, static_cast<DWORD>(key.dashes.size()),
                         key.dashes.empty() ? nullptr : key.dashes.data());
        // Nothing is cached on failure, so the next graphic with this key tries again.
        if (!pen) return false;
        m_pens.emplace_back(std::move(key), pen);
    }
    if (m_pen != pen) {
        SelectObject(m_dc, pen);
        m_pen = pen;
    }
    m_lastAttrs = attrs;
    m_lastPenValid = true;
    return true;
}

// Leaves m_brush holding the solid brush for this colour, made on first use. Emptying the full
// cache invalidates the iterator, which is why it is set again from emplace.
void Redrawer::SelectBrush(COLORREF colour) {
    auto it = m_brushes.find(colour);
    if (it == m_brushes.end()) {
        if (m_pens.size() + m_brushes.size() + m_fonts.size() >= kMaxCachedObjects) {
            SelectStock();
            ReleaseObjects();
        }
        it = m_brushes.emplace(colour, CreateSolidBrush(colour)).first;
    }
    if (m_brush != it->second) {
        SelectObject(m_dc, it->second);
        m_brush = it->second;
    }
}

void Redrawer::StrokeRuns(const Attrs& attrs) {
    if (m_points.empty() || !SelectPen(attrs)) return;
    // m_points holds the runs end to end without separators; at is where the current run begins
    // and must advance by its count whether or not the run is drawn.
    size_t at = 0;
    for (const INT count : m_runs) {
        if (count >= 2) {
            Polyline(m_dc, m_points.data() + at, count);
        } else if (count == 1) {
            // A point alone: one pixel.
            const POINT dot[2] = {m_points[at], POINT{m_points[at].x + 1, m_points[at].y}};
            Polyline(m_dc, dot, 2);
        }
        at += static_cast<size_t>(count);
    }
}

void Redrawer::FillRuns(COLORREF colour, int fillMode, HBRUSH tiles) {
    // Rings of at least three points, filled together.
    size_t at = 0, kept = 0;
    std::vector<INT> rings;
    for (const INT count : m_runs) {
        if (count >= 3) {
            // Rings are moved forward over the dropped runs in place. Runs of 4, 2 and 5 points
            // leave the rings 4 and 5, with points 6 to 10 moved to 4 to 8. Since kept is at most
            // at, the forward copy does not overwrite points it has yet to read. Afterwards
            // m_points no longer matches m_runs, so the runs cannot be stroked as well.
            std::copy_n(m_points.begin() + static_cast<ptrdiff_t>(at), count,
                        m_points.begin() + static_cast<ptrdiff_t>(kept));
            kept += static_cast<size_t>(count);
            rings.push_back(count);
        }
        at += static_cast<size_t>(count);
    }
    if (rings.empty()) return;
    if (!tiles) {
        SelectBrush(colour);
    } else if (m_brush != tiles) {
        SelectObject(m_dc, tiles);
        m_brush = tiles;
    }
    // Without a pen the polygon gets no border; the outline is stroked separately. Clearing
    // m_lastPenValid stops SelectPen from taking its shortcut while the null pen is selected.
    if (m_pen != GetStockObject(NULL_PEN)) {
        m_pen = GetStockObject(NULL_PEN);
        SelectObject(m_dc, m_pen);
        m_lastPenValid = false;
    }
    SetPolyFillMode(m_dc, fillMode);
    // One call for all rings lets the fill mode cut holes: with ALTERNATE a ring inside another
    // stays empty. GDI closes each ring itself.
    PolyPolygon(m_dc, m_points.data(), rings.data(), static_cast<int>(rings.size()));
}

// Takes the parent's frame, not the graphic's own, because the graphic's matrix is applied in
// here: once by way of the exploded hatch, once directly for the other kinds. Passing a frame that
// already holds it would apply it twice.
void Redrawer::DrawFill(GraphicStruct* g, const MatrixStruct& frameIn, const Attrs& attrs,
                        const Attrs& inherited) {
    // An arc counts as closed also when it sweeps a full turn; the small allowance takes up
    // rounding in its angles.
    const bool closed = g->arc ? g->arc->closed || g->arc->end - g->arc->start >= 2 * M_PI - 1e-12
                               : (g->closed & GRAPHIC_CLOSED) != 0;
    if (!m_fills || g->brushStyle == 0 || !closed) return;
    const DWORD flags = m_drawing ? BrushStyleGetFlags(m_drawing->brushStyles, g->brushStyle)
                                  : (g->brushStyle == 1 ? DWORD(BRUSH_FLAG_SOLID) : 0); // "Solid Fill"
    if ((flags & BRUSH_FLAG_HATCH) == BRUSH_FLAG_HATCH) {
        // The exploded hatch is a graphic of its own, owned here, and has to be disposed of after
        // it is stroked. Its lines are solid and one pixel wide whatever the outline's style and
        // width.
        GraphicStruct* hatch = BrushExplode(g, m_drawing);
        if (!hatch) return;
        // The hatch carries the graphic's matrix and its brush colour as pen colour.
        Attrs lines = attrs;
        lines.colour = hatch->penColor == HOST_COLOR_PEN
                           ? attrs.colour
                           : static_cast<LONG>(ResolveColour(hatch->penColor, g->layer, inherited));
        lines.style = HOST_LINESTYLE_SOLID;
        lines.width = 0.0;
        MatrixStruct frame = frameIn;
        if (hatch->matrix) hostgeom::Multiply4(hatch->matrix->m, frameIn.m, frame.m);
        OutlineRuns(hatch, frame);
        StrokeRuns(lines);
        GraphicDispose(&hatch);
        return;
    }
    // A bitmap style repeats its bitmap at the brush scale.
    const bool bitmap = (flags & BRUSH_FLAG_KIND_MASK) == 0 && (flags & BRUSH_FLAG_BITMAP);
    HBRUSH tiles = bitmap ? BitmapBrush(g->brushStyle, hostdb::Rare(g).brushScale) : nullptr;
    // What is neither solid nor backed by a usable bitmap brush leaves the area unfilled.
    if ((flags & BRUSH_FLAG_HATCH) != BRUSH_FLAG_SOLID && !tiles) return;
    LONG colour = g->brushColor;
    COLORREF fill = colour == HOST_COLOR_PEN ? static_cast<COLORREF>(attrs.colour)
                                             : ResolveColour(colour, g->layer, inherited, true);
    // A gradient-fill style holding gradient data fills with its own colours.
    const bool gradient = m_drawing && (flags & BRUSH_FLAG_KIND_MASK) == BRUSH_FLAG_GRADIENT &&
                          BrushStyleGetBitmap(m_drawing->brushStyles, g->brushStyle, nullptr) > 0;
    if (fill == static_cast<COLORREF>(HOST_COLOR_NONE) && !tiles && !gradient) return;
    MatrixStruct frame = frameIn;
    if (g->matrix) hostgeom::Multiply4(g->matrix->m, frameIn.m, frame.m);
    // While set, AddPoint leaves points on the right and bottom edges where they are. It is
    // cleared straight after, because the same gathering serves strokes, which need the
    // adjustment.
    m_fillRuns = true;
    if (g->arc)
        ArcRuns(*g->arc, frame);
    else
        OutlineRuns(g, frame, true);
    m_fillRuns = false;
    const int fillMode = g->brushWinding == 2 ? WINDING : ALTERNATE;
    const int transparency = g->rare ? hostdb::Rare(g).brushTransparency : 0;
    // Blending is tried for a gradient or some transparency. When it reports false, the area falls
    // back to a plain opaque fill, provided there is a colour or a bitmap brush for it.
    if ((gradient || transparency > 0) &&
        FillRunsBlended(fill, fillMode, tiles, gradient ? g->brushStyle : 0, frame, transparency))
        return;
    if (fill == static_cast<COLORREF>(HOST_COLOR_NONE) && !tiles) return;
    FillRuns(fill, fillMode, tiles);
}

// Measures the text plane in pixels, finds or makes a font of that height, width and angle, and
// writes the lines with advances of its own, so that the text takes the width the layout planned
// whatever font GDI picks.
void Redrawer::DrawText(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs) {
    if (attrs.colour == HOST_COLOR_NONE) return;
    TextLayout t;
    if (!LayoutText(g, t) || !(t.lineHeight > 0.0)) return;
    // The text plane's axes in pixels.
    auto at = [&](double a, double b, double& px, double& py) {
        return ToPixel(frame, t.origin.x + a * t.c - b * t.s, t.origin.y + a * t.s + b * t.c, t.origin.z, px,
                       py);
    };
    double x0, y0, xa, ya, xb, yb;
    // Maps the top-left corner, the point one unit along the line and the point one unit below.
    // Their differences are the pixel length and direction of a unit on each axis, with scale and
    // rotation from the frame included.
    if (!at(t.along, t.top, x0, y0) || !at(t.along + 1, t.top, xa, ya) || !at(t.along, t.top - 1, xb, yb))
        return;
    const double alongX = xa - x0, alongY = ya - y0, downX = xb - x0, downY = yb - y0;
    const double unitAlong = std::hypot(alongX, alongY), unitDown = std::hypot(downX, downY);
    const double cell = unitDown * t.lineHeight;
    // Text less than a pixel high is left out, as is a cell above 16384 pixels. The check also
    // rejects NaN and ensures that unitDown and unitAlong, both divisors or factors below, are
    // above zero.
    if (!(cell >= 1.0) || cell > 16384.0 || !(unitAlong > 0.0)) return;
    const double angle = std::atan2(-alongY, alongX);
    // GDI counts tenths of a degree counterclockwise, and pixel y runs down, hence the minus sign
    // in the angle. Text running straight up gives 900; straight down gives -900, which becomes
    // 2700.
    LONG escapement = static_cast<LONG>(std::lround(angle * 1800 / M_PI));
    if (escapement < 0) escapement += 3600;
    const LONG height = static_cast<LONG>(std::lround(cell));
    // A text squeezed or stretched to the width the drawing asks for draws its glyphs so too: the
    // font's average character (the advance of "x") scaled by the text's width factor.
    const double squeeze = t.xScale * unitAlong / unitDown;
    // A width of 0 lets GDI use the font's natural proportions, so the near-unsqueezed case does
    // not depend on a rounded average width.
    LONG width = 0;
    if (std::fabs(squeeze - 1.0) > 1e-3)
        width = static_cast<LONG>(std::clamp(std::lround(TextCharAdvance('x') * cell * squeeze), 1L, 16384L));
    // Packs the three numbers without overlap: the escapement is below 3600 and fits the low 12
    // bits, the width is at most 16384 and fits the 20 above them, and the height takes the upper
    // half.
    const uint64_t fontKey = uint64_t(uint32_t(height)) << 32 | uint64_t(uint32_t(width)) << 12 | uint32_t(escapement);
    auto it = m_fonts.find(fontKey);
    if (it == m_fonts.end()) {
        if (m_pens.size() + m_brushes.size() + m_fonts.size() >= kMaxCachedObjects) {
            SelectStock();
            ReleaseObjects();
        }
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWidth = width;
        lf.lfEscapement = escapement;
        lf.lfOrientation = escapement;
        lf.lfWeight = FW_NORMAL;
        HFONT font = CreateFontIndirectA(&lf);
        if (!font) return;
        it = m_fonts.emplace(fontKey, font).first;
    }
    if (m_font != it->second) {
        SelectObject(m_dc, it->second);
        m_font = it->second;
    }
    // The context's text colour is set only when it changes. ShowThroughViewport resets the
    // remembered one, since restoring the context also brings back an older colour.
    if (m_textColour != static_cast<COLORREF>(attrs.colour)) {
        m_textColour = static_cast<COLORREF>(attrs.colour);
        SetTextColor(m_dc, m_textColour);
    }
    const double unit = t.lineHeight * t.xScale * unitAlong;
    const double stepX = downX / unitDown, stepY = downY / unitDown;
    for (size_t i = 0; i < t.lines.size(); ++i) {
        const std::string_view line = t.lines[i];
        // A line longer than the device's reach (no advance reaches 1.4 line heights) is not drawn.
        if (line.empty() || !(unit * 1.4 * double(line.size()) < kPixelReach)) continue;
        // The top-left corner of the line's slot; the glyphs stand at their own advances.
        const double lx = x0 + stepX * unitDown * t.lineHeight * double(i);
        const double ly = y0 + stepY * unitDown * t.lineHeight * double(i);
        if (!(std::fabs(lx) < kPixelReach && std::fabs(ly) < kPixelReach)) continue;
        m_dx.resize(line.size());
        double sum = 0.0;
        long placed = 0;
        for (size_t k = 0; k < line.size(); ++k) {
            // Rounds the running sum and not each advance, so errors do not add up along the line.
            // Advances of 2.4 pixels reach 2.4, 4.8 and 7.2, rounded to 2, 5 and 7, and the stored
            // steps are 2, 3 and 2.
            sum += TextCharAdvance(static_cast<unsigned char>(line[k])) * unit;
            const long next = std::lround(sum);
            m_dx[k] = static_cast<INT>(next - placed);
            placed = next;
        }
        ExtTextOutA(m_dc, static_cast<int>(std::lround(lx)), static_cast<int>(std::lround(ly)), 0, nullptr,
                    line.data(), static_cast<UINT>(line.size()), m_dx.data());
    }
}

// Stretches the bitmap over the upright rectangle between the first two vertices, which may be any
// two opposite corners. Bad or truncated bitmap data and unmappable corners draw nothing.
void Redrawer::DrawImage(const GraphicStruct* g, const MatrixStruct& frame) {
    if (!g->image || g->vertices.size() < 2) return;
    const std::vector<BYTE>& dib = g->image->dib;
    DibLayout layout;
    // The header and the pixel bits together must fit the stored bytes, because StretchDIBits
    // reads them without knowing the buffer's size.
    if (dib.empty() || !ReadDibLayout(dib.data(), dib.size(), &layout) ||
        layout.head + layout.bits > dib.size())
        return;
    double ax, ay, bx, by;
    if (!ToPixel(frame, g->vertices[0].x, g->vertices[0].y, g->vertices[0].z, ax, ay) ||
        !ToPixel(frame, g->vertices[1].x, g->vertices[1].y, g->vertices[1].z, bx, by))
        return;
    const double left = std::min(ax, bx), right = std::max(ax, bx), top = std::min(ay, by),
                 bottom = std::max(ay, by);
    if (left < -kPixelReach || right > kPixelReach || top < -kPixelReach || bottom > kPixelReach) return;
    const LONG l = static_cast<LONG>(std::lround(left)), t = static_cast<LONG>(std::lround(top));
    // The size is the difference of the rounded edges, not a rounded width, so two images that
    // share an edge meet without a gap or an overlap.
    const LONG w = static_cast<LONG>(std::lround(right)) - l, h = static_cast<LONG>(std::lround(bottom)) - t;
    if (w < 1 || h < 1) return;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // A negative height marks a bitmap stored top row first. StretchDIBits finds that out from the
    // header, but the source height passed to it has to be positive.
    const LONG dibHeight = info->bmiHeader.biHeight;
    StretchDIBits(m_dc, l, t, w, h, 0, 0, info->bmiHeader.biWidth, dibHeight < 0 ? -dibHeight : dibHeight,
                  dib.data() + layout.head, info, DIB_RGB_COLORS, SRCCOPY);
}

// A surface's facets or a mesh's cells: their visible edges, or, in the facet pass, the facets to paint.
void Redrawer::DrawFacets(const GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs) {
    const size_t nv = g->vertices.size();
    if (nv == 0) return;
    // Every vertex in pixels once, with its view coordinates for the facet pass.
    struct Seen {
        double px, py, vx, vy, vz;
        bool ok;
    };
    // Corners are shared between facets, so each vertex is transformed once and looked up by
    // index. A vertex that could not be mapped is marked and spoils only the edges or facets that
    // use it.
    std::vector<Seen> seen(nv);
    for (size_t i = 0; i < nv; ++i) {
        const VertexStruct& v = g->vertices[i];
        double x = v.x, y = v.y, z = v.z;
        hostgeom::TransformPoint(&frame, x, y, z);
        Seen& s = seen[i];
        s.vx = x, s.vy = y, s.vz = z;
        s.px = m_map.ox + (x - m_map.cx) * m_map.s;
        s.py = m_map.oy - (y - m_map.cy) * m_map.s;
        s.ok = std::isfinite(s.px) && std::isfinite(s.py) && std::isfinite(z);
    }
    const bool painting = m_pass == Pass::Facets;
    m_points.clear();
    m_runs.clear();
    m_runOpen = false;
    // Handles one ring of corners for both uses. visible(k) tells whether the edge from corner k
    // to the next one, wrapping at the end, is to be drawn.
    auto facet = [&](const LONG* idx, LONG count, auto visible) {
        if (painting) {
            if (attrs.colour == HOST_COLOR_NONE || count < 3) return;
            double depth = 0.0;
            // m_facetPoints, m_facetEdges and m_facetZ run in parallel, and a facet is a start and
            // a count into all three. The early exits below therefore cut all three back to this
            // length, so that a facet is stored whole or not at all.
            const auto first = static_cast<uint32_t>(m_facetPoints.size());
            for (LONG k = 0; k < count; ++k) {
                const LONG i = idx[k];
                if (i < 0 || size_t(i) >= nv || !seen[size_t(i)].ok) {
                    m_facetPoints.resize(first);
                    m_facetEdges.resize(first);
                    m_facetZ.resize(first);
                    return;
                }
                const Seen& s = seen[size_t(i)];
                // A facet with a corner out of reach is left out whole; here there is no clipping
                // as there is for strokes.
                if (std::fabs(s.px) > kPixelReach || std::fabs(s.py) > kPixelReach) {
                    m_facetPoints.resize(first);
                    m_facetEdges.resize(first);
                    m_facetZ.resize(first);
                    return;
                }
                depth += s.vz;
                m_facetPoints.push_back(POINT{PixelOf(s.px), PixelOf(s.py)});
                m_facetEdges.push_back(visible(k) ? 1 : 0);
                m_facetZ.push_back(s.vz);
            }
            // The facet's normal (by Newell's method, so that any ring of corners serves), turned to the
            // viewer.
            double nx = 0.0, ny = 0.0, nz = 0.0;
            // For the square (0,0), (1,0), (1,1), (0,1) at z = 0 the sums give the normal (0, 0,
            // 2), twice the area along z. Its cosine to the light is then kLight[2], about 0.84.
            for (LONG k = 0; k < count; ++k) {
                const Seen& a = seen[size_t(idx[k])];
                const Seen& b = seen[size_t(idx[(k + 1) % count])];
                nx += (a.vy - b.vy) * (a.vz + b.vz);
                ny += (a.vz - b.vz) * (a.vx + b.vx);
                nz += (a.vx - b.vx) * (a.vy + b.vy);
            }
            // Makes the shade independent of the order in which the corners were listed, so both
            // sides of a face look alike.
            if (nz < 0.0) nx = -nx, ny = -ny, nz = -nz;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            // A facet without area has no normal; it is shaded as if it faced the viewer.
            const double lit = len > 0.0 ? (nx * kLight[0] + ny * kLight[1] + nz * kLight[2]) / len : kLight[2];
            const COLORREF edge = static_cast<COLORREF>(attrs.colour);
            // In hidden-line drawing the facet takes the background's colour, so it covers what
            // lies behind while only its edges stand out. The depth stored is the mean z of its
            // corners.
            m_facets.push_back(Facet{depth / double(count), m_hiddenLine ? m_background : Shade(edge, lit), first,
                                     static_cast<uint32_t>(count), edge});
            return;
        }
        for (LONG k = 0; k < count; ++k) {
            if (!visible(k)) {
                m_runOpen = false;
                continue;
            }
            const LONG i = idx[k], j = idx[(k + 1) % count];
            if (i < 0 || j < 0 || size_t(i) >= nv || size_t(j) >= nv || !seen[size_t(i)].ok ||
                !seen[size_t(j)].ok) {
                m_runOpen = false;
                continue;
            }
            // Consecutive visible edges share a corner and form one run. The start corner is added
            // only after a break, as an undrawn point.
            if (!m_runOpen) AddPoint(seen[size_t(i)].px, seen[size_t(i)].py, false);
            AddPoint(seen[size_t(j)].px, seen[size_t(j)].py, true);
        }
        m_runOpen = false;
    };
    if (g->kind == GRAPHIC_KIND_SURFACE && g->surface) {
        std::vector<LONG> corners;
        const SurfaceData& sd = *g->surface;
        for (size_t f = 0; f < sd.FacetCount(); ++f) {
            const FacetStruct* fs = sd.FacetAt(f);
            const LONG* raw = fs->Indices();
            corners.resize(size_t(std::max<LONG>(fs->count, 0)));
            // A negative index marks the edge that starts at this corner as hidden. The offset of
            // one lets vertex 0 be marked too: -1 means vertex 0 and -5 means vertex 4.
            for (LONG k = 0; k < fs->count; ++k)
                corners[size_t(k)] = raw[k] < 0 ? -(raw[k] + 1) : raw[k];
            facet(corners.data(), fs->count, [&](LONG k) { return raw[k] >= 0; });
        }
    } else {
        // A mesh: rows x columns of vertices, row after row; cells between neighbours.
        const LONG rows = g->meshRows, cols = g->meshCols;
        // The grid has to account for exactly the vertices present; the index arithmetic below
        // relies on it and makes no checks of its own when drawing lines.
        if (rows < 1 || cols < 1 || size_t(rows) * size_t(cols) != nv) return;
        const bool wrapRows = (g->closed & GRAPHIC_CLOSED) != 0,
                   wrapCols = (g->closed & GRAPHIC_CLOSED_COLS) != 0;
        // A closed direction has one more cell, which joins the last line to the first. A mesh of
        // 3 rows by 4 columns closed over its rows has 3 by 3 cells, an open one 2 by 3.
        const LONG rowCells = wrapRows ? rows : rows - 1, colCells = wrapCols ? cols : cols - 1;
        if (painting) {
            for (LONG i = 0; i < rowCells; ++i)
                for (LONG j = 0; j < colCells; ++j) {
                    const LONG i1 = (i + 1) % rows, j1 = (j + 1) % cols;
                    // The corners go round the cell, not row by row; otherwise the quad would
                    // cross itself and the normal would come out wrong.
                    const LONG quad[4] = {i * cols + j, i * cols + j1, i1 * cols + j1, i1 * cols + j};
                    facet(quad, 4, [](LONG) { return true; });
                }
        } else {
            // Lines are drawn along the rows and then along the columns instead of cell by cell,
            // which would stroke the edges between neighbouring cells twice. In a closed direction
            // the index runs one further, and the modulo brings it back to the start.
            for (LONG i = 0; i < rows; ++i) {
                m_runOpen = false;
                for (LONG j = 0; j <= (wrapCols ? cols : cols - 1); ++j) {
                    const Seen& s = seen[size_t(i * cols + j % cols)];
                    if (!s.ok) {
                        m_runOpen = false;
                        continue;
                    }
                    AddPoint(s.px, s.py, m_runOpen);
                }
            }
            for (LONG j = 0; j < cols; ++j) {
                m_runOpen = false;
                for (LONG i = 0; i <= (wrapRows ? rows : rows - 1); ++i) {
                    const Seen& s = seen[size_t((i % rows) * cols + j)];
                    if (!s.ok) {
                        m_runOpen = false;
                        continue;
                    }
                    AddPoint(s.px, s.py, m_runOpen);
                }
            }
        }
    }
    if (!painting) StrokeRuns(attrs);
}

// Asks the graphic's application for a mesh of the body and draws the surfaces and meshes found in
// it. The holder comes back owned by this method and is disposed of once its children are drawn;
// without a mesh nothing is shown.
void Redrawer::DrawSolid(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs) {
    AppStruct* app = GraphicGetApp(g);
    GraphicStruct* holder = nullptr;
    if (!app || RegenMethodRequest(app, g, kRegenRequestMesh, &holder) != 0 || !holder) return;
    for (GraphicStruct* mesh = holder->first; mesh; mesh = mesh->next) {
        MatrixStruct inner = frame;
        if (mesh->matrix) hostgeom::Multiply4(mesh->matrix->m, frame.m, inner.m);
        if (mesh->kind == GRAPHIC_KIND_SURFACE || mesh->kind == GRAPHIC_KIND_MESH)
            DrawFacets(mesh, inner, attrs);
    }
    GraphicDispose(&holder);
}

void Redrawer::DrawViewportGraphic(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs,
                                   int depth) {
    // What the viewport shows, then its frame on the paper over it.
    ShowThroughViewport(g, frame, attrs, depth);
    // The facet pass gathers surfaces only; the frame is a line and belongs to the other passes.
    if (m_pass != Pass::Facets) {
        OutlineRuns(g, frame);
        StrokeRuns(attrs);
    }
}

// Draws the model space once more, through the viewport graphic's transform and clipped to its
// pixel box. It swaps in the viewport's layers, clip and scope for the walk and puts them all back
// afterwards. All early exits come before the first swap, so nothing is left changed.
void Redrawer::ShowThroughViewport(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs,
                                   int depth) {
    GraphicStruct* model = m_drawing->modelRoot;
    // A viewport graphic met while already looking through one is not followed, which keeps a
    // model that contains viewports from drawing itself again and again.
    if (g->vertices.size() < 2 || !model || m_inViewport) return;
    MatrixStruct* transform = ViewportGraphicGetTransformMatrix(g);
    if (!transform) return;
    MatrixStruct inner;
    hostgeom::Multiply4(transform->m, frame.m, inner.m); // world to paper, then the paper's frame
    MatrixDispose(&transform);
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (const VertexStruct& v : g->vertices) {
        double px, py;
        if (!ToPixel(frame, v.x, v.y, v.z, px, py)) return;
        lo[0] = std::min(lo[0], px), lo[1] = std::min(lo[1], py);
        hi[0] = std::max(hi[0], px), hi[1] = std::max(hi[1], py);
    }
    const double reach = kPixelReach;
    const int left = static_cast<int>(std::clamp(std::floor(lo[0] + kPixelSnap), -reach, reach));
    const int top = static_cast<int>(std::clamp(std::floor(lo[1] + kPixelSnap), -reach, reach));
    // The clip's right and bottom are exclusive, so one is added to take in the pixel on the edge:
    // a box from 10.0 to 20.0 clips to 10 up to 21 and shows column 20.
    const int right = static_cast<int>(std::clamp(std::floor(hi[0] + kPixelSnap) + 1, -reach, reach));
    const int bottom = static_cast<int>(std::clamp(std::floor(hi[1] + kPixelSnap) + 1, -reach, reach));
    // The layers the viewport shows, in place of the drawing's own.
    std::unordered_set<TableEntry> hidden;
    for (const auto& [serial, entry] : m_drawing->layers->entries)
        if (!ViewportGraphicGetVisibleLayer(g, entry.name.c_str())) hidden.insert(entry.id);
    std::swap(hidden, m_hiddenLayers);
    // Facets gathered so far belong to the paper and must be painted under its clip, before the
    // clip is narrowed. For the same reason those of the model are painted before the clip is
    // restored further down.
    if (m_pass == Pass::Facets) PaintFacets();
    // Stock objects are selected before the save, since the cache may be emptied during the walk.
    // The restore would otherwise put back a handle that has been deleted meanwhile.
    SelectStock();
    const int level = SaveDC(m_dc);
    IntersectClipRect(m_dc, left, top, right, bottom);
    m_inViewport = true;
    double clip[4];
    std::copy(m_clip, m_clip + 4, clip);
    // Narrows the clip box that OutsideClip and the gate test against, in step with the context's
    // own clipping, by intersecting it with the viewport's box.
    m_clip[0] = std::max(m_clip[0], double(left)), m_clip[1] = std::max(m_clip[1], double(top));
    m_clip[2] = std::min(m_clip[2], double(right)), m_clip[3] = std::min(m_clip[3], double(bottom));
    // Takes a fresh number for this viewport, which WalkInsert mixes into the gate's key, so that
    // what is drawn in here is told apart from the same block drawn elsewhere.
    const uint64_t scope = m_scope;
    m_scope = ++m_scopes;
    Walk(model, inner, attrs, depth + 1);
    m_scope = scope;
    std::copy(clip, clip + 4, m_clip);
    m_inViewport = false;
    if (m_pass == Pass::Facets) PaintFacets();
    SelectStock();
    RestoreDC(m_dc, level);
    // The restore changed the context's objects and text colour behind the remembered ones, so
    // they are forgotten and set anew at next use.
    m_pen = m_brush = m_font = nullptr;
    m_textColour = CLR_INVALID;
    std::swap(hidden, m_hiddenLayers);
}

// Adds to the set the layers that are not to be shown. A layer set overrules visibility both ways:
// a layer outside it is hidden though visible, and one inside it shows though switched off. An id
// with no set behind it counts as no set.
void CollectHiddenLayers(const DrawingStruct* drawing, LONG set, std::unordered_set<TableEntry>& hidden) {
    const bool bySet = set && hostdb::FindEntry(drawing->layerSets, set);
    for (const auto& [serial, entry] : drawing->layers->entries)
        if (auto* layer = dynamic_cast<LayerRec*>(entry.payload.get());
            layer && (bySet ? !IsLayerInLSet(drawing->layerSets, set, entry.id) : !layer->visible))
            hidden.insert(entry.id);
}

// Decides for a graphic as a whole: Walk returns when this is false, so its children and inserted
// block go undrawn with it. Layer 0 is not looked up among the hidden ones.
bool DrawnByRedraw(const GraphicStruct* g, const std::unordered_set<TableEntry>& hiddenLayers) {
    if (!(g->flags & GRAPHIC_FLAG_VISIBLE)) return false;
    if (g->kind == GRAPHIC_KIND_EED || g->kind == GRAPHIC_KIND_HIDDEN || g->kind == GRAPHIC_KIND_INTERNAL)
        return false;
    if (g->layer != 0 && hiddenLayers.count(g->layer)) return false;
    if (g->text && (g->text->record.attributeFlags & TEXT_ATTRIBUTE_HIDDEN)) return false;
    return !IsHiddenCamera(const_cast<GraphicStruct*>(g));
}

// Visits a graphic and what hangs below it: checks, own frame and attributes, its own drawing,
// then the inserted block, then the children. Later graphics paint over earlier ones, so this
// order is what decides the picture.
void Redrawer::Walk(GraphicStruct* g, const MatrixStruct& frameIn, const Attrs& inherited, int depth) {
    if (depth > HOST_MAX_NESTING || !DrawnByRedraw(g, m_hiddenLayers)) return;
    if (m_viewport->cameraId && g->id == m_viewport->cameraId && g->idDrawing == m_drawing) return; // the eye itself
    // Counts vertices against the gate's budget only inside inserted blocks, where the same
    // contents can be visited many times over.
    if (m_insideBlocks) m_gate.Charge(g->vertices.size());
    MatrixStruct frame = frameIn;
    if (g->matrix) hostgeom::Multiply4(g->matrix->m, frameIn.m, frame.m); // own frame, then the parent's
    // What lies off the clip by its own box, with nothing below it, is done with.
    const bool outside = OutsideClip(g, frame);
    // Children and inserts have places of their own and may reach into the clip even when the
    // parent's vertices do not, so only a graphic without them ends here.
    if (outside && !g->first && !g->insert) return;
    // An owned graphic takes over the attributes it was handed, without looking at its own colour,
    // style or width.
    const Attrs attrs = g->owned ? inherited : Resolve(g, inherited);
    if (g->regenId != 0 && DrawByModule(g, frame, attrs, depth)) return;
    const bool facets = m_pass == Pass::Facets;
    // Generated children draw in place of the graphic's own outline (looked for only where there is one).
    auto generated = [g] {
        for (const GraphicStruct* c = g->first; c; c = c->next)
            if (c->childClass & GRAPHIC_CHILD_GENERATED) return true;
        return false;
    };

    if (g->body) {
        if (m_pass != Pass::NoFacets) DrawSolid(g, frame, attrs);
    } else if (g->kind == GRAPHIC_KIND_VIEWPORT) {
        DrawViewportGraphic(g, frame, attrs, depth);
    } else if (outside) {
        // Nothing of its own shows here.
    } else if (g->kind == GRAPHIC_KIND_SURFACE || g->kind == GRAPHIC_KIND_MESH) {
        if (m_pass != Pass::NoFacets) DrawFacets(g, frame, attrs);
    } else if (!facets && !(g->flags & GRAPHIC_FLAG_OUTLINE_HIDDEN)) {
        // The fill comes before the outline and text so that they lie on top of it. It takes
        // frameIn because it applies the graphic's matrix itself.
        DrawFill(g, frameIn, attrs, inherited);
        if (g->kind == GRAPHIC_KIND_TEXT) {
            DrawText(g, frame, attrs);
        } else if (g->kind == GRAPHIC_KIND_IMAGE) {
            DrawImage(g, frame);
        } else if ((g->arc || !g->vertices.empty()) && !generated()) {
            DrawOutline(g, frame, attrs);
        }
    }
    if (g->insert) WalkInsert(g, frame, attrs, depth);
    // For the root that the index was filled for, the children are picked from the index; the
    // plain loop below would visit them all a second time.
    if (m_index && g == m_index->root) {
        WalkIndexed(frame, attrs, depth + 1);
        return;
    }
    for (GraphicStruct* c = g->first; c; c = c->next)
        if (!hostdb::Skipped(c)) Walk(c, frame, attrs, depth + 1);
}

// Measures the root's children once and files them by their vertical range, so that drawing a band
// of the view need not visit all of them. The index keeps pointers to the graphics and serves only
// while the root's children stay as they were.
void Redrawer::FillIndex(RedrawIndexStruct& index, GraphicStruct* root, const MatrixStruct& frame) {
    index = RedrawIndexStruct{};
    index.root = root;
    index.frame = frame;
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (GraphicStruct* c = root->first; c; c = c->next) {
        if (hostdb::Skipped(c)) continue;
        const auto child = static_cast<uint32_t>(index.children.size());
        index.children.push_back(c);
        ExtentsStruct box;
        m_gate.Measures().AddExtents(c, frame, &box, 1);
        if (ExtentsValid(&box) && std::isfinite(box.y1) && std::isfinite(box.y2) && box.y1 <= box.y2) {
            index.spans.push_back({box.y1, box.y2, child});
            low = std::min(low, box.y1), high = std::max(high, box.y2);
        } else {
            // A child without a usable box cannot be ruled out by position, so WalkIndexed picks
            // it for any band.
            index.always.push_back(child);
        }
    }
    // The tall ones apart, so that a part need look back only as far as the tallest of the others.
    const double tall = (high - low) / 16;
    auto isTall = [tall](const RedrawIndexStruct::Span& s) { return s.high - s.low > tall; };
    std::copy_if(index.spans.begin(), index.spans.end(), std::back_inserter(index.tall), isTall);
    index.spans.erase(std::remove_if(index.spans.begin(), index.spans.end(), isTall), index.spans.end());
    std::sort(index.spans.begin(), index.spans.end(),
              [](const RedrawIndexStruct::Span& a, const RedrawIndexStruct::Span& b) { return a.low < b.low; });
    for (const RedrawIndexStruct::Span& s : index.spans)
        index.tallest = std::max(index.tallest, s.high - s.low);
}

void Redrawer::WalkIndexed(const MatrixStruct& frame, const Attrs& attrs, int depth) {
    RedrawIndexStruct& index = *m_index;
    // The clip box's rows in view y, grown by what a line or a dot may reach beyond its points.
    const double margin = (m_widest + kPointSide + 2.0) / m_map.s;
    // View y runs up and pixel y down, so the top row of the clip gives the high end and the
    // bottom row the low end.
    const double high = m_map.cy + (m_map.oy - m_clip[1]) / m_map.s + margin;
    const double low = m_map.cy + (m_map.oy - m_clip[3]) / m_map.s - margin;
    std::vector<uint32_t>& picked = index.picked;
    picked.assign(index.always.begin(), index.always.end());
    if (!(low <= high)) { // no range: every child
        picked.resize(index.children.size());
        for (uint32_t i = 0; i < picked.size(); ++i)
            picked[i] = i;
    } else {
        for (const RedrawIndexStruct::Span& s : index.tall)
            if (s.high >= low && s.low <= high) picked.push_back(s.child);
        // Spans that start from a tallest span's height below the part up to its top.
        auto from = std::lower_bound(index.spans.begin(), index.spans.end(), low - index.tallest,
                                     [](const RedrawIndexStruct::Span& s, double y) { return s.low < y; });
        for (auto it = from; it != index.spans.end() && it->low <= high; ++it)
            if (it->high >= low) picked.push_back(it->child);
        // The lists give children by kind and height; sorting their numbers brings back the
        // drawing order, on which it depends what covers what.
        std::sort(picked.begin(), picked.end());
    }
    // In the graphics' order; the graphic a few ahead is asked for while this one is drawn.
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < picked.size(); ++i) {
        if (i + kAhead < picked.size()) __builtin_prefetch(index.children[picked[i + kAhead]]);
        Walk(index.children[picked[i]], frame, attrs, depth);
    }
}

// Lets the gate choose how the inserted block is shown: walked in full, reduced to a single pixel,
// or skipped.
void Redrawer::WalkInsert(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs, int depth) {
    const GraphicStruct* block = nullptr;
    MatrixStruct inner;
    if (!InsertContents(g, frame, block, inner)) return;
    // Folds what decides the look of the block's contents into one number: the attributes it
    // inherits, the viewport scope and the pass. A new attribute that alters drawing belongs in
    // here as well.
    const uint64_t pen = uint64_t(uint32_t(attrs.colour)) << 32 ^ uint64_t(uint32_t(attrs.style)) << 8 ^
                         std::hash<double>{}(attrs.width) ^ std::hash<double>{}(attrs.dashScale) << 1 ^
                         m_scope << 48 ^ uint64_t(m_pass);
    switch (m_gate.Decide(block, inner, depth + 1, m_clip[0], m_clip[1], m_clip[2], m_clip[3], m_widest + 2.0,
                          pen)) {
    case InsertVerdict::Walk:
        // Enter and Leave bracket the walk as a pair, as do the two steps of m_insideBlocks; an
        // early exit between them would leave later graphics charged as block contents.
        m_gate.Measures().Enter(block);
        ++m_insideBlocks;
        Walk(const_cast<GraphicStruct*>(block), inner, attrs, depth + 1);
        --m_insideBlocks;
        m_gate.Measures().Leave();
        break;
    case InsertVerdict::Dot:
        if (m_pass != Pass::Facets) Dot(m_gate.DotX(), m_gate.DotY(), 1, attrs);
        break;
    case InsertVerdict::Skip:
        break;
    }
}

// Answers true only when the graphic's own geometry surely misses the clip. Whatever cannot be
// judged by a box, such as bodies, viewports, text not yet laid out or odd frames, gives false and
// is drawn.
bool Redrawer::OutsideClip(const GraphicStruct* g, const MatrixStruct& frame) const {
    if (g->body || g->kind == GRAPHIC_KIND_VIEWPORT || (g->vertices.empty() && !g->arc)) return false;
    if (g->kind == GRAPHIC_KIND_TEXT && g->vertices.size() < 5) return false; // not laid out
    const double* e = frame.m;
    // The last column must be that of a plain affine matrix. Under a perspective the corners of a
    // box do not bound what lies inside it.
    if (e[3] != 0.0 || e[7] != 0.0 || e[11] != 0.0 || e[15] != 1.0) return false;
    // The box in view coordinates: of the vertices (their kept box carried through the frame: its two
    // corners when the frame keeps boxes, else its eight), and of the arc.
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    auto add = [&](double x, double y) {
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    };
    if (!g->vertices.empty()) {
        double a[3], b[3];
        g->vertices.Box(a, b);
        // Corner k takes b's coordinate on the axes of its bits; corners 0 and 7 alone when the frame
        // keeps boxes.
        const bool two = KeepsBoxes(frame);
        for (int k = 0; k < 8; k += two ? 7 : 1) {
            // Corner 5, with bits 1 and 4 set, takes b's x, a's y and b's z. Under a rotation all
            // eight are needed, since any of them may become the outermost.
            double x = k & 1 ? b[0] : a[0], y = k & 2 ? b[1] : a[1], z = k & 4 ? b[2] : a[2];
            hostgeom::TransformPoint(&frame, x, y, z);
            add(x, y);
        }
    }
    if (g->arc) {
        ExtentsStruct box;
        AddArcExtents(*g->arc, &frame, &box);
        if (ExtentsValid(&box)) {
            add(box.x1, box.y1);
            add(box.x2, box.y2);
        }
    }
    const double x1 = m_map.ox + (lo[0] - m_map.cx) * m_map.s, x2 = m_map.ox + (hi[0] - m_map.cx) * m_map.s;
    // y is turned over, so the upper pixel bound comes from the higher view coordinate.
    const double y1 = m_map.oy - (hi[1] - m_map.cy) * m_map.s, y2 = m_map.oy - (lo[1] - m_map.cy) * m_map.s;
    // This also catches a box that nothing was added to, whose bounds are still infinite.
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return false;
    // Allows for the width of the widest line and the size of a point's dot, which reach beyond
    // the vertices, plus a little for rounding.
    const double margin = m_widest + kPointSide + 2.0;
    return x2 + margin < m_clip[0] || x1 - margin > m_clip[2] || y2 + margin < m_clip[1] ||
           y1 - margin > m_clip[3];
}

void Redrawer::Dot(double px, double py, int side, const Attrs& attrs) {
    if (attrs.colour == HOST_COLOR_NONE || !std::isfinite(px) || !std::isfinite(py) ||
        std::fabs(px) > kPixelReach || std::fabs(py) > kPixelReach)
        return;
    const POINT at = PixelPoint(px, py);
    // Centres the square on the pixel: with side 3 and x = 10 it covers columns 9 to 11, with side
    // 1 just column 10. FillRect leaves out the right and bottom edge, so x + side is the proper
    // end.
    const LONG x = at.x - (side - 1) / 2, y = at.y - (side - 1) / 2;
    const RECT r{x, y, x + side, y + side};
    SelectBrush(static_cast<COLORREF>(attrs.colour));
    FillRect(m_dc, &r, static_cast<HBRUSH>(m_brush));
}

// Strokes the outline in the finest form available: a point's styled shape or a dot, a spline by
// its sampled points, an arc by chords, and otherwise the plain vertices. The first two go by the
// name of the class registered for the graphic's regen id.
void Redrawer::DrawOutline(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs) {
    AppStruct* app = g->regenId != 0 ? GraphicGetApp(g) : nullptr;
    const RegenClassRec* cls = app ? FindRegenClass(app, g->regenId) : nullptr;
    const std::string_view name = cls ? std::string_view(cls->cls.name) : std::string_view();
    if (name == "KVW30POINT") {
        if (g->vertices.empty()) return;
        if (Path shape; PointStylePath(g, shape)) {
            m_points.clear();
            m_runs.clear();
            m_runOpen = false;
            for (const PathPoint& p : shape)
                if (double px, py; ToPixel(frame, p.x, p.y, p.z, px, py)) AddPoint(px, py, p.drawn);
            StrokeRuns(attrs);
            return;
        }
        double px, py;
        const VertexStruct& v = g->vertices.front();
        if (ToPixel(frame, v.x, v.y, v.z, px, py)) Dot(px, py, kPointSide, attrs);
        return;
    }
    // A B-spline curve by points no farther than half a pixel from it.
    if (name == "KVW30CURVE" &&
        hostmodeler::CurvePoints(g, &frame, 0.5 / m_map.s, kCurveMostPoints, m_curve)) {
        m_points.clear();
        m_runs.clear();
        m_runOpen = false;
        // The samples are x, y, z triples already carried through the frame, so only the view
        // mapping is applied here; ToPixel would transform them again.
        for (size_t i = 0; i + 2 < m_curve.size(); i += 3) {
            const double px = m_map.ox + (m_curve[i] - m_map.cx) * m_map.s;
            const double py = m_map.oy - (m_curve[i + 1] - m_map.cy) * m_map.s;
            if (!std::isfinite(px) || !std::isfinite(py)) {
                m_runOpen = false;
                continue;
            }
            AddPoint(px, py, true);
        }
        StrokeRuns(attrs);
        return;
    }
    if (g->arc) {
        ArcRuns(*g->arc, frame);
        StrokeRuns(attrs);
    } else if (!g->vertices.empty()) {
        OutlineRuns(g, frame);
        StrokeRuns(attrs);
    }
}

// Runs one pass over the viewport's space inside the given clip. Context state, clip box and gate
// are set up before the walk, and the stock objects are selected again before the restore, so
// cached objects are not left in the context.
void Redrawer::DrawSpace(const RECT& clip, Pass pass) {
    m_pass = pass;
    m_gate.BeginWalk();
    m_clip[0] = clip.left, m_clip[1] = clip.top, m_clip[2] = clip.right, m_clip[3] = clip.bottom;
    SelectStock();
    const int level = SaveDC(m_dc);
    IntersectClipRect(m_dc, clip.left, clip.top, clip.right, clip.bottom);
    MatrixStruct frame;
    if (m_viewport->matrix) frame = *m_viewport->matrix;
    const int mode = m_viewport->spaceMode;
    // Paper is the default: model space is drawn only when its bit is set and the paper bit is
    // not.
    const bool paper = (mode & VIEWPORT_SPACE_PAPER) || !(mode & VIEWPORT_SPACE_MODEL);
    GraphicStruct* root =
        paper ? DrawingGetPrintSpaceGraphic(m_drawing, m_drawing->activePaperSpace) : m_drawing->modelRoot;
    if (!root && paper) root = m_drawing->paperRoot;
    // The viewport's index serves the root and frame it was filled for; an empty one is filled now.
    m_index = m_viewport->redrawIndex;
    if (m_index && root && !m_index->root) FillIndex(*m_index, root, frame);
    // An index filled for another root or another frame holds heights that do not apply here. It
    // is left alone, neither refilled nor cleared, and this pass visits the children one by one.
    if (m_index && (m_index->root != root || std::memcmp(m_index->frame.m, frame.m, sizeof frame.m) != 0))
        m_index = nullptr;
    Attrs ground;
    // The outermost by-block colour is black, or the contrast colour when the background itself is
    // black.
    ground.colour = static_cast<LONG>(OnBackground(RGB(0, 0, 0)));
    if (root) Walk(root, frame, ground, 0);
    // The facets are painted once the whole space has been gathered, while the clip is still in
    // force.
    if (pass == Pass::Facets) PaintFacets();
    SelectStock();
    RestoreDC(m_dc, level);
}

} // namespace hostdb

extern "C" {

// The caller owns the new index and releases it with RedrawIndexDispose. It starts without a root,
// and the first DrawSpace that finds it on a viewport fills it.
RedrawIndexStruct* RedrawIndexNew() {
    return new RedrawIndexStruct;
}

// Accepts a null address as well as the address of a null pointer, and clears the caller's
// pointer. Viewports still holding the index are not told, so they must be given another or null
// first.
void RedrawIndexDispose(RedrawIndexStruct** index) {
    if (!index) return;
    delete *index;
    *index = nullptr;
}

// The viewport only borrows the index: one set earlier is not deleted, and the new one has to
// outlive its use in redraws.
void ViewportSetRedrawIndex(ViewportStruct* viewport, RedrawIndexStruct* index) {
    if (viewport) viewport->redrawIndex = index;
}

} // extern "C"

namespace {

constexpr DWORD kEventViewBeforeRedraw = 0x800000;
constexpr DWORD kEventViewAfterRedraw = 0x1000000;

// The application's sinks hear of a view's redraw (the drawing and the view's object), before and after
// it. A redraw that a sink asks for meanwhile tells nobody, so that it cannot call itself again.
class RedrawEvents {
public:
    RedrawEvents(DrawingStruct* drawing, ViewportStruct* viewport) : m_drawing(drawing) {
        // With m_view left null, the destructor stays silent too, so a before event that was held
        // back has no after event on its own.
        if (t_firing || !viewport->comObject) return;
        // The query adds a reference, which keeps the view's object alive through the redraw even
        // if a sink lets go of it; the destructor gives it back.
        viewport->comObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_view));
        Fire(u"ViewBeforeRedraw", kEventViewBeforeRedraw);
    }
    ~RedrawEvents() {
        if (!m_view) return;
        Fire(u"ViewAfterRedraw", kEventViewAfterRedraw);
        m_view->Release();
    }
    // A copy would fire the closing event and release the reference a second time.
    RedrawEvents(const RedrawEvents&) = delete;
    RedrawEvents& operator=(const RedrawEvents&) = delete;

private:
    void Fire(std::u16string_view name, DWORD bit) {
        VARIANT view;
        VariantInit(&view);
        view.vt = VT_DISPATCH;
        // The variant borrows m_view without adding a reference, so it is not cleared afterwards;
        // clearing it would release a reference that the destructor still counts on.
        view.pdispVal = m_view;
        t_firing = true;
        HostFireDrawingEvent(m_drawing, name, bit, {view});
        t_firing = false;
    }

    // Kept per thread, so a sink running on one thread does not silence the events of a redraw on
    // another.
    static thread_local bool t_firing;
    DrawingStruct* m_drawing;
    IDispatch* m_view = nullptr;
};

thread_local bool RedrawEvents::t_firing = false;

} // namespace

extern "C" {

// Draws the viewport, or only the given rectangle of it, and returns 1; without a viewport,
// drawing, device context or usable mapping it returns 0 and fires no events. The last three
// arguments are ignored.
int DrawingRedraw(DrawingStruct* drawing, ViewportStruct* viewport, const RECT* rect, int, int, int) {
    if (!viewport) return 0;
    const RECT& asked = rect ? *rect : viewport->rect;
    hostdb::RecordViewportCall("DrawingRedraw", viewport,
                               {double(asked.left), double(asked.top), double(asked.right), double(asked.bottom)});
    if (!drawing) drawing = viewport->drawing;
    // Comes before MappingOf, so that the mapping is worked out from the viewport as the camera
    // leaves it.
    hostdb::LookThroughCamera(viewport);
    HDC dc = ViewportGetDC(viewport);
    hostdb::ViewMapping mapping;
    if (!drawing || !dc || !hostdb::MappingOf(viewport, mapping)) return 0;
    // A copy, where asked is only a reference: a sink of the event fired next may change the
    // viewport's rectangle, and the clip should not change with it.
    const RECT clip = rect ? *rect : viewport->rect;
    const RedrawEvents events(drawing, viewport);
    {
        // The inner block ends the redrawer before events goes out of scope, so the context is
        // restored and the GDI objects are deleted by the time the sinks hear that the redraw is
        // done.
        hostdb::Redrawer redrawer(dc, drawing, viewport, mapping);
        redrawer.DrawSpace(clip, hostdb::Redrawer::Pass::All);
    }
    return 1;
}

} // extern "C"
