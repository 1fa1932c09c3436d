// Typed stream reads as the translators do them: a million doubles and a million ints, as raw bytes and
// as decimal text, from a memory buffer.
#include "streams/inpstream.h"
#include "streams/memorybuff.h"
#include "streams/outstream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Times CInputStream reading the same kCount pairs of a double and an int from two encodings.
// BinaryData writes them through COutputStream and TextData prints them; each keeps its result in
// a function-local static, so the data is built once, before ReadAll's loop starts. ReadAll makes
// a new stream and buffer in each iteration, so that setup is part of the measured time.
constexpr int kCount = 1000000;

double ValueAt(int i) {
    return i * 0.37 - 12345.5;
}

const std::string& BinaryData() {
    static const std::string data = [] {
        CMemoryBuffWithPosition buffer;
        COutputStream out(1, 0);
        out.AttachBuffer(&buffer);
        for (int i = 0; i < kCount; ++i)
            out << ValueAt(i) << i;
        // The size is passed along because the raw bytes of the numbers include zeros, at which a
        // plain C string would end.
        return std::string(buffer.GetData(), buffer.GetSize());
    }();
    return data;
}

const std::string& TextData() {
    static const std::string data = [] {
        std::string text;
        char line[64];
        for (int i = 0; i < kCount; ++i) {
            // For i = 0 this gives "-12345.500000 0" and the line end; the longest lines are 22
            // characters, so n is what was really written.
            int n = std::snprintf(line, sizeof line, "%.6f %d\r\n", ValueAt(i), i);
            text.append(line, static_cast<size_t>(n));
        }
        return text;
    }();
    return data;
}

template <class Read>
void ReadAll(benchmark::State& state, const std::string& data, int binary, Read read) {
    for (auto _ : state) {
        CInputStream in(binary, 0);
        auto* buffer = new CMemoryBuffWithPosition;
        buffer->SetBuffer(data.data(), data.size());
        in.AttachBuffer(buffer);
        if (!binary) in >> TextMode;
        double sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += read(in);
        benchmark::DoNotOptimize(sum);
    }
    // Twice kCount, as each call of `read` takes two values.
    state.SetItemsProcessed(state.iterations() * kCount * 2);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_BinaryDoublesAndInts(benchmark::State& state) {
    ReadAll(state, BinaryData(), 1, [](CInputStream& in) {
        // Raw bytes have to be read with the types BinaryData wrote, in the same order.
        double d;
        int n;
        in >> d >> n;
        return d + n;
    });
}
BENCHMARK(BM_BinaryDoublesAndInts)->Unit(benchmark::kMillisecond);

void BM_TextDoublesAndInts(benchmark::State& state) {
    ReadAll(state, TextData(), 0, [](CInputStream& in) {
        double d;
        long n;
        in >> d >> n;
        return d + static_cast<double>(n);
    });
}
BENCHMARK(BM_TextDoublesAndInts)->Unit(benchmark::kMillisecond);

} // namespace
