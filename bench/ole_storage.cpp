// Compound files through structured storage: one stream of 10 or 100 MB, and 10^4 small streams (64 to
// 4000 bytes, all in the mini stream), each written (create, write in 64 KB pieces, commit, release)
// and read (open, every stream read in 64 KB pieces); beside libgsf reading the same file when its
// development files are there. Run through bench/separate.sh, so each benchmark has a process of its
// own.
#include "benchfolder.h"

#include <gxwin.h>
#include <objidl.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifdef GX_BENCH_GSF
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#endif

namespace {

// Times the writing and reading of compound files, with the files to be read prepared outside the
// timed loops. The write benchmarks recreate files of their own in each iteration through
// WriteBigFile and WriteSmallFile, which both hand the data to WriteStream. The read benchmarks
// get a path from BigFile or SmallFile, which write their file on first use, and ReadAll or
// GsfReadAll then opens, walks and closes it in each iteration. Reads of the big stream also
// compare the byte total with the size asked for.
constexpr size_t kMB = 1000 * 1000;
constexpr int kSmallCount = 10000;
constexpr size_t kPiece = 64 * 1024;

const std::vector<char>& Piece() {
    static const std::vector<char> piece = [] {
        std::vector<char> p(kPiece);
        // 131 * i repeats every 256 bytes once cut to a char, so i >> 9 adds one more for each 512
        // bytes to keep neighbouring blocks different: byte 0 is 0, byte 512 is 1.
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<char>(i * 131 + (i >> 9));
        return p;
    }();
    return piece;
}

// The remainder runs from 0 to 3936, so sizes stay within 64 to 4000, below the 4096-byte limit of
// the mini stream. For i = 10, 3970 % 3937 = 33 gives 97 bytes.
size_t SmallSize(int i) { return 64 + static_cast<size_t>(i * 397) % 3937; }
std::u16string SmallName(int i) { return gx::Utf8ToWide("s" + std::to_string(i)); }

void WriteStream(IStorage* root, const char16_t* name, size_t size) {
    IStream* stream = nullptr;
    // 0x1012 is create, share exclusive and read/write; structured storage requires exclusive
    // sharing for streams.
    if (root->CreateStream(name, 0x1012, 0, 0, &stream) != S_OK) std::abort();
    for (size_t done = 0; done < size;) {
        // The last piece is cut to what is left: 10 MB takes 152 full pieces and one of 38528
        // bytes.
        const ULONG n = static_cast<ULONG>(std::min(kPiece, size - done));
        if (stream->Write(Piece().data(), n, nullptr) != S_OK) std::abort();
        done += n;
    }
    stream->Release();
}

void WriteBigFile(const std::string& path, size_t size) {
    IStorage* root = nullptr;
    // The create flag replaces the file left by the iteration before, so the path can be reused.
    if (StgCreateDocfile(gx::Utf8ToWide(path).c_str(), 0x1012, 0, &root) != S_OK) std::abort();
    WriteStream(root, u"Big", size);
    if (root->Commit(STGC_DEFAULT) != S_OK) std::abort();
    // Releasing the root closes the file, which the next exclusive open of the same path depends
    // on.
    root->Release();
}

void WriteSmallFile(const std::string& path) {
    IStorage* root = nullptr;
    if (StgCreateDocfile(gx::Utf8ToWide(path).c_str(), 0x1012, 0, &root) != S_OK) std::abort();
    for (int i = 0; i < kSmallCount; ++i)
        WriteStream(root, SmallName(i).c_str(), SmallSize(i));
    if (root->Commit(STGC_DEFAULT) != S_OK) std::abort();
    root->Release();
}

// A file of the kind, written once per process (each benchmark runs in a process of its own).
const std::string& BigFile(size_t size) {
    // The size counts only on the first call; later calls return the same file whatever they ask
    // for, so a process must keep to one size.
    static const std::string path = [size] {
        std::string p = BenchFolder("ole_storage") + "/big.cfb";
        WriteBigFile(p, size);
        return p;
    }();
    return path;
}
const std::string& SmallFile() {
    static const std::string path = [] {
        std::string p = BenchFolder("ole_storage") + "/small.cfb";
        WriteSmallFile(p);
        return p;
    }();
    return path;
}

// Every stream of the root, read in pieces: the bytes read.
size_t ReadAll(const std::string& path) {
    IStorage* root = nullptr;
    // 0x10 is read access with exclusive sharing.
    if (StgOpenStorage(gx::Utf8ToWide(path).c_str(), nullptr, 0x10, nullptr, 0, &root) != S_OK) std::abort();
    IEnumSTATSTG* e = nullptr;
    root->EnumElements(0, nullptr, 0, &e);
    std::vector<char> buffer(kPiece);
    size_t total = 0;
    STATSTG stat;
    while (e->Next(1, &stat, nullptr) == S_OK) {
        IStream* stream = nullptr;
        if (root->OpenStream(stat.pwcsName, nullptr, 0x10, 0, &stream) != S_OK) std::abort();
        ULONG got = 0;
        // A read at the end of the stream can succeed with zero bytes, so the count has to end the
        // loop too.
        while (stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got) == S_OK && got)
            total += got;
        stream->Release();
        // The enumerator allocates each name and leaves it to the caller, who needs it until the
        // stream is open.
        CoTaskMemFree(stat.pwcsName);
    }
    e->Release();
    root->Release();
    return total;
}

