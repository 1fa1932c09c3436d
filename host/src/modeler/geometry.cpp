// Flat B-spline records to and from Open CASCADE's curves and surfaces, the checks that come before
// the kernel sees any of them, the surface kinds and the tessellation of a shape.
#include "occtmodel.h"

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <ShapeConstruct_ProjectCurveOnSurface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>
#include <type_traits>
#include <cmath>

namespace hostmodeler {

namespace {

// The count of LiveObject instances alive now: both constructors raise it, the destructor lowers
// it and kernel::LiveCount reads it. It is atomic, so objects may come and go on several threads
// without losing a count.
std::atomic<long> g_live{0};

// The share of a shape's size its tessellation may stray from the surface, and the angle (radians)
// between neighbouring facets.
constexpr double kRelativeDeflection = 1e-3;
constexpr double kAngularDeflection = 0.2;

// Open CASCADE's arrays are filled from index 1 here, so v[0] lands at 1. The vector must not be
// empty; the callers below pass knots, of which SplitFlatKnots leaves at least two, or weights
// already checked against a pole count of two or more.
TColStd_Array1OfReal RealArray(const std::vector<double>& v) {
    TColStd_Array1OfReal a(1, static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        a.SetValue(static_cast<int>(i) + 1, v[i]);
    return a;
}

TColStd_Array1OfInteger IntArray(const std::vector<int>& v) {
    TColStd_Array1OfInteger a(1, static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        a.SetValue(static_cast<int>(i) + 1, v[i]);
    return a;
}

} // namespace

LiveObject::LiveObject() {
    ++g_live;
}
// A copy is an object of its own and will be destroyed as one, so it has to be counted too;
// without this the destructor would take the count below the true number.
LiveObject::LiveObject(const LiveObject&) {
    ++g_live;
}
LiveObject::~LiveObject() {
    --g_live;
}

long kernel::LiveCount() {
    return g_live.load();
}

// The surface's highest degree serves as the limit for curves as well, since SplitFlatKnots runs
// this test for both.
bool DegreeOk(int degree) {
    return degree >= 1 && degree <= Geom_BSplineSurface::MaxDegree();
}

// Finite and strictly above zero. The caller must have made sure that the array holds `count`
// values, because only a null pointer is caught here.
bool WeightsOk(const double* weights, int count) {
    if (!weights) return false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(weights[i]) || !(weights[i] > 0.0)) return false;
    return true;
}

// Turns a flat knot vector into distinct knots with multiplicities. For degree 2 and 4 poles, the
// 7 knots 0 0 0 1 2 2 2 become knots 0 1 2 with multiplicities 3 1 3. On false, `out` may be
// partly filled and must not be used.
bool SplitFlatKnots(const double* flat, int knotCount, int count, int degree, SplitKnots& out) {
    out.knots.clear();
    out.mults.clear();
    // The count test comes before any knot is read: knotCount = count + degree + 1 is what keeps
    // flat[degree] and flat[count] inside the array at the end.
    if (!flat || !DegreeOk(degree) || count < degree + 1 || knotCount != count + degree + 1) return false;
    for (int i = 0; i < knotCount; ++i) {
        if (!std::isfinite(flat[i])) return false;
        if (i > 0 && flat[i] < flat[i - 1]) return false;
        // Only exactly equal knots are merged; two that differ in the last bit stay distinct knots
        // of multiplicity 1.
        if (i > 0 && flat[i] == flat[i - 1]) {
            ++out.mults.back();
        } else {
            out.knots.push_back(flat[i]);
            out.mults.push_back(1);
        }
    }
    const size_t n = out.knots.size();
    if (n < 2) return false;
    // These limits alone do not rule out an empty range: degree 2 with 3 poles and knots 0 0 1 1 2
    // 2 passes them, yet flat[2] and flat[3] are both 1, which the last test refuses.
    for (size_t i = 0; i < n; ++i) {
        // An end knot may repeat degree + 1 times, an inner one only degree times, as one more
        // would let the curve break apart there. For degree 3 that is 4 at the ends and 3 inside.
        const int limit = i == 0 || i + 1 == n ? degree + 1 : degree;
        if (out.mults[i] > limit) return false;
    }
    // The curve lives between the knots degree and count (0-based); that range must not be empty.
    return flat[degree] < flat[count];
}

namespace {

// A B-spline of the flat record in the plane or in space (dimension 2 or 3), or null when refused.
template <class Spline, class Point, class Poles>
opencascade::handle<Spline> MakeSpline(const ModelerBSplineCurve& c) {
    constexpr int dim = std::is_same_v<Spline, Geom_BSplineCurve> ? 3 : 2;
    const int count = c.Count();
    // The size of the points is checked against the pole count here, so that the indexing below
    // stays within the vector.
    if (c.dimension != dim || count < 2 || c.points.size() != static_cast<size_t>(dim) * count) return nullptr;
    SplitKnots split;
    if (!SplitFlatKnots(c.knots.data(), static_cast<int>(c.knots.size()), count, c.degree, split))
        return nullptr;
    for (double p : c.points)
        if (!std::isfinite(p)) return nullptr;
    Poles poles(1, count);
    for (int i = 0; i < count; ++i) {
        const double* at = &c.points[static_cast<size_t>(dim) * i];
        if constexpr (dim == 3)
            poles.SetValue(i + 1, Point(at[0], at[1], at[2]));
        else
            poles.SetValue(i + 1, Point(at[0], at[1]));
    }
    const TColStd_Array1OfReal knots = RealArray(split.knots);
    const TColStd_Array1OfInteger mults = IntArray(split.mults);
    // Weights are looked at only for a rational record; a plain one may carry none, or the ones
    // that ReadSpline writes, and they are ignored.
    if (c.rational) {
        if (c.weights.size() != static_cast<size_t>(count) || !WeightsOk(c.weights.data(), count))
            return nullptr;
        return new Spline(poles, RealArray(c.weights), knots, mults, c.degree);
    }
    return new Spline(poles, knots, mults, c.degree);
}

} // namespace

Handle(Geom2d_BSplineCurve) MakeCurve2d(const ModelerBSplineCurve& c) {
    return MakeSpline<Geom2d_BSplineCurve, gp_Pnt2d, TColgp_Array1OfPnt2d>(c);
}

Handle(Geom_BSplineCurve) MakeCurve3d(const ModelerBSplineCurve& c) {
    return MakeSpline<Geom_BSplineCurve, gp_Pnt, TColgp_Array1OfPnt>(c);
}

// Refuses with null before any kernel object is built: both knot vectors, the number of points,
// the weights if rational, and finite coordinates are checked first.
Handle(Geom_BSplineSurface) MakeSurface(const ModelerBSplineSurface& s) {
    SplitKnots u, v;
    if (s.countU < 2 || s.countV < 2 ||
        !SplitFlatKnots(s.knotsU.data(), static_cast<int>(s.knotsU.size()), s.countU, s.degreeU, u) ||
        !SplitFlatKnots(s.knotsV.data(), static_cast<int>(s.knotsV.size()), s.countV, s.degreeV, v))
        return nullptr;
    // Widened before multiplying, so that the product of two large counts does not overflow an
    // int.
    const size_t n = static_cast<size_t>(s.countU) * static_cast<size_t>(s.countV);
    if (s.points.size() != 3 * n) return nullptr;
    if (s.rational && (s.weights.size() != n || !WeightsOk(s.weights.data(), static_cast<int>(n)))) return nullptr;
    for (double p : s.points)
        if (!std::isfinite(p)) return nullptr;
    TColgp_Array2OfPnt poles(1, s.countU, 1, s.countV);
    TColStd_Array2OfReal w(1, s.countU, 1, s.countV);
    for (int j = 0; j < s.countV; ++j)
        for (int i = 0; i < s.countU; ++i) {
            // Poles run along U first, then V, and ReadSurface writes them the same way. With
            // countU = 3, i = 1 and j = 1 give k = 4: the coordinates 12 to 14 become pole (2, 2).
            const size_t k = static_cast<size_t>(j) * s.countU + i;
            poles.SetValue(i + 1, j + 1, gp_Pnt(s.points[3 * k], s.points[3 * k + 1], s.points[3 * k + 2]));
            w.SetValue(i + 1, j + 1, s.rational ? s.weights[k] : 1.0);
        }
    const TColStd_Array1OfReal ku = RealArray(u.knots), kv = RealArray(v.knots);
    const TColStd_Array1OfInteger mu = IntArray(u.mults), mv = IntArray(v.mults);
    if (s.rational) return new Geom_BSplineSurface(poles, w, ku, kv, mu, mv, s.degreeU, s.degreeV);
    return new Geom_BSplineSurface(poles, ku, kv, mu, mv, s.degreeU, s.degreeV);
}

Handle(Geom2d_Curve) ProjectOnSurface(const Handle(Geom_Curve) & curve, double first, double last,
                                      const Handle(ShapeAnalysis_Surface) & surface, double tolerance) {
    // Written as !(last > first) so that a NaN bound is refused along with an empty or backward
    // range.
    if (curve.IsNull() || surface.IsNull() || !(last > first)) return nullptr;
    ShapeConstruct_ProjectCurveOnSurface projector;
    projector.Init(surface, tolerance);
    // A handle of its own that can be passed on as non-const; it shares the caller's curve and
    // does not copy it.
    Handle(Geom_Curve) c = curve;
    Handle(Geom2d_Curve) out;
    // The projector may report failure and still hand out a curve: how close it lies is the caller's
    // check.
    projector.Perform(c, first, last, out);
    return out;
}

namespace {

// The flat record of a B-spline curve in the plane or in space (a periodic one opened first).
template <class Spline>
void ReadSpline(const opencascade::handle<Spline>& source, ModelerBSplineCurve& out) {
    constexpr bool space = std::is_same_v<Spline, Geom_BSplineCurve>;
    opencascade::handle<Spline> curve = source;
    // The copy keeps the caller's curve periodic. Opening is needed because the flat record has
    // count + degree + 1 knots, the form SplitFlatKnots demands when a record is turned back into
    // a curve.
    if (curve->IsPeriodic()) {
        curve = opencascade::handle<Spline>::DownCast(source->Copy());
        curve->SetNotPeriodic();
    }
    // Read after the opening, which can change the number of poles.
    const int n = curve->NbPoles();
    const int dim = space ? 3 : 2;
    out.dimension = dim;
    out.degree = curve->Degree();
    out.rational = curve->IsRational() ? 1 : 0;
    out.points.resize(static_cast<size_t>(dim) * n);
    // Weights are written for a plain curve too, each being 1 then, so readers can index them
    // without looking at `rational`.
    out.weights.resize(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const auto& p = curve->Pole(i);
        double* to = &out.points[static_cast<size_t>(dim) * (i - 1)];
        to[0] = p.X();
        to[1] = p.Y();
        if constexpr (space) to[2] = p.Z();
        out.weights[static_cast<size_t>(i - 1)] = curve->Weight(i);
    }
    // The array must have exactly the length of the flat sequence: 4 poles of degree 3 give 8
    // knots.
    TColStd_Array1OfReal flat(1, n + curve->Degree() + 1);
    curve->KnotSequence(flat);
    out.knots.assign(flat.begin(), flat.end());
    out.start = curve->FirstParameter();
    out.end = curve->LastParameter();
}

} // namespace

void ReadCurve(const Handle(Geom_BSplineCurve) & curve, ModelerBSplineCurve& out) {
    ReadSpline(curve, out);
}

void ReadCurve(const Handle(Geom2d_BSplineCurve) & curve, ModelerBSplineCurve& out) {
    ReadSpline(curve, out);
}

void ReadSurface(const Handle(Geom_BSplineSurface) & source, ModelerBSplineSurface& out) {
    Handle(Geom_BSplineSurface) s = source;
    // One copy serves both directions, and each is opened only if it is periodic; the source stays
    // as it was.
    if (s->IsUPeriodic() || s->IsVPeriodic()) {
        s = Handle(Geom_BSplineSurface)::DownCast(source->Copy());
        if (s->IsUPeriodic()) s->SetUNotPeriodic();
        if (s->IsVPeriodic()) s->SetVNotPeriodic();
    }
    const int a = s->NbUPoles(), b = s->NbVPoles();
    out.degreeU = s->UDegree();
    out.degreeV = s->VDegree();
    // Being rational in one direction is enough, since the record has a single flag and a single
    // set of weights for the whole surface.
    out.rational = s->IsURational() || s->IsVRational() ? 1 : 0;
    out.countU = a;
    out.countV = b;
    out.points.resize(3 * static_cast<size_t>(a) * b);
    out.weights.resize(static_cast<size_t>(a) * b);
    for (int j = 1; j <= b; ++j)
        for (int i = 1; i <= a; ++i) {
            const size_t k = static_cast<size_t>(j - 1) * a + (i - 1);
            const gp_Pnt& p = s->Pole(i, j);
            out.points[3 * k] = p.X();
            out.points[3 * k + 1] = p.Y();
            out.points[3 * k + 2] = p.Z();
            out.weights[k] = s->Weight(i, j);
        }
    TColStd_Array1OfReal u(1, a + out.degreeU + 1), v(1, b + out.degreeV + 1);
    s->UKnotSequence(u);
    s->VKnotSequence(v);
    out.knotsU.assign(u.begin(), u.end());
    out.knotsV.assign(v.begin(), v.end());
    s->Bounds(out.s0, out.s1, out.t0, out.t1);
}

// Samples the loop's curves in the surface's parameters and sums cross products over the resulting
// polygon. The result is twice the signed area, positive when counter-clockwise: a unit square
// gives 2 or -2. MakeFaces uses only its sign and relative size. The edges must come in loop
// order, since the points are joined as they arrive.
double ParameterLoopArea(const std::vector<TopoDS_Edge>& coedges, const Handle(Geom_Surface) & surface,
                         double* gap) {
    constexpr int kSamples = 16;
    std::vector<gp_Pnt2d> points;
    gp_Pnt2d end;
    for (const TopoDS_Edge& edge : coedges) {
        double first = 0, last = 0;
        Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edge, surface, TopLoc_Location(), first, last);
        // An edge without a curve on this surface adds no points, so its neighbours are joined by
        // a straight line.
        if (c.IsNull()) continue;
        // A reversed edge is walked from last to first, so that the points follow the loop: over
        // the range 0 to 4 the samples start at 4 and end at 0.
        const bool reversed = edge.Orientation() == TopAbs_REVERSED;
        for (int i = 0; i <= kSamples; ++i) {
            const double t = static_cast<double>(i) / kSamples;
            const gp_Pnt2d p = c->Value(reversed ? last - (last - first) * t : first + (last - first) * t);
            // The last sample of an edge is where the next one starts, so it is kept only in
            // `end`; after the final edge that holds the end of the loop.
            if (i < kSamples)
                points.push_back(p);
            else
                end = p;
        }
    }
    // Distance from the loop's end back to its start. A loop that goes round a periodic surface
    // ends about a period away, which is how MakeFaces tells it from a closed one. With no points
    // the gap is 0, so the loop counts as closed.
    if (gap) *gap = points.empty() ? 0.0 : end.Distance(points.front());
    double area = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const gp_Pnt2d& a = points[i];
        const gp_Pnt2d& b = points[(i + 1) % points.size()];
        area += a.X() * b.Y() - b.X() * a.Y();
    }
    return area;
}

