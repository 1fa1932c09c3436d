#include "trace.h"

#include "edgesearch.h"
#include "primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace regionbool {

void TraceTables::Reset() {
    CrossingTable.clear();
    EdgeTable.clear();
    NearestGroup.clear();
    NearEdges.clear();
}

bool ProbeBesideVertex(const Contour& c, int32_t k, double& x, double& y, double eps) {
    if (!PointCountFits(c) || k < 0 || k > c.PointCount - 2) return false;
    int32_t e = k + 1;
    if (!(std::fabs(c.Y[size_t(k)] - c.Y[size_t(k) + 1]) > eps)) e = k == 0 ? c.PointCount - 2 : k - 1;
    x = c.X[size_t(k)] + 0.5;
    y = c.Y[size_t(k)] + 0.1 * (c.Y[size_t(e)] - c.Y[size_t(k)]);
    return true;
}

bool FindTraceStart(const Contour& first, const Contour& second, double& x, double& y, double eps) {
    if (!ContourUsable(first) || !ContourUsable(second) || first.PointCount < 2 || second.PointCount < 2)
        return false;
    // The rightmost vertex, the first of equals; the running maximum starts at vertex 0's x, so a
    // figure anywhere on the axis finds its own.
    const auto rightmost = [](const Contour& c, double& best) {
        int32_t index = 0;
        best = c.X[0];
        for (int32_t i = 1; i <= c.PointCount - 2; ++i)
            if (c.X[size_t(i)] > best) {
                best = c.X[size_t(i)];
                index = i;
            }
        return index;
    };
    double firstX = 0, secondX = 0;
    const int32_t firstIndex = rightmost(first, firstX), secondIndex = rightmost(second, secondX);
    if (firstX > secondX) return ProbeBesideVertex(first, firstIndex, x, y, eps);
    return ProbeBesideVertex(second, secondIndex, x, y, eps);
}

namespace {

struct TracePoint {
    double x, y;
};

// The walk along two contours (slots 0 and 1).
class BoundaryWalker {
public:
    BoundaryWalker(const ContourEdges& first, const ContourEdges& second, double eps, TraceTables& tables)
        : m_shape{&first.Shape(), &second.Shape()}, m_edges{&first, &second}, m_eps(eps), m_tables(tables) {}

    bool Run(double sx, double sy);
    void Store(Contour& out) const;

private:
    // Advance: on to the next vertex; Onward: on along the new edge from a crossing.
    enum class Outcome { Advance, Onward, Closed, Failed };

    TracePoint Vertex(int32_t slot, int32_t i) const {
        return {m_shape[slot]->X[size_t(i)], m_shape[slot]->Y[size_t(i)]};
    }
    int32_t Points(int32_t slot) const { return m_shape[slot]->PointCount; }
    // At the closing vertex the walk goes on from the other end.
    void Wrap() {
        if (m_dir == -1 && m_index == 0) m_index = Points(m_slot) - 1;
        if (m_dir == 1 && m_index == Points(m_slot) - 1) m_index = 0;
    }
    bool FindFirstEdge(double sx, double sy);
    // Appends a point reached at a vertex (atCrossing false) or a crossing; false when the walk has
    // gone round without closing.
    bool Append(TracePoint p, bool atCrossing);
    Outcome WalkEdge();
    Outcome Continue();

    const Contour* m_shape[2];
    const ContourEdges* m_edges[2];
    double m_eps;
    double m_margin = 0;
    TraceTables& m_tables;

