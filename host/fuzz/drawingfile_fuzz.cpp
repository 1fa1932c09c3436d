// Reads arbitrary bytes as the "Contents" of the host's own drawing file into a fresh drawing: no
// crash, no read outside the bytes, no leak; a drawing that reads writes contents that read back
// into another fresh drawing and write the same bytes again.
#include <coredb.h>
#include <hostapp.h>

#include "gx_fuzz.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    std::string why;
    if (HostReadDrawingContents(d, data, size, why)) {
        std::vector<BYTE> first, second;
        if (!HostWriteDrawingContents(d, first, why)) gxfuzz::Finding("a drawing read does not write: " + why);
        DrawingStruct* again = HostDrawingNew(app);
        if (!HostReadDrawingContents(again, first.data(), first.size(), why))
            gxfuzz::Finding("written contents do not read: " + why);
        if (!HostWriteDrawingContents(again, second, why) || second != first)
            gxfuzz::Finding("written contents read back differently");
        HostDrawingClose(&again);
    } else if (why.empty()) {
        gxfuzz::Finding("a refused read gives no reason");
    }
    HostDrawingClose(&d);
    return 0;
}
