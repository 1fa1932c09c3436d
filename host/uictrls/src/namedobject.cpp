// Kinds, the property table, column settings, property collections, named objects and collections.
#include <uictrls.h>

#include <gxdispatch.h>
#include <gxole.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <strings.h>

// Holds the data behind named objects: tables of properties and kinds, a text form for settings,
// and objects with a property collection and optional members. A change asked for through
// SetPropValue first passes a virtual hook that may refuse it, is then stored, and is reported
// through Notify to the owning collection, which sends it on to windows. Collections keep their
// objects grouped by kind and index them by attachment. The property table and the templates are
// reached through two global pointers; while these are null, AddPropInfo fails and template
// lookups find nothing.
CPropertiesInfo* g_pPropertiesInfoStuff = nullptr;
CNamedObjectsArray* g_pNamedObjectsTemplates = nullptr;

UINT NObjectNotifyMessage() {
    static const UINT message = RegisterWindowMessageA("WM_NOBJECT_NOTIFY");
    return message;
}

namespace {

// Id 0 means no text, so a registration may leave out a string.
CString LoadText(UINT id) {
    CString text;
    if (id) text.LoadString(id);
    return text;
}

// A description splits at "\n" into tool tip and short name (the whole text without one).
void SplitDescription(const CString& text, CString& toolTip, CString& shortName) {
    // Only the first newline splits: "Line color\nColor" gives the tool tip "Line color" and the
    // short name "Color".
    const int at = text.Find('\n');
    if (at < 0) {
        toolTip = text;
        shortName = text;
        return;
    }
    toolTip = text.Left(at);
    shortName = text.Mid(at + 1);
}

// Being a function static, the map exists from the first call on, even one made during static
// initialisation. Adding kinds does not move the entries of a std::map, so pointers handed out by
// GetNamedObjectTypeInfo stay good until the map is cleared.
std::map<int, SNamedObjectTypeInfo>& TypeInfos() {
    static std::map<int, SNamedObjectTypeInfo> infos;
    return infos;
}

// The key is the whole template text, so "Axis#" and "Axis#5" are numbered apart.
std::map<std::string, int>& LastTemplateNumbers() {
    static std::map<std::string, int> numbers;
    return numbers;
}

} // namespace

// ---- the property table -------------------------------------------------------------------------

void CPropertiesInfo::Add(const SPropInfo& info) {
    // Ids are not checked for duplicates; Find returns the first match, so the earlier
    // registration wins.
    m_infos.push_back(info);
}

const SPropInfo* CPropertiesInfo::Find(UINT nId) const {
    for (const SPropInfo& info : m_infos)
        if (info.nId == nId) return &info;
    return nullptr;
}

// A switch and the property it governs are tied by a shared name id. If switch 20 and property 21
// both have name id 7, asking for 20 gives the entry of 21. An unknown id, or one that is not a
// switch, gives null.
const SPropInfo* CPropertiesInfo::SwitchedProperty(UINT nSwitchId) const {
    const SPropInfo* sw = Find(nSwitchId);
    if (!sw || sw->nEditKind != NOBJ_EDIT_SWITCH) return nullptr;
    for (const SPropInfo& info : m_infos)
        if (info.nNameId == sw->nNameId && info.nEditKind != NOBJ_EDIT_SWITCH) return &info;
    return nullptr;
}

BOOL AddPropInfo(UINT nId, int nEditKind, UINT nNameId, UINT nDescId, UINT nBitmapId, int nImage, int nFlag) {
    if (!g_pPropertiesInfoStuff) return FALSE;
    SPropInfo info;
    info.nId = nId;
    info.nEditKind = nEditKind;
    info.nNameId = nNameId;
    info.nDescId = nDescId;
    info.nBitmapId = nBitmapId;
    info.nImage = nImage;
    info.nFlag = nFlag;
    // The texts are read once, at registration, so the string resources must be loadable by then.
    info.strName = LoadText(nNameId);
    SplitDescription(LoadText(nDescId), info.strToolTip, info.strShortName);
    g_pPropertiesInfoStuff->Add(info);
    return TRUE;
}

// ---- column settings ----------------------------------------------------------------------------

void CControlsSettings::Add(LPCSTR lpszName, int nIndex, int cx, int cy, DWORD dwFlags, DWORD dwData) {
    SControlSetting entry;
    entry.strName = lpszName ? lpszName : "";
    entry.nIndex = nIndex;
    entry.cx = cx;
    entry.cy = cy;
    entry.dwFlags = dwFlags;
    entry.dwData = dwData;
    m_entries.push_back(entry);
}

// Returns the first entry of that name. Null asks for the empty name, which is also what Add
// stores for a null name.
SControlSetting* CControlsSettings::Find(LPCSTR lpszName) {
    for (SControlSetting& entry : m_entries)
        if (entry.strName == (lpszName ? lpszName : "")) return &entry;
    return nullptr;
}

CString CControlsSettings::Format(const SControlSetting& entry) {
    CString text;
    // For example, "Size" with index -1, cx 100, cy 0, flags 1 and data 16 becomes
    // "Size,FFFFFFFF,00000064,00000000,00000001,10". The name goes in as it is, commas included,
    // because Parse splits from the right.
    text.Format("%s,%08X,%08X,%08X,%08X,%X", static_cast<LPCSTR>(entry.strName),
                static_cast<unsigned>(entry.nIndex), static_cast<unsigned>(entry.cx),
                static_cast<unsigned>(entry.cy), static_cast<unsigned>(entry.dwFlags),
                static_cast<unsigned>(entry.dwData));
    return text;
}

