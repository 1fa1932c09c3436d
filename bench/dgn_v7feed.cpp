// V7 design files through the DGN library's V7 reader and the bridge, beside GDAL's reader, in
// elements per second (which must stay flat as N grows):
//
//   V7FeedToDxf/N  a V7 file of N elements (lines, line strings of 10 points, shapes of 5, arcs and
//                  cells of 4 lines, in equal parts) read by the V7 reader, model 0 converted by the
//                  bridge and the database saved as DXF
//   GdalReadsV7/N  the same file read with GDAL's OGR API, every feature and its geometry fetched
//                  (when GDAL's development files are there)
//   Ogr2ogrToDxf/N the same file converted to DXF by GDAL's ogr2ogr, the whole process (when
//                  ogr2ogr is there)
//
// All three in wall time, as ogr2ogr runs in a process of its own. At N = 10^6 the file is about
// 70 MB. V7FeedToDxf also counts the seconds of its steps (read_s, bridge_s, save_s, free_s) and the
// memory held once the file is read (read_MB: the element tree and the design).
#include "bridge/br2functions.h"
#include "import/toolkitio.h"
#include "dgnlib/v7feed.h"

#include "v7/dgnloader.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffseed.h"
#include "v7/isffsettings.h"
#include "v7/isffstream.h"

#include "dwgdb/dwgdb.h"

#if GX_BENCH_GDAL
#include <gdal.h>
#include <ogr_api.h>
#endif

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / "gx_bench_dgn_v7feed";
        std::filesystem::create_directories(dir);
        if (FILE* f = std::fopen((dir / "adinit.dat").c_str(), "wb")) {
            std::fputs("adinit\n", f);
            std::fclose(f);
        }
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        TkSetHooks(&hooks);
        int16_t error = 0;
        TkInitialize((dir / "adinit.dat").c_str(), &error);
        BR2Initialize(nullptr);
        return dir;
    }();
    return folder;
}

// The resident memory of the process in MB (0 where /proc does not say).
double ResidentMB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096 / 1e6;
}

// The file of `n` elements (written once per size).
std::string V7File(int64_t n) {
    const std::string path = (Folder() / ("elements_" + std::to_string(n) + ".dgn")).string();
    if (std::filesystem::exists(path)) return path;
    CIsffOutStream seedOut;
    seedOut.OpenMemory();
    WriteSeedDesignFile(seedOut, 0);
    std::vector<char> seed(seedOut.GetMemoryData(), seedOut.GetMemoryData() + seedOut.GetMemorySize());
    CIsffStream in;
    in.OpenBuffer(seed.data(), seed.size());
    CDgnLoader loader;
    loader.Load(in);
    CIsffOutStream out(path.c_str());
    out.Set3D(0);
    out.SetUorFactor(in.GetUorFactor());
    loader.WriteAll(out);
    int64_t written = 0;
    for (int64_t i = 0; written < n; ++i) {
        const double y = static_cast<double>(i % 10000);
        switch (i % 5) {
        case 0: {
            CIsffLine line;
            line.SetStartPoint(CVertex(0, y, 0));
            line.SetEndPoint(CVertex(10, y, 0));
            line.Write(out);
            ++written;
            break;
        }
        case 1:
        case 2: {
            const int count = i % 5 == 1 ? 10 : 5;
            CIsffShape shape(i % 5 == 1 ? 4 : 6, count);
            for (int k = 0; k < count; ++k)
                shape.SetVertex(k, CVertex(k, y + (k % 2), 0));
            if (count == 5) shape.SetVertex(4, shape.GetVertex(0));
            shape.Write(out);
            ++written;
            break;
        }
        case 3: {
            CIsffArc arc(16);
            arc.SetEllipse(CVertex(5, y, 0), 3, 2, 0.25);
            arc.m_sweepAngle.FromSignedRadians(1.5);
            arc.Write(out);
            ++written;
            break;
        }
        default: {
            CIsffCellInst cell;
            cell.SetName("C");
            cell.Write(out);
            for (int k = 0; k < 4; ++k) {
                CIsffLine line;
                line.SetComplex(1);
                line.SetStartPoint(CVertex(0, y, 0));
                line.SetEndPoint(CVertex(1 + k, y + 1, 0));
                line.Write(out);
            }
            CIsffCellEnd end;
            out.FinishElement();
            end.SetLength(static_cast<unsigned short>((out.GetPosition() - cell.GetLengthPosition()) / 2),
                          cell.GetLengthPosition());
            end.Write(out);
            written += 5;
            break;
        }
        }
    }
    out.WriteTermination();
    out.Flush();
    return path;
}

void V7FeedToDxf(benchmark::State& state) {
    const std::string path = V7File(state.range(0));
    const std::string dxf = (Folder() / "out.dxf").string();
    // Seconds of each step, for the counters: the V7 read, the bridge, the DXF save, the frees; and
    // the memory held once the file is read (the element tree and the design).
    double steps[4] = {};
    double residentAfterRead = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t = Clock::now();
        auto lap = [&](int step) {
            const auto now = Clock::now();
            steps[step] += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        std::shared_ptr<Dgn8::Design> design;
        if (Dgn8::ReadV7Design(path, design) != 0) {
            state.SkipWithError("the V7 reader refused the file");
            return;
        }
        lap(0);
        residentAfterRead = ResidentMB();
        TkDatabase* db = nullptr;
        if (BR2ConvertModel(design->Model(0), &db, nullptr) != 0) {
            state.SkipWithError("the conversion failed");
            if (db) BR2FreeDatabase(&db);
            return;
        }
        lap(1);
        if (!TkSaveFile(db, dxf.c_str(), 0, 7, 1, 12, 1, 1)) {
            state.SkipWithError("the save failed");
            BR2FreeDatabase(&db);
            return;
        }
        lap(2);
        BR2FreeDatabase(&db);
        design.reset();
        lap(3);
    }
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate);
    const char* names[] = {"read_s", "bridge_s", "save_s", "free_s"};
    for (int i = 0; i < 4; ++i)
        state.counters[names[i]] = benchmark::Counter(steps[i], benchmark::Counter::kAvgIterations);
    state.counters["read_MB"] = residentAfterRead;
    std::filesystem::remove(dxf);
}

#if GX_BENCH_GDAL
void GdalReadsV7(benchmark::State& state) {
    const std::string path = V7File(state.range(0));
    GDALAllRegister();
    int64_t features = 0;
    for (auto _ : state) {
        GDALDatasetH ds =
            GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!ds) {
            state.SkipWithError("GDAL cannot open the file");
            return;
        }
        features = 0;
        for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
            OGRLayerH layer = GDALDatasetGetLayer(ds, l);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                benchmark::DoNotOptimize(OGR_F_GetGeometryRef(f));
                OGR_F_Destroy(f);
                ++features;
            }
        }
        GDALClose(ds);
    }
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate);
    state.counters["features"] = static_cast<double>(features);
}
BENCHMARK(GdalReadsV7)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
#endif

void Ogr2ogrToDxf(benchmark::State& state) {
    const std::string path = V7File(state.range(0));
    const std::string dxf = (Folder() / "ogr2ogr.dxf").string();
    if (std::system("ogr2ogr --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("ogr2ogr is missing");
        return;
    }
    const std::string command = "ogr2ogr -f DXF '" + dxf + "' '" + path + "' > /dev/null 2>&1";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(dxf);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
    }
    state.counters["elements/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(dxf);
}
BENCHMARK(Ogr2ogrToDxf)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK(V7FeedToDxf)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
