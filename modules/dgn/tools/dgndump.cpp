// dgndump: prints the element tree of a V7 design file, or what the importer's own V7 reader makes
// of it in a fresh host drawing (a developer's tool).
//   dgndump FILE.dgn
//   dgndump --import FILE.dgn [--write OUT.dgn]
// --import runs the reader through CImport::Run with the [DGN_Import] settings of the host's INI
// file and prints the drawing; --write then exports the drawing again through DGNWRITE.
#include "import/dgnimport.h"
#include "v7/dgnloader.h"
#include "v7/isffstream.h"

#include "filtererror.h"

#include <coredb.h>
#include <hostapp.h>

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int DGNWRITE(const char*, int, GraphicStruct*, DrawingStruct*, AppStruct*, int);

namespace {

int Usage() {
    std::fprintf(stderr, "usage: dgndump FILE.dgn\n       dgndump --import FILE.dgn [--write OUT.dgn]\n");
    return 2;
}

int DumpTree(const char* path) {
    CIsffStream in;
    if (!in.Open(path)) {
        std::fprintf(stderr, "dgndump: cannot open %s\n", path);
        return 1;
    }
    CDgnLoader loader;
    try {
        loader.Load(in);
    } catch (CExceptionKvw* e) {
        std::fprintf(stderr, "dgndump: filter error %d (%s)\n", e->GetCode(), e->GetMessageText().GetString());
        e->Delete();
        std::fputs(DumpElementTree(loader.GetElements()).c_str(), stdout);
        return 1;
    }
    std::printf("elements=%d 3D=%d uor=%.10g colortable=%d\n", loader.GetElementCount(), in.Is3D(),
                in.GetUorFactor(), loader.HasColorTable());
    std::fputs(DumpElementTree(loader.GetElements()).c_str(), stdout);
    return 0;
}

// Whether the design file is 3D (its header alone is read).
bool Is3D(const char* path) {
    CIsffStream in;
    if (!in.Open(path)) return false;
    CDgnLoader loader;
    try {
        loader.Load(in, TRUE);
    } catch (CExceptionKvw* e) {
        e->Delete();
    }
    return in.Is3D() != 0;
}

int Import(const char* path, const char* output) {
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    const int result = RunV7Reader(path, drawing, app, nullptr, 0);
    std::printf("import %s: %d\n", path, result);
    std::fputs(HostDumpDrawing(drawing).c_str(), stdout);
    int status = result == 1 ? 0 : 1;
    if (output && status == 0) {
        // A 2D design went to paper space, which the host then shows: the export writes that space.
        const bool is3D = Is3D(path);
        if (!is3D) DrawingSetSpaceMode(drawing, 0);
        GraphicStruct* root = is3D ? DrawingGetModelRoot(drawing) : DrawingGetPaperRoot(drawing);
        const int written = DGNWRITE(output, 0, root, drawing, app, GRAPHIC_CHILD_NORMAL);
        std::printf("write %s: %d\n", output, written);
        if (written != 0) status = 1;
    }
    HostDrawingClose(&drawing);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--", 2) != 0) return DumpTree(argv[1]);
    if ((argc == 3 || argc == 5) && std::strcmp(argv[1], "--import") == 0) {
        if (argc == 5 && std::strcmp(argv[3], "--write") != 0) return Usage();
        return Import(argv[2], argc == 5 ? argv[4] : nullptr);
    }
    return Usage();
}