    int32_t m_slot = 0, m_index = 0, m_dir = 1;
    TracePoint m_start{}, m_cur{}, m_next{};
    // The edge's direction and line while it is walked.
    double m_ux = 0, m_uy = 0;
    std::vector<double> m_outX, m_outY;
    // Past this many points the walk has gone round without closing: first the loop along every edge
    // once, grown once to the longest loop the contours' crossings allow when a walk comes near it.
    size_t m_limit = 0;
    bool m_limitGrown = false;
    // The walk goes on from a point by its state alone: a state seen again means a walk round and round
    // that never closes. A state saved at every power of two finds the repetition within twice the
    // length of the walk up to it.
    struct WalkState {
        bool atCrossing;
        int32_t slot, index, dir;
        double x, y;
        bool operator==(const WalkState&) const = default;
    };
    WalkState m_saved{};
    size_t m_sinceSaved = 0, m_saveEvery = 1;
};

bool BoundaryWalker::FindFirstEdge(double sx, double sy) {
    const double eps = m_eps;
    // The ray from the start point in -x over every edge that is not horizontal: the nearest hit,
    // strictly nearer replacing, with no bound on how far it is. The edges are searched along a piece
    // of the ray that grows until it holds a hit: every edge with a hit as near lies on that piece, so
    // the answer is the whole ray's, found without visiting every edge the ray passes.
    double nearest = std::numeric_limits<double>::infinity(), hitX = 0;
    int32_t hitSlot = -1, hitEdge = -1;
    const double inf = std::numeric_limits<double>::infinity();
    const auto search = [&](double reach) {
        nearest = inf;
        hitSlot = -1;
        for (int32_t s = 0; s < 2; ++s) {
            m_edges[s]->Near(Box{sx - reach, sy, sx, sy}, m_margin, m_tables.NearEdges);
            for (const int32_t i : m_tables.NearEdges) {
                const TracePoint p0 = Vertex(s, i), p1 = Vertex(s, i + 1);
                if (SamePoint(p0.x, p0.y, p1.x, p1.y, eps) || !(std::fabs(p1.y - p0.y) > eps)) continue;
                const double x = p0.x + (p1.x - p0.x) / (p1.y - p0.y) * (sy - p0.y);
                if (PointOnEdge(p0.x, p0.y, p1.x, p1.y, x, sy, eps) && sx - x > eps && sx - x < nearest) {
                    nearest = sx - x;
                    hitX = x;
                    hitSlot = s;
                    hitEdge = i;
                }
            }
        }
        return hitSlot >= 0 && nearest <= reach;
    };
    const double far = sx - std::min(m_edges[0]->Bounds().minX, m_edges[1]->Bounds().minX);
    bool found = false;
    if (std::isfinite(sx) && std::isfinite(far) && far > 0)
        for (double reach = std::max(far / 4096, 64 * m_margin); reach < far && !found; reach *= 8)
            found = search(reach);
    if (!found && !search(inf)) return false;

    // Walk upward through the hit.
    m_slot = hitSlot;
    TracePoint p0 = Vertex(hitSlot, hitEdge), p1 = Vertex(hitSlot, hitEdge + 1);
    if (p1.y > p0.y) {
        m_dir = 1;
        m_index = hitEdge;
    } else {
        m_dir = -1;
        m_index = hitEdge + 1;
        std::swap(p0, p1);
    }

    // The start: the crossing farthest from p0 on the piece up to the hit, else p0.
    m_start = p0;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, length = std::sqrt(dx * dx + dy * dy);
    if (length >= eps) {
        const double ux = dx / length, uy = dy / length, band = 10 * eps;
        const double a1 = -(p1.y - p0.y), b1 = p1.x - p0.x, c1 = a1 * p0.x + b1 * p0.y;
        const double toHit = std::sqrt((hitX - p0.x) * (hitX - p0.x) + (sy - p0.y) * (sy - p0.y));
        const int32_t other = 1 - hitSlot;
        double best = std::numeric_limits<double>::infinity();
        // Looked for along a piece of the edge back from the hit that grows until the nearest crossing
        // lies on it: every crossing as near meets that piece, so the answer is the whole edge's.
        for (double reach = std::max(toHit / 4096, 64 * m_margin);; reach *= 8) {
            const bool whole = !(reach < toHit);
            best = std::numeric_limits<double>::infinity();
            m_start = p0;
            m_edges[other]->Near(whole ? SegmentBox(p0.x, p0.y, p1.x, p1.y)
                                       : SegmentBox(hitX, sy, hitX - reach * ux, sy - reach * uy),
                                 m_margin, m_tables.NearEdges);
            for (const int32_t j : m_tables.NearEdges) {
                const TracePoint q0 = Vertex(other, j), q1 = Vertex(other, j + 1);
                if (SamePoint(q0.x, q0.y, q1.x, q1.y, eps)) continue;
                const double off0 = (q0.y - p0.y) * ux - (q0.x - p0.x) * uy, off1 = (q1.y - p0.y) * ux - (q1.x - p0.x) * uy;
                const double pos0 = (q0.x - p0.x) * ux + (q0.y - p0.y) * uy, pos1 = (q1.x - p0.x) * ux + (q1.y - p0.y) * uy;
                if ((off0 > eps && off1 > eps) || (off0 < -eps && off1 < -eps)) continue;
                if (std::fabs(off0 - off1) < band) continue;
                if ((pos0 - length > eps && pos1 - length > eps) || (pos0 < -eps && pos1 < -eps)) continue;
                const double a2 = -(q1.y - q0.y), b2 = q1.x - q0.x, c2 = a2 * q0.x + b2 * q0.y;
                double x = 0, y = 0;
                if (!SolveLines(a1, b1, c1, a2, b2, c2, x, y)) continue;
                if (!PointOnEdge(p0.x, p0.y, p1.x, p1.y, x, y, eps) || !PointOnSegment(q0.x, q0.y, q1.x, q1.y, x, y, eps))
                    continue;
                const double distance = std::sqrt((x - p0.x) * (x - p0.x) + (y - p0.y) * (y - p0.y));
                if (PointOnEdge(p0.x, p0.y, hitX, sy, x, y, eps) && toHit - distance < best) {
                    best = toHit - distance;
                    m_start = {x, y};
                }
            }
            if (whole || best + 3 * band <= reach) break;
        }
    }
    return true;
}

bool BoundaryWalker::Append(TracePoint p, bool atCrossing) {
    m_outX.push_back(p.x);
    m_outY.push_back(p.y);
    const WalkState state{atCrossing, m_slot, m_index, m_dir, p.x, p.y};
    if (m_outX.size() > 2 && state == m_saved) return false;
    if (++m_sinceSaved == m_saveEvery) {
        m_saved = state;
        m_sinceSaved = 0;
        m_saveEvery *= 2;
    }
    if (m_outX.size() <= m_limit) return true;
    if (m_limitGrown) return false;
    // A closing loop uses each side of each piece of an edge at most once, and an edge falls into
    // pieces only where an edge of the other contour comes near it: counted once a walk gets long.
    m_limitGrown = true;
    size_t pairs = 0;
    const Contour& a = *m_shape[0];
    for (int32_t i = 0; i < m_edges[0]->Count(); ++i) {
        m_edges[1]->Near(SegmentBox(a.X[size_t(i)], a.Y[size_t(i)], a.X[size_t(i) + 1], a.Y[size_t(i) + 1]),
                        2 * m_margin, m_tables.NearEdges);
        pairs += m_tables.NearEdges.size();
    }
    m_limit += 4 * pairs;
    return m_outX.size() <= m_limit;
}

// The edge from m_cur to m_next: its crossings with the other contour, and the continuation at the
// nearest of them, until the edge is walked to its end (Advance) or the loop closes.
BoundaryWalker::Outcome BoundaryWalker::WalkEdge() {
    const double eps = m_eps, band = 10 * eps;
    int32_t switches = 0;
    std::vector<TraceCrossing>& table = m_tables.CrossingTable;
    for (;;) {
        const double dx = m_next.x - m_cur.x, dy = m_next.y - m_cur.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length < eps) return Outcome::Advance;
        m_ux = dx / length;
        m_uy = dy / length;
        const double a1 = -(m_next.y - m_cur.y), b1 = m_next.x - m_cur.x, c1 = a1 * m_cur.x + b1 * m_cur.y;
        bool switched = false;
        const int32_t other = 1 - m_slot;
        // The crossings are looked for along a piece of the edge from Cur that grows until the group of
        // the nearest lies on it: every edge that crosses as near meets that piece, and an edge that
        // takes the walk over runs along all of it, so the answer is the whole edge's.
        for (double reach = std::max(length / 4096, 64 * m_margin);; reach *= 8) {
            const bool whole = !(reach < length);
            table.clear();
            m_edges[other]->Near(whole ? SegmentBox(m_cur.x, m_cur.y, m_next.x, m_next.y)
                                       : SegmentBox(m_cur.x, m_cur.y, m_cur.x + reach * m_ux, m_cur.y + reach * m_uy),
                                 m_margin, m_tables.NearEdges);
            for (const int32_t j : m_tables.NearEdges) {
                const TracePoint q0 = Vertex(other, j), q1 = Vertex(other, j + 1);
                if (SamePoint(q0.x, q0.y, q1.x, q1.y, eps)) continue;
                const double off0 = (q0.y - m_cur.y) * m_ux - (q0.x - m_cur.x) * m_uy;
                const double off1 = (q1.y - m_cur.y) * m_ux - (q1.x - m_cur.x) * m_uy;
                const double pos0 = (q0.x - m_cur.x) * m_ux + (q0.y - m_cur.y) * m_uy;
                const double pos1 = (q1.x - m_cur.x) * m_ux + (q1.y - m_cur.y) * m_uy;
                if ((off0 > eps && off1 > eps) || (off0 < -eps && off1 < -eps)) continue;
                if (std::fabs(off0 - off1) < eps && std::fabs(off0) > band) continue;
                if ((pos0 - length > band && pos1 - length > band) || (pos0 < -band && pos1 < -band)) continue;
                if (std::fabs(off0) < eps && std::fabs(off1) < eps) {
                    // Collinear: an edge that runs on beyond Next takes the walk over at once.
                    if (pos1 - length > band && pos0 < eps) {
                        m_slot = other;
                        m_index = j;
                        m_dir = 1;
                        m_next = q1;
                        switched = true;
                        break;
                    }
                    if (pos0 - length > band && pos1 < eps) {
                        m_slot = other;
                        m_index = j + 1;
                        m_dir = -1;
                        m_next = q0;
                        switched = true;
                        break;
                    }
                    if ((std::fabs(pos0 - length) < eps && pos1 - length > band) ||
                        (std::fabs(pos1 - length) < eps && pos0 - length > band))
                        table.push_back({length, m_next.x, m_next.y, j, j + 1, other});
                    continue;
                }
                const double a2 = -(q1.y - q0.y), b2 = q1.x - q0.x, c2 = a2 * q0.x + b2 * q0.y;
                double x = 0, y = 0;
                if (!SolveLines(a1, b1, c1, a2, b2, c2, x, y)) continue;
                if (PointOnEdge(m_cur.x, m_cur.y, m_next.x, m_next.y, x, y, eps) &&
                    PointOnSegment(q0.x, q0.y, q1.x, q1.y, x, y, eps))
                    table.push_back({std::sqrt((x - m_cur.x) * (x - m_cur.x) + (y - m_cur.y) * (y - m_cur.y)), x, y, j,
                                     j + 1, other});
            }
            if (switched || whole) break;
            double nearest = std::numeric_limits<double>::infinity();
            for (const TraceCrossing& r : table)
                nearest = std::min(nearest, r.Distance);
            if (nearest + 3 * band <= reach) break;
        }
        if (switched) {
            // Each switch reaches farther along the line, so there are fewer than the edges.
            if (++switches > m_edges[0]->Count() + m_edges[1]->Count()) return Outcome::Failed;
            continue;
        }
        if (table.empty()) return Outcome::Advance;
        const Outcome outcome = Continue();
        if (outcome != Outcome::Onward) return outcome;
        switches = 0;
    }
}

