// The DWG toolkit as DgnTranslator starts it, for the fuzz targets that write into its databases:
// DgnTranslator's file and memory hooks, and an initialisation from a scratch adinit file. Aborts when
// the toolkit cannot start: that is no finding of the code under test.
#pragma once

#include "import/toolkitio.h"

#include "dwgdb/dwgdb.h"

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace gxfuzz {

inline void StartToolkit() {
    TkHooks hooks{};
    FillToolkitHooks(hooks);
    TkSetHooks(&hooks);
    const uint8_t adinit[] = "adinit";
    const std::string path = WriteScratchFile("adinit.dat", adinit, sizeof adinit - 1);
    int16_t error = 0;
    if (!TkInitialize(path.c_str(), &error) || error != 0) std::abort();
}

} // namespace gxfuzz
