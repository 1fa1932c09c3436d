// The table collection templates: a collection that is a view of one host table, its entry objects and
// their enumerator. CTableObjectImpl is the collection side (count, item by index or name, parent and
// application, enumerator, lookups by entry id), CTableEntryObjectImpl the common part of every entry
// object (the host's wrapper sink, index, name, rename, entry id, delete), CEnumTable the IEnumVARIANT
// that _NewEnum hands out. Nothing is cached: every call goes to the host table.
//
// A collection keeps its host table uncounted and no reference to its owner, which it finds again
// through the table; every entry object keeps a counted reference to its collection, and so does an
// enumerator, so that a script that drops the collection while it iterates keeps it alive.
#pragma once

#include "editscope.h"
#include "gxmodule.h"

#include <coredb.h>
#include <gxsupport.h>
#include <gxwin.h>

#include <string>

namespace gxauto {

// A failure reported without error information: an earlier error's information is cleared, so that
// the dispatcher does not hand it out with this failure.
inline HRESULT Bare(HRESULT hr) {
    SetErrorInfo(0, nullptr);
    return hr;
}

// The host's name of no entry (text 28806).
inline std::string NoEntryName() {
    char text[260];
    DBAPILoadString(HOST_STRING_NO_ENTRY, text, sizeof text);
    return text;
}

} // namespace gxauto

// How a collection finds its owner object again from the host record that owns its table: the
// existing wrapper of that record, with a reference, or null.
template <class IOwner>
struct GxTableOwner;

// The object of a record's wrapper asked for the owner's interface (with a reference), or null.
template <class IOwner>
IOwner* GxOwnerOfSink(IWrapperNotifySink* sink, REFIID iid) {
    IUnknown* unk = nullptr;
    if (!sink || FAILED(sink->GetUnknown(&unk)) || !unk) return nullptr;
    IOwner* owner = nullptr;
    unk->QueryInterface(iid, reinterpret_cast<void**>(&owner));
    return owner;
}

template <>
struct GxTableOwner<IApplication> {
    static IApplication* Find(void* record) {
        return GxOwnerOfSink<IApplication>(record ? AppGetWrapper(static_cast<AppStruct*>(record)) : nullptr,
                                           IID_IApplication);
    }
};

template <>
struct GxTableOwner<IDrawing> {
    static IDrawing* Find(void* record) {
        return GxOwnerOfSink<IDrawing>(record ? DrawingGetWrapper(static_cast<DrawingStruct*>(record)) : nullptr,
                                       IID_IDrawing);
    }
};

// The host drawing behind a Drawing object (its _Handle); null when it has none or the call fails, whose
// result is answered.
inline HRESULT GxDrawingOf(IDrawing* drawing, DrawingStruct** out) {
    *out = nullptr;
    LONG handle = 0;
    const HRESULT hr = drawing ? drawing->get__Handle(&handle) : E_POINTER;
    if (SUCCEEDED(hr)) *out = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
    return hr;
}

template <class CTable, class CEntry>
class CEnumTable;

// ---- the collection ---------------------------------------------------------------------------------

template <class IOwner, class CColl, class CEntry, const CLSID* pclsid, UINT resId>
class CTableObjectImpl {
public:
    typedef CTableObjectImpl TableImpl;

