// What the automation benchmarks share: GxAutomation loaded from the module folder as the host loads
// it, and an Application hooked into the current host application of a home of the benchmark's own.
#pragma once

#include <benchmark/benchmark.h>

#include "hostapp.h"
#include "zemogx.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

[[noreturn]] inline void AutomationBenchFail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// The Application (with a reference); the process ends when it cannot be had.
inline IApplication* HookedApplication(const char* homeName) {
    HostSetHomeDir((std::filesystem::temp_directory_path() / homeName).string());
    HMODULE module = LoadLibraryA(GX_MODULE_DIR "/GxAutomation.so");
    if (!module) AutomationBenchFail("GxAutomation.so is not built");
    using Hook = HRESULT (*)(AppStruct*, IUnknown*, IUnknown**);
    auto hook = reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(module, "AppHook")));
    IUnknown* unk = nullptr;
    IApplication* app = nullptr;
    if (!hook || FAILED(hook(AppGetCurrentApp(), nullptr, &unk)) ||
        FAILED(unk->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app))))
        AutomationBenchFail("no Application");
    unk->Release();
    return app;
}

// A member's id by name.
inline DISPID DispatchId(IDispatch* object, const char16_t* name) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return id;
}

// IDispatch::Invoke of a get with the given arguments (its id looked up once); the result cleared each
// time.
inline void InvokeGet(benchmark::State& state, IDispatch* object, const char16_t* name, VARIANT* args, UINT count) {
    const DISPID id = DispatchId(object, name);
    DISPPARAMS params{args, nullptr, count, 0};
    for (auto _ : state) {
        VARIANT result;
        VariantInit(&result);
        if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr)))
            state.SkipWithError("Invoke failed");
        VariantClear(&result);
    }
    state.SetItemsProcessed(state.iterations());
}