BOOL CControlsSettings::Parse(LPCSTR lpszText, SControlSetting& entry) {
    if (!lpszText) return FALSE;
    const std::string text(lpszText);
    // The name is everything before the last five fields.
    size_t commas[5];
    size_t pos = text.size();
    // Finds the last five commas from right to left, so commas in the name survive: in
    // "A,B,0,64,0,1,10" they are at 12, 10, 8, 5 and 3, which leaves "A,B" as the name.
    for (int i = 4; i >= 0; --i) {
        // With a comma at position 0, pos - 1 would wrap round and rfind would search the whole
        // text again.
        const size_t at = pos == 0 ? std::string::npos : text.rfind(',', pos - 1);
        if (at == std::string::npos) return FALSE;
        commas[i] = at;
        pos = at;
    }
    unsigned values[5];
    for (int i = 0; i < 5; ++i) {
        const size_t start = commas[i] + 1;
        const size_t end = i < 4 ? commas[i + 1] : text.size();
        const std::string field = text.substr(start, end - start);
        // Eight hex digits fill 32 bits, so a longer field is refused rather than cut.
        if (field.empty() || field.size() > 8) return FALSE;
        char* stop = nullptr;
        values[i] = static_cast<unsigned>(std::strtoul(field.c_str(), &stop, 16));
        if (*stop) return FALSE;
    }
    // entry is first written here, after every field has passed, so a refused text leaves it
    // unchanged.
    entry.strName = text.substr(0, commas[0]).c_str();
    entry.nIndex = static_cast<int>(values[0]);
    entry.cx = static_cast<int>(values[1]);
    entry.cy = static_cast<int>(values[2]);
    entry.dwFlags = values[3];
    entry.dwData = values[4];
    return TRUE;
}

// ---- kinds --------------------------------------------------------------------------------------

BOOL AddNamedObjectTypeInfo(int nKind, int nMemberKind, int, UINT nNameId, UINT nBitmapId, int nImage, int) {
    SNamedObjectTypeInfo& info = TypeInfos()[nKind];
    // Registering a kind again starts it afresh and drops its extension, type name and UI names.
    // The setters below therefore come after this call; for a kind not yet registered they return
    // FALSE.
    info = SNamedObjectTypeInfo{};
    info.nKind = nKind;
    info.nMemberKind = nMemberKind;
    info.nNameId = nNameId;
    info.nBitmapId = nBitmapId;
    info.nImage = nImage;
    info.strName = LoadText(nNameId);
    SplitDescription(info.strName, info.strToolTip, info.strShortName);
    return TRUE;
}

namespace {
SNamedObjectTypeInfo* Info(int nKind) {
    auto it = TypeInfos().find(nKind);
    return it == TypeInfos().end() ? nullptr : &it->second;
}
} // namespace

BOOL SetNamedObjectTypeTemplateExtension(int nKind, LPCSTR lpszExtension) {
    SNamedObjectTypeInfo* info = Info(nKind);
    if (!info) return FALSE;
    info->strExtension = lpszExtension ? lpszExtension : "";
    return TRUE;
}

BOOL SetNamedObjectTypeName(int nKind, UINT nStringId, LPCSTR lpszName) {
    SNamedObjectTypeInfo* info = Info(nKind);
    if (!info) return FALSE;
    // A given name wins over the string id, which is loaded only when lpszName is null.
    info->strTypeName = lpszName ? CString(lpszName) : LoadText(nStringId);
    // Type names that differ only after the first 31 characters get the same storage name.
    info->strStorageName = info->strTypeName.Left(31);
    return TRUE;
}

BOOL SetNamedObjectTypeUINames(int nKind, UINT nFirstId, UINT nSecondId) {
    SNamedObjectTypeInfo* info = Info(nKind);
    if (!info) return FALSE;
    info->strUINames[0] = LoadText(nFirstId);
    info->strUINames[1] = LoadText(nSecondId);
    return TRUE;
}

const SNamedObjectTypeInfo* GetNamedObjectTypeInfo(int nKind) {
    return Info(nKind);
}

CNamedObject* GetNamedObjectTypeTemplate(int nKind) {
    if (!g_pNamedObjectsTemplates) return nullptr;
    // The template of a kind is the first object of that kind in the collection. The range is
    // empty when there is none, and the answer is then null.
    const int start = g_pNamedObjectsTemplates->StartIndex(nKind);
    return start < g_pNamedObjectsTemplates->EndIndex(nKind) ? g_pNamedObjectsTemplates->GetAt(start) : nullptr;
}

// Ends every pointer got from GetNamedObjectTypeInfo and makes template numbering start again from
// the base numbers.
void DeleteAllNamedObjectTypeInfo() {
    TypeInfos().clear();
    LastTemplateNumbers().clear();
}

// Puts a number in place of the "#" and the digits after it. With "View#3", n = -1 gives "View3"
// on the first call and "View4" on the next, while n = 5 gives 3 + 5, "View8". A text without "#"
// comes back unchanged and is not counted.
CString GetNextNamdObjectTemplateName(LPCSTR lpszTemplate, int n) {
    const std::string text(lpszTemplate ? lpszTemplate : "");
    const size_t hash = text.find('#');
    if (hash == std::string::npos) return CString(text.c_str());
    size_t end = hash + 1;
    // Takes nine digits at most, so that atoi stays within int; a tenth digit remains as text
    // after the number.
    while (end < text.size() && end - hash <= 9 && text[end] >= '0' && text[end] <= '9')
        ++end;
    const int base = end > hash + 1 ? std::atoi(text.substr(hash + 1, end - hash - 1).c_str()) : 0;
    int number;
    auto& last = LastTemplateNumbers();
    if (n == -1) {
        auto it = last.find(text);
        number = it == last.end() ? base : it->second + 1;
    } else {
        number = base + n;
    }
    // The highest number used is kept, so asking for a lower one by n does not make a later n = -1
    // repeat a name.
    last[text] = std::max(number, last.count(text) ? last[text] : number);
    const std::string name = text.substr(0, hash) + std::to_string(number) + text.substr(end);
    return CString(name.c_str());
}

