// Property items read by name through IDispatch, and the controls table of a property list.
#include "uictrls/tlframe.h"

#include <gxdispatch.h>
#include <stylepropertyfactory.h>
#include <gxole.h>

#include <oleauto.h>

namespace {

// The member's value converted to VT_I4; FALSE when the member is missing or does not convert.
bool GetLong(IDispatch* object, std::u16string_view name, LONG* value, const std::vector<VARIANT>& args = {}) {
    // The caller's value is written only after both the read and the conversion succeed. Callers
    // such as GetPropertyInfo depend on this: they preset a default and ignore the result for
    // optional members.
    gx::ole::DispatchResult r = gx::ole::DispatchGet(object, name, args);
    if (FAILED(r.hr)) return false;
    VARIANT v;
    VariantInit(&v);
    // The converted variant holds a plain integer, so unlike the string in GetText it needs no
    // VariantClear.
    if (FAILED(VariantChangeType(&v, &r.value, 0, VT_I4))) return false;
    *value = v.lVal;
    return true;
}

bool GetText(IDispatch* object, std::u16string_view name, CString* text) {
    gx::ole::DispatchResult r = gx::ole::DispatchGet(object, name);
    if (FAILED(r.hr)) return false;
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, &r.value, 0, VT_BSTR))) return false;
    *text = CString(gx::BstrToAnsi(v.bstrVal).c_str());
    // Frees the string made by the conversion; the CString already has its own copy.
    VariantClear(&v);
    return true;
}

// The member's object (a reference for the caller); null when it gives none.
IDispatch* GetObject(IDispatch* object, std::u16string_view name, int index) {
    VARIANT arg;
    arg.vt = VT_I4;
    arg.lVal = index;
    gx::ole::DispatchResult r = gx::ole::DispatchGet(object, name, {arg});
    if (FAILED(r.hr)) return nullptr;
    // Either kind of object pointer is accepted, and QueryInterface both finds its IDispatch and
    // adds the reference the caller must release. A result of another type, such as a number,
    // leaves this null.
    IDispatch* found = nullptr;
    if (r.value.vt == VT_DISPATCH && r.value.pdispVal)
        r.value.pdispVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&found));
    else if (r.value.vt == VT_UNKNOWN && r.value.punkVal)
        r.value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&found));
    return found;
}

bool HasMember(IDispatch* object, const char16_t* name) {
    // GetIDsOfNames takes non-const names, hence the casts. It only looks the name up, so the
    // property's getter is not run by this test.
    OLECHAR* names[1] = {const_cast<OLECHAR*>(reinterpret_cast<const OLECHAR*>(name))};
    DISPID id = DISPID_UNKNOWN;
    return SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
}

} // namespace

int CollGetCount(IDispatch* pCollection, void*) {
    LONG count = 0;
    // A missing collection, an unreadable Count and a negative one all read as empty, so callers
    // can loop up to the result without a check.
    if (!pCollection || !GetLong(pCollection, u"Count", &count) || count < 0) return 0;
    return static_cast<int>(count);
}

BOOL CollGetItem(IDispatch* pCollection, int nIndex, IDispatch** ppItem, void*) {
    if (!ppItem) return FALSE;
    *ppItem = pCollection && nIndex >= 0 ? GetObject(pCollection, u"Item", nIndex) : nullptr;
    // The item pointer is null whenever the result is FALSE, also for a negative index, which is
    // not passed to the collection. On TRUE the caller holds a reference.
    return *ppItem != nullptr;
}

BOOL GetPropertyInfo(IDispatch* pItem, SPropertyInfo* pInfo, BOOL bValue) {
    if (!pItem || !pInfo) return FALSE;
    // Filled locally and copied out at the end, so the caller's structure stays unchanged when the
    // item lacks an Id or a Name.
    SPropertyInfo info;
    LONG id = 0, vt = VT_EMPTY, readOnly = 0, hidden = 0, category = 0, flags = 0;
    if (!GetLong(pItem, u"Id", &id) || !GetText(pItem, u"Name", &info.strName)) return FALSE;
    // From here on the members are optional, so results are ignored and a missing one keeps its
    // preset, for example VT_EMPTY for the type or 0 for the flags.
    GetLong(pItem, u"Type", &vt);
    GetLong(pItem, u"ReadOnly", &readOnly);
    GetLong(pItem, u"Hidden", &hidden);
    GetLong(pItem, u"Category", &category);
    GetLong(pItem, u"Flags", &flags);
    GetText(pItem, u"Description", &info.strDescription);
    info.nId = static_cast<UINT>(id);
    const bool hasValue = HasMember(pItem, u"Value");
    info.vtValue = static_cast<VARTYPE>(vt);
    // The order of the tests matters: hidden wins over everything, and an item without a Value
    // member is a group even if it also says it is read-only.
    info.nType = hidden    ? PROPINFO_TYPE_HIDDEN
                 : !hasValue ? PROPINFO_TYPE_GROUP
                 : readOnly  ? PROPINFO_TYPE_READONLY
                             : PROPINFO_TYPE_VALUE;
    info.nCategory = static_cast<int>(category);
    info.dwFlags = static_cast<DWORD>(flags);
    if (bValue && hasValue) {
        // pValue is the item itself rather than its current value, and it carries an added
        // reference. Callers that pass FALSE for bValue get none to release.
        info.pValue = pItem;
        pItem->AddRef();
    }
    *pInfo = info;
    return TRUE;
}

