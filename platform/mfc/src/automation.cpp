// Automation of command targets: counting and QueryInterface, the dispatch interface over the
// dispatch map (through the dispatcher's argument engine), the connection-point container, module
// states and the OLE lock count.
#include <afxdisp.h>

#include <gxole.h>
#include <gxwin.h>
#include <oleauto.h>

#include <atomic>
#include <cctype>
#include <exception>
#include <vector>

// ---- module states ------------------------------------------------------------------------------

AFX_MODULE_STATE::AFX_MODULE_STATE(const void* address) {
    // A null address leaves both handles null, which is how the process-wide fallback state is
    // built. Resources start out coming from the module that holds the address.
    m_hCurrentInstanceHandle = address ? gx::ModuleFromAddress(address) : nullptr;
    m_hCurrentResourceHandle = m_hCurrentInstanceHandle;
}

namespace {

// Built on first use, so code that runs during static initialisation can already ask for a state.
AFX_MODULE_STATE& ProcessState() {
    static AFX_MODULE_STATE state(nullptr);
    return state;
}
// Held per thread, so switching modules on one thread does not disturb another. Null means nothing
// was set, and AfxGetModuleState then falls back to the process state.
thread_local AFX_MODULE_STATE* t_currentState = nullptr;
std::atomic<LONG> g_oleLocks{0};

} // namespace

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
    return t_currentState ? t_currentState : &ProcessState();
}

// Returns the raw previous pointer, which may be null. Passing that null back restores the
// fallback to the process state, so callers can nest switches and undo them in reverse order.
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pState) {
    AFX_MODULE_STATE* previous = t_currentState;
    t_currentState = pState;
    return previous;
}

void AFXAPI AfxOleLockApp() {
    ++g_oleLocks;
    // The total and the count of the current module state move together. Lock and unlock must
    // therefore run under the same module state, or one module's count stays too high and
    // another's drops too low.
    __atomic_add_fetch(&AfxGetModuleState()->m_nObjectCount, 1, __ATOMIC_SEQ_CST);
}
void AFXAPI AfxOleUnlockApp() {
    --g_oleLocks;
    __atomic_sub_fetch(&AfxGetModuleState()->m_nObjectCount, 1, __ATOMIC_SEQ_CST);
}
LONG AFXAPI AfxOleLockCount() {
    return g_oleLocks.load();
}

// ---- dispatch thunks ----------------------------------------------------------------------------

namespace afx_disp {

// The converted text lives in the holder, so the returned pointer is good only while the holder
// exists and its text is unchanged. The variant must already contain a BSTR, since its type is not
// checked here.
LPCSTR Arg<LPCSTR>::Get(VARIANT& v, Holder& h) {
    h.text = gx::BstrToAnsi(v.bstrVal);
    return h.text.c_str();
}

namespace {
// Takes ownership of value in both paths: either its bits move into result without a copy, or it
// is converted and then cleared, even when the conversion fails. The caller must not clear value
// afterwards. Result must be initialised, because its old content is released first.
HRESULT Convert(VARIANT* result, VARTYPE vt, VARIANT& value) {
    VariantClear(result);
    // A map type of VT_VARIANT accepts whatever type the value has. For equal types the move
    // avoids a second reference or string copy.
    if (vt == VT_VARIANT || vt == value.vt) {
        *result = value;
        return S_OK;
    }
    const HRESULT hr = VariantChangeType(result, &value, 0, vt);
    VariantClear(&value);
    return hr;
}
} // namespace

// A value of the member's type, set into a VARIANT of its own type, then converted to the map's.
template <class Set>
HRESULT Wrapped(VARIANT* result, VARTYPE vt, Set set) {
    VARIANT v;
    VariantInit(&v);
    set(v);
    return Convert(result, vt, v);
}

HRESULT SetResult(VARIANT* result, VARTYPE vt, double value) {
    return Wrapped(result, vt, [&](VARIANT& v) { v.vt = VT_R8, v.dblVal = value; });
}
// No AddRef is made: the reference the member function returned passes into the result, or is
// released by Convert if the type has to change. The IUnknown and BSTR overloads take over their
// values in the same way.
HRESULT SetResult(VARIANT* result, VARTYPE vt, IDispatch* value) {
    return Wrapped(result, vt, [&](VARIANT& v) { v.vt = VT_DISPATCH, v.pdispVal = value; });
}
HRESULT SetResult(VARIANT* result, VARTYPE vt, IUnknown* value) {
    return Wrapped(result, vt, [&](VARIANT& v) { v.vt = VT_UNKNOWN, v.punkVal = value; });
}
HRESULT SetResult(VARIANT* result, VARTYPE vt, BSTR value) {
    return Wrapped(result, vt, [&](VARIANT& v) { v.vt = VT_BSTR, v.bstrVal = value; });
}
HRESULT SetResult(VARIANT* result, VARTYPE vt, LONG value) {
    // A BOOL arrives here as a LONG, so it is normalised to the automation values: 5 becomes
    // VARIANT_TRUE, which is -1, and 0 becomes VARIANT_FALSE.
    if (vt == VT_BOOL)
        return Wrapped(result, vt, [&](VARIANT& v) { v.vt = VT_BOOL, v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; });
    // Tagged as VT_ERROR from the start, so Convert sees equal types and moves the code across
    // without a conversion.
    if (vt == VT_ERROR) return Wrapped(result, vt, [&](VARIANT& v) { v.vt = VT_ERROR, v.scode = value; });
    return Wrapped(result, vt, [&](VARIANT& v) { v.vt = VT_I4, v.lVal = value; });
}
HRESULT SetResult(VARIANT* result, VARTYPE vt, const CString& value) {
    // The new BSTR is handed to the BSTR overload, which owns it from then on, so nothing is freed
    // here.
    return SetResult(result, vt, gx::BstrFromAnsi(static_cast<LPCSTR>(value)));
}
HRESULT SetResult(VARIANT* result, VARTYPE vt, VARIANT value) {
    return Convert(result, vt, value);
}

} // namespace afx_disp

