// 3DSOLIDs through the host's DWG translator into the host's 3D modeller, in faces per second, which
// must stay flat with the number of bodies:
//
//   OdreadSolids/N    ODREAD of a database of N 3DSOLIDs, each a prism of 98 sides (100 planar faces)
//                     in SAT text: the SAT kit's restore, the faces handed to the modeller, sewn into
//                     solids
//   OcctPrismFaces/N  Open CASCADE alone building the same N bodies from the same corner points: each
//                     face a polygon on its plane, the faces sewn and made a solid; the solids are kept
//                     until the N are made, as the drawing keeps ODREAD's
//   OdreadSolidsBeside/N  ODREAD of 10 such solids into a new drawing and into one that already holds
//                     N, in turn, so that both see the same load of the machine: the counters give the
//                     faces per second of each and their ratio, which is 1 when nothing costs more as
//                     the drawing grows (figures across the other benchmarks' N are as steady as the
//                     machine's load over their runs, which last minutes at 10^3 bodies); a fixed
//                     count of turns, so that the drawing of N is made once
#include "dwgtranslator.h"

#include "coredb.h"
#include "dwgdb/dwgdb.h"
#include "hostapp.h"
#include "modeler3d.h"
#include "sat/acis.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSides = 98; // and two caps: 100 faces

class TextOut final : public ACIS::AUXStreamOutImp {
public:
    size_t Write(const void*, size_t, size_t) override { return 0; }
    int Print(const char* format, ...) override {
        va_list args, copy;
        va_start(args, format);
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0) {
            const size_t at = text.size();
            text.resize(at + static_cast<size_t>(n) + 1);
            std::vsnprintf(text.data() + at, static_cast<size_t>(n) + 1, format, args);
            text.resize(at + static_cast<size_t>(n));
        }
        va_end(args);
        return n;
    }
    std::string text;
};

// The corners of the prism's lower (k = 0) and upper (k = 1) polygon, about (x, 0, 0).
ACIS::Vec3 Corner(double x, int i, int k) {
    const double a = 2 * std::numbers::pi * i / kSides;
    return {x + std::cos(a), std::sin(a), 2.0 * k};
}

// The SAT text of the prism about (x, 0, 0): planar faces with straight edges.
std::string PrismSat(double x) {
    ACIS::Container c;
    auto* body = c.Make<ACIS::Body>();
    auto* lump = c.Make<ACIS::Lump>();
    auto* shell = c.Make<ACIS::Shell>();
    body->AddLump(lump);
    lump->AddShell(shell);
    std::vector<ACIS::Vertex*> v[2];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kSides; ++i)
            v[k].push_back(c.Make<ACIS::Vertex>(c.Make<ACIS::Point>(Corner(x, i, k))));
    auto line = [&](ACIS::Vertex* a, ACIS::Vertex* b) {
        const ACIS::Vec3 p = a->point->position, q = b->point->position;
        return c.Make<ACIS::Edge>(c.Make<ACIS::Straight>(p, q - p), a, b, false);
    };
    std::vector<ACIS::Edge*> ring[2], rise;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kSides; ++i)
            ring[k].push_back(line(v[k][i], v[k][(i + 1) % kSides]));
    for (int i = 0; i < kSides; ++i)
        rise.push_back(line(v[0][i], v[1][i]));
    auto face = [&](const std::vector<std::pair<ACIS::Edge*, bool>>& edges, const ACIS::Vec3& root,
                    const ACIS::Vec3& normal) {
        ACIS::Coedge* first = nullptr;
        ACIS::Coedge* last = nullptr;
        for (const auto& [edge, reversed] : edges) {
            auto* co = c.Make<ACIS::Coedge>(edge, reversed);
            if (last)
                co->InsertAfter(last);
            else
                first = co;
            last = co;
        }
        shell->AddFace(c, c.Make<ACIS::Loop>(first), c.Make<ACIS::Plane>(root, normal));
    };
    std::vector<std::pair<ACIS::Edge*, bool>> bottom, top;
    for (int i = kSides - 1; i >= 0; --i)
        bottom.emplace_back(ring[0][i], true);
    for (int i = 0; i < kSides; ++i)
        top.emplace_back(ring[1][i], false);
    face(bottom, Corner(x, 0, 0), {0, 0, -1});
    face(top, Corner(x, 0, 1), {0, 0, 1});
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        const ACIS::Vec3 a = Corner(x, i, 0), b = Corner(x, j, 0);
        const ACIS::Vec3 normal = (b - a).Cross(ACIS::Vec3(0, 0, 1)).Unit();
        face({{ring[0][i], false}, {rise[j], false}, {ring[1][i], true}, {rise[i], true}}, a, normal);
    }
    TextOut out;
    c.Save(out, 700, false, false, false);
    return out.text;
}

