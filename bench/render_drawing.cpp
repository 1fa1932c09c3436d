// A drawing of 10^5 polylines of 20 vertices, 10^4 texts and 10^3 inserts rendered band by band: at
// 4000 x 4000 pixels (the whole height in one band and in many: the time should not grow with the
// count) and at 20000 x 20000 pixels in 5, 17 and 63 bands, with and without what the bands keep from
// the first; the same polylines drawn straight onto a cairo image surface (one-pixel lines, no
// antialiasing) as the floor to compare with, and the rendered image written as PNG.
#include "dbutil/dbapiadd.h"

#include <coredb.h>
#include <coredb/blocks.h>
#include <coredb/geometry.h>
#include <coredb/text.h>
#include <gxpng.h>
#include <gxwin.h>
#include <hostapp.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPolylines = 100000;
constexpr int kVertices = 20;
constexpr int kTexts = 10000;
constexpr int kInserts = 1000;
constexpr int kPixels = 4000;
constexpr double kSize = 1000.0; // the drawing's side in drawing units

// The polylines' points: short random walks spread over the drawing, the same in every run.
const std::vector<double>& PolylinePoints() {
    static const std::vector<double> points = [] {
        std::vector<double> p;
        p.reserve(size_t{kPolylines} * kVertices * 2);
        uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) * (1.0 / 16777216.0);
        };
        for (int i = 0; i < kPolylines; ++i) {
            double x = next() * kSize, y = next() * kSize;
            for (int k = 0; k < kVertices; ++k) {
                p.push_back(x);
                p.push_back(y);
                x = std::min(kSize, std::max(0.0, x + (next() - 0.5) * 10));
                y = std::min(kSize, std::max(0.0, y + (next() - 0.5) * 10));
            }
        }
        return p;
    }();
    return points;
}

GraphicStruct* NewPolyline(const double* xy, int count, LONG colour) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    VertexStruct* v = VertexNewEx();
    for (int k = 0; k < count; ++k) {
        VertexSet(v, xy[2 * k], xy[2 * k + 1], 0);
        GraphicVertexAdd(g, v);
    }
    VertexDispose(&v);
    GraphicSetPenColor(g, colour);
    return g;
}

// The host and the drawing, made once per process. Corners at (0, 0) and (kSize, kSize) make the
// extents square whatever the walks reach.
DrawingStruct* TheDrawing() {
    static DrawingStruct* drawing = [] {
        static const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("gx_bench_render_" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove(home, ignored); // empty unless the host wrote its INI file
        });
        HostSetHomeDir(home.string());
        HostResetApplication();
        HostMeterSetQuiet(true);
        DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
        GraphicStruct* model = DrawingGetModelRoot(d);

        const std::vector<double>& points = PolylinePoints();
        for (int i = 0; i < kPolylines; ++i)
            GraphicAdd(model, NewPolyline(&points[size_t(i) * kVertices * 2], kVertices,
                                          static_cast<LONG>(RGB(i % 200, (i / 7) % 200, (i / 49) % 200))));
        const double corners[] = {0, 0, kSize, kSize};
        GraphicAdd(model, NewPolyline(corners, 2, static_cast<LONG>(RGB(0, 0, 0))));

        VertexStruct* at = VertexNewEx();
        for (int i = 0; i < kTexts; ++i) {
            GraphicStruct* text = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
            VertexSet(at, (i % 100) * (kSize / 100), (i / 100) * (kSize / 100), 0);
            TextSetVWHAEx(text, at, 0, 2.5, 0, "Text 0123", TEXT_JUST_LEFT | TEXT_JUST_BASELINE);
            TextUpdate(text);
            GraphicSetPenColor(text, static_cast<LONG>(RGB(0, 0, 160)));
            GraphicAdd(model, text);
        }

        // A block of a square, its diagonals and a circle's worth of segments, inserted 10^3 times.
        GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
        const double square[] = {0, 0, 8, 0, 8, 8, 0, 8, 0, 0};
        GraphicAdd(root, NewPolyline(square, 5, HOST_COLOR_BYBLOCK));
        const double diagonals[] = {0, 0, 8, 8};
        GraphicAdd(root, NewPolyline(diagonals, 2, HOST_COLOR_BYBLOCK));
        TableStruct* blocks = BlocksFromDrawing(d);
        const TableEntry block = BlocksAddBlock(blocks, "B", root);
        MatrixStruct* identity = MatrixNewEx();
        for (int i = 0; i < kInserts; ++i) {
            VertexSet(at, (i % 32) * (kSize / 32), (i / 32) * (kSize / 32), 0);
            MatrixStruct* placed = MatrixOffsetEx(identity, at);
            GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
            InsertSetData(insert, blocks, block, placed);
            GraphicSetPenColor(insert, static_cast<LONG>(RGB(0, 128, 0)));
            GraphicAdd(model, insert);
            MatrixDispose(&placed);
        }
        MatrixDispose(&identity);
        VertexDispose(&at);
        return d;
    }();
    return drawing;
}

