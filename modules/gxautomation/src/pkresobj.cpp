// PickResult: what a pick of a View found, in the order found.
#include "pkresobj.h"

#include "dbapiex.h"
#include "grfobj.h"
#include "pkentobj.h"
#include "vptobj.h"
#include "vrtobj.h"

#include <gxsupport.h>

namespace {

// Builds the answer to a pick and hands it out through COM getters. NewPickResult makes an empty
// object, Init binds it to its view with the pick figure and point, and AddEntry then appends one
// hit at a time for the getters to read. Result and entries point at each other, but only the
// result's pointers are counted, so the destructor has to cut the entries' back pointers before it
// lets them go.
const GUID& kSource = CLSID_XDrawing;

// The flag is tested before the parent is read, so a graphic marked as having no parent counts as
// a root. Null gives null, which lets TopLevel start from a null hit.
GraphicStruct* ParentOf(GraphicStruct* graphic) {
    if (!graphic || (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT)) return nullptr;
    return GraphicRecParent(graphic);
}

// The graphic's ancestor whose parent is a root (a graphic without parent of its own).
GraphicStruct* TopLevel(GraphicStruct* graphic) {
    GraphicStruct* top = graphic;
    // Climbing stops one step below the root. For a line in a group under a root, parent is first
    // the group, whose own parent is the root, so top becomes the group; parent is then the root,
    // which has none, and the loop ends. A graphic directly under a root, or a root itself, comes
    // back unchanged.
    for (GraphicStruct* parent = ParentOf(top); parent && ParentOf(parent); parent = ParentOf(top))
        top = parent;
    return top;
}

} // namespace

HRESULT NewPickResult(CComObject<CPickResultObject>** out) {
    *out = nullptr;
    CComObject<CPickResultObject>* result = nullptr;
    if (FAILED(gxauto::NewObject(&result)) || !result) return E_OUTOFMEMORY;
    result->AddRef();
    *out = result;
    return S_OK;
}

CPickResultObject::~CPickResultObject() {
    for (CComObject<CPickEntryObject>* entry : m_entries) {
        // A client may hold the entry beyond this Release, so the back pointer is cleared first;
        // afterwards the entry may no longer exist to be told.
        entry->ResultGone();
        entry->Release();
    }
    m_entries.clear();
    for (IUnknown* held : {static_cast<IUnknown*>(m_pickVertex), static_cast<IUnknown*>(m_pickGraphic)})
        if (held) held->Release();
    m_pickVertex = nullptr;
    m_pickGraphic = nullptr;
    if (CViewObject* view = m_view) {
        m_view = nullptr;
        view->GetControllingUnknown()->Release();
    }
}

HRESULT CPickResultObject::Init(CViewObject* view, GraphicStruct* pick, const VertexStruct* point, LONG snapModes,
                                LONG flags) {
    m_snapModes = snapModes;
    m_flags = flags;
    if (view) {
        m_view = view;
        view->GetControllingUnknown()->AddRef();
    }
    CApplicationObject* application = GetApplicationObject(TRUE);
    if (pick) {
        CGraphicObject* graphic = nullptr;
        const HRESULT hr = GraphicObjectFromHost(pick, &graphic, TRUE, application, nullptr);
        if (FAILED(hr)) {
            // No graphic object took the figure over, so it is disposed here; the view reference
            // already taken is left to the destructor.
            GraphicDispose(&pick);
            return hr;
        }
        m_pickGraphic = graphic;
        m_pickGraphic->AddRef();
    }
    if (point) {
        VertexStruct* copy = VertexNewFromEx(point);
        if (!copy) return E_OUTOFMEMORY;
        const HRESULT hr = VertexObjectFromHost(copy, &m_pickVertex, TRUE, application);
        if (FAILED(hr)) {
            VertexDispose(&copy);
            return hr;
        }
        m_pickVertex->AddRef();
    }
    return S_OK;
}

int CPickResultObject::AddEntry(GraphicStruct* child, GraphicStruct* hit, VertexStruct* closest, double distance,
                                GraphicStruct* top) {
    CComObject<CPickEntryObject>* entry = nullptr;
    if (FAILED(gxauto::NewObject(&entry)) || !entry) {
        GraphicDispose(&child);
        VertexDispose(&closest);
        return 1;
    }
    entry->AddRef();
    // Init deals with the child and the vertex itself when it fails, so this branch must not
    // dispose them again.
    if (FAILED(entry->Init(this, child, top ? top : TopLevel(hit), closest, distance, GetApplicationObject(TRUE)))) {
        entry->Release();
        return 1;
    }
    try {
        // The reference taken above passes to the list. If the list cannot grow, the earlier
        // entries stay as they were and the caller gets 1 instead of an exception.
        m_entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        entry->ResultGone();
        entry->Release();
        return 1;
    }
    return 0;
}

STDMETHODIMP CPickResultObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_view) return Err_Report_Unexpected(kSource, __LINE__, __FILE__);
    return m_view->get_Application(pVal);
}

STDMETHODIMP CPickResultObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = EntryCount();
    return S_OK;
}

STDMETHODIMP CPickResultObject::get_Item(VARIANT* Index, PickEntry** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    LONG index = 0;
    VarGetLong(Index, &index, FALSE); // what does not convert is the first entry
    // Positions count from zero: with three entries, 0 to 2 are accepted and 3 or -1 is out of
    // bounds. In an empty result even the fallback 0 is refused.
    if (index < 0 || index >= EntryCount()) return Err_Report_ArrayOutOfBounds(kSource, __LINE__, __FILE__);
    CComObject<CPickEntryObject>* entry = m_entries[size_t(index)];
    if (!entry) return E_FAIL;
    entry->AddRef();
    *pVal = entry;
    return S_OK;
}

STDMETHODIMP CPickResultObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_view) return E_FAIL;
    return m_view->GetControllingUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CPickResultObject::get_SnapModes(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = m_snapModes;
    return S_OK;
}

STDMETHODIMP CPickResultObject::get_Vertices(Vertices** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_pickGraphic) return E_FAIL;
    return m_pickGraphic->get_Vertices(pVal);
}

STDMETHODIMP CPickResultObject::get__NewEnum(IUnknown** pVal) {
    if (pVal) *pVal = nullptr;
    return Err_Report_Unimplemented(kSource, __LINE__, __FILE__);
}

STDMETHODIMP CPickResultObject::get_PickVertex(IVertex** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_pickVertex) return E_FAIL;
    m_pickVertex->AddRef();
    *pVal = m_pickVertex;
    return S_OK;
}