    // Answered by the COM object that contains the collection.
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) = 0;
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;

    virtual HRESULT get_Application(IApplication** out) {
        IOwner* owner = GetOwner();
        if (!owner) return gxauto::Bare(E_FAIL);
        const HRESULT hr = owner->get_Application(out);
        owner->Release();
        return hr;
    }

    virtual HRESULT get_Count(LONG* out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = 0;
        if (!m_table) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        *out = TableCount(m_table);
        return S_OK;
    }

    virtual HRESULT get_Parent(IDispatch** out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        IOwner* owner = GetOwner();
        if (!owner) return gxauto::Bare(E_FAIL);
        const HRESULT hr = owner->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
        owner->Release();
        return hr;
    }

    virtual HRESULT get__NewEnum(IUnknown** out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = nullptr;
        CComObject<CEnumTable<TableImpl, CEntry>>* e = nullptr;
        if (FAILED(gxauto::NewObject(&e))) return Err_Report_OutOfMemory(*pclsid, __LINE__, __FILE__);
        e->Bind(this);
        e->Reset();
        const HRESULT hr = e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(out));
        if (FAILED(hr)) delete e;
        return hr;
    }

    virtual HRESULT get_Item(VARIANT* index, REFIID iid, void** out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = nullptr;
        CComVariant value;
        if (index) {
            const HRESULT hr = VariantCopyInd(&value, index);
            if (FAILED(hr)) return gxauto::Bare(hr);
        }
        if (!m_table) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        const LONG count = TableCount(m_table);
        TableEntry id = 0;
        switch (value.vt) {
        case VT_I2:
        case VT_UI2:
        case VT_UI4: {
            const HRESULT hr = VariantChangeType(&value, &value, 0, VT_I4);
            if (FAILED(hr)) return gxauto::Bare(hr);
            [[fallthrough]];
        }
        case VT_I4: {
            const LONG position = value.lVal;
            if (position < 0 || position >= count) return Err_Report_ArrayOutOfBounds(*pclsid, __LINE__, __FILE__);
            id = EntryAt(position);
            if (!id) return Err_Report_ArrayOutOfBounds(*pclsid, __LINE__, __FILE__);
            break;
        }
        case VT_BSTR: {
            char name[128];
            AliasToInternal(gxauto::ModuleInstance(), value.bstrVal, name, resId);
            HostPosition cursor = 0;
            id = TableEntryGetIDFirst(m_table, &cursor, name);
            if (!id && lstrcmpiA(gxauto::NoEntryName().substr(0, 63).c_str(), name) != 0)
                return Err_Report_NotInCollection(*pclsid, __LINE__, __FILE__);
            break;
        }
        default:
            return Err_Report_WrongVariantType(*pclsid, __LINE__, __FILE__);
        }
        return FromID(id, iid, out);
    }

    virtual HRESULT _FindIndex(LONG id, LONG* out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = -1;
        if (id == 0) return gxauto::Bare(E_FAIL);
        if (!m_table) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        const LONG position = PositionOf(id);
        if (position < 0) return gxauto::Bare(E_FAIL);
        *out = position;
        return S_OK;
    }

    virtual HRESULT _ObjectFromID(LONG id, REFIID iid, void** out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = nullptr;
        if (!m_table) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        return FromID(id, iid, out);
    }

    virtual HRESULT CreateEntryObject(LONG id, REFIID iid, void** out) {
        CComObject<CEntry>* entry = nullptr;
        HRESULT hr = CEntry::EntryImpl::Create(this, id, &entry);
        if (FAILED(hr)) return hr;
        hr = entry->QueryInterface(iid, out);
        if (FAILED(hr)) delete entry;
        return hr;
    }

    // The owner object (with a reference), or null.
    virtual IOwner* GetOwner() {
        return m_table ? GxTableOwner<IOwner>::Find(TableGetOwner(m_table)) : nullptr;
    }

    // The owner lets go of its host object: the host forgets the entry objects registered on the table,
    // which from now on answer as deleted, as the collection does.
    void DetachTable() {
        if (!m_table) return;
        HostPosition cursor = 0;
        for (TableEntry e = TableEntryFirst(m_table, &cursor); e; e = TableEntryNext(m_table, &cursor))
            TableEntrySetWrapper(m_table, e, nullptr);
        m_table = nullptr;
    }

    // The id of the entry at a position of the walk, 0 when the walk ends first. While the table is
    // unchanged the walk goes on from the last position found, so that an indexed loop is linear.
    TableEntry EntryAt(LONG position) const {
        const uint64_t changes = TableGetChangeCount(m_table);
        WalkMark& mark = m_mark;
        const bool resume = mark.table == m_table && mark.changes == changes && mark.entry && mark.position <= position;
        HostPosition cursor = resume ? mark.cursor : 0;
        TableEntry e = resume ? mark.entry : TableEntryFirst(m_table, &cursor);
        LONG i = resume ? mark.position : 0;
        for (; e && i < position; ++i)
            e = TableEntryNext(m_table, &cursor);
        if (e) mark = {m_table, changes, i, cursor, e};
        return e;
    }
    // The position of an entry in the walk, -1 when it is not there.
    LONG PositionOf(TableEntry id) const {
        HostPosition cursor = 0;
        LONG position = 0;
        for (TableEntry e = TableEntryFirst(m_table, &cursor); e; e = TableEntryNext(m_table, &cursor), ++position)
            if (e == id) return position;
        return -1;
    }

    static const CLSID& Source() { return *pclsid; }

    TableStruct* m_table = nullptr; // the host table, uncounted; null: the collection is deleted

private:
    // The last position EntryAt found, with the walk's cursor there.
    struct WalkMark {
        TableStruct* table = nullptr;
        uint64_t changes = 0;
        LONG position = 0;
        HostPosition cursor = 0;
        TableEntry entry = 0;
    };
    mutable WalkMark m_mark;

