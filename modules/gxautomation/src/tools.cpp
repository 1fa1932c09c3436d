// The Tools collection, the Tool object and the tools' enumerator over the host's tool families.
#include "tools.h"

#include "toolproperties.h"

#include <gxole.h>

namespace {

// Exposes the host's tools to automation as a collection, as single tool objects and as an
// enumerator. A tool is addressed by a family and an index inside it; the collection turns a
// caller's index into such a pair, and the map keeps one object for each pair in use. Property
// calls borrow the host interface for a single call and cache no answers. The enumerator holds its
// own host reference and walks the families until the host refuses a count. Tools keep an
// uncounted Application pointer, so ReleaseToolMap has to cut them loose before the Application
// goes.
const GUID& kToolSource = CLSID_XApplication;

// Tool information items of the host (IHostApplication::GetToolInt and GetToolText).
enum : LONG {
    kItemPrompt = 0,
    kItemBaseId = 1,
    kItemCount = 2,
    kItemFamilyOfId = 3,
    kItemTooltip = 4,
    kItemCommandName = 6,
    kItemMenuText = 7,
    kItemEnabled = 8,
    kItemToolOfId = 10,
    kItemType = 11,
    kItemStatus = 12,
    kItemCategory = 13,
};

// The tool goes in the high 16 bits and the family in the low 16, so family 3, tool 5 gives
// 0x00050003. Keys are distinct only while both values fit in 16 bits.
ULONG MapKey(LONG family, LONG tool) {
    return (ULONG(tool) << 16) | (ULONG(family) & 0xFFFF);
}

// The (family, tool) of a command id: items 3 and 10 with the id in the family argument.
bool PairOfCommand(IHostApplication* host, LONG id, LONG& family, LONG& tool) {
    return SUCCEEDED(host->GetToolInt(id, 0, kItemFamilyOfId, &family)) &&
           SUCCEEDED(host->GetToolInt(id, 0, kItemToolOfId, &tool));
}

// Element `i` of a one-dimensional array as a 32-bit integer, read by the element type.
bool ArrayElement(SAFEARRAY* array, VARTYPE type, LONG i, LONG& out) {
    switch (type) {
    case VT_I2: {
        SHORT v = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &v))) return false;
        out = v;
        return true;
    }
    case VT_I4: {
        LONG v = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &v))) return false;
        out = v;
        return true;
    }
    case VT_R4: {
        FLOAT v = 0;
        // The cast drops the fraction, so 1.9 gives 1. The range test comes first because
        // converting a float outside LONG is undefined in C++; in this negated form it also
        // refuses NaN.
        if (FAILED(SafeArrayGetElement(array, &i, &v)) || !(v > -2147483649.0f && v < 2147483648.0f)) return false;
        out = LONG(v);
        return true;
    }
    case VT_R8: {
        DOUBLE v = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &v)) || !(v > -2147483649.0 && v < 2147483648.0)) return false;
        out = LONG(v);
        return true;
    }
    case VT_I1: { // read as an unsigned byte
        unsigned char v = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &v))) return false;
        out = v;
        return true;
    }
    case VT_UI2: {
        USHORT v = 0;
        if (FAILED(SafeArrayGetElement(array, &i, &v))) return false;
        out = v;
        return true;
    }
    case VT_VARIANT: {
        VARIANT v, l;
        VariantInit(&v);
        VariantInit(&l);
        if (FAILED(SafeArrayGetElement(array, &i, &v))) return false;
        const HRESULT hr = VariantChangeType(&l, &v, 0, VT_I4);
        // The element is a copy that may own a string or an object, so it is cleared whether or
        // not the conversion worked.
        VariantClear(&v);
        if (FAILED(hr)) return false;
        out = l.lVal;
        return true;
    }
    default: return false;
    }
}

} // namespace

HRESULT gxauto::BoundApplication(CApplicationObject* app, IApplication** out) {
    if (!out) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!app) return gxauto::Bare(E_FAIL);
    return static_cast<IApplication*>(app)->QueryInterface(IID_IApplication, reinterpret_cast<void**>(out));
}

// out must not be null: it is written before any check, unlike in BoundApplication.
HRESULT gxauto::HostOf(CApplicationObject* app, IHostApplication** out) {
    *out = nullptr;
    return app ? app->HostInterface(out) : E_FAIL;
}

// ---- the tool map -------------------------------------------------------------------------------

