// The table collection templates over a test collection of the application's named-colour table, which
// each test fills: Item by index and by name, the enumerator, the entries' registration, names, renames
// and deletion, and the deleted state.
#include "gxtempl.h"

#include "fakes.h"
#include "hostfixture.h"

#include <string>
#include <vector>

namespace tables_test {

DEFINE_GUID(IID_ITestEntries, 0x6F1D3310, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(IID_ITestEntry, 0x6F1D3311, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);

struct ITestEntries : IUnknown {};
// Enumerators hand out entries as IDispatch; the test calls the objects directly.
struct ITestEntry : oletest::UntypedDispatch {};

class CTestEntry;

class CTestEntries
    : public CComObjectRootEx<CComMultiThreadModel>,
      public ITestEntries,
      public CTableObjectImpl<IApplication, CTestEntries, CTestEntry, &CLSID_XApplication, 0> {
public:
    BEGIN_COM_MAP(CTestEntries)
    COM_INTERFACE_ENTRY(ITestEntries)
    END_COM_MAP()
};

class CTestEntry : public CComObjectRootEx<CComMultiThreadModel>,
                   public ITestEntry,
                   public CTableEntryObjectImpl<CTestEntries::TableImpl, CTestEntry, &CLSID_XApplication, 0> {
public:
    BEGIN_COM_MAP(CTestEntry)
    COM_INTERFACE_ENTRY(ITestEntry)
    COM_INTERFACE_ENTRY2(IDispatch, ITestEntry)
    END_COM_MAP()
};

class Tables : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        table_ = AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS);
        Fill({"Alpha", "Beta", "Gamma", std::string(127, 'x')});
        ITestEntries* made = nullptr;
        ASSERT_EQ(CreateTableCollection<CTestEntries>(CLSID_XApplication, table_, &made), S_OK);
        coll_ = static_cast<CTestEntries*>(made);
        coll_->AddRef();
    }
    void TearDown() override {
        gxauto::FailObjectCreation(-1);
        if (coll_) coll_->Release();
        if (app_unk_) app_unk_->Release();
        HostTest::TearDown();
    }
    // The table holds these entries, in this order.
    void Fill(const std::vector<std::string>& names) {
        HostPosition cursor = 0;
        while (TableEntry e = TableEntryFirst(table_, &cursor))
            TableEntryDelete(table_, e, 1);
        for (const std::string& name : names) {
            auto* block = static_cast<LONG*>(DBAPINewEx(sizeof(LONG)));
            ASSERT_NE(TableEntryNew(table_, name.c_str(), block, 0), 0);
        }
    }
    TableEntry Id(const char* name) { return TableEntryGetIDFirst(table_, nullptr, name); }

    // Item's answer: its HRESULT and the entry object (with a reference, or null).
    HRESULT Item(VARIANT index, CTestEntry** entry) {
        void* out = nullptr;
        const HRESULT hr = coll_->get_Item(&index, IID_ITestEntry, &out);
        *entry = out ? static_cast<CTestEntry*>(static_cast<ITestEntry*>(out)) : nullptr;
        return hr;
    }
    CTestEntry* ItemAt(LONG i) {
        CTestEntry* e = nullptr;
        Item(CComVariant(i), &e);
        return e;
    }
    static std::string Name(CTestEntry* e) {
        BSTR name = nullptr;
        e->get_Name(&name);
        std::string text = gx::WideToAnsi(name ? name : u"");
        SysFreeString(name);
        return text;
    }
    static CTestEntry* Entry(IDispatch* d) { return static_cast<CTestEntry*>(static_cast<ITestEntry*>(d)); }
    CTestEntry* Registered(TableEntry id) {
        return static_cast<CTestEntry*>(TableEntryGetWrapper(table_, id));
    }
    // The entries an enumerator gives, by name, and the HRESULT of the call.
    static HRESULT Next(IEnumVARIANT* e, ULONG count, std::vector<std::string>* names, ULONG* fetched) {
        std::vector<VARIANT> items(count);
        for (VARIANT& v : items)
            VariantInit(&v);
        const HRESULT hr = e->Next(count, items.data(), fetched);
        for (VARIANT& v : items) {
            if (v.vt != VT_DISPATCH) continue;
            if (names) names->push_back(Name(Entry(v.pdispVal)));
            VariantClear(&v);
        }
        return hr;
    }
    IEnumVARIANT* NewEnum() {
        IUnknown* unk = nullptr;
        EXPECT_EQ(coll_->get__NewEnum(&unk), S_OK);
        IEnumVARIANT* e = nullptr;
        unk->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e));
        unk->Release();
        return e;
    }

    IUnknown* app_unk_ = nullptr;
    TableStruct* table_ = nullptr;
    CTestEntries* coll_ = nullptr;
};

