// A drawing's collection of named objects: a full reload of drawings of 10^4, 10^5 and 10^6 graphics
// (10 % named, 1 % categorised, 100 lights) with its peak memory, and 10^5 updates of changed graphics.
// The time per graphic shows whether finding an object by its graphic stays constant.
#include <benchmark/benchmark.h>

#include "auxnames.h"
#include "nobjdwg.h"

#include <hostapp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A field of /proc/self/status in MB (0 where it is missing).
double StatusMB(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb * 1024 / 1e6;
}

// The peak memory of a piece of work beyond what the process held when it started.
class PeakMemory {
public:
    PeakMemory() {
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        m_base = StatusMB("VmRSS");
    }
    double MB() const { return std::max(0.0, StatusMB("VmHWM") - m_base); }

private:
    double m_base = 0;
};

struct TestDrawing {
    DrawingStruct* drawing = nullptr;
    std::vector<GraphicStruct*> named; // the named graphics
};

// A drawing of n graphics: every tenth named, every hundredth categorised (one of ten categories),
// the first hundred lights. Made once per size and kept for the process.
TestDrawing& Drawing(int64_t n) {
    static std::map<int64_t, TestDrawing> drawings;
    TestDrawing& t = drawings[n];
    if (t.drawing) return t;
    t.drawing = HostDrawingNew(AppGetCurrentApp());
    GraphicStruct* root = DrawingGetModelRoot(t.drawing);
    const LONG light = RegenMethodFromName(AppGetCurrentApp(), "KVLight");
    char text[64];
    for (int64_t k = 0; k < n; ++k) {
        GraphicStruct* g = GraphicNewEx(t.drawing, -1, k < 100 ? GRAPHIC_KIND_CUSTOM : GRAPHIC_KIND_PLAIN);
        if (k < 100) GraphicSetRegenMethod(g, light);
        GraphicAdd(root, g);
        if (k % 10 == 5) {
            std::snprintf(text, sizeof text, "Graphic %lld", static_cast<long long>(k));
            SetGraphicAuxName(g, text);
            t.named.push_back(g);
        }
        if (k % 100 == 7) {
            std::snprintf(text, sizeof text, "Category %lld", static_cast<long long>(k / 100 % 10));
            GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, text);
        }
    }
    return t;
}

void FullReload(benchmark::State& state) {
    TestDrawing& t = Drawing(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        CNObjDwg collection(t.drawing);
        collection.ReloadAll(NOBJ_DIRTY_ALL);
        benchmark::DoNotOptimize(collection.GetSize());
        peak = std::max(peak, memory.MB());
        state.PauseTiming(); // the collection's end is not the reload's
        collection.RemoveAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["peak_MB"] = peak;
}
BENCHMARK(FullReload)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// 10^5 updates of named graphics of a drawing of 10^6 graphics (the collection holds 10^5 named
// graphics): each finds its object by the graphic.
void UpdateFromGraphic(benchmark::State& state) {
    TestDrawing& t = Drawing(1'000'000);
    CNObjDwg collection(t.drawing);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    const size_t calls = 100'000;
    for (auto _ : state)
        for (size_t i = 0; i < calls; ++i)
            benchmark::DoNotOptimize(collection.UpdateFromGraphic(t.named[i * 7 % t.named.size()]));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(calls));
}
BENCHMARK(UpdateFromGraphic)->Unit(benchmark::kMillisecond);

// Hiding a category carried by n graphics: each graphic is replaced by a hidden copy, one undo step
// each. Shown again outside the timing.
void HideCategory(benchmark::State& state) {
    DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
    GraphicStruct* root = DrawingGetModelRoot(d);
    for (int64_t k = 0; k < state.range(0); ++k) {
        GraphicStruct* g = GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        GraphicSetStringProperty(g, AUX_CATEGORIES_PROPERTY, "Doors");
    }
    CNObjDwg collection(d);
    collection.ReloadAll(NOBJ_DIRTY_ALL);
    CNamedObject* doors = collection.FindByName(NOBJ_KIND_CATEGORY, "Doors");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    for (auto _ : state) {
        value.lVal = 0;
        doors->SetPropValue(NOBJ_PROP_VISIBLE, value);
        state.PauseTiming();
        value.lVal = 1;
        doors->SetPropValue(NOBJ_PROP_VISIBLE, value);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    collection.RemoveAll();
    HostDrawingClose(&d);
}
BENCHMARK(HideCategory)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
