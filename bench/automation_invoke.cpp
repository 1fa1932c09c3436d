// The Application's members called by name through IDispatch (ids looked up once), beside the same
// members called through the vtable: Parent (no work of its own) and Path (the module's folder as a
// BSTR). GxAutomation is loaded from the module folder as the host loads it.
#include <benchmark/benchmark.h>

#include "hostapp.h"
#include "zemogx.h"

#include <gxwin.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Session {
    HMODULE module = nullptr;
    IApplication* app = nullptr;
    std::string home;

    Session() {
        home = (std::filesystem::temp_directory_path() / "gxbench_automation").string();
        HostSetHomeDir(home);
        module = LoadLibraryA(GX_MODULE_DIR "/GxAutomation.so");
        if (!module) {
            std::fprintf(stderr, "GxAutomation.so is not built\n");
            std::exit(1);
        }
        using Hook = HRESULT (*)(AppStruct*, IUnknown*, IUnknown**);
        auto hook = reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(module, "AppHook")));
        IUnknown* unk = nullptr;
        if (!hook || FAILED(hook(AppGetCurrentApp(), nullptr, &unk)) ||
            FAILED(unk->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app)))) {
            std::fprintf(stderr, "no Application\n");
            std::exit(1);
        }
        unk->Release();
    }
    DISPID Id(const char16_t* name) {
        LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        app->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        return id;
    }
};

Session& S() {
    static Session session;
    return session;
}

void InvokeGet(benchmark::State& state, const char16_t* name) {
    IApplication* app = S().app;
    const DISPID id = S().Id(name);
    DISPPARAMS none{};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = app->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
        if (FAILED(hr)) state.SkipWithError("Invoke failed");
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InvokeParent(benchmark::State& state) {
    InvokeGet(state, u"Parent");
}
void BM_InvokePath(benchmark::State& state) {
    InvokeGet(state, u"Path");
}

void BM_VtableParent(benchmark::State& state) {
    IApplication* app = S().app;
    for (auto _ : state) {
        IApplication* parent = nullptr;
        app->get_Parent(&parent);
        parent->Release();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_VtablePath(benchmark::State& state) {
    IApplication* app = S().app;
    for (auto _ : state) {
        BSTR path = nullptr;
        app->get_Path(0, &path);
        benchmark::DoNotOptimize(path);
        SysFreeString(path);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_VtableParent);
BENCHMARK(BM_InvokeParent);
BENCHMARK(BM_VtablePath);
BENCHMARK(BM_InvokePath);

} // namespace
