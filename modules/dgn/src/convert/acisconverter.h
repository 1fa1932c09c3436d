// The ACIS converter: solids and surfaces of the DGN model as ACIS bodies. It holds the face builders
// of solids of projection (two contours of matching curves: a side face between every pair of
// curves and, for solids, a planar cap at each end) and of solids of revolution (the faces one
// profile curve sweeps about the z axis), and the edge and loop builders they share. The builders
// add kit objects to a container and faces to a shell; nothing is freed here after a failure (the
// caller discards the container).
#pragma once

#include "convert/sdaconverter.h"

#include "sat/acis.h"

#include <memory>
#include <new>
#include <vector>

namespace SDA {

// The kit's vector of an SDA vector.
inline ACIS::Vec3 ToKit(const Vector& v) {
    return {v.x, v.y, v.z};
}

// The coedge of an edge, or none.
inline ACIS::Coedge* CoedgeOn(ACIS::Container* c, ACIS::Edge* edge, bool reversed) {
    return edge ? c->Make<ACIS::Coedge>(edge, reversed) : nullptr;
}

inline constexpr double kTwoPi = 2 * kPi;

// A step of a builder or a conversion with the kit's failures caught at its boundary: an allocation
// gives 1, any other failure of the kit 12; codes thrown as SDA::Error come back as they are, a
// plain integer as 0x7FFFFFFF.
template <class Step>
int GuardedStep(Step&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (Error e) {
        return e;
    } catch (int) {
        return kInternal;
    } catch (...) {
        return kUnsupportedInput;
    }
}

// What one profile curve's sweep hands to the face makers: the rotated end points (S0, E0 at the
// start angle, S1, E1 at the end angle), the axis point (0, 0, S0.z), the axial length and unit
// vector, the radial unit vector at the start angle, the end radii, the sweep, and the profile:
// the start and end profile curves with their orientation flag (partial sweeps) or the curve
// definition (full sweeps).
struct Revolution {
    ACIS::Container* container = nullptr;
    ACIS::Shell* shell = nullptr;
    const Linear* curve = nullptr;
    Vector s0, e0, s1, e1;
    Vector axisPoint;
    double h = 0;
    Vector n;
    Vector x;
    double rS = 0, rE = 0;
    double sweep = 0;
    ACIS::Curve* start = nullptr;
    ACIS::Curve* end = nullptr;
    std::unique_ptr<ACIS::CurveDef> profile;
    bool orient = false;
};
// The runs of a contour's curves with one hole flag, and the segments added to close them.
struct SubContours {
    std::vector<std::unique_ptr<Contour>> contours;
    std::vector<std::unique_ptr<Segment>> closing;
};

class AcisConverter : public virtual BaseConverter {
public:
    explicit AcisConverter(TkDatabase* database) : BaseConverter(database) {}

    int GetKind() override { return kAcis; }
    // Option 6: the SAT version of the text written (0 to 700; above answers 9, nothing stored).
    int GetOption(int id, int* out) override;
    int SetOption(int id, int value, int value2) override;

    int ConvertEllipsoid(const Transform* placement, const Vector* radii, ConversionInfo* record) override;
    int ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) override;
    int ConvertBSplineSurface(BSplineSurface* surface, const Transform* placement,
                              ConversionInfo* record) override;
    int ConvertRuled(Contour* first, Contour* second, ConversionInfo* record) override;
    int ConvertReserved(int a, int b) override;
    int ConvertBRep(const void* data, size_t bytes, ConversionInfo* record) override;
    int ConvertTorus(const Transform* placement, double major, double minor, ConversionInfo* record) override;
    // The faces each curve of the contour sweeps from the start to the end angle about the z axis of
    // the contour's coordinates; the contour's placement places the body and is restored afterwards.
    int ConvertRevolution(Contour* contour, double start, double end, ConversionInfo* record) override;

    // A 3DSOLID entity with its defaults, a new handle, the hook's properties and a data buffer;
    // 0 or 10 (no buffer).
    int MakeSolidEntity(TkEntityHeader* header, TkEntityBody* data);
    // Writes the container as SAT text of the version into the entity's buffer; false when a line
    // was lost.
    static bool SaveText(const ACIS::Container& container, TkEntityBody* data, long version);
    // The kit's placement of an SDA transform: row i is column i, scale 1, no flags.
    static void AttachPlacement(ACIS::Container& container, const Transform& placement);
    // A container with the conversions' header values and one body, lump and shell.
    static ACIS::Shell* StartBody(ACIS::Container& container);

    uint32_t SatVersion() const { return m_satVersion; }
    // The exact ellipsoid of radii x, y, z about the origin.
    static ACIS::SplineSurfaceData EllipsoidData(double x, double y, double z);

