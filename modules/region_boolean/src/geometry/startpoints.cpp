#include "startpoints.h"

#include "crossings.h"
#include "edgesearch.h"
#include "pointtest.h"
#include "primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace regionbool {

namespace {

// The settings that tell the members of the family apart.
struct ProbeDistances {
    double atCrossing; // probes around a crossing
    double turned;     // the point turned off a nearly horizontal direction
    double atMiddle;   // offset from an edge's middle
    bool useVisited;   // pass over visited crossings and mark the one that yields the point
};

// Within 0.1 of 0, π or 2π.
bool NearHalfTurns(double angle) {
    return std::fabs(angle) < 0.1 || std::fabs(angle - kPi) < 0.1 || std::fabs(angle - kTwoPi) < 0.1;
}

// A nearly horizontal direction turned 0.05 further away from the horizontal it is near (at 0 itself,
// downwards). Turning always upwards would bring a direction just below π or 2π onto the horizontal,
// where the trace's ray from the point passes through the crossing.
double TurnedOffHorizontal(double angle) {
    const bool below = (angle > kPi - 0.1 && angle < kPi) || (angle > kTwoPi - 0.1 && angle < kTwoPi);
    return angle <= 0 || below ? angle - 0.05 : angle + 0.05;
}

enum class CrossingProbe { Found, Nothing, Parallel, Fault };

template <class Accept>
class StartSearch {
public:
    // `failed`, when given, holds per crossing whose probes failed in an earlier search with an accept
    // test at least as wide: bit 0 in the first pass over the crossings, bit 1 in the second.
    StartSearch(const Contour& a, const Contour& b, CrossingList& list, const ProbeDistances& d, const Accept& accept,
                double eps, std::vector<uint8_t>* failed = nullptr)
        : m_a(a), m_b(b), m_list(list), m_d(d), m_accept(accept), m_eps(eps), m_failed(failed) {}

    // With `failed`: the crossings before `from` are passed over in the first pass (each visited or
    // failed there); the search moves it on.
    void StartFrom(int32_t& from) { m_from = &from; }

    bool Run(double& x, double& y) {
        if (!m_list.Consistent() || !PointCountFits(m_a) || !PointCountFits(m_b)) return false;
        const int32_t n = m_list.LastIndex + 1;
        if (m_failed && m_failed->size() < size_t(n)) m_failed->resize(size_t(n), 0);
        int32_t k = m_from ? std::min(*m_from, n) : 0;
        for (; k < n; ++k) {
            if (Skip(k, 1)) {
                if (m_from && *m_from == k) *m_from = k + 1;
                continue;
            }
            const CrossingProbe r = AtCrossing(k, true, x, y);
            if (r == CrossingProbe::Found) return true;
            if (r == CrossingProbe::Fault) return false;
            if (r == CrossingProbe::Parallel) break;
            // Not a parallel pair: the second pass would probe it alike.
            MarkFailed(k, 3);
        }
        if (k == n) return false;
        if (AtMiddles(m_a, x, y) || AtMiddles(m_b, x, y)) return true;
        // Leaving the crossings at a nearly parallel pair must not lose the pieces that only the
        // crossings after it lead to.
        for (; k < n; ++k) {
            if (Skip(k, 2)) continue;
            const CrossingProbe r = AtCrossing(k, false, x, y);
            if (r == CrossingProbe::Found) return true;
            if (r == CrossingProbe::Fault) return false;
            MarkFailed(k, 2);
        }
        return false;
    }

private:
    bool Skip(int32_t k, uint8_t pass) const {
        return (m_d.useVisited && m_list.Visited[size_t(k)]) || (m_failed && ((*m_failed)[size_t(k)] & pass));
    }
    void MarkFailed(int32_t k, uint8_t passes) {
        if (m_failed) (*m_failed)[size_t(k)] |= passes;
    }

