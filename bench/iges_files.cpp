// Reading and writing IGES files: the library's reader beside Open CASCADE's loader (no transfer) on
// a generated file of about 100 MB and on Open CASCADE's own sample files when installed, and the
// library's writer. After the runs, the ratio of the two readers' speeds for each file.
#include "igeslib/igeslib.h"

#include <benchmark/benchmark.h>

#ifdef GX_BENCH_OCCT
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Interface_InterfaceModel.hxx>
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
        s->SetUpperIndex(99);
        s->SetDegree(3);
        for (int i = 0; i < s->GetKnotCount(); ++i)
            s->SetKnot(i, i < 4 ? 0.0 : i > 99 ? 97.0 : i - 3.0);
        for (int i = 0; i < 100; ++i) {
            s->SetWeight(i, 1.0 + (i % 3) * 0.125);
            s->SetControlPoint(i, {i * 0.5, std::sin(i * 0.1) * c, c * 0.01});
        }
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
            auto* l = static_cast<CIgesLine*>(comp->AddCurve(110));
            l->SetStart({double(i), c * 0.1, 0});
            l->SetEnd({i + 1.0, c * 0.1, 0});
        }
    }
}

struct File {
    std::string name;
    std::string path;
};

std::vector<File>& Files() {
    static std::vector<File> files;
    return files;
}

const std::string& LargePath() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "gx-bench-iges-large.igs").string();
        CIgesDB* db = CIgesDB::Create();
        FillLarge(db);
        if (db->Write(p.c_str()) != 0) std::fprintf(stderr, "cannot write %s\n", p.c_str());
        db->Destroy();
        return p;
    }();
    return path;
}

void ReadOurs(benchmark::State& state, std::string path) {
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        CIgesDB* db = CIgesDB::Create();
        if (db->Read(path.c_str()) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(db->GetEntityCount());
        state.PauseTiming();
        db->Destroy();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

#ifdef GX_BENCH_OCCT
void ReadOcct(benchmark::State& state, std::string path) {
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    for (auto _ : state) {
        IGESControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(reader.Model().IsNull());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
#endif

void WriteOurs(benchmark::State& state, std::string path) {
    CIgesDB* db = CIgesDB::Create();
    db->Read(path.c_str());
    const std::string out = path + ".written";
    for (auto _ : state) {
        if (db->Write(out.c_str()) != 0) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(out)));
    std::filesystem::remove(out);
    db->Destroy();
}

// Remembers each run's bytes per second, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) speeds[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> speeds;
};

} // namespace

int main(int argc, char** argv) {
    Files().push_back({"large", LargePath()});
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
        auto ours = reporter.speeds.find("Read/ours/" + f.name + "/min_time:2.000/real_time");
        auto occt = reporter.speeds.find("Read/occt/" + f.name + "/min_time:2.000/real_time");
        if (ours != reporter.speeds.end() && occt != reporter.speeds.end() && occt->second > 0)
            std::printf("%s: %.1f MB/s ours, %.1f MB/s Open CASCADE, ratio %.2f\n", f.name.c_str(),
                        ours->second / 1e6, occt->second / 1e6, ours->second / occt->second);
    }
    benchmark::Shutdown();
    std::filesystem::remove(LargePath());
    return 0;
}
