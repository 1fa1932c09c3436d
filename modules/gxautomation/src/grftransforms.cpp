// The Graphic object's transforms: scale, rotations and moves build a new Matrix, apply it and hand it
// out, so that a script can apply the same change elsewhere. Listeners are asked first (code 43) and
// may refuse; the change itself runs in one notify record.
#include "grfobj.h"

#include "grfshapes.h"
#include "matobj.h"

#include <appapi.h>
#include <coredb/vertices.h>

#include <cmath>

namespace {

// The VARIANT owns nothing beyond the number itself, so it needs no VariantClear and can be
// returned by value.
VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// A component of an optional VARIANT: kept as it was when missing or unconvertible.
void ReadComponent(VARIANT* value, double* component) {
    double read = 0.0;
    if (VarGetDouble(value, &read, FALSE)) *component = read;
}

} // namespace

// The point comes from the first source that has one: the arguments, the host's reference point,
// then the centre of the extents. A single given coordinate rules out the other two sources, and
// those left out count as 0: x = 5 alone gives (5, 0, 0), not the graphic's own y and z.
HRESULT CGraphicObject::GetReferencePointArgs(VARIANT* x, VARIANT* y, VARIANT* z, double point[3]) {
    point[0] = point[1] = point[2] = 0.0;
    if (!IsMissing(x) || !IsMissing(y) || !IsMissing(z)) {
        ReadComponent(x, &point[0]);
        ReadComponent(y, &point[1]);
        ReadComponent(z, &point[2]);
        return S_OK;
    }
    GraphicStruct* g = m_ref.GetGraphic();
    if (!g) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    // The host's reference point of the graphic (its own, else the host's choice, such as the first
    // vertex of a polyline).
    if (const VertexStruct* own = GraphicGetReferencePoint(g)) {
        point[0] = VertexGetX(own), point[1] = VertexGetY(own), point[2] = VertexGetZ(own);
        return S_OK;
    }
    // Last resort when the host names no point. The extents are allocated here, so both ways out
    // below must dispose of them.
    ExtentsStruct* extents = ExtentsNewEx();
    GraphicGetHotPointsExtents(g, extents, nullptr, 1, 0, 0);
    // Invalid extents have no centre to take, so this is an error and not a silent (0, 0, 0).
    if (!ExtentsValid(extents)) {
        ExtentsDispose(&extents);
        return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    // The midpoint on each axis: sides at 2 and 10 give 6.
    point[0] = (ExtentsGetX1(extents) + ExtentsGetX2(extents)) / 2;
    point[1] = (ExtentsGetY1(extents) + ExtentsGetY2(extents)) / 2;
    point[2] = (ExtentsGetZ1(extents) + ExtentsGetZ2(extents)) / 2;
    ExtentsDispose(&extents);
    return S_OK;
}

// Common path of Transform, where the script supplies the Matrix, and of TransformBy, where it was
// just built. It only gets the host matrix out of the COM object; the checks, the listeners and
// the change itself are in ApplyMatrix.
HRESULT CGraphicObject::ApplyMatrixObject(IMatrix* matrix) {
    if (!matrix) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    MatrixStruct* m = nullptr;
    const HRESULT hr = gxauto::MatrixFromDispatch(matrix, &m);
    if (FAILED(hr)) return hr;
    return ApplyMatrix(m);
}

// Asks the listeners synchronously and returns their answer. The flag starts as false, so a
// listener that leaves it alone lets the change through.
bool CGraphicObject::Vetoed(GraphicStruct* g, int code, const MatrixStruct* matrix) {
    VARIANT_BOOL veto = VARIANT_FALSE;
    CDbnfGraphicVariant drawing(GraphicGetDrawing(g));
    CDbnfGraphicVariant graphic(g);
    CDbnfMatrixVariant values(matrix);
    VARIANT vetoArg;
    VariantInit(&vetoArg);
    // By reference, so that a listener writes straight into the local veto, which is read after
    // the call returns.
    vetoArg.vt = VT_BYREF | VT_BOOL;
    vetoArg.pboolVal = &veto;
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, code, 1, 4, static_cast<VARIANT*>(&drawing),
                       static_cast<VARIANT*>(&graphic), static_cast<VARIANT*>(&values), &vetoArg);
    // Compared with VARIANT_FALSE because a listener may store 1 as well as VARIANT_TRUE, which is
    // -1; either one refuses.
    return veto != VARIANT_FALSE;
}

