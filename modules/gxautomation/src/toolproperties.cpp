// A tool's Properties collection, its Property objects and their enumerator, over the host's slots.
#include "toolproperties.h"

#include "tools.h"

#include <cstring>

namespace {

// Errors of the collection and its enumerator, and of the property objects.
const GUID& kCollectionSource = CLSID_XApplication;
const GUID& kPropertySource = CLSID_XGraphic;

// Tested by get_ReadOnly and set or cleared by put_ReadOnly; the other bits of the host's flags
// belong to the host and must survive a write.
constexpr LONG kReadOnlyBit = 0x4;

// The host through the process's Application (never made here); null when unreachable. Released by the
// caller.
IHostApplication* ReachHost() {
    // Stays null if HostOf cannot supply a host, so callers test the pointer rather than a result
    // code.
    IHostApplication* host = nullptr;
    gxauto::HostOf(GetApplicationObject(FALSE), &host);
    return host;
}

// Exact comparison by length and then by code units, so case counts and embedded nulls are
// compared too. SysStringLen gives 0 for a null BSTR, which therefore equals an empty one; the n
// == 0 test keeps memcmp away from null pointers.
bool SameName(BSTR a, BSTR b) {
    const UINT n = SysStringLen(a);
    return n == SysStringLen(b) && (n == 0 || std::memcmp(a, b, n * sizeof(OLECHAR)) == 0);
}

// Shared by the collection and the property objects; `source` sets which of them a reported error
// names. The reference that QueryInterface adds belongs to the caller.
HRESULT ApplicationInterface(IApplication** out, const GUID& source) {
    if (!out) return Err_Report_InvalidPointer(source, __LINE__, __FILE__);
    *out = nullptr;
    CApplicationObject* app = GetApplicationObject(FALSE);
    if (!app) return Err_Report_Unexpected(source, __LINE__, __FILE__);
    return static_cast<IApplication*>(app)->QueryInterface(IID_IApplication, reinterpret_cast<void**>(out));
}

} // namespace

// ---- the collection -----------------------------------------------------------------------------

HRESULT CToolPropertiesObject::Bind(LONG family, LONG tool) {
    // The pair identifies the tool in each host call made here, and Make passes it on to every
    // property object.
    m_family = family;
    m_tool = tool;
    return S_OK;
}

// Gives back the cache's reference on each property. A script may still hold some of them, so each
// is told that the collection is gone before its reference is dropped; the other order could touch
// an object already destroyed.
void CToolPropertiesObject::FinalRelease() {
    std::vector<std::pair<BSTR, CToolPropertyObject*>> cache;
    // Emptying the member first means that a call coming back during the releases finds no
    // half-freed entries, and that a second run has nothing to do.
    cache.swap(m_cache);
    for (auto& [name, property] : cache) {
        SysFreeString(name);
        property->ForgetCollection();
        gxauto::OwnerRelease(property);
    }
}

// Finds the entry by object, not by name, and does nothing when there is none. The release comes
// last and may destroy the property, so a caller that goes on using it must hold its own
// reference, as Delete does.
void CToolPropertiesObject::Forget(CToolPropertyObject* property) {
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        if (it->second == property) {
            SysFreeString(it->first);
            m_cache.erase(it);
            gxauto::OwnerRelease(property);
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
}

// Does not look for an existing entry: get_Item and Add search the cache for the name first, which
// keeps one object per name.
HRESULT CToolPropertiesObject::Make(BSTR name, LONG id, Property** out) {
    CComObject<CToolPropertyObject>* made = nullptr;
    BSTR key = nullptr;
    // The steps run in order and stop at the first failure. Whatever was not reached is still
    // null, which both delete and SysFreeString accept, so one cleanup serves all three cases.
    if (FAILED(gxauto::NewObject(&made)) || !(key = SysAllocStringLen(name, SysStringLen(name))) ||
        FAILED(made->Bind(this, m_family, m_tool, name, id))) {
        delete made;
        SysFreeString(key);
        return Err_Report_OutOfMemory(kCollectionSource, __LINE__, __FILE__);
    }
    // This reference is the cache's own; the QueryInterface below adds a second for the caller.
    // The entry thus outlives the script's use of the object, until Forget or FinalRelease drops
    // it. The cache also owns `key` from here on.
    gxauto::OwnerAddRef(made);
    m_cache.emplace_back(key, made);
    return made->QueryInterface(IID_Property, reinterpret_cast<void**>(out));
}

STDMETHODIMP CToolPropertiesObject::get_Application(IApplication** pVal) {
    return ApplicationInterface(pVal, kCollectionSource);
}

STDMETHODIMP CToolPropertiesObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCollectionSource, __LINE__, __FILE__);
    *pVal = 0;
    IHostApplication* host = ReachHost();
    // An unreachable host gives a count of 0 with S_FALSE, not an error, so Skip can use the count
    // without testing the result.
    if (!host) return S_FALSE;
    const HRESULT hr = host->GetToolPropertyCount(m_family, m_tool, pVal);
    host->Release();
    return SUCCEEDED(hr) ? S_OK : S_FALSE;
}

