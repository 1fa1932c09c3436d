// Activation through the registry: the test server registered into a temporary home, created by
// CLSID and both ProgIDs, its failure codes, unloading and aggregation.
#include "comsrv.h"

#include "gxole.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace activation_test {

// The same full path is used to load the server and, through GetModuleHandleA, to ask whether it
// is still loaded.
const std::string kServer = std::string(GXOLE_TEST_MODULE_DIR) + "/GxOleTestServer.so";
const std::string kNoClassObject = std::string(GXOLE_TEST_MODULE_DIR) + "/GxOleNoClassObject.so";

// None of these three classes is registered by the fixture. FailuresHaveTheirCodes adds registry
// entries for the second and third, and the class table test borrows the first.
DEFINE_GUID(CLSID_Unregistered, 0x6F1D00FF, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(CLSID_MissingFile, 0x6F1D00FE, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(CLSID_NoExport, 0x6F1D00FD, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);

using ServerFn = HRESULT (*)();

// Runs one parameterless export and drops its module reference again, so the call does not keep
// the server loaded for the unloading test. A missing file or export gives E_FAIL.
HRESULT CallServer(const char* entry) {
    HMODULE m = LoadLibraryA(kServer.c_str());
    if (!m) return E_FAIL;
    auto fn = reinterpret_cast<ServerFn>(reinterpret_cast<void*>(GetProcAddress(m, entry)));
    const HRESULT hr = fn ? fn() : E_FAIL;
    FreeLibrary(m);
    return hr;
}

std::string GuidText(REFGUID g) {
    // The braced form has 38 characters and a terminator, so 40 units are enough.
    OLECHAR t[40];
    StringFromGUID2(g, t, 40);
    return gx::WideToAnsi(t);
}

// An outer object for aggregation: it keeps the inner unknown and answers its interface through it.
struct Outer : IUnknown {
    // Not counted: the test sets it after creation and clears it before the inner object's last
    // release.
    IUnknown* inner = nullptr;
    // Starts at 1 for the test's own hold on this stack object. Release never deletes, so the
    // count can be compared with 1 at the end.
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

class Activation : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        home_ = std::filesystem::path(testing::TempDir()) / ("gx_activation_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        // Must come before the registration, so that the server's keys go to the temporary file.
        // The export that follows is taken before them as well, as the baseline for the
        // unregistration test.
        gx::RegistrySetFile((home_ / "registry.reg").string());
        before_ = gx::RegistryExport();
        ASSERT_EQ(CallServer("DllRegisterServer"), S_OK);
    }
    void TearDown() override {
        // Gives a server that a test left loaded the chance to unload before the next test starts.
        CoFreeUnusedLibraries();
        gx::RegistrySetFile("");
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path home_;
    std::string before_;
};

TEST_F(Activation, CreatesByClassAndBothProgIds) {
    CLSID versioned, independent;
    ASSERT_EQ(CLSIDFromProgID(u"GxTest.Thing.1", &versioned), S_OK);
    // The lower-case spelling also checks that ProgID lookup ignores case.
    ASSERT_EQ(CLSIDFromProgID(u"gxtest.thing", &independent), S_OK);
    EXPECT_TRUE(IsEqualCLSID(versioned, CLSID_GxTestThing));
    EXPECT_TRUE(IsEqualCLSID(independent, CLSID_GxTestThing));
    CLSID none;
    EXPECT_EQ(CLSIDFromProgID(u"GxTest.Absent", &none), CO_E_CLASSSTRING);
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_GxTestThing, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"GxTest.Thing.1");
    CoTaskMemFree(progId);
    // progId still holds the freed pointer here, so the null check after it proves that the
    // failing call resets the output.
    EXPECT_EQ(ProgIDFromCLSID(CLSID_Unregistered, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);

    for (const CLSID& clsid : {CLSID_GxTestThing, versioned, independent, CLSID_GxTestSolo}) {
        IGxTestThing* thing = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IGxTestThing,
                                   reinterpret_cast<void**>(&thing)),
                  S_OK);
        // Starts at 0 so that reading 42 shows both calls reached the object.
        LONG value = 0;
        thing->SetValue(42);
        thing->GetValue(&value);
        EXPECT_EQ(value, 42);
        IUnknown *a = nullptr, *b = nullptr;
        thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        // Going to IUnknown and back must give the same interface pointer. Each query added a
        // reference, hence three releases below.
        a->QueryInterface(IID_IGxTestThing, reinterpret_cast<void**>(&b));
        EXPECT_EQ(static_cast<IUnknown*>(thing), b);
        a->Release();
        b->Release();
        thing->Release();
    }
}

TEST_F(Activation, FailuresHaveTheirCodes) {
    // Gives the class a server path at which no file exists, so the lookup succeeds and the
    // loading fails.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT,
                           ("CLSID\\" + GuidText(CLSID_MissingFile) + "\\InprocServer32").c_str(), REG_SZ,
                           "/nowhere/Missing.dll", 0),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT,
                           ("CLSID\\" + GuidText(CLSID_NoExport) + "\\InprocServer32").c_str(), REG_SZ,
                           kNoClassObject.c_str(), 0),
              ERROR_SUCCESS);
    struct Case {
        const CLSID* clsid;
        DWORD context;
        HRESULT expected;
    };
    // The last row uses a class that is registered, but only in-process, so asking for a local
    // server must not find it.
    const Case cases[] = {
        {&CLSID_Unregistered, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {&CLSID_MissingFile, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
        {&CLSID_NoExport, CLSCTX_ALL, CO_E_ERRORINDLL},
        {&CLSID_GxTestThing, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GuidText(*c.clsid));
        // A non-null start value shows that a failed creation writes null to the output.
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(
            CoCreateInstance(*c.clsid, nullptr, c.context, IID_IUnknown, reinterpret_cast<void**>(&object)),
            c.expected);
        EXPECT_EQ(object, nullptr);
    }
    // A module that was loaded but could not supply the class must not stay loaded.
    EXPECT_EQ(GetModuleHandleA(kNoClassObject.c_str()), nullptr);
}

// Holds the server with an object and a lock, then removes them one at a time, checking both the
// server's own answer and whether CoFreeUnusedLibraries leaves it loaded.
TEST_F(Activation, ServerUnloadsOnlyWhenItAllows) {
    IGxTestThing* thing = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_GxTestThing, nullptr, CLSCTX_INPROC_SERVER, IID_IGxTestThing,
                               reinterpret_cast<void**>(&thing)),
              S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_GxTestThing, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // The lock belongs to the server and not to this factory object, so it outlasts the release on
    // the next line.
    factory->LockServer(TRUE);
    factory->Release();
    HMODULE module = GetModuleHandleA(kServer.c_str());
    ASSERT_NE(module, nullptr);
    // This pointer is valid only while the module is loaded. The module checks after each
    // CoFreeUnusedLibraries are ASSERTs, so the test stops before calling into unloaded code.
    auto canUnload =
        reinterpret_cast<ServerFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    EXPECT_EQ(canUnload(), S_FALSE);
    CoFreeUnusedLibraries();
    ASSERT_EQ(GetModuleHandleA(kServer.c_str()), module); // an object lives
    thing->Release();
    EXPECT_EQ(canUnload(), S_FALSE); // a lock lives
    CoFreeUnusedLibraries();
    ASSERT_EQ(GetModuleHandleA(kServer.c_str()), module);
    // The first factory is gone, so another is fetched to undo the lock; the count is shared
    // across factories.
    ASSERT_EQ(CoGetClassObject(CLSID_GxTestThing, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleA(kServer.c_str()), nullptr);
}

TEST_F(Activation, AggregationRules) {
    Outer outer;
    IUnknown* inner = nullptr;
    IGxTestThing* thing = nullptr;
    // With an outer only IUnknown may be asked for.
    EXPECT_EQ(CoCreateInstance(CLSID_GxTestThing, &outer, CLSCTX_INPROC_SERVER, IID_IGxTestThing,
                               reinterpret_cast<void**>(&thing)),
              CLASS_E_NOAGGREGATION);
    // This class refuses an outer even when IUnknown is asked for.
    EXPECT_EQ(CoCreateInstance(CLSID_GxTestSolo, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    // The opposite case: this class cannot be created without an outer.
    EXPECT_EQ(CoCreateInstance(CLSID_GxTestInner, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              E_FAIL);
    for (const CLSID& clsid : {CLSID_GxTestThing, CLSID_GxTestInner}) {
        ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&inner)),
                  S_OK);
        // Needed before the next query, since Outer can pass on a request only once it knows the
        // inner object.
        outer.inner = inner;
        ASSERT_EQ(outer.QueryInterface(IID_IGxTestThing, reinterpret_cast<void**>(&thing)), S_OK);
        // The inner object's interfaces answer IUnknown with the outer's.
        IUnknown* identity = nullptr;
        thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        EXPECT_EQ(identity, &outer);
        identity->Release();
        thing->Release();
        outer.inner = nullptr;
        // inner is the object's own unknown, so its count is separate from the outer's, and 0
        // means that this was the last reference.
        EXPECT_EQ(inner->Release(), 0u);
    }
    // Any reference taken through the inner objects' interfaces and not given back would show
    // here.
    EXPECT_EQ(outer.refs, 1u);
}

TEST_F(Activation, ClassTableComesFirstAndUnregistrationRemovesTheKeys) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_GxTestSolo, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    // Puts another class's factory under an id that has no registry entry, so a successful
    // creation can only come from the class table.
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_Unregistered, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    // The creation below still works, so the table must hold a reference of its own.
    factory->Release();
    IGxTestThing* thing = nullptr;
    // The context differs from the one registered, yet the table entry is expected to answer.
    ASSERT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_LOCAL_SERVER, IID_IGxTestThing,
                               reinterpret_cast<void**>(&thing)),
              S_OK);
    thing->Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);

    // Confirms that the key exists first; otherwise its absence after unregistering would prove
    // nothing.
    EXPECT_NE(gx::RegistryExport("HKCR\\GxTest.Thing"), "");
    ASSERT_EQ(CallServer("DllUnregisterServer"), S_OK);
    for (const char* key : {"HKCR\\GxTest.Thing", "HKCR\\GxTest.Thing.1", "HKCR\\GxTest.Inner"})
        EXPECT_EQ(gx::RegistryExport(key), "") << key;
    EXPECT_EQ(gx::RegistryExport("HKCR\\CLSID\\" + GuidText(CLSID_GxTestThing)), "");
    // CLSID, Software and Classes stay as empty keys; nothing else is left.
    EXPECT_EQ(gx::RegistryExport(), before_ + "[HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID]\n");
}

} // namespace activation_test