// Gives a one-character parameter string whose character is the type code itself, the form
// ParamTypes reads back. The table is static, so the pointer stays valid. Codes stop at 63 because
// bit 0x40 marks a by-reference parameter.
LPCSTR AFXAPI AfxVtsOf(VARTYPE vt) {
    static char codes[64][2];
    // Initialising a function static runs the fill once, even if several threads arrive together.
    static const bool filled = [] {
        for (int i = 0; i < 64; ++i) {
            codes[i][0] = static_cast<char>(i);
            codes[i][1] = 0;
        }
        return true;
    }();
    (void)filled;
    return vt < 64 ? codes[vt] : VTS_NONE;
}

// ---- the automation parts of a command target ----------------------------------------------------

namespace {

// Compares without regard to case. A wide character above 0x7F counts as a mismatch, which also
// keeps the argument of tolower in range. Both names must end together, so a prefix such as "Col"
// does not match "Color".
bool SameName(const char* a, const OLECHAR* b) {
    for (; *a && *b; ++a, ++b)
        if (*b > 0x7F || std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<int>(*b)))
            return false;
    return *a == 0 && *b == 0;
}

// Turns a map's parameter string into variant types, one per character. Bit 0x40 means by
// reference: 0x03 gives VT_I4, while 0x43 gives VT_BYREF | VT_I4. A null string means no
// parameters.
std::vector<VARTYPE> ParamTypes(LPCSTR vts) {
    std::vector<VARTYPE> types;
    for (const char* p = vts ? vts : ""; *p; ++p) {
        const auto code = static_cast<unsigned char>(*p);
        types.push_back(code & 0x40 ? VARTYPE(VT_BYREF | (code & ~0x40)) : VARTYPE(code));
    }
    return types;
}

// The entry of a dispatch id: the most derived map is level 0, ids by position from 1 at each level
// (the level in the high word) unless given.
const AFX_DISPMAP_ENTRY* FindById(const AFX_DISPMAP* map, DISPID id) {
    // The walk goes from the derived map to its bases and stops at the first match, so a derived
    // entry hides a base entry with the same id.
    for (LONG level = 0; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr, ++level) {
        LONG position = 0;
        // A null pfnCall ends the table, so a real entry must have one, properties included.
        for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e->pfnCall; ++e) {
            ++position;
            // Entries with an explicit id still use up a position. The second entry of the first
            // base map, if it has no id of its own, gets (1 << 16) | 2 = 0x10002. Inserting or
            // reordering entries therefore changes the ids of those after it.
            const LONG entryId = e->lDispID != DISPID_UNKNOWN ? e->lDispID : ((level << 16) | position);
            if (entryId == id) return e;
        }
    }
    return nullptr;
}