// ---- property collections -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CObjXDBPropColl, CXCmdTarget)

BEGIN_INTERFACE_MAP(CObjXDBPropColl, CXCmdTarget)
INTERFACE_PART(CObjXDBPropColl, IID_IDBCOLLECTION, DBCollection)
END_INTERFACE_MAP()

CObjXDBPropColl* CObjXDBPropColl::Create(CNamedObject* pOwner, IUnknown* pOuter) {
    auto* props = new CObjXDBPropColl;
    props->m_pOwner = pOwner;
    return AfxCompleteCreation(props, pOuter) ? props : nullptr;
}

CObjXDBPropColl::~CObjXDBPropColl() {
    // The values are held as plain VARIANTs, which free nothing by themselves; strings and
    // interfaces must be released here.
    for (SProp& p : m_props)
        VariantClear(&p.value);
}

// A known id gets its value replaced, which keeps ids unique within the collection.
void CObjXDBPropColl::AddProperty(UINT nId, const VARIANT& value) {
    for (SProp& p : m_props)
        if (p.nId == nId) {
            VariantCopy(&p.value, &value);
            return;
        }
    SProp p{nId, {}};
    VariantInit(&p.value);
    VariantCopy(&p.value, &value);
    // p is deliberately not cleared: the stored element takes over its contents, and the
    // destructor frees them.
    m_props.push_back(p);
}

const VARIANT* CObjXDBPropColl::Find(UINT nId) const {
    for (const SProp& p : m_props)
        if (p.nId == nId) return &p.value;
    return nullptr;
}

// Unlike AddProperty, this refuses an id that is not there. It writes the value alone, with no
// hook and no notice.
BOOL CObjXDBPropColl::SetValue(UINT nId, const VARIANT& value) {
    for (SProp& p : m_props)
        if (p.nId == nId) return SUCCEEDED(VariantCopy(&p.value, &value));
    return FALSE;
}

// Builds a zero-based array of strings with one row per property, the name in column 0 and the
// value in column 1. The caller owns the result.
SAFEARRAY* CObjXDBPropColl::CreateNamedValues() const {
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(m_props.size()), 0}, {2, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_BSTR, 2, bounds);
    if (!array) return nullptr;
    LONG row = 0;
    for (const SProp& p : m_props) {
        CString name;
        if (g_pPropertiesInfoStuff)
            if (const SPropInfo* info = g_pPropertiesInfoStuff->Find(p.nId)) name = info->strName;
        // A property without a table entry or a name is shown by its id, so id 42 gives "42".
        if (name.IsEmpty()) name.Format("%u", p.nId);
        VARIANT text;
        VariantInit(&text);
        // A value that cannot be turned into text leaves this VARIANT empty, and its cell becomes
        // an empty string.
        VariantChangeType(&text, &p.value, 0, VT_BSTR);
        const std::string value = text.vt == VT_BSTR ? gx::BstrToAnsi(text.bstrVal) : std::string();
        VariantClear(&text);
        const std::string cells[2] = {std::string(name).substr(0, 255), value.substr(0, 255)};
        for (LONG column = 0; column < 2; ++column) {
            LONG at[2] = {row, column};
            BSTR cell = gx::BstrFromAnsi(cells[column]);
            SafeArrayPutElement(array, at, cell);
            // SafeArrayPutElement stores its own copy of the string, so this one must be freed.
            SysFreeString(cell);
        }
        ++row;
    }
    return array;
}

IMPLEMENT_NESTED_IUNKNOWN(CObjXDBPropColl, DBCollection)
STDMETHODIMP CObjXDBPropColl::XDBCollection::GetCount(LONG* pCount) {
    METHOD_PROLOGUE(CObjXDBPropColl, DBCollection)
    if (!pCount) return E_POINTER;
    *pCount = pThis->GetCount();
    return S_OK;
}
STDMETHODIMP CObjXDBPropColl::XDBCollection::GetItem(LONG nIndex, LONG* pId, VARIANT* pValue) {
    METHOD_PROLOGUE(CObjXDBPropColl, DBCollection)
    if (nIndex < 0 || nIndex >= pThis->GetCount()) return E_INVALIDARG;
    const SProp& p = pThis->GetAt(nIndex);
    // Either output may be null, so a caller can ask for the id alone or the value alone.
    if (pId) *pId = static_cast<LONG>(p.nId);
    return pValue ? VariantCopy(pValue, &p.value) : S_OK;
}
STDMETHODIMP CObjXDBPropColl::XDBCollection::GetValue(LONG nId, VARIANT* pValue) {
    METHOD_PROLOGUE(CObjXDBPropColl, DBCollection)
    const VARIANT* value = pThis->Find(static_cast<UINT>(nId));
    if (!value) return E_INVALIDARG;
    return pValue ? VariantCopy(pValue, value) : E_POINTER;
}
STDMETHODIMP CObjXDBPropColl::XDBCollection::SetValue(LONG nId, VARIANT value) {
    METHOD_PROLOGUE(CObjXDBPropColl, DBCollection)
    if (!pThis->Find(static_cast<UINT>(nId))) return E_INVALIDARG;
    // With an owner the change takes the object's own path, with its hooks and notices. Without
    // one the value is written straight into the collection.
    if (pThis->m_pOwner) return pThis->m_pOwner->SetPropValue(static_cast<UINT>(nId), value) ? S_OK : E_FAIL;
    return pThis->SetValue(static_cast<UINT>(nId), value) ? S_OK : E_FAIL;
}
STDMETHODIMP CObjXDBPropColl::XDBCollection::GetNamedValues(SAFEARRAY** ppArray) {
    METHOD_PROLOGUE(CObjXDBPropColl, DBCollection)
    if (!ppArray) return E_POINTER;
    *ppArray = pThis->CreateNamedValues();
    return *ppArray ? S_OK : E_OUTOFMEMORY;
}

