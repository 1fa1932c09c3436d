// The Application's members called by name through IDispatch (ids looked up once), beside the same
// members called through the vtable: Parent (no work of its own) and Path (the module's folder as a
// BSTR). GxAutomation is loaded from the module folder as the host loads it.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_automation");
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

BENCHMARK(BM_VtableParent);
BENCHMARK(BM_InvokeParent);
BENCHMARK(BM_VtablePath);
BENCHMARK(BM_InvokePath);

} // namespace
