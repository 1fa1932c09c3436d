// WebPublisher.so as COM and the host meet it: its three exports, the registration of
// "Bimerra.WebPublish.1" (twice the same keys; a registry that cannot be written reported), the class
// factory (an object keeps the module loaded; another class is not served), DoPublish by name, and the
// language resource module chosen at start and freed at the end.
#include "webpubfixture.h"

#include "resource.h"

#include <commctrl.h>
#include <gxwin.h>
#include <langpack.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace server_test {

namespace fs = std::filesystem;

// {4989C189-9C27-4979-BB6E-05A4F88A89EE}
constexpr CLSID kPublisherClsid = {0x4989C189, 0x9C27, 0x4979, {0xBB, 0x6E, 0x05, 0xA4, 0xF8, 0x8A, 0x89, 0xEE}};

class Server : public webpubtest::PublisherDrawing {
protected:
    void TearDown() override {
        Unload();
        HostClearLanguageModules();
        gx::SetDialogResponder(nullptr);
        webpubtest::PublisherDrawing::TearDown();
    }
    void Load() {
        server_ = LoadLibraryA(WEB_PUBLISHER_MODULE);
        ASSERT_NE(server_, nullptr);
    }
    void Unload() {
        if (server_) FreeLibrary(server_);
        server_ = nullptr;
    }
    template <class F>
    F Entry(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(server_, name)));
    }
    HRESULT CanUnload() const { return Entry<HRESULT (*)()>("DllCanUnloadNow")(); }
    HRESULT Register() const { return Entry<HRESULT (*)()>("DllRegisterServer")(); }
    HRESULT ClassObject(REFCLSID clsid, IClassFactory** factory) const {
        return Entry<HRESULT (*)(REFCLSID, REFIID, LPVOID*)>("DllGetClassObject")(clsid, IID_IClassFactory,
                                                                                reinterpret_cast<void**>(factory));
    }
    // A new publisher from the module's class factory.
    IDispatch* NewPublisher() const {
        IClassFactory* factory = nullptr;
        if (ClassObject(kPublisherClsid, &factory) != S_OK || !factory) return nullptr;
        IDispatch* publisher = nullptr;
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&publisher));
        factory->Release();
        return publisher;
    }
    // DoPublish(drawing, False, 0) by name: the SCODE it answered (-1 when the call failed).
    LONG DoPublish(IDispatch* publisher) const {
        VARIANT args[3];
        for (VARIANT& v : args)
            VariantInit(&v);
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = drawing_;
        args[1].vt = VT_BOOL;
        args[1].boolVal = VARIANT_FALSE;
        args[2].vt = VT_I4;
        args[2].lVal = 0;
        gx::ole::DispatchResult r = gx::ole::DispatchCall(publisher, u"DoPublish", DISPATCH_METHOD, {args[0], args[1], args[2]});
        if (FAILED(r.hr)) return -1;
        EXPECT_EQ(r.value.vt, VT_ERROR);
        return r.value.scode;
    }
    static std::string RegistryText() {
        std::ifstream in(gx::RegistryFile());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string ClassText(const std::string& key) {
        char value[4096] = {};
        LONG size = sizeof value;
        return RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) == ERROR_SUCCESS ? value : "<none>";
    }

    HMODULE server_ = nullptr;
};

