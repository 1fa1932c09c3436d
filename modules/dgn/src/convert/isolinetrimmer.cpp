#include "convert/isolinetrimmer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace SDA {

namespace {

// The coordinate that selects the line (u for lines of constant u) and the one recorded on it.
inline double SplitCoord(const ParamPoint& p, bool constV) {
    return constV ? p.v : p.u;
}
inline double OtherCoord(const ParamPoint& p, bool constV) {
    return constV ? p.u : p.v;
}

void FreeList(CrossingList* list) {
    if (!list) return;
    delete[] list->values;
    delete list;
}

CrossingList* NewList(size_t capacity) {
    CrossingList* list = new (std::nothrow) CrossingList;
    if (!list) throw kNoMemory;
    list->values = new (std::nothrow) double[capacity];
    if (!list->values) {
        delete list;
        throw kNoMemory;
    }
    list->capacity = capacity;
    return list;
}

void Push(CrossingList* list, double value) {
    if (list->count == list->capacity) {
        const size_t capacity = list->capacity * 2;
        double* values = new (std::nothrow) double[capacity];
        if (!values) throw kNoMemory;
        std::copy(list->values, list->values + list->count, values);
        delete[] list->values;
        list->values = values;
        list->capacity = capacity;
    }
    list->values[list->count++] = value;
}

} // namespace

IsolineTrimmer::~IsolineTrimmer() {
    Reset();
}

void IsolineTrimmer::Reset() {
    for (size_t k = 0; k < m_lineCapacity; ++k)
        FreeList(m_lines[k]);
    delete[] m_lines;
    m_lines = nullptr;
    m_lineCount = m_lineCapacity = 0;
    tArr<ParamPoint>().swap(m_points);
}

void IsolineTrimmer::SizeLines(size_t slots) {
    if (slots > m_lineCapacity) {
        for (size_t k = 0; k < m_lineCapacity; ++k)
            FreeList(m_lines[k]);
        delete[] m_lines;
        m_lineCount = m_lineCapacity = 0;
        m_lines = new (std::nothrow) CrossingList*[slots]();
        if (!m_lines) throw kNoMemory;
        m_lineCapacity = slots;
    }
    m_lineCount = slots;
}

const CrossingList& IsolineTrimmer::GetCrossings(unsigned k) const {
    if (k >= m_lineCount) throw kBadIndex;
    if (!m_lines[k]) throw kTooFewPoints;
    return *m_lines[k];
}

uint32_t IsolineTrimmer::Index(double x, double step) const {
    if (x < 0) throw kNullArgument;
    return static_cast<uint32_t>(x / step);
}

void IsolineTrimmer::Append(size_t k, double value) {
    // Clamped into [0, 1]; a value that is no number cannot arise from checked points, but would
    // become 0.
    value = value > 1 ? 1 : (value >= 0 ? value : 0);
    if (k >= m_lineCount) return;
    if (!m_lines[k]) m_lines[k] = NewList(4);
    Push(m_lines[k], value);
}

void IsolineTrimmer::AddCrossings(uint32_t lo, uint32_t hi, const ParamPoint& a, const ParamPoint& b,
                                  bool constV) {
    if (lo == hi) {
        // An edge run lying on the line: both ends.
        if (a.u != b.u || a.v != b.v) {
            Append(lo, OtherCoord(a, constV));
            Append(lo, OtherCoord(b, constV));
        }
        return;
    }
    const double as = SplitCoord(a, constV), bs = SplitCoord(b, constV);
    const double ao = OtherCoord(a, constV), bo = OtherCoord(b, constV);
    const double slope = bs == as ? 0 : (bo - ao) / (bs - as);
    const double step = constV ? m_stepV : m_stepU;
    // Lines past the last slot are dropped.
    const uint64_t last = std::min<uint64_t>(hi, m_lineCount == 0 ? 0 : m_lineCount - 1);
    for (uint64_t k = static_cast<uint64_t>(lo) + 1; k <= last; ++k)
        Append(static_cast<size_t>(k), ao + slope * (step * static_cast<double>(k) - as));
}

