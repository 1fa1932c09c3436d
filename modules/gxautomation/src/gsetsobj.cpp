// The GraphicSets collection: its sets by position or name, new sets, the enumerator over a copy of
// the list, and the links its sets lose when it or its Drawing object goes.
#include "gsetsobj.h"

#include "application.h"
#include "drawing.h"
#include "grfsobj.h"
#include "gsetobj.h"

#include <mbstring.h>

using gxauto::SetsSource;

CGraphicSetsObject::~CGraphicSetsObject() {
    FinalRelease();
}

void CGraphicSetsObject::FinalRelease() {
    // No set reaches the collection or the Drawing object from now on, held by a client or not.
    for (CGraphicSetObject* set : m_dependents) {
        if (set->m_owner == this) set->m_owner = nullptr;
        set->m_dependentOf = nullptr;
        set->m_drawing = nullptr;
    }
    m_dependents.clear();
    m_beingDestroyed = TRUE;
    std::vector<Entry> sets;
    sets.swap(m_sets);
    for (const Entry& e : sets)
        if (e.counted) gxauto::OwnerRelease(static_cast<GraphicSet*>(e.set));
}

HRESULT CGraphicSetsObject::Init(CDrawingObject* drawing) {
    m_drawing = drawing;
    m_application = drawing ? drawing->ApplicationObject() : nullptr;
    return S_OK;
}

void CGraphicSetsObject::DrawingGone() {
    m_drawing = nullptr;
    for (CGraphicSetObject* set : m_dependents)
        set->m_drawing = nullptr;
}

std::vector<CGraphicSetsObject::Entry>::iterator CGraphicSetsObject::Find(CGraphicSetObject* set) {
    // From the newest: sets released in the reverse order of their making are found at once.
    for (auto it = m_sets.end(); it != m_sets.begin();)
        if ((--it)->set == set) return it;
    return m_sets.end();
}

HRESULT CGraphicSetsObject::ResolveIndex(VARIANT* index, LONG* position) {
    CComVariant v;
    const HRESULT hr = gxauto::CopyIndex(index, &v);
    if (FAILED(hr)) return hr;
    if (v.vt == VT_I4) {
        if (v.lVal < 0 || v.lVal >= LONG(m_sets.size()))
            return Err_Report_ArrayOutOfBounds(SetsSource(), __LINE__, __FILE__);
        *position = v.lVal;
        return S_OK;
    }
    if (v.vt != VT_BSTR) return Err_Report_WrongVariantType(SetsSource(), __LINE__, __FILE__);
    for (size_t i = 0; i < m_sets.size(); ++i) {
        CComBSTR name;
        if (SUCCEEDED(m_sets[i].set->get_Name(&name)) &&
            _wcsicmp(name.m_str ? name.m_str : u"", v.bstrVal ? v.bstrVal : u"") == 0) {
            *position = LONG(i);
            return S_OK;
        }
    }
    return Err_Report_NotInCollection(SetsSource(), __LINE__, __FILE__);
}

STDMETHODIMP CGraphicSetsObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(SetsSource(), __LINE__, __FILE__);
    *pVal = m_application;
    if (!m_application) return E_FAIL;
    m_application->AddRef();
    return S_OK;
}

STDMETHODIMP CGraphicSetsObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(SetsSource(), __LINE__, __FILE__);
    *pVal = LONG(m_sets.size());
    return S_OK;
}

STDMETHODIMP CGraphicSetsObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(SetsSource(), __LINE__, __FILE__);
    *pVal = m_drawing;
    if (!m_drawing) return E_FAIL;
    m_drawing->AddRef();
    return S_OK;
}

STDMETHODIMP CGraphicSetsObject::get_Parent(IDrawing** pVal) {
    return get_Drawing(pVal);
}

STDMETHODIMP CGraphicSetsObject::get_Item(VARIANT* Index, GraphicSet** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(SetsSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    LONG i = 0;
    // Whatever the index's fault, the answer is that no such set is listed.
    if (FAILED(ResolveIndex(Index, &i))) return Err_Report_NotInCollection(SetsSource(), __LINE__, __FILE__);
    return m_sets[i].set->QueryInterface(IID_GraphicSet, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CGraphicSetsObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(SetsSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(SetsSource(), __LINE__, __FILE__);
    // The snapshot takes its own references, temporary sets included.
    std::vector<VARIANT> sets(m_sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        sets[i].vt = VT_DISPATCH;
        sets[i].pdispVal = m_sets[i].set->Self();
    }
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = gx::atl::VariantSnapshot(sets.data(), sets.data() + sets.size(), &e);
    *pVal = e;
    return hr;
}

STDMETHODIMP CGraphicSetsObject::Add(VARIANT* Name, VARIANT* Temporary, GraphicSet** pVal) {
    if (pVal) *pVal = nullptr;
    int temporary = 0;
    if (!VarGetBoolean(Temporary, &temporary)) temporary = 0;
    CComBSTR name;
    if (!VarGetBSTR(Name, &name.m_str)) name.Empty();
    CComObject<CGraphicSetObject>* set = nullptr;
    if (FAILED(gxauto::NewObject(&set)) || !set) return E_FAIL;
    gxauto::OwnerAddRef(set);
    HRESULT hr = set->Init(this, name, temporary != 0);
    if (FAILED(hr)) {
        gxauto::OwnerRelease(set);
        return hr;
    }
    m_sets.push_back({set, true});
    if (pVal) {
        *pVal = set;
        set->AddRef();
    }
    if (temporary) {
        // The entry of a temporary set keeps no reference: its clients alone keep it, and without
        // one it goes at once, taking its entry out again.
        m_sets.back().counted = false;
        gxauto::OwnerRelease(set);
    } else if (m_drawing) {
        // A set the script keeps with the drawing is a change of it.
        m_drawing->put_Saved(VARIANT_FALSE);
    }
    return S_OK;
}
