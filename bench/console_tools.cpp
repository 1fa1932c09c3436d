// Typed lines while a tool runs, through the host's tool runner:
//
//   Typed/N    N typed lines while the host's line tool runs, with the fields of two tools registered
//              (the line tool's Length and Angle, and a tool of 16 named properties): field names
//              in full, abbreviated and in any case, values, points, Escape; a name is found through
//              each record's keyword table: time per line, flat as N grows
//   Points/N   one typed line of N points fed to the running line tool as clicks: time per point,
//              flat as N grows
#include "kvlapi_app.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlhost.h"
#include "recent.h"

#include <calculator.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <gxole.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hosttools.h>
#include <oleauto.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct ToolHost {
    ToolHost() {
        HostSetDbCallLog(false);
        app = AppNewEx(nullptr, 0, nullptr, 0, "ConsoleToolsBench", 0, nullptr, &object);
        HostAddBuiltInCommands(app);
        HostCommandInfo info;
        HostFindCommandByPath(app, "Draw|Line", &info);
        line = UINT(info.id);
        HostFindCommandByPath(app, "Draw|Circle|CenterAndPoint", &info);
        circle = UINT(info.id);
        // The circle tool's 16 named properties.
        IHostApplication* host = kvlGetHostApplication();
        for (int k = 0; k < 16; ++k) {
            const std::string name = "Field Value" + std::to_string(k);
            BSTR text = gx::BstrFromAnsi(name);
            VARIANT value = kvlMakeR8(k);
            LONG index = 0;
            host->AddToolProperty(info.family, info.tool, text, 600 + k, &value, &index);
            SysFreeString(text);
        }
        host->SetModeWord(0x1000);
        host->Release();
    }
    // A new drawing with the line tool running and both tools' fields registered.
    void Start() {
        if (drawing) HostDrawingClose(&drawing);
        drawing = HostDrawingNew(app);
        AppRecSetActiveDrawing(app, drawing);
        commandInspectorBarReset();
        commandResetDragState();
        commandStartSpy();
        commandRunTool("Draw|Line", 1);
        commandInspectorBarAdd(line);
        commandInspectorBarAdd(circle);
    }
    void Settle() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        CalcResetVariables();
        HostClearSlotCalls();
        HostTakeMainWindowLog();
        HostTakeFrameEvents();
        recentClear();
    }
    IUnknown* object = nullptr;
    AppStruct* app = nullptr;
    DrawingStruct* drawing = nullptr;
    UINT line = 0, circle = 0;
};

ToolHost& Host() {
    static ToolHost host;
    return host;
}

std::vector<std::string> TypedLines(size_t n) {
    static const char* const kLines[] = {"Length", "30", "fv7", "FIELDVALUE12", "4.5", "10,20", "a", "15",
                                         "fV3", "*Cancel*", "l", "ANGLE", "*Cancel*", "30,40", "nothing"};
    std::vector<std::string> lines;
    lines.reserve(n);
    for (size_t k = 0; k < n; ++k)
        lines.push_back(kLines[k % (sizeof kLines / sizeof kLines[0])]);
    return lines;
}

void Typed(benchmark::State& state) {
    ToolHost& h = Host();
    const std::vector<std::string> lines = TypedLines(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        h.Start();
        state.ResumeTiming();
        int handled = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
            handled += commandRunText(lines[k].c_str(), nullptr, 1, -1, 0);
            if (k % 64 == 63) h.Settle();
        }
        benchmark::DoNotOptimize(handled);
        h.Settle();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Typed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Points(benchmark::State& state) {
    ToolHost& h = Host();
    std::string line;
    for (int64_t k = 0; k < state.range(0); ++k)
        line += (k ? "," : "") + std::to_string(k % 97) + "," + std::to_string(k % 89) + "," + std::to_string(k % 7);
    for (auto _ : state) {
        state.PauseTiming();
        h.Start();
        state.ResumeTiming();
        benchmark::DoNotOptimize(commandRunText(line.c_str(), nullptr, 1, -1, 0));
        h.Settle();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Points)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same line split into its points alone, without feeding them.
void Split(benchmark::State& state) {
    Host();
    std::string line;
    for (int64_t k = 0; k < state.range(0); ++k)
        line += (k ? "," : "") + std::to_string(k % 97) + "," + std::to_string(k % 89) + "," + std::to_string(k % 7);
    for (auto _ : state) {
        VARIANT points;
        VariantInit(&points);
        benchmark::DoNotOptimize(appSplitPoints(line.c_str(), &points));
        VariantClear(&points);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Split)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