// ---- CPropClient --------------------------------------------------------------------------------

struct CPropClient::Connections {
    // Each connection holds one reference on its item and one on its sink, if it has a sink;
    // DisconnectAll gives them back.
    struct Connection {
        IDispatch* item;
        IUnknown* sink;
        DWORD flags;
    };
    // counted tells whether the mapping took its own reference. If not, the item must be kept
    // alive by someone else, for instance by a connection.
    struct Mapping {
        IDispatch* item;
        bool counted;
    };
    std::vector<Connection> connected;
    std::unordered_map<UINT, Mapping> mapped;

    // The result points into a vector, so it must not be used after a connection has been added or
    // the list emptied.
    const Connection* Of(IDispatch* item) const {
        for (const Connection& c : connected)
            if (c.item == item) return &c;
        return nullptr;
    }
    static void Drop(Mapping& m) {
        if (m.counted && m.item) m.item->Release();
        m = Mapping{nullptr, false};
    }
};

CPropClient::CPropClient() : m_pConnections(std::make_unique<Connections>()) {}

CPropClient::~CPropClient() {
    DisconnectAll();
}

// Connecting an item again adds the new flags to the old and takes no further reference on the
// item. A sink is filled in only if there was none; a different second sink is ignored.
BOOL CPropClient::Connect(IDispatch* pItem, IUnknown* pSink, DWORD dwFlags) {
    if (!pItem) return FALSE;
    for (Connections::Connection& c : m_pConnections->connected)
        if (c.item == pItem) {
            c.flags |= dwFlags;
            if (pSink && !c.sink) {
                c.sink = pSink;
                pSink->AddRef();
            }
            return TRUE;
        }
    pItem->AddRef();
    if (pSink) pSink->AddRef();
    m_pConnections->connected.push_back({pItem, pSink, dwFlags});
    return TRUE;
}

BOOL CPropClient::MapPropDisp(UINT nId, IDispatch* pItem, BOOL bAddRef) {
    if (!pItem) return FALSE;
    if (bAddRef) pItem->AddRef(); // before the old mapping goes: it may be the same item
    Connections::Mapping& m = m_pConnections->mapped[nId];
    Connections::Drop(m);
    m = Connections::Mapping{pItem, bAddRef != FALSE};
    return TRUE;
}

// The pointer is lent without a reference; a caller that runs foreign code while using it should
// take its own, as OnSetPropValue does.
IDispatch* CPropClient::GetPropDisp(UINT nId) const {
    const auto it = m_pConnections->mapped.find(nId);
    return it == m_pConnections->mapped.end() ? nullptr : it->second.item;
}

BOOL CPropClient::IsConnected(IDispatch* pItem) const {
    return m_pConnections->Of(pItem) != nullptr;
}

int CPropClient::GetConnectionCount() const {
    return static_cast<int>(m_pConnections->connected.size());
}

void CPropClient::DisconnectAll() {
    // Taken out first: a release may end an item whose owner calls back into the client.
    std::unordered_map<UINT, Connections::Mapping> mapped;
    mapped.swap(m_pConnections->mapped);
    std::vector<Connections::Connection> connected;
    connected.swap(m_pConnections->connected);
    // Mapped references go first, then the sink and item of each connection.
    for (auto& [id, m] : mapped)
        Connections::Drop(m);
    for (const Connections::Connection& c : connected) {
        if (c.sink) c.sink->Release();
        c.item->Release();
    }
}

BOOL CPropClient::OnSetPropName(UINT, LPCSTR) {
    return FALSE;
}
// Puts the value to the item mapped to this id. The item must also be connected with
// CONNECT_VALUE; a mapping alone is not enough.
BOOL CPropClient::OnSetPropValue(UINT nId, const VARIANT& value) {
    IDispatch* item = GetPropDisp(nId);
    const Connections::Connection* c = item ? m_pConnections->Of(item) : nullptr;
    if (!c || !(c->flags & CONNECT_VALUE)) return FALSE;
    // Read before the put, because c points into the connection list, which may change while the
    // item's owner reacts.
    const bool tell = (c->flags & CONNECT_NOTIFY) != 0;
    item->AddRef(); // the put may make the item's owner refill the client
    const HRESULT hr = gx::ole::DispatchPut(item, u"Value", value).hr;
    item->Release();
    if (FAILED(hr)) return FALSE;
    if (tell) FireChangeValue(nId);
    return TRUE;
}
BOOL CPropClient::OnSetPropState(UINT, DWORD) {
    return FALSE;
}
BOOL CPropClient::GetPropValue(UINT nId, VARIANT* pValue) {
    IDispatch* item = GetPropDisp(nId);
    if (!item || !pValue) return FALSE;
    gx::ole::DispatchResult r = gx::ole::DispatchGet(item, u"Value");
    if (FAILED(r.hr)) return FALSE;
    // The old content is released first, so the caller must pass an initialised VARIANT.
    VariantClear(pValue);
    *pValue = r.value;
    r.value.vt = VT_EMPTY; // handed over
    return TRUE;
}
DWORD CPropClient::GetPropState(UINT) {
    return 0;
}
void CPropClient::FireChangeValue(UINT) {}
void CPropClient::FireChangeState(UINT) {}
void CPropClient::RevertChanges() {}

// ---- named objects ------------------------------------------------------------------------------

CNamedObject::CNamedObject(int nKind, LPCSTR lpszName) : m_nKind(static_cast<WORD>(nKind)), m_strName(lpszName ? lpszName : "") {
    // The qualified name fits what happens in a constructor: the overrides of a derived class
    // cannot run yet.
    CNamedObject::CommonConstruct();
}

void CNamedObject::CommonConstruct() {
    // The check makes a repeated call harmless, as a second collection would lose the first one's
    // reference.
    if (!m_pProps) m_pProps = CObjXDBPropColl::Create(this);
}

