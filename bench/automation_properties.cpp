// A graphic's Properties late-bound: Item by name on one graphic (no property-ID map is made for a
// name; Item by index beside it makes one per call), and three properties (PenColor, PenWidth, Layer)
// read by name from each graphic of a drawing through its Graphic object; Graphics.QuerySet over the
// children of a large drawing (one load of the query library per call). GxAutomation is loaded from
// the module folder.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

#include <vector>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_properties");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A drawing with n lines in its model space.
struct Drawing {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    std::vector<GraphicStruct*> lines;
    explicit Drawing(int64_t n) {
        GraphicStruct* root = DrawingGetModelRoot(drawing);
        lines.reserve(size_t(n));
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            GraphicSetPenColor(g, LONG(k));
            GraphicSetPenWidth(g, double(k) / 8);
            GraphicAdd(root, g);
            lines.push_back(g);
        }
    }
    ~Drawing() { HostDrawingClose(&drawing); }
};

// A get by id with the given arguments into *result (cleared first); false on failure.
bool Get(IDispatch* object, DISPID id, VARIANT* args, UINT count, VARIANT* result) {
    DISPPARAMS params{args, nullptr, count, 0};
    VariantClear(result);
    return SUCCEEDED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, result, nullptr, nullptr));
}

IDispatch* GraphicObject(GraphicStruct* g) {
    IGraphic* graphic = nullptr;
    S().app->_GDispatch(HostHandleToI4(g), nullptr, &graphic, nullptr);
    return graphic;
}

// Item on one graphic's Properties, state.range(0) times per iteration: by name, or by index.
void ItemOnOneGraphic(benchmark::State& state, bool byName) {
    Drawing d(1);
    IDispatch* graphic = GraphicObject(d.lines[0]);
    if (!graphic) AutomationBenchFail("no Graphic");
    VARIANT props;
    VariantInit(&props);
    if (!Get(graphic, DispatchId(graphic, u"Properties"), nullptr, 0, &props)) AutomationBenchFail("no Properties");
    VARIANT index;
    VariantInit(&index);
    if (byName) {
        index.vt = VT_BSTR;
        index.bstrVal = SysAllocString(u"PenWidth");
    } else {
        index.vt = VT_I4;
        index.lVal = 2;
    }
    VARIANT item;
    VariantInit(&item);
    for (auto _ : state)
        for (int64_t k = 0; k < state.range(0); ++k)
            if (!Get(props.pdispVal, DISPID_VALUE, &index, 1, &item)) state.SkipWithError("Item failed");
    VariantClear(&item);
    VariantClear(&index);
    VariantClear(&props);
    graphic->Release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ItemByName(benchmark::State& state) {
    ItemOnOneGraphic(state, true);
}
BENCHMARK(ItemByName)->Arg(100000)->Unit(benchmark::kMillisecond);

void ItemByIndex(benchmark::State& state) {
    ItemOnOneGraphic(state, false);
}
BENCHMARK(ItemByIndex)->Arg(100000)->Unit(benchmark::kMillisecond);

// Per graphic: its object, Properties, then Item(name).Value for three names.
void ThreePropertiesOfEachGraphic(benchmark::State& state) {
    Drawing d(state.range(0));
    const char16_t* const kNames[] = {u"PenColor", u"PenWidth", u"Layer"};
    VARIANT names[3];
    for (int i = 0; i < 3; ++i) {
        VariantInit(&names[i]);
        names[i].vt = VT_BSTR;
        names[i].bstrVal = SysAllocString(kNames[i]);
    }
    DISPID propertiesId = DISPID_UNKNOWN;
    VARIANT props, item, value;
    VariantInit(&props);
    VariantInit(&item);
    VariantInit(&value);
    double sum = 0;
    for (auto _ : state) {
        for (GraphicStruct* g : d.lines) {
            IDispatch* graphic = GraphicObject(g);
            if (propertiesId == DISPID_UNKNOWN) propertiesId = DispatchId(graphic, u"Properties");
            bool ok = Get(graphic, propertiesId, nullptr, 0, &props);
            for (VARIANT& name : names) {
                ok = ok && Get(props.pdispVal, DISPID_VALUE, &name, 1, &item) &&
                     Get(item.pdispVal, DISPID_VALUE, nullptr, 0, &value);
                if (ok) sum += value.vt == VT_R8 ? value.dblVal : double(value.lVal);
            }
            if (!ok) state.SkipWithError("a property read failed");
            VariantClear(&item);
            VariantClear(&props);
            graphic->Release();
        }
    }
    benchmark::DoNotOptimize(sum);
    for (VARIANT& name : names)
        VariantClear(&name);
    state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(ThreePropertiesOfEachGraphic)->Arg(100000)->Unit(benchmark::kMillisecond);

// Graphics.QuerySet by name over a drawing of n lines, every tenth of them named "door".
void QuerySetOverChildren(benchmark::State& state) {
    Drawing d(state.range(0));
    for (size_t k = 0; k < d.lines.size(); k += 10)
        GraphicSetInfoString(d.lines[k], "door");
    IDispatch* root = GraphicObject(DrawingGetModelRoot(d.drawing));
    if (!root) AutomationBenchFail("no root Graphic");
    VARIANT graphics, set;
    VariantInit(&graphics);
    VariantInit(&set);
    if (!Get(root, DispatchId(root, u"Graphics"), nullptr, 0, &graphics)) AutomationBenchFail("no Graphics");
    const DISPID query = DispatchId(graphics.pdispVal, u"QuerySet");
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Name = \"door\" and Type <> \"TEXT\"");
    DISPPARAMS params{&text, nullptr, 1, 0};
    for (auto _ : state) {
        VariantClear(&set);
        if (FAILED(graphics.pdispVal->Invoke(query, IID_NULL, 0, DISPATCH_METHOD, &params, &set, nullptr, nullptr)))
            state.SkipWithError("QuerySet failed");
    }
    VariantClear(&set);
    VariantClear(&text);
    VariantClear(&graphics);
    root->Release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(QuerySetOverChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
