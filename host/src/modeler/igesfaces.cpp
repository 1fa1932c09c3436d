// Faces of trimmed planes bounded by straight lines, built straight from the entities of an IGES file
// as Open CASCADE's transfer builds them: what an exported mesh holds by the thousand, and where the
// transfer's general road (fitting each boundary to the surface, then healing the face) costs far
// more than the face itself.
#include "occtmodel.h"

#include <BRep_Builder.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Line.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IGESData_ToolLocation.hxx>
#include <IGESGeom_CompositeCurve.hxx>
#include <IGESGeom_CurveOnSurface.hxx>
#include <IGESGeom_Line.hxx>
#include <IGESGeom_TabulatedCylinder.hxx>
#include <IGESGeom_TrimmedSurface.hxx>
#include <Precision.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pnt2d.hxx>

#include <cmath>
#include <vector>

namespace hostmodeler {

namespace {

// Loops of more corners than this go the transfer's way: the check that a loop does not cross
// itself compares every pair of its sides.
constexpr size_t kMostCorners = 16;

// A bounded line of the file without a matrix of its own, scaled into millimetres.
bool LineEnds(const Handle(IGESData_IGESEntity) & entity, double unit, gp_Pnt& start, gp_Pnt& end) {
    Handle(IGESGeom_Line) line = Handle(IGESGeom_Line)::DownCast(entity);
    if (line.IsNull() || line->HasTransf() || line->Infinite() != 0) return false;
    start = gp_Pnt(line->StartPoint().XYZ() * unit);
    end = gp_Pnt(line->EndPoint().XYZ() * unit);
    return true;
}

// The corners of a boundary given as a line or a composite curve of lines in model space only, in
// the order the boundary runs, each side starting where the one before ends (within `tolerance`) and
// the last ending at the first corner.
bool LoopCorners(const Handle(IGESGeom_CurveOnSurface) & contour, const Handle(IGESData_IGESEntity) & surface,
                 double unit, double tolerance, std::vector<gp_Pnt>& corners) {
    corners.clear();
    if (contour.IsNull() || contour->HasTransf() || contour->Surface() != surface ||
        !contour->CurveUV().IsNull())
        return false;
    const Handle(IGESData_IGESEntity) curve = contour->Curve3D();
    std::vector<Handle(IGESData_IGESEntity)> sides;
    if (Handle(IGESGeom_CompositeCurve) composite = Handle(IGESGeom_CompositeCurve)::DownCast(curve);
        !composite.IsNull()) {
        if (composite->HasTransf() || composite->NbCurves() > static_cast<int>(kMostCorners)) return false;
        for (int i = 1; i <= composite->NbCurves(); ++i)
            sides.push_back(composite->Curve(i));
    } else {
        sides.push_back(curve);
    }
    if (sides.size() < 3) return false;
    gp_Pnt last;
    for (const Handle(IGESData_IGESEntity) & side : sides) {
        gp_Pnt start, end;
        if (!LineEnds(side, unit, start, end)) return false;
        if (!corners.empty() && start.Distance(last) > tolerance) return false;
        corners.push_back(start);
        last = end;
    }
    return last.Distance(corners.front()) <= tolerance;
}

double Cross(const gp_XY& a, const gp_XY& b) {
    return a.X() * b.Y() - a.Y() * b.X();
}

// Whether the closed polygon has two sides that meet anywhere but at the corner they share.
bool CrossesItself(const std::vector<gp_XY>& uv) {
    const size_t n = uv.size();
    auto crosses = [](const gp_XY& a, const gp_XY& b, const gp_XY& c, const gp_XY& d) {
        const double d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
        const double d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
        return d1 * d2 <= 0 && d3 * d4 <= 0;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue; // the sides meeting at the first corner
            if (crosses(uv[i], uv[(i + 1) % n], uv[j], uv[(j + 1) % n])) return true;
        }
    return false;
}

} // namespace

bool DirectIgesFace(const Handle(Standard_Transient) & entity, double unit, double precision,
                    TopoDS_Shape& out) {
    const Handle(IGESGeom_TrimmedSurface) trimmed = Handle(IGESGeom_TrimmedSurface)::DownCast(entity);
    if (trimmed.IsNull() || !trimmed->HasOuterContour() || trimmed->OuterBoundaryType() != 1 ||
        trimmed->NbInnerContours() != 0)
        return false;
    // The surface: a tabulated cylinder along a line, swept square to it, is a plane.
    const Handle(IGESGeom_TabulatedCylinder) sweep =
        Handle(IGESGeom_TabulatedCylinder)::DownCast(trimmed->Surface());
    if (sweep.IsNull() || sweep->HasTransf()) return false;
    gp_Pnt origin, directrixEnd;
    if (!LineEnds(sweep->Directrix(), unit, origin, directrixEnd)) return false;
    const gp_Vec along(origin, directrixEnd);
    const gp_Vec across(origin, gp_Pnt(sweep->EndPoint().XYZ() * unit));
    const double length = along.Magnitude(), height = across.Magnitude();
    const double tolerance = Precision::Confusion();
    if (length <= 100 * tolerance || height <= 100 * tolerance) return false;
    const gp_Dir u(along), v(across);
    if (std::abs(u.Dot(v)) > 1e-12) return false;
    const gp_Dir normal = u.Crossed(v);

    // The boundary: straight sides, every corner on the plane, a polygon that runs counter-clockwise
    // in the surface's parameters (u along the directrix, v along the sweep: both lengths) and does
    // not cross itself, no side short enough for the transfer's healing to remove.
    std::vector<gp_Pnt> corners;
    if (!LoopCorners(trimmed->OuterContour(), trimmed->Surface(), unit, tolerance, corners)) return false;
    const double shortest = 10 * std::max(precision, tolerance);
    std::vector<gp_XY> uv(corners.size());
    double area = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const gp_Vec p(origin, corners[i]);
        if (std::abs(p.Dot(normal)) > tolerance) return false;
        uv[i] = gp_XY(p.Dot(u), p.Dot(v));
        if (corners[i].Distance(corners[(i + 1) % corners.size()]) <= shortest) return false;
    }
    for (size_t i = 0; i < uv.size(); ++i)
        area += Cross(uv[i], uv[(i + 1) % uv.size()]);
    if (area <= shortest * shortest || CrossesItself(uv)) return false;

