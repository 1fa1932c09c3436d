// The Application's tables by name through IDispatch (ids looked up once) beside the same calls
// through the vtable: Properties.Item by name, Property.Value and NamedColor.Hue, on a property table
// of 500 entries; and Properties.Item by index over positions 0 to 499, which walks the host table
// from its start on every call. GxAutomation is loaded from the module folder as the host loads it.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

#include <string>

namespace {

constexpr int kProperties = 500;

struct Session {
    IApplication* app = HookedApplication("gxbench_tables");
    Properties* properties = nullptr;
    Property* textSize = nullptr;
    NamedColor* ochre = nullptr;

    Session() {
        if (FAILED(app->get_Properties(&properties))) AutomationBenchFail("no Properties");
        // The host's own variables, and more up to 500.
        TableStruct* vars = AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES);
        for (int id = 30000; TableCount(vars) < kProperties; ++id) {
            const std::string name = "$BENCH" + std::to_string(id);
            HostNameVariable(vars, id, name);
            TableSetNumericVar(vars, id, id / 8.0);
            HostSetPropertyInfo(vars, id, {"", 0, VT_R8, name, true});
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
        if (!textSize || !ochre) AutomationBenchFail("no property or colour");
    }
    static VARIANT Text(const char16_t* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        return v;
    }
};

Session& S() {
    static Session session;
    return session;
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
