// The part-script editor's colouring pass on every keystroke: scripts of 10^4, 10^5 and 10^6
// characters in a headless rich edit, one character typed in (or deleted from) the middle, then the
// text read, the host's reader, the changed positions and the formats applied. "formats" counts the
// EM_SETCHARFORMAT calls of one pass.
#include "psmcolouring.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Script(size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        const std::string n = std::to_string(i);
        text += "// part " + n + "\nw" + n + " = " + n + " * 2;\nl" + n + " = Line(w" + n + ", 0, 10, 20);\n";
        text += "SetProperties(l" + n + ", \"Color\" = 0xff, \"Material\" = \"Steel\");\n";
    }
    text.resize(size);
    return text;
}

HWND MakeEdit() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PpmColouringBench";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "PpmColouringBench", "", WS_OVERLAPPED, 0, 0, 600, 400, nullptr, nullptr,
                                  nullptr, nullptr);
    return CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | ES_MULTILINE, 0, 0, 580, 380, parent, nullptr, nullptr,
                           nullptr);
}

int ColourPass(HWND edit, PsmColourSnapshot& snapshot) {
    LONG length = 0;
    char* text = PsmReadEditText(edit, &length);
    WORD* classes = PsmReadClasses(text, length);
    const int formats = PsmApplyFormats(edit, snapshot, text, length, classes);
    snapshot.Replace(text, classes, length);
    return formats;
}

void BM_ColourAfterOneKey(benchmark::State& state) {
    HWND edit = MakeEdit();
    const std::string script = Script(static_cast<size_t>(state.range(0)));
    SetWindowTextA(edit, script.c_str());
    PsmColourSnapshot snapshot;
    ColourPass(edit, snapshot);
    // In the middle of a line's identifier, so the typed character changes words around it.
    LONG middle = static_cast<LONG>(script.size() / 2);
    while (middle < static_cast<LONG>(script.size()) && script[middle] != 'w')
        ++middle;
    ++middle;
    bool typed = false;
    int formats = 0;
    for (auto _ : state) {
        CHARRANGE at{middle, typed ? middle + 1 : middle};
        SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
        SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed ? "" : "x"));
        typed = !typed;
        formats = ColourPass(edit, snapshot);
    }
    state.counters["formats"] = formats;
    state.SetComplexityN(state.range(0));
    DestroyWindow(GetParent(edit));
}
BENCHMARK(BM_ColourAfterOneKey)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

// The host's reader alone over the same scripts: the part of the pass that does not touch the control.
void BM_ReaderAlone(benchmark::State& state) {
    const std::string script = Script(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        WORD* classes = PsmReadClasses(script.c_str(), static_cast<LONG>(script.size()));
        benchmark::DoNotOptimize(classes);
        delete[] classes;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReaderAlone)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