// Renders every band of a side x side picture of the drawing with bands of `rows` rows; the count of
// bands, or -1 when one fails. `keep` false drops the fitted extents and the index before every band.
int RenderAllBands(DrawingStruct* drawing, int side, int64_t rows, bool keep) {
    RenderBandState band;
    band.app = DrawingGetApp(drawing);
    band.drawing = drawing;
    band.redrawFlags = 1;
    band.pixelLimit = int64_t{side} * rows;
    band.width = side;
    band.totalHeight = side;
    int bands = 0;
    while (band.percent < 100) {
        if (!keep && band.divisor != 0) {
            band.fitted = 0;
            band.index.reset();
        }
        if (!RenderDrawingBand(&band)) {
            bands = -1;
            break;
        }
        if (band.dib != nullptr) ++bands;
    }
    if (band.dib != nullptr) GlobalFree(band.dib);
    return bands;
}

// Every band of the 4000 x 4000 image under a pixel limit of `rows` rows.
void BM_RenderDrawingBand(benchmark::State& state) {
    DrawingStruct* drawing = TheDrawing();
    int bands = 0;
    for (auto _ : state)
        if ((bands = RenderAllBands(drawing, kPixels, state.range(0), true)) < 0) {
            state.SkipWithError("RenderDrawingBand failed");
            break;
        }
    state.counters["bands"] = bands;
    state.counters["polylines/s"] =
        benchmark::Counter(double(kPolylines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderDrawingBand)->Arg(kPixels)->Arg(1000)->Arg(250)->Arg(64)->Unit(benchmark::kMillisecond);

// The drawing at 20000 x 20000 pixels in 5, 17 or 63 bands (range 0). Range 1 = 1: the bands keep the
// fitted extents and the index of where the graphics lie from the first band, as a render does; 0:
// both are dropped before every band, so that each band measures the drawing again and walks all of
// it, as renders did before the bands kept them.
void BM_RenderBands(benchmark::State& state) {
    constexpr int kSide = 20000;
    DrawingStruct* drawing = TheDrawing();
    const int64_t wanted = state.range(0);
    // Bands of total / (n - 0.5) rows: the band planner's divisors run 1.5, 2.5, 3.5 ...
    const auto rows = static_cast<int64_t>(kSide / (double(wanted) - 0.5));
    int bands = 0;
    for (auto _ : state)
        if ((bands = RenderAllBands(drawing, kSide, rows, state.range(1) != 0)) < 0) {
            state.SkipWithError("RenderDrawingBand failed");
            break;
        }
    if (bands >= 0 && bands != wanted) state.SkipWithError("another count of bands");
    state.counters["bands"] = bands;
}
BENCHMARK(BM_RenderBands)
    ->ArgNames({"bands", "kept"})
    ->ArgsProduct({{5, 17, 63}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The polylines alone, drawn straight with cairo at the same scale, one pixel wide, no antialiasing.
void BM_CairoPolylines(benchmark::State& state) {
    const std::vector<double>& points = PolylinePoints();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPixels, kPixels);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    const double scale = kPixels / kSize;
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int i = 0; i < kPolylines; ++i) {
            const double* xy = &points[size_t(i) * kVertices * 2];
            cairo_set_source_rgb(cr, (i % 200) / 255.0, ((i / 7) % 200) / 255.0, ((i / 49) % 200) / 255.0);
            for (int k = 0; k < kVertices; ++k) {
                const double x = xy[2 * k] * scale + 0.5, y = kPixels - xy[2 * k + 1] * scale - 0.5;
                if (k == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["polylines/s"] =
        benchmark::Counter(double(kPolylines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CairoPolylines)->Unit(benchmark::kMillisecond);

// The rendered 4000 x 4000 image written as PNG; MB/s of pixels (3 bytes each) taken in.
void BM_PngWrite(benchmark::State& state) {
    HBITMAP bitmap = RenderViewToBitmap(TheDrawing(), 1, 0, 0, nullptr, kPixels, kPixels);
    DIBSECTION section{};
    if (bitmap == nullptr || !gx::FlushBitmap(bitmap, &section)) {
        state.SkipWithError("no image");
        return;
    }
    const auto* bits = static_cast<const BYTE*>(section.dsBm.bmBits);
    const ptrdiff_t stride = (ptrdiff_t{kPixels} * 3 + 3) & ~ptrdiff_t{3};
    const std::string path =
        (std::filesystem::temp_directory_path() / ("gx_bench_render_" + std::to_string(::getpid()) + ".png"))
            .string();
    uintmax_t fileSize = 0;
    for (auto _ : state) {
        gx::PngWriter writer;
        // Bottom-up rows: the top row is the last, handed over with a negative stride.
        if (!writer.Open(path, kPixels, kPixels) ||
            !writer.WriteRows(bits + stride * (kPixels - 1), -stride, kPixels) || !writer.Finish()) {
            state.SkipWithError(writer.Error().c_str());
            break;
        }
    }
    std::error_code ec;
    fileSize = std::filesystem::file_size(path, ec);
    std::filesystem::remove(path, ec);
    DeleteObject(bitmap);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * kPixels * 3);
    state.counters["file_MB"] = double(fileSize) / 1e6;
}
BENCHMARK(BM_PngWrite)->Unit(benchmark::kMillisecond);

} // namespace
