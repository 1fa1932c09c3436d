// The chart file and the chart's drawing:
//
//   Load/N, Save/N    a balanced chart of N nodes (ten children per node) read from (written to) a chart
//                     file: nodes per second, flat as N grows
//   LoadChain, SaveChain  the same for a chain of 10^4 nodes, each the child of the one before
//   Draw/N            the balanced chart of N nodes drawn into a new drawing as one undo step
#include "chartdraw.h"
#include "chartfile.h"

#include <hostapp.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace hierarchy_chart;

namespace {

// Nodes numbered in pre-order: node k's children are 10k+1 ... 10k+10 in breadth order, so the chart
// is balanced; parents come before their children in the file.
void Build(ChartNode& root, int count, bool chain) {
    root.Entry().text1 = "Chart";
    std::vector<ChartNode*> nodes{&root};
    nodes.reserve(size_t(count) + 1);
    for (int i = 1; i <= count; ++i) {
        ChartEntry e;
        e.number = i;
        e.text1 = "Node " + std::to_string(i);
        e.text2 = "Role";
        ChartNode* parent = chain ? nodes.back() : nodes[size_t((i - 1) / 10)];
        nodes.push_back(parent->AddChild(e));
    }
}

std::string FileFor(int count, bool chain) {
    const std::string path = "/tmp/gx-bench-chart-" + std::to_string(::getpid()) + "-" + std::to_string(count) +
                             (chain ? "c" : "b") + ".csv";
    ChartNode root;
    Build(root, count, chain);
    SaveChart(path.c_str(), root);
    return path;
}

void Load(benchmark::State& state, bool chain) {
    const int count = int(state.range(0));
    const std::string path = FileFor(count, chain);
    for (auto _ : state) {
        ChartNode root;
        if (!LoadChart(path.c_str(), root).ok) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(root.FirstChild());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * count);
}

void Save(benchmark::State& state, bool chain) {
    const int count = int(state.range(0));
    ChartNode root;
    Build(root, count, chain);
    const std::string path = "/tmp/gx-bench-chart-save-" + std::to_string(::getpid()) + ".csv";
    for (auto _ : state)
        if (!SaveChart(path.c_str(), root).ok) state.SkipWithError("save failed");
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Load(benchmark::State& state) {
    Load(state, false);
}
void BM_Save(benchmark::State& state) {
    Save(state, false);
}
void BM_LoadChain(benchmark::State& state) {
    Load(state, true);
}
void BM_SaveChain(benchmark::State& state) {
    Save(state, true);
}

void BM_Draw(benchmark::State& state) {
    const int count = int(state.range(0));
    HostResetApplication();
    HostSetDbCallLog(false);
    ChartNode root;
    Build(root, count, false);
    for (auto _ : state) {
        state.PauseTiming();
        DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
        state.ResumeTiming();
        DrawChart(root, drawing, {false, true, false, 1});
        state.PauseTiming();
        HostDrawingClose(&drawing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadChain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveChain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
