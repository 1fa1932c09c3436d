#include "boolean.h"

#include "crossings.h"
#include "pointtest.h"
#include "startpoints.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace regionbool {

namespace {

// Contour c's relation to the other figure's outer contour (j = 0) or its hole j - 1.
Relation Rel(const Contour& c, size_t j) { return j < c.Relations.size() ? c.Relations[j] : Relation::Error; }

bool Filled(const Contour& c) { return !c.Relations.empty(); }

// The first probe around (cx, cy) at radius r, from θ = 0.5 in steps of `step` over one turn, that
// passes `accept`.
template <class Accept>
bool ProbeAround(double cx, double cy, double r, double step, const Accept& accept, double& x, double& y) {
    for (double theta = 0.5; theta <= 6.78318530718; theta += step) {
        const double px = cx + r * std::cos(theta), py = cy + r * std::sin(theta);
        if (accept(px, py)) {
            x = px;
            y = py;
            return true;
        }
    }
    return false;
}

// The edges of one figure's contours, indexed once for a whole operation: the relations, the
// searches and the point tests of every step use them. The contours' points must not change while
// they are used.
struct FigureEdges {
    explicit FigureEdges(FigureRef f) : Outer(f.Outer) {
        Holes.reserve(f.Holes.size());
        for (const Contour& h : f.Holes)
            Holes.emplace_back(h);
    }
    ContourEdges Outer;
    std::vector<ContourEdges> Holes;
};

// A loop with its index, which stays in place as the loop is handed on (the index refers to it).
struct IndexedLoop {
    explicit IndexedLoop(Contour loop) : Shape(std::move(loop)), Edges(Shape) {}
    IndexedLoop(const IndexedLoop&) = delete;
    IndexedLoop& operator=(const IndexedLoop&) = delete;
    Contour Shape;
    ContourEdges Edges;
};
using IndexedLoops = std::vector<std::unique_ptr<IndexedLoop>>;

// Fills the relations of one figure's contour against the other figure's outer and holes.
bool FillContourRelations(Contour& c, const ContourEdges& ec, const FigureEdges& other, double eps) {
    c.Relations.assign(other.Holes.size() + 1, Relation::Error);
    c.Relations[0] = ClassifyContours(ec, other.Outer, eps);
    if (c.Relations[0] == Relation::Error) return false;
    for (size_t j = 0; j < other.Holes.size(); ++j) {
        c.Relations[j + 1] = ClassifyContours(ec, other.Holes[j], eps);
        if (c.Relations[j + 1] == Relation::Error) return false;
    }
    return true;
}

bool FillFigureRelations(FigureRef first, FigureRef second, const FigureEdges& e1, const FigureEdges& e2, double eps) {
    if (!FillContourRelations(first.Outer, e1.Outer, e2, eps)) return false;
    for (size_t i = 0; i < first.Holes.size(); ++i)
        if (!FillContourRelations(first.Holes[i], e1.Holes[i], e2, eps)) return false;
    if (!FillContourRelations(second.Outer, e2.Outer, e1, eps)) return false;
    for (size_t j = 0; j < second.Holes.size(); ++j)
        if (!FillContourRelations(second.Holes[j], e2.Holes[j], e1, eps)) return false;
    return true;
}

class BooleanRun {
public:
    BooleanRun(FigureRef first, FigureRef second, double eps, TraceTables& tables)
        : m_fo(first.Outer), m_so(second.Outer), m_h1(first.Holes), m_h2(second.Holes), m_e1(first), m_e2(second),
          m_eps(eps), m_tables(tables) {}

    bool FillRelations() {
        return FillFigureRelations({m_fo, m_h1}, {m_so, m_h2}, m_e1, m_e2, m_eps);
    }

    BooleanEnd Add();
    BooleanEnd Subtract();
    BooleanEnd Intersect();
    bool Assemble(std::span<const Contour> pieces);

    std::vector<ResultGroup> groups;

private:
    bool Trace(const Contour& a, const Contour& b, double x, double y, Contour& out) {
        return TraceBoundary(a, b, x, y, out, m_eps, m_tables);
    }
    bool Trace(const ContourEdges& a, const ContourEdges& b, double x, double y, Contour& out) {
        return TraceBoundary(a, b, x, y, out, m_eps, m_tables);
    }
    bool Strictly(const Contour& c, double x, double y) const { return PointStrictlyInContour(c, x, y, m_eps); }
    bool InOrOn(const Contour& c, double x, double y) const { return PointInOrOnContour(c, x, y, m_eps); }
    bool Strictly(const ContourEdges& c, double x, double y) const {
        return LocatePoint(c, x, y, m_eps) == PointLocation::Inside;
    }
    bool InOrOn(const ContourEdges& c, double x, double y) const {
        return LocatePoint(c, x, y, m_eps) != PointLocation::Outside;
    }

