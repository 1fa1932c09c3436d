// The DGN options dialogs opened and cancelled through DGNSETUP with 10^4 host fonts registered: the
// import dialog lists them in its font editor and default-font list, the export dialog makes and sorts a
// grid row for each.
#include <benchmark/benchmark.h>
#include <gxwin.h>
#include <hostapp.h>

#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int DGNSETUP(AppStruct* app, int import);

namespace {

constexpr int kFonts = 10000;

struct Host {
    std::string dir;
    AppStruct* app;
    Host() {
        dir = (std::filesystem::temp_directory_path() / ("bench_dgndlg_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        HostSetHomeDir(dir);
        HostMeterSetQuiet(true);
        app = AppGetCurrentApp();
        // Names in no order, some differing only in case from a neighbour's.
        unsigned seed = 1;
        for (int i = 0; i < kFonts; ++i) {
            seed = seed * 1103515245u + 12345u;
            std::string name = "Font " + std::to_string((seed >> 8) % 1000000) + "-" + std::to_string(i);
            if (i % 7 == 0) name[0] = 'f';
            HostRegisterFont(app, name, HostFontMetrics{0.9, 0.2, 0.7, 0, 0});
        }
        gx::SetDialogResponder([](HWND dialog, const std::string&) { gx::ClickDlgItem(dialog, IDCANCEL); });
    }
    ~Host() {
        gx::SetDialogResponder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Host& TheHost() {
    static Host host;
    return host;
}

void BM_ImportDialogOpenCancel(benchmark::State& state) {
    Host& host = TheHost();
    for (auto _ : state)
        benchmark::DoNotOptimize(DGNSETUP(host.app, 1));
}
BENCHMARK(BM_ImportDialogOpenCancel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportDialogOpenCancel(benchmark::State& state) {
    Host& host = TheHost();
    for (auto _ : state)
        benchmark::DoNotOptimize(DGNSETUP(host.app, 0));
}
BENCHMARK(BM_ExportDialogOpenCancel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
