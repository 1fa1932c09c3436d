// The DWG toolkit's read stream on a 50 MB file of DXF-like text: read sequentially by get byte, in
// 4 KiB pieces and by get line, and by random 8 KiB blocks; beside stdio's getc, fread and fgets doing
// the same. The file is made once in GX_BENCH_DIR (else the temporary folder) and kept for later runs.
#include "import/toolkitreadstream.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

// Compares ToolkitReadStream with stdio on one generated file, in pairs of benchmarks that do the
// same work through each interface. FilePath makes or finds the file while the program's statics
// are initialised, and RandomOffsets gives both random benchmarks the same list of positions. Each
// iteration opens the file, reads and closes it, so opening and closing are timed too. A
// FaultCounter made at the top of each benchmark reports the page faults when the function
// returns.
constexpr int64_t kFileSize = 50 * 1000 * 1000;
constexpr size_t kPiece = 4096;
constexpr int64_t kBlock = kToolkitBlockSize;
// Whole blocks only: with 8192-byte blocks this is 6103, and the last 4224 bytes of the file are
// left out.
constexpr int kRandomBlocks = static_cast<int>(kFileSize / kBlock);

const std::string& FilePath() {
    static const std::string path = [] {
        const char* dir = std::getenv("GX_BENCH_DIR");
        const std::filesystem::path folder = dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
        const std::string p = (folder / "bench_toolkit_stream_50mb.dxf").string();
        std::error_code ec;
        // On a missing file file_size sets ec and returns the largest uintmax_t, which never
        // equals kFileSize, so the file gets written. Only the size is compared: after a change to
        // the text below, a file kept from an earlier run has to be deleted or the name changed.
        if (std::filesystem::file_size(p, ec) == static_cast<uintmax_t>(kFileSize)) return p;
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) {
            std::perror(p.c_str());
            std::exit(1);
        }
        std::string text;
        char line[64];
        for (int i = 0; static_cast<int64_t>(text.size()) < kFileSize; ++i) {
            // Pairs of a code line and a value line, the code going round 10, 20, 30. For i = 4 it
            // is 10 + 1 * 10 = 20, and the value is -12344.020000.
            const int n = std::snprintf(line, sizeof line, " %d\r\n%.6f\r\n", 10 + i % 3 * 10, i * 0.37 - 12345.5);
            text.append(line, static_cast<size_t>(n));
        }
        // The loop stops at or just past kFileSize, so the text is cut to the exact length that
        // the size test above looks for on the next run. The last line may be cut short.
        text.resize(static_cast<size_t>(kFileSize));
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

// The block offsets the random benchmarks visit, the same for both.
const std::vector<int64_t>& RandomOffsets() {
    static const std::vector<int64_t> offsets = [] {
        // A fixed seed, so that every run visits the same blocks in the same order.
        std::mt19937 random(7);
        // Both bounds are inclusive, hence the - 1: the last block that can be drawn is 6102,
        // which ends at byte 49,995,776, inside the file. A block can be drawn more than once.
        std::uniform_int_distribution<int64_t> block(0, kFileSize / kBlock - 1);
        std::vector<int64_t> v(kRandomBlocks);
        for (int64_t& o : v)
            o = block(random) * kBlock;
        return v;
    }();
    return offsets;
}

// The count covers the whole process since it started, so only the difference of two calls says
// anything.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults per pass, beside the time: the stream's memory is its eight blocks whatever the file.
class FaultCounter {
public:
    // The count starts here, so buffers a benchmark allocates after this object are counted as
    // well.
    explicit FaultCounter(benchmark::State& state) : m_state(state), m_start(MinorFaults()) {}
    ~FaultCounter() {
        // The counter is set on every way out, early returns included; the divisor is at least 1,
        // so a run without a finished iteration does not divide by zero.
        m_state.counters["faults"] =
            static_cast<double>(MinorFaults() - m_start) / static_cast<double>(std::max<int64_t>(1, m_state.iterations()));
    }

private:
    benchmark::State& m_state;
    long m_start;
};

// Made before the timed loops, so that no iteration pays for writing the file.
const bool kFileMade = !FilePath().empty();

// On failure the benchmark is marked as skipped and null is returned; the caller must then leave
// its loop at once. OpenFile follows the same rule.
ToolkitReadStream* OpenStream(benchmark::State& state) {
    ToolkitReadStream* s = ToolkitStreamOpen(FilePath().c_str());
    if (!s) state.SkipWithError("cannot open the file");
    return s;
}

FILE* OpenFile(benchmark::State& state) {
    FILE* f = std::fopen(FilePath().c_str(), "rb");
    if (!f) state.SkipWithError("cannot open the file");
    return f;
}

void BM_StreamGetByte(benchmark::State& state) {
    FaultCounter faults(state);
    for (auto _ : state) {
        ToolkitReadStream* s = OpenStream(state);
        if (!s) return;
        // Unsigned, since the sum of 50 million bytes may pass the range of a signed int, and
        // unsigned arithmetic wraps instead of overflowing.
        unsigned sum = 0;
        for (;;) {
            const int c = ToolkitStreamGetByte(s);
            if (c == 0 && ToolkitStreamEndOfFile(s)) break; // 0 is also a byte of the file
            sum += static_cast<unsigned>(c);
        }
        // Makes the result count as used, so that the compiler cannot drop the loop that computes
        // it.
        benchmark::DoNotOptimize(sum);
        ToolkitStreamClose(s);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_StdioGetc(benchmark::State& state) {
    FaultCounter faults(state);
    for (auto _ : state) {
        FILE* f = OpenFile(state);
        if (!f) return;
        unsigned sum = 0;
        // c is an int so that EOF stays distinct from a byte of value 255.
        for (int c = std::getc(f); c != EOF; c = std::getc(f))
            sum += static_cast<unsigned>(c);
        benchmark::DoNotOptimize(sum);
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_StreamRead4K(benchmark::State& state) {
    FaultCounter faults(state);
    std::vector<unsigned char> piece(kPiece);
    for (auto _ : state) {
        ToolkitReadStream* s = OpenStream(state);
        if (!s) return;
        int64_t total = 0;
        // With an item size of 1 the result is a number of bytes, and 0 ends the loop. A pass
        // takes 12,207 full pieces and a last one of 128 bytes.
        while (size_t n = ToolkitStreamRead(s, piece.data(), 1, kPiece)) {
            total += static_cast<int64_t>(n);
            benchmark::DoNotOptimize(piece.data());
        }
        benchmark::DoNotOptimize(total);
        ToolkitStreamClose(s);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_StdioFread4K(benchmark::State& state) {
    FaultCounter faults(state);
    std::vector<unsigned char> piece(kPiece);
    for (auto _ : state) {
        FILE* f = OpenFile(state);
        if (!f) return;
        int64_t total = 0;
        while (size_t n = std::fread(piece.data(), 1, kPiece, f)) {
            total += static_cast<int64_t>(n);
            benchmark::DoNotOptimize(piece.data());
        }
        benchmark::DoNotOptimize(total);
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_StreamGetLine(benchmark::State& state) {
    FaultCounter faults(state);
    char line[256];
    for (auto _ : state) {
        ToolkitReadStream* s = OpenStream(state);
        if (!s) return;
        int64_t lines = 0;
        // Lines of this file are far shorter than the 256-byte buffer, so one call takes one whole
        // line and the count is the number of lines.
        while (ToolkitStreamGetLine(s, line, sizeof line))
            ++lines;
        benchmark::DoNotOptimize(lines);
        ToolkitStreamClose(s);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_StdioFgets(benchmark::State& state) {
    FaultCounter faults(state);
    char line[256];
    for (auto _ : state) {
        FILE* f = OpenFile(state);
        if (!f) return;
        int64_t lines = 0;
        while (std::fgets(line, sizeof line, f))
            ++lines;
        benchmark::DoNotOptimize(lines);
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_StreamRandomBlocks(benchmark::State& state) {
    FaultCounter faults(state);
    const std::vector<int64_t>& offsets = RandomOffsets();
    std::vector<unsigned char> block(static_cast<size_t>(kBlock));
    for (auto _ : state) {
        ToolkitReadStream* s = OpenStream(state);
        if (!s) return;
        for (int64_t offset : offsets) {
            // Offsets are multiples of kBlock and the read is kBlock long, so each read covers
            // exactly one block of the file.
            ToolkitStreamSeek(s, offset, SEEK_SET);
            benchmark::DoNotOptimize(ToolkitStreamRead(s, block.data(), 1, block.size()));
        }
        ToolkitStreamClose(s);
    }
    // Counts the bytes of the blocks visited, not the file's size: 6103 * 8192 a pass.
    state.SetBytesProcessed(state.iterations() * kRandomBlocks * kBlock);
}

void BM_StdioRandomBlocks(benchmark::State& state) {
    FaultCounter faults(state);
    const std::vector<int64_t>& offsets = RandomOffsets();
    std::vector<unsigned char> block(static_cast<size_t>(kBlock));
    for (auto _ : state) {
        FILE* f = OpenFile(state);
        if (!f) return;
        for (int64_t offset : offsets) {
            fseeko(f, offset, SEEK_SET);
            benchmark::DoNotOptimize(std::fread(block.data(), 1, block.size(), f));
        }
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * kRandomBlocks * kBlock);
}

// Each stream benchmark is registered just before its stdio counterpart, so the two results are
// printed next to each other.
BENCHMARK(BM_StreamGetByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioGetc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRead4K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioFread4K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamGetLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioFgets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamRandomBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioRandomBlocks)->Unit(benchmark::kMillisecond);

} // namespace
