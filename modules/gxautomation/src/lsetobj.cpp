// A LayersSet: its layers (the drawing's Layer objects), the changes of its list, and Activate, which
// makes a view show it.
#include "lsetobj.h"

#include "drawing.h"

#include <coredb/redraw.h>
#include <coredb/views.h>

#include <string>

namespace lsetobj {

// Reads and edits one entry of a drawing's layer-set table, and puts that entry's id into a
// viewport. Table() and m_id name the entry, while the owning collection gives the way back to the
// drawing, where layer names are looked up. Reading an item goes from an index or name to a layer
// id and from there to the Layer object. AddLayer, RemoveLayer, Clear and Delete open a
// LayerSetChange around their host calls, after the checks that can refuse the request.
HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
}

// The drawing's Layer object of a layer id, reached as a script reaches it: the Drawing object's
// Layers, the layer's position there and the Item at that position.
HRESULT LayerObject(DrawingStruct* drawing, TableEntry layer, Layer** out) {
    CApplicationObject* application = GetApplicationObject(FALSE);
    if (!application) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    // The reference taken by owner keeps the Drawing object alive while its Layers collection is
    // asked.
    CDrawingObject* object = nullptr;
    HRESULT hr = DrawingObjectFromHost(drawing, &object, TRUE, application);
    if (FAILED(hr)) return hr;
    CComPtr<IDrawing> owner(static_cast<IDrawing*>(object));
    CComPtr<Layers> layers;
    hr = owner->get_Layers(&layers);
    if (FAILED(hr)) return hr;
    // The set stores layer ids, but get_Item of Layers is given a position here, so the id is
    // first turned into one.
    LONG position = -1;
    hr = layers->_FindIndex(LONG(layer), &position);
    if (FAILED(hr)) return hr;
    CComVariant index(position);
    return layers->get_Item(&index, out);
}

} // namespace lsetobj

// GetOwner hands over a reference, which is released here once the host handle has been read. The
// result is null for an object without a collection or without an owner, and callers test for that
// before they open a change.
DrawingStruct* CLayersSetObject::GetDrawingHandle() {
    IDrawing* owner = m_pCollection ? m_pCollection->GetOwner() : nullptr;
    if (!owner) return nullptr;
    DrawingStruct* drawing = nullptr;
    GxDrawingOf(owner, &drawing);
    owner->Release();
    return drawing;
}

// A null drawing gives 0 without asking the host, the same answer as an unknown name. A conversion
// that yields no text is looked up as an empty string, so the host does not receive a null name.
TableEntry CLayersSetObject::LayerByName(DrawingStruct* drawing, BSTR name) {
    const gxauto::AnsiText text(name);
    HostPosition cookie = 0;
    return drawing ? TableEntryGetIDFirst(LayerGetHandle(drawing), &cookie, text.c_str() ? text.c_str() : "") : 0;
}

STDMETHODIMP CLayersSetObject::get_Count(LONG* pVal) {
    if (!pVal) return lsetobj::InvalidPointer();
    *pVal = LSetGetLayersCount(Table(), m_id);
    return S_OK;
}

STDMETHODIMP CLayersSetObject::get_Item(VARIANT* Index, Layer** pVal) {
    if (!pVal) return lsetobj::InvalidPointer();
    *pVal = nullptr;
    // The index is worked on in a local copy, so the conversion below leaves the caller's VARIANT
    // as it was. A null Index keeps the copy VT_EMPTY and ends in the wrong-type answer.
    CComVariant value;
    if (Index) {
        const HRESULT hr = VariantCopyInd(&value, Index);
        if (FAILED(hr)) return gxauto::Bare(hr);
    }
    const LONG count = LSetGetLayersCount(Table(), m_id);
    DrawingStruct* drawing = GetDrawingHandle();
    TableEntry layer = 0;
    switch (value.vt) {
    case VT_I2:
    case VT_UI2:
    case VT_UI4: {
        // The narrower and unsigned integers become VT_I4, so one range check serves them all. A
        // VT_UI4 of 3000000000 does not fit, and the conversion's failure is returned before lVal
        // is read.
        const HRESULT hr = VariantChangeType(&value, &value, 0, VT_I4);
        if (FAILED(hr)) return gxauto::Bare(hr);
        [[fallthrough]];
    }
    case VT_I4:
        // Positions count from zero: with three layers in the set 0 to 2 are accepted, while -1
        // and 3 are out of bounds.
        if (value.lVal < 0 || value.lVal >= count) return Err_Report_ArrayOutOfBounds(CLSID_XDrawing, __LINE__, __FILE__);
        layer = LSetGetItem(Table(), m_id, value.lVal);
        if (!layer) return Err_Report_NotInCollection(CLSID_XDrawing, __LINE__, __FILE__);
        break;
    case VT_BSTR:
        layer = LayerByName(drawing, value.bstrVal);
        // The name is looked up among the layers of the whole drawing, so membership in this set
        // has to be tested separately. A layer that exists but is not in the set is answered like
        // an unknown one.
        if (!layer || !IsLayerInLSet(Table(), m_id, layer))
            return Err_Report_NotInCollection(CLSID_XDrawing, __LINE__, __FILE__);
        break;
    default:
        return Err_Report_WrongVariantType(CLSID_XDrawing, __LINE__, __FILE__);
    }
    return lsetobj::LayerObject(drawing, layer, pVal);
}

STDMETHODIMP CLayersSetObject::get_Active(ZEMO_BOOL* pVal) {
    if (!pVal) return lsetobj::InvalidPointer();
    return gxauto::NotProvided<ZEMO_BOOL>(CLSID_XDrawing, pVal, 0);
}