protected:
    virtual ~CTableObjectImpl() = default;

private:
    // The registered wrapper of the entry when it answers the interface, else a new entry object.
    HRESULT FromID(TableEntry id, REFIID iid, void** out) {
        *out = nullptr;
        if (IWrapperNotifySink* sink = TableEntryGetWrapper(m_table, id))
            if (SUCCEEDED(sink->QueryInterface(iid, out))) return S_OK;
        return CreateEntryObject(id, iid, out);
    }
};

// Makes a collection for a host table (null: made in the deleted state) and hands it out without a
// reference; the owner takes the first one. Failures are reported with the owner's class id.
template <class CColl, class IColl>
HRESULT CreateTableCollection(const CLSID& owner, TableStruct* table, IColl** out) {
    if (!out) return Err_Report_InvalidPointer(owner, __LINE__, __FILE__);
    *out = nullptr;
    CComObject<CColl>* coll = nullptr;
    if (FAILED(gxauto::NewObject(&coll))) return Err_Report_OutOfMemory(owner, __LINE__, __FILE__);
    coll->m_table = table;
    *out = coll;
    return S_OK;
}

// ---- the entry objects ------------------------------------------------------------------------------

template <class CTable, class CEntry, const CLSID* pclsid, UINT resId>
class CTableEntryObjectImpl : public IWrapperNotifySink {
public:
    typedef CTableEntryObjectImpl EntryImpl;

    // A new entry object bound to a collection and an entry; destroyed again when the binding fails.
    static HRESULT Create(CTable* collection, TableEntry id, CComObject<CEntry>** out) {
        *out = nullptr;
        CComObject<CEntry>* entry = nullptr;
        if (FAILED(gxauto::NewObject(&entry))) return Err_Report_OutOfMemory(*pclsid, __LINE__, __FILE__);
        const HRESULT hr = entry->Init(collection, id);
        if (FAILED(hr)) {
            delete entry;
            return hr;
        }
        *out = entry;
        return hr;
    }

