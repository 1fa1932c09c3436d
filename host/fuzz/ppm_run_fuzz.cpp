// Runs arbitrary bytes as a part script into a fresh drawing. The input is split at the byte 0x1E into
// the script run ("a.ppm") and the files it may include ("b.ppm", "c.ppm", "d.ppm"). No crash, no
// leak; the answer is null or a part in model space holding what the script made, and the label
// names the script and the identifier asked for.
#include <appapi.h>
#include <coredb.h>
#include <exprcalc.h>
#include <hostapp.h>

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <stdlib.h>

namespace ppmrunfuzz {

// The scripts go to a folder in memory where there is one: rewriting files on a disk each input would
// take most of the time.
const std::string& Folder() {
    static const std::string dir = [] {
        char shm[] = "/dev/shm/gx-ppm-run-XXXXXX";
        if (mkdtemp(shm)) return std::string(shm);
        char tmp[] = "/tmp/gx-ppm-run-XXXXXX";
        if (!mkdtemp(tmp)) std::abort();
        return std::string(tmp);
    }();
    return dir;
}

std::string Write(const char* name, const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    return path;
}

} // namespace ppmrunfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const char* const kNames[] = {"a.ppm", "b.ppm", "c.ppm", "d.ppm"};
    std::string path;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* at = start < size ? static_cast<const uint8_t*>(std::memchr(data + start, 0x1E, size - start)) : nullptr;
        const size_t end = i < 3 && at ? size_t(at - data) : size;
        const size_t from = start < size ? start : size;
        const std::string written = ppmrunfuzz::Write(kNames[i], data + from, end - from);
        if (i == 0) path = written;
        start = end + 1;
    }
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    {
        CKVPSMGeomContext context(d);
        char* label = nullptr;
        GraphicStruct* part = KVCheckAndInsertParaSymbol(d, path.c_str(), &context, 0, "x", &label);
        if (part && (GraphicRecParent(part) != DrawingGetModelRoot(d) || GraphicCount(part) < 1))
            gxfuzz::Finding("the part is not in model space or holds nothing");
        if (!label || std::strcmp(label, "a.ppm|x") != 0) gxfuzz::Finding("the label does not name the script");
        DBAPIDisposeEx(label);
        RValue value;
        context.get_result(value);
        if (value.kind() == RValue::kGraphic && value.graphic() && !part)
            gxfuzz::Finding("a graphic value outlives the part that was not kept");
    }
    HostDrawingClose(&d);
    HostClearDbCalls(); // the host's log of notify calls would grow from input to input
    return 0;
}
