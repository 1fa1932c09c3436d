// The reference-point object: binding, coordinates that install a computed point, and the members a
// reference point does not support.
#include "rpntobj.h"

#include "application.h"
#include "dbapiex.h"
#include "gxobject.h"
#include "grfobj.h"
#include "grfshapes.h"
#include "vrtobj.h"

#include <gxsupport.h>

#include <cmath>

using gxauto::VertexSource;

namespace gxauto {

// The hot points are measured under the world matrix of the graphic's parent. A graphic flagged as
// having no parent passes null instead, and its parent field is not read.
int GraphicHotPointsExtents(GraphicStruct* graphic, ExtentsStruct* extents) {
    GraphicStruct* parent =
        (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(graphic);
    MatrixStruct* above = GetGraphicWorldMatrix(parent, nullptr);
    const int valid = GraphicGetHotPointsExtents(graphic, extents, above, 1);
    // The matrix belongs to this function, so it is disposed of whether or not the extents were
    // valid.
    MatrixDispose(&above);
    return valid;
}

// Takes the middle of the extents on each axis: X from 2 to 10 gives 6. The caller owns the
// returned vertex.
VertexStruct* ComputedReferencePoint(GraphicStruct* graphic) {
    ExtentsStruct* e = ExtentsNewEx();
    VertexStruct* point = nullptr;
    if (e && GraphicHotPointsExtents(graphic, e) && ExtentsValid(e)) {
        point = VertexNewEx((ExtentsGetX1(e) + ExtentsGetX2(e)) / 2, (ExtentsGetY1(e) + ExtentsGetY2(e)) / 2,
                            (ExtentsGetZ1(e) + ExtentsGetZ2(e)) / 2);
        // The extents are in world coordinates, but a reference point is kept in the graphic's
        // own, so the centre is taken back through the inverse matrix.
        MatrixStruct* inverse = GetGraphicInverseWorldMatrix(graphic, nullptr);
        VertexTransform(point, inverse);
        MatrixDispose(&inverse);
    }
    ExtentsDispose(&e);
    return point;
}

// A held point is shown in place; otherwise a computed one is handed to the new object, which then
// owns it. If nothing can be computed, the null goes on to Init, which makes a point at infinity.
HRESULT ReferencePointObject(CGraphicObject* graphic, bool world, IVertex** out) {
    if (!out) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *out = nullptr;
    GraphicStruct* g = graphic ? graphic->Ref().GetLiveGraphic() : nullptr;
    if (!g) return Err_Report_ObjectDeleted(VertexSource(), __LINE__, __FILE__);
    VertexStruct* held = GraphicGetOwnReferencePoint(g);
    VertexStruct* point = held ? held : ComputedReferencePoint(g);
    IVertex* object = nullptr;
    const HRESULT hr = RefPointObjectFromHost(point, &object, graphic, TRUE);
    if (FAILED(hr)) {
        // A held point belongs to the graphic and must survive the failure; only the computed one
        // is freed.
        if (point != held) VertexDispose(&point);
        return hr;
    }
    // This also applies to an object that already existed, so every client holding it sees the
    // coordinate system asked for last.
    if (auto* rp = dynamic_cast<CRefPointObject*>(object)) rp->SetWorld(world);
    // RefPointObjectFromHost returns the object uncounted, so the caller's reference is added
    // here.
    object->AddRef();
    *out = object;
    return S_OK;
}

void SetReferencePointWorld(GraphicStruct* graphic, bool world) {
    IWrapperNotifySink* sink = VertexGetWrapper(GraphicGetOwnReferencePoint(graphic));
    IUnknown* unknown = nullptr;
    if (!sink || FAILED(sink->GetUnknown(&unknown)) || !unknown) return;
    // The wrapper hands out its IVertex base as IUnknown, so the cast must go back through
    // IVertex. It adds no reference, hence no Release.
    if (auto* rp = dynamic_cast<CRefPointObject*>(static_cast<IVertex*>(unknown))) rp->SetWorld(world);
}

} // namespace gxauto

HRESULT RefPointObjectFromHost(VertexStruct* vertex, IVertex** out, CGraphicObject* owner, BOOL create) {
    if (!out) return Err_Report_InvalidPointer(VertexSource(), __LINE__, __FILE__);
    *out = nullptr;
    // A vertex that already has a wrapper keeps it, so clients share one object per point; owner
    // and create then play no part.
    if (IWrapperNotifySink* sink = vertex ? VertexGetWrapper(vertex) : nullptr) {
        IUnknown* unknown = nullptr;
        sink->GetUnknown(&unknown);
        *out = static_cast<IVertex*>(unknown);
        return S_OK;
    }
    if (!create) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    auto* object = new (std::nothrow) CGXObject<CRefPointObject>(owner ? owner->GetControllingUnknown() : nullptr);
    if (!object) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
    HRESULT hr = object->_AtlInitialConstruct();
    if (SUCCEEDED(hr)) hr = object->Init(vertex);
    if (FAILED(hr)) {
        // The new object has no reference yet. Taking one and releasing it lets it end by its
        // normal release path.
        object->InternalAddRef();
        static_cast<IVertex*>(object)->Release();
        return hr;
    }
    *out = object;
    return S_OK;
}

// ---- lifetime ---------------------------------------------------------------------------------------

HRESULT CRefPointObject::Init(VertexStruct* vertex) {
    if (!vertex) {
        // An object already bound may not be moved to a point at infinity this way, which would
        // lose track of its present vertex.
        if (m_vertex) return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
        vertex = VertexNewEx(HUGE_VAL, HUGE_VAL, HUGE_VAL);
        if (!vertex) return Err_Report_OutOfMemory(VertexSource(), __LINE__, __FILE__);
        SetObject(vertex);
        m_own = true;
        return S_OK;
    }
    SetObject(vertex);
    // Ownership follows from comparison: a vertex other than the one the graphic holds is this
    // object's to dispose of.
    m_own = GraphicGetOwnReferencePoint(GetOwnerGraphic()) != vertex;
    return S_OK;
}

CRefPointObject::~CRefPointObject() {
    // Saved before unbinding, so the disposal below does not depend on what is left in m_vertex.
    VertexStruct* vertex = m_vertex;
    SetObject(nullptr);
    // The graphic's point stays with the graphic.
    if (m_own && vertex) VertexDispose(&vertex);
}

STDMETHODIMP CRefPointObject::SetObject(void* record) {
    Rebind(record, this);
    return S_OK;
}

// No reference is added: whoever keeps the pointer must count it.
STDMETHODIMP CRefPointObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<IVertex*>(this);
    return S_OK;
}