    CrossingProbe AtCrossing(int32_t k, bool parallelLeaves, double& x, double& y) {
        const int32_t ea = m_list.EdgeA[size_t(k)], eb = m_list.EdgeB[size_t(k)];
        if (ea < 0 || ea > m_a.PointCount - 2 || eb < 0 || eb > m_b.PointCount - 2) return CrossingProbe::Fault;
        double angle[2];
        const Contour* shapes[2] = {&m_a, &m_b};
        const int32_t edges[2] = {ea, eb};
        for (int s = 0; s < 2; ++s) {
            const Contour& c = *shapes[s];
            const size_t e = size_t(edges[s]);
            const double dx = c.X[e + 1] - c.X[e], dy = c.Y[e + 1] - c.Y[e];
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length < m_eps) return CrossingProbe::Nothing;
            angle[s] = DirectionAngle(dy / length, dx / length);
        }
        const double apart = std::fabs(angle[0] - angle[1]);
        if (parallelLeaves && (apart < 0.1 || std::fabs(apart - kPi) < 0.1 || std::fabs(apart - kTwoPi) < 0.1))
            return CrossingProbe::Parallel;
        const double cx = m_list.X[size_t(k)], cy = m_list.Y[size_t(k)];
        const double mean = (angle[0] + angle[1]) / 2;
        for (int j = 0; j < 4; ++j) {
            const double theta = mean + j * kPi / 2;
            x = cx + m_d.atCrossing * std::cos(theta);
            y = cy + m_d.atCrossing * std::sin(theta);
            if (!m_accept(x, y)) continue;
            if (NearHalfTurns(theta)) {
                // Turned off the nearly horizontal direction and brought close to the crossing. That
                // point can lie in another face than the probe (the probe's distance spans small
                // features): it is tested, and the probe itself kept when it fails.
                const double turned = TurnedOffHorizontal(theta);
                const double tx = cx + m_d.turned * std::cos(turned), ty = cy + m_d.turned * std::sin(turned);
                if (m_accept(tx, ty)) {
                    x = tx;
                    y = ty;
                }
            }
            if (m_d.useVisited) m_list.Visited[size_t(k)] = true;
            return CrossingProbe::Found;
        }
        return CrossingProbe::Nothing;
    }

    bool AtMiddles(const Contour& c, double& x, double& y) {
        for (int32_t i = 0; i + 1 < c.PointCount; ++i) {
            const double x0 = c.X[size_t(i)], y0 = c.Y[size_t(i)], x1 = c.X[size_t(i) + 1], y1 = c.Y[size_t(i) + 1];
            const double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
            if (length < m_eps) continue;
            const double slope = std::fabs(y1 - y0) / length;
            if (slope < 0.1 || slope > 0.9) continue;
            const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            const bool inY = slope < 0.7;
            for (const double sign : {1.0, -1.0}) {
                x = inY ? mx : mx + sign * m_d.atMiddle;
                y = inY ? my + sign * m_d.atMiddle : my;
                if (m_accept(x, y)) return true;
            }
        }
        return false;
    }

    const Contour& m_a;
    const Contour& m_b;
    CrossingList& m_list;
    ProbeDistances m_d;
    const Accept& m_accept;
    double m_eps;
    std::vector<uint8_t>* m_failed;
    int32_t* m_from = nullptr;
};

// The probe distances of a piece search at tolerance eps.
ProbeDistances PieceDistances(PieceStarts::Kind kind, double eps) {
    return kind == PieceStarts::Kind::Overlap ? ProbeDistances{100 * eps, 1000 * eps, 1000 * eps, true}
                                              : ProbeDistances{1000 * eps, 1000 * eps, 100 * eps, true};
}

// Probes strictly inside `a`, at the location `inB` for `b` (inside it, or outside and off its
// boundary) and outside every loop in `loops`, around the given crossings.
bool SearchAround(const ContourEdges& ea, const ContourEdges& eb, PointLocation inB, const TracedLoops& loops,
                  CrossingList& crossings, const ProbeDistances& d, double& x, double& y, double eps,
                  std::vector<uint8_t>* failed, int32_t* from = nullptr) {
    const auto accept = [&](double px, double py) {
        return LocatePoint(ea, px, py, eps) == PointLocation::Inside && LocatePoint(eb, px, py, eps) == inB &&
               loops.Off(px, py, eps);
    };
    StartSearch<decltype(accept)> search(ea.Shape(), eb.Shape(), crossings, d, accept, eps, failed);
    if (failed && from) search.StartFrom(*from);
    return search.Run(x, y);
}

// The same around the crossings of `a` with `b`, without loops.
bool SearchAroundCrossings(const ContourEdges& a, const ContourEdges& b, PointLocation inB, double& x, double& y,
                           double eps) {
    CrossingList list;
    FindCrossings(a, b, list, eps);
    return SearchAround(a, b, inB, {}, list, {0.05, 1000 * eps, 1000 * eps, false}, x, y, eps, nullptr);
}

