// What the DGN benchmarks share: the DWG toolkit started on DgnTranslator's own hooks from a scratch
// adinit file, with the bridge initialised on it, once per process.
#pragma once

#include "bridge/br2functions.h"
#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include <cstdio>
#include <filesystem>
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

} // namespace dgnbench
