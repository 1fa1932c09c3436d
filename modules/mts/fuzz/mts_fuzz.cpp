// MTS files through the host's MTS library and the importer's record handling: any bytes either fail
// cleanly or become surfaces of a fresh drawing.
#include "mtsimport.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        HostMeterSetQuiet(true);
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxmtsfuzz_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        HostSetHomeDir(tmpl);
        return true;
    }();
    (void)ready;
    const std::string& path = gxfuzz::WriteScratchFile("input.mtx", data, size);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    {
        CMTSImport importer(path.c_str(), app, 0, drawing);
        importer.Run();
    }
    HostDrawingClose(&drawing);
    // A fresh application each time: the materials and meter records of one input do not pile up for
    // the next.
    HostResetApplication();
    HostMeterClearEvents();
    return 0;
}
