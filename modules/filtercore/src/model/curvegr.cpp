/*
 * Turns a curve into a host graphic of the curve class or, when it has a width or is a Bezier,
 * into a polyline of sampled points. CreateGraphic makes that choice; the polyline path goes
 * through AppendToPolyline, which drops z and hands the points to the sampler for the curve's
 * form. Each sampler leaves out the end of a span, since the next span starts there, and adds one
 * last point after the loop. The class path describes the curve by properties and vertices, and
 * asks the class to compute it when control points or knots are lacking.
 */
#include "model/curvegr.h"

#include "creation.h"
#include "dbutil/hostnumeric.h"
#include "geometry/holders.h"

#include <oleauto.h>

#include <cmath>
#include <vector>

IMPLEMENT_DYNAMIC(CCurve3D, CPolyLine3D)

CCurve3D::CCurve3D(WORD form, const CBrushedPropertyGr& properties, int closed)
    : CPolyLine3D(properties, closed), m_form(form) {}

CCurve3D::~CCurve3D() = default;

// Clone relies on this copy, so a new field must be added here or clones lose it. A source that is
// not a CCurve3D throws.
void CCurve3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CCurve3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignPolyline(*other);
    m_form = other->m_form;
    m_order = other->m_order;
    m_rational = other->m_rational;
    m_knots.Copy(other->m_knots);
    m_weights.Copy(other->m_weights);
    m_fitPoints.Copy(other->m_fitPoints);
}

CCommonGr* CCurve3D::CreateDefault() const {
    return new CCurve3D(0, CBrushedPropertyGr());
}

// ---- outlines -------------------------------------------------------------------------------------

