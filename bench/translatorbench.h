// Shared by the translators' benchmarks: a temporary folder as the host's home (a quiet meter), files
// in it made once per program, the bumpy sheet the mesh benchmarks read, the heap a drawing holds, the
// page faults of the timed work, and assimp's importer timed on a file.
#pragma once

#include <coredb.h>
#include <hostapp.h>

#include <benchmark/benchmark.h>

#ifdef GX_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <map>
#include <string>

namespace translatorbench {

// The program's folder, made on first use and set as the host's home.
inline const std::string& Folder() {
    static const std::string dir = [] {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / (std::string(program_invocation_short_name) + "_XXXXXX"))
                .string();
        if (!mkdtemp(tmpl.data())) std::abort();
        HostSetHomeDir(tmpl);
        HostMeterSetQuiet(true);
        return tmpl;
    }();
    return dir;
}

// The file `name` of the folder: `write` fills it the first time it is asked for.
inline const std::string& MadeOnce(const std::string& name, const std::function<void(FILE*)>& write) {
    static std::map<std::string, std::string> files;
    auto [it, fresh] = files.try_emplace(name);
    if (!fresh) return it->second;
    it->second = Folder() + "/" + name;
    FILE* f = std::fopen(it->second.c_str(), "wb");
    if (!f) std::abort();
    write(f);
    std::fclose(f);
    return it->second;
}

// Facet i of a bumpy sheet: every facet distinct, coordinates with many digits.
inline void SheetFacet(int64_t i, float v[9]) {
    const float x = static_cast<float>(i % 1000) * 0.731f, y = static_cast<float>(i / 1000) * 0.593f;
    const float z = static_cast<float>((i * 7919) % 1013) * 0.0137f;
    const float c[9] = {x, y, z, x + 0.731f, y, z * 0.5f, x, y + 0.593f, z + 0.25f};
    std::memcpy(v, c, sizeof c);
}

// The sheet's first n facets as a binary STL file.
inline void WriteSheetStl(FILE* f, int64_t n) {
    char header[80] = "bench";
    std::fwrite(header, 1, 80, f);
    const uint32_t count = static_cast<uint32_t>(n);
    std::fwrite(&count, 4, 1, f);
    const float normal[3] = {0, 0, 1};
    const uint16_t attribute = 0;
    float v[9];
    for (int64_t i = 0; i < n; ++i) {
        SheetFacet(i, v);
        std::fwrite(normal, 4, 3, f);
        std::fwrite(v, 4, 9, f);
        std::fwrite(&attribute, 2, 1, f);
    }
}

// The memory in use: the allocator's blocks in use, and every mapping of the process's data beyond the
// allocator's main heap (the allocator's large blocks, and the blocks the host maps for large lists of
// its records). Differences of it between two points are what was taken in between.
inline size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    size_t data = 0; // pages of data and stack
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages[6] = {};
        if (std::fscanf(f, "%lu %lu %lu %lu %lu %lu", &pages[0], &pages[1], &pages[2], &pages[3], &pages[4],
                        &pages[5]) == 6)
            data = pages[5];
        std::fclose(f);
    }
    return info.uordblks + data * static_cast<size_t>(sysconf(_SC_PAGESIZE)) - info.arena;
}

// Minor page faults of the process so far. Each is a page the kernel hands out (or maps again): the
// cost that large imports are bound by, and one that does not depend on the machine's speed.
inline long MinorFaults() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts the page faults of the timed parts of a benchmark and reports them per item as
// "faults/item": Start and Stop around each timed part, Report once after the loop.
class FaultCount {
public:
    void Start() { m_start = MinorFaults(); }
    void Stop() { m_total += MinorFaults() - m_start; }
    void Report(benchmark::State& state, int64_t itemsPerIteration) const {
        const double items = static_cast<double>(state.iterations()) * static_cast<double>(itemsPerIteration);
        if (items > 0) state.counters["faults/item"] = static_cast<double>(m_total) / items;
    }

private:
    long m_start = 0;
    long m_total = 0;
};

// Each iteration reads into a new drawing through `read` (the translator's READ: 1 is success) and
// closes it, only the read timed; n items a read. Answers the heap the last drawing held per item.
inline double ImportRuns(benchmark::State& state, int64_t n,
                         const std::function<int(DrawingStruct*, AppStruct*)>& read) {
    AppStruct* app = AppGetCurrentApp();
    double heap = 0.0;
    FaultCount faults;
    for (auto _ : state) {
        state.PauseTiming();
        DrawingStruct* drawing = HostDrawingNew(app);
        HostMeterClearEvents();
        const size_t before = HeapInUse();
        state.ResumeTiming();
        faults.Start();
        if (read(drawing, app) != 1) state.SkipWithError("import failed");
        faults.Stop();
        state.PauseTiming();
        heap = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / static_cast<double>(n);
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    faults.Report(state, n);
    return heap;
}

// Each iteration writes the model space of `drawing` through `write` (the translator's WRITE: 1 is
// success); n items a write.
inline void ExportRuns(benchmark::State& state, int64_t n, DrawingStruct* drawing,
                       const std::function<int(GraphicStruct*, DrawingStruct*, AppStruct*)>& write) {
    FaultCount faults;
    for (auto _ : state) {
        HostMeterClearEvents();
        faults.Start();
        if (write(DrawingGetModelRoot(drawing), drawing, AppGetCurrentApp()) != 1)
            state.SkipWithError("export failed");
        faults.Stop();
    }
    state.SetItemsProcessed(state.iterations() * n);
    faults.Report(state, n);
}

#ifdef GX_BENCH_ASSIMP
// assimp's Importer::ReadFile of `path` (n items), no post-processing.
inline void AssimpRead(benchmark::State& state, const std::string& path, int64_t n) {
    FaultCount faults;
    for (auto _ : state) {
        faults.Start();
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(scene);
        faults.Stop();
    }
    state.SetItemsProcessed(state.iterations() * n);
    faults.Report(state, n);
}
#endif

// A benchmark program's main: the folder made and set as the host's home before any application is
// made, and removed when the benchmarks have run.
inline int RunInHome(int argc, char** argv) {
    Folder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}

} // namespace translatorbench