// The host first turns the index into the property's name, and the cache is then searched by that
// name. Asking by position and asking by name therefore lead to the same object.
STDMETHODIMP CToolPropertiesObject::get_Item(VARIANT* Index, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCollectionSource, __LINE__, __FILE__);
    *pVal = nullptr;
    IHostApplication* host = ReachHost();
    if (!host) return Err_Report_Unexpected(kCollectionSource, __LINE__, __FILE__);
    CComVariant index;
    // Follows a by-reference VARIANT to its value, since scripts often pass variables that way.
    // Without an Index the copy stays VT_EMPTY and the host decides what that means.
    if (Index) VariantCopyInd(&index, Index);
    BSTR name = nullptr;
    if (FAILED(host->GetToolPropertyName(m_family, m_tool, &index, &name))) {
        host->Release();
        return Err_Report_NotInCollection(kCollectionSource, __LINE__, __FILE__);
    }
    HRESULT hr;
    auto cached = std::find_if(m_cache.begin(), m_cache.end(), [&](const auto& e) { return SameName(e.first, name); });
    if (cached != m_cache.end()) {
        hr = cached->second->QueryInterface(IID_Property, reinterpret_cast<void**>(pVal));
    } else {
        LONG id = 0;
        // A failed ID lookup does not fail the call: the name was already found, so the object is
        // made with ID 0.
        if (FAILED(host->GetToolPropertyId(m_family, m_tool, &index, &id))) id = 0;
        hr = Make(name, id, pVal);
    }
    SysFreeString(name);
    host->Release();
    return hr;
}

STDMETHODIMP CToolPropertiesObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCollectionSource, __LINE__, __FILE__);
    *pVal = nullptr;
    // The Tool is the outer object: it answers its own interface.
    Tool* tool = nullptr;
    // The query goes through the outer object's IUnknown, and the reference it adds passes to the
    // caller with the pointer.
    const HRESULT hr = static_cast<Properties*>(this)->QueryInterface(IID_Tool, reinterpret_cast<void**>(&tool));
    if (FAILED(hr)) return hr;
    *pVal = tool;
    return S_OK;
}

STDMETHODIMP CToolPropertiesObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCollectionSource, __LINE__, __FILE__);
    *pVal = nullptr;
    CComObject<CToolEnumProperties>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e))) return Err_Report_OutOfMemory(kCollectionSource, __LINE__, __FILE__);
    // Bind counts the collection before the query, so if the query fails, deleting the enumerator
    // gives that count back through its destructor.
    e->Bind(this, 0);
    const HRESULT hr = e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(pVal));
    if (FAILED(hr)) {
        delete e;
        *pVal = nullptr;
    }
    return hr;
}