CNamedObject::~CNamedObject() {
    if (m_pProps) {
        // Holders of an external reference can keep the collection alive longer than this object,
        // and its SetValue calls through the owner pointer. It is therefore detached before the
        // object's own reference goes.
        m_pProps->Detach();
        m_pProps->InternalRelease();
    }
}

// Enters name and active state as properties. Until this has run, SetPropValue refuses both ids,
// because it accepts only ids already in the collection.
void CNamedObject::InitProps() {
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = gx::BstrFromAnsi(static_cast<LPCSTR>(m_strName));
    AddProperty(NOBJ_PROP_NAME, name);
    VariantClear(&name);
    VARIANT active;
    active.vt = VT_BOOL;
    active.boolVal = m_bActive ? VARIANT_TRUE : VARIANT_FALSE;
    AddProperty(NOBJ_PROP_ACTIVE, active);
}

void CNamedObject::InitNObjects() {
    // Existing members are kept when this is called again. Style 1 makes the array own and delete
    // them.
    if (!m_pMembers) m_pMembers = std::make_unique<CNamedObjectsArray>(1);
}

// Name and active state go through SetName and SetActive, which ask the hooks and keep the member
// variable and the property equal. Other ids are written straight into the collection.
BOOL CNamedObject::OnSetPropValue(UINT nId, const VARIANT& value) {
    if (nId == NOBJ_PROP_NAME) {
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return FALSE;
        // The name is used while text still holds the string; the result is kept so that the
        // string can be freed before returning.
        const BOOL ok = SetName(gx::BstrToAnsi(text.bstrVal).c_str());
        VariantClear(&text);
        return ok;
    }
    if (nId == NOBJ_PROP_ACTIVE) {
        VARIANT flag;
        VariantInit(&flag);
        if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL))) return FALSE;
        return SetActive(flag.boolVal != 0);
    }
    return m_pProps && m_pProps->SetValue(nId, value);
}

BOOL CNamedObject::GetPropValue(UINT nId, VARIANT* pValue) {
    if (!pValue || !m_pProps) return FALSE;
    const VARIANT* value = m_pProps->Find(nId);
    return value && SUCCEEDED(VariantCopy(pValue, value));
}

void CNamedObject::FireChangeValue(UINT nId) {
    // A change of the active state carries both flags, so a window that looks only for value
    // changes sees it too.
    Notify(NOBJ_NOTIFY_VALUE | (nId == NOBJ_PROP_ACTIVE ? NOBJ_NOTIFY_ACTIVE : 0));
}

// The order is fixed: the id must exist, the hook must agree, and only then is the id remembered
// and the change reported.
BOOL CNamedObject::SetPropValue(UINT nId, const VARIANT& value) {
    if (!m_pProps || !m_pProps->Find(nId)) return FALSE;
    if (!OnSetPropValue(nId, value)) return FALSE;
    m_nLastPropId = nId;
    // StoreName and SetActive have already sent the notice for these two ids; firing here would
    // send it twice.
    if (nId != NOBJ_PROP_NAME && nId != NOBJ_PROP_ACTIVE) FireChangeValue(nId);
    return TRUE;
}

BOOL CNamedObject::SetName(LPCSTR lpszName) {
    const CString name(lpszName ? lpszName : "");
    // An unchanged name succeeds without asking OnChangeName and without a notice.
    if (name == m_strName) return TRUE;
    if (!OnChangeName(name)) return FALSE;
    StoreName(name);
    return TRUE;
}

// An attached object must pass OnChangeName as in SetName. One without an attachment takes the
// name directly, but the notice is still sent.
BOOL CNamedObject::GiveName(LPCSTR lpszName) {
    if (IsAttached()) return SetName(lpszName);
    const CString name(lpszName ? lpszName : "");
    if (name != m_strName) StoreName(name);
    return TRUE;
}

// Updates the member and the property before the notice, so a window that reads either one sees
// the new name.
void CNamedObject::StoreName(const CString& name) {
    m_strName = name;
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(static_cast<LPCSTR>(name));
    if (m_pProps) m_pProps->SetValue(NOBJ_PROP_NAME, v);
    VariantClear(&v);
    FireChangeValue(NOBJ_PROP_NAME);
}

BOOL CNamedObject::SetActive(BOOL bActive) {
    // Any non-zero value becomes TRUE, so that SetActive(5) on an active object counts as no
    // change.
    bActive = bActive ? TRUE : FALSE;
    if (bActive == m_bActive) return TRUE;
    // The hook runs before anything is stored, so a refusal leaves the state as it was.
    if (!(bActive ? OnActivate() : OnDeactivate())) return FALSE;
    m_bActive = bActive;
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = bActive ? VARIANT_TRUE : VARIANT_FALSE;
    if (m_pProps) m_pProps->SetValue(NOBJ_PROP_ACTIVE, v);
    FireChangeValue(NOBJ_PROP_ACTIVE);
    return TRUE;
}

// Records a state without asking the hooks and without a notice, unlike SetActive.
void CNamedObject::SetActiveFlag(BOOL bActive) {
    m_bActive = bActive ? TRUE : FALSE;
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = m_bActive ? VARIANT_TRUE : VARIANT_FALSE;
    if (m_pProps) m_pProps->SetValue(NOBJ_PROP_ACTIVE, v);
}

void CNamedObject::AddProperty(UINT nId, const VARIANT& value) {
    if (m_pProps) m_pProps->AddProperty(nId, value);
}

CObjXDBPropColl* CNamedObject::GetProps() {
    // The caller gets a reference of its own and gives it back through ReleaseProps.
    if (m_pProps) m_pProps->ExternalAddRef();
    return m_pProps;
}

void CNamedObject::ReleaseProps(CObjXDBPropColl* pProps) {
    if (pProps) pProps->ExternalRelease();
}

void CNamedObject::Notify(DWORD dwFlags) {
    if (m_bNotify && m_pOwner) m_pOwner->NotifyObject(this, dwFlags);
}