HRESULT ToolObjectFromHost(LONG family, LONG tool, CToolObject** out, BOOL create, CApplicationObject* app) {
    if (!out) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!app) return gxauto::Bare(E_FAIL);
    auto& map = app->ToolMap();
    if (const auto it = map.find(MapKey(family, tool)); it != map.end()) {
        *out = it->second;
        return S_OK;
    }
    if (!create) return gxauto::Bare(E_FAIL);
    CComObject<CToolObject>* made = nullptr;
    HRESULT hr = gxauto::NewObject(&made);
    if (FAILED(hr)) return Err_Report_OutOfMemory(kToolSource, __LINE__, __FILE__);
    hr = made->Bind(app, family, tool);
    if (FAILED(hr)) {
        delete made;
        return hr;
    }
    *out = made;
    // The map's reference keeps the object alive; a caller that keeps the pointer must add its
    // own.
    return S_OK;
}

void ReleaseToolMap(std::map<ULONG, CToolObject*>& map) {
    std::map<ULONG, CToolObject*> tools;
    // The entries move to a local map first, so a release that reaches back into the Application's
    // map cannot disturb this walk.
    tools.swap(map);
    for (auto& [key, tool] : tools) {
        // Detach comes before the release: if that was the last reference, the destructor sees no
        // Application and leaves the map alone. A tool held elsewhere lives on unbound.
        tool->Detach();
        gxauto::OwnerRelease(tool);
    }
}

// ---- Tool ---------------------------------------------------------------------------------------

CToolObject::~CToolObject() {
    if (m_app) {
        auto& map = m_app->ToolMap();
        if (const auto it = map.find(MapKey(m_family, m_tool)); it != map.end() && it->second == this) map.erase(it);
    }
    if (IUnknown* properties = m_properties) {
        m_properties = nullptr;
        properties->Release();
    }
}

// Call this only after a lookup has missed, as ToolObjectFromHost does: the assignment replaces an
// existing entry without giving back that entry's reference. A refused call leaves the object
// unbound.
HRESULT CToolObject::Bind(CApplicationObject* app, LONG family, LONG tool) {
    if (family < 0 || !app) return gxauto::Bare(E_FAIL);
    m_app = app;
    m_family = family;
    m_tool = tool;
    app->ToolMap()[MapKey(family, tool)] = this;
    gxauto::OwnerAddRef(this); // the map's
    return S_OK;
}

// Takes a host reference for one call and gives it back whether the call works or fails. The
// callable's HRESULT is returned unchanged.
template <class F>
HRESULT CToolObject::WithHost(F call) {
    if (!m_app) return gxauto::Bare(E_FAIL);
    IHostApplication* host = nullptr;
    HRESULT hr = gxauto::HostOf(m_app, &host);
    if (FAILED(hr)) return hr;
    hr = call(host);
    host->Release();
    return hr;
}

HRESULT CToolObject::GetInt(LONG item, LONG* out) {
    if (!out) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *out = 0;
    return WithHost([&](IHostApplication* h) { return h->GetToolInt(m_family, m_tool, item, out); });
}

HRESULT CToolObject::GetText(LONG item, LONG lcid, BSTR* out) {
    if (!out) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *out = nullptr;
    return WithHost([&](IHostApplication* h) { return h->GetToolText(m_family, m_tool, item, lcid, out); });
}

HRESULT CToolObject::PutText(LONG item, LONG lcid, BSTR value) {
    return WithHost([&](IHostApplication* h) { return h->SetToolText(m_family, m_tool, item, lcid, value); });
}

STDMETHODIMP CToolObject::get_Active(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *pVal = 0;
    return WithHost([&](IHostApplication* h) {
        INT active = 0;
        // Any non-zero host value becomes -1, the automation form of true.
        const HRESULT hr = h->GetToolActive(m_family, m_tool, &active);
        *pVal = active ? -1 : 0;
        return hr;
    });
}

STDMETHODIMP CToolObject::get_Application(IApplication** pVal) {
    return gxauto::BoundApplication(m_app, pVal);
}

STDMETHODIMP CToolObject::get_Parent(IApplication** pVal) {
    return gxauto::BoundApplication(m_app, pVal);
}

STDMETHODIMP CToolObject::get_Builtin(ZEMO_BOOL* pVal) {
    if (pVal) *pVal = 0;
    return Err_Report_Unimplemented(kToolSource, __LINE__, __FILE__);
}

STDMETHODIMP CToolObject::get_Category(LONG lcid, BSTR* pVal) {
    return GetText(kItemCategory, lcid, pVal);
}

STDMETHODIMP CToolObject::put_Category(LONG lcid, BSTR value) {
    return PutText(kItemCategory, lcid, value);
}

STDMETHODIMP CToolObject::get_CommandName(LONG lcid, BSTR* pVal) {
    return GetText(kItemCommandName, lcid, pVal);
}

