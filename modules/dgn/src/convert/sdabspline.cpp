// The B-spline curve of the SDA geometry: checks, knot completion and evaluation.
#include "convert/sdabasis.h"
#include "convert/sdageometry.h"

#include <cmath>

namespace SDA {

int BSpline::ResizeKnots(unsigned n) {
    Changed();
    return m_knots.ResizeKeep(n);
}

// Weights follow the poles only while the curve is rational. Evaluate refuses a rational curve
// whose two counts differ, so SetRational sizes the weights when the flag is set later.
int BSpline::ResizePoles(unsigned n) {
    Changed();
    if (int r = m_poles.ResizeKeep(n)) return r;
    return m_rational ? m_weights.ResizeKeep(n) : 0;
}

int BSpline::SetRational(bool flag) {
    Changed();
    m_rational = flag;
    return m_weights.Resize(m_poles.size());
}

int BSpline::SetClosed(bool flag) {
    Changed();
    m_closed = flag;
    return 0;
}

int BSpline::SetOrder(unsigned k) {
    Changed();
    m_order = k;
    return 0;
}

int BSpline::SetPole(unsigned i, const Vector& pole) {
    if (i >= m_poles.size()) return kBadIndex;
    m_poles[i] = pole;
    return 0;
}

int BSpline::GetPole(unsigned i, Vector* out) const {
    if (i >= m_poles.size()) return kBadIndex;
    if (!out) return kNullArgument;
    *out = m_poles[i];
    return 0;
}

int BSpline::SetKnot(unsigned i, double value) {
    if (i >= m_knots.size()) return kBadIndex;
    m_knots[i] = value;
    return 0;
}

int BSpline::GetKnot(unsigned i, double* out) const {
    if (i >= m_knots.size()) return kBadIndex;
    if (!out) return kNullArgument;
    *out = m_knots[i];
    return 0;
}

int BSpline::SetWeight(unsigned i, double value) {
    if (i >= m_weights.size()) return kBadIndex;
    m_weights[i] = value;
    return 0;
}

int BSpline::GetWeight(unsigned i, double* out) const {
    if (i >= m_weights.size()) return kBadIndex;
    if (!out) return kNullArgument;
    *out = m_weights[i];
    return 0;
}

tArr<Vector>& BSpline::Poles() {
    return m_poles;
}

tArr<double>& BSpline::Weights() {
    return m_weights;
}

tArr<double>& BSpline::Knots() {
    return m_knots;
}

// An open curve gets k zeros, evenly spaced interior knots and k ones: 5 poles of order 4 give 0 0
// 0 0 0.5 1 1 1 1. A closed curve stores a single period, 4 poles giving 0, 0.25, 0.5, 0.75, and
// Knot extends it.
int BSpline::MakeUniformKnots() {
    Changed();
    const size_t n = m_poles.size(), k = m_order;
    if (n == 0) return kNoPoles;
    if (n < k) return kFewerPolesThanOrder;
    if (m_closed) {
        if (m_knots.Resize(n)) return kNoMemory;
        for (size_t i = 0; i < n; ++i)
            m_knots[i] = static_cast<double>(i) / n;
        return 0;
    }
    if (m_knots.Resize(n + k)) return kNoMemory;
    for (size_t i = 0; i < k; ++i) {
        m_knots[i] = 0;
        m_knots[n + i] = 1;
    }
    for (size_t i = k; i < n; ++i)
        m_knots[i] = static_cast<double>(i - k + 1) / (n - k + 1);
    return 0;
}

// The caller gives only the interior knots, possibly after some zeros; the vector is completed
// (clamped for an open curve), or made uniform when what was given does not fit.
int BSpline::PrepareKnots() {
    Changed();
    const size_t n = m_poles.size(), k = m_order;
    if (k < 2) return kOrderTooLow;
    if (n < k) return kFewerPolesThanOrder;
    const size_t given = m_knots.size();
    if (given == 0) return MakeUniformKnots();
    if (m_closed) {
        // With differing end poles the curve is periodic and needs one knot per pole, so n - 1
        // given knots are moved up to make room for a leading 0. Any other count gives uniform
        // knots.
        if (!m_poles[0].IsSame(m_poles[n - 1])) {
            if (n != given + 1) return MakeUniformKnots();
            if (m_knots.ResizeKeep(given + 1)) return kNoMemory;
            // Runs downwards, because an upward pass would copy the first knot over all the
            // others.
            for (size_t i = given; i > 0; --i)
                m_knots[i] = m_knots[i - 1];
            m_knots[0] = 0;
            return 0;
        }
        // The last pole repeats the first, so the curve already meets itself as an open one; the
        // uniform fallbacks below then give clamped knots too.
        m_closed = false;
    }
    if (given + k < n) return MakeUniformKnots();
    size_t zeros = 0;
    while (zeros < given && m_knots[zeros] == 0)
        ++zeros;
    // 6 poles of order 4 need two interior knots. From 0 0 0 0 0.3 0.6 1 1 1 1 the four zeros are
    // skipped, 0.3 and 0.6 are taken and the ones are ignored.
    if (zeros > k || given - zeros < n - k) return MakeUniformKnots();
    tArr<double> knots;
    if (knots.Resize(n + k)) return kNoMemory;
    for (size_t i = 0; i < k; ++i) {
        knots[i] = 0;
        knots[n + i] = 1;
    }
    for (size_t i = k; i < n; ++i) {
        knots[i] = m_knots[zeros + i - k];
        if (knots[i] >= 1) return MakeUniformKnots();
    }
    m_knots.swap(knots);
    return 0;
}

int BSpline::Check() const {
    const size_t n = m_poles.size(), k = m_order;
    if (n == 0) return kNoPoles;
    if (k < 2) return kOrderTooLow;
    if (n < k) return kFewerPolesThanOrder;
    if (m_knots.size() != (m_closed ? n : n + k)) return kKnotCount;
    for (size_t i = 1; i < m_knots.size(); ++i)
        if (m_knots[i] < m_knots[i - 1]) return kInvalidData;
    return 0;
}

// Needs the complete knot vector, so it comes after PrepareKnots or MakeUniformKnots. On failure
// m_valid stays false and Evaluate throws.
int BSpline::Prepare() {
    m_valid = false;
    try {
        if (int r = Check()) return r;
        if (m_basis.Resize(m_order)) return kNoMemory;
        // On a clamped curve this first span is empty (0 to 0), which sends the first evaluation
        // into the span search.
        m_span = 0;
        m_low = Knot(0);
        m_high = Knot(1);
        m_valid = true;
        return 0;
    } catch (Error e) {
        return e;
    } catch (...) {
        return kInternal;
    }
}

// Knot i; a closed curve repeats its knots with period 1.
double BSpline::Knot(long i) const {
    if (!m_closed) return m_knots[static_cast<size_t>(i)];
    const long count = static_cast<long>(m_knots.size());
    long period = i / count, index = i % count;
    // Integer division truncates towards zero, so a negative index moves down one period: with
    // four uniform knots, i = -1 gives index 3 and period -1, hence -0.25, while i = 5 gives 1.25.
    if (index < 0) {
        index += count;
        --period;
    }
    return static_cast<double>(period) + m_knots[static_cast<size_t>(index)];
}

Vector BSpline::Evaluate(double x) const {
    const long n = static_cast<long>(m_poles.size()), k = static_cast<long>(m_order);
    // Only a curve that passed its checks is read: a closed curve without knots would divide by 0,
    // a short knot array be read past its end.
    if (!m_valid || m_basis.size() < m_order || static_cast<long>(m_knots.size()) != (m_closed ? n : n + k) ||
        (m_rational && static_cast<long>(m_weights.size()) != n))
        throw kInvalidData;

    double u;
    if (m_closed) {
        u = std::fmod(x, 1.0);
        if (u < 0) u += 1;
    } else {
        u = x < 0 ? 0 : (x > 1 ? 1 : x);
    }

    // A span past the poles (their arrays were resized through the writable accessors) starts again.
    if (u < m_low || m_span >= (m_closed ? 2 * n : n)) {
        m_span = 0;
        m_low = Knot(0);
        m_high = Knot(1);
    }
    // The last span is kept between calls, so rising parameters search onwards from it. Here u has
    // reached Knot(m_span + 1), which makes m_span + 2 the first candidate; asking for a knot
    // above u also steps over repeated knots.
    if (!(u < m_high) && m_span < n) {
        const long end = m_closed ? 2 * n : n;
        bool found = false;
        for (long i = m_span + 2; i < end; ++i) {
            const double knot = Knot(i);
            if (knot > u) {
                m_span = i - 1;
                m_low = Knot(i - 1);
                m_high = knot;
                found = true;
                break;
            }
        }
        // No knot below index n exceeds u in the last span, u = 1 included, so that span is taken
        // directly.
        if (!found && !m_closed) {
            m_span = n - 1;
            m_low = Knot(n - 1);
            m_high = 1;
        }
    }
    const long j = m_span;

    // A closed curve shifts its poles by half the order and wraps them: span 0, order 4 and 6
    // poles give -1, which becomes pole 5.
    long first = j - k + 1 + (m_closed ? k / 2 : 0);
    if (first < 0 && m_closed) first += n;
    // Reached by an open curve whose knots are not clamped, when u lies in a span before k - 1
    // that lacks a full set of k poles.
    if (first < 0) throw kInternal;

    double* basis = m_basis.data();
    BasisValues(basis, j, k, u, [this](long i) { return Knot(i); });

    Vector point;
    double w = 0;
    for (long i = 0; i < k; ++i) {
        long index = first + i;
        if (m_closed)
            index %= n;
        else if (index >= n)
            break;
        const Vector& pole = m_poles[static_cast<size_t>(index)];
        if (m_rational) {
            const double nw = basis[i] * m_weights[static_cast<size_t>(index)];
            w += nw;
            point += pole * nw;
        } else {
            point += pole * basis[i];
        }
    }
    if (m_rational) {
        if (w <= 0) w = 1e10;
        point = point / w;
    }
    return point;
}

// Evaluation errors end here: the caller gets a default vector and no code, so use Evaluate where
// a failure must be noticed.
Vector& BSpline::LocalPointAt(Vector& out, double t) const {
    try {
        out = Evaluate(t);
    } catch (...) {
        out = {};
    }
    return out;
}

} // namespace SDA
