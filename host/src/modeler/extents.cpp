// Boxes from exact geometry: a solid graphic's body, and a B-spline curve graphic's curve (which lies
// inside the box of its control points but seldom fills it).
#include "modelerhost.h"
#include "occtmodel.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Grows extents by a box that holds something, without the margin the kernel leaves around what it
// measured; false for a void or unbounded box.
bool AddBox(Bnd_Box box, ExtentsStruct* extents) {
    if (box.IsVoid() || box.IsOpen()) return false;
    box.SetGap(0.0);
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    box.Get(x1, y1, z1, x2, y2, z2);
    for (double c : {x1, y1, z1, x2, y2, z2})
        if (!std::isfinite(c)) return false;
    ExtentsAddPoint(extents, x1, y1, z1);
    ExtentsAddPoint(extents, x2, y2, z2);
    return true;
}

// Whether the kernel's quick box of a shape holds it whole: every face a plane, a quadric, a torus or
// a Bezier or B-spline surface (bounded exactly or by its poles), every edge a line, a conic or a
// Bezier or B-spline curve.
bool PolesOrExact(const TopoDS_Shape& shape) {
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next())
        switch (BRepAdaptor_Surface(TopoDS::Face(ex.Current()), Standard_False).GetType()) {
        case GeomAbs_Plane:
        case GeomAbs_Cylinder:
        case GeomAbs_Cone:
        case GeomAbs_Sphere:
        case GeomAbs_Torus:
        case GeomAbs_BezierSurface:
        case GeomAbs_BSplineSurface:
            break;
        default:
            return false;
        }
    for (TopExp_Explorer ex(shape, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
        if (!BRep_Tool::IsGeometric(edge)) continue;
        switch (BRepAdaptor_Curve(edge).GetType()) {
        case GeomAbs_Line:
        case GeomAbs_Circle:
        case GeomAbs_Ellipse:
        case GeomAbs_Hyperbola:
        case GeomAbs_Parabola:
        case GeomAbs_BezierCurve:
        case GeomAbs_BSplineCurve:
            break;
        default:
            return false;
        }
    }
    return true;
}

// A matrix that keeps the last column (0, 0, 0, 1): it maps a B-spline's control points to those of
// the mapped curve.
bool IsAffine(const MatrixStruct* m) {
    return !m || (MatrixGetElement(m, 0, 3) == 0.0 && MatrixGetElement(m, 1, 3) == 0.0 &&
                  MatrixGetElement(m, 2, 3) == 0.0 && MatrixGetElement(m, 3, 3) == 1.0);
}

// The numbers of an array property (a VT_R8 array, or one of VARIANTs that convert to VT_R8).
bool NumberArray(AppStruct* app, LONG id, GraphicStruct* g, LONG prop, std::vector<double>& out) {
    out.clear();
    VARIANT v;
    VariantInit(&v);
    if (!RegenMethodGetPropertyEx(app, id, g, prop, 0, VT_VARIANT, &v)) return false;
    VARTYPE element = VT_EMPTY;
    LONG lo = 0, hi = -1;
    const bool ok = (v.vt & VT_ARRAY) && v.parray && SUCCEEDED(SafeArrayGetVartype(v.parray, &element)) &&
                    SUCCEEDED(SafeArrayGetLBound(v.parray, 1, &lo)) &&
                    SUCCEEDED(SafeArrayGetUBound(v.parray, 1, &hi)) &&
                    (element == VT_R8 || element == VT_VARIANT);
    for (LONG i = lo; ok && i <= hi; ++i) {
        double d = 0.0;
        if (element == VT_R8) {
            SafeArrayGetElement(v.parray, &i, &d);
        } else {
            VARIANT item, number;
            VariantInit(&item);
            VariantInit(&number);
            SafeArrayGetElement(v.parray, &i, &item);
            const bool converted = SUCCEEDED(VariantChangeType(&number, &item, 0, VT_R8));
            d = converted ? number.dblVal : std::nan("");
            VariantClear(&item);
            VariantClear(&number);
        }
        out.push_back(d);
    }
    VariantClear(&v);
    return ok;
}

