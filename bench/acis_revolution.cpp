// A solid of revolution of an n-segment profile (a zigzag in the half-plane y = 0, x > 0) swept all
// round by the ACIS converter: one spline surface of revolution per segment, the body saved as SAT
// text into a 3DSOLID of a fresh database. Bodies per second and SAT bytes per second at 10^3 and
// 10^4 segments show the time linear in the profile's length.
#include "convert/acisconverter.h"

#include "convertbench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using convertbench::Target;

struct Profile {
    std::vector<std::unique_ptr<SDA::Segment>> segments;
    SDA::Contour contour;

    explicit Profile(int n) {
        SDA::Vector p(10, 0, 0);
        for (int i = 0; i < n; ++i) {
            const SDA::Vector q(10 + (i % 2), 0, 0.01 * (i + 1));
            segments.push_back(std::make_unique<SDA::Segment>(p, q));
            contour.AddCurve(segments.back().get());
            p = q;
        }
    }
};

void Revolution(benchmark::State& state) {
    if (!convertbench::StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    Profile profile(static_cast<int>(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<Target>();
        SDA::SDAConverter* made = nullptr;
        SDA::CreateConverter(SDA::kAcis, target->db, &made);
        std::unique_ptr<SDA::SDAConverter> converter(made);
        converter->SetOption(5, 1, 0);
        state.ResumeTiming();
        if (converter->ConvertRevolution(&profile.contour, 0, 2 * SDA::kPi, &target->info) != 0) {
            state.SkipWithError("conversion failed");
            return;
        }
        state.PauseTiming();
        bytes += target->FirstSolidBytes();
        converter.reset();
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.counters["sat_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(Revolution)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