// The order matters: find the graphic, check the matrix, ask the listeners, and only then open the
// record and change anything. Each early return therefore leaves the graphic as it was.
HRESULT CGraphicObject::ApplyMatrix(MatrixStruct* matrix) {
    GraphicStruct* g = m_ref.GetLiveGraphic();
    if (!g) return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
    // A transform with a non-finite entry would leave coordinates no drawing can hold.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(MatrixGetElement(matrix, r, c)))
                return gxauto::Said(Err_Report_InvalidArg(gxauto::GraphicSource(), __LINE__, __FILE__),
                                    "The matrix holds no finite number in row " + std::to_string(r) +
                                        ", column " + std::to_string(c) + ".");
    // S_FALSE passes SUCCEEDED, so callers that need to tell a refusal from a finished change must
    // compare the value itself.
    if (Vetoed(g, NOTIFY_CODE_GRAPHIC_TRANSFORM, matrix)) return S_FALSE;
    DrawingStruct* d = m_ref.GetDrawing();
    // The record lives until the function returns, so it also spans the marking of the ancestors
    // below.
    CDbnfNotifyRecord record(d);
    // Announced before GraphicTransform runs, while the graphic still has its old coordinates.
    kvNotifyEngineAddGraphicChangeNotify(d, g, matrix, nullptr, 0);
    GraphicTransform(g, matrix, 0, 1, m_fixCS, 0);
    // The extents of the ancestors up to the first one that keeps its own (flag 0x0010); a root's
    // parent link is no link.
    if (GraphicRecFlags(g) & GRAPHIC_FLAG_EXTENTS) {
        // With the graphic in A, A in B and B in C, where only C has the flag, A and B are marked
        // and the walk stops at C without marking it.
        GraphicStruct* a = (GraphicRecFlags(g) & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(g);
        while (a && !(GraphicRecFlags(a) & GRAPHIC_FLAG_EXTENTS)) {
            GraphicSetExtentsDirty(a, 1);
            a = (GraphicRecFlags(a) & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(a);
        }
    }
    return S_OK;
}

// Shared body of the scale, rotate and move methods: set fills a new Matrix, which is then applied
// to this graphic and given to the caller. It expects BeginTransform to have set the out pointer
// to null, since a failure here does not write it.
template <class Set>
HRESULT CGraphicObject::TransformBy(IMatrix** out, Set set) {
    IMatrix* matrix = nullptr;
    HRESULT hr = gxauto::NewMatrixObject(nullptr, m_ref.App(), &matrix);
    if (FAILED(hr)) return hr;
    VARIANT concat = gxauto::vtMissing;
    hr = set(matrix, &concat);
    // A refusal of the listeners (S_FALSE) is no failure: the Matrix is handed out all the same.
    if (SUCCEEDED(hr)) hr = ApplyMatrixObject(matrix);
    // Until it is handed out, the Matrix is held only by this local pointer, so a failure has to
    // release it here.
    if (FAILED(hr)) {
        matrix->Release();
        return hr;
    }
    *out = matrix;
    // Returns hr and not S_OK, so that a refusal reaches the script as S_FALSE together with the
    // Matrix.
    return hr;
}

// Must run first in each method that hands out a Matrix: it clears the out pointer, so later
// failures leave null there, and it fails early when the graphic cannot be resolved. The graphic
// itself is not kept; ApplyMatrix looks it up again.
HRESULT CGraphicObject::BeginTransform(IMatrix** out) {
    if (!out) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    *out = nullptr;
    GraphicStruct* g = nullptr;
    return Resolve(&g);
}

STDMETHODIMP CGraphicObject::Scale(DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, VARIANT* XRef, VARIANT* YRef,
                                   VARIANT* ZRef, IMatrix** pVal) {
    if (const HRESULT begun = BeginTransform(pVal); FAILED(begun)) return begun;
    double c[3];
    HRESULT hr = gxauto::RefuseNonFinite(gxauto::GraphicSource(), GX_ARGS(XScale, YScale, ZScale));
    if (SUCCEEDED(hr)) hr = GetReferencePointArgs(XRef, YRef, ZRef, c);
    // A second check, because these coordinates come out of VARIANTs or the host and were not
    // covered by the one on the factors.
    if (SUCCEEDED(hr))
        hr = gxauto::RefuseNonFinite(gxauto::GraphicSource(), "XRef, YRef, ZRef", c[0], c[1], c[2]);
    if (FAILED(hr)) return hr;
    // The lambda captures by reference; that holds because TransformBy calls it before returning,
    // while c and the arguments still exist.
    return TransformBy(pVal, [&](IMatrix* m, VARIANT* concat) {
        VARIANT x = R8(c[0]), y = R8(c[1]), z = R8(c[2]);
        return m->Scale(XScale, YScale, ZScale, &x, &y, &z, concat);
    });
}

STDMETHODIMP CGraphicObject::RotateAxis(DOUBLE Angle, VARIANT* XAxis, VARIANT* YAxis, VARIANT* ZAxis, VARIANT* X,
                                        VARIANT* Y, VARIANT* Z, IMatrix** pVal) {
    if (const HRESULT begun = BeginTransform(pVal); FAILED(begun)) return begun;
    // The Z axis is the default, and components left out keep their default even when others are
    // given: XAxis = 1 alone makes the axis (1, 0, 1). For the X axis a script must pass ZAxis = 0
    // too.
    double axis[3] = {0.0, 0.0, 1.0};
    if (!IsMissing(XAxis) || !IsMissing(YAxis) || !IsMissing(ZAxis)) {
        ReadComponent(XAxis, &axis[0]);
        ReadComponent(YAxis, &axis[1]);
        ReadComponent(ZAxis, &axis[2]);
    }
    HRESULT hr = gxauto::RefuseNonFinite(gxauto::GraphicSource(), "Angle, XAxis, YAxis, ZAxis", Angle,
                                         axis[0], axis[1], axis[2]);
    if (FAILED(hr)) return hr;
    // A zero vector has no direction to turn about. ZAxis = 0 with the other two left out ends up
    // here.
    if (axis[0] == 0.0 && axis[1] == 0.0 && axis[2] == 0.0) return E_INVALIDARG;
    double c[3];
    hr = GetReferencePointArgs(X, Y, Z, c);
    if (SUCCEEDED(hr)) hr = gxauto::RefuseNonFinite(gxauto::GraphicSource(), "X, Y, Z", c[0], c[1], c[2]);
    if (FAILED(hr)) return hr;
    return TransformBy(pVal, [&](IMatrix* m, VARIANT* concat) {
        VARIANT x = R8(c[0]), y = R8(c[1]), z = R8(c[2]);
        return m->Rotate(axis[0], axis[1], axis[2], Angle, &x, &y, &z, concat);
    });
}

// Derives the rotation from two points seen from the reference point: the angle between their
// directions, about the axis perpendicular to both. Their distances from the reference point do
// not matter. Coordinates left out of either point count as 0.
STDMETHODIMP CGraphicObject::RotateAbsolute(VARIANT* XTo, VARIANT* YTo, VARIANT* ZTo, VARIANT* XFrom,
                                            VARIANT* YFrom, VARIANT* ZFrom, VARIANT* XRef, VARIANT* YRef,
                                            VARIANT* ZRef, IMatrix** pVal) {
    if (const HRESULT begun = BeginTransform(pVal); FAILED(begun)) return begun;
    double to[3] = {0, 0, 0}, from[3] = {0, 0, 0};
    ReadComponent(XTo, &to[0]);
    ReadComponent(YTo, &to[1]);
    ReadComponent(ZTo, &to[2]);
    ReadComponent(XFrom, &from[0]);
    ReadComponent(YFrom, &from[1]);
    ReadComponent(ZFrom, &from[2]);
    double c[3];
    const HRESULT hr = GetReferencePointArgs(XRef, YRef, ZRef, c);
    if (FAILED(hr)) return hr;
    double a[3], b[3];
    for (int i = 0; i < 3; ++i)
        a[i] = to[i] - c[i], b[i] = from[i] - c[i];
    // Squared lengths are enough for the zero test; the roots are taken only when scaling to unit
    // length. A point lying on the reference point has length 0 and gives no direction.
    const double la = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double lb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    if (la == 0.0 || lb == 0.0) return E_INVALIDARG;
    for (int i = 0; i < 3; ++i)
        a[i] /= std::sqrt(la), b[i] /= std::sqrt(lb);
    // For unit vectors the dot product is the cosine of the angle between them. With the reference
    // at the origin, (0, 2, 0) and (3, 0, 0) become (0, 1, 0) and (1, 0, 0), so the cosine is 0
    // and the angle a quarter turn.
    double cosine = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    if (cosine >= 1.0) return S_OK; // the directions agree already: nothing to turn
    // Rounding can push the product slightly below -1, where acos would return NaN.
    if (cosine <= -1.0) cosine = -1.0;
    const double angle = std::acos(cosine);
    // The cross product is perpendicular to both directions. It vanishes when they are exactly
    // opposite, as no single axis is then determined.
    const double axis[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (axis[0] == 0.0 && axis[1] == 0.0 && axis[2] == 0.0) return E_INVALIDARG; // opposite directions
    return TransformBy(pVal, [&](IMatrix* m, VARIANT* concat) {
        VARIANT x = R8(c[0]), y = R8(c[1]), z = R8(c[2]);
        return m->Rotate(axis[0], axis[1], axis[2], angle, &x, &y, &z, concat);
    });
}

// Moves the graphic so that its reference point lands on (X, Y, Z). The translation is the
// difference: a target X of 10 with the reference at 4 moves it by 6.
STDMETHODIMP CGraphicObject::MoveAbsolute(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                                          IMatrix** pVal) {
    if (const HRESULT begun = BeginTransform(pVal); FAILED(begun)) return begun;
    double r[3];
    HRESULT hr = gxauto::RefuseNonFinite(gxauto::GraphicSource(), GX_ARGS(X, Y, Z));
    if (SUCCEEDED(hr)) hr = GetReferencePointArgs(XRef, YRef, ZRef, r);
    if (SUCCEEDED(hr))
        hr = gxauto::RefuseNonFinite(gxauto::GraphicSource(), "XRef, YRef, ZRef", r[0], r[1], r[2]);
    if (FAILED(hr)) return hr;
    return TransformBy(pVal, [&](IMatrix* m, VARIANT* concat) {
        return m->Translate(X - r[0], Y - r[1], Z - r[2], concat);
    });
}

// The values are the offset itself, so no reference point is looked up.
STDMETHODIMP CGraphicObject::MoveRelative(DOUBLE X, DOUBLE Y, DOUBLE Z, IMatrix** pVal) {
    if (const HRESULT begun = BeginTransform(pVal); FAILED(begun)) return begun;
    if (const HRESULT refused = gxauto::RefuseNonFinite(gxauto::GraphicSource(), GX_ARGS(X, Y, Z));
        FAILED(refused))
        return refused;
    return TransformBy(pVal, [&](IMatrix* m, VARIANT* concat) { return m->Translate(X, Y, Z, concat); });
}

// Applies a Matrix the script already has, such as one handed out by another graphic's Scale.
// Nothing is returned but the status, so BeginTransform is not needed; ApplyMatrix finds the
// graphic, and a refusal comes back as S_FALSE.
STDMETHODIMP CGraphicObject::Transform(IMatrix* matrix) {
    if (!matrix) return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
    return ApplyMatrixObject(matrix);
}