// Must number entries exactly as FindById does, because the id returned here comes back later
// through Invoke.
DISPID FindByName(const AFX_DISPMAP* map, const OLECHAR* name) {
    for (LONG level = 0; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr, ++level) {
        LONG position = 0;
        for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e->pfnCall; ++e) {
            ++position;
            if (SameName(e->lpszName, name))
                return e->lDispID != DISPID_UNKNOWN ? e->lDispID : ((level << 16) | position);
        }
    }
    return DISPID_UNKNOWN;
}

} // namespace

// The COM faces of a command target, kept in one block that is created on demand and deleted with
// the target. They hold plain back pointers and have no counts of their own; inner counts on the
// object, while dispatch and container go through the External methods and so follow an outer
// unknown.
struct AfxAutomationParts {
    // The object's own unknown: counts and queries the object itself, also when aggregated.
    struct Inner final : IUnknown {
        CCmdTarget* owner;
        STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override { return owner->InternalQueryInterface(iid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return owner->InternalAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return owner->InternalRelease(); }
    } inner;

    struct Dispatch final : IDispatch {
        CCmdTarget* owner;
        STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override { return owner->ExternalQueryInterface(iid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return owner->ExternalAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return owner->ExternalRelease(); }
        STDMETHODIMP GetTypeInfoCount(UINT* count) override {
            if (!count) return E_POINTER;
            *count = 0;
            // Zero tells clients to bind by name or id, in keeping with GetTypeInfo, which has
            // nothing to give.
            return S_OK;
        }
        STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
            if (info) *info = nullptr;
            return E_NOTIMPL;
        }
        // Only names[0] is looked up. If parameter names follow, the call reports
        // DISP_E_UNKNOWNNAME even when the member was found, but ids[0] still holds its id.
        STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
            if (!names || !ids || count == 0) return E_INVALIDARG;
            HRESULT hr = S_OK;
            ids[0] = FindByName(owner->GetDispatchMap(), names[0]);
            if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
            for (UINT i = 1; i < count; ++i) { // the maps name no parameters
                ids[i] = DISPID_UNKNOWN;
                hr = DISP_E_UNKNOWNNAME;
            }
            return hr;
        }
        STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* excep, UINT* argErr) override {
            const AFX_DISPMAP_ENTRY* e = FindById(owner->GetDispatchMap(), id);
            if (!e) return DISP_E_MEMBERNOTFOUND;
            // A put flag decides the path even if other flags are set with it. Method calls and
            // property gets both run pfnCall, so callers that combine the two flags are served.
            const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
            if (put && (!e->bProperty || !e->pfnPut)) return DISP_E_MEMBERNOTFOUND;
            if (!put && !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
            // A property get passes no arguments; the parameter string of a property describes the
            // value to be put, so it is read only for a put.
            std::vector<VARTYPE> types = e->bProperty ? std::vector<VARTYPE>{} : ParamTypes(e->lpszParams);
            if (put) types = ParamTypes(e->lpszParams);
            // The frame outlives the call because the member works on its arguments and CopyBack
            // needs them afterwards.
            gx::ole::ArgumentFrame frame;
            HRESULT hr = frame.Prepare(params, put, types.data(), types.size(), argErr);
            if (FAILED(hr)) return hr;
            VARIANT value;
            VariantInit(&value);
            // The member runs under the module state the object was created in, and the caller's
            // state returns when this scope is left, whichever return is taken.
            AFX_MANAGE_STATE(owner->m_pModuleState);
            try {
                hr = put ? e->pfnPut(owner, frame.Args()) : e->pfnCall(owner, frame.Args(), &value);
            } catch (COleDispatchException* x) {
                VariantClear(&value);
                x->FillExcepInfo(excep);
                x->Delete();
                return DISP_E_EXCEPTION;
            } catch (CException* x) {
                VariantClear(&value);
                if (excep) {
                    *excep = EXCEPINFO{};
                    excep->scode = COleException::Process(x);
                }
                x->Delete();
                return DISP_E_EXCEPTION;
            } catch (...) {
                VariantClear(&value);
                if (excep) {
                    *excep = EXCEPINFO{};
                    excep->scode = E_FAIL;
                }
                return DISP_E_EXCEPTION;
            }
            if (FAILED(hr)) {
                VariantClear(&value);
                return hr;
            }
            // By-reference arguments are written back only after success, so a failed call leaves
            // the caller's variables without this update.
            frame.CopyBack();
            // The value moves to the caller without a copy, so it is not cleared here. If the
            // caller wants no result, or the map declares none, it is released instead.
            if (result && e->vtResult != VT_EMPTY) {
                VariantClear(result);
                *result = value;
            } else {
                VariantClear(&value);
            }
            return hr;
        }
    } dispatch;

