// CXCmdTarget: the automation base with a parent and objects aggregated at run time.
#include <xcmdtarget.h>

#include <exception>

// Gives automation objects a parent and a list of further objects that answer for interfaces the
// object lacks itself. The interface map names CDynAggContainer as an aggregate, and its queries
// end in QueryAggregates. Scripts come in through the dispatch map and COM callers through
// XDBOBJECT, and both reach the same SetParent, GetParent and Aggregate. The references held on
// the parent and the list are dropped in OnFinalRelease.
IMPLEMENT_DYNAMIC(CXCmdTarget, CCmdTarget)

BEGIN_DISPATCH_MAP(CXCmdTarget, CCmdTarget)
DISP_PROPERTY_EX(CXCmdTarget, "Parent", &CXCmdTarget::DispGetParent, &CXCmdTarget::DispSetParent, VT_DISPATCH)
DISP_FUNCTION(CXCmdTarget, "Aggregate", &CXCmdTarget::DispAggregate, VT_EMPTY, VTS_UNKNOWN VTS_PBOOL)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CXCmdTarget, CCmdTarget)
INTERFACE_PART(CXCmdTarget, IID_XDBOBJECT, XDBOBJECT)
INTERFACE_PART_CONNECTIONS(CXCmdTarget)
INTERFACE_AGGREGATE(CXCmdTarget, m_pDynAggContainer)
END_INTERFACE_MAP()

BEGIN_CONNECTION_MAP(CXCmdTarget, CCmdTarget)
END_CONNECTION_MAP()

CXCmdTarget::CXCmdTarget() {
    EnableAutomation();
    EnableAggregation();
    EnableConnections();
    m_pDynAggContainer = new CDynAggContainer(this);
    // Counts this object among the application's active OLE objects until the destructor takes it
    // back.
    AfxOleLockApp();
}

CXCmdTarget::~CXCmdTarget() {
    delete m_pDynAggContainer;
    AfxOleUnlockApp();
}

// Init runs first and can stop the creation. An object made inside an outer one then asks that
// outer object to aggregate it, and a refusal there fails the creation too.
BOOL CXCmdTarget::OnCreateAggregates() {
    if (!Init()) return FALSE;
    if (!m_pOuterUnknown) return TRUE;
    IXDBObject* outer = nullptr;
    if (FAILED(m_pOuterUnknown->QueryInterface(IID_XDBOBJECT, reinterpret_cast<void**>(&outer))) || !outer)
        return FALSE;
    BOOL result = FALSE;
    IUnknown* inner = nullptr;
    // The internal query reaches this object's own IUnknown; the external one would be answered by
    // the outer object.
    InternalQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner));
    const HRESULT hr = outer->Aggregate(inner, &result);
    if (inner) inner->Release();
    outer->Release();
    return SUCCEEDED(hr) && result;
}

BOOL CXCmdTarget::Aggregate(IUnknown* pObject) {
    try {
        // The entry is stored before the reference is taken, so a failed push_back leaves the
        // count untouched. Null is stored too, and an object added twice holds two entries and two
        // references.
        m_aggregates.push_back(pObject);
    } catch (const std::exception&) {
        return FALSE;
    }
    if (pObject) pObject->AddRef();
    return TRUE;
}

HRESULT CXCmdTarget::QueryAggregates(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // This is the answer for an empty list; otherwise it is the first success or the last object's
    // failure.
    HRESULT hr = E_FAIL;
    for (IUnknown* object : m_aggregates) {
        if (!object) continue; // a null entry answers nothing
        hr = object->QueryInterface(iid, ppv);
        if (SUCCEEDED(hr)) return hr;
    }
    return hr;
}

void CXCmdTarget::SetParent(IDispatch* pParent) {
    // The new parent is referenced before the old one is released, so setting the same parent
    // again cannot destroy it in between.
    if (pParent) pParent->AddRef();
    IDispatch* old = m_pParent;
    m_pParent = pParent;
    if (old) old->Release();
}

IDispatch* CXCmdTarget::GetParent() {
    // The result carries a reference that the caller must release, or is null without a parent.
    IDispatch* result = nullptr;
    if (m_pParent) m_pParent->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&result));
    return result;
}

