/*
 * Holds the data of a B-spline surface and brings its knots into a form that can be checked and
 * evaluated. Knots, orders and closure are indexed by direction, so one routine serves both u and
 * v. PrepareKnots needs the poles, orders and closure in place first, and Validate then checks the
 * completed result. Setters that affect the shape mark the surface as changed, which makes the
 * next Evaluate set up its evaluator again. Trim loops live in an owned pointer array whose
 * capacity can exceed the count in use.
 */
#include "convert/bss.h"

#include "convert/bssacis.h"
#include "convert/bsswireframe.h"
#include "convert/surfaceevaluator.h"

#include <cmath>
#include <new>

namespace SDA {

BSS::~BSS() {
    delete m_evaluator;
    FreeLoops();
}

void BSS::FreeLoops() {
    // Runs to the capacity, not the count, since slots above the count can still hold loops from
    // before a shrink.
    for (unsigned i = 0; i < m_loopCapacity; ++i)
        delete m_loops[i];
    delete[] m_loops;
    m_loops = nullptr;
    m_loopCount = m_loopCapacity = 0;
}

// The old loops are deleted first, so the new array must not be the current one. It must come from
// new[], with each slot up to the capacity holding an owned loop or null.
void BSS::ReplaceLoops(TrimLoop** loops, unsigned count, unsigned capacity) {
    FreeLoops();
    m_loops = loops;
    m_loopCount = count;
    m_loopCapacity = capacity;
}

int BSS::ResizeUKnots(unsigned n) {
    m_changed = true;
    return m_knots[kU].ResizeKeep(n);
}

int BSS::ResizeVKnots(unsigned n) {
    m_changed = true;
    return m_knots[kV].ResizeKeep(n);
}

int BSS::ResizePoles(unsigned uCount, unsigned vCount) {
    m_changed = true;
    if (int r = m_poles.Resize(uCount, vCount)) return r;
    // Weights follow the pole grid only while the surface is rational; SetRational sizes them when
    // the flag is set later.
    return m_rational ? m_weights.Resize(uCount, vCount) : 0;
}

int BSS::ResizeLoops(unsigned n) {
    // Growing past the capacity discards the existing loops with their points; they are not
    // carried over.
    if (n > m_loopCapacity) {
        FreeLoops();
        // The slots start as null, so FreeLoops stays valid if a loop allocation fails halfway.
        TrimLoop** loops = new (std::nothrow) TrimLoop*[n]();
        if (!loops) return kNoMemory;
        m_loops = loops;
        m_loopCapacity = n;
        for (unsigned i = 0; i < n; ++i) {
            m_loops[i] = new (std::nothrow) TrimLoop;
            if (!m_loops[i]) return kNoMemory;
            m_loopCount = i + 1;
        }
        return 0;
    }
    // Within the capacity, loops below the old count keep their points, and those coming back into
    // use start empty. Going from 2 to 4 keeps loops 0 and 1 and resets 2 and 3. Shrinking only
    // lowers the count.
    for (unsigned i = m_loopCount; i < n; ++i) {
        if (m_loops[i]) {
            *m_loops[i] = TrimLoop();
        } else {
            m_loops[i] = new (std::nothrow) TrimLoop;
            if (!m_loops[i]) return kNoMemory;
        }
    }
    m_loopCount = n;
    return 0;
}

int BSS::ResizeLoop(unsigned i, unsigned n) {
    if (i >= m_loopCount) return kBadIndex;
    return m_loops[i]->points.Resize(n);
}

unsigned BSS::GetLoopPointCount(unsigned i) const {
    return i < m_loopCount ? m_loops[i]->Count() : 0;
}

const TrimLoop* BSS::GetLoop(unsigned i) const {
    return i < m_loopCount ? m_loops[i] : nullptr;
}

TrimLoop* BSS::GetLoop(unsigned i) {
    return i < m_loopCount ? m_loops[i] : nullptr;
}

int BSS::SetRational(bool flag) {
    m_changed = true;
    m_rational = flag;
    return flag ? m_weights.Resize(m_poles.Rows(), m_poles.Cols()) : 0;
}

int BSS::SetUClosed(bool flag) {
    m_changed = true;
    // Both flags start out equal; PrepareKnots can later turn a periodic direction into one that
    // is merely closed.
    m_periodic[kU] = m_closed[kU] = flag;
    return 0;
}

int BSS::SetVClosed(bool flag) {
    m_changed = true;
    m_periodic[kV] = m_closed[kV] = flag;
    return 0;
}

int BSS::SetUOrder(unsigned k) {
    if (k != m_order[kU]) {
        m_changed = true;
        m_order[kU] = k;
    }
    return 0;
}

int BSS::SetVOrder(unsigned k) {
    if (k != m_order[kV]) {
        m_changed = true;
        m_order[kV] = k;
    }
    return 0;
}

int BSS::SetVRuleCount(unsigned n) {
    m_vRules = n;
    return 0;
}

int BSS::SetURuleCount(unsigned n) {
    m_uRules = n;
    return 0;
}

int BSS::SetRectangleLoop(bool flag) {
    m_rectangleLoop = flag;
    return 0;
}

int BSS::CheckOrder(Dir d) const {
    if (m_order[d] <= 1) return kOrderTooLow;
    if (PoleCount(d) < m_order[d]) return kFewerPolesThanOrder;
    return 0;
}

int BSS::CheckKnots(Dir d) const {
    const size_t n = PoleCount(d);
    const tArr<double>& knots = m_knots[d];
    // A periodic direction stores one knot per pole, any other poles plus order: 7 poles of order
    // 4 need 7 or 11 knots.
    if (knots.size() != (m_periodic[d] ? n : n + m_order[d])) return kKnotCount;
    // Equal neighbours pass, as repeated knots are legal; only a decrease or a non-finite value is
    // refused.
    for (size_t i = 0; i < knots.size(); ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return kInvalidData;
    return 0;
}

int BSS::Validate() {
    if (m_poles.Rows() * m_poles.Cols() == 0) return kNoPoles;
    if (int r = CheckUOrder()) return r;
    if (int r = CheckVOrder()) return r;
    if (int r = CheckUKnots()) return r;
    return CheckVKnots();
}

int BSS::MakeUniformKnots(Dir d) {
    m_changed = true;
    const size_t n = PoleCount(d), k = m_order[d];
    tArr<double>& knots = m_knots[d];
    if (m_periodic[d]) {
        if (n < k) return kInvalidData;
        if (knots.Resize(n)) return kNoMemory;
        // The value 1 is left out, being the same parameter as 0 on a periodic surface: 4 poles
        // give 0, 0.25, 0.5, 0.75.
        for (size_t i = 0; i < n; ++i)
            knots[i] = static_cast<double>(i) / static_cast<double>(n);
        return 0;
    }
    if (n < k) return 0;
    if (knots.Resize(n + k)) return kNoMemory;
    // m is the number of interior knots between k zeros and k ones. 6 poles of order 4 give four
    // zeros, 1/3, 2/3 and four ones.
    const size_t m = n - k;
    for (size_t i = 0; i < k; ++i) {
        knots[i] = 0;
        knots[n + i] = 1;
    }
    for (size_t i = 1; i <= m; ++i)
        knots[k - 1 + i] = static_cast<double>(i) / static_cast<double>(m + 1);
    return 0;
}

bool BSS::EndsCoincide(Dir d) const {
    const size_t rows = m_poles.Rows(), cols = m_poles.Cols();
    if (rows == 0 || cols == 0) return false;
    if (d == kU) {
        for (size_t j = 0; j < cols; ++j)
            if (!m_poles.At(0, j).IsSame(m_poles.At(rows - 1, j))) return false;
    } else {
        for (size_t i = 0; i < rows; ++i)
            if (!m_poles.At(i, 0).IsSame(m_poles.At(i, cols - 1))) return false;
    }
    return true;
}

// The caller gives only the interior knots (possibly after zeros); they are completed, or made
// uniform when what was given does not fit.
int BSS::PrepareKnots(Dir d) {
    // Passing this check guarantees n >= k, so the unsigned n - k below cannot wrap.
    if (int r = CheckOrder(d)) return r;
    tArr<double>& knots = m_knots[d];
    const size_t given = knots.size();
    if (given == 0) return MakeUniformKnots(d);
    const size_t n = PoleCount(d), k = m_order[d];
    if (n == 0) return kNoPoles;
    m_changed = true;
    // When the end poles already coincide, the seam is in the poles themselves, so the direction
    // is handled as closed but not periodic and gets the full n + k knots.
    if (EndsCoincide(d)) {
        m_periodic[d] = false;
        m_closed[d] = true;
    }
    if (m_periodic[d]) {
        // A periodic caller leaves out only the leading 0: for 4 poles, 0.25, 0.5, 0.75 becomes 0,
        // 0.25, 0.5, 0.75. The shift runs from the back so that no value is overwritten before it
        // is moved.
        if (n != given + 1) return MakeUniformKnots(d);
        if (knots.ResizeKeep(given + 1)) return kNoMemory;
        for (size_t i = given; i > 0; --i)
            knots[i] = knots[i - 1];
        knots[0] = 0;
        return 0;
    }
    if (given + k < n) return MakeUniformKnots(d);
    size_t zeros = 0;
    while (zeros < given && knots[zeros] == 0)
        ++zeros;
    // Leading zeros are dropped before counting what is left for the interior. With 6 poles of
    // order 4, the input 0, 0, 0.3, 0.7 has two zeros and the two interior knots needed; surplus
    // values at the end are ignored.
    if (zeros > k || given - zeros < n - k) return MakeUniformKnots(d);
    tArr<double> full;
    if (full.Resize(n + k)) return kNoMemory;
    for (size_t i = 0; i < k; ++i) {
        full[i] = 0;
        full[n + i] = 1;
    }
    for (size_t i = k; i < n; ++i) {
        full[i] = knots[zeros + i - k];
        // An interior knot must stay below the closing ones. The order of the knots is not checked
        // here but in Validate.
        if (full[i] >= 1) return MakeUniformKnots(d);
    }
    knots.swap(full);
    return 0;
}

int BSS::PrepareKnots() {
    if (int r = PrepareUKnots()) return r;
    return PrepareVKnots();
}

int BSS::Evaluate(double u, double v, Vector* out) {
    if (!out) return kNullArgument;
    try {
        if (m_changed) {
            if (!m_evaluator) {
                m_evaluator = new (std::nothrow) SurfaceEvaluator(this);
                if (!m_evaluator) return kNoMemory;
            }
            m_evaluator->Setup();
            // Cleared only after Setup returns, so if it throws, the next call tries again.
            m_changed = false;
        }
        *out = m_evaluator->Evaluate(u, v);
        return 0;
    } catch (Error e) {
        return e;
    } catch (...) {
        return kInternal;
    }
}

int BSS::Convert(ConversionInfo*) {
    return kNotHandled;
}

// The plain mean of the poles, with weights left out; without poles the result is a default
// Vector.
Vector& BSS::GetPoleCentroid(Vector& out) const {
    out = {};
    const size_t n = m_poles.Rows() * m_poles.Cols();
    if (n == 0) return out;
    const Vector* p = m_poles.Data();
    for (size_t i = 0; i < n; ++i)
        out += p[i];
    out = out * (1.0 / static_cast<double>(n));
    return out;
}

// The holder is cleared before the kind is looked at, so it is null after any failure. On success
// the caller owns the surface and gives it back through DestroySurfaceConverter.
int CreateSurfaceConverter(int kind, BSplineSurface** holder) {
    if (!holder) return kNullArgument;
    *holder = nullptr;
    switch (kind) {
    case 1: {
        BSSWireframe* surface = new (std::nothrow) BSSWireframe;
        if (!surface) return kNoMemory;
        *holder = surface;
        return 0;
    }
    case 2: {
        BSSAcis* surface = new (std::nothrow) BSSAcis;
        if (!surface) return kNoMemory;
        *holder = surface;
        return 0;
    }
    case 3:
        return kNotHandled;
    default:
        return kNullArgument;
    }
}

int DestroySurfaceConverter(BSplineSurface** holder) {
    if (!holder) return kNullArgument;
    // Since the holder is nulled after deletion, a second call ends here instead of deleting
    // twice.
    if (!*holder) return kInvalidData;
    delete *holder;
    *holder = nullptr;
    return 0;
}

} // namespace SDA