int SurfaceKind(const Handle(Geom_Surface) & surface) {
    Handle(Geom_Surface) s = surface;
    // Trimmed and offset surfaces may be nested in any order, so they are peeled until neither
    // cast succeeds. An offset thus takes the kind of its basis; a null surface fails both casts
    // and leaves the loop.
    for (;;) {
        if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) {
            s = t->BasisSurface();
        } else if (auto o = Handle(Geom_OffsetSurface)::DownCast(s)) {
            s = o->BasisSurface();
        } else {
            break;
        }
    }
    if (s.IsNull()) return MODELER_SURFACE_OTHER;
    if (s->IsKind(STANDARD_TYPE(Geom_Plane))) return MODELER_SURFACE_PLANE;
    // Cylinders share a kind with cones, and tori share one with spheres below.
    if (s->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) || s->IsKind(STANDARD_TYPE(Geom_ConicalSurface)))
        return MODELER_SURFACE_CONE;
    if (s->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) || s->IsKind(STANDARD_TYPE(Geom_ToroidalSurface)))
        return MODELER_SURFACE_SPHERE;
    if (s->IsKind(STANDARD_TYPE(Geom_BSplineSurface))) return MODELER_SURFACE_SPLINE;
    return MODELER_SURFACE_OTHER;
}

