// Gradient fills: the gradient laid out as a mesh of coloured triangles over a scratch image of the
// figure's box (GradientFill), and the scratch image put down inside the figure's polygons only: it
// is mixed into the target by exclusive-or, the polygons are filled black, and the second
// exclusive-or leaves the target's pixels outside them as they were.
#include "gradientfill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hostdb {

namespace {

// Mesh co-ordinates beyond this reach (pixels) are held at it.
constexpr double kCoordLimit = double(1 << 28);
// Segments of the circle of a radial gradient (at most), of the sweep of an angle gradient, and of
// each edge of a curved contour.
constexpr int kRadialMostSegments = 256;
constexpr int kAngleSegments = 360;
constexpr int kCurveSegments = 8;

struct Pt {
    double x, y;
};

// Gradient co-ordinates to scratch pixels.
struct Affine {
    // A point maps to x' = a*x + b*y + c and y' = d*x + e*y + f. Linear leaves out c and f,
    // because a direction or a length must not move with the origin.
    double a, b, c, d, e, f;
    Pt Map(double x, double y) const { return {a * x + b * y + c, d * x + e * y + f}; }
    Pt Linear(double x, double y) const { return {a * x + b * y, d * x + e * y}; }
    double Det() const { return a * e - b * d; }
    bool Finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
               std::isfinite(f);
    }
};