BOOL GetCategoryInfo(IDispatch* pItem, SPropCategoryInfo* pInfo, int) {
    if (!pItem || !pInfo) return FALSE;
    SPropCategoryInfo info;
    LONG id = 0, image = 0;
    // Only the category id is required. A missing name stays empty and a missing image stays 0.
    if (!GetLong(pItem, u"Category", &id)) return FALSE;
    GetText(pItem, u"CategoryName", &info.strName);
    GetLong(pItem, u"CategoryImage", &image);
    info.nId = static_cast<int>(id);
    info.nImage = static_cast<int>(image);
    *pInfo = info;
    return TRUE;
}

namespace {

// The composite's parts interface, null for an item that has none (a reference for the caller).
IPropertyComposite* CompositeOf(IDispatch* item) {
    IPropertyComposite* composite = nullptr;
    // A failed query is turned into null, so callers have one test for both a null item and one
    // without the interface.
    if (item && FAILED(item->QueryInterface(IID_IPropertyComposite, reinterpret_cast<void**>(&composite))))
        composite = nullptr;
    return composite;
}

} // namespace

BOOL GetCompPropContext(IDispatch* pComposite, int* pCount, int* pStart, int* pLimit, int* pReserved) {
    // start and reserved go in as well as out: the composite receives the caller's values, or -1
    // where the caller passed no pointer. Without a composite they come back unchanged.
    LONG count = 0, start = pStart ? *pStart : -1, limit = 0, reserved = pReserved ? *pReserved : -1;
    if (IPropertyComposite* composite = CompositeOf(pComposite)) {
        if (FAILED(composite->GetContext(&count, &start, &limit, &reserved))) count = 0;
        composite->Release();
    }
    if (count < 0) count = 0;
    // Keeps the limit between 0 and count. With a count of 5, a limit of 9 or -1 becomes 5 and a
    // limit of 3 stays. After a failed GetContext both end at 0.
    if (limit < 0 || limit > count) limit = count;
    if (pCount) *pCount = static_cast<int>(count);
    if (pStart) *pStart = static_cast<int>(start);
    if (pLimit) *pLimit = static_cast<int>(limit);
    if (pReserved) *pReserved = static_cast<int>(reserved);
    return count > 0;
}

BOOL GetCompPropItem(IDispatch* pComposite, int nIndex, IDispatch** ppItem) {
    if (!ppItem) return FALSE;
    *ppItem = nullptr;
    // A negative index skips the query, so there is no composite to release on the early return.
    IPropertyComposite* composite = nIndex >= 0 ? CompositeOf(pComposite) : nullptr;
    if (!composite) return FALSE;
    // Clears whatever a failed call may have left in the pointer, so the result below depends on
    // success alone.
    if (FAILED(composite->GetItem(nIndex, ppItem))) *ppItem = nullptr;
    composite->Release();
    return *ppItem != nullptr;
}

// ---- CControlsInfo --------------------------------------------------------------------------------

int CControlsInfo::Add(UINT nId, int nType, LPCSTR lpszName, LPCSTR lpszDescription, int nCategory, DWORD dwFlags,
                       HWND hWnd, int nState) {
    // Each entry is allocated on its own, so its address stays the same while m_entries grows.
    // Rows keep that address as their item data, which would dangle if the vector held the entries
    // directly.
    auto entry = std::make_unique<SControlInfo>();
    entry->nId = nId;
    entry->nType = nType;
    entry->strName = lpszName ? lpszName : "";
    entry->strDescription = lpszDescription ? lpszDescription : "";
    entry->nCategory = nCategory;
    entry->dwFlags = dwFlags;
    entry->hWnd = hWnd;
    entry->nState = nState;
    // The address must be noted before the move below, which leaves entry null.
    m_addresses.insert(entry.get());
    m_entries.push_back(std::move(entry));
    return GetSize() - 1;
}

SControlInfo* CControlsInfo::GetAt(int nIndex) const {
    // An index out of range gives null. The entry still belongs to the table, so callers must not
    // delete it.
    return nIndex >= 0 && nIndex < GetSize() ? m_entries[static_cast<size_t>(nIndex)].get() : nullptr;
}

SControlInfo* CControlsInfo::Find(UINT nId) const {
    // Add does not refuse a repeated id; the entry added first is the one found.
    for (const auto& e : m_entries)
        if (e->nId == nId) return e.get();
    return nullptr;
}