// The sides of a face's triangulation (node pairs, the smaller first, sorted) that lie on the face's
// edges, where another face or the face's own border begins; the seam along which a closed face meets
// itself, and edges that are points, are none of them.
void FaceBorderSides(const TopoDS_Face& face, const Handle(Poly_Triangulation) & t, const TopLoc_Location& location,
                     std::vector<uint64_t>& sides) {
    // The caller hands in the same vector for each face, so the sides of the previous one must go;
    // node numbers start again with every face.
    sides.clear();
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
        if (BRep_Tool::Degenerated(edge) || BRep_Tool::IsClosed(edge, face)) continue;
        const Handle(Poly_PolygonOnTriangulation) polygon = BRep_Tool::PolygonOnTriangulation(edge, t, location);
        if (polygon.IsNull()) continue;
        const TColStd_Array1OfInteger& nodes = polygon->Nodes();
        // Stops one short of the last node, since each step takes a pair: 5 nodes give 4 sides.
        for (int i = nodes.Lower(); i < nodes.Upper(); ++i) {
            // The smaller node goes into the high half, so a side has one key whichever way it is
            // walked: 7 to 3 and 3 to 7 both give 3 << 32 | 7.
            const auto a = uint32_t(nodes(i)), b = uint32_t(nodes(i + 1));
            sides.push_back(uint64_t(std::min(a, b)) << 32 | std::max(a, b));
        }
    }
    // The binary search in TessellateShape relies on this order.
    std::sort(sides.begin(), sides.end());
}