// Segments P[k-1]P[k], k = 1 .. n-1 (the first step pairs P[0] with itself); a run of points on
// u = 0 is taken as one edge from the point before it to its last point.
void IsolineTrimmer::CollectU() {
    const size_t n = m_points.size();
    if (n < 3) throw kTooFewPoints;
    SizeLines(m_countU);
    const ParamPoint* p = m_points.data();
    ParamPoint prev = p[0];
    uint32_t a = Index(prev.u, m_stepU);
    for (size_t i = 0; i < n; ++i) {
        bool forced = false;
        if (prev.u <= 0) {
            size_t j = i;
            while (j < n && p[j].u <= 0)
                ++j;
            if (j != i) {
                i = j - 1;
                forced = true;
            }
        }
        const ParamPoint next = p[i % n];
        const uint32_t b = Index(next.u, m_stepU);
        if (b > a || forced)
            AddCrossings(a, b, prev, next, false);
        else if (b < a)
            AddCrossings(b, a, next, prev, false);
        prev = next;
        a = b;
    }
}

// Segments P[k-1]P[k], k = 1 .. n-1; the scan of a run of points on v = 0 wraps around the loop's
// end, and the pass goes on from the point after the run's start.
void IsolineTrimmer::CollectV() {
    const size_t n = m_points.size();
    if (n < 3) throw kTooFewPoints;
    SizeLines(m_countV);
    const ParamPoint* p = m_points.data();
    // runEnd[j]: the first index from j on (up to 2n) whose point has v > 0.
    if (m_runEnd.Resize(2 * n + 1)) throw kNoMemory;
    uint32_t* runEnd = m_runEnd.data();
    runEnd[2 * n] = static_cast<uint32_t>(2 * n);
    for (size_t j = 2 * n; j-- > 0;)
        runEnd[j] = p[j % n].v <= 0 ? runEnd[j + 1] : static_cast<uint32_t>(j);
    ParamPoint prev = p[0];
    uint32_t a = Index(prev.v, m_stepV);
    for (size_t i = 1; i < n; ++i) {
        bool forced = false;
        size_t nextIndex = i;
        if (prev.v <= 0 && runEnd[i] != i) {
            nextIndex = runEnd[i] - 1;
            forced = true;
        }
        const ParamPoint next = p[nextIndex % n];
        const uint32_t b = Index(next.v, m_stepV);
        if (b > a || forced)
            AddCrossings(a, b, prev, next, true);
        else if (b < a)
            AddCrossings(b, a, next, prev, true);
        prev = next;
        a = b;
    }
}

void IsolineTrimmer::Finish() {
    for (size_t k = 0; k < m_lineCount; ++k) {
        if (CrossingList* list = m_lines[k]) {
            if (m_keepInside) {
                Push(list, 0);
                Push(list, 1);
            }
            std::sort(list->values, list->values + list->count);
        } else if (m_keepInside) {
            m_lines[k] = NewList(2);
            Push(m_lines[k], 0);
            Push(m_lines[k], 1);
        }
    }
}

