// The gradient page's contour test, run on every move of a point: regular polygons of 10^2 to 10^4
// points about the origin (valid, so every pair of edges is tried). And the host's gradient fill of the
// brush editor's preview, 1600 x 1200 pixels, for each of the seven types at their defaults.
#include <benchmark/benchmark.h>

#include "brush/gradientpage.h"

#include <coredb.h>
#include <coredb/styles.h>
#include <windows.h>

#include <cmath>
#include <vector>

namespace {

std::vector<double> RegularPolygon(int n) {
    std::vector<double> xy;
    xy.reserve(2 * size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.141592653589793 * i / n;
        xy.push_back(10 * std::cos(a));
        xy.push_back(10 * std::sin(a));
    }
    return xy;
}

void BM_IsValidContour(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<double> xy = RegularPolygon(n);
    for (auto _ : state) {
        const bool valid = gradientpage::IsValidContour(xy.data(), n);
        if (!valid) state.SkipWithError("a regular polygon was refused");
        benchmark::DoNotOptimize(valid);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_IsValidContour)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_GradientFillPreview(benchmark::State& state) {
    const int type = int(state.range(0));
    const int size = gdpInitDefaultGradientBrush(type, nullptr);
    void* block = DBAPINewEx(size_t(size));
    gdpInitDefaultGradientBrush(type, block);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, 1600, 1200);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, picture);
    const POINT box[4] = {{0, 0}, {1600, 0}, {1600, 1200}, {0, 1200}};
    const INT rings[1] = {4};
    if (!gdpFillGradientBrush(dc, block, size, box, rings, 1, nullptr)) state.SkipWithError("the host filled nothing");
    for (auto _ : state)
        benchmark::DoNotOptimize(gdpFillGradientBrush(dc, block, size, box, rings, 1, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * 1600 * 1200);
    state.SetLabel(type == 0   ? "linear"
                   : type == 1 ? "radial"
                   : type == 2 ? "angle"
                   : type == 3 ? "reflected"
                   : type == 4 ? "diamond"
                   : type == 5 ? "custom"
                               : "custom curved");
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    DBAPIDisposeEx(block);
}
BENCHMARK(BM_GradientFillPreview)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
