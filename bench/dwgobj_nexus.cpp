// KVNEXUS objects of 10 values through the DWG object framework with CustomEntities loaded, beside
// the DWG toolkit's plain load and save of the same file:
//
//   ToolkitLoad/N         TkLoadFile of the file (each record kept as a tag list)
//   FrameworkLoad/N       OdDbDatabase::readDxfFile: the toolkit's load, then each record read
//                         through KvNexus's dxfInFields (materialised)
//   ToolkitLoadSave/N     TkLoadFile and TkSaveFile
//   FrameworkLoadSave/N   readDxfFile and writeDxfFile (each object filed out again into its record)
//
// N runs from 10^4 to 10^6. Each reports the time per object, which must stay flat as N grows; the
// loads also report the bytes held per object. The framework's overhead is the ratio of a Framework
// row to its Toolkit row. Files go to the temporary folder (TMPDIR). Run each benchmark in its own
// process (bench/separate.sh).
#include "dwgobj/dwgobj.h"

#include "kvnexus.h"

#include "benchfolder.h"
#include "dwgobjbench.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

const std::string& Folder() {
    return BenchFolder("bench_dwgobj");
}

// The file of n nexus objects of 10 values each, owned by the root dictionary, saved once.
const std::string& File(int64_t n) {
    static std::map<int64_t, std::string> files;
    auto [it, fresh] = files.try_emplace(n);
    if (fresh) {
        StartDwgObj();
        it->second = Folder() + "/nexus_" + std::to_string(n) + ".dxf";
        OdDbDatabasePtr db = OdDbDatabase::createDatabase();
        const OdDbObjectId root = db->getOdDbObjectId(TkHandleValue(TkRootDictionary(db->toolkitDatabase())), true);
        for (int64_t i = 0; i < n; ++i) {
            KvNexusPtr nexus = KvNexus::createObject();
            for (OdUInt32 k = 0; k < 10; ++k) nexus->append(static_cast<OdUInt32>(i * 10 + k) * 2654435761u);
            db->addOdDbObject(nexus.get(), root);
        }
        if (db->writeDxfFile(OdString(it->second.c_str())) != eOk) std::abort();
    }
    return it->second;
}

void Report(benchmark::State& state) {
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void Held(benchmark::State& state, size_t held) {
    state.counters["bytes/object"] = static_cast<double>(held) / static_cast<double>(state.range(0));
}

void ToolkitLoad(benchmark::State& state) {
    const std::string& path = File(state.range(0));
    TkAcceptAllVersions(1);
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
    Report(state);
    Held(state, held);
}

void FrameworkLoad(benchmark::State& state) {
    const std::string& path = File(state.range(0));
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()));
        if (db.isNull() || db->numClassRecords() != static_cast<OdUInt32>(state.range(0))) {
            state.SkipWithError("load failed");
            break;
        }
        held = mallinfo2().uordblks - before;
        state.PauseTiming();
        db = nullptr;
        state.ResumeTiming();
    }
    Report(state);
    Held(state, held);
}

void ToolkitLoadSave(benchmark::State& state) {
    const std::string& path = File(state.range(0));
    const std::string out = Folder() + "/toolkit_saved.dxf";
    TkAcceptAllVersions(1);
    for (auto _ : state) {
        TkDatabase* db = TkLoadFile(path.c_str(), 1, 0);
        if (!db || !TkSaveFile(db, out.c_str(), 1, 7, 1, 12, 1, 1)) {
            state.SkipWithError("load or save failed");
            break;
        }
        state.PauseTiming();
        TkCloseDatabase(db);
        state.ResumeTiming();
    }
    Report(state);
}

void FrameworkLoadSave(benchmark::State& state) {
    const std::string& path = File(state.range(0));
    const std::string out = Folder() + "/framework_saved.dxf";
    for (auto _ : state) {
        OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()));
        if (db.isNull() || db->writeDxfFile(OdString(out.c_str())) != eOk) {
            state.SkipWithError("load or save failed");
            break;
        }
        state.PauseTiming();
        db = nullptr;
        state.ResumeTiming();
    }
    Report(state);
}

BENCHMARK(ToolkitLoad)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameworkLoad)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ToolkitLoadSave)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameworkLoadSave)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

} // namespace
