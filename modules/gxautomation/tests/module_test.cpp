// The server module and the Application's life: registration, class objects, the unload test, the
// host's hook, the standalone start and detaching.
#include "moduletest.h"

#include <tracelib.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace module_test {

std::string ReadKey(HKEY root, const std::string& path, const char* value = nullptr) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
    char text[4096] = {};
    // The size passed is one byte short of the zeroed buffer, so the text is terminated even when
    // the stored data carries no terminator.
    DWORD size = sizeof text - 1, type = 0;
    const LONG e = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return e == ERROR_SUCCESS ? std::string(text) : "<no value>";
}

const std::string kApp = "CLSID\\{6A481801-E531-11CF-A115-00A024158DAF}";
// Relative to HKEY_CURRENT_USER. Registration writes the profile's path as the default value, and
// the standalone tests delete the key to reach the fallback beside the module.
const std::string kProfileKey = "Software\\ZemoWorks\\Korvan\\14\\SDK\\ProfileName";

// Registers, compares a table of keys with their expected values, then unregisters and looks for a
// sample of the keys again.
TEST_F(ModuleTest, RegistersAndUnregisters) {
    ASSERT_EQ(Call("DllRegisterServer"), S_OK); // no sdkaddon16 beside it: still registered
    const std::string profile = (home_ / "Profiles/zemogx.ini").string();
    const struct {
        HKEY root;
        std::string path;
        const char* value;
        std::string expected;
    } keys[] = {
        {HKEY_CLASSES_ROOT, "ZEMOGX.Application\\CurVer", nullptr, "ZEMOGX.Application.4"},
        {HKEY_CLASSES_ROOT, "ZEMOGX.Application.4\\CLSID", nullptr, "{6A481801-E531-11CF-A115-00A024158DAF}"},
        {HKEY_CLASSES_ROOT, "ZEMOGX.Matrix", nullptr, "ZEMOGX Matrix"},
        {HKEY_CLASSES_ROOT, kApp, nullptr, "ZEMOGX Application"},
        {HKEY_CLASSES_ROOT, kApp + "\\InprocServer32", nullptr, std::filesystem::canonical(Path()).string()},
        {HKEY_CLASSES_ROOT, kApp + "\\InprocServer32", "ThreadingModel", "both"},
        {HKEY_CLASSES_ROOT, kApp + "\\Typelib", nullptr, "{6A481400-E531-11CF-A115-00A024158DAF}"},
        {HKEY_CLASSES_ROOT, kApp + "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}", nullptr,
         "<no value>"},
        {HKEY_CLASSES_ROOT, "CLSID\\{6A481805-E531-11CF-A115-00A024158DAF}\\ProgID", nullptr, "ZEMOGX.Matrix.4"},
        {HKEY_CURRENT_USER, kProfileKey, nullptr, profile},
        // The type library, and the interfaces GxProxy16 registers beside it.
        {HKEY_CLASSES_ROOT, "TypeLib\\{6A481400-E531-11CF-A115-00A024158DAF}\\4.0\\0\\win32", nullptr,
         std::filesystem::canonical(Path()).string()},
        {HKEY_CLASSES_ROOT, "Interface\\{6A481101-E531-11CF-A115-00A024158DAF}", nullptr, "IApplication"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(ReadKey(k.root, k.path, k.value), k.expected) << k.path;

    ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
    for (const char* gone : {"CLSID\\{6A481801-E531-11CF-A115-00A024158DAF}", "CLSID\\{6A481805-E531-11CF-A115-00A024158DAF}",
                             "ZEMOGX.Application", "ZEMOGX.Drawing.4"})
        EXPECT_EQ(ReadKey(HKEY_CLASSES_ROOT, gone), "<none>") << gone;
    EXPECT_EQ(ReadKey(HKEY_CURRENT_USER, kProfileKey), "<none>");
    // The type library stays registered.
    EXPECT_NE(ReadKey(HKEY_CLASSES_ROOT, "TypeLib\\{6A481400-E531-11CF-A115-00A024158DAF}\\4.0\\0\\win32"), "<none>");
}

// The expected interfaces are taken from the type library instead of a list kept here, so each one
// described there must have its key and its proxy class after registration and lose its key
// afterwards.
TEST_F(ModuleTest, ProxyRegistersEveryInterface) {
    HMODULE proxy = LoadLibraryA(GXPROXY_MODULE);
    ASSERT_NE(proxy, nullptr);
    using Entry = HRESULT (*)();
    // Looks the export up by name at each call, so the proxy module has to stay loaded until the
    // last use.
    auto call = [&](const char* name) {
        return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(proxy, name)))();
    };
    ITypeLib* lib = nullptr;
    const std::u16string file = gx::AnsiToWide(ZEMOGX_TLB);
    // REGKIND_NONE loads the library without registering it; otherwise the load itself could write
    // the interface keys that the checks below credit to DllRegisterServer.
    ASSERT_EQ(LoadTypeLibEx(file.c_str(), REGKIND_NONE, &lib), S_OK);
    std::vector<std::string> keys;
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        TYPEKIND kind;
        lib->GetTypeInfoType(i, &kind);
        // Enumerations, coclasses and the like have no entry under Interface, so they are passed
        // over and not counted.
        if (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH) continue;
        ITypeInfo* info = nullptr;
        lib->GetTypeInfo(i, &info);
        TYPEATTR* attr = nullptr;
        info->GetTypeAttr(&attr);
        // A GUID in braces takes 38 characters and a terminator, so 40 are enough. The braced form
        // is also how the registry spells the key.
        OLECHAR text[40];
        StringFromGUID2(attr->guid, text, 40);
        keys.push_back("Interface\\" + gx::WideToAnsi(text));
        // The attributes belong to the type information and must be handed back before it is
        // released.
        info->ReleaseTypeAttr(attr);
        info->Release();
    }
    lib->Release();
    // Fatal on a mismatch, which also guards keys[0] below against an empty list. A change in the
    // number of interfaces in the library needs a new count here.
    ASSERT_EQ(keys.size(), 65u);
    ASSERT_EQ(call("DllRegisterServer"), S_OK);
    // The proxy's class is not spelled out here: it is read from the first interface, must lead to
    // the proxy module's file, and then has to be the same for all the others.
    const std::string proxyClass = ReadKey(HKEY_CLASSES_ROOT, keys[0] + "\\ProxyStubClsid32");
    EXPECT_EQ(ReadKey(HKEY_CLASSES_ROOT, "CLSID\\" + proxyClass + "\\InprocServer32"),
              std::filesystem::canonical(GXPROXY_MODULE).string());
    for (const std::string& key : keys) {
        EXPECT_NE(ReadKey(HKEY_CLASSES_ROOT, key), "<none>") << key;
        EXPECT_EQ(ReadKey(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32"), proxyClass) << key;
    }
    EXPECT_EQ(ReadKey(HKEY_CLASSES_ROOT, "Interface\\{6A481101-E531-11CF-A115-00A024158DAF}\\NumMethods"), "124");
    ASSERT_EQ(call("DllUnregisterServer"), S_OK);
    for (const std::string& key : keys)
        EXPECT_EQ(ReadKey(HKEY_CLASSES_ROOT, key), "<none>") << key;
    EXPECT_EQ(ReadKey(HKEY_CLASSES_ROOT, "CLSID\\" + proxyClass), "<none>");
    FreeLibrary(proxy);
}

TEST_F(ModuleTest, ClassObjectsAndTheUnloadTest) {
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
    auto get = Export<GetClassObject>("DllGetClassObject");
    IClassFactory* factory = nullptr;
    // Having a CLSID is not enough: the camera class has no factory to ask for.
    EXPECT_EQ(get(CLSID_XCamera, IID_IClassFactory, reinterpret_cast<void**>(&factory)), CLASS_E_CLASSNOTAVAILABLE);
    // A null out pointer is refused, and the S_OK that follows shows that neither refused call
    // left anything that keeps the module loaded.
    EXPECT_EQ(Export<HRESULT (*)(IApplication**)>("ZEMOGXGetXApplication")(nullptr), E_POINTER);
    ASSERT_EQ(Call("DllCanUnloadNow"), S_OK);

    ASSERT_EQ(get(CLSID_XMatrix, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE); // a factory held besides the module's cache
    // The lock counts apart from the factory reference: after the Release below, it alone makes
    // DllCanUnloadNow answer S_FALSE.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
    get(CLSID_XMatrix, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // The lock was taken through a reference released since; a newly fetched factory can still
    // undo it, so it need not be paired on one reference.
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);

    IUnknown* app = nullptr;
    // An Application keeps the module loaded in the same way as a factory or a lock, until its
    // last reference goes.
    ASSERT_EQ(Hook(app_, nullptr, &app), S_OK);
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
    app->Release();
    EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
}

// An outer object that keeps what it aggregates, as the host's application object does.
struct Outer : IUnknown {
    // Stays null in these tests, since the aggregation is refused each time; queries for anything
    // but IUnknown then answer E_NOINTERFACE.
    IUnknown* inner = nullptr;
    // Starts at 1 for the test that holds the object on its stack. Release only counts and never
    // deletes, for the same reason.
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // IUnknown is answered by the outer object itself, never passed on: COM requires an
        // aggregate to show a single identity.
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
};

// Follows one Application from its hook through repeated and refused hooks to its detaching. The
// order matters: the name is read once while the host is attached, and the same read must fail
// afterwards.
TEST_F(ModuleTest, HooksAndDetaching) {
    IUnknown *first = nullptr, *second = nullptr;
    ASSERT_EQ(Hook(app_, nullptr, &first), S_OK);
    ASSERT_EQ(Hook(app_, nullptr, &second), S_OK);
    EXPECT_EQ(first, second); // one Application per process
    second->Release();
    // The out pointer is optional here, unlike in ZEMOGXGetXApplication, which answers E_POINTER.
    EXPECT_EQ(Hook(app_, nullptr, nullptr), S_OK);

    // A second aggregation is refused while one Application exists.
    Outer outer;
    IUnknown* inner = nullptr;
    EXPECT_EQ(Hook(AppNewEx(nullptr, 0, "", 0, "other", 0, nullptr, nullptr), &outer, &inner), E_UNEXPECTED);
    EXPECT_EQ(inner, nullptr);

    IApplication* app = AsApplication(first);
    ASSERT_NE(app, nullptr);
    // Child interfaces come from their getters: one of the active drawing, when none is open, and one
    // that needs the host's application object, which this Application (hooked without it) does not have.
    void* child = nullptr;
    EXPECT_EQ(first->QueryInterface(IID_Selection, &child), HRESULT(0x80040007));
    EXPECT_EQ(first->QueryInterface(IID_CommandBars, &child), E_FAIL);
    EXPECT_EQ(first->QueryInterface(IID_IMatrix, &child), E_NOINTERFACE);
    gx::ole::DispatchResult name = gx::ole::DispatchCall(app, u"Name", DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(name.hr, S_OK);
    EXPECT_EQ(Text(name.value.bstrVal), "Korvan SDK");

    // The host detaches it: members that need the host report the object gone.
    IWrapperNotifySink* sink = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&sink)), S_OK);
    // The sink is the very pointer the host keeps in its record as the wrapper. SetObject(nullptr)
    // through it therefore also has to clear the record, as the check after it shows.
    EXPECT_EQ(AppGetWrapper(app_), sink);
    ASSERT_EQ(sink->SetObject(nullptr), S_OK);
    EXPECT_EQ(AppGetWrapper(app_), nullptr);
    name = gx::ole::DispatchCall(app, u"Name", DISPATCH_PROPERTYGET, {});
    // A late-bound call reports DISP_E_EXCEPTION and carries the real code in the exception's
    // scode; the direct get_Path call below returns that same code as its result.
    EXPECT_EQ(name.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(name.excep.scode, HRESULT(0x80040007));
    EXPECT_EQ(Text(name.excep.bstrDescription), "Object no longer exists.");
    BSTR text = nullptr;
    // The argument is checked before the attachment: a null pointer gives E_POINTER even on a
    // detached Application.
    EXPECT_EQ(app->get_Path(0, nullptr), E_POINTER);
    EXPECT_EQ(app->get_Path(0, &text), HRESULT(0x80040007));
    sink->Release();
    app->Release();
    first->Release();
    // Detached before its release, it leaves the host's record alone.
    EXPECT_NE(AppGetWindow(app_), nullptr);
}

// Registers the module before each test, because CoCreateInstance finds the class through the
// registry and the new application takes its profile path from there.
class StandaloneTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    }
    // A new Application by its class, as a client makes one.
    IApplication* Create(HRESULT* hr = nullptr) {
        // Stays null when creation fails, so callers can test the pointer alone and ask for the
        // code only when they need it.
        IApplication* app = nullptr;
        const HRESULT got = CoCreateInstance(CLSID_XApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IApplication,
                                             reinterpret_cast<void**>(&app));
        if (hr) *hr = got;
        return app;
    }
    static std::string ProfileOf(AppStruct* app) {
        char path[4096];
        AppGetINIFileName(app, path, sizeof path);
        return path;
    }
    // The default is an empty text, so a setting that is not there, or no longer there, reads as
    // "".
    static std::string Setting(const std::string& profile, const char* section, const char* key) {
        char text[64];
        dbGetPrivateProfileString(section, key, "", text, sizeof text, profile.c_str());
        return text;
    }
};

