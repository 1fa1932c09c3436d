// The coordinate-system matrix of a graphic.
#include "csmatobj.h"

#include "matobj.h"

#include <appapi.h>

#include <cstring>

namespace {

// The graphic's matrix or, without one, the identity (a temporary owned by the holder).
struct MatrixOrIdentity {
    // The temporary exists only when the graphic has no matrix; otherwise the holder points at the
    // graphic's live matrix, so callers must only read through it and not keep the pointer past
    // the holder.
    explicit MatrixOrIdentity(GraphicStruct* graphic) : own(GraphicGetMatrix(graphic) ? nullptr : MatrixSingle()) {
        matrix = own ? own : GraphicGetMatrix(graphic);
    }
    // Disposes the temporary only; a matrix that belongs to the graphic is left alone.
    ~MatrixOrIdentity() { MatrixDispose(&own); }
    // A copy would hold the same temporary, and both destructors would dispose it.
    MatrixOrIdentity(const MatrixOrIdentity&) = delete;
    MatrixOrIdentity& operator=(const MatrixOrIdentity&) = delete;
    MatrixStruct* own;
    MatrixStruct* matrix;
};

} // namespace

namespace gxauto {

void MarkAncestorExtentsDirty(GraphicStruct* graphic) {
    if (!graphic || !(GraphicRecFlags(graphic) & GRAPHIC_FLAG_EXTENTS)) return;
    // The no-parent flag is tested before the parent link is read, on the graphic itself and again
    // on each ancestor reached.
    for (GraphicStruct* g = graphic; !(GraphicRecFlags(g) & GRAPHIC_FLAG_NO_PARENT);) {
        GraphicStruct* parent = GraphicRecParent(g);
        // With graphic G inside A inside B, and the extents flag on G and B but not on A, A is
        // marked and the walk ends at B, leaving B and everything above it untouched.
        if (!parent || (GraphicRecFlags(parent) & GRAPHIC_FLAG_EXTENTS)) return;
        GraphicSetExtentsDirty(parent, 1);
        g = parent;
    }
}

} // namespace gxauto

GraphicStruct* CCsMatrixObject::GetGraphic() const {
    // The handle is asked of the owner on every call and not cached, so a missing owner, a failing
    // owner and a zero handle can all surface as a null graphic.
    LONG handle = 0;
    if (!m_owner || FAILED(m_owner->get__Handle(&handle))) return nullptr;
    return static_cast<GraphicStruct*>(I4ToHostHandle(handle));
}

HRESULT CCsMatrixObject::Check(GraphicStruct** graphic) {
    *graphic = GetGraphic();
    // A null graphic must be ruled out first, because the kind and space mode below are read from
    // it.
    if (!*graphic) return Err_Report_ObjectDeleted(gxauto::MatrixSource(), __LINE__, __FILE__);
    const BYTE kind = GraphicRecKind(*graphic);
    if (GraphicGetSpaceMode(*graphic) != 1 || kind == GRAPHIC_KIND_IMAGE || kind == GRAPHIC_KIND_HIDDEN ||
        kind == GRAPHIC_KIND_EED)
        return Err_Report_Unexpected(gxauto::MatrixSource(), __LINE__, __FILE__);
    return S_OK;
}

// Check runs first, so a deleted graphic is reported as deleted and not as unsupported.
HRESULT CCsMatrixObject::Unsupported() {
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = Check(&graphic);
    return FAILED(hr) ? hr : Err_Report_Unsupported(gxauto::MatrixSource(), __LINE__, __FILE__);
}

// Takes over `next` on success and failure alike; a caller must neither use nor dispose it
// afterwards.
HRESULT CCsMatrixObject::Apply(GraphicStruct* graphic, MatrixStruct* next, bool extents) {
    // Tested before the graphic is touched, so a rejected matrix leaves the graphic and its
    // ancestors as they were.
    if (!MatrixIsOrtho(next)) {
        MatrixDispose(&next);
        return Err_Report_MatrixIsNotOrthiogonal(gxauto::MatrixSource(), __LINE__, __FILE__);
    }
    // The previous matrix has to be copied before the set, since the change notification below
    // passes the old value along.
    MatrixStruct* old = MatrixCopyEx(GraphicGetMatrix(graphic));
    GraphicSetMatrix(graphic, next, 0);
    // Only SetArray asks for this; SetEntry and SetEntries pass false.
    if (extents) gxauto::MarkAncestorExtentsDirty(graphic);
    // A graphic without a drawing still gets the new matrix, just with no notification.
    if (DrawingStruct* drawing = GraphicGetDrawing(graphic)) {
        kvNotifyEngineStartNotifyRecord(drawing, nullptr, 0);
        kvNotifyEngineAddGraphicChangeNotify(drawing, graphic, nullptr, old, 0);
        kvNotifyEngineEndNotifyRecord(drawing);
    }
    // The old copy is kept until the notify record is closed, because the notification was handed
    // its pointer.
    MatrixDispose(&old);
    MatrixDispose(&next);
    return S_OK;
}

STDMETHODIMP CCsMatrixObject::GetEntry(LONG i, LONG j, DOUBLE* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    int index = 0;
    if (!gxauto::EntryIndex(i, j, &index)) return Err_Report_ArrayOutOfBounds(gxauto::MatrixSource(), __LINE__, __FILE__);
    // For a graphic without a matrix, diagonal entries read 1 and the others 0.
    const MatrixOrIdentity m(graphic);
    *pVal = MatrixGetData(m.matrix)[index];
    return S_OK;
}

