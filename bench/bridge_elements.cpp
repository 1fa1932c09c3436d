// The DGN bridge over a model of every kind its converters take so far, scaled to N elements
// (components counted), in the proportions of 10^5 lines, 10^4 line strings of 20 points, 5,000 cells
// of 10 components, 1,000 shared-cell definitions placed 10 times each and 10^5 mesh faces:
//
//   BridgeConvert/N  BR2ConvertModel of the model into a new database
//   BridgeSaveDxf/N  the converted database saved as DXF
//
// Both in elements per second, which must stay flat from 10^4 to 10^6 elements. A polyface holds at
// most 32767 faces (its face count is 16-bit), so the faces come in meshes of 25,000.
//
//   BridgeCurves     10^4 curves of 100 points as SPLINEs: fit points written per second
//   BridgeBSplines   10^4 B-spline curves of 50 poles (open, closed, rational) as SPLINEs: control points
//                    written per second
//   BridgeSolids/M   10^3 solids of projection (two squares and four rules) and 10^3 cones through the
//                    solid converter of solid mode M (0 wireframe blocks, 1 ACIS bodies): elements
//                    (components counted) per second; the converters' own costs are theirs
//
// with the heap allocations per element of the conversion (the entity, its data buffer and its
// handle; the converter's own arrays allocate nothing once grown).
#include "bridge/br2functions.h"
#include "bridge/br2tuner.h"
#include "import/toolkitio.h"

#include <dgnlib/builder.h>

#include <benchmark/benchmark.h>

#include "dgnbench.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

namespace {

std::atomic<uint64_t> g_allocations{0};

} // namespace

// Every heap allocation of the program is counted. The operators below are the program's own pair over
// malloc and free, which gcc does not see as a pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

bool StartBridgeToolkit() {
    return dgnbench::StartBridgeToolkit("bench_bridge_elements");
}

// The model for about `n` elements; the number of elements it holds.
std::shared_ptr<Dgn8::Design> BuildModel(int64_t n, int64_t& elements) {
    // Per 186,000 elements of the full model.
    const double f = static_cast<double>(n) / 186000.0;
    const auto count = [f](double full) { return std::max<int64_t>(1, static_cast<int64_t>(full * f)); };
    Dgn8::DesignBuilder b;
    elements = 0;
    const int64_t definitions = count(1000);
    for (int64_t d = 0; d < definitions; ++d) {
        char name[32];
        std::snprintf(name, sizeof name, "DEF%lld", static_cast<long long>(d));
        b.BeginSharedCellDefinition(name);
        for (int i = 0; i < 10; ++i)
            b.Line({0, 0, 0}, {1.0 + i, 1, 0});
        b.End();
        elements += 11;
    }
    for (int64_t d = 0; d < definitions; ++d) {
        char name[32];
        std::snprintf(name, sizeof name, "DEF%lld", static_cast<long long>(d));
        for (int i = 0; i < 10; ++i)
            b.SharedCellInstance(name, Dgn8::Matrix3D::MakeRotation(0.1 * i), {10.0 * i, 5.0 * d, 0});
        elements += 10;
    }
    const int64_t lines = count(100000);
    for (int64_t i = 0; i < lines; ++i)
        b.Line({static_cast<double>(i), 0, 0}, {static_cast<double>(i), 1, 1});
    elements += lines;
    std::vector<Dgn8::Point3D> points(20);
    const int64_t strings = count(10000);
    for (int64_t s = 0; s < strings; ++s) {
        for (int i = 0; i < 20; ++i)
            points[static_cast<size_t>(i)] = {static_cast<double>(i), static_cast<double>(s), i * 0.5};
        b.Vertices(4, points);
    }
    elements += strings;
    const int64_t cells = count(5000);
    for (int64_t c = 0; c < cells; ++c) {
        b.BeginCell("CELL", Dgn8::Matrix3D::MakeRotation(0.01 * static_cast<double>(c % 100)),
                    {static_cast<double>(c), 3, 0});
        for (int i = 0; i < 10; ++i)
            b.Line({static_cast<double>(c), 3, 0}, {static_cast<double>(c) + i, 4, 0});
        b.End();
        elements += 11;
    }
    // Faces over a grid of 101 x 101 points, in meshes of at most 25,000 faces.
    std::vector<Dgn8::Point3D> grid;
    for (int y = 0; y <= 100; ++y)
        for (int x = 0; x <= 100; ++x)
            grid.push_back({static_cast<double>(x), static_cast<double>(y), 0.01 * x * y});
    int64_t faces = count(100000);
    while (faces > 0) {
        const int64_t here = std::min<int64_t>(faces, 25000);
        std::vector<std::vector<int32_t>> list;
        list.reserve(static_cast<size_t>(here));
        for (int64_t i = 0; i < here; ++i) {
            const auto x = static_cast<int32_t>(i % 100), y = static_cast<int32_t>(i / 100 % 100);
            const int32_t a = y * 101 + x + 1;
            list.push_back({a, a + 1, a + 102, a + 101});
        }
        b.IndexedMesh(grid, list);
        faces -= here;
        elements += here;
    }
    return b.Build();
}

