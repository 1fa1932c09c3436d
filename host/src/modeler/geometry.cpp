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
#include <Poly_Triangulation.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <atomic>
#include <type_traits>
#include <cmath>

namespace hostmodeler {

namespace {

std::atomic<long> g_live{0};

// The share of a shape's size its tessellation may stray from the surface, and the angle (radians)
// between neighbouring facets.
constexpr double kRelativeDeflection = 1e-3;
constexpr double kAngularDeflection = 0.2;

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
LiveObject::LiveObject(const LiveObject&) {
    ++g_live;
}
LiveObject::~LiveObject() {
    --g_live;
}

long LiveCount() {
    return g_live.load();
}

bool DegreeOk(int degree) {
    return degree >= 1 && degree <= Geom_BSplineSurface::MaxDegree();
}

bool WeightsOk(const double* weights, int count) {
    if (!weights) return false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(weights[i]) || !(weights[i] > 0.0)) return false;
    return true;
}

bool SplitFlatKnots(const double* flat, int knotCount, int count, int degree, SplitKnots& out) {
    out.knots.clear();
    out.mults.clear();
    if (!flat || !DegreeOk(degree) || count < degree + 1 || knotCount != count + degree + 1) return false;
    for (int i = 0; i < knotCount; ++i) {
        if (!std::isfinite(flat[i])) return false;
        if (i > 0 && flat[i] < flat[i - 1]) return false;
        if (i > 0 && flat[i] == flat[i - 1]) {
            ++out.mults.back();
        } else {
            out.knots.push_back(flat[i]);
            out.mults.push_back(1);
        }
    }
    const size_t n = out.knots.size();
    if (n < 2) return false;
    for (size_t i = 0; i < n; ++i) {
        const int limit = i == 0 || i + 1 == n ? degree + 1 : degree;
        if (out.mults[i] > limit) return false;
    }
    // The curve lives between the knots degree and count (0-based); that range must not be empty.
    return flat[degree] < flat[count];
}

Handle(Geom2d_BSplineCurve) MakeCurve2d(const ModelerBSplineCurve& c) {
    const int count = c.Count();
    if (c.dimension != 2 || count < 2 || c.points.size() != static_cast<size_t>(2 * count)) return nullptr;
    SplitKnots split;
    if (!SplitFlatKnots(c.knots.data(), static_cast<int>(c.knots.size()), count, c.degree, split))
        return nullptr;
    for (double p : c.points)
        if (!std::isfinite(p)) return nullptr;
    TColgp_Array1OfPnt2d poles(1, count);
    for (int i = 0; i < count; ++i)
        poles.SetValue(i + 1, gp_Pnt2d(c.points[2 * i], c.points[2 * i + 1]));
    const TColStd_Array1OfReal knots = RealArray(split.knots);
    const TColStd_Array1OfInteger mults = IntArray(split.mults);
    if (c.rational) {
        if (c.weights.size() != static_cast<size_t>(count) || !WeightsOk(c.weights.data(), count))
            return nullptr;
        return new Geom2d_BSplineCurve(poles, RealArray(c.weights), knots, mults, c.degree);
    }
    return new Geom2d_BSplineCurve(poles, knots, mults, c.degree);
}

namespace {

// The flat record of a B-spline curve in the plane or in space (a periodic one opened first).
template <class Spline>
void ReadSpline(const opencascade::handle<Spline>& source, ModelerBSplineCurve& out) {
    constexpr bool space = std::is_same_v<Spline, Geom_BSplineCurve>;
    opencascade::handle<Spline> curve = source;
    if (curve->IsPeriodic()) {
        curve = opencascade::handle<Spline>::DownCast(source->Copy());
        curve->SetNotPeriodic();
    }
    const int n = curve->NbPoles();
    const int dim = space ? 3 : 2;
    out.dimension = dim;
    out.degree = curve->Degree();
    out.rational = curve->IsRational() ? 1 : 0;
    out.points.resize(static_cast<size_t>(dim) * n);
    out.weights.resize(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const auto& p = curve->Pole(i);
        double* to = &out.points[static_cast<size_t>(dim) * (i - 1)];
        to[0] = p.X();
        to[1] = p.Y();
        if constexpr (space) to[2] = p.Z();
        out.weights[static_cast<size_t>(i - 1)] = curve->Weight(i);
    }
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
    if (s->IsUPeriodic() || s->IsVPeriodic()) {
        s = Handle(Geom_BSplineSurface)::DownCast(source->Copy());
        if (s->IsUPeriodic()) s->SetUNotPeriodic();
        if (s->IsVPeriodic()) s->SetVNotPeriodic();
    }
    const int a = s->NbUPoles(), b = s->NbVPoles();
    out.degreeU = s->UDegree();
    out.degreeV = s->VDegree();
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

int SurfaceKind(const Handle(Geom_Surface) & surface) {
    Handle(Geom_Surface) s = surface;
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
    if (s->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) || s->IsKind(STANDARD_TYPE(Geom_ConicalSurface)))
        return MODELER_SURFACE_CONE;
    if (s->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) || s->IsKind(STANDARD_TYPE(Geom_ToroidalSurface)))
        return MODELER_SURFACE_SPHERE;
    if (s->IsKind(STANDARD_TYPE(Geom_BSplineSurface))) return MODELER_SURFACE_SPLINE;
    return MODELER_SURFACE_OTHER;
}

GraphicStruct* TessellateShape(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return nullptr;
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (box.IsVoid()) return nullptr;
    const double size = std::sqrt(box.SquareExtent());
    BRepMesh_IncrementalMesh mesher(shape, std::fmax(size * kRelativeDeflection, 1e-7), Standard_False,
                                    kAngularDeflection, Standard_False);
    GraphicStruct* mesh = nullptr;
    VertexStruct* v = VertexNewEx();
    LONG base = 0;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        const TopoDS_Face& face = TopoDS::Face(ex.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation)& t = BRep_Tool::Triangulation(face, location);
        if (t.IsNull() || t->NbTriangles() == 0) continue;
        if (!mesh) mesh = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE, 0, 1);
        const gp_Trsf trsf = location.Transformation();
        for (int i = 1; i <= t->NbNodes(); ++i) {
            const gp_Pnt p = t->Node(i).Transformed(trsf);
            VertexSet(v, p.X(), p.Y(), p.Z());
            GraphicVertexAdd(mesh, v);
        }
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int i = 1; i <= t->NbTriangles(); ++i) {
            int n1 = 0, n2 = 0, n3 = 0;
            t->Triangle(i).Get(n1, n2, n3);
            if (reversed) std::swap(n2, n3);
            const int corners[3] = {base + n1 - 1, base + n2 - 1, base + n3 - 1};
            FacetSet(SurfaceFacetAdd(mesh, nullptr), corners, 3);
        }
        base += t->NbNodes();
    }
    VertexDispose(&v);
    return mesh;
}

} // namespace hostmodeler
