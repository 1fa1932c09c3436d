// The trim-loop cell splitter: intervals and cells, the walk of the loops through the cells (passes
// and gap parities), and the output loops cell by cell.
#include "convert/trimcellsplitter.h"

#include <algorithm>
#include <cmath>

namespace SDA {

namespace {

constexpr int kNullCell = 87;
constexpr int kBadValues = 13;
constexpr int kEmpty = 232;
constexpr int kInconsistent = 1359;
// Sentinel for both ends of m_breakpoints; Bracket finds a place for a v from -1e50 up to, but not
// including, 1e50.
constexpr double kFar = 1e50;

bool Same(const ParamPoint& a, const ParamPoint& b) {
    return a.u == b.u && a.v == b.v;
}

// The edge's v at u (b's v for an edge along v), and its u at v.
double VAt(const ParamPoint& a, const ParamPoint& b, double u) {
    // Returning b.v when both ends share u avoids a division by zero. Otherwise the edge is
    // interpolated: from (0, 1) to (4, 3), u = 1 gives v = 1.5.
    return b.u == a.u ? b.v : a.v + (b.v - a.v) * (u - a.u) / (b.u - a.u);
}

double UAt(const ParamPoint& a, const ParamPoint& b, double v) {
    return b.v == a.v ? a.u : a.u + (b.u - a.u) * (v - a.v) / (b.v - a.v);
}

} // namespace

TrimCellSplitter::~TrimCellSplitter() {
    for (size_t i = 0; i < m_outputCount; ++i)
        delete m_output[i];
    delete[] m_output;
}

// Ownership of the array and of its loops passes to the caller. Null pointer and zero counts stay
// behind, so the destructor frees nothing handed over and the next Split allocates a new array.
void TrimCellSplitter::TakeOutput(TrimLoop**& loops, size_t& count, size_t& capacity) {
    loops = m_output;
    count = m_outputCount;
    capacity = m_outputCapacity;
    m_output = nullptr;
    m_outputCount = m_outputCapacity = 0;
}

// The order of the stages is fixed: the intervals shape the cells, the walk hangs passes and gap
// parities on the cells, and the output reads both. The surface must outlive the call, because
// passes point at its loops.
void TrimCellSplitter::Split(const BSS* surface) {
    if (!surface) throw kNullCell;
    m_surface = surface;
    // Room for 128 output loops, the previous ones freed.
    for (size_t i = 0; i < m_outputCount; ++i)
        delete m_output[i];
    // Cleared before the allocation below, so that the deleted loops are not counted if that
    // allocation throws.
    m_outputCount = 0;
    if (m_outputCapacity < 128) {
        delete[] m_output;
        m_output = new TrimLoop*[128]();
        m_outputCapacity = 128;
    }
    Intervals(surface->UKnots(), m_singleU, m_u);
    Intervals(surface->VKnots(), m_singleV, m_v);
    // The step is the span from the first interval's start to the last one's end over
    // m_sampleCount: about 0.05 for a range of 1 and 20 samples. Without intervals it is 0, which
    // Densify tests before dividing.
    m_stepU = m_u.size() ? (m_u[m_u.size() - 1].hi - m_u[0].lo) / m_sampleCount : 0;
    m_stepV = m_v.size() ? (m_v[m_v.size() - 1].hi - m_v[0].lo) / m_sampleCount : 0;
    BuildCells();
    Walk();
    Output();
}

// Turns a knot vector into ascending, disjoint intervals. Knots 0, 0, 0.5, 1, 1 give a margin of
// 1e-7 and the intervals [1e-7, 0.5 - 1e-7] and [0.5 + 1e-7, 1 - 1e-7]; the repeated knots yield
// none. In single mode the first and last knots alone set the one interval.
void TrimCellSplitter::Intervals(const tArr<double>& knots, bool single, tArr<bss_acis::tInterval>& out) {
    const size_t m = knots.size();
    if (m <= 1) throw kBadValues;
    for (size_t i = 0; i < m; ++i)
        if (!std::isfinite(knots[i])) throw kBadValues;
    // The margin of the last direction set up serves both later.
    m_margin = (knots[m - 1] - knots[0]) / m_marginDivisor;
    // Written as a negation so that a NaN is refused too, along with a zero or reversed knot
    // range.
    if (!(m_margin > 0)) throw kBadValues;
    if (out.Resize(0)) throw kNoMemory;
    if (single) {
        if (out.PushBack({knots[0] + m_margin, knots[m - 1] - m_margin})) throw kNoMemory;
        return;
    }
    for (size_t j = 1; j < m; ++j) {
        const double c = knots[j - 1], d = knots[j];
        if (d < c) throw kBadValues;
        // A span of two margins or less would shrink to nothing or turn inside out, so it is
        // dropped and becomes part of a wider gap.
        if (d - c > 2 * m_margin && out.PushBack({c + m_margin, d - m_margin})) throw kNoMemory;
    }
}

// Rows follow the u intervals and columns the v intervals; At(i, k) relies on that order
// throughout. Assigning a fresh Cell empties the pass list and clears the parity and corner flags
// before the bounds are set.
void TrimCellSplitter::BuildCells() {
    if (m_cells.Resize(m_u.size(), m_v.size())) throw kNoMemory;
    for (size_t i = 0; i < m_u.size(); ++i)
        for (size_t k = 0; k < m_v.size(); ++k) {
            Cell& c = m_cells.At(i, k);
            c = Cell();
            c.ulo = m_u[i].lo;
            c.uhi = m_u[i].hi;
            c.vlo = m_v[k].lo;
            c.vhi = m_v[k].hi;
        }
}

size_t TrimCellSplitter::FirstWithHiAtLeast(const tArr<bss_acis::tInterval>& in, double x) {
    size_t lo = 0, hi = in.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (in[mid].hi >= x)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

long TrimCellSplitter::Holding(const tArr<bss_acis::tInterval>& in, double x) {
    const size_t i = FirstWithHiAtLeast(in, x);
    return i < in.size() && in[i].lo <= x ? static_cast<long>(i) : -1;
}

// Returns b with breakpoint[b - 1] <= v < breakpoint[b], so a v equal to a breakpoint belongs to
// the bracket above it. Callers may therefore read index b - 1 without a check.
size_t TrimCellSplitter::Bracket(double v) const {
    const double* bp = m_breakpoints.data();
    const size_t n = m_breakpoints.size();
    const size_t b = static_cast<size_t>(std::upper_bound(bp, bp + n, v) - bp);
    if (b == 0 || b >= n) throw kBadValues;
    return b;
}

// Half-open, unlike Holding: a point on uhi or vhi counts as outside here. The vertex indices of a
// pass depend on this test.
bool TrimCellSplitter::InCell(const Cell& c, const ParamPoint& p) const {
    return c.ulo <= p.u && p.u < c.uhi && c.vlo <= p.v && p.v < c.vhi;
}

// Passes are linked by index because growing the array may move them; a Pass reference taken
// before this call must not be used after it. The size limit keeps an index within int32_t.
int32_t TrimCellSplitter::NewPass() {
    if (m_passCount == m_passes.size()) {
        const size_t grown = m_passes.size() < 8 ? 8 : 2 * m_passes.size();
        if (grown > 0x7FFFFFFF || m_passes.ResizeKeep(grown)) throw kNoMemory;
    }
    m_passes[m_passCount] = Pass();
    return static_cast<int32_t>(m_passCount++);
}

// ---------------------------------------------------------------------------------------------
// The walk

void TrimCellSplitter::Walk() {
    const unsigned loops = m_surface->GetLoopCount();
    // This parity belongs to the area at the grid's start corner, and AccountLineUL toggles it
    // later. With no loops it decides alone: parity 0 makes Output fill each cell, parity 1 none.
    m_outsideParity = m_surface->GetRectangleLoop() ? 1 : 0;
    m_passCount = 0;
    if (loops == 0) return;
    if (m_passes.Resize(8 * static_cast<size_t>(loops))) throw kNoMemory;
    if (m_cells.Rows() == 0 || m_cells.Cols() == 0) throw kEmpty;
    if (m_breakpoints.Resize(m_cells.Cols() + 2)) throw kNoMemory;
    // Layout is -kFar, the vlo of each column, then kFar, so column k sits at breakpoint k + 1 and
    // a grid of 3 columns has 5 entries.
    m_breakpoints[0] = -kFar;
    for (size_t k = 0; k < m_cells.Cols(); ++k)
        m_breakpoints[k + 1] = m_cells.At(0, k).vlo;
    m_breakpoints[m_cells.Cols() + 1] = kFar;
    for (unsigned i = 0; i < loops; ++i) {
        const TrimLoop* loop = m_surface->GetLoop(i);
        if (!loop || loop->Count() == 0) throw kEmpty;
        for (unsigned k = 0; k < loop->Count(); ++k)
            if (!std::isfinite(loop->points[k].u) || !std::isfinite(loop->points[k].v)) throw kBadValues;
        WalkLoop(*loop);
    }
    SortPasses();
}

// Follows the closed polyline edge by edge, starting from its last vertex so that the closing edge
// from p[n - 1] to p[0] comes first. For an edge it records cell border crossings, then updates
// the gap parities, and only then moves the previous-point state forward.
void TrimCellSplitter::WalkLoop(const TrimLoop& loop) {
    const unsigned n = loop.Count();
    const ParamPoint* p = loop.points.data();
    const double uL = m_cells.At(0, 0).ulo;
    m_loop = &loop;
    m_previous = m_current = p[n - 1];
    m_side = uL > m_current.u;
    m_bracket = Bracket(m_current.v);
    m_curU = m_prevU = Holding(m_u, m_current.u);
    m_curV = m_prevV = Holding(m_v, m_current.v);
    m_startedInside = m_curU >= 0 && m_curV >= 0;
    m_startCell = m_startedInside ? &m_cells.At(static_cast<size_t>(m_curU), static_cast<size_t>(m_curV)) : nullptr;
    m_noCrossingYet = true;
    m_pendingExit = -1;

    // A change of interval along one direction: left the previous interval, or (from a gap) reached
    // an interval or another gap.
    auto changed = [](const tArr<bss_acis::tInterval>& in, long previous, double from, double to, long& now) {
        if (previous >= 0) {
            // Staying in the closed interval is no change, so a vertex lying exactly on a border
            // does not yet count as having left.
            if (in[static_cast<size_t>(previous)].lo <= to && to <= in[static_cast<size_t>(previous)].hi) {
                now = previous;
                return false;
            }
            now = Holding(in, to);
            return true;
        }
        now = -1;
        if (from == to) return false;
        now = Holding(in, to);
        // A jump from one gap to another holds no interval at either end but still crosses the
        // intervals between them; the differing search indices reveal it.
        return now >= 0 || FirstWithHiAtLeast(in, from) != FirstWithHiAtLeast(in, to);
    };

    for (unsigned j = 0; j < n; ++j) {
        m_current = p[j];
        m_vertex = static_cast<int32_t>(j);
        if (changed(m_u, m_prevU, m_previous.u, m_current.u, m_curU)) UBorderCrossings(m_previous, m_current);
        if (changed(m_v, m_prevV, m_previous.v, m_current.v, m_curV)) VBorderCrossings(m_previous, m_current);
        // m_side remembers on which side of u = uL the walk is, so a change of side is accounted
        // for once. A point exactly on the line counts as the right side.
        if ((uL > m_current.u) != m_side) {
            m_side = !m_side;
            AccountLineUL(m_previous, m_current);
        }
        const double* bp = m_breakpoints.data();
        const size_t count = m_breakpoints.size();
        if (m_current.v >= bp[m_bracket]) {
            // Moving up, the breakpoints in (old v, new v] are accounted for. With breakpoints 0,
            // 1, 2 between the sentinels, going from 0.5 to 2 handles 1 and 2.
            for (size_t t = m_bracket; t < count && bp[t] <= m_current.v; ++t)
                AccountBreakpoint(t, m_previous, m_current);
            m_bracket = Bracket(m_current.v);
        } else if (m_current.v < bp[m_bracket - 1]) {
            // Moving down, the test decrements first, so the body starts at m_bracket - 1, the
            // lower end of the current bracket. Going from 1.5 to 0 handles breakpoint 1 but not
            // 0, matching the rule used on the way up.
            for (size_t t = m_bracket; t-- > 0 && bp[t] > m_current.v;)
                AccountBreakpoint(t, m_previous, m_current);
            m_bracket = Bracket(m_current.v);
        }
        m_previous = m_current;
        m_prevU = m_curU;
        m_prevV = m_curV;
    }
    if (m_pendingExit >= 0) ClosePendingExit();
    // A loop that crossed no cell border and ends inside a cell lies wholly in it. It is kept as a
    // pass with crossings == 0, the mark by which sorting and output recognise a whole loop.
    if (m_noCrossingYet && m_curU >= 0 && m_curV >= 0) {
        Cell& cell = m_cells.At(static_cast<size_t>(m_curU), static_cast<size_t>(m_curV));
        const int32_t index = NewPass();
        Pass& whole = m_passes[static_cast<size_t>(index)];
        whole.loop = &loop;
        whole.cell = &cell;
        whole.next = cell.firstPass;
        cell.firstPass = index;
    }
}

// Crossings of the edge a-b with the u borders of the intervals it spans, in increasing index.
void TrimCellSplitter::UBorderCrossings(const ParamPoint& a, const ParamPoint& b) {
    const size_t count = m_u.size();
    const size_t ia = FirstWithHiAtLeast(m_u, a.u), ib = FirstWithHiAtLeast(m_u, b.u);
    long end = static_cast<long>(std::max(ia, ib));
    const double top = std::max(a.u, b.u);
    // The search may yield an interval the edge does not reach, either past the last one or
    // starting beyond the edge's larger u, so the range is cut back by one.
    if (static_cast<size_t>(end) >= count || !(m_u[static_cast<size_t>(end)].lo <= top)) --end;
    for (long i = static_cast<long>(std::min(ia, ib)); i <= end; ++i) {
        const bss_acis::tInterval& in = m_u[static_cast<size_t>(i)];
        // One end lies below lo, so the edge crosses that border, and it enters if b is on the
        // inner side. With [0, 1] and [2, 3], an edge from u = 0.5 to 2.5 leaves the first at 1
        // and enters the second at 2. The stored point takes in.lo itself, not a computed value,
        // because BorderPosition compares exactly.
        if (in.lo > a.u || in.lo > b.u) {
            const double v = VAt(a, b, in.lo);
            const long k = Holding(m_v, v);
            if (k >= 0)
                RecordCrossing(&m_cells.At(static_cast<size_t>(i), static_cast<size_t>(k)), in.lo <= b.u, {in.lo, v});
        }
        if (a.u > in.hi || b.u > in.hi) {
            const double v = VAt(a, b, in.hi);
            const long k = Holding(m_v, v);
            if (k >= 0)
                RecordCrossing(&m_cells.At(static_cast<size_t>(i), static_cast<size_t>(k)), in.hi >= b.u, {in.hi, v});
        }
    }
}

void TrimCellSplitter::VBorderCrossings(const ParamPoint& a, const ParamPoint& b) {
    const size_t count = m_v.size();
    const size_t ia = FirstWithHiAtLeast(m_v, a.v), ib = FirstWithHiAtLeast(m_v, b.v);
    long end = static_cast<long>(std::max(ia, ib));
    const double top = std::max(a.v, b.v);
    if (static_cast<size_t>(end) >= count || !(m_v[static_cast<size_t>(end)].lo <= top)) --end;
    // The same scheme with u and v exchanged. For an edge running toward smaller v, the exit
    // through lo is recorded before the entry through hi of the same cell, so record order is not
    // travel order.
    for (long k = static_cast<long>(std::min(ia, ib)); k <= end; ++k) {
        const bss_acis::tInterval& in = m_v[static_cast<size_t>(k)];
        if (in.lo > a.v || in.lo > b.v) {
            const double u = UAt(a, b, in.lo);
            const long i = Holding(m_u, u);
            if (i >= 0)
                RecordCrossing(&m_cells.At(static_cast<size_t>(i), static_cast<size_t>(k)), in.lo <= b.v, {u, in.lo});
        }
        if (a.v > in.hi || b.v > in.hi) {
            const double u = UAt(a, b, in.hi);
            const long i = Holding(m_u, u);
            if (i >= 0)
                RecordCrossing(&m_cells.At(static_cast<size_t>(i), static_cast<size_t>(k)), in.hi >= b.v, {u, in.hi});
        }
    }
}

// Stores one border crossing in a pass of the cell: it completes the newest pass if that one is
// half done and of this loop, otherwise it opens a new one at the head of the list. It reads
// m_vertex and m_current, so it must run while the walk is on the crossing edge.
void TrimCellSplitter::RecordCrossing(Cell* cell, bool entering, const ParamPoint& point) {
    if (!cell) throw kNullCell;
    int32_t index = -1;
    const bool start = cell == m_startCell;
    // The pending exit is passed over on purpose. A loop may enter its start cell several times,
    // and only its last entry belongs to that exit; the earlier entries need passes of their own.
    if (cell->firstPass >= 0 && cell->firstPass != m_pendingExit) {
        const Pass& first = m_passes[static_cast<size_t>(cell->firstPass)];
        // Only a pass of this loop that holds one crossing is completed: never a whole-loop pass,
        // never another loop's.
        if (first.crossings == 1 && first.loop == m_loop) {
            if (m_startedInside && start)
                m_startedInside = false;
            else
                index = cell->firstPass;
        }
    }
    if (index < 0) {
        m_noCrossingYet = false;
        index = NewPass();
        Pass& opened = m_passes[static_cast<size_t>(index)];
        opened.loop = m_loop;
        opened.cell = cell;
        opened.next = cell->firstPass;
        cell->firstPass = index;
        // The first exit from the cell the loop started in waits for the loop's last entry there
        // (an edge's crossings come in the order of the intervals, so the first exit recorded may
        // be from another cell the edge runs through).
        if (!entering && m_startedInside && start) {
            m_pendingExit = index;
            m_startedInside = false;
        }
    }
    // Looked up afresh because NewPass may have moved the array.
    Pass& pass = m_passes[static_cast<size_t>(index)];
    const unsigned n = m_loop->Count();
    // The two crossings may arrive in either order, so exitFirst tells which one is still wanted.
    // A third crossing means the records no longer agree with the walk.
    if ((pass.crossings == 0 && entering) || (pass.crossings == 1 && pass.exitFirst)) {
        pass.entry = point;
        if (InCell(*cell, m_current)) pass.firstInside = m_vertex;
        ++pass.crossings;
    } else if ((pass.crossings == 0 && !entering) || (pass.crossings == 1 && !pass.exitFirst)) {
        pass.exit = point;
        // endInside is one past the last vertex inside, and firstInside is the first one inside.
        // Both stay -1 when a single edge cuts straight through the cell. Vertex 0 is preceded by
        // n - 1.
        const unsigned before = m_vertex == 0 ? n - 1 : static_cast<unsigned>(m_vertex) - 1;
        if (InCell(*cell, m_loop->points[before])) pass.endInside = m_vertex;
        pass.exitFirst = pass.crossings == 0;
        ++pass.crossings;
    } else {
        throw kInconsistent;
    }
}

// The loop's first exit from the cell it started in is closed by its last entry into that cell.
void TrimCellSplitter::ClosePendingExit() {
    // Works on the list head because new passes are put in front, so the loop's last entry into
    // this cell must be there. The checks throw if that is not so.
    Pass& pending = m_passes[static_cast<size_t>(m_pendingExit)];
    if (!pending.exitFirst || pending.crossings != 1 || !pending.cell) throw kInconsistent;
    Cell& cell = *pending.cell;
    if (cell.firstPass < 0) throw kInconsistent;
    Pass& entry = m_passes[static_cast<size_t>(cell.firstPass)];
    if (entry.exitFirst || entry.crossings != 1 || entry.loop != m_loop) throw kInconsistent;
    pending.entry = entry.entry;
    pending.firstInside = entry.firstInside;
    pending.crossings = 2;
    // The merged entry pass is unlinked; its slot stays in m_passes but no cell list leads to it.
    // If pass 0 holds the first exit and pass 3 the last entry, pass 0 ends up with both.
    cell.firstPass = entry.next;
    entry.crossings = 0;
    m_pendingExit = -1;
}

// A crossing of the line u = uL: in the gap below a v interval it toggles that gap's parity (below
// the first interval, the parity of the grid's start corner).
void TrimCellSplitter::AccountLineUL(const ParamPoint& a, const ParamPoint& b) {
    const double uL = m_cells.At(0, 0).ulo;
    const double v = VAt(a, b, uL);
    const size_t e = FirstWithHiAtLeast(m_v, v);
    // Crossings above the last interval have no cell over them, and those within an interval are
    // seen as cell border crossings, so neither touches a gap parity. With [0, 1] and [2, 3], v =
    // 1.5 toggles cell (0, 0) and v = -1 the outside parity.
    if (e >= m_v.size() || (m_v[e].lo < v && v <= m_v[e].hi)) return;
    if (e > 0)
        m_cells.At(0, e - 1).upperGapParity ^= 1;
    else
        m_outsideParity ^= 1;
}

// A crossing of the line v = breakpoint t (a column's vlo) in the gap between two u intervals.
void TrimCellSplitter::AccountBreakpoint(size_t t, const ParamPoint& a, const ParamPoint& b) {
    // The two sentinels stand for no column, so they are skipped here; the walk may therefore pass
    // them in without a test.
    if (t < 1 || t + 2 > m_breakpoints.size()) return;
    const double u = UAt(a, b, m_breakpoints[t]);
    const size_t i = FirstWithHiAtLeast(m_u, u);
    if (i == 0 || i >= m_u.size() || (m_u[i].lo < u && u <= m_u[i].hi)) return;
    // The gap belongs to the cell on its left. With u intervals [0, 1] and [2, 3], a crossing at u
    // = 1.5 finds i = 1 and toggles cell 0 of column t - 1.
    m_cells.At(i - 1, t - 1).rightGapParity ^= 1;
}

void TrimCellSplitter::SortPasses() {
    struct Key {
        int32_t pass;
        bool whole;
        const TrimLoop* loop;
        double position;
    };
    tArr<Key> keys;
    for (size_t i = 0; i < m_cells.Rows(); ++i)
        for (size_t k = 0; k < m_cells.Cols(); ++k) {
            Cell& cell = m_cells.At(i, k);
            // A list of one pass is in order already, and an empty one has nothing to sort.
            if (cell.firstPass < 0 || m_passes[static_cast<size_t>(cell.firstPass)].next < 0) continue;
            if (keys.Resize(0)) throw kNoMemory;
            for (int32_t p = cell.firstPass; p >= 0; p = m_passes[static_cast<size_t>(p)].next) {
                const Pass& pass = m_passes[static_cast<size_t>(p)];
                const bool whole = pass.crossings == 0;
                if (keys.PushBack({p, whole, pass.loop, whole ? 0.0 : BorderPosition(cell, pass.entry)}))
                    throw kNoMemory;
            }
            // Passes with crossings by entry position, then whole loops by their loop's address.
            std::sort(keys.data(), keys.data() + keys.size(), [](const Key& a, const Key& b) {
                if (a.whole != b.whole) return !a.whole;
                if (a.whole) return a.loop < b.loop;
                return a.position < b.position;
            });
            cell.firstPass = keys[0].pass;
            // Relinks the list in sorted order. BorderLoop and Output depend on whole loops coming
            // last: they work through the crossing passes first and treat what remains as loops to
            // copy.
            for (size_t j = 0; j < keys.size(); ++j)
                m_passes[static_cast<size_t>(keys[j].pass)].next = j + 1 < keys.size() ? keys[j + 1].pass : -1;
        }
}

// ---------------------------------------------------------------------------------------------
// Output

double TrimCellSplitter::BorderPosition(const Cell& c, const ParamPoint& p) {
    // Maps the border to 0 through 4: left side 0 to 1 going up, top to 2, right side to 3 going
    // down, bottom back toward 4. In a unit cell (0, 0.5) is 0.5 and (0.5, 0) is 3.5. Testing the
    // left side first gives the lower left corner 0 rather than 4.
    if (p.u == c.ulo) return (p.v - c.vlo) / (c.vhi - c.vlo);
    if (p.v == c.vhi) return 1 + (p.u - c.ulo) / (c.uhi - c.ulo);
    if (p.u == c.uhi) return 3 - (p.v - c.vlo) / (c.vhi - c.vlo);
    if (p.v == c.vlo) return 4 - (p.u - c.ulo) / (c.uhi - c.ulo);
    throw kBadValues;
}

// Clockwise along the border: each side owns its start corner and ends at the next one.
ParamPoint TrimCellSplitter::NextBorderPoint(const Cell& c, const ParamPoint& p, const ParamPoint& t) {
    // The target is returned only if it lies ahead on the side p is on; otherwise the walk stops
    // at the side's end corner. A target behind p on the same side thus needs a full round.
    if (p.u == c.ulo && p.v < c.vhi)
        return t.u == c.ulo && t.v > p.v && t.v <= c.vhi ? t : ParamPoint{c.ulo, c.vhi};
    if (p.v == c.vhi && p.u < c.uhi)
        return t.v == c.vhi && t.u > p.u && t.u <= c.uhi ? t : ParamPoint{c.uhi, c.vhi};
    if (p.u == c.uhi && p.v > c.vlo)
        return t.u == c.uhi && t.v < p.v && t.v >= c.vlo ? t : ParamPoint{c.uhi, c.vlo};
    if (p.v == c.vlo && p.u > c.ulo)
        return t.v == c.vlo && t.u < p.u && t.u >= c.ulo ? t : ParamPoint{c.ulo, c.vlo};
    throw kBadValues;
}

TrimLoop* TrimCellSplitter::NewLoop() {
    if (m_outputCount == m_outputCapacity) {
        const size_t grown = m_outputCapacity < 128 ? 128 : 2 * m_outputCapacity;
        auto** loops = new TrimLoop*[grown]();
        std::copy(m_output, m_output + m_outputCount, loops);
        delete[] m_output;
        m_output = loops;
        m_outputCapacity = grown;
    }
    auto* loop = new TrimLoop();
    // The loop is entered in m_output before it gets points, so the splitter owns it even if
    // filling it throws.
    m_output[m_outputCount++] = loop;
    return loop;
}

void TrimCellSplitter::AddPoint(TrimLoop& loop, const ParamPoint& p) {
    if (loop.points.PushBack(p)) throw kNoMemory;
}

// Points spaced by the sample step from the loop's last point toward b (b itself not added).
void TrimCellSplitter::Densify(TrimLoop& loop, const ParamPoint& b) {
    // An empty loop has no last point to start from, so nothing is added.
    if (!m_densify || loop.Count() == 0) return;
    const ParamPoint a = loop.points[loop.Count() - 1];
    const double du0 = b.u - a.u, dv0 = b.v - a.v;
    const double fu = m_stepU > 0 ? std::fabs(du0) / m_stepU : 0;
    const double fv = m_stepV > 0 ? std::fabs(dv0) / m_stepV : 0;
    // A run longer than the whole range (points outside it) gets no samples.
    if (!(fu <= 1e6) || !(fv <= 1e6)) return;
    const double nu = std::trunc(fu), nv = std::trunc(fv);
    double du, dv, count;
    // The direction with more whole steps sets the spacing and the other follows in proportion; a
    // tie goes to v. With a step of 0.05, a run of 0.12 along u has 2 whole steps and gets samples
    // at 0.05 and 0.10.
    if (nu > nv && nu != 0) {
        du = du0 < 0 ? -m_stepU : m_stepU;
        dv = du * dv0 / du0;
        // A last sample within the margin of b is left out, since the caller adds b or a point
        // equal to it. A run of 0.10 with step 0.05 gets one sample, not two.
        count = nu - (std::fabs(nu * du - du0) < m_margin ? 1 : 0);
    } else if (nv != 0 && b.v != a.v) {
        dv = dv0 < 0 ? -m_stepV : m_stepV;
        du = dv * du0 / dv0;
        count = nv - (std::fabs(nv * dv - dv0) < m_margin ? 1 : 0);
    } else {
        return;
    }
    for (double k = 1; k <= count; ++k)
        AddPoint(loop, {a.u + k * du, a.v + k * dv});
}

void TrimCellSplitter::FullCellLoop(Cell& c) {
    TrimLoop& loop = *NewLoop();
    const ParamPoint corners[5] = {{c.ulo, c.vlo}, {c.ulo, c.vhi}, {c.uhi, c.vhi}, {c.uhi, c.vlo}, {c.ulo, c.vlo}};
    AddPoint(loop, corners[0]);
    for (int i = 1; i < 5; ++i) {
        Densify(loop, corners[i]);
        AddPoint(loop, corners[i]);
    }
    // The loop runs through both corners that Output reads to carry the state to the cell on the
    // right and the column above.
    c.upperLeftUsed = 1;
    c.lowerRightUsed = 1;
}

void TrimCellSplitter::CopyWholeLoop(const TrimLoop& source) {
    TrimLoop& loop = *NewLoop();
    loop.points = source.points;
    // A size that differs after the assignment is taken as a failed copy.
    if (loop.points.size() != source.points.size()) throw kNoMemory;
    loop.maxU = source.maxU;
    loop.maxV = source.maxV;
    loop.minU = source.minU;
    loop.minV = source.minV;
    loop.firstChild = source.firstChild;
    loop.nextSibling = source.nextSibling;
    loop.orientation = source.orientation;
}

// Adds the loop's course from entry to exit, leaving out a border point that equals the
// neighbouring vertex so that it does not appear twice.
void TrimCellSplitter::InsidePiece(TrimLoop& out, const Pass& s) {
    const TrimLoop& loop = *s.loop;
    const unsigned n = loop.Count();
    const ParamPoint* p = loop.points.data();
    if (!(s.firstInside >= 0 && Same(s.entry, p[s.firstInside]))) AddPoint(out, s.entry);
    if (s.firstInside >= 0) {
        if (s.endInside < 0) throw kInconsistent;
        unsigned index = static_cast<unsigned>(s.firstInside);
        // Runs from firstInside up to, but not including, endInside and wraps at n: with 6
        // vertices, 5 and 2 give vertices 5, 0, 1. The guard bounds the run to one turn of the
        // loop.
        for (unsigned guard = 0; index != static_cast<unsigned>(s.endInside) && guard < n; ++guard) {
            Densify(out, p[index]);
            AddPoint(out, p[index]);
            index = index + 1 == n ? 0 : index + 1;
        }
    }
    const bool atVertex = s.endInside >= 0 && Same(s.exit, p[s.endInside == 0 ? n - 1 : s.endInside - 1]);
    if (!atVertex) {
        Densify(out, s.exit);
        AddPoint(out, s.exit);
    }
}

// Walks clockwise and adds the corners passed, but not the target itself; the next InsidePiece or
// the closing point in BorderLoop supplies it.
void TrimCellSplitter::WalkBorder(Cell& c, TrimLoop& out, const ParamPoint& from, const ParamPoint& to) {
    if (Same(from, to)) return;
    ParamPoint p = from;
    // Five turns are enough for the longest walk: four corners and then a target just behind the
    // start on the same side.
    for (int guard = 0; guard < 5; ++guard) {
        const ParamPoint q = NextBorderPoint(c, p, to);
        if (Same(q, to)) {
            Densify(out, to);
            return;
        }
        // A corner on the run is part of the output region's border. These two feed the parity
        // chain in Output; the other two corners are not needed there.
        if (q.u == c.ulo && q.v == c.vhi) c.upperLeftUsed = 1;
        if (q.u == c.uhi && q.v == c.vlo) c.lowerRightUsed = 1;
        Densify(out, q);
        AddPoint(out, q);
        p = q;
    }
    throw kBadValues; // the target lies on no border
}

// Builds one closed loop by alternating inside pieces with clockwise border runs until no unused
// entry comes before the start's own. Marking passes as used keeps them out of later loops of the
// same cell.
int32_t TrimCellSplitter::BorderLoop(Cell& c, int32_t start) {
    TrimLoop& out = *NewLoop();
    if (out.points.Reserve(128)) throw kNoMemory;
    Pass* passes = m_passes.data();
    int32_t s = start;
    const double startEntry = BorderPosition(c, passes[start].entry);
    passes[start].used = 1;
    for (;;) {
        InsidePiece(out, passes[s]);
        // The next entry clockwise from the exit, when it comes before the start's entry: the
        // nearest one among the passes not yet used (a pass of an inner region may lie between in
        // the list).
        const double exit = BorderPosition(c, passes[s].exit);
        // Clockwise distance from the exit, wrapped at 4: from exit 3.5 the entry 0.25 is 0.75
        // away. If the start's entry is at 1, that is 1.5 away, so the entry at 0.25 is joined
        // first, while one at 2 is left for another loop.
        auto after = [exit](double position) { return position - exit < 0 ? position - exit + 4 : position - exit; };
        double nearest = after(startEntry);
        int32_t q = -1;
        for (int32_t x = c.firstPass; x >= 0; x = passes[x].next) {
            if (passes[x].crossings == 0 || passes[x].used) continue;
            const double position = after(BorderPosition(c, passes[x].entry));
            if (position < nearest) {
                nearest = position;
                q = x;
            }
        }
        if (q < 0) break;
        WalkBorder(c, out, passes[s].exit, passes[q].entry);
        passes[q].used = 1;
        s = q;
    }
    WalkBorder(c, out, passes[s].exit, passes[start].entry);
    AddPoint(out, out.points[0]);
    // The next loop starts at the first pass not used yet.
    int32_t next = start;
    // Whole-loop passes are not marked used, so once the crossing passes are done this stops at
    // the first whole loop, or at -1 when there is none.
    while (next >= 0 && passes[next].used)
        next = passes[next].next;
    return next;
}

void TrimCellSplitter::Output() {
    const size_t rows = m_cells.Rows(), cols = m_cells.Cols();
    bool column = m_outsideParity == 0;
    for (size_t k = 0; k < cols; ++k) {
        // The state tells whether the cell's lower left corner lies in the kept region. It matters
        // only for cells without crossing passes, which are either wholly in or wholly out.
        bool state = column;
        for (size_t i = 0; i < rows; ++i) {
            Cell& c = m_cells.At(i, k);
            if (i > 0) {
                const Cell& before = m_cells.At(i - 1, k);
                // Steps across the gap from the left neighbour's lower right corner. If that
                // corner was used (1) and one loop crosses the gap (1), the result is 0 and this
                // cell starts outside. Cells must therefore be output in increasing i.
                state = (before.lowerRightUsed ^ before.rightGapParity) != 0;
            }
            int32_t p = c.firstPass;
            if (p >= 0 && m_passes[static_cast<size_t>(p)].crossings != 0) {
                while (p >= 0 && m_passes[static_cast<size_t>(p)].crossings != 0)
                    p = BorderLoop(c, p);
            } else if (state) {
                FullCellLoop(c);
            }
            // Loops lying wholly in the cell are copied whatever the state is, next to the full
            // cell outline if there was one.
            for (; p >= 0; p = m_passes[static_cast<size_t>(p)].next)
                if (m_passes[static_cast<size_t>(p)].crossings == 0)
                    CopyWholeLoop(*m_passes[static_cast<size_t>(p)].loop);
        }
        const Cell& first = m_cells.At(0, k);
        // Steps up across the gap from the first cell's upper left corner to give the next column
        // its start state, so columns must be handled in increasing k.
        column = (first.upperLeftUsed ^ first.upperGapParity) != 0;
    }
}

} // namespace SDA
