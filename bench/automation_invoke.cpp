// The Application's members called by name through IDispatch (ids looked up once), beside the same
// members called through the vtable: Parent (no work of its own), Path (the module's folder as a
// BSTR), GetProfileInt (a key of the profile file read) and SnapModes (the host's mode word). GxAutomation
// is loaded from the module folder as the host loads it.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_automation");
    BSTR section = SysAllocString(u"Bench");
    BSTR key = SysAllocString(u"Count");
    Session() {
        std::filesystem::create_directories(std::filesystem::path(HostGetHomeDir()) / "Profiles");
        if (FAILED(app->PutProfileInt(section, key, 42))) AutomationBenchFail("no profile");
    }
    DISPID Id(const char16_t* name) { return DispatchId(app, name); }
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

// GetProfileInt("Bench", "Count", 0) as a script sends it: the arguments in reverse order.
void BM_InvokeGetProfileInt(benchmark::State& state) {
    IApplication* app = S().app;
    const DISPID id = S().Id(u"GetProfileInt");
    VARIANT args[3];
    args[2].vt = VT_BSTR;
    args[2].bstrVal = S().section;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = S().key;
    args[0].vt = VT_I4;
    args[0].lVal = 0;
    DISPPARAMS params{args, nullptr, 3, 0};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = app->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        if (FAILED(hr) || result.lVal != 42) state.SkipWithError("GetProfileInt failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_VtableGetProfileInt(benchmark::State& state) {
    IApplication* app = S().app;
    for (auto _ : state) {
        INT value = 0;
        app->GetProfileInt(S().section, S().key, 0, &value);
        if (value != 42) state.SkipWithError("GetProfileInt failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_InvokeSnapModes(benchmark::State& state) {
    InvokeGet(state, u"SnapModes");
}

void BM_VtableSnapModes(benchmark::State& state) {
    IApplication* app = S().app;
    for (auto _ : state) {
        LONG snaps = 0;
        app->get_SnapModes(&snaps);
        benchmark::DoNotOptimize(snaps);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_VtableParent);
BENCHMARK(BM_InvokeParent);
BENCHMARK(BM_VtablePath);
BENCHMARK(BM_InvokePath);
BENCHMARK(BM_VtableGetProfileInt);
BENCHMARK(BM_InvokeGetProfileInt);
BENCHMARK(BM_VtableSnapModes);
BENCHMARK(BM_InvokeSnapModes);

} // namespace
