// The modeller: IHost3DModeler mapped onto Open CASCADE. Every entry checks its input, catches the
// kernel's exceptions and answers null or 0 for what it cannot do.
#include "occtmodel.h"

#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomConvert.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <ShapeFix_Face.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <cmath>
#include <numbers>

namespace hostmodeler {

namespace {

// The index counts from 0 while the kernel's map counts from 1, so i = 0 reads faces(1). The map
// holds a face shared by two solids once and is filled as in GetFaceCount, so valid indices run
// from 0 to that count less one. It is rebuilt at each call, so an index holds while the body's
// shape stays as it is. A null body or an index out of range gives a null face.
TopoDS_Face FaceAt(const ModelerBody* body, int i) {
    if (!body || i < 0) return TopoDS_Face();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(body->shape, TopAbs_FACE, faces);
    return i < faces.Extent() ? TopoDS::Face(faces(i + 1)) : TopoDS_Face();
}

// The surface of a face, with the face.
ModelerSurface* SurfaceOf(const TopoDS_Face& face) {
    // This form of the call applies the face's location, so the surface stands in the body's
    // coordinates and needs no further placing.
    Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    auto* s = new ModelerSurface;
    s->surface = surface;
    s->face = face;
    s->tolerance = BRep_Tool::Tolerance(face);
    return s;
}

// The wires of a body that belong to no face, in the order met.
std::vector<TopoDS_Wire> FreeWires(const ModelerBody* body) {
    std::vector<TopoDS_Wire> out;
    if (!body) return out;
    // The third argument makes the explorer skip whatever lies inside a face; without it the
    // boundary loops of faces would count as free wires.
    for (TopExp_Explorer ex(body->shape, TopAbs_WIRE, TopAbs_FACE); ex.More(); ex.Next())
        out.push_back(TopoDS::Wire(ex.Current()));
    return out;
}

// The edges of a wire in connection order, each oriented as the wire uses it.
std::vector<TopoDS_Edge> OrderedEdges(const TopoDS_Wire& wire, const TopoDS_Face& face) {
    std::vector<TopoDS_Edge> out;
    // The explorer goes from edge to edge through shared vertices. Given the face, it can also use
    // the parameter-space curves to choose the next edge where several meet, as at a seam.
    BRepTools_WireExplorer ex;
    if (face.IsNull())
        ex.Init(wire);
    else
        ex.Init(wire, face);
    for (; ex.More(); ex.Next())
        out.push_back(TopoDS::Edge(ex.Current()));
    return out;
}

// The host matrix as an affine map of Open CASCADE (column vectors); false for a projective matrix.
bool ToAffine(const MatrixStruct* m, gp_GTrsf& g) {
    // The host multiplies row vectors, so a projective part would sit in the fourth column, which
    // has to read 0, 0, 0, 1 within 1e-12. The output is written after the last check, so a
    // refused matrix leaves g as it was.
    for (int r = 0; r < 3; ++r)
        if (std::fabs(MatrixGetElement(m, r, 3)) > 1e-12) return false;
    if (std::fabs(MatrixGetElement(m, 3, 3) - 1.0) > 1e-12) return false;
    gp_Mat mat;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Row and column change places here, because the host's rows are the kernel's columns:
            // the host element (1, 0), the share of y in the new x, goes to row 1, column 2 of the
            // one-based gp_Mat.
            const double e = MatrixGetElement(m, c, r);
            if (!std::isfinite(e)) return false;
            mat.SetValue(r + 1, c + 1, e);
        }
    const gp_XYZ t(MatrixGetElement(m, 3, 0), MatrixGetElement(m, 3, 1), MatrixGetElement(m, 3, 2));
    if (!std::isfinite(t.X()) || !std::isfinite(t.Y()) || !std::isfinite(t.Z())) return false;
    // Refuses a matrix that flattens space. The limit is tiny so that strong shrinking still
    // passes: a uniform scale of 1e-6 has the determinant 1e-18.
    if (std::fabs(mat.Determinant()) < 1e-300) return false;
    g.SetVectorialPart(mat);
    g.SetTranslationPart(t);
    return true;
}

// Whether the linear part is a rotation (or mirror) times one scale.
bool IsSimilarity(const gp_Mat& m) {
    // For a rotation or mirror times a scale s, the transpose times the matrix is s squared on the
    // diagonal and 0 elsewhere. A scale of 2 along all axes gives 4, 4, 4 and passes; 2, 2, 1
    // gives 4, 4, 1 and fails, as 3 exceeds 4e-9. The tolerance grows with s squared, so the size
    // of the scale does not sway the answer.
    const gp_Mat mtm = m.Transposed() * m;
    const double s2 = mtm.Value(1, 1);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            const double expected = r == c ? s2 : 0.0;
            if (std::fabs(mtm.Value(r, c) - expected) > 1e-9 * s2) return false;
        }
    // A matrix of zeros gets through the loop, since no difference exceeds 0, and is turned down
    // here.
    return s2 > 0.0;
}

