// Class factories and OLE exceptions: a library's creatable class served through its class factory
// (class table, registry entries, DllGetClassObject, DllCanUnloadNow), and the exceptions' codes.
#include <afxdisp.h>

#include <gxdispatch.h>
#include <gxole.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Loads the test library and exercises its class factory by each route: its exported functions,
// the registry entries and the COM class table. The fixture points the registry at a file in a
// folder of its own before the library loads, and frees the library before that folder is removed.
// Entry fetches exports by name, and members of the created object are called through
// gx::ole::DispatchCall. The last test needs no library and checks the status codes and messages
// of the exception classes.
DEFINE_GUID(CLSID_Probe, 0x5EED0100, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81);
DEFINE_GUID(CLSID_Other, 0x5EED0101, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81);

using ServerFn = HRESULT (*)();
using ClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);

// F has to match the real signature of the export, since the casts check nothing. The step through
// void* avoids compiler warnings about casting between unlike function types.
template <class F>
F Entry(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

class OleFactory : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test runs going on at the same time apart.
        home_ = std::filesystem::path(testing::TempDir()) / ("gxmfc_factory_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        gx::RegistrySetFile((home_ / "registry.reg").string());
        library_ = LoadLibraryA(GXMFC_APP_MODULE);
        ASSERT_NE(library_, nullptr);
    }
    void TearDown() override {
        // A test that frees the library itself sets library_ to null, so it is not freed a second
        // time here.
        if (library_) FreeLibrary(library_);
        gx::RegistrySetFile("");
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path home_;
    HMODULE library_ = nullptr;
};

TEST_F(OleFactory, RegistryEntriesComeAndGo) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"GxMfcTest.Probe.1", &clsid), CO_E_CLASSSTRING);
    ASSERT_EQ(Entry<ServerFn>(library_, "DllRegisterServer")(), S_OK);
    ASSERT_EQ(CLSIDFromProgID(u"GxMfcTest.Probe.1", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Probe));
    // A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
    OLECHAR text[40];
    StringFromGUID2(CLSID_Probe, text, 40);
    const std::string key = "CLSID\\" + gx::WideToAnsi(text);
    char value[MAX_PATH] = {};
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), value, &size), ERROR_SUCCESS);
    // Only the file names are compared, so the registered path may spell the folder differently
    // from GXMFC_APP_MODULE.
    EXPECT_EQ(std::filesystem::path(value).filename(), std::filesystem::path(GXMFC_APP_MODULE).filename());
    // The query overwrites size with the length it returned, so the full capacity is set again for
    // the next call.
    size = sizeof value;
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, (key + "\\ProgID").c_str(), value, &size), ERROR_SUCCESS);
    EXPECT_STREQ(value, "GxMfcTest.Probe.1");

    ASSERT_EQ(Entry<ServerFn>(library_, "DllUnregisterServer")(), S_OK);
    EXPECT_EQ(CLSIDFromProgID(u"GxMfcTest.Probe.1", &clsid), CO_E_CLASSSTRING);
    // The CLSID key itself has to go along with its subkeys, not just the ProgID lookup.
    EXPECT_EQ(gx::RegistryExport("HKCR\\" + key), "");
    EXPECT_EQ(Entry<ServerFn>(library_, "DllUnregisterServer")(), S_OK); // nothing left is no failure
}