// The curve of a "KVW30CURVE" graphic of the B-spline form (0): its vertices are the control points,
// carried through `matrix`; null when it is another graphic or the modeller refuses its degree, knots
// or weights.
Handle(Geom_BSplineCurve) CurveOf(GraphicStruct* g, const MatrixStruct* matrix) {
    AppStruct* app = GraphicGetApp(g);
    const LONG id = GraphicRecRegenID(g);
    if (!app || id == 0 || id != RegenMethodFromName(app, "KVW30CURVE")) return nullptr;
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    SHORT form = -1;
    ULONG degree = 0;
    BYTE rational = 0;
    if (!RegenMethodGetPropertyEx(app, id, g, base + 3, 0, VT_I2, &form) || form != 0) return nullptr;
    if (!RegenMethodGetPropertyEx(app, id, g, base + 6, 0, VT_UI4, &degree)) return nullptr;
    RegenMethodGetPropertyEx(app, id, g, base + 7, 0, VT_UI1, &rational);
    int count = static_cast<int>(GraphicVertexCount(g));
    std::vector<double> flat, weights;
    if (!NumberArray(app, id, g, base + 12, flat)) return nullptr;
    // A closed curve whose last point repeats its first was closed by the host: the repeat is no control
    // point of its own, unless the knots count it.
    if ((GraphicRecClosed(g) & GRAPHIC_CLOSED) && count >= 2 &&
        flat.size() == static_cast<size_t>(count) + degree) {
        const VertexStruct* first = GraphicVertexAt(g, 0);
        const VertexStruct* last = GraphicVertexAt(g, count - 1);
        if (first && last && VertexGetX(first) == VertexGetX(last) && VertexGetY(first) == VertexGetY(last) &&
            VertexGetZ(first) == VertexGetZ(last))
            --count;
    }
    hostmodeler::SplitKnots split;
    if (!hostmodeler::SplitFlatKnots(flat.data(), static_cast<int>(flat.size()), count,
                                     static_cast<int>(degree), split))
        return nullptr;
    const bool weighted = rational != 0 && NumberArray(app, id, g, base + 11, weights);
    if (weighted &&
        (weights.size() != static_cast<size_t>(count) || !hostmodeler::WeightsOk(weights.data(), count)))
        return nullptr;

    TColgp_Array1OfPnt poles(1, count);
    VertexStruct* p = VertexNewEx();
    for (int i = 0; i < count; ++i) {
        VertexSetFrom(p, GraphicVertexAt(g, i));
        if (matrix) VertexTransform(p, matrix);
        const gp_Pnt pole(VertexGetX(p), VertexGetY(p), VertexGetZ(p));
        if (!std::isfinite(pole.X()) || !std::isfinite(pole.Y()) || !std::isfinite(pole.Z())) {
            VertexDispose(&p);
            return nullptr;
        }
        poles.SetValue(i + 1, pole);
    }
    VertexDispose(&p);
    TColStd_Array1OfReal knots(1, static_cast<int>(split.knots.size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(split.mults.size()));
    for (size_t i = 0; i < split.knots.size(); ++i) {
        knots.SetValue(static_cast<int>(i) + 1, split.knots[i]);
        mults.SetValue(static_cast<int>(i) + 1, split.mults[i]);
    }
    if (!weighted) return new Geom_BSplineCurve(poles, knots, mults, static_cast<int>(degree));
    TColStd_Array1OfReal w(1, count);
    for (int i = 0; i < count; ++i)
        w.SetValue(i + 1, weights[static_cast<size_t>(i)]);
    return new Geom_BSplineCurve(poles, w, knots, mults, static_cast<int>(degree));
}

} // namespace