    // Binds the object: the collection is kept (counted) and the object registers as the entry's
    // wrapper, replacing any object registered before.
    HRESULT Init(CTable* collection, TableEntry id) {
        collection->AddRef();
        m_pCollection = collection;
        return SetObject(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    }

    // IWrapperNotifySink
    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    // Binds to an entry id (0: detaches). The registration of the entry is cleared only while it is
    // this object's: a newer object of the same entry keeps its own.
    STDMETHODIMP SetObject(void* record) override {
        if (!Table()) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        try {
            TableStruct* table = Table();
            if (m_id && TableEntryGetWrapper(table, m_id) == Sink()) TableEntrySetWrapper(table, m_id, nullptr);
            m_id = static_cast<TableEntry>(reinterpret_cast<intptr_t>(record));
            if (m_id) TableEntrySetWrapper(table, m_id, Sink());
        } catch (...) {
            return gxauto::Bare(E_FAIL);
        }
        return S_OK;
    }
    STDMETHODIMP GetUnknown(IUnknown** unknown) override {
        if (!unknown) return E_POINTER;
        *unknown = Sink();
        return S_OK;
    }

    virtual HRESULT get_Index(LONG* out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = -1;
        if (!m_pCollection) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        if (!m_id) return S_FALSE;
        if (!Table()) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        const LONG position = m_pCollection->PositionOf(m_id);
        if (position < 0) return gxauto::Bare(E_FAIL);
        *out = position;
        return S_OK;
    }

    virtual HRESULT get_Name(BSTR* out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = nullptr;
        if (!m_pCollection) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        if (!m_id) {
            *out = gxauto::AnsiToBstr(gxauto::NoEntryName().c_str(), -1);
            return S_OK;
        }
        if (!Table()) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        const int length = TableEntryGetName(Table(), m_id, nullptr, 0);
        if (length <= 0) return gxauto::Bare(E_FAIL);
        std::string name(size_t(length) + 1, '\0');
        TableEntryGetName(Table(), m_id, name.data(), length + 1);
        *out = InternalToAlias(gxauto::ModuleInstance(), name.c_str(), resId);
        return *out ? S_OK : Err_Report_OutOfMemory(*pclsid, __LINE__, __FILE__);
    }

    virtual HRESULT put_Name(BSTR name) {
        if (!m_pCollection) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        if (!m_id) return S_FALSE;
        TableStruct* table = Table();
        if (!table) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        if (const HRESULT refused = gxauto::HeldText(name, *pclsid); FAILED(refused)) return refused;
        const std::string text = name ? gx::WideToAnsi(name) : std::string();
        // A name the table cannot take is refused saying why, before anything changes.
        if (text.empty()) return gxauto::Said(gxauto::Bare(E_FAIL), "An entry needs a name.");
        if (const TableEntry other = TableEntryGetIDFirst(table, nullptr, text.c_str());
            other && other != m_id)
            return gxauto::Said(gxauto::Bare(E_FAIL), "The name \"" + text + "\" is taken by another entry.");
        // The data and the registration leave the entry while it is renamed, and follow it to its
        // id afterwards, which may be a new one.
        void* data = TableEntryGetData(table, m_id);
        TableEntrySetData(table, m_id, nullptr);
        TableEntrySetWrapper(table, m_id, nullptr);
        // A drawing's entry is renamed in a notify record: one undo step.
        const gxauto::DrawingEdit edit(gxauto::TableDrawing(table));
        const TableEntry renamed = TableEntrySetName(table, m_id, name ? text.c_str() : nullptr);
        if (renamed) m_id = renamed;
        TableEntrySetData(table, m_id, data);
        TableEntrySetWrapper(table, m_id, Sink());
        return renamed ? S_OK
                       : gxauto::Said(gxauto::Bare(E_FAIL),
                                      "The table keeps its names: \"" + text + "\" is not taken.");
    }

    virtual HRESULT get__TableEntryID(LONG* out) {
        if (!out) return Err_Report_InvalidPointer(*pclsid, __LINE__, __FILE__);
        *out = m_id;
        if (!Table()) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        return S_OK;
    }

    virtual HRESULT Delete() {
        if (!m_pCollection) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        if (!m_id) return S_FALSE;
        TableStruct* table = Table();
        if (!table) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        if (!IsTableEntryExists(table, m_id)) return S_FALSE;
        const gxauto::DrawingEdit edit(gxauto::TableDrawing(table)); // one undo step of a drawing's table
        TableEntryDelete(table, m_id, 1); // the host detaches this object first
        m_id = 0;
        return S_OK;
    }

    // The Application and Parent members of an entry are its collection's.
    HRESULT CollectionApplication(IApplication** out) {
        if (!m_pCollection) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        return m_pCollection->get_Application(out);
    }
    HRESULT CollectionParent(IDispatch** out) {
        if (!m_pCollection) return Err_Report_ObjectDeleted(*pclsid, __LINE__, __FILE__);
        return m_pCollection->get_Parent(out);
    }

    // The host table, or null without collection or when the collection is deleted.
    TableStruct* Table() const { return m_pCollection ? m_pCollection->m_table : nullptr; }
    // The entry's data (borrowed), or null.
    void* Data() const { return Table() ? TableEntryGetData(Table(), m_id) : nullptr; }
    IWrapperNotifySink* Sink() { return static_cast<IWrapperNotifySink*>(this); }

    CTable* m_pCollection = nullptr; // counted
    TableEntry m_id = 0;             // 0: no entry

protected:
    // Detaches from the entry, and lets the collection go.
    virtual ~CTableEntryObjectImpl() {
        if (Table()) SetObject(nullptr);
        if (CTable* collection = m_pCollection) {
            m_pCollection = nullptr;
            collection->Release();
        }
    }
};

// ---- the enumerator -----------------------------------------------------------------------------------

template <class CTable, class CEntry>
class CEnumTable : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CEnumTable)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CEnumTable() {
        if (CTable* collection = m_pCollection) {
            m_pCollection = nullptr;
            collection->Release();
        }
    }

    void Bind(CTable* collection) {
        collection->AddRef();
        m_pCollection = collection;
    }

    STDMETHODIMP Next(ULONG count, VARIANT* elements, ULONG* fetched) override {
        if (count == 0) return gxauto::Bare(E_INVALIDARG);
        if (!elements || (count != 1 && !fetched)) return gxauto::Bare(E_POINTER);
        TableStruct* table = m_pCollection->m_table;
        if (!table) return gxauto::Bare(E_FAIL);
        if (fetched) *fetched = 0;
        if (m_done) return S_FALSE;
        ULONG produced = 0;
        while (produced < count) {
            const TableEntry id = Fetch(table);
            if (!id) {
                m_done = TRUE;
                break;
            }
            CComObject<CEntry>* entry = nullptr;
            if (SUCCEEDED(CEntry::EntryImpl::Create(m_pCollection, id, &entry))) {
                IDispatch* dispatch = nullptr;
                if (SUCCEEDED(entry->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
                    VariantInit(&elements[produced]);
                    elements[produced].vt = VT_DISPATCH;
                    elements[produced].pdispVal = dispatch;
                    ++produced;
                } else {
                    delete entry;
                }
            }
            if (m_cursor == -1) {
                m_done = TRUE;
                break;
            }
        }
        if (fetched) *fetched = produced;
        return produced ? S_OK : S_FALSE;
    }

    STDMETHODIMP Skip(ULONG count) override {
        if (count == 0) return gxauto::Bare(E_INVALIDARG);
        TableStruct* table = m_pCollection->m_table;
        if (!table) return gxauto::Bare(E_FAIL);
        if (m_done) return S_FALSE;
        ULONG skipped = 0;
        for (ULONG step = 0; step < count; ++step) {
            const TableEntry id = Fetch(table);
            if (!id || m_cursor == -1) {
                m_done = TRUE;
                break;
            }
            ++skipped;
        }
        return skipped ? S_OK : S_FALSE;
    }

    STDMETHODIMP Reset() override {
        m_cursor = -1;
        m_done = FALSE;
        return S_OK;
    }

    STDMETHODIMP Clone(IEnumVARIANT** copy) override {
        if (!copy) return gxauto::Bare(E_POINTER);
        *copy = nullptr;
        CComObject<CEnumTable>* e = nullptr;
        if (FAILED(gxauto::NewObject(&e))) return gxauto::Bare(E_OUTOFMEMORY);
        e->Bind(m_pCollection);
        e->m_cursor = m_cursor;
        e->m_done = m_done;
        const HRESULT hr = e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(copy));
        if (FAILED(hr)) delete e;
        return hr;
    }

    CTable* m_pCollection = nullptr; // counted
    HostPosition m_cursor = -1;      // -1: before the first fetch
    BOOL m_done = FALSE;

