// Start points for tracing: a point in the wanted part of the plane near where two contours cross
// (probes around each crossing), or failing that beside the middle of an edge.
#pragma once

#include "contour.h"
#include "edgesearch.h"

#include <cstdint>
#include <deque>
#include <vector>

#include <span>

namespace regionbool {

// Each search answers whether it found a point; the point goes to (x, y). When none is found, (x, y)
// hold the last probe (or stay as they were when nothing was probed). Contours are read only.
//
// Around a crossing c the probes lie at c + d·(cos θ, sin θ) for θ = β + j·π/2, j = 0..3, β the mean
// direction of the two crossing edges; an accepted probe whose θ is within 0.1 of 0, π or 2π is
// replaced by the point 1000·eps from c in the direction turned 0.05 further off that horizontal, when
// that point passes the test too (else the probe stands). As soon as two crossing edges are within 0.1
// rad of parallel, the search moves to the edge middles: edges of the first contour, then of the
// second, with 0.1 <= |dy|/length <= 0.9, offset in y when |dy|/length < 0.7 and in x otherwise, +
// first. When the middles give nothing either, the remaining crossings are probed before the search
// gives up.

// Strictly inside `a` and outside `b` (and off its boundary); d = 0.05, middles offset by 1000·eps.
bool FindMergeStart(const Contour& a, const Contour& b, double& x, double& y, double eps);
// The same over contours indexed already.
bool FindMergeStart(const ContourEdges& a, const ContourEdges& b, double& x, double& y, double eps);

// Strictly inside both; d = 0.05, middles offset by 1000·eps.
bool FindOverlapStart(const Contour& a, const Contour& b, double& x, double& y, double eps);

// Strictly inside both and outside every loop traced so far (in `loops`), from the caller's crossings
// of `a` and `b`: visited ones are passed over and the one that yields the point is marked visited;
// d = 100·eps, middles offset by 1000·eps.
bool FindOverlapPieceStart(const Contour& a, const Contour& b, std::span<const Contour> loops, double& x, double& y,
                           CrossingList& crossings, double eps);

// Strictly inside `a`, outside `b` and outside every loop in `loops`, from the caller's crossings as
// above; d = 1000·eps, middles offset by 100·eps.
bool FindCutStart(const Contour& a, const Contour& b, std::span<const Contour> loops, double& x, double& y,
                  CrossingList& crossings, double eps);

// A point in a hole of the union of `first` and `second` whose outer loop `outline` has been traced,
// outside the holes traced so far (`loops`): at each crossing of the two contours (in FindCrossings'
// order) that lies strictly inside the outline and outside and off every loop, probes at 1000·eps
// from θ = 0.5 in steps of 2π/35 while θ <= 6.78318530718, then in steps of 2π/100, for one outside
// both contours (and off their boundaries).
bool FindHoleStart(const Contour& first, const Contour& second, const Contour& outline,
                   std::span<const Contour> loops, double& x, double& y, double eps);

// The loops traced so far, each indexed once as it is added. A copy of each loop is kept, so the
// caller's own list may move.
class TracedLoops {
public:
    // Loops that lie within `bounds` are afterwards kept in a grid of about `cells` cells over it,
    // each under the cells its box widened by `widen` meets; the others, and loops over many cells,
    // are looked at for every point.
    void Frame(const Box& bounds, int32_t cells, double widen);
    void Add(const Contour& loop);
    // A loop indexed already, without a copy: the index and its loop must outlive these loops.
    void AddIndexed(const ContourEdges& loop);
    // Whether (x, y) lies outside every loop and off their boundaries. A point more than the widening
    // away from a loop's box is outside it.
    bool Off(double x, double y, double eps) const;

private:
    bool OffLoop(int32_t i, double x, double y, double eps) const;
    int32_t Column(double x) const;
    int32_t Row(double y) const;

    std::deque<Contour> m_loops;          // the copies of loops added as such
    std::deque<ContourEdges> m_owned;     // their indexes
    std::vector<const ContourEdges*> m_edges; // every loop's index, in the order added
    Box m_frame{};
    int32_t m_columns = 0, m_rows = 0;
    double m_cellWidth = 0, m_cellHeight = 0, m_widen = 0;
    std::vector<std::vector<int32_t>> m_cells; // loop numbers per cell, row by row
    std::vector<int32_t> m_everywhere;         // loops looked at for every point
};

// Successive searches of FindCutStart (Cut) or FindOverlapPieceStart (Overlap) over the same
// contours and crossings, the loop traced from each point added before the next search. The contours
// and every loop are indexed once, and a crossing whose probes all fail is not probed again: the loops
// only grow, so it would fail again. Each answer equals the single search's with all loops so far.
class PieceStarts {
public:
    enum class Kind { Cut, Overlap };
    // `a`, `b` and `crossings` must outlive the searches and stay unchanged but for the visited marks.
    PieceStarts(Kind kind, const Contour& a, const Contour& b, CrossingList& crossings, double eps);
    // The same over contours indexed already: the indexes must outlive the searches.
    PieceStarts(Kind kind, const ContourEdges& a, const ContourEdges& b, CrossingList& crossings, double eps);
    PieceStarts(const PieceStarts&) = delete;
    PieceStarts& operator=(const PieceStarts&) = delete;
    bool Next(double& x, double& y);
    void AddLoop(const Contour& loop) { m_loops.Add(loop); }
    // Whether (x, y) lies outside every loop added and off their boundaries.
    bool OffLoops(double x, double y) const { return m_loops.Off(x, y, m_eps); }
    const ContourEdges& EdgesA() const { return *m_ea; }
    const ContourEdges& EdgesB() const { return *m_eb; }

private:
    Kind m_kind;
    ContourEdges m_ownA, m_ownB; // the indexes made for contours given as such
    const ContourEdges* m_ea;
    const ContourEdges* m_eb;
    CrossingList& m_crossings;
    double m_eps;
    TracedLoops m_loops;
    std::vector<uint8_t> m_failed; // per crossing: its probes failed before (bit 0 first pass, bit 1 second)
    int32_t m_from = 0;            // the crossings before it are visited or failed in the first pass
};

// Successive searches of FindHoleStart with the holes traced from each point added before the next:
// the crossings are listed once and a crossing that leads to no new hole is not looked at again.
class HoleStarts {
public:
    // The three contours must outlive the searches and stay unchanged.
    HoleStarts(const Contour& first, const Contour& second, const Contour& outline, double eps);
    bool Next(double& x, double& y);
    void AddLoop(const Contour& loop) { m_loops.Add(loop); }
    const ContourEdges& EdgesFirst() const { return m_ef; }
    const ContourEdges& EdgesSecond() const { return m_es; }
    // The crossings of the two contours.
    int32_t CrossingCount() const { return m_crossings.LastIndex + 1; }

private:
    ContourEdges m_ef, m_es, m_eo;
    CrossingList m_crossings;
    double m_eps;
    TracedLoops m_loops;
    int32_t m_next = 0; // crossings before it lead to no new hole
};

} // namespace regionbool