// Two choices are crossed: the profile key selects the file, and the System value selects the
// unit. For example, {true, "mEtRiC"} must give the registered file and "mm", which shows that
// letter case is ignored; a missing value gives "in".
TEST_F(StandaloneTest, ProfileAndSettingsOfANewApplication) {
    const std::string beside = std::filesystem::path(GXAUTOMATION_MODULE).parent_path().string() + "/zemogx.ini";
    const std::string registered = (home_ / "Profiles/zemogx.ini").string();
    HKEY system;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZemoWorks\\Bimerra\\1\\Torvex", &system), ERROR_SUCCESS);
    const struct {
        // False deletes the profile key before the Application is made, which leads to zemogx.ini
        // in the module's folder.
        bool profileValue;
        const char* system; // null: no value
        std::string profile;
        const char* unit;
    } cases[] = {
        {true, nullptr, registered, "in"},
        {false, "English", beside, "in"},
        {true, "mEtRiC", registered, "mm"},
        {false, "Metric", beside, "mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile + " " + (c.system ? c.system : "-"));
        if (!c.profileValue) RegDeleteKeyA(HKEY_CURRENT_USER, kProfileKey.c_str());
        if (c.system)
            RegSetValueExA(system, "System", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.system), DWORD(strlen(c.system) + 1));
        else
            RegDeleteValueA(system, "System");
        IApplication* app = Create();
        ASSERT_NE(app, nullptr);
        // Fetched while the Application lives and kept, so that its window can be asked for again
        // after the final release.
        AppStruct* record = AppGetCurrentApp();
        EXPECT_EQ(ProfileOf(record), c.profile);
        EXPECT_EQ(Setting(c.profile, "Drawing_Defaults", "$LUNAME"), c.unit);
        char name[64];
        AppGetAppName(record, name, sizeof name);
        EXPECT_STREQ(name, "Korvan SDK");
        ASSERT_NE(AppGetWindow(record), nullptr);
        // Its final release ends the host application it wraps, and its settings.
        EXPECT_EQ(app->Release(), 0u);
        EXPECT_EQ(AppGetWindow(record), nullptr);
        // The unit was readable a moment ago, so "" shows that the settings went with the
        // application. The first and third cases share a file, and a leftover "in" would spoil the
        // "mm" expected later.
        EXPECT_EQ(Setting(c.profile, "Drawing_Defaults", "$LUNAME"), "");
        // Registering again puts back the profile key this case deleted; the third case relies on
        // it after the second.
        if (!c.profileValue) Call("DllRegisterServer");
    }
    RegCloseKey(system);
}