STDMETHODIMP CCsMatrixObject::SetEntry(LONG i, LONG j, DOUBLE e) {
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    int index = 0;
    if (!gxauto::EntryIndex(i, j, &index)) return Err_Report_ArrayOutOfBounds(gxauto::MatrixSource(), __LINE__, __FILE__);
    // There is no matrix to copy and edit here; SetEntries and SetArray build a whole new one and
    // so do not need this test.
    if (!GraphicGetMatrix(graphic)) return Err_Report_Unsupported(gxauto::MatrixSource(), __LINE__, __FILE__);
    // The edit is made on a copy and must be orthonormal by itself: starting from the identity,
    // setting the first diagonal entry to 0 leaves a zero-length row, so a 90 degree rotation
    // cannot be built entry by entry and needs SetEntries or SetArray.
    MatrixStruct* next = MatrixCopyEx(GraphicGetMatrix(graphic));
    MatrixGetData(next)[index] = e;
    return Apply(graphic, next, false);
}

STDMETHODIMP CCsMatrixObject::GetEntries(DOUBLE* e00, DOUBLE* e01, DOUBLE* e02, DOUBLE* e03, DOUBLE* e10,
                                         DOUBLE* e11, DOUBLE* e12, DOUBLE* e13, DOUBLE* e20, DOUBLE* e21,
                                         DOUBLE* e22, DOUBLE* e23, DOUBLE* e30, DOUBLE* e31, DOUBLE* e32,
                                         DOUBLE* e33) {
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    // Row by row, four to a row: e10 takes values[4] and e32 takes values[14].
    DOUBLE* out[16] = {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33};
    // All sixteen pointers are tested before the first write, so a null one leaves every output
    // unwritten.
    for (DOUBLE* p : out)
        if (!p) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    const MatrixOrIdentity m(graphic);
    const double* values = MatrixGetData(m.matrix);
    for (int k = 0; k < 16; ++k)
        *out[k] = values[k];
    return S_OK;
}

STDMETHODIMP CCsMatrixObject::SetEntries(DOUBLE e00, DOUBLE e01, DOUBLE e02, DOUBLE e03, DOUBLE e10, DOUBLE e11,
                                         DOUBLE e12, DOUBLE e13, DOUBLE e20, DOUBLE e21, DOUBLE e22, DOUBLE e23,
                                         DOUBLE e30, DOUBLE e31, DOUBLE e32, DOUBLE e33) {
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    const double values[16] = {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33};
    MatrixStruct* next = MatrixNewEx();
    std::memcpy(MatrixGetData(next), values, sizeof values);
    return Apply(graphic, next, false);
}

STDMETHODIMP CCsMatrixObject::get__Handle(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    // The graphic's own matrix, not a copy; none reads as the identity wherever a matrix is read.
    *pVal = HostHandleToI4(GraphicGetMatrix(graphic));
    return S_OK;
}

STDMETHODIMP CCsMatrixObject::Duplicate(IMatrix** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* graphic = nullptr;
    const HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    // The owner cannot be null here, since Check reached the graphic through it.
    return m_owner->get_UCS(pVal);
}

STDMETHODIMP CCsMatrixObject::GetArray(VARIANT* ArrayEntries) {
    GraphicStruct* graphic = nullptr;
    // The graphic is checked before the argument, so a deleted graphic is reported even when the
    // argument is null too; GetEntry tests in the opposite order.
    const HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    if (!ArrayEntries) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    return gxauto::MatrixToVariant(GraphicGetMatrix(graphic), ArrayEntries);
}

STDMETHODIMP CCsMatrixObject::SetArray(VARIANT* ArrayEntries) {
    GraphicStruct* graphic = nullptr;
    HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    if (!ArrayEntries) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    MatrixStruct* next = MatrixNewEx();
    hr = gxauto::VariantToMatrix(next, ArrayEntries);
    // Apply has not taken the new matrix yet, so it is still disposed here.
    if (FAILED(hr)) {
        MatrixDispose(&next);
        return hr;
    }
    return Apply(graphic, next, true);
}

STDMETHODIMP CCsMatrixObject::IsEqual(IDispatch* pIDisp, ZEMO_BOOL* pVal) {
    GraphicStruct* graphic = nullptr;
    HRESULT hr = Check(&graphic);
    if (FAILED(hr)) return hr;
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    MatrixStruct* other = nullptr;
    hr = gxauto::MatrixFromDispatch(pIDisp, &other);
    // The result is left unwritten when no matrix can be had from the argument.
    if (FAILED(hr)) return hr;
    *pVal = MatrixEqual(GraphicGetMatrix(graphic), other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// This and the members below change nothing on the graphic and ignore their arguments; the caller
// gets either the failure from Check or the unsupported report.
STDMETHODIMP CCsMatrixObject::Identity() {
    return Unsupported();
}
STDMETHODIMP CCsMatrixObject::Invert() {
    return Unsupported();
}
STDMETHODIMP CCsMatrixObject::Rotate(DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    return Unsupported();
}
STDMETHODIMP CCsMatrixObject::Scale(DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    return Unsupported();
}
STDMETHODIMP CCsMatrixObject::Translate(DOUBLE, DOUBLE, DOUBLE, VARIANT*) {
    return Unsupported();
}
STDMETHODIMP CCsMatrixObject::Transpose() {
    return Unsupported();
}
STDMETHODIMP CCsMatrixObject::TranslateScaleAndRotateZ(DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE, DOUBLE,
                                                       VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    return Unsupported();
}
