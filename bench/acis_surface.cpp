// Trimmed B-spline surfaces as ACIS faces: the interpolation's band solve of 10^5 points beside Open
// CASCADE's GeomAPI_Interpolate of the same points (different methods, one size of problem); the
// cell splitter over 64 x 64 cells with a loop of 10^3 to 10^5 points (time linear in the loop's
// points); and the conversion of a 200 x 200-pole bicubic with a 10^4-point trim loop into a 3DSOLID,
// in SAT bytes per second.
#include "convert/bssacis.h"
#include "convert/interpolationcurve.h"
#include "convert/trimcellsplitter.h"

#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <gp_Pnt.hxx>

#include "convertbench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A wobbling helix: z grows by 0.05 * 0.01 = 0.0005 per point, so no two points coincide however
// large n is.
std::vector<SDA::Vector> Helix(int n) {
    std::vector<SDA::Vector> points;
    for (int i = 0; i < n; ++i) {
        const double t = 0.01 * i;
        points.emplace_back(std::cos(t) * (1 + 0.1 * std::sin(7 * t)), std::sin(t), 0.05 * t);
    }
    return points;
}

// Points and tangents are set once; the loop times repeated solves on the same curve object.
void BandSolve(benchmark::State& state) {
    const auto points = Helix(static_cast<int>(state.range(0)));
    SDA::InterpolationCurve c;
    c.SetPointCount(static_cast<unsigned>(points.size()));
    for (unsigned i = 0; i < points.size(); ++i)
        c.SetPoint(i, points[i]);
    // Both ends get a prescribed tangent, which OcctInterpolate does without. The direction is
    // fixed, not the helix's own derivative, which at t = 0 is (0.7, 1, 0.05).
    c.SetStartTangent(SDA::Vector(0, 1, 0));
    c.SetEndTangent(SDA::Vector(0, 1, 0));
    for (auto _ : state) {
        if (c.ComputeInterpolation() != 0) {
            state.SkipWithError("interpolation failed");
            return;
        }
        benchmark::DoNotOptimize(c.Poles()[1]);
    }
    // Items are input points, as in OcctInterpolate, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BandSolve)->Arg(100000)->Unit(benchmark::kMillisecond);

void OcctInterpolate(benchmark::State& state) {
    const auto points = Helix(static_cast<int>(state.range(0)));
    // The array's bounds are 1 to n, hence the + 1 when the zero-based points are copied in.
    opencascade::handle<TColgp_HArray1OfPnt> array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        array->SetValue(static_cast<int>(i) + 1, gp_Pnt(points[i].x, points[i].y, points[i].z));
    for (auto _ : state) {
        // Not periodic, with 1e-9 as the distance under which neighbouring points count as
        // coincident; the helix's steps of at least 0.0005 stay far above it. The constructor is
        // inside the loop, so its checks and set-up are timed with the solve.
        GeomAPI_Interpolate interpolate(array, Standard_False, 1e-9);
        interpolate.Perform();
        // Curve() throws when the interpolation is not done, so this test has to come first.
        if (!interpolate.IsDone()) {
            state.SkipWithError("interpolation failed");
            return;
        }
        benchmark::DoNotOptimize(interpolate.Curve()->NbPoles());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(OcctInterpolate)->Arg(100000)->Unit(benchmark::kMillisecond);

// A clockwise circle of n points (closed on its first) about the square's middle.
void CircleLoop(SDA::BSplineSurface& s, int n, double r) {
    s.ResizeLoops(1);
    s.ResizeLoop(0, static_cast<unsigned>(n) + 1);
    for (int k = 0; k <= n; ++k) {
        // The minus sign makes the loop clockwise, and k % n makes the last point repeat the first
        // exactly, without rounding. With n = 4 and r = 0.45 the points are (0.95, 0.5), (0.5,
        // 0.05), (0.05, 0.5), (0.5, 0.95) and (0.95, 0.5) again.
        const double a = -2 * kPi * (k % n) / n;
        s.GetLoop(0)->points[static_cast<unsigned>(k)] = {0.5 + r * std::cos(a), 0.5 + r * std::sin(a)};
    }
}

void Splitter(benchmark::State& state) {
    SDA::BSS s;
    const int cells = 64;
    for (auto* knots : {&s.UKnots(), &s.VKnots()}) {
        // 64 equal cells need 65 boundaries, and doubling both end values makes 67 knots: 0, 0,
        // 1/64, ..., 63/64, 1, 1.
        knots->Resize(cells + 3);
        (*knots)[0] = 0;
        for (int i = 0; i <= cells; ++i)
            (*knots)[static_cast<size_t>(i) + 1] = static_cast<double>(i) / cells;
        (*knots)[cells + 2] = 1;
    }
    s.SetRectangleLoop(true);
    // A radius of 0.45 keeps the loop within 0.05 to 0.95 in both directions: it crosses many
    // cells of width 1/64 and leaves the square's corners outside.
    CircleLoop(s, static_cast<int>(state.range(0)), 0.45);
    SDA::TrimCellSplitter splitter;
    size_t loops = 0;
    for (auto _ : state) {
        splitter.Split(&s);
        loops = splitter.OutputCount();
    }
    // Items are loop points, so a rate that holds steady from 1000 to 100000 points means time
    // linear in the loop.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["output_loops"] = static_cast<double>(loops);
}
BENCHMARK(Splitter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The poles lie on a grid of step 0.1 with a waved height; pole (10, 0), for one, is (1, 0, sin
// 1). The pole grid is sized before it is filled and before the knots are prepared.
std::unique_ptr<SDA::BSSAcis> Trimmed(int poles, int loopPoints) {
    auto s = std::make_unique<SDA::BSSAcis>();
    s->ResizePoles(poles, poles);
    for (int i = 0; i < poles; ++i)
        for (int j = 0; j < poles; ++j)
            s->Poles().At(i, j) = {i * 0.1, j * 0.1, std::sin(i * 0.1) * std::cos(j * 0.07)};
    s->PrepareKnots();
    s->SetRectangleLoop(true);
    CircleLoop(*s, loopPoints, 0.45);
    return s;
}

void Conversion(benchmark::State& state) {
    if (!convertbench::StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The converter receives a non-const pointer, so the surface is made anew for each pass
        // and none starts from what an earlier one left. With 200 x 200 = 40000 poles to fill,
        // this is kept off the clock.
        auto surface = Trimmed(200, static_cast<int>(state.range(0)));
        auto target = std::make_unique<convertbench::Target>();
        SDA::SDAConverter* made = nullptr;
        SDA::CreateConverter(SDA::kAcis, target->db, &made);
        std::unique_ptr<SDA::SDAConverter> converter(made);
        converter->SetOption(5, 1, 0);
        const SDA::Transform place;
        state.ResumeTiming();
        if (converter->ConvertBSplineSurface(surface.get(), &place, &target->info) != 0) {
            state.SkipWithError("conversion failed");
            return;
        }
        state.PauseTiming();
        // The size has to be read while the target is still alive.
        bytes += target->FirstSolidBytes();
        // Released by hand while the clock is stopped; left to the end of the scope, these would
        // be destroyed after ResumeTiming and counted. The converter goes before the target whose
        // database it was created with.
        converter.reset();
        target.reset();
        surface.reset();
        state.ResumeTiming();
    }
    // bytes is already the sum over the passes, so it is not multiplied by the iterations here;
    // the counter below divides it back to an average per body.
    state.SetBytesProcessed(bytes);
    state.counters["sat_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(Conversion)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
