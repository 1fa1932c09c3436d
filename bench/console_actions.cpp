// The console's recent-actions tree rebuilt from the engine's list of all actions: 10^4 and 10^5
// actions (a command in every ten, with its points, options and field values), the tree capped at
// 1,024 items, so the oldest commands are added and taken out again as the walk goes on.
#include <benchmark/benchmark.h>

#include "actionstree.h"
#include "recent.h"

#include <gxwin.h>
#include <hostapp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Session {
    Session() {
        char shm[] = "/dev/shm/gx-bench-actions.XXXXXX", tmp[] = "/tmp/gx-bench-actions.XXXXXX";
        const char* dir = mkdtemp(shm) ? shm : mkdtemp(tmp);
        if (!dir) std::abort();
        HostSetHomeDir(dir);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BenchActionsHost";
        RegisterClassA(&wc);
        host.CreateEx(0, "BenchActionsHost", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 400}, nullptr, 0);
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP |
                        TVS_FULLROWSELECT,
                    RECT{0, 0, 200, 400}, &host, 6008);
    }
    CWnd host;
    CActionsTree tree;
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

void Record(int64_t n) {
    recentClear();
    char text[48];
    for (int64_t k = 0; k < n; ++k) {
        const int id = 32800 + static_cast<int>(k / 10 % 50);
        switch (k % 10) {
        case 0:
            std::snprintf(text, sizeof text, "Draw|Tool%lld", static_cast<long long>(k / 10 % 50));
            recentAdd(1, id, text);
            break;
        case 4:
            recentAdd(2, id, "Close");
            break;
        case 6:
            recentAdd(3, id, "Length");
            break;
        case 7:
            recentAdd(5, id, "100");
            break;
        case 9:
            recentAdd(1, id, "*Enter*");
            break;
        default:
            std::snprintf(text, sizeof text, "%lld,%lld", static_cast<long long>(k % 997), static_cast<long long>(k));
            recentAdd(7, id, text);
            break;
        }
    }
}

void BM_ActionsRebuild(benchmark::State& state) {
    Session& s = S();
    s.tree.DeleteAllItems();
    Record(state.range(0));
    for (auto _ : state)
        s.tree.Rebuild();
    state.counters["items"] = double(s.tree.GetCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    s.tree.DeleteAllItems();
    recentClear();
}
BENCHMARK(BM_ActionsRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