// The loops traced along two contours lie within their bounds: a grid of about one cell per edge.
void FrameLoops(TracedLoops& loops, const ContourEdges& a, const ContourEdges& b, double eps) {
    if (a.Count() == 0 || b.Count() == 0) return;
    const Box& p = a.Bounds();
    const Box& q = b.Bounds();
    const double widen = 2 * SearchMargin(eps, std::max(a.Scale(), b.Scale()));
    loops.Frame({std::min(p.minX, q.minX) - widen, std::min(p.minY, q.minY) - widen, std::max(p.maxX, q.maxX) + widen,
                 std::max(p.maxY, q.maxY) + widen},
                a.Count() + b.Count(), widen);
}

// A single piece search with the given loops.
bool PieceStart(PieceStarts::Kind kind, const Contour& a, const Contour& b, std::span<const Contour> loops,
                double& x, double& y, CrossingList& crossings, double eps) {
    PieceStarts search(kind, a, b, crossings, eps);
    for (const Contour& loop : loops)
        search.AddLoop(loop);
    return search.Next(x, y);
}

} // namespace

void TracedLoops::Frame(const Box& bounds, int32_t cells, double widen) {
    const double w = bounds.maxX - bounds.minX, h = bounds.maxY - bounds.minY;
    if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0 || !std::isfinite(widen) || !m_edges.empty())
        return;
    const double target = std::clamp<double>(cells, 1, 1 << 18);
    constexpr double kMost = 2048;
    double columns = 1, rows = 1;
    if (w > 0 && h > 0) {
        const double side = std::sqrt(w * h / target);
        columns = std::clamp(std::ceil(w / side), 1.0, kMost);
        rows = std::clamp(std::ceil(h / side), 1.0, kMost);
    } else if (w > 0) {
        columns = std::min(target, kMost);
    } else if (h > 0) {
        rows = std::min(target, kMost);
    }
    m_frame = bounds;
    m_columns = int32_t(columns);
    m_rows = int32_t(rows);
    m_cellWidth = w / columns;
    m_cellHeight = h / rows;
    m_widen = widen;
}

int32_t TracedLoops::Column(double x) const {
    if (!(m_cellWidth > 0)) return 0;
    return int32_t(std::clamp(std::floor((x - m_frame.minX) / m_cellWidth), 0.0, double(m_columns - 1)));
}

int32_t TracedLoops::Row(double y) const {
    if (!(m_cellHeight > 0)) return 0;
    return int32_t(std::clamp(std::floor((y - m_frame.minY) / m_cellHeight), 0.0, double(m_rows - 1)));
}

void TracedLoops::Add(const Contour& loop) {
    AddIndexed(m_owned.emplace_back(m_loops.emplace_back(loop)));
}

void TracedLoops::AddIndexed(const ContourEdges& edges) {
    m_edges.push_back(&edges);
    const int32_t i = int32_t(m_edges.size()) - 1;
    const Box b = edges.Bounds();
    const Box wide{b.minX - m_widen, b.minY - m_widen, b.maxX + m_widen, b.maxY + m_widen};
    const bool framed = m_columns > 0 && edges.Count() > 0 && wide.minX >= m_frame.minX &&
                        wide.maxX <= m_frame.maxX && wide.minY >= m_frame.minY && wide.maxY <= m_frame.maxY;
    if (!framed) {
        m_everywhere.push_back(i);
        return;
    }
    const int32_t c0 = Column(wide.minX), c1 = Column(wide.maxX), r0 = Row(wide.minY), r1 = Row(wide.maxY);
    if (int64_t(c1 - c0 + 1) * (r1 - r0 + 1) > 64) {
        m_everywhere.push_back(i);
        return;
    }
    if (m_cells.empty()) m_cells.resize(size_t(m_columns) * size_t(m_rows));
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            m_cells[size_t(r) * size_t(m_columns) + size_t(c)].push_back(i);
}

bool TracedLoops::OffLoop(int32_t i, double x, double y, double eps) const {
    return LocatePoint(*m_edges[size_t(i)], x, y, eps) == PointLocation::Outside;
}

bool TracedLoops::Off(double x, double y, double eps) const {
    for (const int32_t i : m_everywhere)
        if (!OffLoop(i, x, y, eps)) return false;
    if (m_columns == 0) return true;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        for (int32_t i = 0; i < int32_t(m_edges.size()); ++i)
            if (!OffLoop(i, x, y, eps)) return false;
        return true;
    }
    if (m_cells.empty() || x < m_frame.minX || x > m_frame.maxX || y < m_frame.minY || y > m_frame.maxY) return true;
    for (const int32_t i : m_cells[size_t(Row(y)) * size_t(m_columns) + size_t(Column(x))]) {
        const Box& b = m_edges[size_t(i)]->Bounds();
        if (x < b.minX - m_widen || x > b.maxX + m_widen || y < b.minY - m_widen || y > b.maxY + m_widen) continue;
        if (!OffLoop(i, x, y, eps)) return false;
    }
    return true;
}