// The third argument is ignored. The property is created in the host first, and an object is made
// for it only if that succeeds.
STDMETHODIMP CToolPropertiesObject::Add(BSTR Name, VARIANT* Value, VARIANT*, VARIANT* ID, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kCollectionSource, __LINE__, __FILE__);
    *pVal = nullptr;
    IHostApplication* host = ReachHost();
    if (!host) return Err_Report_Unexpected(kCollectionSource, __LINE__, __FILE__);
    HRESULT hr;
    // Looks at the cache alone, that is, at names already handed out or added through this
    // collection. Any other name goes on to AddToolProperty, whose result decides.
    if (std::any_of(m_cache.begin(), m_cache.end(), [&](const auto& e) { return SameName(e.first, Name); })) {
        hr = Err_Report_AlreadyInCollection(kCollectionSource, __LINE__, __FILE__);
    } else {
        DWORD id = 0;
        // An ID that is absent or cannot be read as a number becomes 0.
        if (!VarGetDword(ID, &id)) id = 0;
        LONG index = 0;
        // Without a Value the host receives the shared "missing" VARIANT; the const_cast is there
        // because the parameter is not const.
        hr = host->AddToolProperty(m_family, m_tool, Name, LONG(id), Value ? Value : const_cast<VARIANT*>(&gxauto::vtMissing),
                                   &index);
        if (SUCCEEDED(hr)) hr = Make(Name, LONG(id), pVal);
    }
    host->Release();
    return hr;
}

STDMETHODIMP CToolPropertiesObject::Edit() {
    return Err_Report_Unimplemented(kCollectionSource, __LINE__, __FILE__);
}

STDMETHODIMP CToolPropertiesObject::Enumerate(VARIANT*, VARIANT*, VARIANT*) {
    return Err_Report_Unimplemented(kCollectionSource, __LINE__, __FILE__);
}

// ---- a property -----------------------------------------------------------------------------------

CToolPropertyObject::~CToolPropertyObject() {
    SysFreeString(m_name);
}

HRESULT CToolPropertyObject::Bind(CToolPropertiesObject* collection, LONG family, LONG tool, BSTR name, LONG id) {
    // The copy is made before the old name is freed, so a failed allocation leaves the object as
    // it was. A null name has length 0 and becomes an empty string.
    BSTR copy = SysAllocStringLen(name, SysStringLen(name));
    if (!copy) return E_OUTOFMEMORY;
    SysFreeString(m_name);
    m_name = copy;
    m_collection = collection;
    m_family = family;
    m_tool = tool;
    m_id = id;
    return S_OK;
}

// Each call reaches the host afresh and looks the property up by name, so nothing read from the
// host is kept between calls. The host pointer and the VARIANT are valid just while `call` runs;
// it must not keep either.
template <class F>
HRESULT CToolPropertyObject::WithName(F call) {
    IHostApplication* host = ReachHost();
    if (!host) return Err_Report_Unexpected(kPropertySource, __LINE__, __FILE__);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    // The VARIANT needs its own copy because VariantClear below frees the string; passing m_name
    // itself would leave the object with a freed name.
    name.bstrVal = SysAllocStringLen(m_name, SysStringLen(m_name));
    HRESULT hr;
    if (!name.bstrVal)
        hr = Err_Report_OutOfMemory(kPropertySource, __LINE__, __FILE__);
    else
        hr = call(host, &name);
    VariantClear(&name);
    host->Release();
    return hr;
}

STDMETHODIMP CToolPropertyObject::get_Application(IApplication** pVal) {
    return ApplicationInterface(pVal, kPropertySource);
}

