// The console's line classification and its input hooks:
//
//   Classify/N    N mixed typed lines (commands, numbers, points with marks, expressions, variables,
//                 texts that mean nothing) classified with appClassifyInput against a drawing and the
//                 host's built-in commands: time per line, flat as N grows
//   Pump/H        10^6 posted messages taken from the queue and dispatched, H = 0 without hooks,
//                 H = 1 with the console's three hooks installed: time per message
#include "kvlapi_app.h"
#include "kvlapi_cmd.h"
#include "kvlhost.h"

#include <calculator.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <oleauto.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct ConsoleHost {
    ConsoleHost() {
        HostSetDbCallLog(false);
        app = AppNewEx(nullptr, 0, nullptr, 0, "ConsoleBench", 0, nullptr, &object);
        drawing = HostDrawingNew(app);
        AppRecSetActiveDrawing(app, drawing);
        HostAddBuiltInCommands(app);
        if (IHostApplication* host = kvlGetHostApplication()) {
            host->SetModeWord(0x1000);
            host->Release();
        }
    }
    IUnknown* object = nullptr;
    AppStruct* app = nullptr;
    DrawingStruct* drawing = nullptr;
};

ConsoleHost& Host() {
    static ConsoleHost host;
    return host;
}

std::vector<std::string> MixedLines(size_t n) {
    static const char* const kLines[] = {"View|Redraw", "1.5,2.5", "@5<30", "#10,20,30", "sqrt(2)*3",
                                         "nothing here", "len=4*2", "len", "Edit|Undo", "sin(30),1",
                                         "\"a,b\"", "1,2,3,4,5,6"};
    std::vector<std::string> lines;
    lines.reserve(n);
    for (size_t k = 0; k < n; ++k) lines.push_back(kLines[k % (sizeof kLines / sizeof kLines[0])]);
    return lines;
}

void Classify(benchmark::State& state) {
    Host();
    const std::vector<std::string> lines = MixedLines(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int codes = 0;
        for (const std::string& line : lines) {
            VARIANT payload;
            VariantInit(&payload);
            codes += appClassifyInput(nullptr, line.c_str(), &payload);
            VariantClear(&payload);
        }
        benchmark::DoNotOptimize(codes);
        CalcResetVariables();
        HostClearSlotCalls();
        HostTakeMainWindowLog();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Classify)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

LRESULT CALLBACK CountProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) ++*reinterpret_cast<long*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return DefWindowProcA(window, message, wParam, lParam);
}

void Pump(benchmark::State& state) {
    Host();
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountProc;
    wc.lpszClassName = "ConsolePumpBench";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "ConsolePumpBench", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
    long count = 0;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    if (state.range(0)) commandInstallHooks(0);
    constexpr int kMessages = 1000000;
    for (auto _ : state) {
        // Posted in batches so that the queue stays small, as a running program's does.
        for (int sent = 0; sent < kMessages; sent += 1000) {
            for (int k = 0; k < 1000; ++k) PostMessageA(window, WM_USER, 0, 0);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        }
    }
    if (state.range(0)) commandRemoveHooks();
    benchmark::DoNotOptimize(count);
    DestroyWindow(window);
    UnregisterClassA("ConsolePumpBench", nullptr);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(Pump)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
