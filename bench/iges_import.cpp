// IGESREAD into the host stand-in: files of 10^3 to 10^5 entities (lines, arcs, B-spline curves,
// copious data and composite curves on named views, subfigure definitions with instances), and of
// 10^3 to 10^4 notes with a linear dimension per ten notes, read and converted; the time per entity
// must stay flat (hashed view layers and block names).
// Files of 10^2 to 10^3 trimmed B-spline surfaces go through the host's 3D modeller, one temporary
// file per surface: the time per surface must stay flat too. Beside them, the temporary files alone
// (each surface written into its own file, which the modeller reads), whose time over the import's
// is their share.
#include "igesbench.h"
#include "igesimp.h"
#include "translatorbench.h"

#include "igeslib/igeslib.h"

#include <hostapp.h>
#include <modeler3d.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using namespace IgesLib;
using translatorbench::Folder;

namespace {

void NameView(CIgesEntity* view, int n) {
    auto* p = static_cast<CIgesProperty*>(view->AddProperty(406));
    p->SetForm(15);
    char name[32];
    std::snprintf(name, sizeof name, "Layer %d", n);
    p->SetString(0, name, static_cast<int>(std::strlen(name)));
}

// A file of about `count` entities: one in 100 a view, one in 50 a subfigure with two instances.
std::string CurveFile(int count) {
    const std::string path = Folder() + "/curves_" + std::to_string(count) + ".igs";
    if (std::filesystem::exists(path)) return path;
    CIgesDB* db = CIgesDB::Create();
    int view = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0) {
            CIgesEntity* v = db->AddEntity(410);
            NameView(v, i / 100);
            view = db->RegisterView(v);
            continue;
        }
        CIgesEntity* e = nullptr;
        switch (i % 5) {
        case 0: {
            auto* l = static_cast<CIgesLine*>(db->AddEntity(110));
            l->SetStart({double(i), 0, 0});
            l->SetEnd({double(i), 1, 0});
            e = l;
            break;
        }
        case 1: {
            auto* a = static_cast<CIgesCircularArc*>(db->AddEntity(100));
            a->SetCenter({double(i), 0});
            a->SetStart({i + 1.0, 0});
            a->SetEnd({double(i), 1});
            e = a;
            break;
        }
        case 2: {
            auto* c = static_cast<CIgesRationalBSplineCurve*>(db->AddEntity(126));
            c->SetUpperIndex(7);
            c->SetDegree(3);
            for (int k = 0; k < c->GetKnotCount(); ++k)
                c->SetKnot(k, k < 4 ? 0.0 : k > 7 ? 5.0 : k - 3.0);
            for (int k = 0; k < 8; ++k) {
                c->SetWeight(k, 1.0);
                c->SetControlPoint(k, {double(i), double(k), std::sin(k)});
            }
            c->SetEndParameter(5);
            e = c;
            break;
        }
        case 3: {
            auto* d = static_cast<CIgesCopiousData*>(db->AddEntity(106));
            d->SetForm(12);
            for (int k = 0; k < 10; ++k)
                d->AddPoint(CIgesTriple(i, k, 0));
            e = d;
            break;
        }
        default:
            if (i % 50 == 4) {
                auto* def = static_cast<CIgesSubfigureDefinition*>(db->AddEntity(308));
                def->SetName("PART");
                static_cast<CIgesLine*>(def->AddMember(110))->SetEnd({1, 1, 0});
                for (int k = 0; k < 2; ++k) {
                    auto* inst = static_cast<CIgesSingularSubfigureInstance*>(db->AddEntity(408));
                    inst->SetDefinition(def);
                    inst->SetTranslation({double(i), double(k), 0});
                }
                continue;
            }
            auto* comp = static_cast<CIgesCompositeCurve*>(db->AddEntity(102));
            for (int k = 0; k < 3; ++k)
                static_cast<CIgesLine*>(comp->AddCurve(110))->SetEnd({double(i), double(k), 0});
            e = comp;
        }
        e->SetView(view);
    }
    if (db->Write(path.c_str()) != 0) std::abort();
    db->Destroy();
    return path;
}