VARIANT Typed(VARTYPE vt, LONGLONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.llVal = value;
    return v;
}

TEST_F(Tables, ItemByIndexAndByName) {
    LONG one = 1;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_I4;
    byRef.plVal = &one;
    const std::string cut(127, 'x');
    const std::string longName = cut + std::string(73, 'y');
    CComVariant beta(u"beta"), none(u"<none>"), unknown(u"Nothing"), longer(gx::AnsiToWide(longName).c_str()),
        empty;
    VARIANT missing = Typed(VT_ERROR, 0);
    missing.scode = DISP_E_PARAMNOTFOUND;
    const struct {
        const char* what;
        VARIANT index;
        HRESULT hr;
        const char* name; // the entry's name when found
    } cases[] = {
        {"0", Typed(VT_I4, 0), S_OK, "Alpha"},
        {"Count", Typed(VT_I4, 4), DISP_E_BADINDEX, nullptr},
        {"-1", Typed(VT_I4, -1), DISP_E_BADINDEX, nullptr},
        {"2.0", CComVariant(2.0), DISP_E_TYPEMISMATCH, nullptr},
        {"VT_I2 2", Typed(VT_I2, 2), S_OK, "Gamma"},
        {"VT_UI2 2", Typed(VT_UI2, 2), S_OK, "Gamma"},
        {"VT_UI4 2", Typed(VT_UI4, 2), S_OK, "Gamma"},
        {"VT_UI4 0x80000000", Typed(VT_UI4, 0x80000000LL), DISP_E_OVERFLOW, nullptr},
        {"VT_UI1 1", Typed(VT_UI1, 1), DISP_E_TYPEMISMATCH, nullptr},
        {"VT_BOOL", Typed(VT_BOOL, -1), DISP_E_TYPEMISMATCH, nullptr},
        {"empty", empty, DISP_E_TYPEMISMATCH, nullptr},
        {"missing", missing, DISP_E_TYPEMISMATCH, nullptr},
        {"by reference 1", byRef, S_OK, "Beta"},
        {"other case", beta, DISP_E_BADINDEX, nullptr}, // the host's lookup is exact
        {"200 bytes", longer, S_OK, cut.c_str()}, // looked up by its first 127 bytes
        {"the no-entry name", none, S_OK, "<None>"},
        {"unknown", unknown, DISP_E_BADINDEX, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTestEntry* entry = nullptr;
        EXPECT_EQ(Item(c.index, &entry), c.hr);
        if (!c.name) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Name(entry), c.name);
        entry->Release();
    }
    // The no-entry name gives an object without an entry.
    CTestEntry* nobody = nullptr;
    ASSERT_EQ(Item(none, &nobody), S_OK);
    LONG index = 7, id = 7;
    EXPECT_EQ(nobody->get_Index(&index), S_FALSE);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(nobody->get__TableEntryID(&id), S_OK);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(nobody->Delete(), S_FALSE);
    EXPECT_EQ(nobody->put_Name(nullptr), S_FALSE);
    nobody->Release();
}

// Item by index goes on from the last position it found while the table is unchanged; every change
// (an entry added, deleted or given a new id by a rename) sends it back to the start.
TEST_F(Tables, IndexedItemsFollowTheTableThroughItsChanges) {
    auto names = [&] {
        std::vector<std::string> out;
        LONG count = 0;
        coll_->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            CTestEntry* e = ItemAt(i);
            out.push_back(e ? Name(e) : "?");
            if (e) e->Release();
        }
        return out;
    };
    const std::string longName(127, 'x');
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma", longName}));
    CTestEntry* gamma = ItemAt(2); // the mark stands on Gamma
    TableEntryDelete(table_, Id("Beta"), 1);
    CTestEntry* third = ItemAt(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Name(third), longName);
    third->Release();
    CTestEntry* second = ItemAt(1); // behind the mark: a walk from the start
    EXPECT_EQ(second, gamma);
    if (second) second->Release();
    gamma->Release();
    auto* block = static_cast<LONG*>(DBAPINewEx(sizeof(LONG)));
    ASSERT_NE(TableEntryNew(table_, "Delta", block, 0), 0);
    TableEntryDelete(table_, Id("Alpha"), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Gamma", longName, "Delta"}));
    CTestEntry* beyond = nullptr;
    EXPECT_EQ(Item(Typed(VT_I4, 3), &beyond), DISP_E_BADINDEX);
}

