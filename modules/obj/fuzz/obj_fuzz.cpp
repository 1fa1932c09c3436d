// The OBJ reader and the import of what it read, with the modeller present: any bytes end in a
// drawing or a filter error, never in a crash, a leak or an endless loop.
#include "gx_fuzz.h"
#include "objimp.h"

#include <hostapp.h>
#include <modeler3d.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool init = [] {
        HostMeterSetQuiet(true);
        return true;
    }();
    (void)init;
    const std::string& path = gxfuzz::WriteScratchFile("fuzz.obj", data, size);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    {
        CObjImp importer(path.c_str(), app, 0, drawing);
        importer.Run();
    }
    HostDrawingClose(&drawing);
    return 0;
}
