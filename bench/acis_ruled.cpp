// A solid of projection of an n-segment profile: its faces built by the ACIS converter's ruled body
// builder (time per face flat from 10^3 to 10^5 segments), its SAT text saved through the stream
// into a toolkit data buffer beside one plain write of the same bytes into a buffer (MB/s), and the
// restore of that text from memory.
#include "convert/acisconverter.h"
#include "convert/acisstream.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include "convertbench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using convertbench::StartToolkit;

// A star-shaped profile of n segments and its projection.
struct Prism {
    // The vector owns the segments and both contours are handed raw pointers to them. Members are
    // destroyed in reverse order, so a and b go before the segments they point to.
    std::vector<std::unique_ptr<SDA::Segment>> segments;
    SDA::Contour a, b;

    explicit Prism(int n) {
        std::vector<SDA::Vector> points;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * SDA::kPi * i / n;
            // The radius alternates between 10 and 11: n = 4 gives (10, 0), (0, 11), (-10, 0) and
            // (0, -11).
            const double r = 10 + (i % 2);
            points.emplace_back(r * std::cos(t), r * std::sin(t), 0);
        }
        for (int i = 0; i < n; ++i) {
            // The modulo closes the profile: with n = 1000 the last segment runs from points[999]
            // back to points[0].
            segments.push_back(std::make_unique<SDA::Segment>(points[i], points[(i + 1) % n]));
            a.AddCurve(segments.back().get());
            b.AddCurve(segments.back().get());
        }
        // Both contours hold the same segments, so this shift of 5 along z is what sets the far
        // end of the prism apart from the near one.
        b.Placement().t = SDA::Vector(0, 0, 5);
    }
};

struct Built {
    ACIS::Container container;
    size_t faces = 0;
};

// Builds the body, lump and shell by hand inside the container, then lets the converter hang the
// faces on the shell. Returns null when the converter reports a nonzero code.
std::unique_ptr<Built> Build(Prism& prism) {
    auto built = std::make_unique<Built>();
    auto* body = built->container.Make<ACIS::Body>();
    auto* lump = built->container.Make<ACIS::Lump>();
    auto* shell = built->container.Make<ACIS::Shell>();
    body->AddLump(lump);
    lump->AddShell(shell);
    SDA::AcisConverter converter(nullptr);
    if (converter.AddRuledFaces(&built->container, shell, &prism.a, &prism.b, true) != 0) return nullptr;
    // Counts by following the shell's linked list. BuildFaces times this walk as well, but it is
    // linear in the faces and so does not bend the time per face.
    for (ACIS::Face* f = shell->face; f; f = f->next)
        ++built->faces;
    return built;
}

std::string SaveText(const ACIS::Container& container) {
    TkDataBuffer* buffer = TkNewDataBuffer(1 << 16);
    {
        // The inner scope destroys the stream before the buffer is measured, so whatever its
        // destructor still does to the buffer is included.
        SDA::AcisStreamOut out(buffer);
        container.Save(out, 400, false, false, true);
    }
    std::string bytes(TkDataBufferSize(buffer), '\0');
    TkDataReader* reader = TkOpenDataBufferForReading(buffer);
    // The string is first sized to the whole buffer, then cut to the count really read, so a short
    // read leaves no zero bytes at the end.
    bytes.resize(TkReadData(reader, bytes.data(), bytes.size()));
    TkCloseDataBuffer(reader);
    TkFreeDataBuffer(buffer);
    return bytes;
}

void BuildFaces(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    Prism prism(static_cast<int>(state.range(0)));
    size_t faces = 0;
    for (auto _ : state) {
        auto built = Build(prism);
        if (!built) {
            state.SkipWithError("build failed");
            return;
        }
        faces = built->faces;
    }
    // Rate and invert together give time divided by faces, in seconds: 1000 faces over 100
    // iterations in 0.05 s is 2,000,000 faces per second, inverted to 5e-7 s, or 500 ns.
    state.counters["ns_per_face"] =
        benchmark::Counter(static_cast<double>(faces) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SaveThroughStream(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    Prism prism(static_cast<int>(state.range(0)));
    // The body is built once, outside the loop, so the timing covers the buffer's creation, the
    // save and the buffer's release.
    auto built = Build(prism);
    size_t bytes = 0;
    for (auto _ : state) {
        TkDataBuffer* buffer = TkNewDataBuffer(1 << 16);
        {
            SDA::AcisStreamOut out(buffer);
            built->container.Save(out, 400, false, false, true);
        }
        bytes = TkDataBufferSize(buffer);
        TkFreeDataBuffer(buffer);
    }
    // The same container is saved in each pass, so the last size times the iterations stands for
    // the total.
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void PlainWrite(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    Prism prism(static_cast<int>(state.range(0)));
    // The text is prepared before the loop. The timed part then differs from SaveThroughStream in
    // one step: a single write of finished bytes replaces the save.
    const std::string text = SaveText(Build(prism)->container);
    for (auto _ : state) {
        TkDataBuffer* buffer = TkNewDataBuffer(1 << 16);
        TkDataWriter* writer = TkOpenDataBuffer(buffer, 0);
        TkWriteData(writer, text.data(), text.size());
        TkCloseDataBuffer(writer);
        TkFreeDataBuffer(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

void RestoreText(benchmark::State& state) {
    if (!StartToolkit()) {
        state.SkipWithError("toolkit");
        return;
    }
    Prism prism(static_cast<int>(state.range(0)));
    const std::string text = SaveText(Build(prism)->container);
    for (auto _ : state) {
        // A new container per pass makes the restore start from empty; its destruction at the end
        // of the pass is timed too.
        ACIS::Container c;
        AUXFileIN in(text.data(), text.size());
        c.Restore(in);
        benchmark::DoNotOptimize(c.Entities().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}

} // namespace

BENCHMARK(BuildFaces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveThroughStream)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RestoreText)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