STDMETHODIMP CToolObject::put_CommandName(LONG lcid, BSTR value) {
    return PutText(kItemCommandName, lcid, value);
}

STDMETHODIMP CToolObject::get_MenuText(LONG lcid, BSTR* pVal) {
    return GetText(kItemMenuText, lcid, pVal);
}

STDMETHODIMP CToolObject::put_MenuText(LONG lcid, BSTR value) {
    return PutText(kItemMenuText, lcid, value);
}

STDMETHODIMP CToolObject::get_Prompt(LONG lcid, BSTR* pVal) {
    return GetText(kItemPrompt, lcid, pVal);
}

STDMETHODIMP CToolObject::put_Prompt(LONG lcid, BSTR value) {
    return PutText(kItemPrompt, lcid, value);
}

STDMETHODIMP CToolObject::get_TooltipText(LONG lcid, BSTR* pVal) {
    return GetText(kItemTooltip, lcid, pVal);
}

STDMETHODIMP CToolObject::put_TooltipText(LONG lcid, BSTR value) {
    return PutText(kItemTooltip, lcid, value);
}

STDMETHODIMP CToolObject::get_Enabled(ZEMO_BOOL* pVal) {
    LONG value = 0;
    // A null pVal is passed on as a null out, which makes GetInt report InvalidPointer; otherwise
    // the LONG is read locally and folded to -1 or 0.
    const HRESULT hr = GetInt(kItemEnabled, pVal ? &value : nullptr);
    if (pVal) *pVal = value ? -1 : 0;
    return hr;
}

STDMETHODIMP CToolObject::put_Enabled(ZEMO_BOOL value) {
    return WithHost([&](IHostApplication* h) { return h->SetToolInt(m_family, m_tool, kItemEnabled, LONG(SHORT(value))); });
}

STDMETHODIMP CToolObject::get_ID(LONG* pVal) {
    const HRESULT hr = GetInt(kItemBaseId, pVal);
    // The host's number is a base to which the tool's index is added: base 100 and tool 3 give
    // 103. A null pVal has already failed in GetInt, so it is not dereferenced here.
    if (SUCCEEDED(hr)) *pVal += m_tool;
    return hr;
}

// Answered from the stored pair without the host, so it still works after the Application has
// detached.
STDMETHODIMP CToolObject::get_Index(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *pVal = m_tool;
    return S_OK;
}

STDMETHODIMP CToolObject::get_Status(LONG* pVal) {
    return GetInt(kItemStatus, pVal);
}

STDMETHODIMP CToolObject::put_Status(LONG value) {
    return WithHost([&](IHostApplication* h) { return h->SetToolInt(m_family, m_tool, kItemStatus, value); });
}

STDMETHODIMP CToolObject::get_Type(ZemoExtSrvType* pVal) {
    LONG value = 0;
    const HRESULT hr = GetInt(kItemType, pVal ? &value : nullptr);
    if (pVal) *pVal = ZemoExtSrvType(value);
    return hr;
}

STDMETHODIMP CToolObject::Activate() {
    return WithHost([&](IHostApplication* h) { return h->ActivateTool(m_family, m_tool); });
}

STDMETHODIMP CToolObject::Delete() {
    return Err_Report_Unimplemented(kToolSource, __LINE__, __FILE__);
}

STDMETHODIMP CToolObject::get_Properties(Properties** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_properties) {
        HRESULT hr = S_OK;
        if (gxauto::CreationFails()) return Err_Report_OutOfMemory(kToolSource, __LINE__, __FILE__);
        // The Tool is the outer object of this aggregate. Under COM's aggregation rules the
        // Properties interface handed out counts on the Tool and so keeps it alive.
        auto* made = CGXAggObject<CToolPropertiesObject>::Create(static_cast<Tool*>(this), &hr);
        if (!made) return hr == E_OUTOFMEMORY ? Err_Report_OutOfMemory(kToolSource, __LINE__, __FILE__) : hr;
        made->AddRef();
        hr = made->m_contained.Bind(m_family, m_tool);
        if (FAILED(hr)) {
            made->Release();
            return hr;
        }
        // Kept only once Bind has succeeded, so after a failure m_properties is still null and the
        // next request tries again.
        m_properties = made;
    }
    return m_properties->QueryInterface(IID_Properties, reinterpret_cast<void**>(pVal));
}

// ---- Tools --------------------------------------------------------------------------------------

HRESULT CToolsObject::Bind(CApplicationObject* app) {
    if (!app) app = GetApplicationObject(TRUE);
    if (!app) return gxauto::Bare(E_FAIL);
    m_app = app;
    return S_OK;
}