private:
    TableEntry Fetch(TableStruct* table) {
        return m_cursor == -1 ? TableEntryFirst(table, &m_cursor) : TableEntryNext(table, &m_cursor);
    }
};

// ---- the members the concrete classes forward -------------------------------------------------------------

// A collection's Application, Count, Item, Parent and _NewEnum; EntryItf is the entry interface.
#define GX_TABLE_COLLECTION_MEMBERS(EntryItf)                                                                \
    using TableImpl::get_Item;                                                                               \
    STDMETHODIMP get_Application(IApplication** pVal) override { return TableImpl::get_Application(pVal); } \
    STDMETHODIMP get_Count(LONG* pVal) override { return TableImpl::get_Count(pVal); }                       \
    STDMETHODIMP get_Item(VARIANT* Index, EntryItf** pVal) override {                                        \
        return TableImpl::get_Item(Index, IID_##EntryItf, reinterpret_cast<void**>(pVal));                  \
    }                                                                                                        \
    STDMETHODIMP get_Parent(IDispatch** pVal) override { return TableImpl::get_Parent(pVal); }               \
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override { return TableImpl::get__NewEnum(pVal); }

// The lookups of a collection whose interface shows them.
#define GX_TABLE_LOOKUP_MEMBERS(EntryItf)                                                                    \
    using TableImpl::_ObjectFromID;                                                                          \
    STDMETHODIMP _FindIndex(LONG TableEntryID, LONG* pVal) override {                                        \
        return TableImpl::_FindIndex(TableEntryID, pVal);                                                    \
    }                                                                                                        \
    STDMETHODIMP _ObjectFromID(LONG TableEntryID, EntryItf** pVal) override {                                \
        return TableImpl::_ObjectFromID(TableEntryID, IID_##EntryItf, reinterpret_cast<void**>(pVal));      \
    }

// An entry's Application, Parent, Index and Name.
#define GX_TABLE_ENTRY_MEMBERS                                                                               \
    STDMETHODIMP get_Application(IApplication** pVal) override { return EntryImpl::CollectionApplication(pVal); } \
    STDMETHODIMP get_Parent(IDispatch** pVal) override { return EntryImpl::CollectionParent(pVal); }         \
    STDMETHODIMP get_Index(LONG* pVal) override { return EntryImpl::get_Index(pVal); }                       \
    STDMETHODIMP get_Name(BSTR* pVal) override { return EntryImpl::get_Name(pVal); }

// An entry's _TableEntryID.
#define GX_TABLE_ENTRY_ID                                                                                    \
    STDMETHODIMP get__TableEntryID(LONG* pVal) override { return EntryImpl::get__TableEntryID(pVal); }
