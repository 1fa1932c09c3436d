// The ATL subset through the test server built on it: registration by its scripts and type library,
// creation, identity, aggregation, the cached factory, the lock count, error info through IDispatch
// and connection points fired by name.
#include "atlcom.h"
#include "gxtestlib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace atl_test {

// Drives a COM test server end to end: the fixture points the registry at a file in a temporary
// directory, loads the server module and runs its own registration export, and the tests then
// create objects through the COM calls. Sink and Outer play the client's side, an event receiver
// and an aggregating object. They live on the stack and expose their reference counts, so a test
// can check who still holds them. Registration must come before any creation, and each test gives
// back its references before the module is freed.
DEFINE_GUID(CLSID_GxAtlItem, 0x6F1D2006, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);

using ServerFn = HRESULT (*)();

// Fits only exports that take no arguments and return an HRESULT. The step through void* keeps the
// compiler from warning about a cast between unrelated function types.
ServerFn Entry(HMODULE m, const char* name) {
    return reinterpret_cast<ServerFn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// A sink of IGxEvents that answers Fired by name and sets the Boolean it gets.
struct Sink : IDispatch {
    ULONG refs = 1;
    int fired = 0;
    // When false, QueryInterface refuses the event interface, which makes Advise fail.
    bool accept = true;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            (accept && IsEqualIID(riid, DIID_IGxEvents))) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Never deletes, since the sink is a local of the test; a count back at 1 means that only the
    // test's own reference is left.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        *ids = std::u16string(names[0]) == u"Fired" ? 1 : DISPID_UNKNOWN;
        return *ids == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        // The argument must come by reference, because the answer is written through its pointer
        // into the caller's variable.
        if (id != 1 || p->cArgs != 1 || p->rgvarg[0].vt != (VT_BYREF | VT_BOOL)) return DISP_E_MEMBERNOTFOUND;
        ++fired;
        *p->rgvarg[0].pboolVal = VARIANT_TRUE;
        return S_OK;
    }
};

// The controlling object of an aggregate: it answers IUnknown itself, so that the whole has one
// identity, and passes other requests to the inner object.
struct Outer : IUnknown {
    IUnknown* inner = nullptr;
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // The inner pointer is null until creation has returned and again once the test clears it.
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

class Atl : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time from sharing a registry
        // file.
        home_ = std::filesystem::path(testing::TempDir()) / ("gx_atl_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        // Must precede DllRegisterServer, or the server's keys would go to whatever registry was
        // set before.
        gx::RegistrySetFile((home_ / "registry.reg").string());
        before_ = gx::RegistryExport();
        module_ = LoadLibraryA(GXATL_TEST_SERVER);
        ASSERT_NE(module_, nullptr);
        ASSERT_EQ(Entry(module_, "DllRegisterServer")(), S_OK);
    }
    void TearDown() override {
        // Gives back the fixture's own load first, then lets COM drop servers that report they can
        // unload.
        FreeLibrary(module_);
        CoFreeUnusedLibraries();
        gx::RegistrySetFile("");
        std::filesystem::remove_all(home_);
    }
    // Goes through the ProgID, so it also checks that registration linked the name to the class.
    // The caller owns the one reference returned; it is null when creation fails.
    IGxMore* Create() {
        CLSID clsid;
        EXPECT_EQ(CLSIDFromProgID(u"GxAtl.Calls", &clsid), S_OK);
        IGxMore* calls = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGxMore,
                                   reinterpret_cast<void**>(&calls)),
                  S_OK);
        return calls;
    }
    std::filesystem::path home_;
    std::string before_;
    HMODULE module_ = nullptr;
};

