// DGN curves (type 11) as DWG SPLINEs given by fit points: the Akima cubic through the curve's inner
// points, sampled densely near its knots, the samples mapped into the top block.
#pragma once

#include "bridge/br2array.h"

#include "dgnlib/elements.h"
#include "dwgdb/dwgdb.h"

class BR2Curve {
public:
    // The fit points of a curve: 7 s + 1 for s segments, 3 on each side of each inner knot.
    static constexpr size_t kSamplesPerSegment = 7;
    // Chords shorter than this are taken as this long.
    static constexpr double kLeastChord = 1e-12;

    // Fills the SPLINE body (degree 3, fit points only) from the curve's points, taken into the block
    // placed by `rotation` and `origin` in world coordinates: 232 for fewer than 6 points, 13 for a
    // point or sample that is not finite or a block that cannot be inverted, 8 without memory, the
    // toolkit's failure when the fit points cannot be written. On failure the body holds no buffer.
    // The curve's points come through its 2D facet when given, else through its 3D one.
    Dgn8::Error Build(Dgn8::IDPCurve2D* flat, Dgn8::IDPCurve3D* solid, TkSplineBody& body,
                      const Dgn8::Matrix3D& rotation, const Dgn8::Point3D& origin);

    // The points read, the segments and whether the coefficients are ready (for tests).
    size_t PointCount() const { return m_points.Size(); }
    size_t Segments() const { return m_segments; }
    bool Ready() const { return m_ready; }
    // The point of the curve at x in [0, 1], once ready.
    Dgn8::Point3D PointAt(double x) const;
    // Storage of the point array (for tests: it stays once grown).
    const Dgn8::Point3D* PointStorage() const { return m_points.Data(); }

private:
    Dgn8::Error ReadPoints(Dgn8::IDPCurve2D* flat, Dgn8::IDPCurve3D* solid);
    Dgn8::Error Prepare();
    Dgn8::Error WriteSamples(TkSplineBody& body);

    Dgn8::Matrix3D m_inverseRotation;
    Dgn8::Point3D m_origin;
    BR2Array<Dgn8::Point3D> m_points;
    BR2Array<double> m_lengths;
    BR2Array<Dgn8::Vector3D> m_units;
    BR2Array<Dgn8::Vector3D> m_tangents;
    BR2Array<Dgn8::Vector3D> m_c2;
    BR2Array<Dgn8::Vector3D> m_c3;
    size_t m_segments = 0;
    size_t m_fitCount = 0;
    bool m_ready = false;
};
