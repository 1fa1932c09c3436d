// OBJ through the translator and the host stand-in, beside assimp's importer and tinyobjloader:
//
//   Import/N          OBJREAD of a file of N quad faces into a new drawing (host graphics built)
//   AssimpImport/N    assimp's Importer::ReadFile of the same file, no post-processing
//   ObjLibRead/N      the OBJ library's reading alone (CObjDB::Read)
//   TinyObjLoader/N   tinyobjloader's LoadObj of the same file, without triangulation
//   Export/N          OBJWRITE of a drawing of one surface of N quad faces
//
// N runs from 10^4 to 10^6. Each reports faces per second; the time per face must stay flat as N grows
// (vertices are merged through a hash, long statements broken in one pass).
#include "objlib.h"
#include "translatorbench.h"

#ifdef GX_BENCH_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int OBJREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
extern "C" int OBJWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);

namespace {

using namespace translatorbench;

// The test file of n quads over a bumpy grid (vertices shared between faces, coordinates with many
// digits), made once.
const std::string& File(int64_t n) {
    return MadeOnce(std::to_string(n) + ".obj", [n](FILE* f) {
        const int64_t side = static_cast<int64_t>(std::llround(std::sqrt(static_cast<double>(n))));
        std::fputs("# bench\ng sheet\n", f);
        for (int64_t j = 0; j <= side; ++j)
            for (int64_t i = 0; i <= side; ++i)
                std::fprintf(f, "v %.6f %.6f %.6f\n", i * 0.731, j * 0.593,
                             std::sin(i * 0.1) * std::cos(j * 0.07));
        for (int64_t k = 0; k < n; ++k) {
            const int64_t i = k % side, j = (k / side) % side;
            const int64_t a = j * (side + 1) + i + 1;
            std::fprintf(f, "f %lld %lld %lld %lld\n", static_cast<long long>(a), static_cast<long long>(a + 1),
                         static_cast<long long>(a + side + 2), static_cast<long long>(a + side + 1));
        }
    });
}

void Import(benchmark::State& state) {
    const std::string& path = File(state.range(0));
    ImportRuns(state, state.range(0), [&](DrawingStruct* drawing, AppStruct* app) {
        return OBJREAD(path.c_str(), 0, 0, drawing, app, nullptr, 0);
    });
}

void ObjLibRead(benchmark::State& state) {
    const int64_t n = state.range(0);
    const std::string& path = File(n);
    FaultCount faults;
    for (auto _ : state) {
        faults.Start();
        {
            ObjLib::CObjDB db;
            if (db.Read(path.c_str()) != 0) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(db.GetEntityCount());
        }
        faults.Stop();
    }
    state.SetItemsProcessed(state.iterations() * n);
    faults.Report(state, n);
}

#ifdef GX_BENCH_ASSIMP
void AssimpImport(benchmark::State& state) {
    AssimpRead(state, File(state.range(0)), state.range(0));
}
#endif

#ifdef GX_BENCH_TINYOBJLOADER
void TinyObjLoader(benchmark::State& state) {
    const int64_t n = state.range(0);
    const std::string& path = File(n);
    FaultCount faults;
    for (auto _ : state) {
        faults.Start();
        {
            tinyobj::attrib_t attrib;
            std::vector<tinyobj::shape_t> shapes;
            std::vector<tinyobj::material_t> materials;
            std::string warn, err;
            if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false))
                state.SkipWithError("tinyobjloader failed");
            benchmark::DoNotOptimize(shapes.data());
        }
        faults.Stop();
    }
    state.SetItemsProcessed(state.iterations() * n);
    faults.Report(state, n);
}
#endif

void Export(benchmark::State& state) {
    const int64_t n = state.range(0);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    OBJREAD(File(n).c_str(), 0, 0, drawing, app, nullptr, 0);
    const std::string out = Folder() + "/out.obj";
    ExportRuns(state, n, drawing, [&](GraphicStruct* root, DrawingStruct* d, AppStruct* a) {
        return OBJWRITE(out.c_str(), 0, root, d, a, 1);
    });
    HostDrawingClose(&drawing);
}

} // namespace

#define GX_OBJ_SIZES ->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(Import) GX_OBJ_SIZES;
#ifdef GX_BENCH_ASSIMP
BENCHMARK(AssimpImport) GX_OBJ_SIZES;
#endif
BENCHMARK(ObjLibRead) GX_OBJ_SIZES;
#ifdef GX_BENCH_TINYOBJLOADER
BENCHMARK(TinyObjLoader) GX_OBJ_SIZES;
#endif
BENCHMARK(Export) GX_OBJ_SIZES;