bool Finite(Pt p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

COLORREF ColourOf(DWORD stored) {
    return COLORREF(stored & 0xFFFFFF);
}

COLORREF Mix(COLORREF a, COLORREF b, double t) {
    // Holding t to 0..1 lets callers pass values beyond the gradient's ends and get the end
    // colour. A channel going from 100 to 200 gives 125 at t = 0.25.
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int x, int y) { return BYTE(std::lround(x + (y - x) * t)); };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

// The grey that stands out against a colour (its luminance turned over).
COLORREF ContrastGrey(COLORREF c) {
    // The weighted sum is cut to a whole number before it is turned over: pure red gives 76.5, so
    // 76, and the grey is 255 - 76 = 179.
    const int v = int(0.3 * GetRValue(c) + 0.59 * GetGValue(c) + 0.11 * GetBValue(c));
    const BYTE g = BYTE(255 - v);
    return RGB(g, g, g);
}

LONG Coord(double v) {
    // NaN becomes 0, and the limit is applied before rounding so that even an infinite value fits
    // a LONG.
    return std::isnan(v) ? 0 : LONG(std::lround(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

// Triangles are handed over in the order they were added, and the builders rely on later ones
// covering earlier ones: a full cover goes in first, the figure's own shapes after it.
class Mesh {
public:
    void Clear() {
        m_vertices.clear();
        m_triangles.clear();
    }
    void Triangle(Pt p0, COLORREF c0, Pt p1, COLORREF c1, Pt p2, COLORREF c2) {
        // Checked before anything is stored, so a dropped triangle leaves no stray vertices. Each
        // triangle owns three new vertices, which lets neighbours give different colours to the
        // same point.
        if (!Finite(p0) || !Finite(p1) || !Finite(p2)) return;
        const ULONG at = ULONG(m_vertices.size());
        m_vertices.push_back(Vertex(p0, c0));
        m_vertices.push_back(Vertex(p1, c1));
        m_vertices.push_back(Vertex(p2, c2));
        m_triangles.push_back(GRADIENT_TRIANGLE{at, at + 1, at + 2});
    }
    // The corners must run round the outline, because the quad is cut along the diagonal from p0
    // to p2.
    void Quad(Pt p0, COLORREF c0, Pt p1, COLORREF c1, Pt p2, COLORREF c2, Pt p3, COLORREF c3) {
        Triangle(p0, c0, p1, c1, p2, c2);
        Triangle(p0, c0, p2, c2, p3, c3);
    }
    // The whole scratch image in one colour.
    void Cover(SIZE size, COLORREF c) {
        // The cover starts one pixel outside the image and ends one pixel past it, so the edges of
        // its triangles fall where nothing is seen.
        const double w = size.cx + 1.0, h = size.cy + 1.0;
        Quad({-1, -1}, c, {w, -1}, c, {w, h}, c, {-1, h}, c);
    }
    bool Draw(HDC dc) const {
        if (m_triangles.empty()) return true;
        return GradientFill(dc, m_vertices.data(), ULONG(m_vertices.size()), m_triangles.data(),
                            ULONG(m_triangles.size()), GRADIENT_FILL_TRIANGLE) != FALSE;
    }

private:
    static TRIVERTEX Vertex(Pt p, COLORREF c) {
        // The mesh takes 16-bit channels, so each 8-bit value moves to the high byte: 0x80 becomes
        // 0x8000.
        return TRIVERTEX{Coord(p.x), Coord(p.y), COLOR16(GetRValue(c) << 8), COLOR16(GetGValue(c) << 8),
                         COLOR16(GetBValue(c) << 8), 0};
    }
    std::vector<TRIVERTEX> m_vertices;
    std::vector<GRADIENT_TRIANGLE> m_triangles;
};

// The distance from p to the farthest corner of the scratch image (and a pixel more).
double Reach(Pt p, SIZE size) {
    double r = 0.0;
    for (const Pt c : {Pt{0, 0}, Pt{double(size.cx), 0}, Pt{0, double(size.cy)}, Pt{double(size.cx), double(size.cy)}})
        r = std::max(r, std::hypot(c.x - p.x, c.y - p.y));
    return r + 2.0;
}

// Bands across the scratch image along the direction from `from` (t = 0) by `step` (t = 1), cut at
// the break values so that the colour is linear in each.
template <class ColourAt>
bool Bands(Mesh& mesh, Pt from, Pt step, SIZE size, std::initializer_list<double> breaks, ColourAt colourAt) {
    const double l2 = step.x * step.x + step.y * step.y;
    // Written as a negated comparison so that NaN fails as well. On false nothing has been added,
    // and the callers cover the image in one colour instead.
    if (!(l2 > 1e-12) || !std::isfinite(l2)) return false;
    const double len = std::sqrt(l2);
    const Pt n{-step.y / len, step.x / len};
    double tLo = HUGE_VAL, tHi = -HUGE_VAL, sLo = HUGE_VAL, sHi = -HUGE_VAL;
    for (const Pt c : {Pt{0, 0}, Pt{double(size.cx), 0}, Pt{0, double(size.cy)}, Pt{double(size.cx), double(size.cy)}}) {
        // Each image corner is projected on the step and on its normal to find the range to cover.
        // With a step of (10, 0) from (0, 0) and a 40 by 20 image, t runs from 0 to 4 and s from 0
        // to 20.
        const double dx = c.x - from.x, dy = c.y - from.y;
        const double t = (dx * step.x + dy * step.y) / l2, s = dx * n.x + dy * n.y;
        tLo = std::min(tLo, t), tHi = std::max(tHi, t), sLo = std::min(sLo, s), sHi = std::max(sHi, s);
    }
    // t counts whole steps and s counts pixels, so a two-pixel margin is 2 / len in one and 2 in
    // the other. For a step of 10 pixels, t from 0 to 4 becomes -0.2 to 4.2.
    tLo -= 2.0 / len, tHi += 2.0 / len, sLo -= 2.0, sHi += 2.0;
    if (!std::isfinite(tLo) || !std::isfinite(tHi) || !std::isfinite(sLo) || !std::isfinite(sHi)) return false;
    double cuts[8];
    int count = 0;
    cuts[count++] = tLo;
    // Breaks must be in ascending order, and at most six fit beside the two ends. Cuts at -0.2, 0,
    // 1 and 4.2 make three bands: flat, blended, flat.
    for (const double b : breaks)
        if (b > tLo && b < tHi) cuts[count++] = b;
    cuts[count++] = tHi;
    auto at = [&](double t, double s) { return Pt{from.x + step.x * t + n.x * s, from.y + step.y * t + n.y * s}; };
    for (int i = 0; i + 1 < count; ++i) {
        const double ta = cuts[i], tb = cuts[i + 1];
        const COLORREF ca = colourAt(ta), cb = colourAt(tb);
        mesh.Quad(at(ta, sLo), ca, at(tb, sLo), cb, at(tb, sHi), cb, at(ta, sHi), ca);
    }
    return true;
}

// A closed contour of a custom gradient: its points (scratch pixels) and colours; for the curved type
// the points between the given ones follow a closed Catmull-Rom spline.
void ContourPoints(const GradientView& g, const Affine& map, Pt origin, bool curved, std::vector<Pt>& pts,
                   std::vector<COLORREF>& colours) {
    std::vector<Pt> given;
    std::vector<COLORREF> givenColours;
    given.reserve(size_t(g.count));
    // Point 0 is the centre, so the contour begins at 1. The other points are stored as offsets
    // from the centre and become absolute here, before the map is applied.
    for (int i = 1; i < g.count; ++i) {
        const GradientBrushPoint p = g.Point(i);
        const Pt q{double(p.x) + origin.x, double(p.y) + origin.y};
        if (!Finite(q)) continue; // a point that is not a number is left out
        given.push_back(q);
        givenColours.push_back(ColourOf(p.colour));
    }
    const size_t n = given.size();
    pts.clear();
    colours.clear();
    // A curve needs at least three points; fewer are passed on as they are, and the caller decides
    // what to do with them.
    if (!curved || n < 3) {
        for (size_t i = 0; i < n; ++i) {
            pts.push_back(map.Map(given[i].x, given[i].y));
            colours.push_back(givenColours[i]);
        }
        return;
    }
    pts.reserve(n * kCurveSegments);
    colours.reserve(n * kCurveSegments);
    for (size_t i = 0; i < n; ++i) {
        // Neighbours wrap round, since the contour is closed. Adding n before taking 1 away keeps
        // the unsigned index from going below zero at i = 0.
        const Pt p0 = given[(i + n - 1) % n], p1 = given[i], p2 = given[(i + 1) % n], p3 = given[(i + 2) % n];
        for (int k = 0; k < kCurveSegments; ++k) {
            // t runs from 0 to 7/8 and never reaches 1, because that point is the next segment's
            // first. At t = 0 the spline gives p1 itself, so the curve passes through the given
            // points; four of them make 32.
            const double t = double(k) / kCurveSegments, t2 = t * t, t3 = t2 * t;
            auto spline = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
            };
            pts.push_back(map.Map(spline(p0.x, p1.x, p2.x, p3.x), spline(p0.y, p1.y, p2.y, p3.y)));
            colours.push_back(Mix(givenColours[i], givenColours[(i + 1) % n], t));
        }
    }
}

// Build must succeed before Paint, and is meant for one run per object because it appends to the
// mesh and the lines. The view is held by reference and must outlive the painter; the map and the
// size are copies.
class GradientPainter {
public:
    GradientPainter(const GradientView& g, const Affine& map, SIZE size) : m_g(g), m_map(map), m_size(size) {}

    // Builds the mesh (and the contour); false when the gradient has too few finite points.
    bool Build() {
        const int type = m_g.header.type;
        const bool custom = type == GRADIENT_TYPE_CUSTOM || type == GRADIENT_TYPE_CUSTOM_CURVED;
        // A custom gradient needs only its centre here, as Custom falls back to one colour when
        // the contour is too short. The other types read point 1 as well.
        if (m_g.count < (custom ? 1 : 2)) return false;
        const GradientBrushPoint q0 = m_g.Point(0);
        const Pt g0{q0.x, q0.y};
        if (!Finite(g0)) return false;
        const COLORREF c1 = ColourOf(q0.colour);
        if (custom) return Custom(g0, c1, type == GRADIENT_TYPE_CUSTOM_CURVED);
        const GradientBrushPoint q1 = m_g.Point(1);
        const Pt g1{q1.x, q1.y};
        if (!Finite(g1)) return false;
        const COLORREF c2 = ColourOf(q1.colour);
        m_contourColour = ContrastGrey(c2);
        const Pt p0 = m_map.Map(g0.x, g0.y);
        switch (type) {
        case GRADIENT_TYPE_LINEAR: {
            // The step is mapped without the origin, so t = 0 lies on point 0 and t = 1 on point
            // 1.
            const Pt step = m_map.Linear(g1.x - g0.x, g1.y - g0.y);
            if (!Bands(m_mesh, p0, step, m_size, {0.0, 1.0}, [&](double t) { return Mix(c1, c2, t); }))
                m_mesh.Cover(m_size, c2);
            EdgeLine(p0, step, 0.0);
            EdgeLine(p0, step, 1.0);
            return true;
        }
        case GRADIENT_TYPE_REFLECTED: {
            const Pt step = m_map.Linear(g1.x - g0.x, g1.y - g0.y);
            // The colour is c1 on the middle line and reaches c2 half a step to either side: t =
            // -0.25 gives 0.5, an even mix. The break at 0 is needed because the slope turns
            // there.
            if (!Bands(m_mesh, p0, step, m_size, {-0.5, 0.0, 0.5},
                       [&](double t) { return Mix(c1, c2, 2.0 * std::fabs(t)); }))
                m_mesh.Cover(m_size, c2);
            EdgeLine(p0, step, -0.5);
            EdgeLine(p0, step, 0.0);
            EdgeLine(p0, step, 0.5);
            return true;
        }
        // Only the x of point 1 counts, as the radius, and its sign is dropped.
        case GRADIENT_TYPE_RADIAL: return Radial(g0, p0, std::fabs(double(g1.x)), c1, c2);
        case GRADIENT_TYPE_DIAMOND: {
            m_mesh.Cover(m_size, c2);
            const double a = g1.x, b = g1.y;
            // Point 1 is the offset of one corner from the centre, and the other three are its
            // quarter turns. An offset of (3, 0) gives (3, 0), (0, 3), (-3, 0) and (0, -3), in
            // order round the diamond.
            const Pt corners[4] = {m_map.Map(g0.x + a, g0.y + b), m_map.Map(g0.x - b, g0.y + a),
                                   m_map.Map(g0.x - a, g0.y - b), m_map.Map(g0.x + b, g0.y - a)};
            for (int i = 0; i < 4; ++i)
                m_mesh.Triangle(p0, c1, corners[i], c2, corners[(i + 1) % 4], c2);
            m_contour.assign(corners, corners + 4);
            m_contour.push_back(corners[0]);
            return true;
        }
        case GRADIENT_TYPE_ANGLE: return Angle(g0, g1, p0, c1, c2);
        default: return false;
        }
    }

    bool Paint(HDC dc) const {
        if (!m_mesh.Draw(dc)) return false;
        // The contour and the edge lines are built in any case but drawn only with this flag,
        // after the mesh so that they lie on top of it.
        if (m_g.header.flags & GRADIENT_FLAG_PATH_CONTOUR) {
            HPEN pen = CreatePen(PS_SOLID, 1, m_contourColour);
            HGDIOBJ old = pen ? SelectObject(dc, pen) : nullptr;
            if (m_contour.size() >= 2) DrawLine(dc, m_contour);
            for (const auto& line : m_lines)
                DrawLine(dc, line);
            if (pen) {
                // The old pen goes back first, since a pen must not be deleted while it is
                // selected in a device context.
                SelectObject(dc, old);
                DeleteObject(pen);
            }
        }
        return true;
    }

private:
    static void DrawLine(HDC dc, const std::vector<Pt>& pts) {
        std::vector<POINT> line(pts.size());
        for (size_t i = 0; i < pts.size(); ++i)
            line[i] = POINT{Coord(pts[i].x), Coord(pts[i].y)};
        Polyline(dc, line.data(), int(line.size()));
    }

    // The line across the scratch image through from + step * t, square to step.
    void EdgeLine(Pt from, Pt step, double t) {
        const double len = std::hypot(step.x, step.y);
        if (!(len > 1e-9) || !std::isfinite(len)) return;
        const Pt at{from.x + step.x * t, from.y + step.y * t};
        // The reach is measured from the line's own middle point, so going that far both ways
        // crosses the whole image wherever the line lies.
        const double r = Reach(at, m_size);
        const Pt n{-step.y / len * r, step.x / len * r};
        m_lines.push_back({Pt{at.x - n.x, at.y - n.y}, Pt{at.x + n.x, at.y + n.y}});
    }

    bool Radial(Pt g0, Pt p0, double radius, COLORREF c1, COLORREF c2) {
        // The area outside the circle takes the end colour, and this cover is all that is left
        // when the radius is zero or not finite.
        m_mesh.Cover(m_size, c2);
        if (!(radius > 0.0) || !std::isfinite(radius)) return true;
        // The two radii are mapped apart because a fitted map may scale x and y differently and
        // turn the circle into an ellipse; the longer one sets how fine it is cut.
        const Pt ax = m_map.Linear(radius, 0), ay = m_map.Linear(0, radius);
        const double pixels = std::max(std::hypot(ax.x, ax.y), std::hypot(ay.x, ay.y));
        if (!std::isfinite(pixels)) return true;
        // One segment for about four pixels of the circumference, held between 16 and 256. A
        // radius of 100 pixels gives 628.3 / 4, so 158 segments.
        const int segments = int(std::clamp(std::ceil(pixels * 2 * M_PI / 4.0), 16.0, double(kRadialMostSegments)));
        m_contour.clear();
        // Runs one past the last segment, so the first point is repeated at the end. That closes
        // the contour line and keeps k + 1 in range in the loop below.
        for (int k = 0; k <= segments; ++k) {
            const double a = 2 * M_PI * k / segments;
            m_contour.push_back(m_map.Map(g0.x + radius * std::cos(a), g0.y + radius * std::sin(a)));
        }
        for (int k = 0; k < segments; ++k)
            m_mesh.Triangle(p0, c1, m_contour[size_t(k)], c2, m_contour[size_t(k) + 1], c2);
        return true;
    }

    // The colour turns from c1 to c2 once round the centre, counter-clockwise in the gradient's
    // co-ordinates from the direction of point 1.
    bool Angle(Pt g0, Pt g1, Pt p0, COLORREF c1, COLORREF c2) {
        const double det = m_map.Det();
        const Pt dir = m_map.Linear(g1.x - g0.x, g1.y - g0.y);
        // turn divides by the determinant, and a zero direction has no starting angle, so either
        // case falls back to the start colour over the whole image.
        if (!(std::fabs(det) > 1e-18) || !Finite(dir) || !(std::hypot(dir.x, dir.y) > 1e-12)) {
            m_mesh.Cover(m_size, c1);
            return true;
        }
        const double r = Reach(p0, m_size);
        // A negative determinant means the map mirrors, as the fitted modes do by turning y over.
        // Counter-clockwise in the gradient then runs the other way in pixels, so the sweep
        // changes sign.
        const double start = std::atan2(dir.y, dir.x), sense = det > 0 ? 1.0 : -1.0;
        // The angle in the gradient's co-ordinates of a pixel direction, from the start, 0 to 2 pi.
        const double base = std::atan2(double(g1.y - g0.y), double(g1.x - g0.x));
        auto turn = [&](double px, double py) {
            // Undoes the linear part of the map. The colour has to follow the gradient's own
            // angle, because unequal scales in x and y do not keep angles in pixels.
            const double gx = (m_map.e * px - m_map.b * py) / det, gy = (-m_map.d * px + m_map.a * py) / det;
            double a = std::atan2(gy, gx) - base;
            while (a < 0) a += 2 * M_PI;
            while (a >= 2 * M_PI) a -= 2 * M_PI;
            return a;
        };
        Pt prev{p0.x + std::cos(start) * r, p0.y + std::sin(start) * r};
        COLORREF prevColour = c1;
        for (int k = 1; k <= kAngleSegments; ++k) {
            const double a = start + sense * 2 * M_PI * k / kAngleSegments;
            const Pt next{p0.x + std::cos(a) * r, p0.y + std::sin(a) * r};
            // The last step ends on the starting direction, where the measured turn could come out
            // as 0 and bring back c1. Setting 1 makes the sweep end on c2.
            const double t = k == kAngleSegments ? 1.0 : turn(next.x - p0.x, next.y - p0.y) / (2 * M_PI);
            const COLORREF nextColour = Mix(c1, c2, t);
            // All wedges meet at the centre, where no single colour fits, so each takes the mean
            // of its two outer colours there.
            m_mesh.Triangle(p0, Mix(prevColour, nextColour, 0.5), prev, prevColour, next, nextColour);
            prev = next;
            prevColour = nextColour;
        }
        m_lines.push_back({p0, Pt{p0.x + std::cos(start) * r, p0.y + std::sin(start) * r}});
        return true;
    }

    // From the centre's colour to each contour point's, and on past the contour in the contour's
    // colours.
    bool Custom(Pt g0, COLORREF c1, bool curved) {
        std::vector<Pt> pts;
        std::vector<COLORREF> colours;
        ContourPoints(m_g, m_map, g0, curved, pts, colours);
        const Pt p0 = m_map.Map(g0.x, g0.y);
        if (!Finite(p0)) return false;
        // Fewer than three points enclose no area, so the image takes the first contour colour, or
        // the centre's when no point is left.
        if (pts.size() < 3) {
            m_mesh.Cover(m_size, colours.empty() ? c1 : colours.front());
            return true;
        }
        m_contourColour = ContrastGrey(colours.front());
        m_mesh.Cover(m_size, colours.front());
        const double r = Reach(p0, m_size);
        std::vector<Pt> far(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            const double dx = pts[i].x - p0.x, dy = pts[i].y - p0.y, d = std::hypot(dx, dy);
            // Moves the point outward along its ray to r + d from the centre: with d = 10 and r =
            // 50 it lands 60 pixels away, past every corner of the image. A point on the centre
            // has no ray and stays where it is.
            far[i] = d > 1e-9 && std::isfinite(d) ? Pt{p0.x + dx / d * (r + d), p0.y + dy / d * (r + d)} : pts[i];
        }
        const size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            m_mesh.Quad(pts[i], colours[i], pts[j], colours[j], far[j], colours[j], far[i], colours[i]);
        }
        // The inner triangles are added after the outer quads, so the blend from the centre wins
        // where the two overlap, as they can on a contour that bends inward.
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            m_mesh.Triangle(p0, c1, pts[i], colours[i], pts[j], colours[j]);
        }
        m_contour = pts;
        m_contour.push_back(pts.front());
        return true;
    }

    const GradientView& m_g;
    Affine m_map;
    SIZE m_size;
    Mesh m_mesh;
    COLORREF m_contourColour = 0;
    std::vector<Pt> m_contour;
    std::vector<std::vector<Pt>> m_lines;
};

// Owns a memory device context with a 24-bit bitmap selected in it. Make can stop halfway, and the
// destructor then frees just what exists. Make is for one call per object, as a second would
// overwrite the handles.
struct Scratch {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    BYTE* bits = nullptr;

    bool Make(HDC like, SIZE size) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.cx;
        info.bmiHeader.biHeight = size.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* rows = nullptr;
        bitmap = CreateDIBSection(like, &info, DIB_RGB_COLORS, &rows, nullptr, 0);
        if (!bitmap) return false;
        dc = CreateCompatibleDC(like);
        if (!dc) return false;
        previous = SelectObject(dc, bitmap);
        bits = static_cast<BYTE*>(rows);
        return bits != nullptr;
    }
    ~Scratch() {
        if (dc) {
            // The bitmap has to be out of the device context before it can be deleted, so the
            // previous one is selected back first.
            if (previous) SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
    }
};

} // namespace