// The loop's wire, reversed when it runs the other way than an outer loop (or a hole) should.
TopoDS_Wire Oriented(const ModelerLoop& loop, bool outer) {
    // The sign alone matters, positive being counter-clockwise: an outer loop of -2 is reversed, a
    // hole of -2 is kept, and an area of 0 leaves either as it is. Reversing changes the
    // orientation of the local wire value, so the caller's loop keeps its direction.
    const double area = ParameterLoopArea(loop.coedges, loop.surface);
    TopoDS_Wire wire = loop.wire;
    if ((outer && area < 0.0) || (!outer && area > 0.0)) wire.Reverse();
    return wire;
}

// Keeps no geometry between calls. Bodies, surfaces, edges and loops are given out as heap objects
// that go back through the matching Release. They hold counted references to the kernel's
// geometry, so a surface or loop stays usable after the body it was read from is released.
class Modeler final : public IHost3DModeler {
public:
    explicit Modeler(AppStruct* app) : app_(app) {}

    IHostIgesExporter* GetIgesExporter() override { return hostmodeler::NewIgesExporter(); }
    IHostIgesTranslator* GetIgesTranslator() override { return hostmodeler::NewIgesTranslator(app_); }
    // The kernel:: prefix matters: it reaches this library's own function, where the plain name
    // would find this method and hostmodeler::CopyBody is the host's function that comes in
    // through the entry table.
    ModelerBody* CopyBody(const ModelerBody* body) override { return kernel::CopyBody(body); }
    void Release(ModelerBody* body) override { delete body; }
    void Release(ModelerSurface* surface) override { delete surface; }
    void Release(ModelerEdge* edge) override { delete edge; }
    void Release(ModelerLoop* loop) override { delete loop; }

    // Answers 1 for a null or identity matrix too, as the body is then already where it should be.
    int TransformBody(ModelerBody* body, const MatrixStruct* matrix) override {
        return kernel::TransformBody(body, matrix) ? 1 : 0;
    }

    // Gathers bodies one call at a time, and success takes the body over. With A, B and C: the
    // first call makes *group point to A itself, the second turns A's shape into a compound of A
    // and B, the third adds C. After the first call body and *group are one object, to be released
    // once. When 0 is returned the body still belongs to the caller.
    int UniteIntoGroup(ModelerBody* body, ModelerBody** group) override {
        if (!body || !group) return 0;
        if (!*group) {
            *group = body;
            return 1;
        }
        return Guard(
            [&] {
                BRep_Builder builder;
                // The flag decides, not the type of the shape: a body whose own shape happens to
                // be a compound becomes a single member instead of being grown.
                if (!(*group)->group) {
                    TopoDS_Compound compound;
                    builder.MakeCompound(compound);
                    builder.Add(compound, (*group)->shape);
                    (*group)->shape = compound;
                    (*group)->group = true;
                }
                // Add changes the compound in place, for every shape value that shares it, which
                // is why CopyBody gives the copy of a group its own. The text is dropped because
                // it describes the group before this member came in.
                builder.Add((*group)->shape, body->shape);
                (*group)->text.clear();
                // The compound holds its own reference to the added shape, so deleting the wrapper
                // loses no geometry.
                delete body;
                return 1;
            },
            0);
    }

