// ACIS data re-saved by the ACIS converter: the SAT text of a solid of projection of n segments
// (about 10 MB at 10^4) restored, coloured and saved as a 3DSOLID of a fresh database, in MB/s,
// beside a plain copy of the same bytes into a toolkit buffer in the same run; two sizes show the
// time linear in the text's length.
#include "convert/acisconverter.h"
#include "convert/acisstream.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include "convertbench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using convertbench::StartToolkit;

class Red : public SDA::HeaderConverter {
public:
    int ApplyProperties(TkDatabase*, TkEntityHeader*) override { return 0; }
    bool GetColor(uint32_t* color) override {
        *color = 1;
        return true;
    }
};

// The SAT text of a star-shaped prism of n side faces.
std::string PrismText(int n) {
    std::vector<std::unique_ptr<SDA::Segment>> segments;
    SDA::Contour a, b;
    std::vector<SDA::Vector> points;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * SDA::kPi * i / n;
        const double r = 10 + (i % 2);
        points.emplace_back(r * std::cos(t), r * std::sin(t), 0);
    }
    for (int i = 0; i < n; ++i) {
        segments.push_back(std::make_unique<SDA::Segment>(points[i], points[(i + 1) % n]));
        a.AddCurve(segments.back().get());
        b.AddCurve(segments.back().get());
    }
    b.Placement().t = SDA::Vector(0, 0, 5);
    ACIS::Container container;
    ACIS::Shell* shell = SDA::AcisConverter::StartBody(container);
    SDA::AcisConverter converter(nullptr);
    if (converter.AddRuledFaces(&container, shell, &a, &b, true) != 0) return {};
    TkDataBuffer* buffer = TkNewDataBuffer(1 << 16);
    {
        SDA::AcisStreamOut out(buffer);
        container.Save(out, 400, false, false, true);
    }
    std::string bytes(TkDataBufferSize(buffer), '\0');
    TkDataReader* reader = TkOpenDataBufferForReading(buffer);
    bytes.resize(TkReadData(reader, bytes.data(), bytes.size()));
    TkCloseDataBuffer(reader);
    TkFreeDataBuffer(buffer);
    return bytes;
}

using convertbench::Target;

void ReSave(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    const std::string text = PrismText(static_cast<int>(state.range(0)));
    Red red;
    for (auto _ : state) {
        Target target;
        target.info.hook = &red;
        SDA::SDAConverter* made = nullptr;
        SDA::CreateConverter(SDA::kAcis, target.db, &made);
        std::unique_ptr<SDA::SDAConverter> converter(made);
        if (converter->ConvertBRep(text.data(), text.size(), &target.info) != 0) {
            state.SkipWithError("conversion failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["text_bytes"] = static_cast<double>(text.size());
}

void PlainCopy(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    const std::string text = PrismText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TkDataBuffer* buffer = TkNewDataBuffer(16384);
        TkDataWriter* writer = TkOpenDataBuffer(buffer, 0);
        TkWriteData(writer, text.data(), text.size());
        TkCloseDataBuffer(writer);
        benchmark::DoNotOptimize(TkDataBufferSize(buffer));
        TkFreeDataBuffer(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

} // namespace

BENCHMARK(ReSave)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