PieceStarts::PieceStarts(Kind kind, const Contour& a, const Contour& b, CrossingList& crossings, double eps)
    : m_kind(kind), m_ownA(a), m_ownB(b), m_ea(&m_ownA), m_eb(&m_ownB), m_crossings(crossings), m_eps(eps) {
    FrameLoops(m_loops, *m_ea, *m_eb, eps);
}

PieceStarts::PieceStarts(Kind kind, const ContourEdges& a, const ContourEdges& b, CrossingList& crossings,
                         double eps)
    : m_kind(kind), m_ea(&a), m_eb(&b), m_crossings(crossings), m_eps(eps) {
    FrameLoops(m_loops, a, b, eps);
}

bool PieceStarts::Next(double& x, double& y) {
    const PointLocation inB = m_kind == Kind::Overlap ? PointLocation::Inside : PointLocation::Outside;
    return SearchAround(*m_ea, *m_eb, inB, m_loops, m_crossings, PieceDistances(m_kind, m_eps), x, y, m_eps, &m_failed,
                        &m_from);
}

HoleStarts::HoleStarts(const Contour& first, const Contour& second, const Contour& outline, double eps)
    : m_ef(first), m_es(second), m_eo(outline), m_eps(eps) {
    FrameLoops(m_loops, m_ef, m_es, eps);
    std::vector<int32_t> near;
    ForEachCrossing(m_ef, m_es, eps, near, [&](int32_t i, int32_t k, double cx, double cy) {
        m_crossings.Append(cx, cy, i, k);
        return true;
    });
}

bool HoleStarts::Next(double& x, double& y) {
    const double eps = m_eps;
    // A crossing passed over here stays so: the outline and the two contours do not change, and the
    // holes only grow. The crossing that yields a point is looked at again by the next search.
    for (; m_next <= m_crossings.LastIndex; ++m_next) {
        const double cx = m_crossings.X[size_t(m_next)], cy = m_crossings.Y[size_t(m_next)];
        // A crossing on the outline, or on or inside a hole already traced, leads to no new hole.
        if (LocatePoint(m_eo, cx, cy, eps) != PointLocation::Inside || !m_loops.Off(cx, cy, eps)) continue;
        for (const double step : {kTwoPi / 35, kTwoPi / 100}) {
            for (double theta = 0.5; theta <= 6.78318530718; theta += step) {
                x = cx + 1000 * eps * std::cos(theta);
                y = cy + 1000 * eps * std::sin(theta);
                if (LocatePoint(m_ef, x, y, eps) != PointLocation::Inside &&
                    LocatePoint(m_es, x, y, eps) == PointLocation::Outside)
                    return true;
            }
        }
    }
    return false;
}

bool FindMergeStart(const Contour& a, const Contour& b, double& x, double& y, double eps) {
    return SearchAroundCrossings(ContourEdges(a), ContourEdges(b), PointLocation::Outside, x, y, eps);
}

bool FindMergeStart(const ContourEdges& a, const ContourEdges& b, double& x, double& y, double eps) {
    return SearchAroundCrossings(a, b, PointLocation::Outside, x, y, eps);
}

bool FindOverlapStart(const Contour& a, const Contour& b, double& x, double& y, double eps) {
    return SearchAroundCrossings(ContourEdges(a), ContourEdges(b), PointLocation::Inside, x, y, eps);
}

bool FindOverlapPieceStart(const Contour& a, const Contour& b, std::span<const Contour> loops, double& x, double& y,
                           CrossingList& crossings, double eps) {
    return PieceStart(PieceStarts::Kind::Overlap, a, b, loops, x, y, crossings, eps);
}

bool FindCutStart(const Contour& a, const Contour& b, std::span<const Contour> loops, double& x, double& y,
                  CrossingList& crossings, double eps) {
    return PieceStart(PieceStarts::Kind::Cut, a, b, loops, x, y, crossings, eps);
}

bool FindHoleStart(const Contour& first, const Contour& second, const Contour& outline,
                   std::span<const Contour> loops, double& x, double& y, double eps) {
    HoleStarts search(first, second, outline, eps);
    for (const Contour& loop : loops)
        search.AddLoop(loop);
    return search.Next(x, y);
}

} // namespace regionbool
