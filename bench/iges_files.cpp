// Reading and writing IGES files: the library's reader beside Open CASCADE's loader (no transfer) on
// generated files (about 100 MB of curves; 1,000 trimmed B-spline surfaces; a solid of 20,000 faces
// that Open CASCADE writes in B-rep mode) and on Open CASCADE's own sample files when installed, the
// library's writer, and the passes around a write per entity for solids of 1,000 to 20,000 faces.
// After the runs, the ratio of the two readers' speeds for each file.
#include "dbimpl.h"

#include "igesbench.h"
#include "igeslib/igeslib.h"

#include <benchmark/benchmark.h>

#ifdef GX_BENCH_OCCT
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_InterfaceModel.hxx>
#include <gp_Vec.hxx>
#endif

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace IgesLib;

namespace {

// 5,000 rational B-spline curves of 100 poles, 100,000 lines and 10,000 composite curves of ten
// lines each.
void FillLarge(CIgesDB* db) {
    for (int c = 0; c < 5000; ++c) {
        auto* s = static_cast<CIgesRationalBSplineCurve*>(db->AddEntity(126));
        // The upper index and degree come before the knot loop, which takes its length from
        // GetKnotCount. An upper index of 99 means 100 poles.
        s->SetUpperIndex(99);
        s->SetDegree(3);
        // An IGES 126 curve with upper index 99 and degree 3 has 104 knots: 0 to 3 are 0, 4 to 99
        // run from 1 to 96, and 100 to 103 are 97. The fourfold end knots clamp the curve to its
        // first and last poles.
        for (int i = 0; i < s->GetKnotCount(); ++i)
            s->SetKnot(i, i < 4 ? 0.0 : i > 99 ? 97.0 : i - 3.0);
        for (int i = 0; i < 100; ++i) {
            // The weights cycle through 1, 1.125 and 1.25; unequal weights keep the curve truly
            // rational.
            s->SetWeight(i, 1.0 + (i % 3) * 0.125);
            s->SetControlPoint(i, {i * 0.5, std::sin(i * 0.1) * c, c * 0.01});
        }
        // Equals the last knot, so the curve runs over its full knot range.
        s->SetEndParameter(97);
    }
    for (int i = 0; i < 100000; ++i) {
        auto* l = static_cast<CIgesLine*>(db->AddEntity(110));
        l->SetStart({i * 0.001, -i * 0.5, 1.25});
        l->SetEnd({i * 0.002 + 1, i * 0.25, -3.5});
    }
    for (int c = 0; c < 10000; ++c) {
        auto* comp = static_cast<CIgesCompositeCurve*>(db->AddEntity(102));
        for (int i = 0; i < 10; ++i) {
            // Line i runs from x = i to x = i + 1 at one height, so each line starts where the one
            // before it ended and the composite is a connected chain.
            auto* l = static_cast<CIgesLine*>(comp->AddCurve(110));
            l->SetStart({double(i), c * 0.1, 0});
            l->SetEnd({i + 1.0, c * 0.1, 0});
        }
    }
}

// 1,000 trimmed B-spline surfaces.
void FillTrimmed(CIgesDB* db) {
    igesbench::FillTrimmed(db, 1000);
}

// The name becomes the last part of the benchmark names and finds the speeds again for the ratios;
// the path is what the benchmarks open.
struct File {
    std::string name;
    std::string path;
};

std::vector<File>& Files() {
    static std::vector<File> files;
    return files;
}

// Runs before any timing. The name must contain "gx-bench-iges-", the mark by which main knows the
// files to delete. A failed write is only reported on stderr, and the path is returned all the
// same.
std::string Generated(const char* name, void (*fill)(CIgesDB*)) {
    std::string p = (std::filesystem::temp_directory_path() / name).string();
    CIgesDB* db = CIgesDB::Create();
    fill(db);
    if (db->Write(p.c_str()) != 0) std::fprintf(stderr, "cannot write %s\n", p.c_str());
    db->Destroy();
    return p;
}

#ifdef GX_BENCH_OCCT
// A solid of `faces` faces written by Open CASCADE in B-rep mode: a prism over a polygon.
std::string OcctPrism(int faces) {
    std::string p = (std::filesystem::temp_directory_path() / ("gx-bench-iges-prism-" + std::to_string(faces) + ".igs"))
                        .string();
    BRepBuilderAPI_MakePolygon polygon;
    // A prism has one face per polygon side and two caps, so 20,000 faces need a polygon of 19,998
    // sides.
    const int sides = faces - 2;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * 3.141592653589793 * i / sides;
        polygon.Add(gp_Pnt(100 * std::cos(a), 100 * std::sin(a), 0));
    }
    // Adds the edge from the last corner back to the first, which the loop does not repeat.
    polygon.Close();
    BRepBuilderAPI_MakeFace face(polygon.Wire());
    BRepPrimAPI_MakePrism prism(face.Face(), gp_Vec(0, 0, 50));
    igesbench::PrepareOcctIges();
    IGESControl_Writer writer("MM", 1);
    writer.AddShape(prism.Shape());
    writer.ComputeModel();
    writer.Write(p.c_str());
    return p;
}
#endif