namespace hostmodeler::kernel {

bool CurvePoints(GraphicStruct* graphic, const MatrixStruct* frame, double tolerance, int most,
                 std::vector<double>& xyz) {
    xyz.clear();
    if (!graphic || !IsAffine(frame) || most < 2) return false;
    return Guard(
        [&] {
            const Handle(Geom_BSplineCurve) curve = CurveOf(graphic, frame);
            if (curve.IsNull()) return false;
            const GeomAdaptor_Curve adaptor(curve);
            // The chords of a tolerance t number about sqrt(length / t): a tolerance below what `most`
            // chords reach along the control polygon is raised to it.
            double polygon = 0.0;
            for (int i = 2; i <= curve->NbPoles(); ++i)
                polygon += curve->Pole(i - 1).Distance(curve->Pole(i));
            const double least = 8.0 * polygon / (double(most) * double(most));
            const double deflection = std::max(tolerance, least);
            if (!std::isfinite(deflection) || !(deflection > 0.0)) return false;
            GCPnts_QuasiUniformDeflection points(adaptor, deflection);
            if (points.IsDone() && points.NbPoints() >= 2 && points.NbPoints() <= most) {
                for (int i = 1; i <= points.NbPoints(); ++i) {
                    const gp_Pnt p = points.Value(i);
                    xyz.insert(xyz.end(), {p.X(), p.Y(), p.Z()});
                }
                return true;
            }
            // Too many: `most` points evenly along the parameter.
            const double first = adaptor.FirstParameter(), last = adaptor.LastParameter();
            for (int i = 0; i < most; ++i) {
                const gp_Pnt p = adaptor.Value(first + (last - first) * i / (most - 1));
                xyz.insert(xyz.end(), {p.X(), p.Y(), p.Z()});
            }
            return true;
        },
        false);
}

} // namespace hostmodeler::kernel

namespace {

// Grows extents by the box `measure` gives (shape, box) of the body of a solid graphic carried
// through `matrix`: 1, or 0 without a body, for a matrix the modeller refuses or a box that holds
// nothing or is unbounded.
template <class Measure>
int AddMovedBodyBox(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix, Measure measure) {
    const ModelerBody* body = GraphicGetAcisProperty(graphic);
    if (!body || !extents) return 0;
    return hostmodeler::Guard(
        [&] {
            ModelerBody moved;
            moved.shape = body->shape;
            if (!hostmodeler::kernel::TransformBody(&moved, matrix)) return 0;
            Bnd_Box box;
            measure(moved.shape, box);
            return AddBox(box, extents) ? 1 : 0;
        },
        0);
}

} // namespace

namespace hostmodeler::kernel {

int AddBodyExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    // The geometry itself, not a tessellation the shape may carry, nor its tolerances.
    return AddMovedBodyBox(graphic, extents, matrix, [](const TopoDS_Shape& shape, Bnd_Box& box) {
        BRepBndLib::AddOptimal(shape, box, Standard_False, Standard_False);
    });
}

int AddBodyBounds(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    return AddMovedBodyBox(graphic, extents, matrix, [](const TopoDS_Shape& shape, Bnd_Box& box) {
        // The kernel's quick box (poles, exact boxes of elementary geometry, with the tolerances as
        // its gap), not the tessellation's, which a curved face may bulge past.
        Bnd_Box quick;
        BRepBndLib::Add(shape, quick, Standard_False);
        if (quick.IsVoid() || quick.IsOpen()) return;
        double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
        quick.Get(x1, y1, z1, x2, y2, z2);
        // Other geometry is bounded by points along it, which may fall short of it.
        const double grown = PolesOrExact(shape) ? 0.0 : 0.1 * std::max({x2 - x1, y2 - y1, z2 - z1});
        box.Update(x1 - grown, y1 - grown, z1 - grown, x2 + grown, y2 + grown, z2 + grown);
    });
}

int AddCurveExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    if (!graphic || !extents || !IsAffine(matrix)) return 0;
    return Guard(
        [&] {
            const Handle(Geom_BSplineCurve) curve = CurveOf(graphic, matrix);
            if (curve.IsNull()) return 0;
            Bnd_Box box;
            BndLib_Add3dCurve::AddOptimal(GeomAdaptor_Curve(curve), 0.0, box);
            return AddBox(box, extents) ? 1 : 0;
        },
        0);
}

} // namespace hostmodeler::kernel