// The answer depends on the tool's type alone, not on this property's name, so all properties of
// one tool give the same result. Delete relies on it to refuse.
STDMETHODIMP CToolPropertyObject::get_Builtin(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    *pVal = 0;
    IHostApplication* host = ReachHost();
    if (!host) return Err_Report_Unexpected(kPropertySource, __LINE__, __FILE__);
    LONG type = 0;
    const HRESULT hr = host->GetToolInt(m_family, m_tool, 11, &type);
    host->Release();
    if (FAILED(hr)) return Err_Report_Unexpected(kPropertySource, __LINE__, __FILE__);
    *pVal = type == zemoSrvFTbl ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CToolPropertyObject::get_Domain(ZemoDomain* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    *pVal = zemoDomainTool;
    return S_OK;
}

// Asks the host by name on each call instead of returning the ID given to Bind.
STDMETHODIMP CToolPropertyObject::get_ID(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    return WithName([&](IHostApplication* h, VARIANT* n) { return h->GetToolPropertyId(m_family, m_tool, n, pVal); });
}

STDMETHODIMP CToolPropertyObject::get_Index(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    return WithName([&](IHostApplication* h, VARIANT* n) { return h->GetToolPropertyIndex(m_family, m_tool, n, pVal); });
}

STDMETHODIMP CToolPropertyObject::get_Name(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    *pVal = nullptr;
    return WithName([&](IHostApplication* h, VARIANT* n) { return h->GetToolPropertyName(m_family, m_tool, n, pVal); });
}

STDMETHODIMP CToolPropertyObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    *pVal = nullptr;
    // Null after ForgetCollection: a property that outlives its collection has no parent to offer.
    if (!m_collection) return Err_Report_Unexpected(kPropertySource, __LINE__, __FILE__);
    Properties* collection = nullptr;
    const HRESULT hr =
        static_cast<Properties*>(m_collection)->QueryInterface(IID_Properties, reinterpret_cast<void**>(&collection));
    if (SUCCEEDED(hr)) *pVal = collection;
    return hr;
}

STDMETHODIMP CToolPropertyObject::get_ReadOnly(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    *pVal = 0;
    return WithName([&](IHostApplication* h, VARIANT* n) {
        LONG flags = 0;
        const HRESULT hr = h->GetToolPropertyFlags(m_family, m_tool, n, &flags);
        // A true ZEMO_BOOL is written as -1, the COM convention; a failed call leaves the 0 set
        // above.
        if (SUCCEEDED(hr)) *pVal = (flags & kReadOnlyBit) ? -1 : 0;
        return hr;
    });
}

STDMETHODIMP CToolPropertyObject::put_ReadOnly(ZEMO_BOOL value) {
    return WithName([&](IHostApplication* h, VARIANT* n) {
        LONG flags = 0;
        const HRESULT hr = h->GetToolPropertyFlags(m_family, m_tool, n, &flags);
        if (FAILED(hr)) return hr;
        // Reads, changes and writes back, so the other flags are kept: flags of 0x3 become 0x7
        // when set, and 0x7 becomes 0x3 when cleared.
        flags = value ? (flags | kReadOnlyBit) : (flags & ~kReadOnlyBit);
        return h->SetToolPropertyFlags(m_family, m_tool, n, flags);
    });
}

STDMETHODIMP CToolPropertyObject::get_Type(SHORT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    return WithName([&](IHostApplication* h, VARIANT* n) {
        VARIANT value;
        VariantInit(&value);
        // The type is taken from the current value, fetched whole: a string gives VT_BSTR, 8, and
        // a 32-bit integer VT_I4, 3. The fetched value is then cleared, since it may own memory.
        const HRESULT hr = h->GetToolPropertyValue(m_family, m_tool, n, &value);
        if (SUCCEEDED(hr)) *pVal = SHORT(value.vt);
        VariantClear(&value);
        return hr;
    });
}

STDMETHODIMP CToolPropertyObject::get_Value(LONG, VARIANT* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    return WithName([&](IHostApplication* h, VARIANT* n) { return h->GetToolPropertyValue(m_family, m_tool, n, pVal); });
}

STDMETHODIMP CToolPropertyObject::put_Value(LONG, VARIANT* value) {
    if (!value) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    return WithName([&](IHostApplication* h, VARIANT* n) { return h->SetToolPropertyValue(m_family, m_tool, n, value); });
}

STDMETHODIMP CToolPropertyObject::Delete() {
    // Just a test that the host can be reached before anything changes; WithName fetches it again
    // for the deletion itself.
    IHostApplication* host = ReachHost();
    if (!host) return Err_Report_Unexpected(kPropertySource, __LINE__, __FILE__);
    host->Release();
    ZEMO_BOOL builtin = 0;
    // A failure to find out counts as builtin, so the property is left alone in both cases.
    if (FAILED(get_Builtin(&builtin)) || builtin) return Err_Report_Unexpected(kPropertySource, __LINE__, __FILE__);
    // The collection that handed this object out has gone with its Tool: nothing to take it from.
    if (!m_collection) return Err_Report_Unexpected(kPropertySource, __LINE__, __FILE__);
    // The cache's reference goes; the caller's keeps this object alive for the host call.
    AddRef();
    m_collection->Forget(this);
    // The entry has left the cache by now, whatever the host answers. WithName still reads m_name,
    // so the Release must come after it.
    const HRESULT hr =
        WithName([&](IHostApplication* h, VARIANT* n) { return h->DeleteToolProperty(m_family, m_tool, n); });
    Release();
    return hr;
}