bool FillRingsMasked(HDC dc, const POINT* points, const INT* rings, int ringCount, int fillMode, int transparency,
                     const ScratchPainter& paint) {
    // False means bad arguments or a failed step before the target is touched; a figure with
    // nothing to show returns true.
    if (!dc || !points || !rings || ringCount <= 0) return false;
    std::vector<POINT> kept;
    std::vector<INT> sizes;
    LONG left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    size_t at = 0;
    for (int i = 0; i < ringCount; ++i) {
        if (rings[i] < 0) return false;
        if (rings[i] >= 3) {
            for (INT k = 0; k < rings[i]; ++k) {
                const POINT p = points[at + size_t(k)];
                kept.push_back(p);
                left = std::min(left, p.x), right = std::max(right, p.x);
                top = std::min(top, p.y), bottom = std::max(bottom, p.y);
            }
            sizes.push_back(rings[i]);
        }
        // Rings under three points are not kept, but their points still have to be stepped over:
        // with sizes 4, 2, 3 the third ring starts at index 6.
        at += size_t(rings[i]);
    }
    if (sizes.empty()) return true;
    RECT clip{};
    if (GetClipBox(dc, &clip) == ERROR) return false;
    // Right and bottom are exclusive, so points from 10 to 19 give a right edge of 20. The
    // addition is done in 64 bits because the largest LONG plus one would overflow. Cutting to the
    // clip box keeps the scratch image small for a huge figure.
    const RECT box{std::max(left, clip.left), std::max(top, clip.top),
                   LONG(std::min<int64_t>(int64_t(right) + 1, clip.right)),
                   LONG(std::min<int64_t>(int64_t(bottom) + 1, clip.bottom))};
    if (box.left >= box.right || box.top >= box.bottom) return true;
    transparency = std::clamp(transparency, 0, 100);
    if (transparency == 100) return true;
    const SIZE size{box.right - box.left, box.bottom - box.top};
    Scratch fill;
    // The painter gets the target position of scratch pixel (0, 0), which it needs to line its
    // drawing up with the figure.
    if (!fill.Make(dc, size) || !paint(fill.dc, POINT{box.left, box.top}, size)) return false;
    if (transparency > 0) {
        // What lies below shows through: the scratch image mixed with a copy of the target's pixels.
        Scratch below;
        if (!below.Make(dc, size) || !BitBlt(below.dc, 0, 0, size.cx, size.cy, dc, box.left, box.top, SRCCOPY))
            return false;
        // GDI may hold drawing calls back in a batch, so they must be finished before the bitmap
        // memory is read directly.
        GdiFlush();
        // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are
        // stored in 16. Both images have the same size and format, so one byte index serves both.
        const size_t bytes = ((size_t(size.cx) * 3 + 3) & ~size_t(3)) * size_t(size.cy);
        const int keep = 100 - transparency;
        // The 50 rounds to the nearest value. At transparency 25, a fill byte of 200 over 100
        // gives (15000 + 2500 + 50) / 100 = 175.
        for (size_t i = 0; i < bytes; ++i)
            fill.bits[i] = BYTE((fill.bits[i] * keep + below.bits[i] * transparency + 50) / 100);
    }
    const int saved = SaveDC(dc);
    // Traced on one byte, target 0x5A and scratch 0x0F: this step gives 0x55. Outside the polygons
    // the second pass turns 0x55 back into 0x5A; inside, black is 0 and the pass leaves 0x0F.
    BitBlt(dc, box.left, box.top, size.cx, size.cy, fill.dc, 0, 0, SRCINVERT);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // No outline is drawn, as a pen's line would change pixels that the fill does not own. Copy
    // mode then makes the fill plain black whatever mixing mode the caller had set.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SetROP2(dc, R2_COPYPEN);
    SetPolyFillMode(dc, fillMode);
    // All rings go in one call so that the fill mode can treat inner rings as holes; separate
    // calls would fill them.
    PolyPolygon(dc, kept.data(), sizes.data(), int(sizes.size()));
    BitBlt(dc, box.left, box.top, size.cx, size.cy, fill.dc, 0, 0, SRCINVERT);
    RestoreDC(dc, saved);
    return true;
}

