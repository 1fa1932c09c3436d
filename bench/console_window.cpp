// The console window's history:
//
//   PrintText/N   N distinct lines printed into the history of a console window (each a new line at the
//                 end, the caret put at the start of the last line): time per line, flat as N grows
#include "consoledlg.h"
#include "kvlapi_appmain.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

CWinApp theBenchApp("ConsoleWindowBench");

struct ConsoleWindow {
    ConsoleWindow() {
        HostSetDbCallLog(false);
        app = AppNewEx(nullptr, 0, nullptr, 0, "ConsoleWindowBench", 0, nullptr, &object);
        const HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&theBenchApp));
        appSetResourceModule(self);
        AfxSetResourceHandle(self);
        area = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 640, 360, nullptr, nullptr, nullptr, nullptr);
        window = new CConsoleDlg;
        window->Create(CWnd::FromHandle(area));
    }
    IUnknown* object = nullptr;
    AppStruct* app = nullptr;
    HWND area = nullptr;
    CConsoleDlg* window = nullptr;
};

ConsoleWindow& Console() {
    static ConsoleWindow console;
    return console;
}

void PrintText(benchmark::State& state) {
    CConsoleDlg* window = Console().window;
    const int n = static_cast<int>(state.range(0));
    std::string line;
    for (auto _ : state) {
        state.PauseTiming();
        window->m_history.SetWindowText("");
        window->m_lastPrinted.Empty();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            line = ">line " + std::to_string(i) + ",0";
            window->PrintText(line.c_str(), static_cast<int>(line.size()));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(PrintText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
