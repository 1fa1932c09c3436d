/*
 * Computes points on a tensor-product B-spline surface by blending a block of poles with one set
 * of basis values per direction. Setup must run first: it validates the surface and puts each
 * direction's span at its first knot. Evaluate then has both directions locate their parameter,
 * asks each for its first pole and sums the block. Spans and basis values are kept between calls,
 * so evaluating changes the object and concurrent callers cannot share one.
 */
#include "convert/surfaceevaluator.h"

#include "convert/sdabasis.h"

#include <cmath>

namespace SDA {

// Knot i; a closed direction of m knots continues them with period 1: k(i) = K[i mod m] + i div m,
// and K[i + m] - 1 just below 0.
double SurfaceEvaluator::Direction::Knot(long i) const {
    if (!closed) return knots[i];
    // Integer division truncates toward zero, so a negative i needs correcting: with 4 knots, i =
    // -1 gives period 0 and index -1, which become -1 and 3.
    long period = i / knotCount, index = i % knotCount;
    if (index < 0) {
        index += knotCount;
        --period;
    }
    return knots[index] + static_cast<double>(period);
}

void SurfaceEvaluator::Direction::Restart() {
    span = 0;
    low = Knot(0);
    high = Knot(1);
    basisValid = false;
}

long SurfaceEvaluator::Direction::FirstPole() const {
    // Closed directions shift the first pole by half the order: order 4 at span 0 gives -3, then
    // -1, then the last pole. Since the order never exceeds the pole count, one addition is
    // enough.
    long first = span - order + 1;
    if (closed) {
        first += order / 2;
        if (first < 0) first += poles;
    }
    if (first < 0) throw kInternal;
    return first;
}

void SurfaceEvaluator::Direction::Locate(double x) {
    double t;
    if (closed) {
        // fmod keeps the sign of x: -0.25 stays negative and becomes 0.75.
        t = std::fmod(x, 1.0);
        if (t < 0) t += 1;
    } else {
        t = x > 1 ? 1 : (x < 0 ? 0 : x);
    }
    if (basisValid && t == parameter) return;
    // The search below only moves forward, so a smaller parameter must start again.
    if (low > t) Restart();
    if (high <= t) {
        bool found = false;
        double last = high;
        const long end = closed ? 2 * poles : poles;
        // high already holds Knot(span + 1), so the search begins one later. The strict comparison
        // steps over repeated knots, leaving low <= t < high.
        for (long i = span + 2; i < end; ++i) {
            const double knot = Knot(i);
            if (knot > t) {
                span = i - 1;
                low = Knot(i - 1);
                high = knot;
                found = true;
                break;
            }
            last = knot;
        }
        // No knot before index poles exceeds t, as at t = 1, so the last span is taken.
        if (!found && !closed) {
            span = poles - 1;
            low = last;
            high = rangeEnd;
        }
    }
    parameter = t;
    // The knots the basis reads lie from the first pole's on: an open direction checks it first.
    FirstPole();
    BasisValues(basis.data(), span, order, t, [this](long i) { return Knot(i); });
    basisValid = true;
}

void SurfaceEvaluator::SetupDirection(Direction& d, unsigned poles, unsigned order, bool closed,
                                      const tArr<double>& knots) {
    if (poles == 0) throw kTooFewPoints;
    if (order < 2 || poles < order) throw kInvalidData;
    d.poles = poles;
    d.order = order;
    d.closed = closed;
    d.knotCount = static_cast<long>(knots.size());
    // Borrowed, not copied: Evaluate compares this pointer to notice a reallocated knot array.
    d.knots = knots.data();
    d.rangeEnd = 1.0;
    if (d.basis.Resize(order)) throw kNoMemory;
    // Comes last because it reads the knots through the fields set above.
    d.Restart();
}

void SurfaceEvaluator::Setup() {
    if (int r = m_surface->Validate()) throw static_cast<Error>(r);
    m_rational = m_surface->IsRational();
    const BSplineSurface& s = *m_surface;
    SetupDirection(m_u, s.GetUPoleCount(), s.GetUOrder(), s.GetUClosed(), s.UKnots());
    SetupDirection(m_v, s.GetVPoleCount(), s.GetVOrder(), s.GetVClosed(), s.VKnots());
}

Vector SurfaceEvaluator::Evaluate(double u, double v) {
    const BSplineSurface& s = *m_surface;
    const t2DArr<Vector>& poles = s.Poles();
    const t2DArr<double>& weights = s.Weights();
    // Arrays changed through their accessors since the set-up are not read.
    if (static_cast<long>(poles.Rows()) != m_u.poles || static_cast<long>(poles.Cols()) != m_v.poles ||
        static_cast<long>(s.UKnots().size()) != m_u.knotCount ||
        static_cast<long>(s.VKnots().size()) != m_v.knotCount || s.UKnots().data() != m_u.knots ||
        s.VKnots().data() != m_v.knots ||
        (m_rational && (weights.Rows() != poles.Rows() || weights.Cols() != poles.Cols())))
        throw kInvalidData;
    m_inputU = u;
    m_inputV = v;
    m_u.Locate(u);
    m_v.Locate(v);
    const long iu = m_u.FirstPole(), iv = m_v.FirstPole();
    const long nu = m_u.poles, nv = m_v.poles, ku = m_u.order, kv = m_v.order;
    const double* bu = m_u.basis.data();
    const double* bv = m_v.basis.data();
    const Vector* p = poles.Data();
    const double* w = weights.Data();

    double x = 0, y = 0, z = 0, sum = 0;
    // A closed direction's first pole can lie past the end: with 6 rows, 7 starts at row 1.
    long row = m_u.closed ? iu % nu : iu;
    for (long a = 0; a < ku; ++a, ++row) {
        if (row >= nu) {
            if (!m_u.closed) break;
            row -= nu;
        }
        const double fu = bu[a];
        const Vector* rowPoles = p + row * nv;
        const double* rowWeights = m_rational ? w + row * nv : nullptr;
        long col = m_v.closed ? iv % nv : iv;
        for (long b = 0; b < kv; ++b, ++col) {
            if (col >= nv) {
                if (!m_v.closed) break;
                col -= nv;
            }
            double f = fu * bv[b];
            if (rowWeights) {
                // Basis values 0.5 and 0.5 with weights 1 and 3 sum to 2, so the poles count 0.25
                // and 0.75 after the division.
                f *= rowWeights[col];
                sum += f;
            }
            const Vector& q = rowPoles[col];
            x += f * q.x;
            y += f * q.y;
            z += f * q.z;
        }
    }
    if (m_rational) {
        // Keeps the divisions below from dividing by zero when the weighted terms cancel.
        if (sum == 0) sum = 1e10;
        m_weightSum = sum;
        x /= sum;
        y /= sum;
        z /= sum;
    }
    m_result = {x, y, z};
    return m_result;
}

} // namespace SDA
