// The DGN bridge's lookups, which every converted element goes through:
//
//   ObjectMapAdd/N  adds N element ids with their handles to a new map; time per id added (memory from
//                   the system dominates: run each benchmark in its own process, bench/separate.sh)
//   ObjectMapFind/N finds each of N ids (in a scattered order) and one that is not there
//   Symbology/N     a design of N levels and N named line styles, one element on each level with its
//                   own style: the first pass makes the layers and line types, the measured pass
//                   resolves each element's header again (layer, colour, weight, line type)
//
// N runs from 10^3 to 10^6 (10^4 for Symbology); the time per lookup must stay flat as N grows.
#include "bridge/br2adwrapper.h"
#include "bridge/br2objectmap.h"
#include "bridge/br2tuner.h"
#include "import/toolkitio.h"

#include <dgnlib/builder.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr uint64_t kSpread = 0x9E3779B97F4A7C15ULL; // ids spread over 64 bits

void ObjectMapAdd(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        BR2ObjectMap map;
        for (uint64_t id = 1; id <= n; ++id)
            map.AddObject(id * kSpread, TkMakeHandle(id));
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(ObjectMapAdd)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void ObjectMapFind(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    BR2ObjectMap map;
    for (uint64_t id = 1; id <= n; ++id)
        map.AddObject(id * kSpread, TkMakeHandle(id));
    for (auto _ : state) {
        TkHandle found{};
        uint64_t sum = 0;
        for (uint64_t i = 0; i < n; ++i) {
            map.FindObject(((i * 7919 % n) + 1) * kSpread, &found); // a scattered order
            sum += TkHandleValue(found);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(map.FindObject(0, &found));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(ObjectMapFind)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

bool StartToolkit() {
    static const bool started = [] {
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        TkSetHooks(&hooks);
        const auto path = std::filesystem::temp_directory_path() / "bench_bridge_adinit.dat";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs("adinit\n", f);
            std::fclose(f);
        }
        int16_t error = 0;
        return TkInitialize(path.c_str(), &error) != 0;
    }();
    return started;
}

void Symbology(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    const auto n = static_cast<int32_t>(state.range(0));
    Dgn8::DesignBuilder b;
    for (int32_t i = 1; i <= n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Level %d", i);
        b.TableLevel(i, name, i % 256, i % 32);
        std::snprintf(name, sizeof name, "Style %d", i);
        b.TableLineStyle(100 + i, name);
    }
    for (int32_t i = 1; i <= n; ++i)
        b.Line({0, 0, 0}, {1, 0, 0}).Level(i).LineStyle(Dgn8::IDPDisplayHeader::kLineStyleNumbered, 100 + i);
    std::shared_ptr<Dgn8::Design> design = b.Build();
    std::vector<Dgn8::Ref<Dgn8::IDPElement>> elements;
    {
        Dgn8::IDPElementList* raw = nullptr;
        design->Model(0)->GetElementList(0, &raw);
        Dgn8::Ref<Dgn8::IDPElementList> list(raw);
        for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0)) {
            Dgn8::IDPElement* element = nullptr;
            if (list->GetCurrent(&element) == 0) elements.emplace_back(element);
        }
    }
    BR2Tuner tuner;
    BR2ADWrapper wrapper(&tuner);
    Dgn8::Ref<Dgn8::IDPLevelTable> levels(Dgn8::Query<Dgn8::IDPLevelTable>(design->FileObject()));
    Dgn8::Ref<Dgn8::IDPLineStyleTable> styles(Dgn8::Query<Dgn8::IDPLineStyleTable>(design->FileObject()));
    wrapper.SetLevelTable(levels.Get());
    wrapper.SetLineStyleTables(styles.Get(), design->Model(0));
    TkEntityHeader header{};
    header.kind = TK_LINE;
    TkEntityBody body;
    TkEntityDefaults(wrapper.Database(), &header, &body);
    for (const auto& element : elements)
        wrapper.ApplyElementHeader(element.Get(), &header); // makes them
    for (auto _ : state) {
        for (const auto& element : elements)
            wrapper.ApplyElementHeader(element.Get(), &header);
        benchmark::DoNotOptimize(header.layer);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Symbology)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond);

} // namespace