    // The face's placement: the trimmed surface's matrix when it is a similarity (other matrices go
    // the transfer's way). The transfer moves the face, in millimetres, by the matrix's translation
    // as the file writes it, in the file's unit: so does this road.
    gp_Trsf placement;
    if (trimmed->HasTransf() &&
        !IGESData_ToolLocation::ConvertLocation(1e-4, trimmed->CompoundLocation(), placement))
        return false;

    const Handle(Geom_Surface) plane =
        new Geom_SurfaceOfLinearExtrusion(new Geom_TrimmedCurve(new Geom_Line(origin, u), 0.0, length), v);
    BRep_Builder builder;
    TopoDS_Face face;
    builder.MakeFace(face, plane, tolerance);
    std::vector<TopoDS_Vertex> vertices(corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
        builder.MakeVertex(vertices[i], corners[i], tolerance);
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    for (size_t i = 0; i < corners.size(); ++i) {
        const size_t j = (i + 1) % corners.size();
        const double side = corners[i].Distance(corners[j]);
        TopoDS_Edge edge;
        builder.MakeEdge(edge, new Geom_Line(corners[i], gp_Dir(gp_Vec(corners[i], corners[j]))), tolerance);
        // Parameters are lengths on both, so the side runs over the same range in the plane's
        // parameters.
        builder.UpdateEdge(edge, new Geom2d_Line(gp_Pnt2d(uv[i]), gp_Dir2d(uv[j] - uv[i])), face, tolerance);
        builder.Add(edge, vertices[i].Oriented(TopAbs_FORWARD));
        builder.Add(edge, vertices[j].Oriented(TopAbs_REVERSED));
        builder.Range(edge, 0.0, side);
        builder.Add(wire, edge);
    }
    wire.Closed(Standard_True);
    builder.Add(face, wire);
    if (trimmed->HasTransf()) face.Move(TopLoc_Location(placement));
    out = face;
    return true;
}

} // namespace hostmodeler