    // Rel(SecondOuter, first hole i) and Rel(FirstOuter, second hole j).
    Relation SecondToFirstHole(size_t i) const { return Rel(m_so, i + 1); }
    Relation FirstToSecondHole(size_t j) const { return Rel(m_fo, j + 1); }

    // Whether one figure's outer contour lies inside a hole of the other: the two figures then share
    // nothing.
    bool OuterInsideOtherHole() const {
        for (size_t i = 0; i < m_h1.size(); ++i)
            if (SecondToFirstHole(i) == Relation::Internal) return true;
        for (size_t j = 0; j < m_h2.size(); ++j)
            if (FirstToSecondHole(j) == Relation::Internal) return true;
        return false;
    }

    // Cuts the work piece `w` by the hole `h`: the pieces of w outside h, each traced from a probe
    // around a crossing that no piece cut so far covers. Each crossing is tried once: one whose probes
    // all fail, or whose trace fails, is passed over.
    void CutByHole(const ContourEdges& ew, const ContourEdges& eh, double step, IndexedLoops& out) {
        out.clear();
        CrossingList crossings;
        std::vector<int32_t> near;
        ForEachCrossing(ew, eh, m_eps, near, [&](int32_t i, int32_t k, double cx, double cy) {
            crossings.Append(cx, cy, i, k);
            return true;
        });
        if (crossings.LastIndex < 0) return;
        const int32_t n = crossings.LastIndex + 1;
        TracedLoops cut; // the pieces in `out`
        std::vector<bool> tried(size_t(n), false);
        for (;;) {
            int32_t c = -1;
            for (int32_t k = 0; k < n && c < 0; ++k) {
                if (tried[size_t(k)]) continue;
                if (cut.Off(crossings.X[size_t(k)], crossings.Y[size_t(k)], m_eps)) c = k;
                // A crossing on or in a piece stays so as pieces are added.
                else tried[size_t(k)] = true;
            }
            if (c < 0) return;
            tried[size_t(c)] = true;
            double x = 0, y = 0;
            const bool probed = ProbeAround(
                crossings.X[size_t(c)], crossings.Y[size_t(c)], 1000 * m_eps, step,
                [&](double px, double py) {
                    return LocatePoint(eh, px, py, m_eps) == PointLocation::Outside &&
                           LocatePoint(ew, px, py, m_eps) == PointLocation::Inside;
                },
                x, y);
            if (!probed) continue;
            Contour loop;
            if (!Trace(ew, eh, x, y, loop)) continue;
            out.push_back(std::make_unique<IndexedLoop>(std::move(loop)));
            cut.AddIndexed(out.back()->Edges);
        }
    }

    // Merges `with` into `work` when they cross: the part of `work` outside `with`, traced from a
    // point found beside their crossings (nearer to them when the probes at 0.05 find none, as in a
    // narrow overlap). `work` stays as it was when there is no such point or the trace fails.
    void MergeInto(Contour& work, const ContourEdges& with) {
        const ContourEdges ew(work);
        double x = 0, y = 0;
        bool found = FindMergeStart(ew, with, x, y, m_eps);
        if (!found) {
            CrossingList crossings;
            found = FindCrossings(ew, with, crossings, m_eps) &&
                    PieceStarts(PieceStarts::Kind::Cut, ew, with, crossings, m_eps).Next(x, y);
        }
        Contour merged;
        if (found && Trace(ew, with, x, y, merged)) work = std::move(merged);
    }

    // The pieces where `a` and `b` overlap, each traced from a point beside a crossing of the two.
    std::vector<Contour> OverlapPieces(const ContourEdges& a, const ContourEdges& b) {
        CrossingList crossings;
        FindCrossings(a, b, crossings, m_eps);
        std::vector<Contour> pieces;
        PieceStarts starts(PieceStarts::Kind::Overlap, a, b, crossings, m_eps);
        double x = 0, y = 0;
        for (int32_t round = 0; round < SearchLimit(a.Shape(), b.Shape(), crossings) && starts.Next(x, y); ++round) {
            Contour piece;
            if (!Trace(starts.EdgesA(), starts.EdgesB(), x, y, piece)) continue;
            if (!InOrOn(piece, x, y)) break;
            starts.AddLoop(piece);
            pieces.push_back(std::move(piece));
        }
        return pieces;
    }

