// The Selection's life inside its Drawing object, its properties, its lookups and its enumerator.
#include "selobj.h"

#include "application.h"
#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"

#include <coredb/drawings.h>
#include <coredb/properties.h>

#include <string_view>

namespace selread {

// The walk of the selected children of the root, and that of Draw and Unselect.
constexpr DWORD kSelected = 4;

// The position reported is that of this helper, not of the member that failed.
HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(gxauto::SetsSource(), __LINE__, __FILE__);
}
HRESULT Unexpected() {
    return Err_Report_Unexpected(gxauto::SetsSource(), __LINE__, __FILE__);
}

} // namespace selread

// The first call builds the aggregate and stores it in the slot; later calls only query it. The
// slot is filled last, so a failed attempt leaves it null and the next call tries again.
HRESULT gxauto::DrawingSelection(CDrawingObject* drawing, IUnknown*& slot, Selection** out) {
    if (!slot) {
        HRESULT hr = S_OK;
        IUnknown* outer = nullptr;
        hr = drawing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&outer));
        if (FAILED(hr)) return hr;
        auto* made = CGXAggObject<CSelectionObject>::Create(outer, &hr);
        // An aggregated object must not count its outer object, or the two would keep each other
        // alive; the Drawing's reference is therefore given back at once.
        outer->Release();
        if (!made) return hr;
        // This is the reference the slot will own; ReleaseDrawingSelection drops it.
        made->AddRef();
        hr = made->m_contained.Init(drawing);
        if (FAILED(hr)) {
            made->Release();
            return hr;
        }
        slot = made;
    }
    // Under the aggregation rules this reference counts on the outer object, so a client holding
    // the Selection keeps the Drawing alive.
    return slot->QueryInterface(IID_Selection, reinterpret_cast<void**>(out));
}

void gxauto::ReleaseDrawingSelection(IUnknown*& slot) {
    if (IUnknown* inner = slot) {
        // Emptied before the release, so code running during the destruction does not find a dying
        // object in the slot.
        slot = nullptr;
        inner->Release();
    }
}

// Both pointers are stored without a reference, so Init cannot fail, and the Drawing must outlive
// this object.
HRESULT CSelectionObject::Init(CDrawingObject* drawing) {
    m_drawing = drawing;
    m_application = drawing ? drawing->ApplicationObject() : nullptr;
    return S_OK;
}

DrawingStruct* CSelectionObject::HostDrawing() const {
    return m_drawing ? m_drawing->HostDrawing() : nullptr;
}

GraphicStruct* CSelectionObject::GetRootGraphic() const {
    DrawingStruct* drawing = HostDrawing();
    return drawing ? DrawingRecCurrentRoot(drawing) : nullptr;
}

HRESULT CSelectionObject::BoundCheck() const {
    if (m_drawing) return S_OK;
    return GXError(gxauto::ResourceInstance(), gxauto::SetsSource(), 5214, GUID_NULL, HRESULT(0x80040007u), __LINE__,
                   __FILE__);
}

HRESULT CSelectionObject::Root(GraphicStruct** root) const {
    *root = GetRootGraphic();
    // The root is written in either case, so on failure the caller's variable is null.
    return *root ? S_OK : selread::Unexpected();
}

void CSelectionObject::Mark(GraphicStruct* graphic, int selected) const {
    gxauto::SetSelectedNotified(HostDrawing(), graphic, selected);
}

void CSelectionObject::Refresh() const {
    if (m_application) m_application->NotifySelectionChanged(HostDrawing());
}

// Walks from the first selected child, so the cost grows with the index: index 2 takes one
// GraphicFirst and two GraphicNext. A negative index would give the first graphic, so callers
// check the range beforehand.
GraphicStruct* CSelectionObject::SelectedAt(GraphicStruct* root, LONG index) {
    HostPosition pos = 0;
    GraphicStruct* g = GraphicFirst(root, &pos, 0, selread::kSelected);
    for (LONG i = 0; g && i < index; ++i) g = GraphicNext(root, &pos, 0, selread::kSelected);
    return g;
}