// `count` notes of two strings and count / 10 linear dimensions with their notes, leaders and
// witness lines.
std::string AnnotationFile(int count) {
    const std::string path = Folder() + "/annotation_" + std::to_string(count) + ".igs";
    if (std::filesystem::exists(path)) return path;
    CIgesDB* db = CIgesDB::Create();
    CIgesString s;
    s.SetText("%%c25 note");
    s.dBoxWidth = 5;
    s.dBoxHeight = 1;
    for (int i = 0; i < count; ++i) {
        auto* note = static_cast<CIgesGeneralNote*>(db->AddEntity(212));
        s.start = {double(i), 0, 0};
        note->AddString(s);
        note->AddString(s);
        if (i % 10 != 0) continue;
        auto* dim = static_cast<CIgesLinearDimension*>(db->AddEntity(216));
        dim->CreateNote()->AddString(s);
        for (int k = 0; k < 2; ++k) {
            CIgesLeaderArrow* leader = dim->CreateLeader(k);
            leader->SetArrowHeight(1);
            leader->SetArrowWidth(0.5);
            leader->SetHead({double(i + k), 1});
            leader->AddSegmentPoint({i + 0.5, 1});
            CIgesCopiousData* witness = dim->CreateWitnessLine(k);
            witness->AddPoint(CIgesPair(i + k, 0));
            witness->AddPoint(CIgesPair(i + k, 2));
        }
    }
    if (db->Write(path.c_str()) != 0) std::abort();
    db->Destroy();
    return path;
}

void RunRead(benchmark::State& state, const std::string& path, int count) {
    AppStruct* app = AppGetCurrentApp();
    for (auto _ : state) {
        DrawingStruct* drawing = HostDrawingNew(app);
        if (IGESREAD(path.c_str(), 0, 0, drawing, app, nullptr, 0) != 1) state.SkipWithError("IGESREAD failed");
        state.PauseTiming();
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["time_per_entity"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IgesRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RunRead(state, CurveFile(count), count);
}
BENCHMARK(BM_IgesRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Per note (the dimensions ride along, one per ten notes).
void BM_IgesReadAnnotation(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RunRead(state, AnnotationFile(count), count);
}
BENCHMARK(BM_IgesReadAnnotation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string TrimmedFile(int count) {
    return igesbench::IgesFileOnce("trimmed_" + std::to_string(count) + ".igs",
                                   [count](CIgesDB* db) { igesbench::FillTrimmed(db, count); });
}

// Skips the benchmark when the host's modeller reads no IGES.
bool HasModellerReader(benchmark::State& state) {
    IHost3DModeler* modeler = AppGet3DModeler(AppGetCurrentApp());
    IHostIgesTranslator* reader = modeler ? modeler->GetIgesTranslator() : nullptr;
    if (!reader) {
        state.SkipWithError("the host's 3D modeller reads no IGES");
        return false;
    }
    reader->Release(1);
    return true;
}

// Per surface.
void BM_IgesReadModeller(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (HasModellerReader(state)) RunRead(state, TrimmedFile(count), count);
}
// (Long enough for several imports of the larger file: its first one also grows the heap.)
BENCHMARK(BM_IgesReadModeller)->Arg(100)->Arg(1000)->MinTime(8)->Unit(benchmark::kMillisecond);

// The temporary files of the same import alone: each surface written into a file of its own (with
// the file's Global section), which the modeller's reader reads, then deleted.
void BM_IgesModellerFiles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (!HasModellerReader(state)) return;
    CIgesDB* source = CIgesDB::Create();
    if (source->Read(TrimmedFile(count).c_str()) != 0) std::abort();
    IHost3DModeler* modeler = AppGet3DModeler(AppGetCurrentApp());
    const std::string path = Folder() + "/one.igs";
    using Clock = std::chrono::steady_clock;
    Clock::duration writing{}, reading{};
    for (auto _ : state) {
        for (int i = 0; i < source->GetEntityCount(); ++i) {
            const Clock::time_point t0 = Clock::now();
            CIgesDB* one = CIgesDB::Create();
            *one->GetGlobal() = *source->GetGlobal();
            CIgesEntity* e = source->GetEntity(i);
            one->AttachEntity(e);
            if (one->Write(path.c_str()) != 0) std::abort();
            one->DetachEntity(e);
            one->Destroy();
            const Clock::time_point t1 = Clock::now();
            IHostIgesTranslator* reader = modeler->GetIgesTranslator();
            reader->Read(path.c_str());
            reader->Release(1);
            std::remove(path.c_str());
            writing += t1 - t0;
            reading += Clock::now() - t1;
        }
    }
    source->Destroy();
    const double surfaces = static_cast<double>(state.iterations()) * count;
    state.counters["time_per_surface"] =
        benchmark::Counter(surfaces, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["write_per_surface_us"] = std::chrono::duration<double, std::micro>(writing).count() / surfaces;
    state.counters["read_per_surface_us"] = std::chrono::duration<double, std::micro>(reading).count() / surfaces;
}
BENCHMARK(BM_IgesModellerFiles)->Arg(100)->Arg(1000)->MinTime(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return translatorbench::RunInHome(argc, argv);
}