// One stream of 10 or 100 MB.
void WriteOneBigStream(benchmark::State& state) {
    const std::string path = BenchFolder("ole_storage") + "/write_big.cfb";
    const size_t size = static_cast<size_t>(state.range(0)) * kMB;
    for (auto _ : state)
        WriteBigFile(path, size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(WriteOneBigStream)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void WriteSmallStreams(benchmark::State& state) {
    const std::string path = BenchFolder("ole_storage") + "/write_small.cfb";
    for (auto _ : state)
        WriteSmallFile(path);
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}
BENCHMARK(WriteSmallStreams)->Unit(benchmark::kMillisecond);

void ReadOneBigStream(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0)) * kMB;
    const std::string& path = BigFile(size);
    // The comparison uses the result and stops the run if any byte of the stream was missed.
    for (auto _ : state)
        if (ReadAll(path) != size) std::abort();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(ReadOneBigStream)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void ReadSmallStreams(benchmark::State& state) {
    const std::string& path = SmallFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAll(path));
    // An item is one stream, so the rate reads as streams per second.
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}
BENCHMARK(ReadSmallStreams)->Unit(benchmark::kMillisecond);

#ifdef GX_BENCH_GSF
// libgsf: every child of the root read in pieces of the same size.
size_t GsfReadAll(const std::string& path) {
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
    if (!input) std::abort();
    GsfInfile* ole = gsf_infile_msole_new(input, &error);
    if (!ole) std::abort();
    std::vector<guint8> buffer(kPiece);
    size_t total = 0;
    const int children = gsf_infile_num_children(ole);
    for (int i = 0; i < children; ++i) {
        GsfInput* child = gsf_infile_child_by_index(ole, i);
        // Unlike the stream reads above, gsf_input_read gives all the bytes asked for or fails, so
        // the request is clipped to what is left. An empty child skips the loop, as a read of zero
        // bytes would return null.
        for (gsf_off_t left = gsf_input_size(child); left > 0;) {
            const size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, static_cast<gsf_off_t>(kPiece)));
            if (!gsf_input_read(child, n, buffer.data())) std::abort();
            total += n;
            left -= static_cast<gsf_off_t>(n);
        }
        g_object_unref(child);
    }
    g_object_unref(ole);
    // The infile does not take over the caller's reference to the input, so both are dropped.
    g_object_unref(input);
    return total;
}

void GsfReadOneBigStream(benchmark::State& state) {
    // libgsf has to be initialised before its other calls; here that stays outside the timing.
    gsf_init();
    const size_t size = static_cast<size_t>(state.range(0)) * kMB;
    const std::string& path = BigFile(size);
    for (auto _ : state)
        if (GsfReadAll(path) != size) std::abort();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(GsfReadOneBigStream)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void GsfReadSmallStreams(benchmark::State& state) {
    gsf_init();
    const std::string& path = SmallFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(GsfReadAll(path));
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}
BENCHMARK(GsfReadSmallStreams)->Unit(benchmark::kMillisecond);
#endif

} // namespace