void CXCmdTarget::OnFinalRelease() {
    m_dwRef = 1; // releases below may come back through the object
    std::vector<IUnknown*> aggregates;
    // Emptying the member first means that a query coming back during the releases finds no entry
    // that is already released.
    aggregates.swap(m_aggregates);
    for (IUnknown* object : aggregates)
        if (object) object->Release();
    if (IDispatch* parent = m_pParent) {
        m_pParent = nullptr;
        parent->Release();
    }
    // The base class deletes the object, so this call has to stay last.
    CCmdTarget::OnFinalRelease();
}

IDispatch* CXCmdTarget::DispGetParent() {
    return GetParent();
}
void CXCmdTarget::DispSetParent(IDispatch* pParent) {
    SetParent(pParent);
}
void CXCmdTarget::DispAggregate(IUnknown* pObject, BOOL* pbResult) {
    const BOOL result = Aggregate(pObject);
    if (pbResult) *pbResult = result;
}

// ---- the aggregation container ------------------------------------------------------------------

STDMETHODIMP CDynAggContainer::QueryInterface(REFIID iid, void** ppv) {
    // The container has no identity or count of its own; it lives and dies with the owner, on
    // whose count it works.
    return m_pOwner->QueryAggregates(iid, ppv);
}
STDMETHODIMP_(ULONG) CDynAggContainer::AddRef() {
    return static_cast<ULONG>(__atomic_add_fetch(&m_pOwner->m_dwRef, 1, __ATOMIC_SEQ_CST));
}
STDMETHODIMP_(ULONG) CDynAggContainer::Release() {
    return m_pOwner->InternalRelease();
}

// ---- XDBOBJECT ----------------------------------------------------------------------------------

IMPLEMENT_NESTED_IUNKNOWN(CXCmdTarget, XDBOBJECT)
STDMETHODIMP CXCmdTarget::XXDBOBJECT::GetTypeInfoCount(UINT* pctinfo) {
    // METHOD_PROLOGUE recovers the enclosing object as pThis. GetIDispatch(FALSE) adds no
    // reference, so the dispatch methods have nothing to release.
    METHOD_PROLOGUE(CXCmdTarget, XDBOBJECT)
    return pThis->GetIDispatch(FALSE)->GetTypeInfoCount(pctinfo);
}
STDMETHODIMP CXCmdTarget::XXDBOBJECT::GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) {
    METHOD_PROLOGUE(CXCmdTarget, XDBOBJECT)
    return pThis->GetIDispatch(FALSE)->GetTypeInfo(itinfo, lcid, pptinfo);
}
STDMETHODIMP CXCmdTarget::XXDBOBJECT::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                                    DISPID* ids) {
    METHOD_PROLOGUE(CXCmdTarget, XDBOBJECT)
    return pThis->GetIDispatch(FALSE)->GetIDsOfNames(riid, names, count, lcid, ids);
}
STDMETHODIMP CXCmdTarget::XXDBOBJECT::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
    METHOD_PROLOGUE(CXCmdTarget, XDBOBJECT)
    return pThis->GetIDispatch(FALSE)->Invoke(id, riid, lcid, flags, params, result, excep, argErr);
}
STDMETHODIMP CXCmdTarget::XXDBOBJECT::SetParent(IDispatch* pParent) {
    METHOD_PROLOGUE(CXCmdTarget, XDBOBJECT)
    try {
        // C++ exceptions must not cross a COM interface, so they become E_FAIL.
        pThis->SetParent(pParent);
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}
STDMETHODIMP CXCmdTarget::XXDBOBJECT::GetParent(IDispatch** ppParent) {
    METHOD_PROLOGUE(CXCmdTarget, XDBOBJECT)
    try {
        // GetParent returned a reference: it passes to the caller, or is released when there is
        // nowhere to store it.
        IDispatch* parent = pThis->GetParent();
        if (ppParent)
            *ppParent = parent;
        else if (parent)
            parent->Release();
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}
STDMETHODIMP CXCmdTarget::XXDBOBJECT::Aggregate(IUnknown* pObject, BOOL* pbResult) {
    METHOD_PROLOGUE(CXCmdTarget, XDBOBJECT)
    try {
        // A FALSE from Aggregate shows in pbResult alone; the HRESULT is still S_OK.
        const BOOL result = pThis->Aggregate(pObject);
        if (pbResult) *pbResult = result;
    } catch (...) {
        return E_FAIL;
    }
    return S_OK;
}