// ---- properties ------------------------------------------------------------------------------------------

STDMETHODIMP CSelectionObject::get_Application(IApplication** pVal) {
    if (!pVal) return selread::InvalidPointer();
    *pVal = nullptr;
    if (!m_application) return selread::Unexpected();
    *pVal = m_application;
    // The member itself is uncounted, so the client needs a reference of its own.
    m_application->AddRef();
    return S_OK;
}

// The host counts afresh at each call, so the number can change while a client loops and selects
// or unselects.
STDMETHODIMP CSelectionObject::get_Count(LONG* pVal) {
    if (!pVal) return selread::InvalidPointer();
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    *pVal = 0;
    GraphicStruct* root = nullptr;
    hr = Root(&root);
    if (FAILED(hr)) return hr;
    *pVal = GraphicCount(root, 0, selread::kSelected);
    return S_OK;
}

STDMETHODIMP CSelectionObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return selread::InvalidPointer();
    *pVal = nullptr;
    const HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    *pVal = m_drawing;
    m_drawing->AddRef();
    return S_OK;
}

STDMETHODIMP CSelectionObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return selread::InvalidPointer();
    *pVal = nullptr;
    IDrawing* drawing = nullptr;
    const HRESULT hr = get_Drawing(&drawing);
    // The reference that get_Drawing added passes to the caller along with the pointer.
    if (SUCCEEDED(hr)) *pVal = drawing;
    return hr;
}

// ---- lookups -----------------------------------------------------------------------------------------------

STDMETHODIMP CSelectionObject::get_Item(VARIANT* Index, IGraphic** pVal) {
    if (!pVal) return selread::InvalidPointer();
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    CComVariant index;
    // Follows a by-reference variant to its value and works on a copy, so the conversion below
    // leaves the caller's variant unchanged.
    hr = VariantCopyInd(&index, Index);
    if (FAILED(hr)) return hr;
    GraphicStruct* root = nullptr;
    hr = Root(&root);
    if (FAILED(hr)) return hr;
    const LONG count = GraphicCount(root, 0, selread::kSelected);
    // Only these integer types are brought to VT_I4. A VT_UI4 too large for a LONG fails in the
    // conversion; a double is not rounded but ends as a wrong variant type.
    if (index.vt == VT_I2 || index.vt == VT_UI2 || index.vt == VT_UI4) {
        hr = index.ChangeType(VT_I4);
        if (FAILED(hr)) return hr;
    }
    IDispatch* object = nullptr;
    if (index.vt == VT_I4) {
        // Positions start at zero: with three graphics selected, 0 to 2 are accepted and 3 is out
        // of bounds.
        if (index.lVal < 0 || index.lVal >= count)
            return Err_Report_ArrayOutOfBounds(gxauto::SetsSource(), __LINE__, __FILE__);
        hr = GraphicDispatchFromHost(SelectedAt(root, index.lVal), &object, TRUE, m_application, nullptr);
        if (FAILED(hr)) return hr;
    } else if (index.vt == VT_BSTR) {
        // Names compare exactly, capitals included.
        HostPosition pos = 0;
        // The walk stops once an object is found, so among graphics with equal names the first in
        // the host's order wins.
        for (GraphicStruct* g = GraphicFirst(root, &pos, 0, selread::kSelected); g && !object;
             g = GraphicNext(root, &pos, 0, selread::kSelected)) {
            CGraphicObject* candidate = nullptr;
            hr = GraphicObjectFromHost(g, &candidate, TRUE, m_application, nullptr);
            if (FAILED(hr)) return hr;
            CComBSTR name;
            candidate->get_Name(&name);
            // A null string counts as empty on both sides, so an empty index finds the first
            // graphic without a name.
            const bool equal = (name.m_str ? name.m_str : u"") == std::u16string_view(index.bstrVal ? index.bstrVal : u"");
            if (equal) {
                object = static_cast<IGraphic*>(candidate);
            } else {
                // An object made only for the comparison goes again.
                static_cast<IGraphic*>(candidate)->AddRef();
                // An object that a client already holds survives this pair, since its count merely
                // returns to where it was.
                static_cast<IGraphic*>(candidate)->Release();
            }
        }
        if (!object) return Err_Report_NotInCollection(gxauto::SetsSource(), __LINE__, __FILE__);
    } else {
        return Err_Report_WrongVariantType(gxauto::SetsSource(), __LINE__, __FILE__);
    }
    // The objects found above carry no added reference; this query makes the one the client
    // receives.
    return object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}