// At the crossings of the current edge: the nearest group, its candidates and the rightmost of them.
BoundaryWalker::Outcome BoundaryWalker::Continue() {
    const double eps = m_eps, band = 10 * eps;
    const std::vector<TraceCrossing>& table = m_tables.CrossingTable;
    std::vector<int32_t>& group = m_tables.NearestGroup;
    std::vector<TraceEdge>& candidates = m_tables.EdgeTable;
    double nearest = std::numeric_limits<double>::infinity();
    for (const TraceCrossing& r : table)
        if (r.Distance < nearest) nearest = r.Distance;
    group.clear();
    for (size_t k = 0; k < table.size(); ++k)
        if (std::fabs(table[k].Distance - nearest) < band) group.push_back(int32_t(k));
    if (group.empty()) return Outcome::Failed;

    const TracePoint cur = m_cur;
    candidates.clear();
    for (const int32_t k : group) {
        const TraceCrossing& r = table[size_t(k)];
        const int32_t c = r.ContourSlot, j = r.EdgeStart, points = Points(c);
        const auto turn = [&](TracePoint to) { return TurnAngle(m_uy, m_ux, cur.x, cur.y, r.X, r.Y, to.x, to.y); };
        const TracePoint q0 = Vertex(c, j), q1 = Vertex(c, j + 1);
        if (SamePoint(r.X, r.Y, q0.x, q0.y, eps)) {
            const double forward = turn(q1), backward = turn(Vertex(c, j == 0 ? points - 2 : j - 1));
            if (forward <= backward)
                candidates.push_back({forward, j, c, 1});
            else
                candidates.push_back({backward, j == 0 ? points - 1 : j, c, -1});
        } else if (SamePoint(r.X, r.Y, q1.x, q1.y, eps)) {
            const bool wraps = j + 2 == points;
            const double backward = turn(q0), forward = turn(Vertex(c, wraps ? 1 : j + 2));
            if (backward <= forward)
                candidates.push_back({backward, j + 1, c, -1});
            else
                candidates.push_back({forward, wraps ? 0 : j + 1, c, 1});
        } else {
            const double backward = turn(q0), forward = turn(q1);
            if (backward <= forward)
                candidates.push_back({backward, j + 1, c, -1});
            else
                candidates.push_back({forward, j, c, 1});
        }
    }
    // Staying on the current contour, judged at the last crossing of the group; being last, it loses
    // every tie.
    const TraceCrossing& last = table[size_t(group.back())];
    if (SamePoint(last.X, last.Y, m_next.x, m_next.y, eps)) {
        const int32_t points = Points(m_slot), next = m_index + m_dir;
        int32_t after = m_index + 2 * m_dir, at = next;
        if (m_dir == 1 && next == points - 1) {
            after = 1;
            at = 0;
        } else if (m_dir == -1 && next == 0) {
            after = points - 2;
            at = points - 1;
        }
        const TracePoint to = Vertex(m_slot, after);
        candidates.push_back(
            {TurnAngle(m_uy, m_ux, cur.x, cur.y, last.X, last.Y, to.x, to.y), at, m_slot, int16_t(m_dir)});
    } else {
        candidates.push_back({0, m_index, m_slot, int16_t(m_dir)});
    }
    // The smallest turn: the rightmost way on; the first of equal turns.
    int32_t best = -1;
    double bestTurn = kTwoPi;
    for (size_t k = 0; k < candidates.size(); ++k)
        if (candidates[k].Turn < bestTurn) {
            bestTurn = candidates[k].Turn;
            best = int32_t(k);
        }
    if (best < 0) return Outcome::Failed;
    const TraceEdge& way = candidates[size_t(best)];
    m_cur = {last.X, last.Y};
    m_slot = way.ContourSlot;
    m_index = way.VertexIndex;
    m_dir = way.Direction;
    m_next = Vertex(m_slot, m_index + m_dir);
    if (!Append(m_cur, true)) return Outcome::Failed;
    // A crossing closes the loop within 10·eps of the start.
    if (std::fabs(m_cur.x - m_start.x) < band && std::fabs(m_cur.y - m_start.y) < band) return Outcome::Closed;
    return Outcome::Onward;
}

