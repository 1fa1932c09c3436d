// The DGN V7 element layer: a million lines and a hundred thousand texts written to a file and read
// back, and ten million L, R and D-float conversions.
#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffseed.h"
#include "v7/isffcodec.h"
#include "v7/isffstream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLines = 1000000;
constexpr int kTexts = 100000;
constexpr double kUor = 10000;

std::string FilePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_dgn_" + std::to_string(getpid()) + ".dgn")).string();
    return path;
}

// Writes the file; answers its size.
long WriteFile(const std::string& path) {
    CIsffOutStream out(path.c_str());
    out.SetUorFactor(kUor);
    CIsffLine line;
    line.SetLevel(3);
    for (int i = 0; i < kLines; ++i) {
        line.SetStartPoint(CVertex(i * 0.001, i * 0.002, 0));
        line.SetEndPoint(CVertex(i * 0.001 + 1, i * 0.002 + 1, 0));
        line.Write(out);
    }
    CIsffText text;
    text.SetText("Benchmark text");
    text.SetHeightMultiplier(0.25);
    text.SetLengthMultiplier(0.2);
    for (int i = 0; i < kTexts; ++i) {
        text.SetOrigin(CVertex(i * 0.01, 5, 0));
        text.Write(out);
    }
    out.WriteTermination();
    out.Flush();
    return out.GetPosition();
}

void BM_WriteElements(benchmark::State& state) {
    long bytes = 0;
    for (auto _ : state)
        bytes = WriteFile(FilePath());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["elements/s"] =
        benchmark::Counter(static_cast<double>(kLines + kTexts) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteElements)->Unit(benchmark::kMillisecond);

void BM_ReadElements(benchmark::State& state) {
    long bytes = WriteFile(FilePath());
    for (auto _ : state) {
        CIsffStream in;
        in.Open(FilePath().c_str());
        in.SetUorFactor(kUor);
        CRecHeader none;
        CIsffLine line(none);
        CIsffText text(none);
        double sum = 0;
        for (;;) {
            const CRecHeader& header = in.ReadRecordHeader();
            if (header.GetHeaderWord() == 0xFFFF) break;
            if (header.GetType() == 3) {
                static_cast<CRecHeader&>(line) = header;
                line.Read(in);
                sum += line.GetEndPoint().GetX();
            } else {
                static_cast<CRecHeader&>(text) = header;
                text.Read(in);
                sum += text.GetOrigin().GetX();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    std::remove(FilePath().c_str());
}
BENCHMARK(BM_ReadElements)->Unit(benchmark::kMillisecond);

// A design file of our seed and a million lines (about 52 MB), loaded into an element tree.
void BM_LoadFile(benchmark::State& state) {
    const std::string path = FilePath() + ".load";
    long bytes = 0;
    {
        CIsffOutStream out(path.c_str());
        WriteSeedDesignFile(out, 0);
        // The seed ends with the end word: write over it.
        out.Seek(-4, SEEK_END);
        out.SetUorFactor(kUor);
        CIsffLine line;
        for (int i = 0; i < kLines; ++i) {
            line.SetStartPoint(CVertex(i * 0.001, i * 0.002, 0));
            line.SetEndPoint(CVertex(i * 0.001 + 1, 2, 0));
            line.Write(out);
        }
        out.WriteTermination();
        out.Flush();
        bytes = out.GetPosition();
    }
    for (auto _ : state) {
        CIsffStream in;
        in.Open(path.c_str());
        CDgnLoader loader;
        loader.Load(in);
        benchmark::DoNotOptimize(loader.GetElementCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

constexpr int kValues = 10000000;

void BM_LongAndRangeCodecs(benchmark::State& state) {
    for (auto _ : state) {
        CIsffOutStream out;
        out.OpenMemory();
        for (int i = 0; i < kValues / 2; ++i) {
            out.WriteIsffLong(static_cast<int32_t>(static_cast<uint32_t>(i) * 7919u));
            out.WriteRangeLong(-i);
        }
        CIsffStream in;
        in.OpenBuffer(out.GetMemoryData(), out.GetMemorySize());
        int64_t sum = 0;
        for (int i = 0; i < kValues / 2; ++i)
            sum += in.ReadIsffLong() + in.ReadRangeLong();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues * 2);
}
BENCHMARK(BM_LongAndRangeCodecs)->Unit(benchmark::kMillisecond);

void BM_DFloatCodec(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0;
        unsigned char b[8];
        for (int i = 0; i < kValues; ++i) {
            EncodeDFloat(i * 0.37 + 1, b);
            sum += DecodeDFloat(b);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValues * 2);
}
BENCHMARK(BM_DFloatCodec)->Unit(benchmark::kMillisecond);

} // namespace
