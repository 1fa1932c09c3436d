// The B-spline surface's evaluation beside Open CASCADE's Geom_BSplineSurface::D0 on a 300 x 300-pole
// bicubic, rational and not: along lines of constant u with the wireframe's fit-point spacing (the
// kept span pays) and at random points, in points per second. The wireframe of a 200 x 200-pole
// surface with 50 rules each way and a 10^4-point trim loop, in entities per second. The trimmer's
// time against loop points and lines crossed.
#include "convert/bsswireframe.h"
#include "convert/isolinetrimmer.h"
#include "convert/sdaconverter.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

#include "convertbench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPoles = 300;
constexpr int kOrder = 4;
constexpr int kLines = 50;

SDA::Vector SurfacePole(int i, int j) {
    return {i * 0.1, j * 0.1, std::sin(i * 0.1) * std::cos(j * 0.07)};
}
double SurfaceWeight(int i, int j) {
    return 1 + 0.5 * std::sin(i * 0.37 + j * 0.11);
}

std::unique_ptr<SDA::BSSWireframe> OurSurface(int poles, bool rational) {
    auto s = std::make_unique<SDA::BSSWireframe>();
    s->SetUOrder(kOrder);
    s->SetVOrder(kOrder);
    s->SetRational(rational);
    s->ResizePoles(poles, poles);
    for (int i = 0; i < poles; ++i)
        for (int j = 0; j < poles; ++j) {
            s->Poles().At(i, j) = SurfacePole(i, j);
            if (rational) s->Weights().At(i, j) = SurfaceWeight(i, j);
        }
    s->PrepareKnots();
    return s;
}

std::unique_ptr<Geom_BSplineSurface> OcctSurface(bool rational) {
    TColgp_Array2OfPnt poles(1, kPoles, 1, kPoles);
    TColStd_Array2OfReal weights(1, kPoles, 1, kPoles);
    for (int i = 0; i < kPoles; ++i)
        for (int j = 0; j < kPoles; ++j) {
            const SDA::Vector p = SurfacePole(i, j);
            poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
            weights.SetValue(i + 1, j + 1, rational ? SurfaceWeight(i, j) : 1.0);
        }
    // The uniform clamped knots the surface makes: distinct values i / (m + 1), ends of multiplicity 4.
    const int distinct = kPoles - kOrder + 2;
    TColStd_Array1OfReal knots(1, distinct);
    TColStd_Array1OfInteger mults(1, distinct);
    for (int i = 0; i < distinct; ++i) {
        knots.SetValue(i + 1, static_cast<double>(i) / (distinct - 1));
        mults.SetValue(i + 1, i == 0 || i == distinct - 1 ? kOrder : 1);
    }
    if (rational)
        return std::make_unique<Geom_BSplineSurface>(poles, weights, knots, knots, mults, mults, kOrder - 1,
                                                     kOrder - 1);
    return std::make_unique<Geom_BSplineSurface>(poles, knots, knots, mults, mults, kOrder - 1, kOrder - 1);
}

// The parameters of the wireframe's lines of constant u and their fit points.
constexpr int kFit = 2 * kPoles;

void SdaIsolines(benchmark::State& state) {
    auto s = OurSurface(kPoles, state.range(0) != 0);
    for (auto _ : state) {
        SDA::Vector p, sum;
        for (int line = 0; line < kLines; ++line)
            for (int k = 0; k < kFit; ++k) {
                s->Evaluate(line / (kLines - 1.0), k / (kFit - 1.0), &p);
                sum += p;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLines * kFit);
}
BENCHMARK(SdaIsolines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OcctIsolines(benchmark::State& state) {
    auto s = OcctSurface(state.range(0) != 0);
    for (auto _ : state) {
        gp_Pnt p;
        double sum = 0;
        for (int line = 0; line < kLines; ++line)
            for (int k = 0; k < kFit; ++k) {
                s->D0(line / (kLines - 1.0), k / (kFit - 1.0), p);
                sum += p.X() + p.Y() + p.Z();
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLines * kFit);
}
BENCHMARK(OcctIsolines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::vector<std::pair<double, double>> RandomParams() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<double, double>> params(100000);
    for (auto& q : params)
        q = {unit(rng), unit(rng)};
    return params;
}

void SdaRandom(benchmark::State& state) {
    auto s = OurSurface(kPoles, state.range(0) != 0);
    const auto params = RandomParams();
    for (auto _ : state) {
        SDA::Vector p, sum;
        for (const auto& q : params) {
            s->Evaluate(q.first, q.second, &p);
            sum += p;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(params.size()));
}
BENCHMARK(SdaRandom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OcctRandom(benchmark::State& state) {
    auto s = OcctSurface(state.range(0) != 0);
    const auto params = RandomParams();
    for (auto _ : state) {
        gp_Pnt p;
        double sum = 0;
        for (const auto& q : params) {
            s->D0(q.first, q.second, p);
            sum += p.X() + p.Y() + p.Z();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(params.size()));
}
BENCHMARK(OcctRandom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A closed polygon of n points about the centre of the square.
void AddCircleLoop(SDA::BSplineSurface& s, int n, double r) {
    const unsigned i = s.GetLoopCount();
    s.ResizeLoops(i + 1);
    s.ResizeLoop(i, n + 1);
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * 3.14159265358979323846 * (k % n) / n;
        s.GetLoop(i)->points[k] = {0.5 + r * std::cos(a), 0.5 + r * std::sin(a)};
    }
}

using convertbench::StartToolkit;
using convertbench::Target;

void WireframeTrimmed(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    auto s = OurSurface(200, false);
    s->SetURuleCount(kLines);
    s->SetVRuleCount(kLines);
    AddCircleLoop(*s, 10000, 0.3);
    int64_t entities = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<Target>();
        TkDatabase* db = target->db;
        SDA::ConversionInfo& info = target->info;
        state.ResumeTiming();
        if (s->Convert(&info) != 0) state.SkipWithError("conversion");
        state.PauseTiming();
        entities += TkListEntityCount(db, info.entities);
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(entities);
}
BENCHMARK(WireframeTrimmed)->Unit(benchmark::kMillisecond);

// Loop points x lines: a circle crosses every line twice, so the work is points + 2 x lines.
void TrimmerSplit(benchmark::State& state) {
    SDA::BSS s;
    const int points = static_cast<int>(state.range(0)), lines = static_cast<int>(state.range(1));
    s.SetURuleCount(lines);
    s.SetVRuleCount(lines);
    AddCircleLoop(s, points, 0.45);
    SDA::IsolineTrimmer t;
    for (auto _ : state) {
        t.SplitULines(&s);
        t.SplitVLines(&s);
        benchmark::DoNotOptimize(t.HasCrossings(0));
    }
    state.SetItemsProcessed(state.iterations() * 2 * (points + 2 * static_cast<int64_t>(lines)));
}
BENCHMARK(TrimmerSplit)
    ->Args({1000, 50})
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({10000, 500})
    ->Args({10000, 5000});

} // namespace