// The library's InitInstance put its factory into the class table; freeing the library revokes it.
TEST_F(OleFactory, ClassTableHoldsTheFactoryWhileTheLibraryIsLoaded) {
    IClassFactory* factory = nullptr;
    // DllRegisterServer was not called in this test, so the factory is found through the class
    // table and not through registry entries.
    ASSERT_EQ(CoGetClassObject(CLSID_Probe, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // Released while the library is still loaded, because the factory's code lives in it.
    factory->Release();
    FreeLibrary(library_);
    library_ = nullptr;
    EXPECT_EQ(CoGetClassObject(CLSID_Probe, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              REGDB_E_CLASSNOTREG);
}

TEST_F(OleFactory, ObjectsAndLocksKeepTheLibrary) {
    auto getClassObject = Entry<ClassObjectFn>(library_, "DllGetClassObject");
    auto canUnload = Entry<ServerFn>(library_, "DllCanUnloadNow");
    IClassFactory* factory = nullptr;
    // Starts non-null so that the check below proves the refused call cleared the pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_Other, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(getClassObject(CLSID_Probe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The factory reference held here does not keep the library loaded; only live objects and
    // LockServer do, as the next steps show.
    EXPECT_EQ(canUnload(), S_OK);

    IDispatch* probe = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&probe)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    gx::ole::DispatchResult r = gx::ole::DispatchCall(probe, u"twice", DISPATCH_METHOD, {I4(21)});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.vt, VT_I4);
    EXPECT_EQ(r.value.lVal, 42);
    // A count of 0 shows that the dispatch call left no reference behind, and the library may
    // unload again.
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnload(), S_OK);

    // An aggregate may be asked only for its own unknown; the class does not allow aggregation.
    void* object = reinterpret_cast<void*>(1);
    // The factory serves only as some non-null outer unknown. Asking for IDispatch and asking for
    // IUnknown must both be refused with the pointer cleared.
    EXPECT_EQ(factory->CreateInstance(factory, IID_IDispatch, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // The refused creations must not leave an object in the library's count.
    EXPECT_EQ(canUnload(), S_OK);
    factory->Release();
}

TEST_F(OleFactory, MemberExceptionsReachTheCaller) {
    IDispatch* probe = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Probe, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&probe)),
              S_OK);
    gx::ole::DispatchResult refused = gx::ole::DispatchCall(probe, u"Refuse", DISPATCH_METHOD);
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    // EXCEPINFO carries either wCode or scode, so a member's own code 7 comes with scode S_OK.
    EXPECT_EQ(refused.excep.wCode, 7);
    EXPECT_EQ(refused.excep.scode, S_OK);
    EXPECT_EQ(refused.excep.dwHelpContext, 42u);
    EXPECT_EQ(gx::WideToAnsi(refused.excep.bstrDescription), "refused");
    gx::ole::DispatchResult crashed = gx::ole::DispatchCall(probe, u"Crash", DISPATCH_METHOD);
    EXPECT_EQ(crashed.hr, DISP_E_EXCEPTION);
    // This failure travels the other way: the status is in scode, while the call itself still
    // returns DISP_E_EXCEPTION.
    EXPECT_EQ(crashed.excep.scode, E_ACCESSDENIED);
    probe->Release();
}

} // namespace

TEST(OleException, ProcessGivesEachExceptionsStatus) {
    COleException ole(E_ACCESSDENIED);
    COleDispatchException plain("text", 0, 3);
    COleDispatchException coded("text", 0, 0);
    // A status set in m_scError is what Process reports. The exception called plain sets none, so
    // it gives the general DISP_E_EXCEPTION even though its code is 3.
    coded.m_scError = E_INVALIDARG;
    // FALSE turns off automatic deletion, which these exceptions need because they live on the
    // stack.
    CMemoryException memory(FALSE);
    CInvalidArgException invalid(FALSE);
    CException other(FALSE);
    const struct {
        const CException* e;
        SCODE sc;
    } cases[] = {{&ole, E_ACCESSDENIED}, {&plain, DISP_E_EXCEPTION}, {&coded, E_INVALIDARG},
                 {&memory, E_OUTOFMEMORY}, {&invalid, E_INVALIDARG}, {&other, E_UNEXPECTED},
                 {nullptr, E_UNEXPECTED}};
    for (const auto& c : cases) EXPECT_EQ(COleException::Process(c.e), c.sc);

    // Eight bytes hold seven characters and the terminator, so the description is cut to "a longe"
    // and the call still succeeds.
    char text[8];
    UINT help = 0;
    COleDispatchException described("a longer description", 12, 1);
    EXPECT_TRUE(described.GetErrorMessage(text, sizeof text, &help));
    EXPECT_STREQ(text, "a longe");
    EXPECT_EQ(help, 12u);
    try {
        AfxThrowOleException(E_POINTER);
    } catch (CException* e) {
        EXPECT_EQ(COleException::Process(e), E_POINTER);
        e->Delete();
    }
}
