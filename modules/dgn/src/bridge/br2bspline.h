// DGN B-spline curves (type 27) as DWG SPLINEs: degree, knots, control points and weights, or for
// interpolation curves their fit points and end tangents. Knot vectors the element does not store in
// full are completed here (br2knots.h).
#pragma once

#include "bridge/br2array.h"

#include "dgnlib/elements.h"
#include "dwgdb/dwgdb.h"

class BR2BSpline {
public:
    // `scratch` holds the knots of one period of a closed curve; the caller keeps it between curves.
    explicit BR2BSpline(BR2Array<double>& scratch) : m_scratch(scratch) {}

    // SPLINE flags.
    static constexpr int16_t kClosed = 1;
    static constexpr int16_t kPeriodic = 2;
    static constexpr int16_t kRational = 4;

    // Fills the SPLINE body from the curve (order 3 or more), its poles taken into the block placed by
    // `rotation` and `origin` in world coordinates: 13 for a malformed curve (too few poles, weights that
    // do not match, a full knot vector of another length, values that are not finite, a block that
    // cannot be inverted), 1359 for too few poles for the order or for an interpolation curve, 120 for
    // stored knots that cannot complete the vector, 8 without memory, the toolkit's failure when the
    // data cannot be written. On failure the body holds no buffer.
    Dgn8::Error Convert(Dgn8::IDPBSpline* curve, TkSplineBody& body, const Dgn8::Matrix3D& rotation,
                        const Dgn8::Point3D& origin);

private:
    Dgn8::Error Init();
    void SetHeader(TkSplineBody& body) const;
    // A pole in block coordinates (with its weight): 13 when not finite.
    Dgn8::Error Pole(uint32_t index, double out[4]) const;
    Dgn8::Error WriteFitPoints(TkDataWriter* writer, TkSplineBody& body) const;
    Dgn8::Error WriteKnots(TkDataWriter* writer) const;
    Dgn8::Error WriteControlPoints(TkDataWriter* writer) const;

    BR2Array<double>& m_scratch;
    Dgn8::IDPBSpline* m_curve = nullptr; // held by the caller
    uint32_t m_knotCount = 0;
    uint32_t m_fullKnotCount = 0;
    uint32_t m_poleCount = 0;
    uint32_t m_weightCount = 0;
    bool m_rational = false;
    bool m_closed = false;
    bool m_interpolation = false;
    bool m_fullKnots = false;
    uint32_t m_order = 0;
    double m_start = 0;
    double m_end = 1;
    Dgn8::Matrix3D m_inverseRotation;
    Dgn8::Point3D m_origin;
    bool m_ready = false;
};