HRESULT CSelectionObject::CreateGraphicsEnum(IEnumVARIANT** out) {
    *out = nullptr;
    GraphicStruct* root = nullptr;
    // Failures up to the enumerator's Init return a bare E_FAIL, without error information from
    // here.
    if (!m_drawing || FAILED(m_drawing->GetRootGraphic(&root)) || !root) return E_FAIL;
    CGraphicObject* rootObject = nullptr;
    if (FAILED(GraphicObjectFromHost(root, &rootObject, TRUE, m_application, nullptr))) return E_FAIL;
    CComObject<CEnumGraphics>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e)) || !e) return E_FAIL;
    const HRESULT hr = e->Init(rootObject, static_cast<Selection*>(this), 1, 0);
    if (FAILED(hr)) {
        // Nothing has counted the enumerator yet, so it is deleted directly; a Release would have
        // no reference to give back.
        delete e;
        return hr;
    }
    *out = e;
    return S_OK;
}

STDMETHODIMP CSelectionObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return selread::InvalidPointer();
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    if (!m_application) return selread::Unexpected();
    IEnumVARIANT* e = nullptr;
    hr = CreateGraphicsEnum(&e);
    if (FAILED(hr)) return hr;
    *pVal = e;
    // CreateGraphicsEnum returns the enumerator uncounted, so the client's reference is added
    // here.
    e->AddRef();
    return S_OK;
}

STDMETHODIMP CSelectionObject::_FindIndex(LONG g, LONG* pVal) {
    if (!pVal) return selread::InvalidPointer();
    HRESULT hr = BoundCheck();
    if (FAILED(hr)) return hr;
    *pVal = 0;
    if (!g) return E_INVALIDARG;
    GraphicStruct* root = nullptr;
    hr = Root(&root);
    if (FAILED(hr)) return hr;
    // The handle is only compared as an address with the selected children and not read through,
    // so one that matches none of them simply ends as out of bounds.
    const auto* wanted = static_cast<GraphicStruct*>(I4ToHostHandle(g));
    HostPosition pos = 0;
    LONG i = 0;
    // The count follows the same walk as get_Item, so the result can be used as its index while
    // the selection stays unchanged: the third selected child gives 2.
    for (GraphicStruct* c = GraphicFirst(root, &pos, 0, selread::kSelected); c; c = GraphicNext(root, &pos, 0, selread::kSelected), ++i)
        if (c == wanted) {
            *pVal = i;
            return S_OK;
        }
    return Err_Report_ArrayOutOfBounds(gxauto::SetsSource(), __LINE__, __FILE__);
}

STDMETHODIMP CSelectionObject::GraphicFromID(LONG ID, IGraphic** pVal) {
    if (!pVal) return selread::InvalidPointer();
    *pVal = nullptr;
    DrawingStruct* drawing = HostDrawing();
    if (!drawing) return selread::Unexpected();
    GraphicStruct* graphic = DrawingGetGraphicFromID(drawing, ID);
    // An unknown ID and a graphic that exists but is not selected give the same error, so a caller
    // cannot tell them apart.
    if (!graphic || !GraphicGetSelected(graphic)) return selread::Unexpected();
    IDispatch* object = nullptr;
    const HRESULT hr = GraphicDispatchFromHost(graphic, &object, TRUE, m_application, nullptr);
    if (FAILED(hr)) return hr;
    // As in get_Item, the dispatch pointer is uncounted and this query adds the client's
    // reference.
    return object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}
