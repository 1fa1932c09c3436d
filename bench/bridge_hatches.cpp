// The DGN bridge's rasters and cell patterns:
//
//   EncodePng/N       BR2PngImage::EncodePng of an N x N palette raster (one encode into a growing
//                     buffer), beside
//   DirectLibpng/N    one direct libpng encode of the same rows with the same settings, in the same
//                     process: the bridge's encode should cost the same
//   WriteBmp/N        the same raster as an 8-bit BMP (rows padded to 4 bytes)
//   PatternCells/N    BR2ConvertModel of N/8 shapes whose area pattern is a shared cell of 8
//                     segments of slopes whose repeats converge slowly (the search's steps per
//                     segment are bounded): N segments
//
// Rasters in pixel bytes per second; patterns in segments per second, which must stay flat.
#include "dgnbench.h"

#include "bridge/br2functions.h"
#include "bridge/br2main.h"
#include "bridge/br2pngimage.h"
#include "bridge/br2rasterheader.h"
#include "bridge/br2tuner.h"
#include "import/toolkitio.h"

#include <dgnlib/builder.h>

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An N x N raster of palette indexes in bands, and its design (kept alive by the caller).
struct Raster {
    std::shared_ptr<Dgn8::Design> design;
    Dgn8::Ref<Dgn8::IDPRasterHeader2> raster;
    std::vector<uint8_t> pixels;
    uint8_t palette[256 * 3];

    explicit Raster(uint16_t n) {
        Dgn8::RasterValues values;
        values.width = values.height = n;
        values.format = 4;
        values.pixels.resize(static_cast<size_t>(n) * n);
        for (size_t i = 0; i < values.pixels.size(); ++i)
            values.pixels[i] = static_cast<uint8_t>((i / 7 + i / n) % 16);
        pixels = values.pixels;
        Dgn8::DesignBuilder b;
        b.RasterHeader(values);
        design = b.Build();
        Dgn8::IDPElement* raw = nullptr;
        design->Model(0)->GetElementById(1, &raw);
        Dgn8::Ref<Dgn8::IDPElement> element(raw);
        raster = Dgn8::Ref<Dgn8::IDPRasterHeader2>(Dgn8::Query<Dgn8::IDPRasterHeader2>(element.Get()));
        for (int i = 0; i < 256 * 3; ++i) palette[i] = static_cast<uint8_t>(i * 7);
    }
};

void EncodePng(benchmark::State& state) {
    Raster r(static_cast<uint16_t>(state.range(0)));
    std::vector<uint8_t> png;
    for (auto _ : state) {
        if (BR2PngImage::EncodePng(r.raster.Get(), r.palette, png) != 0) {
            state.SkipWithError("the encode failed");
            break;
        }
        benchmark::DoNotOptimize(png.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(r.pixels.size()));
    state.counters["png_bytes"] = static_cast<double>(png.size());
}

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}

void DirectLibpng(benchmark::State& state) {
    Raster r(static_cast<uint16_t>(state.range(0)));
    const auto n = static_cast<uint32_t>(state.range(0));
    std::vector<png_bytep> rows(n);
    for (uint32_t y = 0; y < n; ++y) rows[y] = r.pixels.data() + static_cast<size_t>(y) * n;
    png_color colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = {r.palette[3 * i], r.palette[3 * i + 1], r.palette[3 * i + 2]};
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_IHDR(png, info, n, n, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, colors, 256);
        png_set_rows(png, info, rows.data());
        png_set_write_fn(png, &out, &Append, &NoFlush);
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(r.pixels.size()));
    state.counters["png_bytes"] = static_cast<double>(out.size());
}

void WriteBmp(benchmark::State& state) {
    Raster r(static_cast<uint16_t>(state.range(0)));
    std::vector<uint8_t> bmp;
    for (auto _ : state) {
        if (BR2RasterHeader::WriteBmp(r.raster.Get(), r.palette, bmp) != 0) {
            state.SkipWithError("the BMP failed");
            break;
        }
        benchmark::DoNotOptimize(bmp.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(r.pixels.size()));
}

void PatternCells(benchmark::State& state) {
    if (!dgnbench::StartBridgeToolkit("bench_bridge_hatches")) {
        state.SkipWithError("the toolkit did not start");
        return;
    }
    const int64_t n = state.range(0);
    constexpr int kSegments = 8; // a cell's: its lines stay within a HATCH's count
    Dgn8::DesignBuilder b;
    b.Flat();
    std::vector<Dgn8::Point3D> points;
    // Slopes of irrational ratios to the tile: repeats that converge slowly, bounded by the search.
    double x = 0, y = 0;
    for (int i = 0; i <= kSegments; ++i) {
        points.push_back({x, y, 0});
        x = std::fmod(x + std::sqrt(2.0) * 0.37, 10.0);
        y = std::fmod(y + std::sqrt(3.0) * 0.29, 7.0);
    }
    b.BeginSharedCellDefinition("TILE").Vertices(4, points).End().Range({{0, 0, 0}, {10, 7, 0}});
    Dgn8::HatchValues hatch;
    hatch.flags = Dgn8::IDPHatch::kCellPattern;
    hatch.hasCellName = true;
    hatch.cellName = "TILE";
    for (int64_t i = 0; i < n / kSegments; ++i) {
        const double at = static_cast<double>(i) * 200;
        b.Shape({{at, 0, 0}, {at + 100, 0, 0}, {at + 100, 100, 0}, {at, 0, 0}}).Hatch(hatch);
    }
    std::shared_ptr<Dgn8::Design> design = b.Build();
    int64_t lines = 0;
    for (auto _ : state) {
        TkDatabase* db = nullptr;
        if (BR2ConvertModel(design->Model(0), &db, nullptr) != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        state.PauseTiming();
        TkHandle model{};
        TkSpaceBlockHandle(db, &model, 1);
        TkBlockRecord record{};
        TkGetBlockRecord(db, model, &record);
        TkEntityHeader header{};
        auto body = std::make_unique<TkEntityBody>();
        lines = 0;
        TkRewindEntities(db, record.entities);
        while (TkNextEntity(db, record.entities, &header, body.get()))
            if (header.kind == TK_HATCH) lines += body->hatch.lineCount;
        BR2FreeDatabase(&db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["lines_per_segment"] = static_cast<double>(lines) / static_cast<double>(n);
}

} // namespace

BENCHMARK(EncodePng)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectLibpng)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteBmp)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(PatternCells)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