TEST_F(Atl, ObjectsOneIdentityAndTheirLockCount) {
    IGxMore* calls = Create();
    ASSERT_NE(calls, nullptr);
    IUnknown* identity = nullptr;
    // COM requires each interface of an object to give the same IUnknown pointer, so this one is
    // the reference for the comparisons below.
    calls->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    for (const IID* iid :
         {&IID_IGxCalls, &IID_IDispatch, &IID_ISupportErrorInfo, &IID_IConnectionPointContainer}) {
        IUnknown* itf = nullptr;
        ASSERT_EQ(calls->QueryInterface(*iid, reinterpret_cast<void**>(&itf)), S_OK);
        IUnknown* again = nullptr;
        itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again));
        EXPECT_EQ(again, identity);
        again->Release();
        itf->Release();
    }
    IUnknown* none = nullptr;
    EXPECT_EQ(calls->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    identity->Release();

    const ServerFn canUnload = Entry(module_, "DllCanUnloadNow");
    LONG locks = 0;
    calls->Extra(&locks);
    EXPECT_EQ(locks, 1); // the object; the cached factory does not count
    EXPECT_EQ(canUnload(), S_FALSE);
    // The last reference: the object dies and the count falls from 1 to 0. The fixture's own load
    // keeps the module's code in place for the call that follows.
    calls->Release();
    EXPECT_EQ(canUnload(), S_OK);

    // One cached factory per class; a lock moves the count.
    IClassFactory *f1 = nullptr, *f2 = nullptr;
    CoGetClassObject(CLSID_GxCalls, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                     reinterpret_cast<void**>(&f1));
    CoGetClassObject(CLSID_GxCalls, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                     reinterpret_cast<void**>(&f2));
    EXPECT_EQ(f1, f2);
    f2->Release();
    // The lock outlives both factory references, so the server must stay loaded although no object
    // exists.
    f1->LockServer(TRUE);
    f1->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    // The earlier pointer was given back, so the factory is fetched again to undo the lock.
    CoGetClassObject(CLSID_GxCalls, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                     reinterpret_cast<void**>(&f1));
    f1->LockServer(FALSE);
    f1->Release();
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(Atl, AggregationRules) {
    Outer outer;
    IUnknown* inner = nullptr;
    // The item may only be created as part of an aggregate; the next call checks the opposite rule
    // for the other class.
    EXPECT_EQ(CoCreateInstance(CLSID_GxAtlItem, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              E_FAIL);
    EXPECT_EQ(CoCreateInstance(CLSID_GxCalls, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    // An aggregated creation must ask for IUnknown, as that is the only way the outer object gets
    // the inner's own, non-delegating one.
    EXPECT_EQ(CoCreateInstance(CLSID_GxAtlItem, &outer, CLSCTX_INPROC_SERVER, IID_IGxItem,
                               reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_GxAtlItem, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              S_OK);
    outer.inner = inner;
    IGxItem* item = nullptr;
    // The reference handed out counts on the outer object: its count goes to 2 here and to 3 with
    // the identity below.
    ASSERT_EQ(outer.QueryInterface(IID_IGxItem, reinterpret_cast<void**>(&item)), S_OK);
    IUnknown* identity = nullptr;
    item->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(identity, &outer); // the contained object's IUnknown is the outer's
    identity->Release();
    LONG value = 0;
    item->get_Value(&value);
    EXPECT_EQ(value, 42);
    item->Release();
    // Cleared before the release, so the outer object cannot forward to a destroyed one.
    outer.inner = nullptr;
    // The inner IUnknown has its own count, and this was its only reference.
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(outer.refs, 1u);
}

TEST_F(Atl, DispatchByNameWithErrorInfoAndEvents) {
    IGxMore* calls = Create();
    ASSERT_NE(calls, nullptr);
    VARIANT a, b;
    VariantInit(&a);
    a.vt = VT_I4;
    a.lVal = 2;
    VariantInit(&b);
    b.vt = VT_BSTR;
    b.bstrVal = SysAllocString(u"40");
    // The name matches the method Add without regard to case, and the string "40" is converted to
    // a number: 2 + 40 = 42.
    gx::ole::DispatchResult r = gx::ole::DispatchCall(calls, u"add", DISPATCH_METHOD, {a, b});
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.lVal, 42);
    VariantClear(&b);
    // With code 0 the server's Fail returns E_FAIL; the dispatch call reports DISP_E_EXCEPTION and
    // carries the original code and texts in the exception data.
    a.lVal = 0;
    r = gx::ole::DispatchCall(calls, u"Fail", DISPATCH_METHOD, {a});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.excep.scode, E_FAIL);
    EXPECT_EQ(gx::BstrToAnsi(r.excep.bstrDescription), "Fail was called");
    EXPECT_EQ(gx::BstrToAnsi(r.excep.bstrSource), "GxAtl.Calls");

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(calls->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_IGxItem, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(DIID_IGxEvents, &point), S_OK);
    Sink first, second, refusing;
    refusing.accept = false;
    DWORD c1 = 0, c2 = 0, c3 = 0;
    EXPECT_EQ(point->Advise(&first, &c1), S_OK);
    EXPECT_EQ(point->Advise(&second, &c2), S_OK);
    EXPECT_EQ(point->Advise(&refusing, &c3), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(c1, 1u);
    EXPECT_EQ(c2, 2u);
    IEnumConnections* connections = nullptr;
    ASSERT_EQ(point->EnumConnections(&connections), S_OK);
    CONNECTDATA data[3];
    ULONG fetched = 0;
    // Asking for three with two sinks connected gives both and S_FALSE.
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    // Each fetched pointer carries a reference that the caller must release, or the counts checked
    // below would be too high.
    for (ULONG i = 0; i < fetched; ++i)
        data[i].pUnk->Release();
    // The enumerators keep the server's module locked while they live; a clone shares the snapshot.
    LONG locks = 0;
    calls->Extra(&locks);
    // One lock is the object's, the other the enumerator's.
    EXPECT_EQ(locks, 2);
    IEnumConnections* clone = nullptr;
    ASSERT_EQ(connections->Clone(&clone), S_OK);
    connections->Release();
    EXPECT_EQ(first.refs, 3u); // the point's and the snapshot's
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Next(1, data, &fetched), S_OK);
    EXPECT_EQ(data[0].dwCookie, c1);
    data[0].pUnk->Release();
    calls->Extra(&locks);
    EXPECT_EQ(locks, 3); // the clone holds the original, which owns the snapshot
    clone->Release();
    // The last enumerator took the snapshot with it; the test's and the point's references remain.
    EXPECT_EQ(first.refs, 2u);
    calls->Extra(&locks);
    EXPECT_EQ(locks, 1);
    IEnumConnectionPoints* points = nullptr;
    ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* listed = nullptr;
    EXPECT_EQ(points->Next(1, &listed, &fetched), S_OK);
    EXPECT_EQ(listed, point);
    listed->Release();
    points->Release();

    GX_BOOL fired = VARIANT_FALSE;
    EXPECT_EQ(calls->Flag(&fired), S_OK); // fires Fired by name to both sinks
    EXPECT_EQ(fired, VARIANT_TRUE);
    EXPECT_EQ(first.fired, 1);
    EXPECT_EQ(second.fired, 1);
    // Both sinks must be disconnected before the test ends, because they are locals and the point
    // would be left with dangling pointers.
    EXPECT_EQ(point->Unadvise(c1), S_OK);
    EXPECT_EQ(point->Unadvise(c1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(c2), S_OK);
    EXPECT_EQ(first.refs, 1u);
    point->Release();
    container->Release();
    calls->Release();
}

TEST_F(Atl, UnregistrationRemovesWhatRegistrationWrote) {
    // Checked first, so that the empty results after unregistering prove a removal and not keys
    // that were never there.
    EXPECT_NE(gx::RegistryExport("HKCR\\GxAtl.Calls"), "");
    EXPECT_NE(gx::RegistryExport("HKCR\\TypeLib\\{6F1D2000-5A3B-4C2D-9E8F-0A1B2C3D4E5F}"), "");
    ASSERT_EQ(Entry(module_, "DllUnregisterServer")(), S_OK);
    for (const char* key :
         {"HKCR\\GxAtl.Calls", "HKCR\\GxAtl.Calls.1", "HKCR\\CLSID\\{6F1D2005-5A3B-4C2D-9E8F-0A1B2C3D4E5F}",
          "HKCR\\CLSID\\{6F1D2006-5A3B-4C2D-9E8F-0A1B2C3D4E5F}",
          "HKCR\\TypeLib\\{6F1D2000-5A3B-4C2D-9E8F-0A1B2C3D4E5F}",
          "HKCR\\Interface\\{6F1D2003-5A3B-4C2D-9E8F-0A1B2C3D4E5F}"})
        EXPECT_EQ(gx::RegistryExport(key), "") << key;
}

} // namespace atl_test
