// GxAutomation.so as the host and clients meet it: loaded by the module table, its exports bound by
// name, in a temporary home with its own registry.
#pragma once

#include "hostfixture.h"
#include "varianttest.h"

#include "hostcom.h"
#include "zemogx.h"

#include <gxdispatch.h>
#include <gxole.h>
#include <gxwin.h>
#include <objbase.h>
#include <windows.h>

#include <filesystem>
#include <string>

// The failure a script sees: the exception's code for DISP_E_EXCEPTION, else the HRESULT.
inline constexpr auto& ScriptCode = varianttest::Code;

// Arguments and results of calls by name.
namespace moduletest {
inline constexpr auto& VarI4 = varianttest::I4;
inline constexpr auto& VarI2 = varianttest::I2;
inline constexpr auto& VarR8 = varianttest::R8;
inline constexpr auto& VarBool = varianttest::Boolean;
inline constexpr auto& VarMissing = varianttest::Missing;
// The description of the error information the last call left (and took), empty without one.
inline std::string ErrorText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return std::string();
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::string result = gx::WideToAnsi(text ? text : u"");
    SysFreeString(text);
    info->Release();
    return result;
}
} // namespace moduletest

class ModuleTest : public HostTest {
protected:
    // Copies the module into `folder` with the library it links, which a module finds beside it (the test
    // program need not have loaded it).
    static void CopyModuleTo(const std::filesystem::path& folder) {
        const std::filesystem::path built = GXAUTOMATION_MODULE;
        for (const char* name : {"GxAutomation.so", "GxSupport.so"})
            std::filesystem::copy_file(built.parent_path() / name, folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void SetUp() override {
        HostTest::SetUp();
        gx::RegistrySetFile((home_ / "registry.reg").string());
        module_ = LoadLibraryA(Path().c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        FreeLibrary(module_);
        gx::RegistrySetFile("");
        HostTest::TearDown();
    }
    // The module this test loads: the build's, unless a test copied it elsewhere.
    virtual std::string Path() const { return GXAUTOMATION_MODULE; }
    template <class F>
    F Export(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HRESULT Call(const char* name) { return Export<HRESULT (*)()>(name)(); }
    HRESULT Hook(AppStruct* app, IUnknown* outer, IUnknown** out) {
        return Export<HRESULT (*)(AppStruct*, IUnknown*, IUnknown**)>("AppHook")(app, outer, out);
    }
    static IApplication* AsApplication(IUnknown* unk) {
        IApplication* app = nullptr;
        if (unk) unk->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app));
        return app;
    }
    static std::string Text(BSTR s) { return gx::WideToAnsi(s ? s : u""); }

    HMODULE module_ = nullptr;
};

// An Application made as a client makes one (the module registered, then CoCreateInstance), with the
// objects a test takes through Obj held until the test ends.
class ClientAppTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        ASSERT_EQ(Call("DllRegisterServer"), S_OK);
        BeforeApplication();
        CreateApplication();
    }
    void TearDown() override {
        ReleaseApplication();
        ModuleTest::TearDown();
    }
    // What a fixture sets in the host before the Application is made.
    virtual void BeforeApplication() {}
    void CreateApplication() {
        ASSERT_EQ(CoCreateInstance(CLSID_XApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IApplication,
                                   reinterpret_cast<void**>(&app_object_)),
                  S_OK);
        record_ = AppGetCurrentApp();
    }
    void ReleaseApplication() {
        for (IDispatch* d : held_)
            d->Release();
        held_.clear();
        if (app_object_) app_object_->Release();
        app_object_ = nullptr;
    }
    static gx::ole::DispatchResult Get(IDispatch* o, const char16_t* name, const std::vector<VARIANT>& args = {}) {
        return gx::ole::DispatchCall(o, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
    }
    // An object member, held until the test ends; null when the call fails or `o` is null.
    IDispatch* Obj(IDispatch* o, const char16_t* name, const std::vector<VARIANT>& args = {}) {
        if (!o) return nullptr;
        gx::ole::DispatchResult r = Get(o, name, args);
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        r.value.pdispVal->AddRef();
        held_.push_back(r.value.pdispVal);
        return r.value.pdispVal;
    }
    static LONG Long(IDispatch* o, const char16_t* name, const std::vector<VARIANT>& args = {}) {
        gx::ole::DispatchResult r = Get(o, name, args);
        VARIANT v;
        VariantInit(&v);
        VariantChangeType(&v, &r.value, 0, VT_I4);
        return v.lVal;
    }
    // A text member, "<null>" for no object, "<code>" when the call fails.
    static std::string TextOf(IDispatch* o, const char16_t* name) {
        if (!o) return "<null>";
        gx::ole::DispatchResult r = Get(o, name);
        return r.value.vt == VT_BSTR ? gx::BstrToAnsi(r.value.bstrVal)
                                     : "<" + std::to_string(ScriptCode(r)) + ">";
    }

    IApplication* app_object_ = nullptr;
    AppStruct* record_ = nullptr;
    std::vector<IDispatch*> held_;
};

// The client Application on both roads: with the host's drawing objects (true) and without them.
class DrawingRoadsTest : public ClientAppTest, public ::testing::WithParamInterface<bool> {
protected:
    void BeforeApplication() override { HostSetDrawingComObjects(GetParam()); }
    void TearDown() override {
        ReleaseApplication();
        HostSetDrawingComObjects(true);
        ModuleTest::TearDown();
    }
};
