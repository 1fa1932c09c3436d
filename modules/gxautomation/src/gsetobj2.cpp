// The GraphicSet's constructors, which draw a new graphic into the set's drawing and append it to the
// set, its lookup of any graphic of the drawing by ID, and SetForAll over its members.
#include "gsetobj.h"

#include "application.h"
#include "drawing.h"
#include "grfobj.h"

#include <coredb/drawings.h>

namespace gsetadd {

// Reports under the GraphicSets class. The line recorded is the one in this helper, not the
// caller's.
HRESULT Unexpected() {
    return Err_Report_Unexpected(gxauto::SetsSource(), __LINE__, __FILE__);
}

} // namespace gsetadd

// The context is emptied first, so a caller that gets E_UNEXPECTED holds no stale drawing or
// parent. The parent is the drawing's current root, which is where a new graphic goes.
HRESULT CGraphicSetObject::GetDwgContext(DwgContext* context) {
    *context = DwgContext{};
    DrawingStruct* drawing = m_drawing ? m_drawing->HostDrawing() : nullptr;
    GraphicStruct* root = drawing ? DrawingRecCurrentRoot(drawing) : nullptr;
    if (!root) return E_UNEXPECTED;
    context->drawing = drawing;
    context->parent = root;
    context->words[2] = 1;
    return S_OK;
}

// The caller must pass *pVal as null: if no object can be made, the failure path would otherwise
// release whatever the pointer held.
HRESULT CGraphicSetObject::AdoptNewGraphic(GraphicStruct* graphic, IGraphic** pVal) {
    gxauto::ApplyGraphicDefaults(m_application, graphic);
    IDispatch* object = nullptr;
    HRESULT hr = GraphicDispatchFromHost(graphic, &object, TRUE, m_application, nullptr);
    if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
    // Passed for both Before and After, so that AddGraphic has no position to honour and appends.
    VARIANT missing = gxauto::vtMissing;
    if (SUCCEEDED(hr)) hr = AddGraphic(*pVal, &missing, &missing);
    if (SUCCEEDED(hr)) return hr;
    // The client's reference goes before the graphic beneath the object is discarded. It is null
    // here when the object could not be made or queried.
    if (*pVal) (*pVal)->Release();
    *pVal = nullptr;
    gxauto::DiscardConstructed(graphic);
    return hr;
}

GX_SHAPE_DEFINITIONS(CGraphicSetObject)

STDMETHODIMP CGraphicSetObject::GraphicFromID(LONG ID, IGraphic** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::SetsSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    DrawingStruct* drawing = m_drawing ? m_drawing->HostDrawing() : nullptr;
    if (!drawing) return gsetadd::Unexpected();
    // The search covers the whole drawing, so a graphic that is not a member of the set is found
    // too.
    GraphicStruct* graphic = DrawingGetGraphicFromID(drawing, ID);
    if (!graphic) return gsetadd::Unexpected();
    IDispatch* object = nullptr;
    const HRESULT hr = GraphicDispatchFromHost(graphic, &object, TRUE, m_application, nullptr);
    if (FAILED(hr)) return hr;
    return object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}

// A member whose properties or named property cannot be had ends the loop with that error, and the
// members before it keep their new value. A failed put does not end it: with answers S_OK, E_FAIL,
// S_OK the third member is still set and E_FAIL is returned.
STDMETHODIMP CGraphicSetObject::SetForAll(VARIANT* PropertyName, VARIANT* Value) {
    if (!PropertyName || PropertyName->vt != VT_BSTR) return E_INVALIDARG;
    // Every member is set; the answer is the first failure, else the last member's answer (S_FALSE
    // for an empty set).
    HRESULT answer = S_FALSE;
    HRESULT firstFailure = S_OK;
    const std::vector<IDispatch*> members = m_members; // a put may change the set
    // Keeps each copied pointer valid even if a put takes the member out of the set and drops the
    // set's reference.
    for (IDispatch* member : members) member->AddRef();
    HRESULT hr = S_OK;
    for (IDispatch* member : members) {
        CComPtr<IGraphic> graphic;
        CComPtr<Properties> properties;
        CComPtr<Property> property;
        hr = member->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic));
        if (SUCCEEDED(hr)) hr = graphic->get_Properties(&properties);
        if (SUCCEEDED(hr) && !properties) hr = E_UNEXPECTED;
        if (FAILED(hr)) break;
        hr = properties->get_Item(PropertyName, &property);
        if (SUCCEEDED(hr) && !property) hr = E_UNEXPECTED;
        if (FAILED(hr)) break;
        // Stands in for a null Value, so the property then receives VT_EMPTY.
        VARIANT empty;
        VariantInit(&empty);
        answer = property->put_Value(0, Value ? Value : &empty);
        if (FAILED(answer) && SUCCEEDED(firstFailure)) firstFailure = answer;
    }
    // Reached after a break as well, which is why the loop has no return of its own: every
    // reference taken above is given back.
    for (IDispatch* member : members) member->Release();
    if (FAILED(hr)) return hr;
    return FAILED(firstFailure) ? firstFailure : answer;
}