TEST_F(StandaloneTest, SecondClientsAndFailures) {
    IApplication* app = Create();
    ASSERT_NE(app, nullptr);
    // A second client gets the running one; an aggregating one is refused.
    IApplication* again = Create();
    // The same pointer comes back with a reference of its own, which the second client has to
    // release.
    EXPECT_EQ(again, app);
    again->Release();
    Outer outer;
    IUnknown* inner = nullptr;
    // With an outer object, COM allows only IUnknown to be asked for. This road refuses with
    // 0x80040007 and error information, while the host's hook answers E_UNEXPECTED.
    EXPECT_EQ(CoCreateInstance(CLSID_XApplication, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              HRESULT(0x80040007));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR text = nullptr;
    info->GetDescription(&text);
    EXPECT_EQ(Text(text), "Object already aggregated.");
    SysFreeString(text);
    info->Release();
    // The last client leaves here. While an Application runs, Create would hand it out again and
    // the failure set up below would not be reached.
    app->Release();

    // Settings that cannot be loaded leave no application behind.
    AppStruct* before = AppGetCurrentApp();
    // Makes the host's profile load fail, so that creation breaks off partway; the current
    // application must then be the one from before, with no wrapper attached.
    HostFailCall("dbLoadPrivateProfile");
    HRESULT hr = S_OK;
    EXPECT_EQ(Create(&hr), nullptr);
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_EQ(AppGetCurrentApp(), before);
    EXPECT_EQ(AppGetWrapper(before), nullptr);
}

// ---- processes of their own --------------------------------------------------------------------------

// The running Application that ZEMOGXGetXApplication makes is kept to the end of the process.
class FreshProcess : public ModuleTest {};

TEST_F(FreshProcess, ZEMOGXGetXApplicationKeepsOne) {
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    auto get = Export<HRESULT (*)(IApplication**)>("ZEMOGXGetXApplication");
    IApplication* app = nullptr;
    ASSERT_EQ(get(&app), S_OK);
    ASSERT_NE(app, nullptr);
    BSTR build = nullptr;
    ASSERT_EQ(app->get_Build(0, &build), S_OK);
    EXPECT_EQ(Text(build), "118");
    SysFreeString(build);
    // Gives up the client's only reference. Getting the same pointer again, and S_FALSE from
    // DllCanUnloadNow, shows that the module holds one itself.
    app->Release();
    IApplication* again = nullptr;
    ASSERT_EQ(get(&again), S_OK);
    EXPECT_EQ(again, app); // still there, without a client
    again->Release();
    EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
}

// The host's settings key names the language of "LANGPACK.INI" beside the host's program.
class FreshLanguage : public StandaloneTest {};

// Only the key ending in " de" is set to Metric here, so "mm" proves that the language was read
// from the file. Any other language, or "missing", which writes no file, must give "in".
TEST_F(FreshLanguage, SettingsKeyFollowsLangpack) {
    const char* language = std::getenv("GXAUTO_LANGPACK");
    if (!language) GTEST_SKIP() << "run by its CTest entries, one language each";
    // Set before Create, since the settings key is chosen while the application starts; the end of
    // the test sets it back to empty.
    HostSetExecutableFolder(home_.string());
    if (std::string(language) != "missing")
        std::ofstream(home_ / "LANGPACK.INI") << "[Program]\nDefLang=" << language << "\n";
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZemoWorks\\Bimerra\\1\\Torvex de", &key), ERROR_SUCCESS);
    // Seven bytes: the six letters of "Metric" and the terminator.
    RegSetValueExA(key, "System", 0, REG_SZ, reinterpret_cast<const BYTE*>("Metric"), 7);
    RegCloseKey(key);
    IApplication* app = Create();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(Setting(ProfileOf(AppGetCurrentApp()), "Drawing_Defaults", "$LUNAME"),
              std::string(language) == "de" ? "mm" : "in");
    app->Release();
    HostSetExecutableFolder("");
}

// A copy of the module in a folder of its own, with or without companions beside it.
class FreshCopy : public ModuleTest {
protected:
    // The copy has to be in place before the base SetUp, because Path() already names the module
    // in this folder. The process id in the name keeps parallel runs apart.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("gxautomation_copy_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        CopyModuleTo(folder_);
        ModuleTest::SetUp();
    }
    // The base goes first, so that the folder is deleted only after the module's use has ended.
    // The error_code form keeps a failed removal from throwing.
    void TearDown() override {
        ModuleTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string Path() const override { return (folder_ / "GxAutomation.so").string(); }
    // Looks for an exact match among all lines since the last HostTraceClear, so a test clears the
    // trace before the call it examines.
    bool Traced(const std::string& text) {
        for (const HostTraceLine& line : HostTraceLines())
            if (line.source == "ZEMOGX" && line.text == text) return true;
        return false;
    }
    std::filesystem::path folder_;
};

// With the add-on present, the trace reports a failed registration, not a failed load. Both
// companions may fail and DllRegisterServer still answers S_OK. The texts are compared letter by
// letter, "Cant't" included.
TEST_F(FreshCopy, CompanionsOfTheFolder) {
    std::filesystem::copy_file(GXAUTO_TEST_MODULES "/sdkaddon/sdkaddon16.so", folder_ / "sdkaddon16.so");
    // A process-wide switch; it is set back to 0 at the end so that later calls do not trace.
    g_bKVDebugEnable = 1;
    HostTraceClear();
    EXPECT_EQ(Call("DllRegisterServer"), S_OK);
    EXPECT_TRUE(Traced("Can't register GxProxy16.dll"));
    EXPECT_TRUE(Traced("Cant't register sdkaddon16.dll"));
    g_bKVDebugEnable = 0;
}

TEST_F(FreshCopy, NoAddOn) {
    g_bKVDebugEnable = 1;
    HostTraceClear();
    EXPECT_EQ(Call("DllRegisterServer"), S_OK);
    EXPECT_TRUE(Traced("Can't load sdkaddon16.dll"));
    g_bKVDebugEnable = 0;
    // Without tracing nothing is written.
    HostTraceClear();
    // The same registration with the switch off. Without the clearing just before, the line from
    // the first call would still be found.
    EXPECT_EQ(Call("DllRegisterServer"), S_OK);
    EXPECT_FALSE(Traced("Can't load sdkaddon16.dll"));
}

} // namespace module_test