namespace {

// Samples of one span of a curve.
constexpr int kSamplesPerSpan = 20;
// With 20 samples, t runs from 0 to 0.95 in steps of 0.05.
constexpr double kSampleStep = 1.0 / kSamplesPerSpan;
// The request that has the curve class compute a curve from its points.
constexpr int kRequestFitCurve = 130;
// Forms of a curve.
constexpr WORD kFormBSpline = 0;
constexpr WORD kFormSmooth = 1;
constexpr WORD kFormBezier = 5;

// A point in XY.
struct P2 {
    double x = 0.0, y = 0.0;
    P2() = default;
    P2(double px, double py) : x(px), y(py) {}
    explicit P2(const CVertex& v) : x(v.GetX()), y(v.GetY()) {}
    P2 operator+(P2 o) const { return {x + o.x, y + o.y}; }
    P2 operator-(P2 o) const { return {x - o.x, y - o.y}; }
    P2 operator*(double f) const { return {x * f, y * f}; }
    double Length() const { return std::hypot(x, y); }
    // The unit vector along this one; a vector of no length stays 0.
    P2 Unit() const {
        const double l = Length();
        return l > 0.0 ? P2{x / l, y / l} : P2{};
    }
};

void Append(CPolyLine3D& polyline, P2 p) {
    polyline.AddVertex(CVertex3D(p.x, p.y, 0.0));
}

// The uniform cubic B-spline segment of four points at t.
P2 BSpline(const P2 p[4], double t) {
    // At t = 0 the sum is (p0 + 4 p1 + p2) / 6 and at t = 1 it is (p1 + 4 p2 + p3) / 6, the start
    // of the next span, so spans join without a gap.
    const P2 a = (p[0] + p[1] * 4.0 + p[2]) * (1.0 / 6.0);
    const P2 b = (p[2] - p[0]) * 0.5;
    const P2 c = (p[0] - p[1] * 2.0 + p[2]) * 0.5;
    const P2 d = (p[3] - p[0] + (p[1] - p[2]) * 3.0) * (1.0 / 6.0);
    return a + b * t + c * (t * t) + d * (t * t * t);
}

P2 Bezier(P2 a, P2 h1, P2 h2, P2 b, double t) {
    const double u = 1.0 - t;
    return a * (u * u * u) + h1 * (3 * u * u * t) + h2 * (3 * u * t * t) + b * (t * t * t);
}

// h reflected across the perpendicular bisector of the segment from `from` to `to`.
P2 ReflectAcrossBisector(P2 h, P2 from, P2 to) {
    // u points from `to` back to `from`, and e is how far h lies along it. For from (0, 0), to (3,
    // 0) and h (2, 1), g is 3 and e is 1, so h moves by 1 to (1, 1).
    const P2 u = (from - to).Unit();
    const double g = (from - to).Length();
    const P2 d = h - to;
    const double e = d.x * u.x + d.y * u.y;
    return h + u * (g - 2 * e);
}

// Needs two points or more, because the made-up neighbours at both ends read pts[1] and pts[n -
// 2].
void AppendBSpline(const std::vector<P2>& pts, bool closed, CPolyLine3D& polyline) {
    const int n = static_cast<int>(pts.size());
    auto at = [&](int i) -> P2 {
        // An open curve gets the neighbour 2 p0 - p1, which makes the first sample (2 p0 - p1 + 4
        // p0 + p1) / 6 = p0. A closed one wraps round to n - 2, not n - 1, which counts on the
        // last point repeating the first.
        if (i < 0) return closed ? pts[static_cast<size_t>(n - 2)] : pts[0] * 2.0 - pts[1];
        if (i >= n)
            return closed ? pts[1] : pts[static_cast<size_t>(n - 1)] * 2.0 - pts[static_cast<size_t>(n - 2)];
        return pts[static_cast<size_t>(i)];
    };
    // Four points give j = -1, 0 and 1: three spans, one for each pair of neighbouring points.
    for (int j = -1; j <= n - 3; ++j) {
        const P2 span[4] = {at(j), at(j + 1), at(j + 2), at(j + 3)};
        if ((span[2] - span[1]).Length() <= kNearZero) continue;
        for (int k = 0; k < kSamplesPerSpan; ++k)
            Append(polyline, BSpline(span, k * kSampleStep));
    }
    Append(polyline, closed ? pts.front() : pts.back());
}

// Draws one cubic Bezier per segment, with handles a third of the segment's length. The direction
// at b follows the line from a to the point after b, and aim carries it into the next segment so
// that the tangent runs on.
void AppendSmooth(const std::vector<P2>& pts, bool closed, CPolyLine3D& polyline) {
    const int n = static_cast<int>(pts.size());
    P2 next = pts[1];
    P2 aim;           // where the segment before pointed its end
    P2 closingHandle; // the handle the closing segment of a closed curve aims at
    for (int i = 1; i < n; ++i) {
        const P2 a = pts[static_cast<size_t>(i - 1)], b = pts[static_cast<size_t>(i)];
        const double g = (b - a).Length();
        // Equal neighbours have no direction; with g and d both 0 the test below would pass and
        // divide by zero.
        if (g <= kNearZero) continue;
        if (i + 1 < n)
            next = pts[static_cast<size_t>(i + 1)];
        else if (closed)
            next = pts[0];
        else
            next = b;
        const P2 through = next - a;
        const double d = (next - b).Length() > 0.0 ? through.Length() : 0.0;
        P2 h1, h2, newAim;
        if (d >= 1e-10 * g) {
            // For a (0, 0), b (3, 0) and next (3, 4), g is 3 and d is 5, so h2 is (2.4, -0.8), one
            // unit from b, and newAim is (6, 4).
            h2 = b - through * (g / (3 * d));
            newAim = b + through;
        } else {
            // No usable direction: the path turns back to a, or b has no different successor. The
            // handle then stands at right angles to the segment; a (0, 0) and b (3, 0) give h2 (3,
            // -1) and newAim (3, 1).
            const P2 r{-(a - b).y, (a - b).x};
            h2 = b + r * (1.0 / 3.0);
            newAim = b - r * (1.0 / 3.0);
        }
        if (i == 1) {
            // The first segment has no incoming direction, so it mirrors its end handle.
            h1 = ReflectAcrossBisector(h2, a, b);
            // This is h1 mirrored through the start, so the closing segment arrives in the
            // direction in which the first one leaves.
            if (closed) closingHandle = pts[0] * 2.0 - h1;
        } else {
            h1 = a + (aim - a).Unit() * (g / 3);
            // The last segment has no point to look ahead to: an open curve mirrors its start
            // handle, a closed one heads for closingHandle.
            if (i == n - 1 && n > 2)
                h2 = closed ? b + (closingHandle - b).Unit() * (g / 3) : ReflectAcrossBisector(h1, b, a);
        }
        aim = newAim;
        for (int k = 0; k < kSamplesPerSpan; ++k)
            Append(polyline, Bezier(a, h1, h2, b, k * kSampleStep));
    }
    Append(polyline, closed ? pts.front() : pts.back());
}

void AppendBezier(const std::vector<P2>& pts, CPolyLine3D& polyline) {
    const P2 p0 = pts[0], p1 = pts[1], p2 = pts[2], p3 = pts[3];
    // Powers of t for the cubic Bezier; at t = 1, a + b + c + p0 comes to p3.
    const P2 a = p3 - (p2 - p1) * 3.0 - p0;
    const P2 b = (p0 - p1 * 2.0 + p2) * 3.0;
    const P2 c = (p1 - p0) * 3.0;
    for (int k = 0; k < kSamplesPerSpan; ++k) {
        const double t = k * kSampleStep;
        Append(polyline, a * (t * t * t) + b * (t * t) + c * t + p0);
    }
    Append(polyline, pts.back());
}

// A VT_ARRAY | VT_R8 VARIANT holding an array of VT_R8 VARIANTs: the shape the curve class reads its
// weights and knots in.
class CValueArray {
public:
    explicit CValueArray(const CArray<double, double>& values) {
        VariantInit(&m_value);
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.GetSize()));
        if (!array) AfxThrowMemoryException();
        for (LONG i = 0; i < static_cast<LONG>(values.GetSize()); ++i) {
            VARIANT element;
            VariantInit(&element);
            element.vt = VT_R8;
            element.dblVal = values.GetAt(i);
            // The array stores its own copy of the element, so a local will do.
            SafeArrayPutElement(array, &i, &element);
        }
        m_value.vt = VT_ARRAY | VT_R8;
        m_value.parray = array;
    }
    // The array belongs to this object, so a pointer from Get must not outlive it; copying is
    // deleted because two owners would destroy it twice.
    ~CValueArray() { SafeArrayDestroy(m_value.parray); }
    CValueArray(const CValueArray&) = delete;
    CValueArray& operator=(const CValueArray&) = delete;

    const VARIANT* Get() const { return &m_value; }