    // A container without connection points.
    struct Container final : IConnectionPointContainer {
        CCmdTarget* owner;
        STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override { return owner->ExternalQueryInterface(iid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return owner->ExternalAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return owner->ExternalRelease(); }
        STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
            if (ppEnum) *ppEnum = nullptr;
            return E_NOTIMPL;
        }
        STDMETHODIMP FindConnectionPoint(REFIID, IConnectionPoint** ppCP) override {
            if (!ppCP) return E_POINTER;
            *ppCP = nullptr;
            return CONNECT_E_NOCONNECTION;
        }
    } container;

    // The parts exist as soon as one feature needs them, so these flags, not the presence of the
    // block, decide whether dispatch and container are handed out.
    bool automation = false;
    bool connections = false;

    explicit AfxAutomationParts(CCmdTarget* owner) {
        inner.owner = owner;
        dispatch.owner = owner;
        container.owner = owner;
    }
};

// Remembers the module state current at construction; Invoke and the final release switch back to
// it.
CCmdTarget::CCmdTarget() : m_pModuleState(AfxGetModuleState()) {}

CCmdTarget::~CCmdTarget() {
    delete m_pAutomation;
}

namespace {
// Takes the pointer by reference so that the first call stores the new block in the target, and
// later calls reuse it.
AfxAutomationParts& Parts(CCmdTarget* target, AfxAutomationParts*& parts) {
    if (!parts) parts = new AfxAutomationParts(target);
    return *parts;
}
} // namespace

void CCmdTarget::EnableAutomation() {
    Parts(this, m_pAutomation).automation = true;
}

void CCmdTarget::EnableAggregation() {
    Parts(this, m_pAutomation);
    m_bAggregation = TRUE;
}

void CCmdTarget::EnableConnections() {
    Parts(this, m_pAutomation).connections = true;
}

// Returns null until EnableAutomation has been called. Without bAddRef the pointer is borrowed and
// must not be released by the caller.
IDispatch* CCmdTarget::GetIDispatch(BOOL bAddRef) {
    if (!m_pAutomation || !m_pAutomation->automation) return nullptr;
    if (bAddRef) ExternalAddRef();
    return &m_pAutomation->dispatch;
}

// Recognises the dispatch part defined above and returns its target without adding a reference.
// Null gives null.
CCmdTarget* CCmdTarget::FromIDispatch(IDispatch* lpDispatch) {
    auto* d = dynamic_cast<AfxAutomationParts::Dispatch*>(lpDispatch);
    return d ? d->owner : nullptr;
}

// The outer unknown if aggregated, otherwise the object's own, created if need be. No reference is
// added.
IUnknown* CCmdTarget::GetControllingUnknown() {
    if (m_pOuterUnknown) return m_pOuterUnknown;
    return &Parts(this, m_pAutomation).inner;
}

IConnectionPointContainer* CCmdTarget::GetConnectionPointContainer() {
    return m_pAutomation && m_pAutomation->connections ? &m_pAutomation->container : nullptr;
}

ULONG CCmdTarget::InternalAddRef() {
    return static_cast<ULONG>(__atomic_add_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST));
}

ULONG CCmdTarget::InternalRelease() {
    const LONG left = __atomic_sub_fetch(&m_dwRef, 1, __ATOMIC_SEQ_CST);
    if (left == 0) {
        AFX_MANAGE_STATE(m_pModuleState); // the object's module unlocks what it locked
        // By default this deletes the object, so nothing after it may touch a member; hence the
        // literal 0.
        OnFinalRelease();
        return 0;
    }
    return static_cast<ULONG>(left);
}

