// The Application's tables by name through IDispatch (ids looked up once) beside the same calls
// through the vtable: Properties.Item by name, Property.Value and NamedColor.Hue, on a property table
// of 500 entries; and Properties.Item by index over positions 0 to 499, which walks the host table
// from its start on every call. GxAutomation is loaded from the module folder as the host loads it.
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

constexpr int kProperties = 500;

struct Session {
    HMODULE module = nullptr;
    IApplication* app = nullptr;
    Properties* properties = nullptr;
    Property* textSize = nullptr;
    NamedColor* ochre = nullptr;
    std::string last; // the host name of the last property

    Session() {
        HostSetHomeDir((std::filesystem::temp_directory_path() / "gxbench_tables").string());
        module = LoadLibraryA(GX_MODULE_DIR "/GxAutomation.so");
        if (!module) Fail("GxAutomation.so is not built");
        using Hook = HRESULT (*)(AppStruct*, IUnknown*, IUnknown**);
        auto hook = reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(module, "AppHook")));
        IUnknown* unk = nullptr;
        if (!hook || FAILED(hook(AppGetCurrentApp(), nullptr, &unk)) ||
            FAILED(unk->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app))))
            Fail("no Application");
        unk->Release();
        if (FAILED(app->get_Properties(&properties))) Fail("no Properties");
        // The host's own variables, and more up to 500.
        TableStruct* vars = AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES);
        for (int id = 30000; TableCount(vars) < kProperties; ++id) {
            last = "$BENCH" + std::to_string(id);
            HostNameVariable(vars, id, last);
            TableSetNumericVar(vars, id, id / 8.0);
            HostSetPropertyInfo(vars, id, {"", 0, VT_R8, last, true});
        }
        VARIANT name = Text(u"TextSize");
        properties->get_Item(&name, &textSize);
        VariantClear(&name);
        NamedColors* colors = nullptr;
        app->get_NamedColors(&colors);
        BSTR ochreName = SysAllocString(u"Ochre");
        colors->Add(ochreName, 0x2277CC, &ochre);
        SysFreeString(ochreName);
        colors->Release();
        if (!textSize || !ochre) Fail("no property or colour");
    }
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    }
    static VARIANT Text(const char16_t* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        return v;
    }
    static DISPID Id(IDispatch* object, const char16_t* name) {
        LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        return id;
    }
};

Session& S() {
    static Session session;
    return session;
}

// IDispatch::Invoke of a get with the given arguments; the result cleared each time.
void InvokeGet(benchmark::State& state, IDispatch* object, const char16_t* name, VARIANT* args, UINT count) {
    const DISPID id = Session::Id(object, name);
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

void BM_ItemByNameVtable(benchmark::State& state) {
    VARIANT name = Session::Text(u"TextSize");
    for (auto _ : state) {
        Property* p = nullptr;
        S().properties->get_Item(&name, &p);
        p->Release();
    }
    VariantClear(&name);
    state.SetItemsProcessed(state.iterations());
}

void BM_ItemByNameInvoke(benchmark::State& state) {
    VARIANT name = Session::Text(u"TextSize");
    InvokeGet(state, S().properties, u"Item", &name, 1);
    VariantClear(&name);
}

void BM_ValueVtable(benchmark::State& state) {
    for (auto _ : state) {
        VARIANT v;
        VariantInit(&v);
        S().textSize->get_Value(0, &v);
        VariantClear(&v);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ValueInvoke(benchmark::State& state) {
    InvokeGet(state, S().textSize, u"Value", nullptr, 0);
}

void BM_HueVtable(benchmark::State& state) {
    for (auto _ : state) {
        double hue = 0;
        S().ochre->get_Hue(&hue);
        benchmark::DoNotOptimize(hue);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HueInvoke(benchmark::State& state) {
    InvokeGet(state, S().ochre, u"Hue", nullptr, 0);
}

// Item by index at a position of the 500: linear in the position, as nothing is cached.
void BM_ItemByIndexVtable(benchmark::State& state) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = LONG(state.range(0));
    for (auto _ : state) {
        Property* p = nullptr;
        if (FAILED(S().properties->get_Item(&index, &p))) state.SkipWithError("Item failed");
        p->Release();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ItemByNameVtable);
BENCHMARK(BM_ItemByNameInvoke);
BENCHMARK(BM_ValueVtable);
BENCHMARK(BM_ValueInvoke);
BENCHMARK(BM_HueVtable);
BENCHMARK(BM_HueInvoke);
BENCHMARK(BM_ItemByIndexVtable)->Arg(0)->Arg(125)->Arg(250)->Arg(375)->Arg(499);

} // namespace