    // Builds a body that is one free wire with one B-spline edge, so GetWireCount finds it and
    // GetFaceCount gives 0. The record supplies centre, radii, angles and rotation in the plane;
    // the height comes from the reference point, or is 0 without one.
    ModelerBody* BodyFromArc(GraphicStruct* arc) override {
        ArcRecord r{};
        if (!arc || GraphicRecKind(arc) != GRAPHIC_KIND_ARC || !ArcGetCRRSERotF(arc, nullptr, &r))
            return nullptr;
        const VertexStruct* centre = GraphicGetReferencePoint(arc);
        const double z = centre ? VertexGetZ(centre) : 0.0;
        if (!(r.r1 > 0.0) || !(r.r2 > 0.0) || !std::isfinite(r.r1) || !std::isfinite(r.r2) ||
            !std::isfinite(z))
            return nullptr;
        return Guard(
            [&]() -> ModelerBody* {
                const gp_Pnt c(r.cx, r.cy, z);
                const gp_Dir u(std::cos(r.rotation), std::sin(r.rotation), 0.0);
                const gp_Dir v(-std::sin(r.rotation), std::cos(r.rotation), 0.0);
                // A closed arc ignores the end angle and runs one full turn from its start.
                double t0 = r.start, t1 = r.closed ? r.start + 2.0 * std::numbers::pi : r.end;
                Handle(Geom_Curve) conic;
                // The radii are compared relative to their size: for a radius of 100 a difference
                // up to 1e-10 still makes a circle. Unequal radii need the two cases below because
                // Geom_Ellipse refuses a major radius smaller than the minor one.
                if (std::fabs(r.r1 - r.r2) <= 1e-12 * r.r1) {
                    conic = new Geom_Circle(gp_Ax2(c, gp::DZ(), u), r.r1);
                } else if (r.r1 > r.r2) {
                    conic = new Geom_Ellipse(gp_Ax2(c, gp::DZ(), u), r.r1, r.r2);
                } else {
                    // The major axis along v: the point at t lies at t - pi/2 of that ellipse.
                    conic = new Geom_Ellipse(gp_Ax2(c, gp::DZ(), v), r.r2, r.r1);
                    // With r1 = 1, r2 = 3 and no rotation, the start angle 0 should give the point
                    // (1, 0) from the centre. The major axis now points along y and the ellipse's
                    // second axis along -x, so that point lies at -pi/2.
                    t0 -= std::numbers::pi / 2;
                    t1 -= std::numbers::pi / 2;
                }
                // The conic is periodic, so trimming carries an end that lies below its start on
                // by a turn: from 3 pi/2 to pi/2 the arc runs up to 5 pi/2.
                Handle(Geom_BSplineCurve) spline =
                    GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(conic, t0, t1));
                BRepBuilderAPI_MakeEdge edge(spline);
                if (!edge.IsDone()) return nullptr;
                TopoDS_Wire wire;
                BRep_Builder builder;
                builder.MakeWire(wire);
                builder.Add(wire, edge.Edge());
                auto* body = new ModelerBody;
                body->shape = wire;
                return body;
            },
            static_cast<ModelerBody*>(nullptr));
    }

    int GetFaceCount(const ModelerBody* body) override {
        if (!body) return 0;
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(body->shape, TopAbs_FACE, faces);
        return faces.Extent();
    }

    ModelerSurface* GetFaceSurface(const ModelerBody* body, int i) override {
        const TopoDS_Face face = FaceAt(body, i);
        if (face.IsNull()) return nullptr;
        return Guard([&] { return SurfaceOf(face); }, static_cast<ModelerSurface*>(nullptr));
    }

    // Tells two failures apart: -1 means there is no such face, MODELER_SURFACE_OTHER that the
    // kernel threw while looking at one.
    int GetFaceSurfaceKind(const ModelerBody* body, int i) override {
        const TopoDS_Face face = FaceAt(body, i);
        if (face.IsNull()) return -1;
        return Guard([&] { return SurfaceKind(BRep_Tool::Surface(face)); },
                     static_cast<int>(MODELER_SURFACE_OTHER));
    }

    // Converts the whole face instead of its surface alone, so that the edges' parameter-space
    // curves are carried over too and GetLoop and GetCoedgeCurve fit the surface returned here.
    ModelerSurface* ConvertFaceSurface(const ModelerBody* body, int i) override {
        const TopoDS_Face face = FaceAt(body, i);
        if (face.IsNull()) return nullptr;
        return Guard(
            [&]() -> ModelerSurface* {
                // The second argument asks for copied geometry, which keeps the body's own face
                // out of the conversion.
                BRepBuilderAPI_NurbsConvert convert(face, Standard_True);
                if (!convert.IsDone()) return nullptr;
                TopoDS_Face converted;
                for (TopExp_Explorer ex(convert.Shape(), TopAbs_FACE); ex.More(); ex.Next()) {
                    converted = TopoDS::Face(ex.Current());
                    break;
                }
                return converted.IsNull() ? nullptr : SurfaceOf(converted);
            },
            static_cast<ModelerSurface*>(nullptr));
    }

    int GetBSplineSurface(const ModelerSurface* surface, ModelerBSplineSurface& out) override {
        if (!surface || surface->surface.IsNull()) return 0;
        return Guard(
            [&] {
                // A surface that is a B-spline already is read whole, even where the face covers
                // just a part of it; the trimming below is for the other kinds.
                Handle(Geom_BSplineSurface) spline = Handle(Geom_BSplineSurface)::DownCast(surface->surface);
                if (spline.IsNull()) {
                    // An analytic surface over the face's bounds (an infinite one has no other).
                    Handle(Geom_Surface) bounded = surface->surface;
                    if (!surface->face.IsNull()) {
                        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
                        // Planes, cylinders and the like have no finite extent of their own, and a
                        // B-spline needs one, so the range that the face covers in u and v is
                        // used.
                        BRepTools::UVBounds(surface->face, u0, u1, v0, v1);
                        bounded = new Geom_RectangularTrimmedSurface(surface->surface, u0, u1, v0, v1);
                    }
                    spline = GeomConvert::SurfaceToBSplineSurface(bounded);
                }
                if (spline.IsNull()) return 0;
                ReadSurface(spline, out);
                return 1;
            },
            0);
    }

    int GetLoopCount(const ModelerSurface* surface) override {
        if (!surface || surface->face.IsNull()) return 0;
        int n = 0;
        for (TopExp_Explorer ex(surface->face, TopAbs_WIRE); ex.More(); ex.Next())
            ++n;
        return n;
    }

    // Puts the outer loop at index 0 and the others after it in the order met: wires found as H1,
    // O, H2 with O the outer one are numbered O, H1, H2. That is why the hole flag is simply i >
    // 0. The flag is set to 0 before any check, so it has a value on refusal as well.
    ModelerLoop* GetLoop(const ModelerSurface* surface, int i, int* hole) override {
        if (hole) *hole = 0;
        if (!surface || surface->face.IsNull() || i < 0) return nullptr;
        return Guard(
            [&]() -> ModelerLoop* {
                const TopoDS_Wire outer = BRepTools::OuterWire(surface->face);
                std::vector<TopoDS_Wire> wires;
                if (!outer.IsNull()) wires.push_back(outer);
                // IsSame disregards orientation, so the outer wire is recognised and not listed
                // twice even if the explorer gives it the other way round.
                for (TopExp_Explorer ex(surface->face, TopAbs_WIRE); ex.More(); ex.Next())
                    if (!ex.Current().IsSame(outer)) wires.push_back(TopoDS::Wire(ex.Current()));
                if (static_cast<size_t>(i) >= wires.size()) return nullptr;
                auto* loop = new ModelerLoop;
                loop->wire = wires[static_cast<size_t>(i)];
                loop->face = surface->face;
                loop->surface = surface->surface;
                loop->coedges = OrderedEdges(loop->wire, surface->face);
                if (hole) *hole = i > 0 ? 1 : 0;
                return loop;
            },
            static_cast<ModelerLoop*>(nullptr));
    }

    int GetCoedgeCount(const ModelerLoop* loop) override {
        return loop ? static_cast<int>(loop->coedges.size()) : 0;
    }

    // Needs the face the loop was read from, since the curve is looked up by edge and face; a loop
    // from MakeLoop has none and gets 0.
    int GetCoedgeCurve(const ModelerLoop* loop, int k, ModelerBSplineCurve& out) override {
        if (!loop || loop->face.IsNull() || k < 0 || static_cast<size_t>(k) >= loop->coedges.size()) return 0;
        return Guard(
            [&] {
                const TopoDS_Edge& edge = loop->coedges[static_cast<size_t>(k)];
                double first = 0, last = 0;
                // A seam edge has two curves on the same face, and the edge's orientation selects
                // between them, so the coedge has to be passed as the loop uses it.
                Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, loop->face, first, last);
                if (curve.IsNull() || !(last > first)) return 0;
                Handle(Geom2d_BSplineCurve) spline =
                    Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(curve, first, last));
                if (spline.IsNull()) return 0;
                // The stored curve follows the edge's own direction. One stored from (0, 0) to (1,
                // 0) and used reversed is given from (1, 0) to (0, 0), so that successive coedges
                // join end to start. Reverse works in place, hence the copy.
                if (edge.Orientation() == TopAbs_REVERSED) {
                    spline = Handle(Geom2d_BSplineCurve)::DownCast(spline->Copy());
                    spline->Reverse();
                }
                ReadCurve(spline, out);
                return 1;
            },
            0);
    }

    int GetWireCount(const ModelerBody* body) override { return static_cast<int>(FreeWires(body).size()); }

    // Counts through OrderedEdges, the list that GetEdgeCurve indexes, so both agree on which
    // edges exist and in what order.
    int GetWireEdgeCount(const ModelerBody* body, int wire) override {
        const std::vector<TopoDS_Wire> wires = FreeWires(body);
        if (wire < 0 || static_cast<size_t>(wire) >= wires.size()) return 0;
        return Guard(
            [&] { return static_cast<int>(OrderedEdges(wires[static_cast<size_t>(wire)], {}).size()); }, 0);
    }

    int GetEdgeCurve(const ModelerBody* body, int wire, int edge, ModelerBSplineCurve& out) override {
        const std::vector<TopoDS_Wire> wires = FreeWires(body);
        if (wire < 0 || static_cast<size_t>(wire) >= wires.size() || edge < 0) return 0;
        return Guard(
            [&] {
                const std::vector<TopoDS_Edge> edges = OrderedEdges(wires[static_cast<size_t>(wire)], {});
                if (static_cast<size_t>(edge) >= edges.size()) return 0;
                const TopoDS_Edge& e = edges[static_cast<size_t>(edge)];
                double first = 0, last = 0;
                TopLoc_Location location;
                // This form gives the curve in the edge's own frame with the location beside it,
                // so the location still has to be applied to the result.
                Handle(Geom_Curve) curve = BRep_Tool::Curve(e, location, first, last);
                if (curve.IsNull() || !(last > first)) return 0;
                Handle(Geom_BSplineCurve) spline =
                    GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(curve, first, last));
                if (spline.IsNull()) return 0;
                // Transform and Reverse both change the curve in place; the copy keeps them off
                // any geometry the body shares.
                spline = Handle(Geom_BSplineCurve)::DownCast(spline->Copy());
                if (!location.IsIdentity()) spline->Transform(location.Transformation());
                if (e.Orientation() == TopAbs_REVERSED) spline->Reverse();
                ReadCurve(spline, out);
                return 1;
            },
            0);
    }

    ModelerSurface* MakeBSplineSurface(int degreeU, int degreeV, int rational, int countU, int countV,
                                       const VertexStruct* const* points, const double* weights,
                                       const double* knotsU, int knotCountU, const double* knotsV,
                                       int knotCountV, double tolerance) override {
        // The knots first: they tell how many points there must be.
        SplitKnots u, v;
        // SplitFlatKnots ties the knot count to the points: 5 control points of degree 3 need 5 +
        // 3 + 1 = 9 flat knots. Its success also vouches for the knot arrays that are copied
        // further down.
        if (!points || countU < 2 || countV < 2 || !SplitFlatKnots(knotsU, knotCountU, countU, degreeU, u) ||
            !SplitFlatKnots(knotsV, knotCountV, countV, degreeV, v))
            return nullptr;
        const size_t n = static_cast<size_t>(countU) * static_cast<size_t>(countV);
        if (rational && !WeightsOk(weights, static_cast<int>(n))) return nullptr;
        // The flat record runs u fastest; the vertices come with u slowest.
        ModelerBSplineSurface record;
        record.degreeU = degreeU;
        record.degreeV = degreeV;
        record.rational = rational ? 1 : 0;
        record.countU = countU;
        record.countV = countV;
        record.knotsU.assign(knotsU, knotsU + knotCountU);
        record.knotsV.assign(knotsV, knotsV + knotCountV);
        record.points.resize(3 * n);
        if (rational) record.weights.resize(n);
        for (int i = 0; i < countU; ++i)
            for (int j = 0; j < countV; ++j) {
                // With countU = 3 and countV = 2, the point i = 2, j = 0 is read from index 2 * 2
                // + 0 = 4 and stored as point 0 * 3 + 2 = 2, at coordinates 6 to 8. The weights
                // make the same move and would belong to the wrong points otherwise.
                const VertexStruct* p = points[static_cast<size_t>(i) * countV + j];
                if (!p) return nullptr;
                const size_t k = static_cast<size_t>(j) * countU + i;
                record.points[3 * k] = VertexGetX(p);
                record.points[3 * k + 1] = VertexGetY(p);
                record.points[3 * k + 2] = VertexGetZ(p);
                if (rational) record.weights[k] = weights[static_cast<size_t>(i) * countV + j];
            }
        return Guard(
            [&]() -> ModelerSurface* {
                Handle(Geom_BSplineSurface) spline = MakeSurface(record);
                if (spline.IsNull()) return nullptr;
                auto* s = new ModelerSurface;
                s->surface = spline;
                // A tolerance that is not finite or lies below the kernel's confusion distance is
                // raised to that distance; 0.01 is kept. MakeFaceBody later uses it as the limit
                // for its repairs. The face stays null, so GetLoopCount gives 0 for this surface.
                s->tolerance = std::isfinite(tolerance) && tolerance > Precision::Confusion()
                                   ? tolerance
                                   : Precision::Confusion();
                return s;
            },
            static_cast<ModelerSurface*>(nullptr));
    }

    ModelerEdge* MakeEdgeOnSurface(const ModelerSurface* surface, const ModelerBSplineCurve& curve) override {
        if (!surface || surface->surface.IsNull()) return nullptr;
        return Guard(
            [&]() -> ModelerEdge* {
                Handle(Geom2d_BSplineCurve) c = MakeCurve2d(curve);
                if (c.IsNull()) return nullptr;
                BRepBuilderAPI_MakeEdge make(c, surface->surface, c->FirstParameter(), c->LastParameter());
                if (!make.IsDone()) return nullptr;
                TopoDS_Edge edge = make.Edge();
                // The edge starts with its curve in the surface's parameters alone; the matching
                // curve in space is computed here, and an edge that gets none is refused.
                if (!BRepLib::BuildCurves3d(edge)) return nullptr;
                auto* e = new ModelerEdge;
                e->edge = edge;
                // This handle is what MakeLoop and MakeFaceBody compare to tell that the pieces
                // belong together.
                e->surface = surface->surface;
                return e;
            },
            static_cast<ModelerEdge*>(nullptr));
    }

    ModelerLoop* MakeLoop(ModelerEdge* const* edges, int count) override {
        if (!edges || count < 1) return nullptr;
        // Compares handles, not geometry: edges made on two surfaces built from equal control
        // points do not mix.
        for (int i = 0; i < count; ++i)
            if (!edges[i] || edges[i]->surface != edges[0]->surface) return nullptr;
        return Guard(
            [&]() -> ModelerLoop* {
                auto* loop = new ModelerLoop;
                BRep_Builder builder;
                // The edges go in as the caller lists them, with no test that they connect;
                // MakeFaceBody sorts that out. The wire shares their shapes, so the ModelerEdge
                // objects stay with the caller.
                builder.MakeWire(loop->wire);
                for (int i = 0; i < count; ++i) {
                    builder.Add(loop->wire, edges[i]->edge);
                    loop->coedges.push_back(edges[i]->edge);
                }
                loop->surface = edges[0]->surface;
                return loop;
            },
            static_cast<ModelerLoop*>(nullptr));
    }

    // Surface, outer loop and holes have to share one surface object, since the edges'
    // parameter-space curves mean nothing on another. The inputs are left to the caller; the body
    // takes references to their shapes.
    ModelerBody* MakeFaceBody(const ModelerSurface* surface, const ModelerLoop* outer,
                              const ModelerLoop* const* holes, int holeCount) override {
        if (!surface || surface->surface.IsNull() || !outer || outer->surface != surface->surface ||
            holeCount < 0 || (holeCount > 0 && !holes))
            return nullptr;
        for (int i = 0; i < holeCount; ++i)
            if (!holes[i] || holes[i]->surface != surface->surface) return nullptr;
        return Guard(
            [&]() -> ModelerBody* {
                BRep_Builder builder;
                TopoDS_Face face;
                builder.MakeFace(face, surface->surface, Precision::Confusion());
                // The outer loop runs counter-clockwise in the parameters, holes clockwise.
                builder.Add(face, Oriented(*outer, true));
                for (int i = 0; i < holeCount; ++i)
                    builder.Add(face, Oriented(*holes[i], false));
                // Loops given in any order and direction, their ends a little apart: put right.
                ShapeFix_Face fix(face);
                fix.SetPrecision(Precision::Confusion());
                // Caps the tolerances the fixer may give to vertices and edges while closing gaps
                // at the one stored with the surface.
                fix.SetMaxTolerance(surface->tolerance);
                fix.Perform();
                TopoDS_Face fixed = fix.Face();
                if (fixed.IsNull()) return nullptr;
                // The fixer can bring in edges that have no curve in space yet, so those are built
                // before the check, which looks at them.
                BRepLib::BuildCurves3d(fixed);
                // The last gate: what the fixer could not put right gives null instead of an
                // invalid body.
                if (!BRepCheck_Analyzer(fixed).IsValid()) return nullptr;
                auto* body = new ModelerBody;
                body->shape = fixed;
                return body;
            },
            static_cast<ModelerBody*>(nullptr));
    }

    ModelerBody* MakeBodyFromFaces(const ModelerFace* faces, int count, double tolerance,
                                   std::string* reason) override {
        return hostmodeler::BodyFromFaces(faces, count, tolerance, reason);
    }

    GraphicStruct* Tessellate(const ModelerBody* body) override {
        if (!body) return nullptr;
        return Guard([&] { return TessellateShape(body->shape); }, static_cast<GraphicStruct*>(nullptr));
    }