// The exports are the three of an in-process server that registers itself; there is no unregistration.
// Registering twice leaves the same keys: the ProgID and the class with its server's path.
TEST_F(Server, RegisteringTwiceLeavesTheSameKeys) {
    Load();
    for (const char* name : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer"})
        EXPECT_NE(GetProcAddress(server_, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(server_, "DllUnregisterServer"), nullptr);
    ASSERT_EQ(Register(), S_OK);
    const std::string once = RegistryText();
    ASSERT_EQ(Register(), S_OK);
    EXPECT_EQ(RegistryText(), once);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Bimerra.WebPublish.1", &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kPublisherClsid));
    const std::string key = "CLSID\\{4989C189-9C27-4979-BB6E-05A4F88A89EE}";
    EXPECT_EQ(ClassText(key + "\\ProgID"), "Bimerra.WebPublish.1");
    EXPECT_EQ(fs::canonical(ClassText(key + "\\InprocServer32")), fs::canonical(WEB_PUBLISHER_MODULE));
}

// A registry that cannot be written is reported as a failed registration.
TEST_F(Server, AFailedRegistrationIsReported) {
    Load();
    const std::string file = gx::RegistryFile();
    const fs::path blocked = home_ / "blocked";
    std::ofstream(blocked) << "a file, where the registry's folder should be";
    gx::RegistrySetFile((blocked / "registry.reg").string());
    const HRESULT hr = Register();
    gx::RegistrySetFile(file);
    EXPECT_EQ(hr, SELFREG_E_CLASS);
}

// Each object holds an application lock: the module cannot unload while one lives or the factory is
// locked. Another class is not served.
TEST_F(Server, ObjectsAndLocksKeepTheModule) {
    Load();
    EXPECT_EQ(CanUnload(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(ClassObject(kPublisherClsid, &factory), S_OK);
    IDispatch* first = nullptr;
    IDispatch* second = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_NE(first, second) << "a new object for each request";
    EXPECT_EQ(CanUnload(), S_FALSE);
    first->Release();
    EXPECT_EQ(CanUnload(), S_FALSE);
    second->Release();
    EXPECT_EQ(CanUnload(), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(CanUnload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(CanUnload(), S_OK);
    factory->Release();
    // The dispatch interface is answered too.
    IUnknown* object = nullptr;
    ASSERT_EQ(ClassObject(kPublisherClsid, &factory), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    // {26BC4B34-CCEB-11D3-9FE9-00A0C9B7A19A}
    const IID dispatchIid = {0x26BC4B34, 0xCCEB, 0x11D3, {0x9F, 0xE9, 0x00, 0xA0, 0xC9, 0xB7, 0xA1, 0x9A}};
    IUnknown* asDispatch = nullptr;
    EXPECT_EQ(object->QueryInterface(dispatchIid, reinterpret_cast<void**>(&asDispatch)), S_OK);
    if (asDispatch) asDispatch->Release();
    object->Release();

    const CLSID other = {0x4989C189, 0x9C27, 0x4979, {0xBB, 0x6E, 0x05, 0xA4, 0xF8, 0x8A, 0x89, 0xEF}};
    factory = reinterpret_cast<IClassFactory*>(this);
    EXPECT_EQ(ClassObject(other, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
}

// DoPublish is member 1, found by name in any case; a DoPublish whose dialog is cancelled answers 0.
TEST_F(Server, DoPublishByNameAndCancelled) {
    Load();
    IDispatch* publisher = NewPublisher();
    ASSERT_NE(publisher, nullptr);
    for (const char16_t* spelling : {u"DoPublish", u"dopublish", u"DOPUBLISH"}) {
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(spelling);
        EXPECT_EQ(publisher->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, 1);
    }
    DISPID id = 0;
    LPOLESTR unknown = const_cast<LPOLESTR>(u"Publish");
    EXPECT_EQ(publisher->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    std::vector<std::string> shown;
    gx::SetDialogResponder([&](HWND dialog, const std::string& name) {
        shown.push_back(name);
        gx::ClickDlgItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(DoPublish(publisher), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"#129"});
    publisher->Release();
}

// With a language module installed for the module, the dialogs' texts come from it and it goes with
// the module; without one the module's own texts are used.
TEST_F(Server, TheLanguageModuleGivesTheTexts) {
    struct Row {
        const char* name;
        const char* language;
        const char* modelRow;
    };
    for (const Row& row : {Row{"with", WEB_PUBLISHER_TEST_LANG, "Model space (language module)"},
                           Row{"without", "", "Model space"}}) {
        SCOPED_TRACE(row.name);
        HostSetLanguageModule("WebPublisher", row.language);
        Load();
        if (*row.language) {
            EXPECT_NE(GetModuleHandleA(row.language), nullptr);
        }
        IDispatch* publisher = NewPublisher();
        ASSERT_NE(publisher, nullptr);
        std::string caption, modelRow;
        gx::SetDialogResponder([&](HWND dialog, const std::string&) {
            char text[256] = {};
            GetWindowTextA(dialog, text, sizeof text);
            caption = text;
            LVITEMA item = {};
            item.iSubItem = 1;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendDlgItemMessageA(dialog, IDC_WP_SPACES, LVM_GETITEMTEXTA, 0, LPARAM(&item));
            modelRow = text;
            gx::ClickDlgItem(dialog, IDCANCEL);
        });
        EXPECT_EQ(DoPublish(publisher), 0);
        publisher->Release();
        EXPECT_EQ(caption, "Publish to HTML");
        EXPECT_EQ(modelRow, row.modelRow);
        Unload();
        if (*row.language) {
            EXPECT_EQ(GetModuleHandleA(row.language), nullptr) << "freed with the module";
        }
        HostClearLanguageModules();
    }
}

} // namespace server_test