    // The most loops a search over the crossings of `a` and `b` can lead to: each takes a crossing or
    // an edge middle. A search that goes on beyond it, or a loop that does not hold its start point
    // (which the next search would find again), ends the search.
    static int32_t SearchLimit(const Contour& a, const Contour& b, const CrossingList& crossings) {
        return crossings.LastIndex + 2 + EdgeCount(a) + EdgeCount(b);
    }

    void Region(std::vector<Contour> loops) { groups.push_back({std::move(loops), false}); }
    void IslandsFrom(const std::vector<size_t>& secondHoles);
    void CutIslandsCrossingOuter(size_t j);
    void CutIslandPart(size_t j, Contour work);

    Contour& m_fo;
    Contour& m_so;
    std::span<Contour> m_h1, m_h2;
    const FigureEdges m_e1, m_e2;
    const double m_eps;
    TraceTables& m_tables;
};

BooleanEnd BooleanRun::Add() {
    if (Rel(m_fo, 0) == Relation::NonIntersect || OuterInsideOtherHole()) return BooleanEnd::Refused;
    // A figure without holes inside another without holes (or the same as it): the other is the union.
    if (m_h1.empty() && m_h2.empty() && (Rel(m_fo, 0) == Relation::Internal || Rel(m_so, 0) == Relation::Internal)) {
        Region({Rel(m_fo, 0) == Relation::Internal ? m_so : m_fo});
        return BooleanEnd::Done;
    }
    double x = 0, y = 0;
    Contour unionOuter;
    if (!FindTraceStart(m_fo, m_so, x, y, m_eps) || !Trace(m_e1.Outer, m_e2.Outer, x, y, unionOuter))
        return BooleanEnd::Failed;

    // The gaps the two outer contours enclose between them. Each holds at least one crossing of the
    // two, which its loop then covers: more loops than crossings is a search going round.
    std::vector<Contour> result;
    HoleStarts holeStarts(m_fo, m_so, unionOuter, m_eps);
    while (holeStarts.Next(x, y)) {
        Contour loop;
        if (!Trace(holeStarts.EdgesFirst(), holeStarts.EdgesSecond(), x, y, loop) || !InOrOn(loop, x, y) ||
            int32_t(result.size()) >= holeStarts.CrossingCount())
            return BooleanEnd::Failed;
        holeStarts.AddLoop(loop);
        result.push_back(std::move(loop));
    }

    // The parts of each hole outside the other figure's outer contour.
    CrossingList crossings;
    std::vector<Contour> pieces;
    const auto holePieces = [&](const ContourEdges& hole, const ContourEdges& outer) {
        FindCrossings(hole, outer, crossings, m_eps);
        pieces.clear();
        PieceStarts starts(PieceStarts::Kind::Cut, hole, outer, crossings, m_eps);
        double px = 0, py = 0;
        for (int32_t round = 0; starts.Next(px, py); ++round) {
            Contour loop;
            if (round >= SearchLimit(hole.Shape(), outer.Shape(), crossings) || !Trace(starts.EdgesA(), starts.EdgesB(), px, py, loop) ||
                !InOrOn(loop, px, py))
                return false;
            starts.AddLoop(loop);
            pieces.push_back(std::move(loop));
        }
        for (Contour& p : pieces)
            result.push_back(std::move(p));
        return true;
    };
    for (size_t i = 0; i < m_h1.size(); ++i)
        if (SecondToFirstHole(i) == Relation::Intersect && !holePieces(m_e1.Holes[i], m_e2.Outer))
            return BooleanEnd::Failed;
    for (size_t j = 0; j < m_h2.size(); ++j)
        if (FirstToSecondHole(j) == Relation::Intersect && !holePieces(m_e2.Holes[j], m_e1.Outer))
            return BooleanEnd::Failed;

    // Holes apart from the other figure, unchanged.
    for (size_t i = 0; i < m_h1.size(); ++i)
        if (SecondToFirstHole(i) == Relation::NonIntersect) result.push_back(m_h1[i]);
    for (size_t j = 0; j < m_h2.size(); ++j)
        if (FirstToSecondHole(j) == Relation::NonIntersect) result.push_back(m_h2[j]);

    // The common parts of crossing holes, and holes inside a hole of the other figure.
    for (size_t i = 0; i < m_h1.size(); ++i)
        for (size_t j = 0; j < m_h2.size(); ++j) {
            if (Rel(m_h1[i], j + 1) != Relation::Intersect) continue;
            for (Contour& piece : OverlapPieces(m_e1.Holes[i], m_e2.Holes[j]))
                result.push_back(std::move(piece));
        }
    for (size_t i = 0; i < m_h1.size(); ++i)
        for (size_t j = 0; j < m_h2.size(); ++j)
            if (Rel(m_h1[i], j + 1) == Relation::Internal) result.push_back(m_h1[i]);
    for (size_t j = 0; j < m_h2.size(); ++j)
        for (size_t i = 0; i < m_h1.size(); ++i)
            if (Rel(m_h2[j], i + 1) == Relation::Internal) result.push_back(m_h2[j]);

    result.insert(result.begin(), std::move(unionOuter));
    Region(std::move(result));
    return BooleanEnd::Done;
}

BooleanEnd BooleanRun::Intersect() {
    if (Rel(m_fo, 0) == Relation::NonIntersect || OuterInsideOtherHole()) return BooleanEnd::Refused;
    std::vector<Contour> pieces;
    if (Rel(m_fo, 0) == Relation::Intersect) {
        CrossingList crossings;
        if (!FindCrossings(m_e1.Outer, m_e2.Outer, crossings, m_eps)) return BooleanEnd::Failed;
        PieceStarts starts(PieceStarts::Kind::Overlap, m_e1.Outer, m_e2.Outer, crossings, m_eps);
        double x = 0, y = 0;
        for (int32_t round = 0; round < SearchLimit(m_fo, m_so, crossings) && starts.Next(x, y); ++round) {
            Contour loop;
            if (!Trace(starts.EdgesA(), starts.EdgesB(), x, y, loop)) continue;
            if (!InOrOn(loop, x, y)) break;
            starts.AddLoop(loop);
            pieces.push_back(std::move(loop));
        }
    }
    // Identical outer contours lie inside each other: the piece is taken once.
    if (Rel(m_fo, 0) == Relation::Internal)
        pieces.push_back(m_fo);
    else if (Rel(m_so, 0) == Relation::Internal)
        pieces.push_back(m_so);
    if (!Assemble(pieces)) return BooleanEnd::Failed;
    return BooleanEnd::Done;
}

BooleanEnd BooleanRun::Subtract() {
    const Relation outer = Rel(m_fo, 0);
    if (outer == Relation::NonIntersect) return BooleanEnd::Refused;
    // Inside the second figure (or the same as it), the first has nothing left.
    if (outer == Relation::Internal) return BooleanEnd::Empty;

    // The second figure inside a hole of the first takes nothing from it.
    for (size_t i = 0; i < m_h1.size(); ++i)
        if (SecondToFirstHole(i) == Relation::Internal) {
            std::vector<Contour> loops{m_fo};
            loops.insert(loops.end(), m_h1.begin(), m_h1.end());
            Region(std::move(loops));
            return BooleanEnd::Done;
        }

    std::vector<size_t> islands;
    if (outer == Relation::External) {
        // The second figure inside the first: its outline becomes a hole, merged with the holes it
        // crosses; holes inside it go, holes apart from it stay.
        std::vector<Contour> loops{m_fo};
        for (size_t i = 0; i < m_h1.size(); ++i)
            if (SecondToFirstHole(i) == Relation::NonIntersect) loops.push_back(m_h1[i]);
        Contour work = m_so;
        for (size_t i = 0; i < m_h1.size(); ++i) {
            if (SecondToFirstHole(i) != Relation::Intersect) continue;
            double x = 0, y = 0;
            Contour merged;
            if (FindTraceStart(work, m_h1[i], x, y, m_eps) && Trace(work, m_h1[i], x, y, merged)) work = std::move(merged);
        }
        loops.push_back(std::move(work));
        Region(std::move(loops));
        for (size_t j = 0; j < m_h2.size(); ++j)
            islands.push_back(j);
        IslandsFrom(islands);
        return BooleanEnd::Done;
    }

    // The outer contours cross: the pieces of the first outside the second, each merged with the
    // holes of the first that cross the second and carrying the holes of the first apart from it.
    CrossingList crossings;
    if (!FindCrossings(m_e1.Outer, m_e2.Outer, crossings, m_eps)) return BooleanEnd::Failed;
    std::vector<Contour> loops; // every loop made so far, each added to `starts`: later searches keep away from them
    PieceStarts starts(PieceStarts::Kind::Cut, m_e1.Outer, m_e2.Outer, crossings, m_eps);
    double x = 0, y = 0;
    for (int32_t round = 0; round < SearchLimit(m_fo, m_so, crossings) && starts.Next(x, y); ++round) {
        Contour work;
        if (!Trace(starts.EdgesA(), starts.EdgesB(), x, y, work)) continue;
        if (!InOrOn(work, x, y)) break;
        for (size_t i = 0; i < m_h1.size(); ++i)
            if (SecondToFirstHole(i) == Relation::Intersect) MergeInto(work, m_e1.Holes[i]);
        std::vector<size_t> carried; // the holes apart from the second figure that lie in the piece
        {
            const ContourEdges piece(work);
            for (size_t i = 0; i < m_h1.size(); ++i) {
                if (SecondToFirstHole(i) != Relation::NonIntersect) continue;
                const Contour& h = m_h1[i];
                if (h.PointCount > 0 && Strictly(piece, h.X[0] + 100 * m_eps, h.Y[0] + 100 * m_eps)) carried.push_back(i);
            }
        }
        const size_t s = loops.size();
        starts.AddLoop(work);
        loops.push_back(std::move(work));
        for (const size_t i : carried) {
            starts.AddLoop(m_h1[i]);
            loops.push_back(m_h1[i]);
        }
        Region(std::vector<Contour>(loops.begin() + long(s), loops.end()));
    }
    // Pockets: pieces of the first figure outside the second that only a first-figure hole and the
    // second outer contour bound, which no crossing of the two outer contours leads to.
    for (size_t i = 0; i < m_h1.size(); ++i) {
        if (SecondToFirstHole(i) != Relation::Intersect) continue;
        const ContourEdges& h = m_e1.Holes[i];
        CrossingList pocketCrossings;
        FindCrossings(h, m_e2.Outer, pocketCrossings, m_eps);
        for (int32_t k = 0; k <= pocketCrossings.LastIndex; ++k) {
            double px = 0, py = 0;
            const bool probed = ProbeAround(
                pocketCrossings.X[size_t(k)], pocketCrossings.Y[size_t(k)], 1000 * m_eps, kTwoPi / 30,
                [&](double qx, double qy) {
                    return Strictly(m_e1.Outer, qx, qy) && !InOrOn(m_e2.Outer, qx, qy) && !InOrOn(h, qx, qy) &&
                           starts.OffLoops(qx, qy);
                },
                px, py);
            Contour pocket;
            if (!probed || !Trace(h, m_e2.Outer, px, py, pocket) || !InOrOn(pocket, px, py)) continue;
            starts.AddLoop(pocket);
            loops.push_back(std::move(pocket));
            Region({loops.back()});
        }
    }
    for (size_t j = 0; j < m_h2.size(); ++j)
        if (Rel(m_h2[j], 0) == Relation::Intersect) CutIslandsCrossingOuter(j);
    for (size_t j = 0; j < m_h2.size(); ++j)
        if (Rel(m_h2[j], 0) == Relation::Internal) islands.push_back(j);
    IslandsFrom(islands);
    return BooleanEnd::Done;
}

// The parts of second-figure hole j inside the first figure, where the hole crosses the first outer
// contour (one or several): each merged with the first figure's holes that cross it at most twice,
// cut by those that cross it more often, each piece a region carrying the first figure's holes inside
// it.
void BooleanRun::CutIslandsCrossingOuter(size_t j) {
    for (Contour& part : OverlapPieces(m_e1.Outer, m_e2.Holes[j]))
        CutIslandPart(j, std::move(part));
}

void BooleanRun::CutIslandPart(size_t j, Contour work) {
    std::vector<bool> cutLater(m_h1.size(), false);
    CrossingList crossings;
    for (size_t i = 0; i < m_h1.size(); ++i) {
        if (Rel(m_h1[i], j + 1) != Relation::Intersect) continue;
        FindCrossings(work, m_h1[i], crossings, m_eps);
        if (crossings.LastIndex < 2)
            MergeInto(work, m_e1.Holes[i]);
        else
            cutLater[i] = true;
    }
    std::vector<Contour> pieces{std::move(work)};
    std::vector<bool> open{true}; // pieces still to be output
    std::vector<Contour> subPieces;
    for (size_t i = 0; i < m_h1.size(); ++i) {
        if (!cutLater[i]) continue;
        const Contour& h1 = m_h1[i];
        size_t e = 0;
        while (e < pieces.size() && !(open[e] && FindCrossings(pieces[e], h1, crossings, m_eps)))
            ++e;
        if (e == pieces.size()) continue;
        open[e] = false;
        const Contour piece = pieces[e];
        subPieces.clear();
        for (int32_t k = 0; k <= crossings.LastIndex; ++k) {
            const double cx = crossings.X[size_t(k)], cy = crossings.Y[size_t(k)];
            if (std::any_of(subPieces.begin(), subPieces.end(), [&](const Contour& p) { return InOrOn(p, cx, cy); }))
                continue;
            double qx = 0, qy = 0;
            if (!ProbeAround(cx, cy, 10000 * m_eps, kTwoPi / 30,
                             [&](double px, double py) { return !InOrOn(h1, px, py) && Strictly(piece, px, py); }, qx,
                             qy))
                continue;
            Contour loop;
            if (Trace(piece, h1, qx, qy, loop)) subPieces.push_back(std::move(loop));
        }
        for (Contour& p : subPieces) {
            pieces.push_back(std::move(p));
            open.push_back(true);
        }
    }
    for (size_t e = 0; e < pieces.size(); ++e) {
        if (!open[e]) continue;
        std::vector<Contour> loops{pieces[e]};
        for (size_t i = 0; i < m_h1.size(); ++i) {
            const Contour& h1 = m_h1[i];
            if (Rel(h1, j + 1) == Relation::Internal && h1.PointCount > 0 && Strictly(loops[0], h1.X[0], h1.Y[0]))
                loops.push_back(h1);
        }
        Region(std::move(loops));
    }
}

// The islands: each named second-figure hole that does not lie in a hole of the first, without the
// first figure's holes it crosses. One of fewer than 4 stored points is dropped. First-figure
// holes inside it stay holes: such an island is a region carrying them.
void BooleanRun::IslandsFrom(const std::vector<size_t>& secondHoles) {
    for (const size_t j : secondHoles) {
        const Contour& h2 = m_h2[j];
        bool inFirstHole = false;
        for (size_t i = 0; i < m_h1.size(); ++i)
            if (Rel(h2, i + 1) == Relation::Internal) inFirstHole = true;
        if (inFirstHole) continue;
        // The hole without the first figure's holes that cross it: a hole that cuts it through leaves
        // several pieces, each an island.
        std::vector<Contour> parts{h2}, next;
        IndexedLoops cut;
        for (size_t i = 0; i < m_h1.size(); ++i) {
            if (Rel(m_h1[i], j + 1) != Relation::Intersect) continue;
            next.clear();
            for (Contour& part : parts) {
                CutByHole(ContourEdges(part), m_e1.Holes[i], kTwoPi / 30, cut);
                if (cut.empty()) {
                    next.push_back(std::move(part));
                    continue;
                }
                for (std::unique_ptr<IndexedLoop>& c : cut)
                    next.push_back(std::move(c->Shape));
            }
            parts.swap(next);
        }
        for (Contour& part : parts) {
            if (part.PointCount < 4) continue;
            std::vector<Contour> loops{std::move(part)};
            for (size_t i = 0; i < m_h1.size(); ++i) {
                const Contour& h1 = m_h1[i];
                if (Rel(h1, j + 1) == Relation::Internal && h1.PointCount > 0 && Strictly(loops[0], h1.X[0], h1.Y[0]))
                    loops.push_back(h1);
            }
            const bool island = loops.size() == 1;
            groups.push_back({std::move(loops), island});
        }
    }
}

bool BooleanRun::Assemble(std::span<const Contour> pieces) {
    for (Contour& h : m_h1)
        h.Consumed = false;
    for (Contour& h : m_h2)
        h.Consumed = false;
    const auto cutting = [](const Contour& h) {
        return Filled(h) && !h.Consumed && Rel(h, 0) != Relation::NonIntersect;
    };

    // The work pieces, each indexed once: a piece cut from another keeps the index its cut made.
    IndexedLoops output, work, cut;
    const auto addWork = [&](std::unique_ptr<IndexedLoop> piece) {
        piece->Shape.Consumed = false;
        work.push_back(std::move(piece));
    };
    for (const Contour& u : pieces) {
        work.clear();
        addWork(std::make_unique<IndexedLoop>(u));
        // First-figure holes: after every cut the scan starts again from the first work piece.
        for (bool again = true; again;) {
            again = false;
            for (size_t w = 0; w < work.size() && !again; ++w) {
                if (work[w]->Shape.Consumed) continue;
                for (size_t i = 0; i < m_h1.size(); ++i) {
                    Contour& h = m_h1[i];
                    if (!cutting(h)) continue;
                    CutByHole(work[w]->Edges, m_e1.Holes[i], kTwoPi / 30, cut);
                    if (cut.empty()) continue;
                    work[w]->Shape.Consumed = true;
                    h.Consumed = true;
                    for (std::unique_ptr<IndexedLoop>& p : cut)
                        addWork(std::move(p));
                    again = true;
                    break;
                }
            }
        }
        // Second-figure holes: each cuts every work piece that exists when its turn begins.
        for (size_t j = 0; j < m_h2.size(); ++j) {
            Contour& h = m_h2[j];
            if (!cutting(h)) continue;
            const size_t existing = work.size();
            bool any = false;
            for (size_t w = 0; w < existing; ++w) {
                if (work[w]->Shape.Consumed) continue;
                CutByHole(work[w]->Edges, m_e2.Holes[j], kTwoPi / 24, cut);
                if (cut.empty()) continue;
                work[w]->Shape.Consumed = true;
                any = true;
                for (std::unique_ptr<IndexedLoop>& p : cut)
                    addWork(std::move(p));
            }
            if (any) h.Consumed = true;
        }
        for (std::unique_ptr<IndexedLoop>& w : work)
            if (!w->Shape.Consumed) output.push_back(std::move(w));
        for (Contour& h : m_h1)
            h.Consumed = false;
        for (Contour& h : m_h2)
            h.Consumed = false;
    }

    // Holes lying wholly inside a piece.
    std::vector<Contour> holes;
    CrossingList crossings;
    for (const auto& [figureHoles, figureEdges] :
         {std::pair{m_h1, &m_e1.Holes}, std::pair{m_h2, &m_e2.Holes}})
        for (size_t i = 0; i < figureHoles.size(); ++i) {
            const Contour& h = figureHoles[i];
            if (!Filled(h) || Rel(h, 0) == Relation::NonIntersect || Rel(h, 0) == Relation::Intersect) continue;
            if (h.PointCount < 1) continue;
            const ContourEdges& eh = (*figureEdges)[i];
            const bool inside = std::any_of(output.begin(), output.end(), [&](const std::unique_ptr<IndexedLoop>& o) {
                return !FindCrossings(o->Edges, eh, crossings, m_eps) && Strictly(o->Edges, h.X[0], h.Y[0]);
            });
            if (inside) {
                holes.push_back(h);
                holes.back().Consumed = false;
            }
        }

    // Crossing holes merge into one: the outline of their union takes the first one's place. A pair
    // whose outline cannot be traced stays apart.
    std::vector<std::pair<size_t, size_t>> apart;
    for (bool again = true; again;) {
        again = false;
        for (size_t l = 0; l < holes.size() && !again; ++l) {
            if (holes[l].Consumed) continue;
            for (size_t m = l + 1; m < holes.size() && !again; ++m) {
                if (holes[m].Consumed || std::find(apart.begin(), apart.end(), std::pair(l, m)) != apart.end())
                    continue;
                if (!FindCrossings(holes[l], holes[m], crossings, m_eps)) continue;
                double x = 0, y = 0;
                Contour merged;
                if (FindTraceStart(holes[l], holes[m], x, y, m_eps) && Trace(holes[l], holes[m], x, y, merged)) {
                    holes[l].PointCount = merged.PointCount;
                    holes[l].X = std::move(merged.X);
                    holes[l].Y = std::move(merged.Y);
                    holes[m].Consumed = true;
                } else {
                    apart.emplace_back(l, m);
                }
                again = true;
            }
        }
    }

    for (std::unique_ptr<IndexedLoop>& piece : output) {
        std::vector<Contour> loops;
        for (Contour& h : holes) {
            if (h.Consumed || h.PointCount < 1 || !Strictly(piece->Edges, h.X[0], h.Y[0])) continue;
            h.Consumed = true;
            loops.push_back(h);
        }
        loops.insert(loops.begin(), std::move(piece->Shape));
        Region(std::move(loops));
    }
    return true;
}

// The middle of each part of a's edges, cut where b's edges cross them and where b's vertices lie on
// them, located against b: Overlap at the first part inside b.
Contact ContactFrom(const ContourEdges& a, const ContourEdges& b, double eps) {
    const Contour& ca = a.Shape();
    const Contour& cb = b.Shape();
    const double margin = SearchMargin(eps, std::max(a.Scale(), b.Scale()));
    std::vector<int32_t> near;
    std::vector<double> cuts;
    bool stretch = false;
    for (int32_t i = 0; i < a.Count(); ++i) {
        if (EdgeDegenerate(ca, i, eps)) continue;
        const double x0 = ca.X[size_t(i)], y0 = ca.Y[size_t(i)];
        const double dx = ca.X[size_t(i) + 1] - x0, dy = ca.Y[size_t(i) + 1] - y0;
        const double length2 = dx * dx + dy * dy;
        // Where a point lies along the edge, from 0 to 1, when it lies on it.
        const auto along = [&](double x, double y) {
            const double t = ((x - x0) * dx + (y - y0) * dy) / length2;
            const double ox = x0 + t * dx - x, oy = y0 + t * dy - y;
            if (t > 0 && t < 1 && std::fabs(ox) <= eps && std::fabs(oy) <= eps) cuts.push_back(t);
        };
        cuts.assign({0.0, 1.0});
        b.Near(SegmentBox(x0, y0, x0 + dx, y0 + dy), margin, near);
        for (const int32_t k : near) {
            along(cb.X[size_t(k)], cb.Y[size_t(k)]);
            along(cb.X[size_t(k) + 1], cb.Y[size_t(k) + 1]);
            double px = 0, py = 0;
            if (!EdgeDegenerate(cb, k, eps) &&
                EdgesCross(x0, y0, x0 + dx, y0 + dy, cb.X[size_t(k)], cb.Y[size_t(k)], cb.X[size_t(k) + 1],
                           cb.Y[size_t(k) + 1], eps, px, py))
                along(px, py);
        }
        std::sort(cuts.begin(), cuts.end());
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            const double t = (cuts[c] + cuts[c + 1]) / 2;
            if (std::fabs(cuts[c + 1] - cuts[c]) * std::sqrt(length2) <= eps) continue;
            switch (LocatePoint(b, x0 + t * dx, y0 + t * dy, eps)) {
            case PointLocation::Inside:
                return Contact::Overlap;
            case PointLocation::Boundary:
                stretch = true;
                break;
            case PointLocation::Outside:
                break;
            }
        }
    }
    return stretch ? Contact::Stretch : Contact::Points;
}

} // namespace

