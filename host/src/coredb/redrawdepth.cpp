// The facet pass's paint. Each pixel shows the facet nearest the viewer there, found through a depth
// buffer: no order of whole facets draws right faces that overlap one another in turn, or a long face
// that passes behind a small one at one end and in front of it at the other. The buffer covers a band of
// rows at a time, so memory stays bounded however large the picture.
#include "redrawer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hostdb {

namespace {

// Pixels of a band: its depth buffer and the device's pixels it is painted on.
constexpr size_t kBandPixels = size_t{1} << 20;
constexpr uint32_t kNoFacet = std::numeric_limits<uint32_t>::max();
// Depths (0 farthest, 1 nearest of the facets painted) closer than this count as one for an edge.
constexpr float kEdgeDepthSlack = 1e-4f;

// A band's pixels read from the device, changed and written back: a 32-bit bitmap whose rows are
// 0x00RRGGBB words.
class BandBitmap {
public:
    BandBitmap(HDC like, int width, int rows) {
        m_bitmap = CreateBitmap(width, rows, 1, 32, nullptr);
        m_dc = m_bitmap ? CreateCompatibleDC(like) : nullptr;
        if (m_dc) m_previous = SelectObject(m_dc, m_bitmap);
    }
    ~BandBitmap() {
        if (m_dc) {
            SelectObject(m_dc, m_previous);
            DeleteDC(m_dc);
        }
        if (m_bitmap) DeleteObject(m_bitmap);
    }
    BandBitmap(const BandBitmap&) = delete;
    BandBitmap& operator=(const BandBitmap&) = delete;

    bool Ready() const { return m_dc != nullptr; }
    // The device's pixels of `box` into `pixels` (width x height words); false when it has none to read.
    bool Read(HDC device, const RECT& box, std::vector<uint32_t>& pixels) {
        const int w = box.right - box.left, h = box.bottom - box.top;
        pixels.resize(size_t(w) * size_t(h));
        const LONG bytes = LONG(pixels.size() * sizeof(uint32_t));
        return BitBlt(m_dc, 0, 0, w, h, device, box.left, box.top, SRCCOPY) &&
               GetBitmapBits(m_bitmap, bytes, pixels.data()) == bytes;
    }
    void Write(HDC device, const RECT& box, const std::vector<uint32_t>& pixels) {
        SetBitmapBits(m_bitmap, DWORD(pixels.size() * sizeof(uint32_t)), pixels.data());
        BitBlt(device, box.left, box.top, box.right - box.left, box.bottom - box.top, m_dc, 0, 0, SRCCOPY);
    }

private:
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_previous = nullptr;
};

uint32_t Word(COLORREF c) {
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Where an edge of a facet crosses a row's centre line: x, depth, and +1 or -1 by its direction.
struct Crossing {
    double x;
    double z;
    int winding;
};

} // namespace

void Redrawer::PaintFacets() {
    if (!m_facets.empty() && !PaintFacetsByDepth()) PaintFacetsFarToNear();
    m_facets.clear();
    m_facetPoints.clear();
    m_facetEdges.clear();
    m_facetZ.clear();
}

void Redrawer::PaintFacetsFarToNear() {
    std::vector<uint32_t> order(m_facets.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return m_facets[a].depth < m_facets[b].depth; });
    if (m_pen != GetStockObject(NULL_PEN)) {
        m_pen = GetStockObject(NULL_PEN);
        SelectObject(m_dc, m_pen);
        m_lastPenValid = false;
    }
    SetPolyFillMode(m_dc, WINDING);
    for (uint32_t i : order) {
        const Facet& f = m_facets[i];
        SelectBrush(f.colour);
        if (m_hiddenLine) SelectObject(m_dc, GetStockObject(NULL_PEN));
        Polygon(m_dc, m_facetPoints.data() + f.first, static_cast<int>(f.count));
        if (m_hiddenLine) {
            Attrs edge;
            edge.colour = static_cast<LONG>(OnBackground(f.edge));
            if (SelectPen(edge))
                for (uint32_t k = 0; k < f.count; ++k) {
                    if (!m_facetEdges[f.first + k]) continue;
                    const POINT ends[2] = {m_facetPoints[f.first + k],
                                           m_facetPoints[f.first + (k + 1) % f.count]};
                    Polyline(m_dc, ends, 2);
                }
            m_pen = nullptr;
            m_lastPenValid = false;
        }
    }
}