void BridgeConvert(benchmark::State& state) {
    if (!StartBridgeToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    int64_t elements = 0;
    std::shared_ptr<Dgn8::Design> design = BuildModel(state.range(0), elements);
    dgnbench::ConvertDesign(state, design, elements);
}
BENCHMARK(BridgeConvert)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void BridgeSaveDxf(benchmark::State& state) {
    if (!StartBridgeToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    int64_t elements = 0;
    std::shared_ptr<Dgn8::Design> design = BuildModel(state.range(0), elements);
    TkDatabase* db = nullptr;
    if (BR2ConvertModel(design->Model(0), &db, nullptr) != 0) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::string path = (std::filesystem::temp_directory_path() / "bench_bridge_elements.dxf").string();
    for (auto _ : state) {
        if (!TkSaveFile(db, path.c_str(), 0, 7, 1, 12, 1, 1)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    BR2FreeDatabase(&db);
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * elements);
}
BENCHMARK(BridgeSaveDxf)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// Converts `design` once per iteration: the items of each run are `perRun`, and the allocations per
// element of `elements`.
void RunConversions(benchmark::State& state, const std::shared_ptr<Dgn8::Design>& design, int64_t perRun,
                    int64_t elements, BR2Dgn2DwgTuner* tuner = nullptr) {
    uint64_t allocations = 0;
    for (auto _ : state) {
        TkDatabase* db = nullptr;
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        if (BR2ConvertModel(design->Model(0), &db, tuner) != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        BR2FreeDatabase(&db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * perRun);
    if (state.iterations() > 0)
        state.counters["allocs/element"] =
            static_cast<double>(allocations) / static_cast<double>(state.iterations() * elements);
}

void BridgeCurves(benchmark::State& state) {
    if (!StartBridgeToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    constexpr int kCurves = 10000, kPoints = 100;
    Dgn8::DesignBuilder b;
    std::vector<Dgn8::Point3D> points(kPoints);
    for (int c = 0; c < kCurves; ++c) {
        for (int i = 0; i < kPoints; ++i)
            points[static_cast<size_t>(i)] = {i * 1.0, std::sin(i * 0.3 + c) * 5, std::cos(i * 0.2) * c * 1e-3};
        b.Curve(points);
    }
    std::shared_ptr<Dgn8::Design> design = b.Build();
    RunConversions(state, design, int64_t{kCurves} * (7 * (kPoints - 5) + 1), kCurves);
}
BENCHMARK(BridgeCurves)->Unit(benchmark::kMillisecond);

void BridgeBSplines(benchmark::State& state) {
    if (!StartBridgeToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    constexpr int kCurves = 10000, kPoles = 50;
    Dgn8::DesignBuilder b;
    int64_t controls = 0;
    for (int c = 0; c < kCurves; ++c) {
        Dgn8::BSplineCurveData d;
        d.order = 4;
        d.closed = c % 3 == 1;
        d.rational = c % 3 == 2;
        for (int i = 0; i < kPoles; ++i) {
            d.poles.push_back({i * 1.0, std::sin(i * 0.4 + c) * 5, c * 1e-3});
            if (d.rational) d.weights.push_back(1 + 0.5 * std::sin(i * 1.0));
        }
        if (c % 6 == 5)
            for (int i = 1; i <= kPoles - d.order; ++i)
                d.knots.push_back(static_cast<double>(i) / (kPoles - d.order + 1));
        b.BSplineCurve(d);
        controls += d.closed ? kPoles + d.order - 1 : kPoles;
    }
    std::shared_ptr<Dgn8::Design> design = b.Build();
    RunConversions(state, design, controls, kCurves);
}
BENCHMARK(BridgeBSplines)->Unit(benchmark::kMillisecond);

// Answers the solid mode only.
class SolidModeTuner final : public BR2Dgn2DwgTuner {
public:
    explicit SolidModeTuner(int mode) : m_mode(mode) {}
    uint8_t GetSolidMode(int* mode) override {
        *mode = m_mode;
        return 1;
    }

private:
    int m_mode;
};

void BridgeSolids(benchmark::State& state) {
    if (!StartBridgeToolkit()) {
        state.SkipWithError("the toolkit does not start");
        return;
    }
    constexpr int kSolids = 1000;
    Dgn8::DesignBuilder b;
    for (int i = 0; i < kSolids; ++i) {
        const double x = 3.0 * i;
        b.Begin3DObject(19, 0, 1);
        for (double z : {0.0, 2.0})
            b.Shape({{x, 0, z}, {x + 1, 0, z}, {x + 1, 1, z}, {x, 1, z}, {x, 0, z}});
        for (const Dgn8::Point3D& p : {Dgn8::Point3D{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}})
            b.Line(p, {p.x, p.y, 2}).Class(4);
        b.End();
        Dgn8::ConeValues cone;
        cone.firstCenter = {x, 5, 0};
        cone.secondCenter = {x, 5, 3};
        cone.firstRadius = 1;
        cone.secondRadius = 0.5;
        b.Cone(cone);
    }
    const int64_t elements = int64_t{kSolids} * 8;
    std::shared_ptr<Dgn8::Design> design = b.Build();
    SolidModeTuner tuner(static_cast<int>(state.range(0)));
    RunConversions(state, design, elements, elements, &tuner);
}
BENCHMARK(BridgeSolids)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
