// Bodies of faces given as B-spline surfaces with their loops: each face is made on its surface
// (periodic where it closes), its loops' curves in the surface's parameters given or projected, the
// loops put right by Open CASCADE's face healing (order, direction, seams, poles), and the faces sewn
// into shells, which become solids where they close.
#include "occtmodel.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>

#include <cmath>
#include <string>
#include <vector>

namespace hostmodeler {

namespace {

// How far the face healing may widen the tolerance, and how far a curve in space may lie from its
// surface: this many times the tolerance.
constexpr double kLooseness = 1e3;

// A refusal with its reason, thrown inside the build and answered at its boundary.
struct Refused {
    std::string reason;
};

// Whether two rows (or columns) of poles are one within the tolerance, weights alike.
bool SameRow(const Handle(Geom_BSplineSurface) & s, bool alongU, double tolerance) {
    const int n = alongU ? s->NbVPoles() : s->NbUPoles();
    const int last = alongU ? s->NbUPoles() : s->NbVPoles();
    for (int k = 1; k <= n; ++k) {
        const int i0 = alongU ? 1 : k, j0 = alongU ? k : 1;
        const int i1 = alongU ? last : k, j1 = alongU ? k : last;
        if (s->Pole(i0, j0).Distance(s->Pole(i1, j1)) > tolerance) return false;
        const double w0 = s->Weight(i0, j0), w1 = s->Weight(i1, j1);
        if (std::fabs(w0 - w1) > 1e-12 * std::fmax(w0, w1)) return false;
    }
    return true;
}

// The surface made periodic in each direction in which its first and last rows of poles meet (they
// are made one first), so that loops may cross where it closes; a direction the kernel will not make
// periodic stays as it was.
Handle(Geom_BSplineSurface) PeriodicWhereClosed(const Handle(Geom_BSplineSurface) & surface, double tolerance) {
    Handle(Geom_BSplineSurface) s = surface;
    for (const bool alongU : {true, false}) {
        if (!SameRow(s, alongU, tolerance)) continue;
        Handle(Geom_BSplineSurface) copy = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
        try {
            if (alongU) {
                for (int k = 1; k <= copy->NbVPoles(); ++k)
                    copy->SetPole(copy->NbUPoles(), k, copy->Pole(1, k), copy->Weight(1, k));
                copy->SetUPeriodic();
            } else {
                for (int k = 1; k <= copy->NbUPoles(); ++k)
                    copy->SetPole(k, copy->NbVPoles(), copy->Pole(k, 1), copy->Weight(k, 1));
                copy->SetVPeriodic();
            }
            s = copy;
        } catch (const Standard_Failure&) {
        }
    }
    return s;
}

// Whether the run [a, b] of the curve in space stays within `gap` of the surface.
bool OnSurface(const Handle(Geom_Curve) & space, double a, double b, const Handle(ShapeAnalysis_Surface) & surface,
               double gap) {
    constexpr int kSamples = 8;
    for (int i = 0; i <= kSamples; ++i) {
        surface->ValueOfUV(space->Value(a + (b - a) * i / kSamples), gap);
        if (!(surface->Gap() <= gap)) return false;
    }
    return true;
}

// The edge of one trimming curve on the face's surface: from its curve in the surface's parameters
// when given (the curve in space then follows from it), else from the curve in space with its
// projection.
TopoDS_Edge TrimEdge(const ModelerTrimCurve& trim, const TopoDS_Face& face, const Handle(Geom_Surface) & surface,
                     const Handle(ShapeAnalysis_Surface) & analysis, double tolerance, const std::string& where) {
    const double first = trim.curve.start, last = trim.curve.end;
    if (!std::isfinite(first) || !std::isfinite(last) || !(last > first))
        throw Refused{where + " has an empty range"};
    TopoDS_Edge edge;
    BRep_Builder builder;
    if (trim.pcurve.Count() > 0 && !trim.exact) {
        Handle(Geom2d_BSplineCurve) plane = MakeCurve2d(trim.pcurve);
        if (plane.IsNull()) throw Refused{where + ": its curve in the surface's parameters is refused"};
        if (first < plane->FirstParameter() - Precision::PConfusion() ||
            last > plane->LastParameter() + Precision::PConfusion())
            throw Refused{where + ": its range leaves its curve"};
        BRepBuilderAPI_MakeEdge make(plane, surface, std::fmax(first, plane->FirstParameter()),
                                     std::fmin(last, plane->LastParameter()));
        if (!make.IsDone()) throw Refused{where + ": no edge on the surface results"};
        edge = make.Edge();
        // Its curve in the parameters of the face's own surface, which the face finds it by.
        if (!BRepLib::BuildCurves3d(edge, tolerance)) throw Refused{where + ": no edge on the surface results"};
    } else {
        Handle(Geom_BSplineCurve) space = MakeCurve3d(trim.curve);
        if (space.IsNull()) throw Refused{where + ": its curve is refused"};
        const double slack = 1e-9 * std::fmax(1.0, space->LastParameter() - space->FirstParameter());
        if (first < space->FirstParameter() - slack || last > space->LastParameter() + slack)
            throw Refused{where + ": its range leaves its curve"};
        const double a = std::fmax(first, space->FirstParameter()), b = std::fmin(last, space->LastParameter());
        Handle(Geom2d_Curve) plane;
        if (trim.pcurve.Count() > 0) {
            plane = MakeCurve2d(trim.pcurve);
            if (plane.IsNull()) throw Refused{where + ": its curve in the surface's parameters is refused"};
        } else {
            plane = ProjectOnSurface(space, a, b, analysis, tolerance);
            if (plane.IsNull() || !OnSurface(space, a, b, analysis, kLooseness * tolerance))
                throw Refused{where + " does not lie on the surface"};
        }
        builder.MakeEdge(edge, space, tolerance);
        TopoDS_Vertex v0, v1;
        const gp_Pnt p0 = space->Value(a), p1 = space->Value(b);
        builder.MakeVertex(v0, p0, tolerance);
        v1 = p0.Distance(p1) <= tolerance ? v0 : TopoDS_Vertex();
        if (v1.IsNull()) builder.MakeVertex(v1, p1, tolerance);
        builder.Add(edge, v0.Oriented(TopAbs_FORWARD));
        builder.Add(edge, v1.Oriented(TopAbs_REVERSED));
        builder.Range(edge, a, b);
        builder.UpdateEdge(edge, plane, face, tolerance);
        builder.SameParameter(edge, Standard_False);
        BRepLib::SameParameter(edge, tolerance);
    }
    if (trim.reversed) edge.Reverse();
    return edge;
}

// The faces of one record (face healing may split one into several), oriented as the record asks.
std::vector<TopoDS_Face> MakeFaces(const ModelerFace& record, int index, double tolerance) {
    const std::string where = "face " + std::to_string(index);
    Handle(Geom_BSplineSurface) surface = MakeSurface(record.surface);
    if (surface.IsNull()) throw Refused{where + ": its surface is refused"};
    surface = PeriodicWhereClosed(surface, tolerance);
    std::vector<TopoDS_Face> out;
    if (record.loopEnds.empty()) {
        if (!record.edges.empty()) throw Refused{where + ": edges outside its loops"};
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        surface->Bounds(u0, u1, v0, v1);
        BRepBuilderAPI_MakeFace make(surface, u0, u1, v0, v1, tolerance);
        if (!make.IsDone()) throw Refused{where + ": no face results from its whole surface"};
        out.push_back(make.Face());
    } else {
        BRep_Builder builder;
        TopoDS_Face face;
        builder.MakeFace(face, surface, tolerance);
        Handle(ShapeAnalysis_Surface) analysis = new ShapeAnalysis_Surface(surface);
        struct Loop {
            TopoDS_Wire wire;
            std::vector<TopoDS_Edge> edges;
            double area = 0;
            bool closed = false; // closed in the surface's parameters too
        };
        std::vector<Loop> loops(record.loopEnds.size());
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        surface->Bounds(u0, u1, v0, v1);
        const double span = std::hypot(u1 - u0, v1 - v0);
        int begin = 0;
        for (size_t l = 0; l < loops.size(); ++l) {
            const int end = record.loopEnds[l];
            if (end <= begin || end > static_cast<int>(record.edges.size()))
                throw Refused{where + ": loop " + std::to_string(l) + " has no edges"};
            Loop& loop = loops[l];
            builder.MakeWire(loop.wire);
            for (int e = begin; e < end; ++e) {
                loop.edges.push_back(TrimEdge(record.edges[static_cast<size_t>(e)], face, surface, analysis,
                                              tolerance, where + " edge " + std::to_string(e)));
                builder.Add(loop.wire, loop.edges.back());
            }
            double gap = 0;
            loop.area = ParameterLoopArea(loop.edges, surface, &gap);
            loop.closed = gap <= 1e-9 * span;
            begin = end;
        }
        if (begin != static_cast<int>(record.edges.size())) throw Refused{where + ": edges outside its loops"};
        // Loops closed in the parameters run counter-clockwise round the face and clockwise round its
        // holes: the largest is the outer one, unless a loop goes round a closed surface (which bounds
        // the face there), when every closed one is a hole.
        bool around = false;
        size_t outer = 0;
        for (size_t l = 0; l < loops.size(); ++l) {
            around = around || !loops[l].closed;
            if (std::fabs(loops[l].area) > std::fabs(loops[outer].area)) outer = l;
        }
        for (size_t l = 0; l < loops.size(); ++l) {
            Loop& loop = loops[l];
            const bool counter = !around && l == outer;
            if (loop.closed && (counter ? loop.area < 0 : loop.area > 0)) loop.wire.Reverse();
            builder.Add(face, loop.wire);
        }
        // Loops in any order and direction, ends a little apart, seams and poles missing: put right.
        ShapeFix_Face fix(face);
        fix.SetPrecision(tolerance);
        fix.SetMaxTolerance(kLooseness * tolerance);
        fix.FixOrientationMode() = 1;
        fix.FixMissingSeamMode() = 1;
        fix.Perform();
        // A face that was split comes as several; otherwise the face itself (the result's copy of a
        // face that gained a seam is not brought up to date).
        if (fix.Result().ShapeType() == TopAbs_FACE) {
            out.push_back(fix.Face());
        } else {
            for (TopExp_Explorer ex(fix.Result(), TopAbs_FACE); ex.More(); ex.Next())
                out.push_back(TopoDS::Face(ex.Current()));
        }
        if (out.empty()) throw Refused{where + ": no valid face results"};
    }
    if (record.reversed)
        for (TopoDS_Face& f : out)
            f.Reverse();
    return out;
}

// A shell closed on itself as a solid facing outwards; null when it is not closed or makes no valid
// solid.
TopoDS_Shape SolidOf(const TopoDS_Shell& shell) {
    if (!BRep_Tool::IsClosed(shell)) return TopoDS_Shape();
    TopoDS_Shell closed = shell;
    closed.Closed(Standard_True);
    BRepBuilderAPI_MakeSolid make(closed);
    if (!make.IsDone()) return TopoDS_Shape();
    TopoDS_Solid solid = make.Solid();
    BRepLib::OrientClosedSolid(solid);
    return solid;
}

TopoDS_Shape Build(const ModelerFace* faces, int count, double tolerance) {
    BRepBuilderAPI_Sewing sewing(tolerance);
    for (int i = 0; i < count; ++i)
        for (const TopoDS_Face& f : MakeFaces(faces[i], i, tolerance))
            sewing.Add(f);
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    // The sewn shells, and faces that joined none as shells of their own.
    std::vector<TopoDS_Shell> shells;
    BRep_Builder builder;
    for (TopExp_Explorer ex(sewn, TopAbs_SHELL); ex.More(); ex.Next())
        shells.push_back(TopoDS::Shell(ex.Current()));
    for (TopExp_Explorer ex(sewn, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) {
        TopoDS_Shell shell;
        builder.MakeShell(shell);
        builder.Add(shell, ex.Current());
        shells.push_back(shell);
    }
    std::vector<TopoDS_Shape> parts;
    for (const TopoDS_Shell& shell : shells) {
        TopoDS_Shape solid = SolidOf(shell);
        if (!solid.IsNull() && !BRepCheck_Analyzer(solid).IsValid()) throw Refused{"the solid is not valid"};
        parts.push_back(solid.IsNull() ? TopoDS_Shape(shell) : solid);
    }
    if (parts.empty()) throw Refused{"no face results"};
    if (parts.size() == 1) return parts.front();
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const TopoDS_Shape& part : parts)
        builder.Add(compound, part);
    return compound;
}

} // namespace

ModelerBody* BodyFromFaces(const ModelerFace* faces, int count, double tolerance, std::string* reason) {
    auto refuse = [&](std::string why) -> ModelerBody* {
        if (reason) *reason = std::move(why);
        return nullptr;
    };
    if (!faces || count < 1) return refuse("no faces");
    if (!std::isfinite(tolerance) || tolerance < Precision::Confusion()) tolerance = Precision::Confusion();
    try {
        TopoDS_Shape shape = Build(faces, count, tolerance);
        auto* body = new ModelerBody;
        body->shape = shape;
        if (reason) reason->clear();
        return body;
    } catch (const Refused& r) {
        return refuse(r.reason);
    } catch (const Standard_Failure& f) {
        const char* what = f.GetMessageString();
        return refuse(std::string("the kernel failed: ") + (what && *what ? what : f.DynamicType()->Name()));
    } catch (const std::exception& e) {
        return refuse(std::string("the kernel failed: ") + e.what());
    }
}

} // namespace hostmodeler
