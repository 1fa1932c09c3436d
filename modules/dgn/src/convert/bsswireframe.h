// The B-spline surface of the wireframe converter: it draws itself as isolines of constant u and of
// constant v, cut by the trim loops, as fit-point SPLINEs (3D polylines where the surface is linear
// along the line), followed by the trim loops themselves as 3D polylines.
#pragma once

#include "convert/bss.h"
#include "convert/isolinetrimmer.h"
#include "convert/sdaconverter.h"

namespace SDA {

class BSSWireframe : public virtual BSS {
public:
    BSSWireframe() = default;
    ~BSSWireframe() override = default;

    // 0, 2 for a record without database or entity list, 3 for a trim loop of fewer than 3 points or
    // a loop point whose surface point is not finite, 1 when the scratch arrays cannot be had, 10
    // when the toolkit refuses an entity, the trimmer's codes, and evaluation codes met while
    // drawing the loops.
    int Convert(ConversionInfo* record) override;

    // A piece [a, b] of the current line of constant u (constV false) or of constant v: 0, 2 for a
    // piece outside [0, 1] or reversed, 15 for fewer than 2 distinct fit points, 3 for a point that
    // is not finite, 10, or the evaluation's code.
    int DrawPiece(bool constV, double a, double b);

private:
    int SetUp();
    int DrawIsolines(bool constV);
    int DrawBoundaries();
    // The surface point at (u, v); 3 when it is not finite.
    int FinitePoint(double u, double v, Vector* out);
    // The surface point at (current line, t).
    int LinePoint(bool constV, double t, Vector* out);
    int WriteSpline(bool closed);
    int WritePolyline(const Vector* points, size_t count);
    void Stamp(TkEntityHeader* header);

    TkDatabase* m_db = nullptr;
    TkEntityList* m_list = nullptr;
    HeaderConverter* m_hook = nullptr;
    TkEntityHeader m_splineHeader{};
    TkEntityBody m_splineData{};
    TkEntityHeader m_vertexHeader{};
    TkEntityBody m_vertexData{};
    double m_stepU = 0, m_stepV = 0;
    double m_fitStepU = 0, m_fitStepV = 0;
    double m_currentU = 0, m_currentV = 0;
    IsolineTrimmer m_trimmer;
    // The loop being drawn, cut into pieces: their points one after another and where each starts.
    tArr<ParamPoint> m_piecePoints;
    tArr<size_t> m_pieceStarts;
    tArr<Vector> m_fit; // scratch: the points of one spline or polyline
    size_t m_fitCount = 0;
};

} // namespace SDA