HRESULT CCmdTarget::InternalQueryInterface(const GUID& iid, void** ppvObj) {
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;
    // Answers with the object's own unknown even when aggregated. Handing out the outer one would
    // send the outer object's queries back to itself.
    if (IsEqualIID(iid, IID_IUnknown)) {
        *ppvObj = &Parts(this, m_pAutomation).inner;
        InternalAddRef();
        return S_OK;
    }
    if (IsEqualIID(iid, IID_IDispatch) && m_pAutomation && m_pAutomation->automation) {
        *ppvObj = &m_pAutomation->dispatch;
        // Counted through the outer unknown if there is one, because the Release of this pointer
        // goes there too.
        ExternalAddRef();
        return S_OK;
    }
    std::vector<IUnknown*> aggregates;
    for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e && e->pfnGet; ++e) {
            // An entry without an interface id supplies an aggregate. It is set aside and asked
            // last, so the object's own interfaces win over those of its aggregates.
            if (!e->piid) {
                if (auto* unk = static_cast<IUnknown*>(e->pfnGet(this))) aggregates.push_back(unk);
                continue;
            }
            if (!IsEqualIID(iid, *e->piid)) continue;
            // A null from the getter lets the search go on to later entries and base maps. The
            // pointer must address an IUnknown-derived interface, as it is cast from void*
            // directly.
            if (void* p = e->pfnGet(this)) {
                static_cast<IUnknown*>(p)->AddRef();
                *ppvObj = p;
                return S_OK;
            }
        }
    if (IsEqualIID(iid, IID_IConnectionPointContainer) && GetConnectionPointContainer()) {
        *ppvObj = GetConnectionPointContainer();
        ExternalAddRef();
        return S_OK;
    }
    for (IUnknown* unk : aggregates)
        if (SUCCEEDED(unk->QueryInterface(iid, ppvObj)) && *ppvObj) return S_OK;
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG CCmdTarget::ExternalAddRef() {
    return m_pOuterUnknown ? m_pOuterUnknown->AddRef() : InternalAddRef();
}

ULONG CCmdTarget::ExternalRelease() {
    return m_pOuterUnknown ? m_pOuterUnknown->Release() : InternalRelease();
}

HRESULT CCmdTarget::ExternalQueryInterface(const GUID& iid, void** ppvObj) {
    return m_pOuterUnknown ? m_pOuterUnknown->QueryInterface(iid, ppvObj) : InternalQueryInterface(iid, ppvObj);
}

// Ends the object's life by default, so a target that relies on it must have been created with
// new.
void CCmdTarget::OnFinalRelease() {
    delete this;
}

BOOL CCmdTarget::OnCreateAggregates() {
    return TRUE;
}

// The root of the map chain: no base and just the terminating entry, so walks over the maps end
// here without a special case. The interface and connection maps below follow the same pattern.
const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() {
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, 0, nullptr, VT_EMPTY, FALSE, nullptr, nullptr}};
    static const AFX_DISPMAP map = {nullptr, entries};
    return &map;
}
const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const {
    return GetThisDispatchMap();
}
const AFX_INTERFACEMAP* CCmdTarget::GetThisInterfaceMap() {
    static const AFX_INTERFACEMAP_ENTRY entries[] = {{nullptr, nullptr}};
    static const AFX_INTERFACEMAP map = {nullptr, entries};
    return &map;
}
const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const {
    return GetThisInterfaceMap();
}
const AFX_CONNECTIONMAP* CCmdTarget::GetThisConnectionMap() {
    static const AFX_CONNECTIONMAP_ENTRY entries[] = {{nullptr}};
    static const AFX_CONNECTIONMAP map = {nullptr, entries};
    return &map;
}
const AFX_CONNECTIONMAP* CCmdTarget::GetConnectionMap() const {
    return GetThisConnectionMap();
}

// Finishes a newly created object. On failure it gives up the creation reference, which normally
// destroys the object, so the caller must not use or release the pointer after FALSE.
BOOL AFXAPI AfxCompleteCreation(CCmdTarget* pObject, IUnknown* pOuterUnknown) {
    if (!pObject) return FALSE;
    if (pOuterUnknown) {
        if (!pObject->m_bAggregation) {
            pObject->InternalRelease();
            return FALSE;
        }
        // Stored without AddRef, as COM aggregation requires: the outer object owns this one, and
        // a counted pointer back would keep both alive. It is set before OnCreateAggregates so
        // that aggregates made there can get the right controlling unknown.
        pObject->m_pOuterUnknown = pOuterUnknown;
    }
    if (!pObject->OnCreateAggregates()) {
        // Detached before the release, so that teardown no longer forwards counts or queries to
        // the outer object.
        pObject->m_pOuterUnknown = nullptr;
        pObject->InternalRelease();
        return FALSE;
    }
    return TRUE;
}