GraphicStruct* CRefPointObject::GetOwnerGraphic() {
    GraphicStruct* g = nullptr;
    // The failure becomes a plain null, so the error information it left is cleared and cannot be
    // taken for that of the calling member.
    if (FAILED(OwnerGraphic(&g))) SetErrorInfo(0, nullptr);
    return g;
}

HRESULT CRefPointObject::OwnerGraphic(GraphicStruct** out) {
    *out = nullptr;
    IGraphic* graphic = nullptr;
    // The object's own map has no IGraphic, so the question goes to the owning Graphic object. A
    // refusal means there is no owner, which is not an error here.
    if (FAILED(static_cast<IVertex*>(this)->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic))))
        return S_OK;
    LONG handle = 0;
    const HRESULT hr = graphic->get__Handle(&handle);
    graphic->Release();
    if (FAILED(hr)) return hr;
    *out = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    return S_OK;
}

// ---- members ----------------------------------------------------------------------------------------

HRESULT CRefPointObject::Unsupported() {
    // A lost binding is reported ahead of the missing support.
    const HRESULT hr = Attached();
    return FAILED(hr) ? hr : Err_Report_Unsupported(VertexSource(), __LINE__, __FILE__);
}

HRESULT CRefPointObject::GetCoordinate(double* out, int axis) {
    return CoordinateOf(out, m_world && m_vertex && out ? GetOwnerGraphic() : nullptr, axis);
}

// All checks precede the write, so a refused value changes nothing. Example in the graphic's own
// coordinates: put_X(5) on a computed point (2, 3, 0) makes it (5, 3, 0) and installs it; a later
// put_Y finds m_own false and changes the graphic's point directly.
HRESULT CRefPointObject::PutCoordinate(double value, int axis) {
    HRESULT hr = Attached();
    if (FAILED(hr)) return hr;
    // The point of a graphic that is gone takes no change.
    GraphicStruct* g = nullptr;
    hr = OwnerGraphic(&g);
    if (FAILED(hr)) return hr;
    if (const HRESULT refused = gxauto::RefuseNonFiniteCoordinate(VertexSource(), axis, value);
        FAILED(refused))
        return refused;
    gxauto::WriteVertexCoordinate(m_vertex, m_world ? g : nullptr, axis, value);
    if (m_own && g) {
        // The point becomes the graphic's: the graphic takes a copy, this object lets its own go
        // (the host detaches it) and binds to the graphic's.
        GraphicSetReferencePoint(g, m_vertex);
        VertexStruct* mine = m_vertex;
        VertexDispose(&mine);
        m_vertex = nullptr;
        m_own = false;
        // Should the graphic hold no point even now, Init receives null and, as m_vertex was
        // cleared, makes a fresh point at infinity.
        return Init(GraphicGetOwnReferencePoint(g));
    }
    return S_OK;
}

STDMETHODIMP CRefPointObject::get_Application(IApplication** pVal) {
    return gxauto::ApplicationInterface(GetApplicationObject(FALSE), pVal);
}

STDMETHODIMP CRefPointObject::get_Parent(IDispatch** pVal) {
    const HRESULT hr = Begin(pVal);
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    CComPtr<IGraphic> graphic;
    if (FAILED(static_cast<IVertex*>(this)->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic))))
        return Err_Report_Unexpected(VertexSource(), __LINE__, __FILE__);
    // This query supplies the caller's reference; the smart pointer drops only the temporary one.
    return graphic->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CRefPointObject::get__Handle(LONG* pVal) {
    return HandleOf(pVal);
}

STDMETHODIMP CRefPointObject::Delete() {
    HRESULT hr = Attached();
    if (FAILED(hr)) return hr;
    GraphicStruct* g = nullptr;
    hr = OwnerGraphic(&g);
    if (FAILED(hr)) return hr;
    if (g) {
        // The point is taken off through its graphic; only without a graphic is the vertex
        // disposed of directly.
        GraphicSetReferencePoint(g, nullptr);
    } else {
        VertexStruct* vertex = m_vertex;
        VertexDispose(&vertex);
    }
    return S_OK;
}

STDMETHODIMP CRefPointObject::Duplicate(IVertex** pVal) {
    return DuplicateOf(pVal, nullptr);
}