void IsolineTrimmer::Split(const BSplineSurface* surface, bool constV) {
    if (!surface) throw kNullArgument;
    Reset();
    const unsigned loops = surface->GetLoopCount();
    const unsigned countV = surface->GetVRuleCount();
    const bool closedV = surface->GetVClosed();
    const unsigned countU = surface->GetURuleCount();
    const bool closedU = surface->GetUClosed();
    if (countU <= 1 || countV <= 1) throw kInvalidData;
    m_countU = countU;
    m_countV = countV;
    m_stepU = closedU ? 1.0 / countU : 1.0 / (countU - 1);
    m_stepV = closedV ? 1.0 / countV : 1.0 / (countV - 1);
    m_keepInside = surface->GetRectangleLoop();

    // Every loop is checked before any crossing is collected: too few points, and coordinates that
    // are no numbers or lie so far out that their line index leaves 32 bits (from a file).
    const double step = constV ? m_stepV : m_stepU;
    for (unsigned i = 0; i < loops; ++i) {
        const TrimLoop* loop = surface->GetLoop(i);
        if (!loop || loop->Count() <= 2) throw kInvalidData;
        for (size_t j = 0; j < loop->points.size(); ++j) {
            const ParamPoint& q = loop->points[j];
            if (!std::isfinite(q.u) || !std::isfinite(q.v)) throw kInvalidData;
            if (!(SplitCoord(q, constV) / step < 4294967296.0)) throw kInvalidData;
        }
    }
    for (unsigned i = 0; i < loops; ++i) {
        const TrimLoop* loop = surface->GetLoop(i);
        if (m_points.Resize(loop->points.size())) throw kNoMemory;
        std::copy(loop->points.data(), loop->points.data() + loop->points.size(), m_points.data());
        if (constV)
            CollectV();
        else
            CollectU();
    }
    Finish();
}

// ---------------------------------------------------------------------------------------------
// Loop operations

void IsolineTrimmer::UpdateBounds(TrimLoop& loop) {
    if (loop.Count() < 3) throw 13;
    double maxU = -1e100, maxV = -1e100, minU = 1e100, minV = 1e100;
    for (size_t i = 0; i < loop.points.size(); ++i) {
        const ParamPoint& p = loop.points[i];
        if (p.u > maxU) maxU = p.u;
        if (p.v > maxV) maxV = p.v;
        if (p.u < minU) minU = p.u;
        if (p.v < minV) minV = p.v;
    }
    loop.maxU = maxU;
    loop.maxV = maxV;
    loop.minU = minU;
    loop.minV = minV;
}

bool IsolineTrimmer::BoundsContain(const TrimLoop& outer, const TrimLoop& inner) {
    return inner.minU >= outer.minU && inner.minV >= outer.minV && outer.maxU >= inner.maxU &&
           outer.maxV >= inner.maxV;
}

bool IsolineTrimmer::ContainsPoint(const TrimLoop& loop, double u, double v) {
    const size_t n = loop.points.size();
    if (n < 3) throw 13;
    const ParamPoint* p = loop.points.data();
    // The end of the run of points on the line u from f on (forward, not wrapping).
    auto runEnd = [&](size_t f) {
        size_t r = f;
        while (r + 1 < n && p[r + 1].u == u)
            ++r;
        return r;
    };
    auto within = [&](size_t i, size_t j) {
        const double a = p[i].v, b = p[j].v;
        return v == a || (a <= v && v <= b) || (b <= v && v <= a);
    };
    // The v of the segment from a to b at u (a's v for a vertical one).
    auto at = [&](const ParamPoint& a, const ParamPoint& b) {
        if (a.u == b.u) return a.v;
        return a.v + (b.v - a.v) * ((u - a.u) / (b.u - a.u));
    };
    bool side;
    size_t f;
    if (u != p[0].u) {
        side = u > p[0].u;
        f = 1;
    } else {
        const size_t r = runEnd(0);
        if (within(0, r)) return true;
        if (r == n - 1) return false;
        side = u > p[r + 1].u;
        f = r + 2;
    }
    const bool startSide = side;
    size_t crossings = 0;
    while (f < n) {
        if (p[f].u == u) {
            const size_t r = runEnd(f);
            if (within(f, r)) return true;
            f = r + 1;
        } else if ((side && u > p[f].u) || (!side && u < p[f].u)) {
            ++f;
        } else {
            const double w = at(p[f], p[f - 1]);
            side = !side;
            if (w > v) ++crossings;
            if (w == v) return true;
            ++f;
        }
    }
    if (p[n - 1].u == u && p[0].u == u && within(0, n - 1)) return true;
    if (side != startSide) {
        const double w = at(p[0], p[n - 1]);
        if (w > v) ++crossings;
        if (w == v) return true;
    }
    return crossings % 2 == 1;
}

} // namespace SDA