bool BoundaryWalker::Run(double sx, double sy) {
    const double eps = m_eps;
    m_margin = SearchMargin(eps, std::max({m_edges[0]->Scale(), m_edges[1]->Scale(), std::fabs(sx), std::fabs(sy)}));
    if (!FindFirstEdge(sx, sy)) return false;
    // No closing loop is longer than the pieces of edges it can visit: a walk that runs past that has
    // gone round without closing.
    m_limit = 2 * size_t(m_edges[0]->Count() + m_edges[1]->Count()) + 16;
    m_outX.assign(1, m_start.x);
    m_outY.assign(1, m_start.y);
    bool first = true;
    for (;;) {
        Wrap();
        if (first) {
            m_cur = m_start;
        } else {
            m_cur = Vertex(m_slot, m_index);
            if (!Append(m_cur, false)) return false;
        }
        m_next = Vertex(m_slot, m_index + m_dir);
        if (!first && SamePoint(m_cur.x, m_cur.y, m_start.x, m_start.y, eps)) return true;
        first = false;
        const Outcome outcome = WalkEdge();
        if (outcome == Outcome::Closed) return true;
        if (outcome == Outcome::Failed) return false;
        Wrap();
        m_index += m_dir;
        Wrap();
    }
}

void BoundaryWalker::Store(Contour& out) const {
    out.PointCount = int32_t(m_outX.size());
    out.X.assign(m_outX.begin(), m_outX.end());
    out.Y.assign(m_outY.begin(), m_outY.end());
    out.X.push_back(0);
    out.Y.push_back(0);
}

} // namespace

bool TraceBoundary(const Contour& first, const Contour& second, double sx, double sy, Contour& out, double eps,
                   TraceTables& tables) {
    if (!ContourUsable(first) || !ContourUsable(second) || !std::isfinite(sx) || !std::isfinite(sy)) return false;
    return TraceBoundary(ContourEdges(first), ContourEdges(second), sx, sy, out, eps, tables);
}

bool TraceBoundary(const ContourEdges& first, const ContourEdges& second, double sx, double sy, Contour& out,
                   double eps, TraceTables& tables) {
    if (!first.Usable() || !second.Usable() || !std::isfinite(sx) || !std::isfinite(sy)) return false;
    BoundaryWalker walker(first, second, eps, tables);
    if (!walker.Run(sx, sy)) return false;
    walker.Store(out);
    return true;
}

bool TraceBoundary(const Contour& first, const Contour& second, double sx, double sy, Contour& out, double eps) {
    TraceTables tables;
    return TraceBoundary(first, second, sx, sy, out, eps, tables);
}

} // namespace regionbool
