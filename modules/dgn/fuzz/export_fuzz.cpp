// Exports a small drawing under a design-file header stored in it, made from the input: its first
// four bytes are the byte count the holder declares, the rest its chunks (127 bytes each; a 0xFF at
// the start of a chunk puts an entry of another kind there). Every input gives a filter error or a
// file that the element loader reads.
#include "v7/dgnexport.h"
#include "v7/dgnloader.h"

#include "dbutil/linetype.h"
#include "filtererror.h"
#include "model/arcgr.h"
#include "model/eedgraphic.h"
#include "model/polylinegr.h"
#include "model/textgr.h"

#include <gx_fuzz.h>
#include <hostapp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int DGNWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);

namespace {

struct Host {
    std::string dir;
    std::string out;
    Host() {
        char path[] = "/tmp/gx-dgnx-fuzz-XXXXXX";
        if (!mkdtemp(path)) std::abort();
        dir = path;
        out = dir + "/out.dgn";
        HostSetHomeDir(dir);
        HostResetApplication();
        HostMeterSetQuiet(true);
        dbWritePrivateProfileString("DGN_Export", "DefaultFontIndex", "0", (dir + "/gxhost.ini").c_str());
    }
};

void Draw(AppStruct* app, DrawingStruct* d, GraphicStruct* root) {
    CBrushedPropertyGr pen(CPropertyGr(RGB(200, 10, 10), "CONTINUOUS", 0.0, "0"));
    CPolyLine3D line(pen, 1);
    for (const CVertex& p : {CVertex(0, 0, 0), CVertex(40, 0, 2), CVertex(40, 30, 4)})
        line.AddVertex(CVertex3D(p));
    line.CreateGraphic(app, root, d);
    CArc3D circle(pen, CVertex(10, 10, 0), CVertex(), CVertex(), 0, 0, 0, 5, 5, 1);
    circle.SetForm(CArc3D::FORM_CIRCLE);
    circle.CreateGraphic(app, root, d);
    CText3D text(pen, CVertex(1, 2, 0), "Fuzz", "Arial", 0.5, 2, 0, 2049, 0, 2);
    text.CreateGraphic(app, root, d);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host host;
    if (size < 4) return 0;
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    InitLineTypeNames(d);
    // 2D when the first byte's low bit is clear: paper space, as the host has it then.
    const bool is3D = data[0] & 1;
    if (!is3D) DrawingSetSpaceMode(d, 0);
    GraphicStruct* root = is3D ? DrawingGetModelRoot(d) : DrawingGetPaperRoot(d);
    Draw(app, d, root);

    int32_t count = 0;
    std::memcpy(&count, data, 4);
    count &= 0x000FFFFF; // a declared count of up to a megabyte
    CEedGraphic holder;
    holder.CreateHolder();
    holder.AddString("DGN_Import");
    holder.AddInt32(count);
    for (size_t at = 4; at < size; at += CEedGraphic::kMaxChunk) {
        const int n = static_cast<int>(std::min<size_t>(CEedGraphic::kMaxChunk, size - at));
        if (data[at] == 0xFF && at > 4) holder.AddString("interruption");
        holder.AddBinary(data + at, n);
    }
    GraphicAdd(root, holder.GetGraphic());

    const int result = DGNWRITE(host.out.c_str(), 0, root, d, app, 1);
    HostDrawingClose(&d);
    if (result > 0 || (result < 0 && (result < -32767 || result > -32756))) {
        std::fprintf(stderr, "DGNWRITE answered %d\n", result);
        std::abort();
    }
    if (result != 0) return 0;
    CIsffStream in;
    if (!in.Open(host.out.c_str())) std::abort();
    CDgnLoader loader;
    try {
        loader.Load(in);
    } catch (CExceptionKvw* e) {
        std::fprintf(stderr, "the file written does not load: %d\n", e->GetCode());
        e->Delete();
        std::abort();
    }
    return 0;
}