BOOL CNamedObject::OnChangeName(LPCSTR) {
    return TRUE;
}
BOOL CNamedObject::OnActivate() {
    return TRUE;
}
BOOL CNamedObject::OnDeactivate() {
    return TRUE;
}
BOOL CNamedObject::OnDelete() {
    // FALSE keeps the object alive: it only leaves the collection, and this method can still be
    // running on it.
    if (m_pOwner) return m_pOwner->Remove(this, FALSE);
    return TRUE;
}
BOOL CNamedObject::GetAttachment(void** ppHandle, DWORD* pId) {
    // Both outputs are filled in even when the answer is FALSE.
    if (ppHandle) *ppHandle = m_pAttachHandle;
    if (pId) *pId = m_nAttachId;
    return m_pAttachHandle != nullptr;
}
DWORD CNamedObject::GetExtPropInfo(UINT nId, DWORD dwMask) {
    const SPropInfo* info = g_pPropertiesInfoStuff ? g_pPropertiesInfoStuff->Find(nId) : nullptr;
    return info ? static_cast<DWORD>(info->nFlag) & dwMask : 0;
}
BOOL CNamedObject::CanRename() {
    return TRUE;
}
BOOL CNamedObject::CanCreateNew() {
    return TRUE;
}
// Kinds whose objects have no graphics (views, sets) say no themselves.
BOOL CNamedObject::CanSelectBy() {
    return TRUE;
}
BOOL CNamedObject::Attach(void* pHandle, DWORD nId) {
    // The owner's index files the object under its old handle and id, so these are needed to find
    // the entry after the change.
    void* oldHandle = m_pAttachHandle;
    const DWORD oldId = m_nAttachId;
    m_pAttachHandle = pHandle;
    m_nAttachId = nId;
    if (m_pOwner) m_pOwner->UpdateAttachmentIndex(this, oldHandle, oldId);
    return TRUE;
}
BOOL CNamedObject::IsAttached() {
    return m_pAttachHandle != nullptr;
}
BOOL CNamedObject::IsKind(int nKind) {
    return m_nKind == nKind;
}
BOOL CNamedObject::InitFromAttachment() {
    return IsAttached();
}
BOOL CNamedObject::UpdateAttachment() {
    return IsAttached();
}
BOOL CNamedObject::CheckAttachment() {
    return TRUE;
}
BOOL CNamedObject::CreateAttachment(void*, DWORD) {
    return FALSE;
}
BOOL CNamedObject::DeleteAttachment() {
    // Going through Attach also takes the object out of the owner's attachment index.
    return Attach(nullptr, 0);
}
BOOL CNamedObject::DrawThumbnail(CDC* pDC, const RECT& rect, LPCSTR) {
    if (!pDC) return FALSE;
    pDC->FillSolidRect(&rect, RGB(255, 255, 255));
    return TRUE;
}

// Copies values, members and attachment according to the flags. The attachment is copied unless
// NOBJ_COPY_NOATTACH is set, while the other two need their flag.
BOOL CNamedObject::CopyTo(CNamedObject* pTarget, DWORD dwFlags) {
    if (!pTarget || pTarget == this) return FALSE;
    if (dwFlags & NOBJ_COPY_VALUES) {
        if (m_pProps)
            for (int i = 0; i < m_pProps->GetCount(); ++i) {
                const CObjXDBPropColl::SProp& p = m_pProps->GetAt(i);
                // Name and active state have their own setters and hooks, so a plain copy of
                // values leaves the target's as they are.
                if (p.nId == NOBJ_PROP_NAME || p.nId == NOBJ_PROP_ACTIVE) continue;
                if (pTarget->m_pProps && pTarget->m_pProps->Find(p.nId))
                    pTarget->m_pProps->SetValue(p.nId, p.value);
                else
                    pTarget->AddProperty(p.nId, p.value);
            }
    }
    if ((dwFlags & NOBJ_COPY_MEMBERS) && m_pMembers) {
        pTarget->InitNObjects();
        for (int i = 0; i < m_pMembers->GetSize(); ++i)
            if (CNamedObject* member = m_pMembers->GetAt(i)) {
                // NOBJ_COPY_MEMBERS is not passed on, so members of members are not copied by this
                // call.
                CNamedObject* copy = member->CreateCopy(NOBJ_COPY_VALUES | (dwFlags & NOBJ_COPY_NOATTACH));
                if (!copy) continue;
                // The name is set before Add, so the notice of the new member already shows it.
                copy->SetName(member->GetName());
                pTarget->m_pMembers->Add(copy);
            }
    }
    if (!(dwFlags & NOBJ_COPY_NOATTACH)) pTarget->Attach(m_pAttachHandle, m_nAttachId);
    return TRUE;
}

// Passes on member values whose switch is on in pSetProps. Targets are found by kind and name, and
// SetPropValue is used, so their hooks and notices run. If the switch for property 21 is on, each
// matching target gets the member's value of 21, provided both have that property.
int CNamedObject::CopyNObjCollectionTo(CNamedObjectsArray* pTargets, CObjXDBPropColl* pSetProps, DWORD) {
    if (!pTargets || !m_pMembers || !pSetProps || !g_pPropertiesInfoStuff) return 0;
    // The properties whose switch is on.
    std::vector<UINT> switched;
    for (int i = 0; i < pSetProps->GetCount(); ++i) {
        const CObjXDBPropColl::SProp& p = pSetProps->GetAt(i);
        const SPropInfo* prop = g_pPropertiesInfoStuff->SwitchedProperty(p.nId);
        if (!prop) continue;
        VARIANT on;
        VariantInit(&on);
        if (SUCCEEDED(VariantChangeType(&on, &p.value, 0, VT_BOOL)) && on.boolVal) switched.push_back(prop->nId);
    }
    int changed = 0;
    for (int i = 0; i < m_pMembers->GetSize(); ++i) {
        CNamedObject* member = m_pMembers->GetAt(i);
        if (!member) continue;
        CNamedObject* target = pTargets->FindByName(member->GetKind(), member->GetName());
        if (!target) continue;
        for (UINT id : switched)
            if (const VARIANT* value = member->m_pProps ? member->m_pProps->Find(id) : nullptr)
                target->SetPropValue(id, *value);
        // Counts the matched members, whether or not a value was set.
        ++changed;
    }
    return changed;
}