STDMETHODIMP CToolPropertyObject::Duplicate(BSTR, Property** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    *pVal = nullptr;
    return Err_Report_Unimplemented(kPropertySource, __LINE__, __FILE__);
}

STDMETHODIMP CToolPropertyObject::get_IsAttribute(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPropertySource, __LINE__, __FILE__);
    *pVal = 0;
    return Err_Report_Unsupported(kPropertySource, __LINE__, __FILE__);
}

// ---- the enumerator -----------------------------------------------------------------------------

CToolEnumProperties::~CToolEnumProperties() {
    if (CToolPropertiesObject* collection = m_collection) {
        m_collection = nullptr;
        static_cast<Properties*>(collection)->Release();
    }
}

void CToolEnumProperties::Bind(CToolPropertiesObject* collection, ULONG position) {
    // Counted through Properties, so for an aggregated collection the count falls on the outer
    // Tool, and both stay alive as long as the enumerator. The destructor releases through the
    // same interface to match.
    static_cast<Properties*>(collection)->AddRef();
    m_collection = collection;
    m_position = position;
}

STDMETHODIMP CToolEnumProperties::Next(ULONG count, VARIANT* elements, ULONG* fetched) {
    // `fetched` may be null only when one element is asked for, because S_OK or S_FALSE then
    // already tells whether it was filled.
    if (!elements || (count != 1 && !fetched)) return gxauto::Bare(E_POINTER);
    if (fetched) *fetched = 0;
    VariantInit(&elements[0]);
    ULONG produced = 0;
    while (produced < count) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = LONG(m_position);
        Property* property = nullptr;
        // Any failure of get_Item ends the run, not just the end of the collection. With
        // properties at positions 0 to 2 and m_position 1, Next(5) fills two elements, leaves
        // m_position at 3 and returns S_FALSE.
        if (FAILED(m_collection->get_Item(&index, &property))) break;
        VariantInit(&elements[produced]);
        elements[produced].vt = VT_DISPATCH;
        // The reference from get_Item moves into the element, so the caller's VariantClear
        // releases it.
        elements[produced].pdispVal = property;
        ++produced;
        ++m_position;
    }
    if (fetched) *fetched = produced;
    return produced == count ? S_OK : S_FALSE;
}

STDMETHODIMP CToolEnumProperties::Skip(ULONG count) {
    LONG total = 0;
    m_collection->get_Count(&total);
    // The count is asked anew and may have shrunk below the position; the comparison keeps the
    // unsigned subtraction from wrapping. With 5 properties and position 3, Skip(4) has 2 left,
    // moves to 5 and returns S_FALSE.
    const ULONG left = ULONG(total) > m_position ? ULONG(total) - m_position : 0;
    const ULONG skipped = count < left ? count : left;
    m_position += skipped;
    return skipped == count ? S_OK : S_FALSE;
}

STDMETHODIMP CToolEnumProperties::Reset() {
    m_position = 0;
    return S_OK;
}

STDMETHODIMP CToolEnumProperties::Clone(IEnumVARIANT** out) {
    if (!out) return Err_Report_InvalidPointer(kCollectionSource, __LINE__, __FILE__);
    *out = nullptr;
    CComObject<CToolEnumProperties>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e))) return Err_Report_OutOfMemory(kCollectionSource, __LINE__, __FILE__);
    // The copy starts at the current position with its own count on the collection; after that the
    // two advance independently.
    e->Bind(m_collection, m_position);
    const HRESULT hr = e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(out));
    if (FAILED(hr)) {
        delete e;
        *out = nullptr;
    }
    return hr;
}