    // Side faces between A and B and, with the solid flag, a cap at each end. 0, 1, 2, 3 (the two
    // contours split differently), or the first error of a step.
    int AddRuledFaces(ACIS::Container* container, ACIS::Shell* shell, Contour* a, Contour* b, bool solid);
    // Splits the contour into runs of curves with one hole flag (a closed curve alone); with the
    // solid flag a run of several curves is closed by a segment, and curves of a run that do not
    // meet are joined by one.
    int SplitContour(const Contour* contour, SubContours& out, bool solid, double resabs = 1e-7);
    // A planar face with one loop per sub-contour, normal along the direction.
    int AddCapFace(ACIS::Container* container, ACIS::Shell* shell, const Vector& direction,
                   const std::vector<std::unique_ptr<Contour>>& contours);
    int MakeCapLoop(ACIS::Container* container, const Contour* contour, const Vector& direction,
                    ACIS::Loop** out);
    // The edges of the contour's curves in order (curves without an exact curve as polylines);
    // with the gap flag a line edge joins two curves of different hole flags that do not meet.
    int MakeContourEdges(ACIS::Container* container, const Contour* contour, std::vector<ACIS::Edge*>& out,
                         bool gap);
    int AddRuledSideFaces(ACIS::Container* container, ACIS::Shell* shell, const Contour* a, const Contour* b);
    // Planar quads between the vertex polylines of two curves, each under its placement.
    int AddStripFaces(ACIS::Container* container, ACIS::Shell* shell, const Linear* a,
                      const Transform& placeA, const Linear* b, const Transform& placeB, bool orient);
    // A straight edge from P to Q, or a degenerate edge without curve when they are within resabs.
    int MakeLineEdge(ACIS::Container* container, const Vector& p, const Vector& q, ACIS::Edge** out);
    // The curve under the outer placement (its own composed with it): a straight or ellipse curve;
    // 7 for a segment within resabs, 22 for a radius below it, 12 for other kinds.
    int MakeAcisCurve(ACIS::Container* container, const Linear* curve, ACIS::Curve** out,
                      const Transform& outer = Transform());
    int MakeCurveEdge(ACIS::Container* container, const Linear* curve, ACIS::Edge** out,
                      const Transform& outer = Transform());
    int MakePolylineEdges(ACIS::Container* container, const Linear* curve, std::vector<ACIS::Edge*>& out,
                          const Transform& outer = Transform());
    // Loops on the runs of present coedges (null entries separate runs), chained; 2 for no array or
    // count, 24 when every entry is null.
    int MakeLoops(ACIS::Container* container, ACIS::Coedge* const* coedges, size_t count, ACIS::Loop** out);
    // Mode 1: coedges follow the edges; any other mode: reversed order and sense.
    int MakeLoopFromEdges(ACIS::Container* container, ACIS::Edge* const* edges, size_t count, int mode,
                          ACIS::Loop** out);
    // outer o inner: matrix outer.M inner.M, translation outer.M inner.t + outer.t.
    static Transform ComposeTransforms(const Transform& outer, const Transform& inner);

    // The faces curve K sweeps from a0 to a1 (a0 < a1 <= a0 + 2 pi) about the z axis: a spline
    // surface of revolution of an exact curve (or a plane across the axis), bounded by the profile
    // curves and circles through the rotated end points; other curve kinds sweep their polyline's
    // segments. 0, or the first error (7 for a segment that is not finite).
    int AddRevolutionFaces(ACIS::Container* container, ACIS::Shell* shell, const Transform& placement,
                           const Linear* curve, double a0, double a1);
    int AddRevolvedPolylineFaces(ACIS::Container* container, ACIS::Shell* shell, const Transform& placement,
                                 const Linear* curve, double a0, double a1);
    // As MakeAcisCurve, a curve definition without entity (an ellipse without parameter range).
    int MakeAcisCurveDef(ACIS::Container* container, const Linear* curve, std::unique_ptr<ACIS::CurveDef>& out,
                         const Transform& outer = Transform());
    int AddFullRevolutionFace(Revolution& r);
    int AddPartialRevolutionFace(Revolution& r);
    // Both end points on the axis: one face bounded by the start and end profile edges.
    int AddAxisRevolutionFace(Revolution& r);
    // The range rule: the curve's parameters at P and Q, in order; a periodic curve whose two
    // parameters meet takes its whole period, otherwise the part of the period that holds the
    // parameter at M (a point of the curve between P and Q); the range starts below the period.
    static void SetRangeThrough(ACIS::CurveDef& curve, const Vector& p, const Vector& q, const Vector& m,
                                double resabs);

private:
    // The frame shared by the solids placed by a block or a transform: the entity, the build at
    // the local origin, the save, and the entity added directly or through a block insert.
    template <class Build>
    int ConvertPlaced(ConversionInfo* record, const Transform& placement, const Vector& scale, Build&& build);

    uint32_t m_satVersion = 400;
};

} // namespace SDA
