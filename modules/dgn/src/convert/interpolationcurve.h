// Cubic B-splines through points: the interpolation curve (points and end tangents given by its
// user, the cubic through them computed on request by a band solve over chord-length parameters)
// and the re-interpolator of closed B-splines, which samples a closed curve and replaces it by an
// open clamped cubic whose ends meet with one tangent. Both share one SDA::Linear part with their
// B-spline, so the curve's placement and evaluation are the B-spline's.
#pragma once

#include "convert/sdageometry.h"

namespace SDA {

class InterpolationCurve : public virtual CurveBase, public virtual BSpline {
public:
    // Order 4, not closed, no points, zero tangents.
    InterpolationCurve();
    ~InterpolationCurve() override = default;

    // Computes the interpolation (ComputeInterpolation).
    int Prepare() override;
    unsigned GetVertexCount() const override { return static_cast<unsigned>(m_points.size()); }

    int SetPointCount(unsigned n) override;
    int SetStartTangent(const Vector& tangent) override;
    int SetEndTangent(const Vector& tangent) override;
    unsigned GetPointCount() const override { return static_cast<unsigned>(m_points.size()); }
    Vector GetStartTangent() const override { return m_startTangent; }
    Vector GetEndTangent() const override { return m_endTangent; }
    // 4 for an index not below the point count.
    int SetPoint(unsigned i, const Vector& point) override;
    // 4 for an index not below the point count, 2 for a null out.
    int GetPoint(unsigned i, Vector* out) const override;

    // The cubic through the points: knots at the normalised chord lengths (clamped ends), control
    // points from the band solve, the end legs along the tangents (derivatives by chord length).
    // 0, 15 for fewer than 2 points, 3 for points that all coincide or are not finite or a singular
    // matrix, 1 when memory runs out, 0x7FFFFFFF for a plain integer thrown inside.
    int ComputeInterpolation();
    bool UpToDate() const { return m_upToDate != 0; }
    // The chord-length parameters of the last computation (not normalised).
    const tArr<double>& Parameters() const { return m_parameters; }

    // Solves the tridiagonal system A Q = R, A given as rows of (sub-diagonal, diagonal,
    // super-diagonal): 0, 3 for a matrix not of 3 columns and R's rows or a zero pivot, 15 for no
    // rows, or the output's allocation code.
    static int SolveBand(const t2DArr<double>& a, const tArr<Vector>& r, tArr<Vector>& out);

protected:
    void Compute();

    tArr<Vector> m_points;
    Vector m_startTangent, m_endTangent;
    tArr<double> m_parameters;
    uint8_t m_upToDate = 0;
};

// Re-interpolates a closed non-rational B-spline (its own B-spline part, which receives the result)
// as an open clamped cubic through 3 x poles samples and the first again.
class BSplineAcis : public virtual InterpolationCurve, public virtual BSpline {
public:
    BSplineAcis() = default;
    ~BSplineAcis() override = default;

    virtual unsigned GetSampleFactor() const { return 3; }
    // False for an open curve; true for a closed one that can be re-interpolated; throws SDA::Error
    // 3 for a rational one, fewer than 3 poles, or first and last pole within 1e-9.
    virtual bool NeedsReinterpolation() const;
    // Samples, seam tangents, open, interpolate (throws SDA::Error).
    virtual void Reinterpolate();
    // N = poles x sample factor points at t = i / N, then the first again.
    virtual void SampleSource();
    // Both tangents along the chord across the seam, from 1 - e to e with e = 1 / (1000 points).
    virtual void SetSeamTangents();

    // The B-spline's own prepare, then the re-interpolation when the curve needs it: 0 or a code.
    int Prepare() override;
    unsigned GetVertexCount() const override { return InterpolationCurve::GetVertexCount(); }
};

} // namespace SDA
