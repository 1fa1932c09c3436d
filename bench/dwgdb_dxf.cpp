// The DWG toolkit stand-in's DXF save and load, beside dxflib reading the same file:
//
//   DxfSave/N         TkSaveFile of a database of N entities (a third each: lines, 20-vertex
//                     LWPOLYLINEs, INSERTs of one block)
//   DxfLoad/N         TkLoadFile of that file through the stdio hooks
//   DxfLoadStream/N   the same through the buffered read stream
// (DgnTranslator's own hooks, as a load on the import road uses them)
//   DxflibRead/N      dxflib's DL_Dxf::in of the same file with a counting adapter
//
// N runs from 10^4 to 10^6. Each reports MB/s of DXF text and the time per entity, which must stay
// flat as N grows; the loads also report the bytes the database holds per entity. Files go to the
// temporary folder (TMPDIR). Run each benchmark in its own process (bench/separate.sh).
#include "dwgdb/dwgdb.h"

#include "import/toolkitio.h"

#ifdef GX_BENCH_DXFLIB
#include "dxflibcounter.h"
#endif

#include "benchfolder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The toolkit on DgnTranslator's hooks, with or without the read stream (without it, a load reads
// through the stdio functions).
void Start(bool stream) {
    TkHooks hooks{};
    FillToolkitHooks(hooks);
    if (!stream) hooks.stream = TkReadStreamHooks{};
    TkSetHooks(&hooks);
    if (!TkIsInitialized()) {
        const std::string adinit = (std::filesystem::temp_directory_path() / "gx_bench_adinit.dat").string();
        if (FILE* f = std::fopen(adinit.c_str(), "wb")) {
            std::fputs("adinit", f);
            std::fclose(f);
        }
        int16_t error = 0;
        TkInitialize(adinit.c_str(), &error);
        TkAcceptAllVersions(1);
    }
    if (stream) TkInstallStandardLoadCallbacks();
}

// A database of n entities: lines, 20-vertex LWPOLYLINEs and INSERTs in turn.
TkDatabase* Build(int64_t n) {
    TkDatabase* db = TkNewDatabase(nullptr, nullptr, 0, 7);
    TkBlockRecord block{};
    TkBlockRecordDefaults(&block);
    std::snprintf(block.name, sizeof block.name, "MARK");
    TkAddBlockRecord(db, &block);
    TkEntityHeader h{};
    auto body = std::make_unique<TkEntityBody>();
    h.kind = TK_BLOCK;
    TkEntityDefaults(db, &h, body.get());
    std::snprintf(body->block.name, sizeof body->block.name, "MARK");
    TkAddEntity(db, block.entities, &h, body.get());
    h = TkEntityHeader{};
    h.kind = TK_CIRCLE;
    TkEntityDefaults(db, &h, body.get());
    body->circle.radius = 0.5;
    TkAddEntity(db, block.entities, &h, body.get());
    h = TkEntityHeader{};
    h.kind = TK_ENDBLK;
    TkEntityDefaults(db, &h, body.get());
    TkAddEntity(db, block.entities, &h, body.get());

    TkHandle model{};
    TkSpaceBlockHandle(db, &model, 1);
    TkBlockRecord space{};
    TkGetBlockRecord(db, model, &space);
    double xy[40];
    for (int64_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000) * 0.731, y = static_cast<double>(i / 1000) * 0.593;
        h = TkEntityHeader{};
        h.kind = static_cast<int16_t>(i % 3 == 0 ? TK_LINE : i % 3 == 1 ? TK_LWPOLYLINE : TK_INSERT);
        TkEntityDefaults(db, &h, body.get());
        if (h.kind == TK_LINE) {
            body->line.start[0] = x;
            body->line.start[1] = y;
            body->line.end[0] = x + 0.25 * std::sin(static_cast<double>(i));
            body->line.end[1] = y + 0.125;
        } else if (h.kind == TK_LWPOLYLINE) {
            for (int k = 0; k < 20; ++k) {
                xy[2 * k] = x + k * 0.0371;
                xy[2 * k + 1] = y + std::cos(k + static_cast<double>(i)) * 0.1;
            }
            TkDataBuffer* b = TkNewDataBuffer(sizeof xy);
            TkDataWriter* w = TkOpenDataBuffer(b, 0);
            TkWriteData(w, xy, sizeof xy);
            TkCloseDataBuffer(w);
            body->lwpolyline.count = 20;
            body->lwpolyline.vertices = b;
        } else {
            body->insert.block = block.handle;
            body->insert.insertion[0] = x;
            body->insert.insertion[1] = y;
            body->insert.rotation = static_cast<double>(i % 360) * 0.0174532925199433;
        }
        TkAddEntity(db, space.entities, &h, body.get());
    }
    return db;
}

const std::string& Folder() {
    return BenchFolder("bench_dwgdb");
}

// The file of n entities, saved once.
const std::string& File(int64_t n) {
    static std::map<int64_t, std::string> files;
    auto [it, fresh] = files.try_emplace(n);
    if (fresh) {
        Start(false);
        it->second = Folder() + "/entities_" + std::to_string(n) + ".dxf";
        TkDatabase* db = Build(n);
        if (!TkSaveFile(db, it->second.c_str(), 0, 7, 1, 12, 1, 1)) std::abort();
        TkCloseDatabase(db);
    }
    return it->second;
}

int64_t FileSize(const std::string& path) {
    return static_cast<int64_t>(std::filesystem::file_size(path));
}

void Report(benchmark::State& state, int64_t bytes) {
    const int64_t n = state.range(0);
    state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
    state.counters["entities/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void DxfSave(benchmark::State& state) {
    Start(false);
    TkDatabase* db = Build(state.range(0));
    const std::string path = Folder() + "/saved.dxf";
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!TkSaveFile(db, path.c_str(), 0, 7, 1, 12, 1, 1)) state.SkipWithError("save failed");
        state.PauseTiming();
        bytes = FileSize(path);
        state.ResumeTiming();
    }
    TkCloseDatabase(db);
    Report(state, bytes);
}

void Load(benchmark::State& state, bool stream) {
    const std::string& path = File(state.range(0));
    Start(stream);
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        TkDatabase* db = TkLoadFile(path.c_str(), 1, 0);
        if (!db) {
            state.SkipWithError("load failed");
            break;
        }
        held = mallinfo2().uordblks - before;
        state.PauseTiming();
        TkCloseDatabase(db);
        state.ResumeTiming();
    }
    Report(state, FileSize(path));
    state.counters["bytes/entity"] = static_cast<double>(held) / static_cast<double>(state.range(0));
}

void DxfLoad(benchmark::State& state) {
    Load(state, false);
}

void DxfLoadStream(benchmark::State& state) {
    Load(state, true);
}

#ifdef GX_BENCH_DXFLIB
void DxflibRead(benchmark::State& state) {
    const std::string& path = File(state.range(0));
    for (auto _ : state) {
        dxftest::DxflibCounter counter;
        DL_Dxf dxf;
        if (!dxf.in(path, &counter)) state.SkipWithError("dxflib failed");
        benchmark::DoNotOptimize(counter.sum);
    }
    Report(state, FileSize(path));
}
BENCHMARK(DxflibRead)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(DxfSave)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DxfLoad)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(DxfLoadStream)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

} // namespace