STDMETHODIMP CToolsObject::get_ActiveTool(Tool** pVal) {
    if (pVal) *pVal = nullptr;
    return Err_Report_Unimplemented(kToolSource, __LINE__, __FILE__);
}

STDMETHODIMP CToolsObject::get_Application(IApplication** pVal) {
    return gxauto::BoundApplication(m_app, pVal);
}

STDMETHODIMP CToolsObject::get_Parent(IApplication** pVal) {
    return gxauto::BoundApplication(m_app, pVal);
}

STDMETHODIMP CToolsObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *pVal = 0;
    IHostApplication* host = nullptr;
    if (FAILED(gxauto::HostOf(m_app, &host))) return Err_Report_Unexpected(kToolSource, __LINE__, __FILE__);
    LONG total = 0, n = 0;
    // A failing count is the end of the families and not an error. Counts of 3, 0 and 2 followed
    // by a refusal give 5; an empty family does not stop the walk.
    for (LONG family = 0; SUCCEEDED(host->GetToolInt(family, 0, kItemCount, &n)); ++family)
        total += n;
    host->Release();
    *pVal = total;
    return S_OK;
}

// The variant's type decides how the index is read: VT_I4 7 is the eighth tool, while VT_UI4 7 is
// command id 7. By-reference variants must be resolved beforehand, which get_Item does.
bool CToolsObject::Resolve(IHostApplication* host, const VARIANT& index, LONG& family, LONG& tool) {
    const VARTYPE vt = index.vt;
    if (vt & VT_ARRAY) {
        SAFEARRAY* array = index.parray;
        LONG lower = 0, upper = 0;
        if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
            FAILED(SafeArrayGetUBound(array, 1, &upper)) || LONGLONG(upper) - lower != 2)
            return false;
        // Reading starts at the array's own lower bound. The pair is not compared with the host's
        // counts here.
        return ArrayElement(array, vt & VT_TYPEMASK, lower, family) &&
               ArrayElement(array, vt & VT_TYPEMASK, lower + 1, tool);
    }
    switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_I1:
    case VT_UI1:
    case VT_UI2: {
        VARIANT position;
        VariantInit(&position);
        // VariantChangeType rounds to the nearest integer, so 1.7 is position 2, while float
        // elements of an array lose their fraction.
        if (FAILED(VariantChangeType(&position, &index, 0, VT_I4)) || position.lVal < 0) return false;
        // A flat position over the families in order.
        LONGLONG remaining = LONGLONG(position.lVal) + 1;
        // With counts 3, 0 and 2, position 4 starts with remaining at 5; family 0 leaves 2, family
        // 1 leaves it at 2, and family 2 brings the difference to 0, which gives family 2, tool 1.
        // A position past the last tool ends when the host refuses a count.
        for (LONG f = 0; remaining > 0; ++f) {
            LONG n = 0;
            if (FAILED(host->GetToolInt(f, 0, kItemCount, &n))) return false;
            if (remaining - n < 1) {
                family = f;
                tool = LONG(remaining - 1);
                return true;
            }
            remaining -= n;
        }
        return false;
    }
    case VT_UI4: return PairOfCommand(host, LONG(index.ulVal), family, tool);
    case VT_BSTR: {
        const std::string name = gx::BstrToAnsi(index.bstrVal);
        LONG id = 0;
        // A null BSTR reaches the host as a null pointer, not as an empty string.
        if (FAILED(host->FindToolCommand(index.bstrVal ? const_cast<char*>(name.c_str()) : nullptr, &id)))
            return false;
        return PairOfCommand(host, id, family, tool);
    }
    default: return false;
    }
}

STDMETHODIMP CToolsObject::get_Item(VARIANT* Index, Tool** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *pVal = nullptr;
    IHostApplication* host = nullptr;
    if (FAILED(gxauto::HostOf(m_app, &host))) return Err_Report_Unexpected(kToolSource, __LINE__, __FILE__);
    CComVariant index;
    LONG family = 0, tool = 0;
    // VariantCopyInd follows a by-reference variant to its value, so Resolve sees plain types. A
    // null Index, a failed copy and an unresolved index all end in the same InvalidArg.
    const bool found = Index && SUCCEEDED(VariantCopyInd(&index, Index)) && Resolve(host, index, family, tool);
    host->Release();
    if (!found) return Err_Report_InvalidArg(kToolSource, __LINE__, __FILE__);
    return m_app->_TDispatch(family, tool, pVal);
}