STDMETHODIMP CLayersSetObject::get_ID(LONG* pVal) {
    if (!pVal) return lsetobj::InvalidPointer();
    *pVal = m_id;
    return S_OK;
}

// The view: the one given (an object that is no View leaves the drawing's active viewport), else the
// Drawing's active one.
STDMETHODIMP CLayersSetObject::Activate(VARIANT* View) {
    // Tested first because the default view is reached through the collection's owner.
    if (!m_pCollection) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    CComPtr<::View> view;
    if (!View || IsMissing(View)) {
        CComPtr<IDrawing> owner;
        // Attach takes over the reference GetOwner returned without adding another, so the
        // pointer's destructor balances it.
        owner.Attach(m_pCollection->GetOwner());
        if (!owner || FAILED(owner->get_ActiveView(&view)) || !view) return gxauto::Bare(E_FAIL);
    } else {
        CComVariant value;
        const HRESULT hr = VariantCopyInd(&value, View);
        if (FAILED(hr)) return gxauto::Bare(hr);
        if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
            return Err_Report_WrongVariantType(CLSID_XDrawing, __LINE__, __FILE__);
        // The result of the query is not tested: an object without the View interface leaves view
        // null, and ShowIn then turns to the drawing's active viewport.
        if (value.punkVal) value.punkVal->QueryInterface(IID_View, reinterpret_cast<void**>(&view));
    }
    return ShowIn(view, GetDrawingHandle());
}

// Through the host's viewport object when the view lives in one, else in the viewport record, with
// the multi-view display off while it changes.
HRESULT CLayersSetObject::ShowIn(IUnknown* view, DrawingStruct* drawing) {
    ViewportStruct* viewport = nullptr;
    if (view) {
        CComPtr<::View> asView;
        view->QueryInterface(IID_View, reinterpret_cast<void**>(&asView));
        CComPtr<IHostView> host;
        view->QueryInterface(IID_IHostView, reinterpret_cast<void**>(&host));
        LONG handle = 0;
        const bool handled = asView && SUCCEEDED(asView->get__Handle(&handle));
        // The host's object is used only when the view also yields a handle. With a handle alone
        // the viewport record is changed directly, and without one the active viewport is taken.
        if (host && handled) {
            host->SetLayerSet(LONG(m_id));
            return S_OK;
        }
        if (handled) viewport = static_cast<ViewportStruct*>(I4ToHostHandle(handle));
    }
    // Serves both a missing view and a view that gave no viewport. Without a drawing there is
    // nothing to fall back on, and the call fails.
    if (!viewport && drawing) viewport = DrawingGetActiveViewport(drawing);
    if (!viewport) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    // The mode is remembered so that it is switched back on only where it was on before; a
    // viewport in single view keeps its state.
    const bool multi = ViewportIsMultiView(viewport) != 0;
    if (multi) ViewportSetMultiView(viewport, 0);
    ViewportRecSetLayerSetID(viewport, LONG(m_id));
    if (multi) ViewportSetMultiView(viewport, 1);
    return S_OK;
}

STDMETHODIMP CLayersSetObject::AddLayer(BSTR Name) {
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return gxauto::DrawingInvalid();
    // The layer must exist in the drawing already; a name that is not found returns before any
    // notify record is opened.
    const TableEntry layer = LayerByName(drawing, Name);
    if (!layer) return Err_Report_NotInCollection(CLSID_XDrawing, __LINE__, __FILE__);
    gxauto::LayerSetChange change(drawing);
    LSetAddItem(Table(), m_id, layer);
    return S_OK;
}

STDMETHODIMP CLayersSetObject::RemoveLayer(BSTR Name) {
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return gxauto::DrawingInvalid();
    // The lookup covers the drawing's layers, not just those of the set, so a name the drawing
    // does not know is refused before the change starts.
    const TableEntry layer = LayerByName(drawing, Name);
    if (!layer) return Err_Report_NotInCollection(CLSID_XDrawing, __LINE__, __FILE__);
    gxauto::LayerSetChange change(drawing);
    LSetDeleteItem(Table(), m_id, layer, 0);
    return S_OK;
}

// As many first items as the set had go, in one change.
STDMETHODIMP CLayersSetObject::Clear() {
    // The count is taken once, before anything is removed, and fixes the number of passes. Each
    // pass takes position 0 because the rest move up: with layers A, B and C, removing position 0
    // and then position 1 would take A and C and leave B.
    const LONG count = LSetGetLayersCount(Table(), m_id);
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return gxauto::DrawingInvalid();
    gxauto::LayerSetChange change(drawing);
    for (LONG i = 0; i < count; ++i)
        if (const TableEntry layer = LSetGetItem(Table(), m_id, 0)) LSetDeleteItem(Table(), m_id, layer, 0);
    return S_OK;
}

// A set that is gone leaves the object without an entry: the id the host may give a new set is never
// this object's.
STDMETHODIMP CLayersSetObject::Delete() {
    if (!m_pCollection) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    // An object that no longer has an entry answers S_FALSE, so a second Delete after a successful
    // one is not an error.
    if (!m_id) return S_FALSE;
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return gxauto::DrawingInvalid();
    int deleted = 0;
    {
        // The inner scope closes the notify record before the object lets go of its entry.
        gxauto::LayerSetChange change(drawing);
        deleted = LSetDelete(Table(), m_id);
    }
    // The id is looked at again because the deletion may already have unbound this object. If the
    // host deleted nothing, the object stays bound to its entry.
    if (deleted && m_id) SetObject(nullptr);
    return S_OK;
}