TEST_F(Tables, EnumeratorNextSkipCloneAndReset) {
    Fill({"One", "Two"});
    IEnumVARIANT* e = NewEnum();
    std::vector<std::string> names;
    ULONG fetched = 9;
    EXPECT_EQ(Next(e, 3, &names, &fetched), S_OK); // fewer than asked for
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(Next(e, 1, nullptr, &fetched), S_FALSE); // done until Reset
    EXPECT_EQ(fetched, 0u);
    VARIANT two[2];
    EXPECT_EQ(e->Next(2, two, nullptr), E_POINTER);
    EXPECT_EQ(e->Next(0, two, &fetched), E_INVALIDARG);
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(e->Skip(0), E_INVALIDARG);
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    names.clear();
    EXPECT_EQ(Next(e, 1, &names, nullptr), S_OK); // one element needs no count back
    EXPECT_EQ(names, std::vector<std::string>{"One"});

    // A clone goes on from the same place, on its own.
    IEnumVARIANT* clone = nullptr;
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);
    ASSERT_EQ(e->Clone(&clone), S_OK);
    names.clear();
    EXPECT_EQ(Next(clone, 1, &names, &fetched), S_OK);
    EXPECT_EQ(Next(e, 1, &names, &fetched), S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"Two", "Two"}));
    clone->Release();

    // Skip counts the steps that leave entries behind; one that reaches the last entry ends it.
    Fill({"A", "B", "C"});
    e->Reset();
    EXPECT_EQ(e->Skip(1), S_OK);
    names.clear();
    EXPECT_EQ(Next(e, 1, &names, &fetched), S_OK);
    EXPECT_EQ(names, std::vector<std::string>{"B"});
    EXPECT_EQ(e->Skip(1), S_FALSE); // onto "C", the last
    EXPECT_EQ(Next(e, 1, nullptr, &fetched), S_FALSE);
    e->Reset();
    EXPECT_EQ(e->Skip(5), S_OK); // A and B counted
    EXPECT_EQ(Next(e, 1, nullptr, &fetched), S_FALSE);

    // Without a table the enumerator fails plainly.
    coll_->DetachTable();
    e->Reset();
    EXPECT_EQ(e->Next(1, two, &fetched), E_FAIL);
    EXPECT_EQ(e->Skip(1), E_FAIL);
    e->Release();
}

