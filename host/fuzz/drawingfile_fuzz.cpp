// Reads arbitrary bytes as the "Contents" of the host's own drawing file into a fresh drawing: no
// crash, no read outside the bytes, no leak; a drawing that reads writes contents that read back
// into another fresh drawing and write the same bytes again, and exports through the build's STL,
// MTS and OBJ translators (as `gxhost convert` does) within the work its bytes justify.
#include <coredb.h>
#include <hostapp.h>
#include <hostloader.h>

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The three translators, loaded once by their own paths and kept for the whole process (a scan of the
// module folder would load and unload every other module, whose counters the fuzzer then reads).
const std::vector<std::unique_ptr<HostTranslator>>& Translators() {
    static const std::vector<std::unique_ptr<HostTranslator>> translators = [] {
        HostMeterSetQuiet(true);
        std::vector<std::unique_ptr<HostTranslator>> loaded;
        for (const char* module : {"StlTranslator.so", "MtsTranslator.so", "ObjTranslator.so"}) {
            HostTranslator::LoadResult result = HostTranslator::Load(std::string(GX_MODULE_DIR) + "/" + module);
            if (!result.translator) gxfuzz::Finding(std::string("no translator ") + module + ": " + result.message);
            loaded.push_back(std::move(result.translator));
        }
        return loaded;
    }();
    return translators;
}

// Exports the drawing's model space to a file of each format; what each answers is its own.
void Export(DrawingStruct* d, AppStruct* app) {
    static const std::string folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxdrawingfilefuzz_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    const char* names[] = {"out.stl", "out.mtx", "out.obj"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string path = folder + "/" + names[i];
        Translators()[i]->Write(path.c_str(), 0, DrawingGetModelRoot(d), d, app, 0);
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
}

} // namespace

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
        Export(d, app);
    } else if (why.empty()) {
        gxfuzz::Finding("a refused read gives no reason");
    }
    HostDrawingClose(&d);
    return 0;
}