void* Open(const char* path, const char* mode) { return std::fopen(path, mode); }
int Close(void* f) { return std::fclose(static_cast<FILE*>(f)); }
int Puts(const char* t, void* f) { return std::fputs(t, static_cast<FILE*>(f)); }
size_t Read(void* b, size_t s, size_t n, void* f) { return std::fread(b, s, n, static_cast<FILE*>(f)); }
int Seek(void* f, int64_t o, int w) { return fseeko(static_cast<FILE*>(f), o, w); }
int64_t Tell(void* f) { return ftello(static_cast<FILE*>(f)); }
size_t Write(const void* b, size_t s, size_t n, void* f) { return std::fwrite(b, s, n, static_cast<FILE*>(f)); }
void* Allocate(size_t n) { return std::malloc(n); }
int Free(void* p) { std::free(p); return 0; }
int FreeBuffer(void* p) { std::free(p); return 1; }
int Copy(void* d, const void* s, size_t n) { if (n) std::memcpy(d, s, n); return 1; }
int One() { return 1; }

// The toolkit, initialised once for the process.
bool Toolkit() {
    static const bool ready = [] {
        const auto dir = std::filesystem::temp_directory_path() / "gx_bench_odread_solids";
        std::filesystem::create_directories(dir);
        HostSetHomeDir(dir.string());
        TkHooks hooks{};
        hooks.file = {Open, Close, Puts, Read, Seek, Tell, Write};
        hooks.memory = {Allocate, Allocate, Free, FreeBuffer, Copy, Copy, One, One};
        TkSetHooks(&hooks);
        const std::string adinit = (dir / "adinit.dat").string();
        if (FILE* f = std::fopen(adinit.c_str(), "w")) std::fclose(f);
        int16_t error = 0;
        return TkInitialize(adinit.c_str(), &error) != 0;
    }();
    return ready;
}

// A database of n prisms as 3DSOLIDs, 3 units apart along x from x0.
TkDatabase* PrismDatabase(int64_t n, double x0) {
    TkDatabase* db = TkNewDatabase(nullptr, nullptr, 0, 7);
    TkHandle model{};
    TkSpaceBlockHandle(db, &model, 1);
    TkBlockRecord record{};
    TkGetBlockRecord(db, model, &record);
    for (int64_t i = 0; i < n; ++i) {
        TkEntityHeader h{};
        TkEntityBody b{};
        h.kind = TK_3DSOLID;
        TkEntityDefaults(db, &h, &b);
        const std::string sat = PrismSat(x0 + 3.0 * static_cast<double>(i));
        b.solid3d.data = TkNewDataBuffer(sat.size() + 64);
        TkDataWriter* w = TkOpenDataBuffer(b.solid3d.data);
        for (size_t at = 0; at < sat.size();) {
            size_t end = sat.find('\n', at);
            if (end == std::string::npos) end = sat.size();
            TkWriteTextItem(w, sat.substr(at, end - at).c_str());
            at = end + 1;
        }
        TkCloseDataBuffer(w);
        TkAddEntity(db, record.entities, &h, &b);
    }
    return db;
}

void OdreadSolids(benchmark::State& state) {
    if (!Toolkit()) {
        state.SkipWithError("no toolkit");
        return;
    }
    const int64_t n = state.range(0);
    TkDatabase* db = PrismDatabase(n, 0);
    HostSet3DModelerAvailable(true);
    AppStruct* app = AppGetCurrentApp();
    long solids = 0;
    for (auto _ : state) {
        DrawingStruct* drawing = HostDrawingNew(app);
        ODREAD("bench", db, drawing, app, 10);
        solids = GraphicCount(DrawingGetModelRoot(drawing));
        HostDrawingClose(&drawing);
    }
    TkCloseDatabase(db);
    if (solids != n) state.SkipWithError("not every body became a solid");
    state.SetItemsProcessed(state.iterations() * n * (kSides + 2));
    state.counters["faces"] = static_cast<double>(n * (kSides + 2));
}