TEST_F(Tables, AllocationFailures) {
    Fill({"Alpha", "Beta", "Gamma"});
    IUnknown* unk = nullptr;
    gxauto::FailObjectCreation(0);
    EXPECT_EQ(coll_->get__NewEnum(&unk), E_OUTOFMEMORY);
    EXPECT_EQ(unk, nullptr);
    IEnumVARIANT* e = NewEnum();
    IEnumVARIANT* clone = reinterpret_cast<IEnumVARIANT*>(1);
    gxauto::FailObjectCreation(0);
    EXPECT_EQ(e->Clone(&clone), E_OUTOFMEMORY);
    EXPECT_EQ(clone, nullptr);
    CTestEntry* entry = nullptr;
    gxauto::FailObjectCreation(0);
    EXPECT_EQ(Item(Typed(VT_I4, 0), &entry), E_OUTOFMEMORY);
    // An entry whose object cannot be made is passed over.
    gxauto::FailObjectCreation(1);
    std::vector<std::string> names;
    ULONG fetched = 0;
    EXPECT_EQ(Next(e, 3, &names, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Gamma"}));
    e->Release();
}

TEST_F(Tables, EnumeratorKeepsItsCollection) {
    IEnumVARIANT* e = NewEnum();
    coll_->Release(); // the script's last reference to the collection
    coll_ = nullptr;
    std::vector<std::string> names;
    ULONG fetched = 0;
    EXPECT_EQ(Next(e, 2, &names, &fetched), S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"}));
    e->Release();
}

TEST_F(Tables, RegistrationOfEntryObjects) {
    CTestEntry* first = ItemAt(0);
    CTestEntry* again = ItemAt(0);
    EXPECT_EQ(first, again); // two Items, one object
    again->Release();
    EXPECT_EQ(Registered(Id("Alpha")), first);
    // An enumeration makes new objects, and the newest becomes the registered one.
    IEnumVARIANT* e = NewEnum();
    VARIANT item;
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(1, &item, &fetched), S_OK);
    CTestEntry* newer = Entry(item.pdispVal);
    EXPECT_NE(newer, first);
    EXPECT_EQ(Registered(Id("Alpha")), newer);
    // The older object goes and leaves the newer one's registration alone.
    first->Release();
    EXPECT_EQ(Registered(Id("Alpha")), newer);
    CTestEntry* now = ItemAt(0);
    EXPECT_EQ(now, newer);
    now->Release();
    VariantClear(&item);
    EXPECT_EQ(Registered(Id("Alpha")), nullptr);
    e->Release();
}

TEST_F(Tables, NamesRenamesAndDeletion) {
    CTestEntry* beta = ItemAt(1);
    LONG index = -1, found = -1;
    EXPECT_EQ(beta->get_Index(&index), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(coll_->_FindIndex(Id("Gamma"), &found), S_OK);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(coll_->_FindIndex(0, &found), E_FAIL);
    EXPECT_EQ(coll_->_FindIndex(4242, &found), E_FAIL);
    EXPECT_EQ(found, -1);

    // A rename to a new id keeps the object registered; Item by the new name finds it.
    HostTableSetRenameGivesNewId(table_, true);
    const TableEntry old = Id("Beta");
    void* data = TableEntryGetData(table_, old);
    CComBSTR deltaName(u"Delta"), alphaName(u"Alpha");
    EXPECT_EQ(beta->put_Name(deltaName.m_str), S_OK);
    LONG id = 0;
    beta->get__TableEntryID(&id);
    EXPECT_NE(id, old);
    EXPECT_EQ(Name(beta), "Delta");
    EXPECT_EQ(TableEntryGetData(table_, id), data);
    CTestEntry* delta = nullptr;
    EXPECT_EQ(Item(CComVariant(u"Delta"), &delta), S_OK);
    EXPECT_EQ(delta, beta);
    delta->Release();
    // A refused rename keeps the id and the registration.
    EXPECT_EQ(beta->put_Name(alphaName.m_str), E_FAIL);
    LONG same = 0;
    beta->get__TableEntryID(&same);
    EXPECT_EQ(same, id);
    EXPECT_EQ(Registered(id), beta);

    // Delete twice.
    EXPECT_EQ(beta->Delete(), S_OK);
    beta->get__TableEntryID(&same);
    EXPECT_EQ(same, 0);
    EXPECT_FALSE(IsTableEntryExists(table_, id));
    EXPECT_EQ(beta->Delete(), S_FALSE);
    EXPECT_EQ(Name(beta), "<None>");
    beta->Release();

    // The host deletes an entry under its object: the object is detached and answers as unbound.
    CTestEntry* gamma = ItemAt(1);
    TableEntryDelete(table_, Id("Gamma"), 1);
    EXPECT_EQ(gamma->get_Index(&index), S_FALSE);
    EXPECT_EQ(Name(gamma), "<None>");
    gamma->Release();

    // _ObjectFromID of 0: an object without an entry; of an id, the registered object.
    void* out = nullptr;
    ASSERT_EQ(coll_->_ObjectFromID(0, IID_ITestEntry, &out), S_OK);
    EXPECT_EQ(Name(static_cast<CTestEntry*>(static_cast<ITestEntry*>(out))), "<None>");
    static_cast<ITestEntry*>(out)->Release();
}

TEST_F(Tables, OwnerAndTheDeletedState) {
    IApplication* app = nullptr;
    IDispatch* parent = nullptr;
    EXPECT_EQ(coll_->get_Application(&app), E_FAIL); // the host application has no wrapper yet
    EXPECT_EQ(coll_->get_Parent(&parent), E_FAIL);
    ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &app_unk_, app_), S_OK);
    ASSERT_EQ(coll_->get_Application(&app), S_OK);
    IApplication* expected = nullptr;
    app_unk_->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&expected));
    EXPECT_EQ(app, expected);
    app->Release();
    ASSERT_EQ(coll_->get_Parent(&parent), S_OK);
    EXPECT_EQ(static_cast<void*>(parent), static_cast<void*>(static_cast<IDispatch*>(expected)));
    parent->Release();
    CTestEntry* alpha = ItemAt(0);
    ASSERT_EQ(alpha->CollectionApplication(&app), S_OK); // an entry's Application is its collection's
    EXPECT_EQ(app, expected);
    app->Release();
    expected->Release();

    // A collection without a table.
    coll_->DetachTable();
    EXPECT_EQ(Registered(Id("Alpha")), nullptr); // the host forgets its objects
    LONG count = 7, found = 7;
    const HRESULT deleted = HRESULT(0x80040007);
    EXPECT_EQ(coll_->get_Count(&count), deleted);
    EXPECT_EQ(count, 0);
    CTestEntry* entry = nullptr;
    EXPECT_EQ(Item(Typed(VT_I4, 0), &entry), deleted);
    EXPECT_EQ(coll_->_FindIndex(5, &found), deleted);
    EXPECT_EQ(coll_->_FindIndex(0, &found), E_FAIL);
    EXPECT_EQ(coll_->get_Application(&app), E_FAIL);
    EXPECT_EQ(coll_->get_Parent(&parent), E_FAIL);
    EXPECT_EQ(coll_->get_Count(nullptr), E_POINTER);
    BSTR name = nullptr;
    EXPECT_EQ(alpha->get_Name(&name), deleted);
    EXPECT_EQ(alpha->Delete(), deleted);
    alpha->Release();
}

} // namespace tables_test