// PrepareForWrite and Consolidate (the passes a write runs around the writer), per entity of a
// database read from `path`.
void Passes(benchmark::State& state, std::string path) {
    CIgesDB* db = CIgesDB::Create();
    db->Read(path.c_str());
    CIgesDBImpl* impl = CIgesDBImpl::Of(db);
    // The census holds a count per key; their sum is the number of entities by which the rate is
    // divided.
    int64_t entities = 0;
    for (const auto& [key, count] : impl->m_census)
        entities += count;
    // Every round works on the same database, read once outside the timing; RestoreKeys closes
    // each round and is timed with the two passes.
    for (auto _ : state) {
        impl->PrepareForWrite();
        impl->Consolidate();
        impl->RestoreKeys();
    }
    state.SetItemsProcessed(state.iterations() * entities);
    state.counters["entities"] = static_cast<double>(entities);
    db->Destroy();
}

void ReadOurs(benchmark::State& state, std::string path) {
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        CIgesDB* db = CIgesDB::Create();
        if (db->Read(path.c_str()) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(db->GetEntityCount());
        // Only the read is measured: freeing the database falls outside the timing.
        state.PauseTiming();
        db->Destroy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

#ifdef GX_BENCH_OCCT
void ReadOcct(benchmark::State& state, std::string path) {
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    igesbench::PrepareOcctIges();
    for (auto _ : state) {
        IGESControl_Reader reader;
        // ReadFile only loads the file into the reader's model; without a TransferRoots call no
        // shapes are built.
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(reader.Model().IsNull());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
#endif

void WriteOurs(benchmark::State& state, std::string path) {
    CIgesDB* db = CIgesDB::Create();
    db->Read(path.c_str());
    // The output has a name of its own, so the input stays as it was for the other benchmarks that
    // read it.
    const std::string out = path + ".written";
    for (auto _ : state) {
        if (db->Write(out.c_str()) != 0) state.SkipWithError("write failed");
    }
    // The size is taken from the written file, which exists only after the loop and need not match
    // the input's size.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(out)));
    std::filesystem::remove(out);
    db->Destroy();
}

// Remembers each run's bytes per second, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The counter "bytes_per_second" comes from SetBytesProcessed, so Passes, which sets only
    // items, leaves no entry. The base class still has to be called, as it prints the table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) speeds[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by the full benchmark name, with the suffixes the library adds for its settings.
    std::map<std::string, double> speeds;
};

} // namespace

int main(int argc, char** argv) {
    // The files the benchmark writes, removed at the end.
    std::vector<std::string> made;
    Files().push_back({"large", Generated("gx-bench-iges-large.igs", FillLarge)});
    Files().push_back({"trimmed", Generated("gx-bench-iges-trimmed.igs", FillTrimmed)});
#ifdef GX_BENCH_OCCT
    Files().push_back({"brep20000", OcctPrism(20000)});
    for (int faces : {1000, 5000, 20000}) {
        // The prism of 20,000 faces is taken from the end of the list, so nothing may be pushed
        // between it and this loop. The smaller prisms are not in the list and are noted for
        // removal here.
        const std::string path = faces == 20000 ? Files().back().path : OcctPrism(faces);
        if (faces != 20000) made.push_back(path);
        benchmark::RegisterBenchmark(("Passes/faces:" + std::to_string(faces)).c_str(), Passes, path)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
    }
#endif
    for (const char* name : {"hammer.iges", "bearing.iges"}) {
        const std::string p = std::string("/usr/share/opencascade/data/iges/") + name;
        if (std::filesystem::exists(p)) Files().push_back({name, p});
    }
    for (const File& f : Files()) {
        benchmark::RegisterBenchmark(("Read/ours/" + f.name).c_str(), ReadOurs, f.path)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
#ifdef GX_BENCH_OCCT
        benchmark::RegisterBenchmark(("Read/occt/" + f.name).c_str(), ReadOcct, f.path)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
#endif
        benchmark::RegisterBenchmark(("Write/ours/" + f.name).c_str(), WriteOurs, f.path)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const File& f : Files()) {
        // The suffix spells out MinTime(2) and UseRealTime from the registration above; if either
        // changes, this text must follow, or the lookup finds nothing and no ratio is printed.
        auto ours = reporter.speeds.find("Read/ours/" + f.name + "/min_time:2.000/real_time");
        auto occt = reporter.speeds.find("Read/occt/" + f.name + "/min_time:2.000/real_time");
        // A benchmark left out by a filter, or a build without Open CASCADE, gives no entry, and
        // the file is passed over. Speeds of 200 and 50 MB/s print a ratio of 4.00.
        if (ours != reporter.speeds.end() && occt != reporter.speeds.end() && occt->second > 0)
            std::printf("%s: %.1f MB/s ours, %.1f MB/s Open CASCADE, ratio %.2f\n", f.name.c_str(),
                        ours->second / 1e6, occt->second / 1e6, ours->second / occt->second);
    }
    benchmark::Shutdown();
    // Picks the generated files by the mark in their path; the installed samples lack it and are
    // kept.
    for (const File& f : Files())
        if (f.path.find("gx-bench-iges-") != std::string::npos) made.push_back(f.path);
    for (const std::string& path : made)
        std::filesystem::remove(path);
    return 0;
}