private:
    VARIANT m_value;
};

} // namespace

void CCurve3D::AppendToPolyline(CPolyLine3D& polyline, int) {
    const int n = GetVertexCount();
    std::vector<P2> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        pts.emplace_back(static_cast<const CPolyLine3D&>(*this).GetVertex(i));
    const bool closed = IsClosed() != 0;
    const bool enough = (m_form == kFormBSpline && n >= 1) || (m_form == kFormSmooth && n >= 3) ||
                        (m_form == kFormBezier && n >= 4);
    // With too few points for its form, the curve falls back to the points themselves. A form
    // other than these three adds nothing.
    if (!enough && (m_form == kFormBSpline || m_form == kFormSmooth || m_form == kFormBezier)) {
        for (const P2& p : pts)
            Append(polyline, p);
    } else if (m_form == kFormBSpline) {
        if (n == 1)
            Append(polyline, pts[0]);
        else
            AppendBSpline(pts, closed, polyline);
    } else if (m_form == kFormSmooth) {
        AppendSmooth(pts, closed, polyline);
    } else if (m_form == kFormBezier) {
        AppendBezier(pts, polyline);
    }
    polyline.SetClosed(IsClosed(), 0);
}

GraphicStruct* CCurve3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    const bool outline = m_properties.HasWidth() || m_form == kFormBezier;
    MakePlanar();
    if (outline) {
        // The polyline takes the same properties and closed state, so width and matrix come along
        // with the samples.
        CPolyLine3D polyline(m_properties, IsClosed());
        AppendToPolyline(polyline, 1);
        return polyline.CreateGraphic(app, parent, drawing);
    }
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    // Throws for an unknown class while the parent is still untouched.
    const LONG id = creategr::RegenId(app, "KVW30CURVE");
    GraphicSetRegenMethod(graphic, id);
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    const int controlPoints = GetVertexCount();
    const auto form = static_cast<SHORT>(m_form);
    // The class takes the degree, one less than the order: order 4 gives 3.
    const auto degree = static_cast<ULONG>(m_order - 1);
    // Without control points the count is that of the fit points, which are added as vertices
    // further down.
    const LONG points = controlPoints ? controlPoints : GetFitPointCount();
    const LONG knots = GetKnotCount();
    creategr::SetProperty(app, id, graphic, base + 3, VT_I2, &form);
    creategr::SetProperty(app, id, graphic, base + 6, VT_UI4, &degree);
    creategr::SetProperty(app, id, graphic, base + 9, VT_I4, &points);
    creategr::SetProperty(app, id, graphic, base + 10, VT_I4, &knots);
    GraphicAdd(parent, graphic);
    AddVerticesTo(graphic, drawing);
    if (IsClosed() && m_rational) {
        const BYTE periodic = 2;
        creategr::SetProperty(app, id, graphic, base + 8, VT_UI1, &periodic);
    }
    if (GetWeightCount() > 0) {
        const auto rational = static_cast<BYTE>(m_rational);
        creategr::SetProperty(app, id, graphic, base + 7, VT_UI1, &rational);
        CValueArray weights(m_weights);
        creategr::SetProperty(app, id, graphic, base + 11, VT_VARIANT, weights.Get());
    }
    if (knots > 0) {
        CValueArray values(m_knots);
        creategr::SetProperty(app, id, graphic, base + 12, VT_VARIANT, values.Get());
    }
    // Either there are only fit points, or a B-spline has control points but no knots; both leave
    // the curve to be computed. Fit points must be on the graphic before it is copied.
    if (controlPoints == 0 || (knots == 0 && m_form == kFormBSpline)) {
        if (controlPoints == 0) {
            creategr::CVertexAdder adder(graphic);
            for (int i = 0; i < GetFitPointCount(); ++i) {
                const CVertex& p = GetFitPoint(i);
                adder.Add(p.GetX(), p.GetY(), p.GetZ(),
                          static_cast<WORD>(VERTEX_FLAG_DRAWN | (p.GetFlag2() ? VERTEX_FLAG_SECOND : 0)));
            }
        }
        // The class computes the curve from its points; the copy is the class's to read.
        CHGraphic copy(GraphicCopyEx(graphic, nullptr, nullptr, 5));
        RegenMethodRequest(AppGetCurrentApp(), graphic, kRequestFitCurve, copy.GetGraphic());
    }
    creategr::ApplyTransform(graphic, parent, m_properties.GetMatrix());
    return creategr::Added(graphic);
}
