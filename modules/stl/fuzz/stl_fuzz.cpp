// Reads arbitrary bytes as an STL file through the translator's READ into a fresh drawing. Every
// answer must be 1 or a filter code, a refusal with words that say why; whatever was made must hold
// facets of three vertices that the surface has.
#include "gx_fuzz.h"

#include <coredb.h>
#include <hostapp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int STLREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
extern "C" int STLEXPLAIN(int, char*, int);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static bool quiet = (HostMeterSetQuiet(true), true);
    (void)quiet;
    const std::string& path = gxfuzz::WriteScratchFile("fuzz.stl", data, size);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    const int result = STLREAD(path.c_str(), 0, 0, drawing, app, nullptr, 0);
    if (result != 1 && (result < -32767 || result > -32756)) std::abort();
    // A file refused as no STL says why: EXPLAIN gives its words, not the code's own text.
    char words[512] = "";
    if (result == -32762 &&
        (STLEXPLAIN(result, words, sizeof words) == 0 || std::strcmp(words, "Illegal Format") == 0))
        std::abort();
    HostPosition pos = 0;
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos)) {
        const LONG vertices = SurfaceVertexCount(g);
        HostPosition fp = 0;
        for (FacetStruct* f = SurfaceFacetFirst(g, &fp); f; f = SurfaceFacetNext(g, &fp)) {
            int idx[3];
            if (FacetGetIndexes(f, idx, 3) != 3) std::abort();
            for (int i : idx)
                if (i < 0 || i >= vertices) std::abort();
        }
    }
    HostDrawingClose(&drawing);
    HostMeterClearEvents();
    return 0;
}