STDMETHODIMP CToolsObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *pVal = nullptr;
    IHostApplication* host = nullptr;
    if (FAILED(gxauto::HostOf(m_app, &host))) return Err_Report_Unexpected(kToolSource, __LINE__, __FILE__);
    CComObject<CEnumTools>* e = nullptr;
    HRESULT hr = gxauto::NewObject(&e);
    if (SUCCEEDED(hr)) {
        // Bind must precede Reset, which asks the host. If Reset finds no tools, the enumerator is
        // still handed out and its Next answers S_FALSE.
        e->Bind(host);
        e->Reset();
        hr = e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(pVal));
        if (FAILED(hr)) delete e;
    } else {
        hr = Err_Report_OutOfMemory(kToolSource, __LINE__, __FILE__);
    }
    host->Release();
    return hr;
}

// ---- the enumerator -----------------------------------------------------------------------------

CEnumTools::~CEnumTools() {
    if (IHostApplication* host = m_host) {
        m_host = nullptr;
        host->Release();
    }
}

void CEnumTools::Bind(IHostApplication* host) {
    host->AddRef();
    m_host = host;
}

// The three position members move together: either m_index lies from 0 to m_count - 1 in a family
// with tools, or all three are -1. Next and Skip test only m_family for the exhausted state.
HRESULT CEnumTools::Position(LONG f) {
    for (;; ++f) {
        LONG n = 0;
        const HRESULT hr = m_host->GetToolInt(f, 0, kItemCount, &n);
        if (FAILED(hr)) {
            m_family = m_index = m_count = -1;
            return hr;
        }
        if (n > 0) {
            m_family = f;
            m_index = 0;
            m_count = n;
            return S_OK;
        }
    }
}

STDMETHODIMP CEnumTools::Next(ULONG count, VARIANT* elements, ULONG* fetched) {
    if (!elements || (count != 1 && !fetched)) return gxauto::Bare(E_POINTER);
    if (fetched) *fetched = 0;
    VariantInit(&elements[0]);
    if (m_family < 0) return S_FALSE;
    CApplicationObject* app = GetApplicationObject(FALSE);
    if (!app) return Err_Report_Unexpected(kToolSource, __LINE__, __FILE__);
    ULONG delivered = 0;
    HRESULT failure = S_OK;
    while (delivered < count) {
        Tool* tool = nullptr;
        failure = app->_TDispatch(m_family, m_index, &tool);
        if (FAILED(failure)) break;
        VariantInit(&elements[delivered]);
        elements[delivered].vt = VT_DISPATCH;
        // There is no AddRef here: the reference from _TDispatch passes to the caller inside the
        // variant, and VariantClear gives it back.
        elements[delivered].pdispVal = tool;
        ++delivered;
        // The position moves only after a delivery, so a tool that failed is tried again by the
        // next call. Past a family's last tool, the next family with tools is sought.
        if (++m_index >= m_count && FAILED(Position(m_family + 1))) break;
    }
    if (fetched) *fetched = delivered;
    // Delivering exactly the last tools is still S_OK, and the following call gives S_FALSE. A
    // failure after some deliveries shows only as S_FALSE with the smaller count.
    if (delivered == count) return S_OK;
    return delivered > 0 ? S_FALSE : (FAILED(failure) ? failure : S_FALSE);
}

STDMETHODIMP CEnumTools::Skip(ULONG count) {
    if (m_family < 0) return S_FALSE;
    ULONGLONG n = count;
    // While a family is set, m_index is below m_count, so each pass uses up at least 1. Skipping 4
    // from index 1 of 3 uses up 2 and lands on index 2 of the next family, if that has 3 tools or
    // more.
    while (n >= ULONGLONG(m_count - m_index)) {
        n -= ULONGLONG(m_count - m_index);
        const HRESULT hr = Position(m_family + 1);
        if (FAILED(hr)) return hr;
    }
    m_index += LONG(n);
    return S_OK;
}

STDMETHODIMP CEnumTools::Reset() {
    return Position(0);
}

STDMETHODIMP CEnumTools::Clone(IEnumVARIANT** out) {
    if (!out) return Err_Report_InvalidPointer(kToolSource, __LINE__, __FILE__);
    *out = nullptr;
    CComObject<CEnumTools>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e))) return Err_Report_OutOfMemory(kToolSource, __LINE__, __FILE__);
    // The clone takes its own host reference and copies the position without Reset, so it goes on
    // from the same tool and then moves independently.
    e->Bind(m_host);
    e->m_family = m_family;
    e->m_index = m_index;
    e->m_count = m_count;
    const HRESULT hr = e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(out));
    if (FAILED(hr)) delete e;
    return hr;
}
