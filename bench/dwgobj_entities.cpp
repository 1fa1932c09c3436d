// Point and extended entities through the DWG object framework with CustomEntities loaded:
//
//   PointLoad/N           readDxfFile of N KVPOINTENTITY records (each read through its class)
//   PointLoadSave/N       the same, then writeDxfFile (each filed out again into its record)
//   ExtendedLoad/N        readDxfFile of N KVEXTENDEDENTITY records of 20 points
//   ExtendedLoadSave/N    the same, then writeDxfFile
//   ToolkitLoad/...       the DWG toolkit's plain load of the same files, for scale
//   RecordPoints/N        N worldDraw calls of point entities of the five kinds (a pool of 10^4
//                         entities drawn in turn) into one recording draw, which keeps every primitive
//
// Each reports the time per entity, which must stay flat as N grows; the loads and the recording also
// report the bytes held per entity. Files go to the temporary folder (TMPDIR). Run each benchmark in
// its own process (bench/separate.sh).
#include "dwgobj/dwgobj.h"

#include "kvextendedentity.h"
#include "kvpointentity.h"

#include "benchfolder.h"
#include "dwgobjbench.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string& Folder() {
    return BenchFolder("bench_dwgobj_entities");
}

KvPointEntityPtr Point(int64_t i) {
    KvPointEntityPtr p = KvPointEntity::createObject();
    p->setPosition(OdGePoint3d(static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0));
    p->setType(static_cast<KvadPointType>(i % 5));
    p->setSize(0.5 + static_cast<double>(i % 7) / 10);
    p->setColorIndex(static_cast<OdUInt16>(1 + i % 255));
    return p;
}

KvExtendedEntityPtr Extended(int64_t i) {
    KvExtendedEntityPtr e = KvExtendedEntity::createObject();
    e->setRMName(OdString(u"KVW30CURVE"));
    for (int k = 0; k < 20; ++k)
        e->appendPoint(OdGePoint3d(static_cast<double>(i) + k * 0.1, std::sin(k * 0.3), 0), static_cast<OdInt16>(k));
    OdGeMatrix3d m;
    m.setToTranslation(OdGeVector3d(0, static_cast<double>(i % 100), 0));
    e->setMatrix(m);
    return e;
}

// The file of n entities of the kind in model space, saved once.
const std::string& File(const char* kind, int64_t n) {
    static std::map<std::string, std::string> files;
    const std::string key = std::string(kind) + "_" + std::to_string(n);
    auto [it, fresh] = files.try_emplace(key);
    if (fresh) {
        StartDwgObj();
        it->second = Folder() + "/" + key + ".dxf";
        OdDbDatabasePtr db = OdDbDatabase::createDatabase();
        for (int64_t i = 0; i < n; ++i) {
            if (kind[0] == 'p') db->addOdDbObject(Point(i).get());
            else db->addOdDbObject(Extended(i).get());
        }
        if (db->writeDxfFile(OdString(it->second.c_str())) != eOk) std::abort();
    }
    return it->second;
}

// The bytes the C heap hands out, large blocks (mapped apart from the heap) included.
size_t HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void Report(benchmark::State& state, size_t held) {
    state.counters["entities/s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    if (held) state.counters["bytes/entity"] = static_cast<double>(held) / static_cast<double>(state.range(0));
}

void Load(benchmark::State& state, const char* kind, bool save) {
    const std::string& path = File(kind, state.range(0));
    const std::string out = Folder() + "/saved.dxf";
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapBytes();
        OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(path.c_str()));
        if (db.isNull() || db->numClassRecords() != static_cast<OdUInt32>(state.range(0))) {
            state.SkipWithError("load failed");
            break;
        }
        held = HeapBytes() - before;
        if (save && db->writeDxfFile(OdString(out.c_str())) != eOk) {
            state.SkipWithError("save failed");
            break;
        }
        state.PauseTiming();
        db = nullptr;
        state.ResumeTiming();
    }
    Report(state, save ? 0 : held);
}

void ToolkitLoad(benchmark::State& state, const char* kind) {
    const std::string& path = File(kind, state.range(0));
    TkAcceptAllVersions(1);
    for (auto _ : state) {
        TkDatabase* db = TkLoadFile(path.c_str(), 1, 0);
        if (!db) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        TkCloseDatabase(db);
        state.ResumeTiming();
    }
    Report(state, 0);
}

void PointLoad(benchmark::State& state) {
    Load(state, "points", false);
}
void PointLoadSave(benchmark::State& state) {
    Load(state, "points", true);
}
void ExtendedLoad(benchmark::State& state) {
    Load(state, "extended", false);
}
void ExtendedLoadSave(benchmark::State& state) {
    Load(state, "extended", true);
}
void ToolkitLoadPoints(benchmark::State& state) {
    ToolkitLoad(state, "points");
}
void ToolkitLoadExtended(benchmark::State& state) {
    ToolkitLoad(state, "extended");
}

void RecordPoints(benchmark::State& state) {
    StartDwgObj();
    std::vector<KvPointEntityPtr> pool;
    for (int64_t i = 0; i < 10000; ++i) pool.push_back(Point(i));
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapBytes();
        auto draw = std::make_unique<OdGiRecordingDraw>();
        for (int64_t i = 0; i < state.range(0); ++i) draw->draw(pool[static_cast<size_t>(i) % pool.size()].get());
        held = HeapBytes() - before;
        benchmark::DoNotOptimize(draw->size());
        state.PauseTiming();
        draw.reset();
        state.ResumeTiming();
    }
    Report(state, held);
}

BENCHMARK(PointLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PointLoadSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ToolkitLoadPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtendedLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtendedLoadSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ToolkitLoadExtended)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordPoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