bool Redrawer::PaintFacetsByDepth() {
    // The pixels the facets may reach: the box of their corners within the clip box.
    RECT clip{};
    if (GetClipBox(m_dc, &clip) == ERROR) return false;
    LONG left = std::numeric_limits<LONG>::max(), top = left, right = std::numeric_limits<LONG>::min(),
         bottom = right;
    for (const POINT& p : m_facetPoints) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    const RECT box{std::max(left, clip.left), std::max(top, clip.top),
                   LONG(std::min<int64_t>(int64_t(right) + 1, clip.right)),
                   LONG(std::min<int64_t>(int64_t(bottom) + 1, clip.bottom))};
    if (box.left >= box.right || box.top >= box.bottom) return true;
    const int width = int(box.right - box.left);
    const int bandRows =
        int(std::clamp<int64_t>(int64_t(kBandPixels / size_t(width)), 1, box.bottom - box.top));
    BandBitmap band(m_dc, width, bandRows);
    if (!band.Ready()) return false;

    // Depths from 0 (the farthest corner) to 1 (the nearest), and each facet's rows; facets are taken
    // far to near, so that of two at one depth the nearer by its middle shows.
    double zLow = HUGE_VAL, zHigh = -HUGE_VAL;
    for (double z : m_facetZ)
        zLow = std::min(zLow, z), zHigh = std::max(zHigh, z);
    const double zScale = zHigh > zLow ? 1.0 / (zHigh - zLow) : 0.0;
    std::vector<float> depthOf(m_facetZ.size());
    for (size_t i = 0; i < m_facetZ.size(); ++i)
        depthOf[i] = float((m_facetZ[i] - zLow) * zScale);
    std::vector<uint32_t> order(m_facets.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return m_facets[a].depth < m_facets[b].depth; });
    struct Rows {
        LONG top, bottom; // the corners' rows
    };
    std::vector<Rows> rows(m_facets.size());
    for (size_t i = 0; i < m_facets.size(); ++i) {
        const Facet& f = m_facets[i];
        Rows& r = rows[i];
        r.top = std::numeric_limits<LONG>::max(), r.bottom = std::numeric_limits<LONG>::min();
        for (uint32_t k = 0; k < f.count; ++k)
            r.top = std::min(r.top, m_facetPoints[f.first + k].y),
            r.bottom = std::max(r.bottom, m_facetPoints[f.first + k].y);
    }
    // In hidden line an edge shows unless the facet at its pixel is nearer by more than that facet's
    // change of depth over a pixel (the edge and the fill sample a pixel at different places).
    std::vector<float> slope;
    if (m_hiddenLine) {
        slope.resize(m_facets.size());
        for (size_t i = 0; i < m_facets.size(); ++i) {
            const Facet& f = m_facets[i];
            double nx = 0.0, ny = 0.0, nz = 0.0;
            for (uint32_t k = 0; k < f.count; ++k) {
                const uint32_t a = f.first + k, b = f.first + (k + 1) % f.count;
                const double ax = m_facetPoints[a].x, ay = m_facetPoints[a].y, az = depthOf[a];
                const double bx = m_facetPoints[b].x, by = m_facetPoints[b].y, bz = depthOf[b];
                nx += (ay - by) * (az + bz);
                ny += (az - bz) * (ax + bx);
                nz += (ax - bx) * (ay + by);
            }
            const double s = (std::fabs(nx) + std::fabs(ny)) / std::fabs(nz);
            slope[i] = std::isfinite(s) ? float(s) + kEdgeDepthSlack : std::numeric_limits<float>::infinity();
        }
    }

    std::vector<uint32_t> pixels;
    std::vector<float> depth;
    std::vector<uint32_t> owner;
    std::vector<Crossing> crossings;
    bool first = true;
    for (LONG y0 = box.top; y0 < box.bottom; y0 += bandRows) {
        const LONG y1 = LONG(std::min<int64_t>(int64_t(y0) + bandRows, box.bottom));
        bool any = false;
        for (const Rows& r : rows)
            if (r.bottom >= y0 && r.top <= y1) {
                any = true;
                break;
            }
        if (!any) continue;
        const RECT part{box.left, y0, box.right, y1};
        if (!band.Read(m_dc, part, pixels)) {
            if (first) return false; // a device without pixels
            continue;
        }
        first = false;
        depth.assign(pixels.size(), -std::numeric_limits<float>::infinity());
        owner.assign(pixels.size(), kNoFacet);

        // Fills: a pixel is the facet's when its centre lies inside (non-zero winding), at the depth
        // found along the row between the edges' crossings.
        for (uint32_t i : order) {
            const Rows& r = rows[i];
            if (r.bottom < y0 || r.top >= y1) continue;
            const Facet& f = m_facets[i];
            const uint32_t colour = Word(f.colour);
            const POINT* p = m_facetPoints.data() + f.first;
            const float* z = depthOf.data() + f.first;
            for (LONG y = std::max(r.top, y0); y < std::min<LONG>(r.bottom, y1); ++y) {
                const double yc = y + 0.5;
                crossings.clear();
                for (uint32_t k = 0; k < f.count; ++k) {
                    const uint32_t j = (k + 1) % f.count;
                    if ((p[k].y <= yc) == (p[j].y <= yc)) continue;
                    // Measured from the side's upper end whichever way the facet runs it, so that two
                    // facets sharing the side find the same crossing and leave no pixel between them.
                    const bool down = p[j].y > p[k].y;
                    const uint32_t a = down ? k : j, b = down ? j : k;
                    const double t = (yc - p[a].y) / double(p[b].y - p[a].y);
                    crossings.push_back(Crossing{p[a].x + t * double(p[b].x - p[a].x),
                                                 z[a] + t * double(z[b] - z[a]), down ? 1 : -1});
                }
                std::sort(crossings.begin(), crossings.end(),
                          [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
                uint32_t* row = pixels.data() + size_t(y - y0) * size_t(width);
                float* rowDepth = depth.data() + size_t(y - y0) * size_t(width);
                uint32_t* rowOwner = owner.data() + size_t(y - y0) * size_t(width);
                int winding = 0;
                for (size_t c = 0; c + 1 < crossings.size(); ++c) {
                    winding += crossings[c].winding;
                    if (winding == 0) continue;
                    const Crossing& a = crossings[c];
                    const Crossing& b = crossings[c + 1];
                    // Pixels whose centres lie in [a.x, b.x).
                    const double from = std::max(std::ceil(a.x - 0.5), double(box.left));
                    const double to = std::min(std::ceil(b.x - 0.5), double(box.right));
                    if (!(from < to)) continue;
                    const double dz = b.x > a.x ? (b.z - a.z) / (b.x - a.x) : 0.0;
                    for (LONG x = LONG(from); x < LONG(to); ++x) {
                        const float d = float(a.z + (x + 0.5 - a.x) * dz);
                        const size_t at = size_t(x - box.left);
                        if (d < rowDepth[at]) continue;
                        rowDepth[at] = d;
                        row[at] = colour;
                        rowOwner[at] = i;
                    }
                }
            }
        }

        // Hidden line: the visible edges, a pixel a step from the first corner up to the last one,
        // where the facet there does not hide them.
        if (m_hiddenLine)
            for (uint32_t i : order) {
                const Rows& r = rows[i];
                if (r.bottom < y0 || r.top >= y1) continue;
                const Facet& f = m_facets[i];
                const uint32_t colour = Word(OnBackground(f.edge));
                for (uint32_t k = 0; k < f.count; ++k) {
                    if (!m_facetEdges[f.first + k]) continue;
                    const uint32_t ia = f.first + k, ib = f.first + (k + 1) % f.count;
                    const POINT a = m_facetPoints[ia], b = m_facetPoints[ib];
                    if (std::max(a.y, b.y) < y0 || std::min(a.y, b.y) >= y1) continue;
                    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
                    const int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
                    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
                    const int64_t across = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
                    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
                    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
                    // The steps whose major coordinate lies in the band's box, and (a step of slack each
                    // way) whose minor one may.
                    const int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
                    const int64_t majorLo = xMajor ? box.left : y0, majorHi = (xMajor ? box.right : y1) - 1;
                    const int64_t minorLo = xMajor ? y0 : box.left, minorHi = (xMajor ? y1 : box.right) - 1;
                    int64_t first = majorStep > 0 ? majorLo - major0 : major0 - majorHi;
                    int64_t last = majorStep > 0 ? majorHi - major0 : major0 - majorLo;
                    if (across > 0) {
                        const int64_t qLo = minorStep > 0 ? minorLo - minor0 : minor0 - minorHi;
                        const int64_t qHi = minorStep > 0 ? minorHi - minor0 : minor0 - minorLo;
                        const double ratio = double(steps) / double(across);
                        first = std::max(first, int64_t(std::floor(double(qLo - 1) * ratio)));
                        last = std::min(last, int64_t(std::ceil(double(qHi + 1) * ratio)));
                    }
                    first = std::max<int64_t>(first, 0);
                    last = std::min<int64_t>(last, steps - 1);
                    for (int64_t s = first; s <= last; ++s) {
                        const int64_t q = (2 * s * across + steps) / (2 * steps);
                        const int64_t x = xMajor ? a.x + majorStep * s : a.x + minorStep * q;
                        const int64_t y = xMajor ? a.y + minorStep * q : a.y + majorStep * s;
                        if (y < y0 || y >= y1 || x < box.left || x >= box.right) continue;
                        const size_t at = size_t(y - y0) * size_t(width) + size_t(x - box.left);
                        const float d =
                            float(depthOf[ia] + (depthOf[ib] - depthOf[ia]) * double(s) / double(steps));
                        const uint32_t there = owner[at];
                        if (there != kNoFacet && there != i && d < depth[at] - slope[there]) continue;
                        pixels[at] = colour;
                    }
                }
            }
        band.Write(m_dc, part, pixels);
    }
    return true;
}

} // namespace hostdb
