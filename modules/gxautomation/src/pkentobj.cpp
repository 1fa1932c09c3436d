// PickEntry: one graphic that a pick found.
#include "pkentobj.h"

#include "grfobj.h"
#include "pkresobj.h"
#include "vptobj.h"
#include "vrtobj.h"

#include <gxsupport.h>

#include <coredb/drawingdb.h>

namespace {

// Presents one pick hit to scripts. Init wraps the host's child graphic, top graphic and closest
// point in automation objects and keeps a reference to each, which the destructor releases. The
// getters hand out further references to them, while ClosestVertex builds a new, transformed
// vertex on each call. Application, Drawing and Parent are reached through the pick result, so
// they fail without one.
const GUID& kSource = CLSID_XDrawing;

// On success the caller owns a reference of its own, added by QueryInterface. An entry that lacks
// the object gives E_FAIL and a null result.
HRESULT Held(IUnknown* held, REFIID iid, void** out) {
    if (!out) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *out = nullptr;
    return held ? held->QueryInterface(iid, out) : E_FAIL;
}

// Zeroes the result when there is a place for it, and reports Unimplemented either way.
template <class T>
HRESULT NotHere(T* out) {
    if (out) *out = T{};
    return Err_Report_Unimplemented(kSource, __LINE__, __FILE__);
}

// Disposes the matrices on every road out.
struct Matrices {
    // Filled in order by get_ClosestVertex: the view's inverse, the graphic's inverse, their
    // product. Starting as null keeps the destructor from reading unset slots on an early return.
    MatrixStruct* m[3] = {};
    ~Matrices() {
        for (MatrixStruct*& each : m)
            MatrixDispose(&each);
    }
};

} // namespace

CPickEntryObject::~CPickEntryObject() {
    // Each slot is read as an IUnknown pointer, so a member added to this list must point to an
    // interface whose table starts with IUnknown's methods.
    for (IUnknown** held : {reinterpret_cast<IUnknown**>(&m_childGraphic), reinterpret_cast<IUnknown**>(&m_graphic),
                            reinterpret_cast<IUnknown**>(&m_vertex)}) {
        if (*held) (*held)->Release();
        *held = nullptr;
    }
}

// Each of the three host pointers may be null and is then skipped. When wrapping fails, child and
// closest are disposed here, but top is not. Objects already held at a failure stay held until the
// destructor.
HRESULT CPickEntryObject::Init(CPickResultObject* result, GraphicStruct* child, GraphicStruct* top,
                               VertexStruct* closest, double distance, CApplicationObject* application) {
    m_result = result;
    m_distance = distance;
    HRESULT hr = S_OK;
    if (child) {
        CGraphicObject* object = nullptr;
        hr = GraphicObjectFromHost(child, &object, TRUE, application, nullptr);
        if (SUCCEEDED(hr)) {
            m_childGraphic = object;
            // Pairs with the Release in the destructor.
            m_childGraphic->AddRef();
        } else {
            GraphicDispose(&child);
        }
    }
    if (SUCCEEDED(hr) && top) {
        CGraphicObject* object = nullptr;
        hr = GraphicObjectFromHost(top, &object, TRUE, application, nullptr);
        if (SUCCEEDED(hr)) {
            m_graphic = object;
            m_graphic->AddRef();
        }
    }
    // Entered even after an earlier failure, so that closest is then disposed and not left without
    // an owner.
    if (closest) {
        if (SUCCEEDED(hr)) hr = VertexObjectFromHost(closest, &m_vertex, TRUE, application);
        if (SUCCEEDED(hr))
            m_vertex->AddRef();
        else
            VertexDispose(&closest);
    }
    return hr;
}

STDMETHODIMP CPickEntryObject::get_Application(IApplication** pVal) {
    if (pVal) *pVal = nullptr;
    if (!m_result) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    return m_result->get_Application(pVal);
}

STDMETHODIMP CPickEntryObject::get_ClosestChildGraphic(IGraphic** pVal) {
    return Held(m_childGraphic, IID_IGraphic, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CPickEntryObject::get_ClosestFace(IGraphic** pVal) {
    return NotHere(pVal);
}

// The closest point in the coordinates of the entry's Graphic: back through the view's matrix, then
// through the graphic's own.
STDMETHODIMP CPickEntryObject::get_ClosestVertex(IVertex** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // The view supplies the matrix to undo, so an entry without result, view or viewport cannot
    // answer.
    CViewObject* view = m_result ? m_result->ViewObject() : nullptr;
    ViewportStruct* viewport = view ? view->HostViewport() : nullptr;
    if (!viewport) return E_FAIL;
    VertexStruct* vertex = nullptr;
    GraphicStruct* graphic = nullptr;
    if (!m_vertex || FAILED(VertexFromDispatch(m_vertex, &vertex)) || !vertex) return E_FAIL;
    if (!m_graphic || FAILED(GraphicFromDispatch(m_graphic, &graphic)) || !graphic) return E_FAIL;
    Matrices m;
    m.m[0] = MatrixOrthoInvertEx(ViewportGetMatrix(viewport));
    m.m[1] = MatrixOrthoInvertEx(GraphicGetMatrix(graphic));
    // The order matters. If the graphic shifts by 10 and the view doubles, 3 is seen as 26;
    // undoing the view first gives 13, then 3. Undoing the shift first would give 8.
    m.m[2] = MatrixMatrixMultiplyEx(m.m[1], m.m[0]);
    // Works on a copy, so the kept vertex stays as it was for get_ClosestSegmentVertex.
    VertexStruct* v = VertexCopy(vertex, m.m[2]);
    if (!v) return E_OUTOFMEMORY;
    const HRESULT hr = VertexObjectFromHost(v, pVal, TRUE, GetApplicationObject(TRUE));
    if (FAILED(hr)) {
        // No object took the copy over, so it is disposed here.
        VertexDispose(&v);
        return hr;
    }
    (*pVal)->AddRef();
    return S_OK;
}

STDMETHODIMP CPickEntryObject::get_ClosestSegmentVertex(IVertex** pVal) {
    // The point as Init received it, without the conversion done in get_ClosestVertex.
    return Held(m_vertex, IID_IVertex, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CPickEntryObject::get_Depth(DOUBLE* pVal) {
    return NotHere(pVal);
}

STDMETHODIMP CPickEntryObject::get_Distance(DOUBLE* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = m_distance;
    return S_OK;
}

STDMETHODIMP CPickEntryObject::get_Drawing(IDrawing** pVal) {
    if (pVal) *pVal = nullptr;
    // The entry keeps no Drawing itself; it asks the view of its result.
    CViewObject* view = m_result ? m_result->ViewObject() : nullptr;
    if (!view) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    return view->get_Drawing(pVal);
}

STDMETHODIMP CPickEntryObject::get_Graphic(IGraphic** pVal) {
    return Held(m_graphic, IID_IGraphic, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CPickEntryObject::get_Index(LONG* pVal) {
    return NotHere(pVal);
}

STDMETHODIMP CPickEntryObject::get_OtherSegmentVertex(IVertex** pVal) {
    return NotHere(pVal);
}

STDMETHODIMP CPickEntryObject::get_Parent(IDispatch** pVal) {
    if (pVal) *pVal = nullptr;
    if (!m_result) return E_FAIL;
    return m_result->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CPickEntryObject::get_RayPoint(IVertex** pVal) {
    return NotHere(pVal);
}