// ---- collections --------------------------------------------------------------------------------

size_t CNamedObjectsArray::AttachHash::operator()(const AttachKey& k) const {
    uint64_t h = static_cast<uint64_t>(k.handle) * 0x9E3779B97F4A7C15ull;
    // The id is moved up 16 bits so that it does not overlap a kind that fits in a WORD.
    h ^= (static_cast<uint64_t>(k.id) << 16) ^ static_cast<uint64_t>(k.kind);
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
}

CNamedObjectsArray::CNamedObjectsArray(int nStyle) : m_nStyle(nStyle) {}

CNamedObjectsArray::~CNamedObjectsArray() {
    RemoveAll();
}

// Groups are sorted by kind, so the search is binary and an insert at the found place keeps the
// order. The pointer is good only until a group is added or removed, since the groups lie in a
// vector.
CNamedObjectsArray::Group* CNamedObjectsArray::GroupOf(int nKind, bool create) {
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), nKind,
                               [](const Group& g, int kind) { return g.nKind < kind; });
    if (it != m_groups.end() && it->nKind == nKind) return &*it;
    if (!create) return nullptr;
    return &*m_groups.insert(it, Group{nKind, {}});
}

void CNamedObjectsArray::Index(CNamedObject* pObject, bool add,
                               std::unordered_multimap<AttachKey, CNamedObject*, AttachHash>& map) {
    // Keyed by the attachment the object recorded (Attach), not by what GetAttachment answers now: a
    // kind answers nothing once its host object is gone, and the entry must still leave the index.
    void* handle = pObject->m_pAttachHandle;
    if (!handle) return;
    const AttachKey key{reinterpret_cast<uintptr_t>(handle), pObject->m_nAttachId, pObject->GetKind()};
    if (add) {
        map.emplace(key, pObject);
        return;
    }
    // Several objects may share one attachment and kind, so the entry is picked by its object
    // pointer.
    auto [first, last] = map.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second == pObject) {
            map.erase(it);
            return;
        }
}

int CNamedObjectsArray::Add(CNamedObject* pObject) {
    if (!pObject) return -1;
    Group* group = GroupOf(pObject->GetKind(), true);
    group->objects.push_back(pObject);
    ++m_nCount;
    // In style 1 the collection becomes the owner: it receives the object's notices and deletes it
    // in RemoveAll.
    if (m_nStyle == 1) pObject->m_pOwner = this;
    Index(pObject, true, m_attached);
    // An object that was removed earlier and comes back must not remain in the history.
    Index(pObject, false, m_history);
    // The new object is the last of its kind. The index is taken before the notice, because a
    // window may change the collection while handling it.
    const int index = EndIndex(pObject->GetKind()) - 1;
    NotifyObject(pObject, NOBJ_NOTIFY_LIST | NOBJ_NOTIFY_ADDED);
    return index;
}

CNamedObject* CNamedObjectsArray::GetAt(int nIndex) const {
    if (nIndex < 0) return nullptr;
    // Indexes run through the groups in order of kind. With three objects of kind 2 and two of
    // kind 5, index 4 skips three and gives the second object of kind 5.
    size_t at = static_cast<size_t>(nIndex);
    for (const Group& g : m_groups) {
        if (at < g.objects.size()) return g.objects[at];
        at -= g.objects.size();
    }
    return nullptr;
}

BOOL CNamedObjectsArray::SetAtGrow(int nIndex, CNamedObject* pObject) {
    if (nIndex < 0 || !pObject) return FALSE;
    size_t at = static_cast<size_t>(nIndex);
    for (Group& g : m_groups) {
        if (at < g.objects.size()) {
            // A group holds one kind only, so an object of another kind cannot take the place.
            if (g.nKind != pObject->GetKind()) return FALSE;
            g.objects[at] = pObject;
            return TRUE;
        }
        at -= g.objects.size();
    }
    return FALSE;
}

int CNamedObjectsArray::Find(const CNamedObject* pObject) const {
    if (!pObject) return -1;
    int base = 0;
    for (const Group& g : m_groups) {
        // Only the group of the object's own kind is searched; the sizes of the groups before it
        // make up the base index.
        if (g.nKind == pObject->GetKind()) {
            auto it = std::find(g.objects.begin(), g.objects.end(), pObject);
            return it == g.objects.end() ? -1 : base + static_cast<int>(it - g.objects.begin());
        }
        base += static_cast<int>(g.objects.size());
    }
    return -1;
}

void CNamedObjectsArray::RemoveAt(int nIndex, BOOL bDelete) {
    if (nIndex < 0 || nIndex >= m_nCount) return;
    size_t at = static_cast<size_t>(nIndex);
    for (auto g = m_groups.begin(); g != m_groups.end(); ++g) {
        if (at >= g->objects.size()) {
            at -= g->objects.size();
            continue;
        }
        CNamedObject* object = g->objects[at];
        g->objects.erase(g->objects.begin() + static_cast<std::ptrdiff_t>(at));
        // Empty groups are dropped. This ends the iterator g, so the loop must not go on after it.
        if (g->objects.empty()) m_groups.erase(g);
        --m_nCount;
        Index(object, false, m_attached);
        // Windows are told after the object has left the list but before it can be deleted, so the
        // pointer in the message is still valid.
        NotifyObject(object, NOBJ_NOTIFY_LIST);
        if (object->m_pOwner == this) object->m_pOwner = nullptr;
        if (m_nStyle == 1 && bDelete) {
            delete object;
        } else {
            // An object that lives on can still be found by its attachment through
            // FromAttachmentInHistory.
            Index(object, true, m_history);
        }
        return;
    }
}

