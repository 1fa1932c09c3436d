// The console's alias merge and its recent actions on their hot paths: commandLoadAliases over 200
// and 2,000 host commands (an empty settings file: every command looked up in the default table, given
// its aliases, and the settings file written once), and recentAdd of 10^5 actions (the recent list
// searched for a repeat and held at 100 entries, the main window told of each).
#include <benchmark/benchmark.h>

#include "kvlapi_settings.h"
#include "recent.h"

#include <hostapp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Session {
    Session() {
        char shm[] = "/dev/shm/gx-bench-aliases.XXXXXX", tmp[] = "/tmp/gx-bench-aliases.XXXXXX";
        const char* dir = mkdtemp(shm) ? shm : mkdtemp(tmp);
        if (!dir) std::abort();
        home = dir;
        HostSetHomeDir(home);
        app = AppNewEx(nullptr, 0, "", 0, "Korvan SDK", 0, nullptr, &object);
        CString path;
        appGetSettingsPath(&path, nullptr);
        settings = std::string(path);
    }
    std::string home, settings;
    AppStruct* app = nullptr;
    IUnknown* object = nullptr;
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// n host commands: every fourth one a row of the default table, the others the host's own with an
// alias list of their own.
void SetCommands(int64_t n) {
    static const char* const kTableRows[] = {"Draw|Line", "Draw|Polyline", "Modify|Erase", "View|Redraw",
                                             "Edit|Undo", "File|Open", "Draw|Arc|3Points", "Modify|Move"};
    HostToolFamily family;
    family.baseId = 33000;
    for (int64_t k = 0; k < n; ++k) {
        HostTool t;
        t.commandName = "CMD_BENCH_" + std::to_string(k);
        if (k % 4 == 0 && size_t(k / 4) < std::size(kTableRows)) {
            t.menuPath = kTableRows[k / 4];
        } else {
            t.menuPath = "Bench|Group" + std::to_string(k % 17) + "|Command" + std::to_string(k);
            t.aliases = "bc" + std::to_string(k) + ",bench" + std::to_string(k);
        }
        t.menuText = t.menuPath;
        t.plainCommand = 1;
        family.tools.push_back(t);
    }
    HostSetToolFamilies(S().app, {family});
}

void BM_LoadAliases(benchmark::State& state) {
    SetCommands(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(S().settings.c_str());
        commandClearAliases();
        state.ResumeTiming();
        commandLoadAliases();
    }
    state.counters["aliases"] = double(commandAliasMap().GetCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadAliases)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RecentAdd(benchmark::State& state) {
    S();
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        recentClear();
        state.ResumeTiming();
        for (int64_t k = 0; k < n; ++k) {
            char text[32];
            std::snprintf(text, sizeof text, "%lld,%lld", static_cast<long long>(k % 997), static_cast<long long>(k));
            if (k % 3 == 0)
                recentAdd(1, 32800 + int(k % 50), "Draw|Line");
            else
                recentAdd(7, 0, text);
        }
    }
    state.counters["recent"] = double(recentCount(0));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RecentAdd)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
