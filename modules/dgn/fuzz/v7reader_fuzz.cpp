// The importer's own V7 reader on a design file in memory, run through CImport::Run into a fresh
// drawing: every input ends in the import's result code (1 or a filter error). No file is opened:
// the loader follows reference files only from files.
#include "import/dgnimport.h"

#include "filtererror.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdlib>
#include <string>

namespace {

struct Host {
    Host() {
        char path[] = "/tmp/gx-dgnv7r-fuzz-XXXXXX";
        if (!mkdtemp(path)) std::abort();
        HostSetHomeDir(path);
        HostResetApplication();
        HostMeterSetQuiet(true);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host host;
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    const int result = RunV7Reader("fuzz.dgn", drawing, app, nullptr, 0, data, size);
    HostDrawingClose(&drawing);
    if (result != 1 && (result < -32767 || result > -32756))
        gxfuzz::Finding("the reader answered " + std::to_string(result));
    return 0;
}