void OdreadSolidsBeside(benchmark::State& state) {
    if (!Toolkit()) {
        state.SkipWithError("no toolkit");
        return;
    }
    constexpr int64_t kFew = 10;
    const int64_t n = state.range(0);
    TkDatabase* many = PrismDatabase(n, 0);
    TkDatabase* few = PrismDatabase(kFew, 3.0 * static_cast<double>(n));
    HostSet3DModelerAvailable(true);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* full = HostDrawingNew(app);
    ODREAD("bench", many, full, app, 10);
    const long held = GraphicCount(DrawingGetModelRoot(full));
    using Clock = std::chrono::steady_clock;
    Clock::duration alone{}, beside{};
    long read = 0;
    for (auto _ : state) {
        DrawingStruct* drawing = HostDrawingNew(app);
        const Clock::time_point t0 = Clock::now();
        ODREAD("bench", few, drawing, app, 10);
        const Clock::time_point t1 = Clock::now();
        read = GraphicCount(DrawingGetModelRoot(drawing));
        HostDrawingClose(&drawing);
        const Clock::time_point t2 = Clock::now();
        ODREAD("bench", few, full, app, 10);
        alone += t1 - t0;
        beside += Clock::now() - t2;
    }
    const long total = GraphicCount(DrawingGetModelRoot(full));
    HostDrawingClose(&full);
    TkCloseDatabase(few);
    TkCloseDatabase(many);
    if (held != n || read != kFew || total != held + kFew * static_cast<long>(state.iterations()))
        state.SkipWithError("not every body became a solid");
    const double faces = static_cast<double>(state.iterations() * kFew * (kSides + 2));
    const double a = std::chrono::duration<double>(alone).count(), b = std::chrono::duration<double>(beside).count();
    state.SetItemsProcessed(2 * state.iterations() * kFew * (kSides + 2));
    state.counters["alone_faces/s"] = a > 0 ? faces / a : 0;
    state.counters["beside_faces/s"] = b > 0 ? faces / b : 0;
    state.counters["beside/alone"] = a > 0 && b > 0 ? a / b : 0;
}

void OcctPrismFaces(benchmark::State& state) {
    const int64_t n = state.range(0);
    long solids = 0;
    std::vector<TopoDS_Shape> kept;
    for (auto _ : state) {
        solids = 0;
        kept.clear();
        for (int64_t b = 0; b < n; ++b) {
            const double x = 3.0 * static_cast<double>(b);
            BRepBuilderAPI_Sewing sewing(1e-6);
            for (int k = 0; k < 2; ++k) {
                BRepBuilderAPI_MakePolygon cap;
                for (int i = 0; i < kSides; ++i) {
                    const ACIS::Vec3 p = Corner(x, k ? i : kSides - 1 - i, k);
                    cap.Add(gp_Pnt(p.x, p.y, p.z));
                }
                cap.Close();
                sewing.Add(BRepBuilderAPI_MakeFace(cap.Wire(), Standard_True).Face());
            }
            for (int i = 0; i < kSides; ++i) {
                const int j = (i + 1) % kSides;
                BRepBuilderAPI_MakePolygon side;
                for (const ACIS::Vec3& p : {Corner(x, i, 0), Corner(x, j, 0), Corner(x, j, 1), Corner(x, i, 1)})
                    side.Add(gp_Pnt(p.x, p.y, p.z));
                side.Close();
                sewing.Add(BRepBuilderAPI_MakeFace(side.Wire(), Standard_True).Face());
            }
            sewing.Perform();
            const TopoDS_Shape sewn = sewing.SewedShape();
            if (sewn.ShapeType() == TopAbs_SHELL) {
                BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(sewn));
                if (solid.IsDone()) {
                    kept.push_back(solid.Solid());
                    ++solids;
                }
            }
        }
    }
    if (solids != n) state.SkipWithError("not every body became a solid");
    state.SetItemsProcessed(state.iterations() * n * (kSides + 2));
}

} // namespace

BENCHMARK(OdreadSolids)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OdreadSolidsBeside)->Arg(1000)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OcctPrismFaces)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