Contact ContactOf(const ContourEdges& a, const ContourEdges& b, double eps) {
    const Contact one = ContactFrom(a, b, eps);
    if (one == Contact::Overlap) return one;
    const Contact other = ContactFrom(b, a, eps);
    if (other == Contact::Overlap) return other;
    return one == Contact::Stretch || other == Contact::Stretch ? Contact::Stretch : Contact::Points;
}

bool FillRelations(FigureRef first, FigureRef second, double eps) {
    return FillFigureRelations(first, second, FigureEdges(first), FigureEdges(second), eps);
}

BooleanResult BooleanGeometry(BooleanOp op, FigureRef first, FigureRef second, double eps, TraceTables& tables) {
    BooleanResult result;
    BooleanRun run(first, second, eps, tables);
    if (!run.FillRelations()) return result;
    // Boundaries that meet: at points alone the figures share nothing; along a stretch without
    // overlapping they have no common area.
    if (first.Outer.Relations[0] == Relation::Intersect) {
        const Contact contact = ContactOf(ContourEdges(first.Outer), ContourEdges(second.Outer), eps);
        if (contact == Contact::Points) {
            result.End = BooleanEnd::Refused;
            return result;
        }
        if (contact == Contact::Stretch && op == BooleanOp::Intersect) {
            result.End = BooleanEnd::Empty;
            return result;
        }
    }
    switch (op) {
    case BooleanOp::Add: result.End = run.Add(); break;
    case BooleanOp::Subtract: result.End = run.Subtract(); break;
    case BooleanOp::Intersect: result.End = run.Intersect(); break;
    }
    // An operation that made nothing changes nothing.
    if (result.End == BooleanEnd::Done && run.groups.empty()) result.End = BooleanEnd::Failed;
    if (result.End == BooleanEnd::Done) result.Groups = std::move(run.groups);
    return result;
}

bool AssembleIntersection(std::span<const Contour> pieces, FigureRef first, FigureRef second, double eps,
                          TraceTables& tables, std::vector<ResultGroup>& groups) {
    BooleanRun run(first, second, eps, tables);
    if (!run.Assemble(pieces)) return false;
    for (ResultGroup& g : run.groups)
        groups.push_back(std::move(g));
    return true;
}

} // namespace regionbool