private:
    // Not owned; it is passed on to the IGES translator.
    AppStruct* app_;
};

} // namespace

namespace kernel {

// Deleting needs the full ModelerBody with its kernel shape, which is known on this side of the
// entry table; null does nothing.
void DeleteBody(ModelerBody* body) {
    delete body;
}

ModelerBody* CopyBody(const ModelerBody* body) {
    if (!body) return nullptr;
    auto* copy = new ModelerBody;
    // Shapes are shared values and moves make new ones; only a group's compound grows in place, so a
    // copy of a group gets a compound of its own.
    copy->shape = body->shape;
    // The copy has the same shape, so the text it was read from still fits.
    copy->text = body->text;
    if (body->group) {
        Guard(
            [&] {
                BRep_Builder builder;
                TopoDS_Compound compound;
                builder.MakeCompound(compound);
                // The iterator visits the direct members, which remain shared; the container alone
                // is new. The group flag is set together with it, so UniteIntoGroup cannot take a
                // compound still shared with the source for one it may grow.
                for (TopoDS_Iterator it(body->shape); it.More(); it.Next())
                    builder.Add(compound, it.Value());
                copy->shape = compound;
                copy->group = true;
                return true;
            },
            false);
    }
    return copy;
}

// A null or identity matrix counts as success and keeps the shape, group flag and text untouched.
// A refused matrix or a kernel failure gives false, also with the body unchanged, because the new
// shape is assigned at the very end.
bool TransformBody(ModelerBody* body, const MatrixStruct* matrix) {
    if (!body) return false;
    if (!matrix || MatrixIsIdentity(matrix)) return true;
    gp_GTrsf g;
    if (!ToAffine(matrix, g)) return false;
    return Guard(
        [&] {
            const gp_Mat& m = g.VectorialPart();
            TopoDS_Shape moved;
            // A gp_Trsf holds no more than a rotation, mirror, one scale and a shift, but keeps
            // planes and cylinders what they are. Anything else, such as a scale of 2, 2, 1, takes
            // the general transform, which turns the geometry into B-splines.
            if (IsSimilarity(m)) {
                gp_Trsf t;
                const gp_XYZ& d = g.TranslationPart();
                t.SetValues(m.Value(1, 1), m.Value(1, 2), m.Value(1, 3), d.X(), m.Value(2, 1), m.Value(2, 2),
                            m.Value(2, 3), d.Y(), m.Value(3, 1), m.Value(3, 2), m.Value(3, 3), d.Z());
                // Copying the geometry leaves copies from CopyBody, which share the old shape,
                // where they were; the general transform below is asked for the same.
                BRepBuilderAPI_Transform transform(body->shape, t, Standard_True);
                if (!transform.IsDone()) return false;
                moved = transform.Shape();
            } else {
                BRepBuilderAPI_GTransform transform(body->shape, g, Standard_True);
                if (!transform.IsDone()) return false;
                moved = transform.Shape();
            }
            body->shape = moved;
            // The moved compound is treated as one body from now on: a later UniteIntoGroup wraps
            // it as a single member. The text goes because it describes the old position.
            body->group = false;
            body->text.clear();
            return true;
        },
        false);
}

// The caller owns the new object.
IHost3DModeler* NewModeler(AppStruct* app) {
    return new Modeler(app);
}

} // namespace kernel

} // namespace hostmodeler
