// The interpolation curve and the re-interpolator of closed B-splines.
#include "convert/interpolationcurve.h"

#include "convert/sdabasis.h"

#include <cmath>

namespace SDA {

namespace {

constexpr unsigned kCubic = 4;

} // namespace

InterpolationCurve::InterpolationCurve() {
    BSpline::SetOrder(kCubic);
    BSpline::SetClosed(false);
}

int InterpolationCurve::Prepare() {
    return ComputeInterpolation();
}

int InterpolationCurve::SetPointCount(unsigned n) {
    // The setters of points and tangents clear this flag, and Compute sets it again as its last
    // step, so a failed computation leaves it at 0.
    m_upToDate = 0;
    return m_points.ResizeKeep(n);
}

int InterpolationCurve::SetStartTangent(const Vector& tangent) {
    m_upToDate = 0;
    m_startTangent = tangent;
    return 0;
}

int InterpolationCurve::SetEndTangent(const Vector& tangent) {
    m_upToDate = 0;
    m_endTangent = tangent;
    return 0;
}

int InterpolationCurve::SetPoint(unsigned i, const Vector& point) {
    m_upToDate = 0;
    if (i >= m_points.size()) return kBadIndex;
    m_points[i] = point;
    return 0;
}

int InterpolationCurve::GetPoint(unsigned i, Vector* out) const {
    if (i >= m_points.size()) return kBadIndex;
    if (!out) return kNullArgument;
    *out = m_points[i];
    return 0;
}

int InterpolationCurve::ComputeInterpolation() {
    try {
        Compute();
        return 0;
    } catch (Error e) {
        return e;
    } catch (...) {
        return kInternal;
    }
}

// The B-spline part shares the curve's placement: the points are in the curve's own coordinates and
// become control points as they are.
void InterpolationCurve::Compute() {
    m_upToDate = 0;
    const size_t n = m_points.size();
    if (n < 2) throw kTooFewPoints;

    // Chord-length parameters; points that all coincide (or are not finite) give no parameters.
    if (m_parameters.Resize(n)) throw kNoMemory;
    m_parameters[0] = 0;
    for (size_t i = 1; i < n; ++i)
        m_parameters[i] = m_parameters[i - 1] + (m_points[i] - m_points[i - 1]).Length();
    const double total = m_parameters[n - 1];
    if (!(total > 0) || !std::isfinite(total)) throw kInvalidData;

    // Clamped cubic knots with the normalised data parameters inside: n + 6 values.
    BSpline::SetClosed(false);
    BSpline::SetRational(false);
    BSpline::SetOrder(kCubic);
    // For 5 points this is 11 values: four 0s, 3 inner ones at places 4 to 6 and four 1s, which
    // suits 7 poles of order 4.
    if (BSpline::ResizeKnots(static_cast<unsigned>(n + 2 * kCubic - 2))) throw kNoMemory;
    tArr<double>& knots = BSpline::Knots();
    for (size_t i = 0; i < kCubic; ++i) {
        knots[i] = 0;
        knots[n + kCubic - 2 + i] = 1;
    }
    for (size_t i = 1; i + 1 < n; ++i)
        knots[kCubic - 1 + i] = m_parameters[i] / total;

    // Right-hand side: the ends, their legs along the tangents, the inner points.
    tArr<Vector> r;
    if (r.Resize(n + 2)) throw kNoMemory;
    r[0] = m_points[0];
    // For a unit tangent the second pole lies a third of the first chord away, as the end
    // derivative of a cubic asks: a chord of 3 moves it by 1. A zero tangent puts it on the first
    // point.
    r[1] = m_points[0] + m_startTangent * (m_parameters[1] / 3);
    for (size_t i = 1; i + 1 < n; ++i)
        r[i + 1] = m_points[i];
    r[n] = m_points[n - 1] - m_endTangent * ((m_parameters[n - 1] - m_parameters[n - 2]) / 3);
    r[n + 1] = m_points[n - 1];

    // Band matrix: the end rows pass their points through; row j holds the cubic basis values of
    // poles j - 1, j, j + 1 at the parameter of point j - 1.
    t2DArr<double> a;
    if (a.Resize(n + 2, 3)) throw kNoMemory;
    for (size_t j = 0; j < n + 2; ++j) {
        a.At(j, 0) = 0;
        a.At(j, 1) = 1;
        a.At(j, 2) = 0;
    }
    double basis[kCubic];
    const long poles = static_cast<long>(n + 2);
    auto knotAt = [&knots](long i) { return knots[static_cast<size_t>(i)]; };
    // The span: the last knot not above u among the poles' spans (u grows from row to row, so the
    // search goes on from the last row's span).
    long span = kCubic - 1;
    // Rows 0, 1, n and n + 1 keep the pass-through set above. With 2 points the loop does not run,
    // and the four poles come straight from the ends and tangents.
    for (size_t j = 2; j + 1 <= n; ++j) {
        double u = knots[j + 2];
        u = u < 0 ? 0 : (u > 1 ? 1 : u);
        while (span + 1 < poles && !(u < knots[static_cast<size_t>(span) + 1]))
            ++span;
        BasisValues(basis, span, kCubic, u, knotAt);
        for (int c = 0; c < 3; ++c) {
            const long pole = static_cast<long>(j) - 1 + c;
            // The basis values belong to poles span - 3 to span. At a simple knot the span is j +
            // 2, so k equals c, and the fourth value is 0 there, which is why 3 columns are
            // enough. Where knots repeat, the span lies further on and poles before its first one
            // get 0.
            const long k = pole - (span - static_cast<long>(kCubic) + 1);
            a.At(j, static_cast<size_t>(c)) = k >= 0 && k < static_cast<long>(kCubic) ? basis[k] : 0.0;
        }
    }

    if (BSpline::ResizePoles(static_cast<unsigned>(n + 2))) throw kNoMemory;
    if (int code = SolveBand(a, r, BSpline::Poles())) throw static_cast<Error>(code);
    if (int code = BSpline::Prepare()) throw static_cast<Error>(code);
    m_upToDate = 1;
}

// Solves the three-column system without row exchanges: the forward pass removes the lower column
// and keeps the pivots in d, the backward pass fills out from the last row up. A zero pivot ends
// it with kInvalidData.
int InterpolationCurve::SolveBand(const t2DArr<double>& a, const tArr<Vector>& r, tArr<Vector>& out) {
    const size_t rows = r.size();
    if (a.Cols() != 3 || a.Rows() != rows) return kInvalidData;
    if (rows == 0) return kTooFewPoints;
    if (int code = out.Resize(rows)) return code;
    tArr<double> d;
    tArr<Vector> y;
    if (d.Resize(rows) || y.Resize(rows)) return kNoMemory;
    d[0] = a.At(0, 1);
    if (d[0] == 0) return kInvalidData;
    y[0] = r[0];
    for (size_t j = 1; j < rows; ++j) {
        const double m = a.At(j, 0) / d[j - 1];
        d[j] = a.At(j, 1) - a.At(j - 1, 2) * a.At(j, 0) / d[j - 1];
        if (d[j] == 0) return kInvalidData;
        y[j] = r[j] - y[j - 1] * m;
    }
    out[rows - 1] = y[rows - 1] / d[rows - 1];
    for (size_t j = rows - 1; j-- > 0;) {
        if (d[j] == 0)
            out[j] = Vector(kDivisionMarker, kDivisionMarker, kDivisionMarker);
        else
            out[j] = (y[j] - out[j + 1] * a.At(j, 2)) / d[j];
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------

bool BSplineAcis::NeedsReinterpolation() const {
    if (!BSpline::GetClosed()) return false;
    if (BSpline::IsRational()) throw kInvalidData;
    const tArr<Vector>& poles = BSpline::Poles();
    if (poles.size() < 3) throw kInvalidData;
    // A closed curve must hold its poles without repeating the first at the end.
    if (poles[0].IsSame(poles[poles.size() - 1])) throw kInvalidData;
    return true;
}

// The source spline must be prepared, since it is evaluated here. 4 poles with a factor of 5 give
// 20 samples at 0, 0.05 and so on to 0.95; the 21st point is a copy of the first, so the ends meet
// exactly.
void BSplineAcis::SampleSource() {
    const size_t n = BSpline::GetPoleCount() * static_cast<size_t>(GetSampleFactor());
    if (InterpolationCurve::SetPointCount(static_cast<unsigned>(n + 1))) throw kNoMemory;
    for (size_t i = 0; i < n; ++i)
        m_points[i] = BSpline::Evaluate(static_cast<double>(i) / static_cast<double>(n));
    m_points[n] = m_points[0];
}

void BSplineAcis::SetSeamTangents() {
    const size_t m = m_points.size();
    if (m == 0) throw kTooFewPoints;
    // Two points just either side of the seam give the direction through it; 21 points make e
    // 1/21000. Both ends get the same vector, so the opened curve keeps one direction across the
    // seam.
    const double e = 1.0 / (1000.0 * static_cast<double>(m));
    Vector d = BSpline::Evaluate(e) - BSpline::Evaluate(1 - e);
    d.Normalize();
    InterpolationCurve::SetStartTangent(d);
    InterpolationCurve::SetEndTangent(d);
}

// Sampling and tangents read the closed source, which ComputeInterpolation then overwrites with
// new knots and poles, so this order is fixed.
void BSplineAcis::Reinterpolate() {
    SampleSource();
    SetSeamTangents();
    BSpline::SetClosed(false);
    if (int code = ComputeInterpolation()) throw static_cast<Error>(code);
}

// A closed curve is prepared first so that it can be evaluated, then replaced by its open cubic.
// After that a second call finds it open and takes the plain path.
int BSplineAcis::Prepare() {
    try {
        if (!NeedsReinterpolation()) return BSpline::Prepare();
        if (int code = BSpline::Prepare()) return code;
        Reinterpolate();
        return 0;
    } catch (Error e) {
        return e;
    } catch (...) {
        return kInternal;
    }
}

} // namespace SDA