// Meshes the shape, then copies every face's triangles into one graphic. Returns null for a null
// shape, an empty bounding box, or when no face has triangles.
GraphicStruct* TessellateShape(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return nullptr;
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (box.IsVoid()) return nullptr;
    // The length of the box's diagonal, to which the deflection is scaled: a size of 200 gives
    // 0.2. The floor of 1e-7 keeps a tiny shape from asking for a deflection near zero.
    const double size = std::sqrt(box.SquareExtent());
    BRepMesh_IncrementalMesh mesher(shape, std::fmax(size * kRelativeDeflection, 1e-7), Standard_False,
                                    kAngularDeflection, Standard_False);
    // Made only at the first face that has triangles, so a shape without any yields null and not
    // an empty graphic.
    GraphicStruct* mesh = nullptr;
    VertexStruct* v = VertexNewEx();
    // The number of vertices added by earlier faces. Each face adds all its own nodes, so points
    // on a shared edge occur once per face.
    LONG base = 0;
    std::vector<uint64_t> border;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        const TopoDS_Face& face = TopoDS::Face(ex.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation)& t = BRep_Tool::Triangulation(face, location);
        if (t.IsNull() || t->NbTriangles() == 0) continue;
        if (!mesh) mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
        // The nodes are stored in the face's local frame; its location brings them to their place
        // in the shape.
        const gp_Trsf trsf = location.Transformation();
        for (int i = 1; i <= t->NbNodes(); ++i) {
            const gp_Pnt p = t->Node(i).Transformed(trsf);
            VertexSet(v, p.X(), p.Y(), p.Z());
            GraphicVertexAdd(mesh, v);
        }
        // The sides of the triangles inside the face are invisible: the body's wireframe is its edges.
        FaceBorderSides(face, t, location, border);
        auto onBorder = [&](int a, int b) {
            const uint64_t key = uint64_t(uint32_t(std::min(a, b))) << 32 | uint32_t(std::max(a, b));
            return std::binary_search(border.begin(), border.end(), key);
        };
        // Triangles follow the surface, not the face, so a reversed face has two corners swapped
        // to turn the winding. This happens before the sides are looked up, so each flag belongs
        // to the side as it is finally drawn.
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int i = 1; i <= t->NbTriangles(); ++i) {
            int n[3] = {0, 0, 0};
            t->Triangle(i).Get(n[0], n[1], n[2]);
            if (reversed) std::swap(n[1], n[2]);
            int corners[3];
            for (int k = 0; k < 3; ++k) {
                // Face nodes count from 1, graphic vertices from 0: after a first face of 10
                // nodes, node 1 of the second is index 10.
                const int index = base + n[k] - 1;
                // The sign tells whether the side from this corner to the next is visible. The
                // hidden form is shifted by one because 0 has no negative: index 0 becomes -1 and
                // index 4 becomes -5.
                corners[k] = onBorder(n[k], n[(k + 1) % 3]) ? index : -(index + 1);
            }
            FacetSet(SurfaceFacetAdd(mesh, nullptr), corners, 3);
        }
        // Moved on only after the facets are built, as their indices need the base of this face.
        // Skipped faces add no vertices and so leave it alone.
        base += t->NbNodes();
    }
    VertexDispose(&v);
    return mesh;
}

} // namespace hostmodeler
