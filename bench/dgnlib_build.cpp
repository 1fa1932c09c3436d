// The DGN library stand-in's builder, which the bridge's benchmarks use to make their models:
//
//   Build/N   a design of N elements (a quarter each: lines, 5-vertex shapes, arcs, and cells of two
//             lines counted as three), then a walk of its model through the library's interfaces
//   Walk/N    the walk alone: every element's type, id and range through element lists, components
//             included
//
// N runs from 10^4 to 10^6; the time per element must stay flat as N grows, and Build reports the
// bytes held per element. Run each benchmark in its own process (bench/separate.sh).
#include <dgnlib/builder.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>

namespace {

using namespace Dgn8;

std::shared_ptr<Design> Make(int64_t n) {
    DesignBuilder b;
    b.TableLevel(1, "Level 1");
    const Point3D shape[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    for (int64_t i = 0; i < n;) {
        const double x = static_cast<double>(i);
        switch ((i / 3) % 4) {
        case 0: b.Line({x, 0, 0}, {x + 1, 1, 0}).Level(1).Color(3); ++i; break;
        case 1: b.Vertices(6, shape); ++i; break;
        case 2: b.Arc({x, 0, 0}, 2, 1, 0, 1); ++i; break;
        default:
            b.BeginCell("C").Line({x, 0, 0}, {x, 1, 0}).Line({x, 1, 0}, {x + 1, 1, 0}).End();
            i += 3;
        }
    }
    return b.Build();
}

size_t Walk(IDPElementList* list) {
    size_t seen = 0;
    for (list->GoFirst(0); !list->IsAtEnd(); list->GoNext(0)) {
        IDPElement* element = nullptr;
        if (list->GetCurrent(&element) != 0) continue;
        BoundingBox range;
        element->GetRange(range);
        benchmark::DoNotOptimize(element->GetType() + element->GetId() + range.high.x);
        ++seen;
        if (auto* complex = Query<IDPComplexElement>(element)) {
            IDPElementList* components = nullptr;
            if (complex->GetComponents(&components) == 0) {
                seen += Walk(components);
                components->Release();
            }
            complex->Release();
        }
        element->Release();
    }
    return seen;
}

size_t WalkModel(const Design& design) {
    IDPElementList* list = nullptr;
    design.Model(0)->GetElementList(0, &list);
    const size_t seen = Walk(list);
    list->Release();
    return seen;
}

void Build(benchmark::State& state) {
    const int64_t n = state.range(0);
    double bytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto design = Make(n);
        bytes = static_cast<double>(mallinfo2().uordblks - before);
        if (WalkModel(*design) != static_cast<size_t>(n)) state.SkipWithError("walk missed elements");
    }
    state.counters["ns/element"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                   benchmark::Counter::kInvert);
    state.counters["bytes/element"] = bytes / static_cast<double>(n);
}
BENCHMARK(Build)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);

void Walk(benchmark::State& state) {
    const int64_t n = state.range(0);
    const auto design = Make(n);
    for (auto _ : state) benchmark::DoNotOptimize(WalkModel(*design));
    state.counters["ns/element"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(Walk)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
