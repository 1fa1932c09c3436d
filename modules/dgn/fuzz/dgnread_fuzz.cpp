// DGNREAD on bytes saved under a .dgn name, into a fresh drawing: the DGN library refuses them, the
// DWG toolkit loads them as DXF when it can, and the host's DWG translator reads what loaded. Each run
// ends in a code or a drawing; nothing else is a finding.
#include "import/dgnimport.h"

#include "gx_fuzz.h"

#include <coredb.h>
#include <hostapp.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        const uint8_t adinit[] = "adinit";
        std::string folder = gxfuzz::WriteScratchFile("adinit.dat", adinit, sizeof adinit - 1);
        folder.resize(folder.size() - std::string("adinit.dat").size());
        HostSetPlugInDir(folder);
        HostMeterSetQuiet(true);
        return true;
    }();
    (void)ready;
    const std::string path = gxfuzz::WriteScratchFile("input.dgn", data, size);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    DgnRead(path.c_str(), 0, drawing, app, nullptr, 0);
    HostTakeNotices();
    HostDrawingClose(&drawing);
    return 0;
}