bool FillGradientRings(HDC dc, const GradientView& gradient, const POINT* points, const INT* rings, int ringCount,
                       const double* frame, int fillMode, int transparency) {
    if (!frame) return false;
    Affine map{frame[0], frame[1], frame[2], frame[3], frame[4], frame[5]};
    // The frame must be finite even in the fitted modes, which replace it further down.
    if (!map.Finite() || !points || !rings || ringCount <= 0) return false;
    // The figure's box (all its rings, before clipping) for the fitted modes and the origin.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    size_t at = 0;
    for (int i = 0; i < ringCount; ++i) {
        if (rings[i] < 0) return false;
        if (rings[i] >= 3)
            for (INT k = 0; k < rings[i]; ++k) {
                const POINT p = points[at + size_t(k)];
                left = std::min(left, double(p.x)), right = std::max(right, double(p.x));
                top = std::min(top, double(p.y)), bottom = std::max(bottom, double(p.y));
            }
        at += size_t(rings[i]);
    }
    // Still at their starting values, the bounds show that no ring had three points, so there is
    // nothing to fill.
    if (!(left <= right)) return true;
    // The added 1 counts the last pixel as covered: points from 10 to 19 give a centre of 15 and a
    // half width of 5.
    const double cx = (left + right + 1) / 2, cy = (top + bottom + 1) / 2;
    const double hw = std::max((right - left + 1) / 2, 0.5), hh = std::max((bottom - top + 1) / 2, 0.5);
    switch (gradient.header.fitMode) {
    case GRADIENT_FIT_NONE:
        // Origin mode 0 moves the gradient's origin to the middle of the figure and keeps the
        // frame's scale and rotation; other modes keep the frame's own origin.
        if (gradient.header.originMode == 0) map.c = cx, map.f = cy;
        break;
    case 1: {
        // One scale for both axes, from the longer half, keeps circles round. The minus sign turns
        // y upward.
        const double s = std::max(hw, hh);
        map = Affine{s, 0, cx, 0, -s, cy};
        break;
    }
    // Each axis is stretched on its own, so gradient point (1, 1) lands on the right and top edges
    // of the box.
    default: map = Affine{hw, 0, cx, 0, -hh, cy}; break;
    }
    return FillRingsMasked(dc, points, rings, ringCount, fillMode, transparency,
                           [&](HDC scratch, POINT origin, SIZE size) {
                               // The map is made from the whole figure and only shifted to the
                               // scratch image's corner, so the gradient stays in place when
                               // clipping changes the visible part.
                               Affine local = map;
                               local.c -= origin.x;
                               local.f -= origin.y;
                               GradientPainter painter(gradient, local, size);
                               // A failed Build or mesh makes the whole fill return false while
                               // the target's pixels are still unchanged.
                               return painter.Build() && painter.Paint(scratch);
                           });
}

} // namespace hostdb
