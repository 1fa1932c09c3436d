// What the DGN benchmarks share: the DWG toolkit started on DgnTranslator's own hooks from a scratch
// adinit file, with the bridge initialised on it, once per process; the timed loop that converts a
// design through the bridge.
#pragma once

#include "bridge/br2functions.h"
#include "import/toolkitio.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace dgnbench {

// True when the toolkit and the bridge started; `name` names the scratch adinit file.
inline bool StartBridgeToolkit(const char* name) {
    static const bool started = [name] {
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        TkSetHooks(&hooks);
        const auto path = std::filesystem::temp_directory_path() / (std::string(name) + "_adinit.dat");
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fputs("adinit\n", f);
            std::fclose(f);
        }
        int16_t error = 0;
        return TkInitialize(path.c_str(), &error) != 0 && BR2Initialize(nullptr) == 0;
    }();
    return started;
}

// Converts model 0 of `design` once per iteration, `items` items each; the database is freed outside
// the timing.
inline void ConvertDesign(benchmark::State& state, const std::shared_ptr<Dgn8::Design>& design, int64_t items) {
    for (auto _ : state) {
        TkDatabase* db = nullptr;
        if (BR2ConvertModel(design->Model(0), &db, nullptr) != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        state.PauseTiming();
        BR2FreeDatabase(&db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace dgnbench