BOOL CNamedObjectsArray::Remove(CNamedObject* pObject, BOOL bDelete) {
    const int index = Find(pObject);
    if (index < 0) return FALSE;
    RemoveAt(index, bDelete);
    return TRUE;
}

void CNamedObjectsArray::RemoveAll() {
    std::vector<Group> groups;
    // The groups are moved out first, so a destructor that calls back finds an empty collection.
    // No notices are sent.
    groups.swap(m_groups);
    m_nCount = 0;
    m_attached.clear();
    m_history.clear();
    for (Group& g : groups)
        for (CNamedObject* object : g.objects) {
            // Cleared before the delete, so that an object being destroyed no longer notifies this
            // collection.
            if (object->m_pOwner == this) object->m_pOwner = nullptr;
            if (m_nStyle == 1) delete object;
        }
}

// With EndIndex this gives a half-open range. For three objects of kind 2 and two of kind 5, kind
// 5 has 3 to 5; kind 3, which is absent, has 3 to 3 and is empty.
int CNamedObjectsArray::StartIndex(int nKind) const {
    int index = 0;
    for (const Group& g : m_groups) {
        if (g.nKind >= nKind) break;
        index += static_cast<int>(g.objects.size());
    }
    return index;
}

int CNamedObjectsArray::EndIndex(int nKind) const {
    int index = 0;
    for (const Group& g : m_groups) {
        if (g.nKind > nKind) break;
        index += static_cast<int>(g.objects.size());
    }
    return index;
}

// A null handle finds nothing, because Index does not file objects without an attachment. If
// several objects match, any one of them may come back.
CNamedObject* CNamedObjectsArray::FromAttachment(void* pHandle, DWORD nId, int nKind) const {
    auto it = m_attached.find(AttachKey{reinterpret_cast<uintptr_t>(pHandle), nId, nKind});
    return it == m_attached.end() ? nullptr : it->second;
}

CNamedObject* CNamedObjectsArray::FromAttachmentInHistory(void* pHandle, DWORD nId, int nKind) const {
    auto it = m_history.find(AttachKey{reinterpret_cast<uintptr_t>(pHandle), nId, nKind});
    return it == m_history.end() ? nullptr : it->second;
}

CNamedObject* CNamedObjectsArray::FindByName(int nKind, LPCSTR lpszName) const {
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), nKind,
                               [](const Group& g, int kind) { return g.nKind < kind; });
    if (it == m_groups.end() || it->nKind != nKind) return nullptr;
    // Names are compared without regard to case, and the first match wins; null stands for the
    // empty name.
    for (CNamedObject* object : it->objects)
        if (strcasecmp(object->GetName(), lpszName ? lpszName : "") == 0) return object;
    return nullptr;
}

void CNamedObjectsArray::NotifyObject(CNamedObject* pObject, DWORD dwFlags) {
    // SendMessageA returns only after the window has handled the message, so the caller may delete
    // the object afterwards.
    if (m_hNotifyWnd) SendMessageA(m_hNotifyWnd, WM_NOBJECT_NOTIFY, reinterpret_cast<WPARAM>(pObject), dwFlags);
    // A copy: a window may leave the list while it handles the notice.
    const std::vector<HWND> windows = m_notifyWnds;
    // A window on the list may have been destroyed in the meantime, hence the check before each
    // message.
    for (HWND hWnd : windows)
        if (IsWindow(hWnd)) SendMessageA(hWnd, WM_NOBJECT_NOTIFY, reinterpret_cast<WPARAM>(pObject), dwFlags);
}

void CNamedObjectsArray::AddWndToNotify(HWND hWnd) {
    // A window is listed once, so it does not get the same notice twice from this list.
    if (hWnd && std::find(m_notifyWnds.begin(), m_notifyWnds.end(), hWnd) == m_notifyWnds.end())
        m_notifyWnds.push_back(hWnd);
}

void CNamedObjectsArray::DeleteWndToNotify(HWND hWnd) {
    m_notifyWnds.erase(std::remove(m_notifyWnds.begin(), m_notifyWnds.end(), hWnd), m_notifyWnds.end());
}

// Called by Attach after the object has taken its new handle. The old entry is looked up by the
// values passed in, since the object no longer holds them.
void CNamedObjectsArray::UpdateAttachmentIndex(CNamedObject* pObject, void* pOldHandle, DWORD nOldId) {
    if (pOldHandle) {
        auto [first, last] = m_attached.equal_range(
            AttachKey{reinterpret_cast<uintptr_t>(pOldHandle), nOldId, pObject->GetKind()});
        for (auto it = first; it != last; ++it)
            if (it->second == pObject) {
                m_attached.erase(it);
                break;
            }
    }
    // Only an object that is really in the list is filed again; after a detach the handle is null
    // and Index adds nothing.
    if (Find(pObject) >= 0) Index(pObject, true, m_attached);
}

// Compares within one kind only and ignores case, so "Axis" and "AXIS" clash. pExcept lets an
// object being renamed be left out of the check; without a collection every name is unique.
BOOL IsNameUnique(CNamedObjectsArray* pCollection, int nKind, LPCSTR lpszName, const CNamedObject* pExcept) {
    if (!pCollection) return TRUE;
    const int end = pCollection->EndIndex(nKind);
    for (int i = pCollection->StartIndex(nKind); i < end; ++i) {
        CNamedObject* object = pCollection->GetAt(i);
        if (object != pExcept && strcasecmp(object->GetName(), lpszName ? lpszName : "") == 0) return FALSE;
    }
    return TRUE;
}
