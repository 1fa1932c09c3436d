// A stand-in of the command console for the tracker's tests: a module named like the console whose
// drag-site entry answers the site a test hands it (null until then).
#include <windows.h>

class CZOZOziDrag;

namespace {
CZOZOziDrag* g_site = nullptr;
}

GX_EXPORT void RecordingConsoleSetSite(CZOZOziDrag* site) {
    g_site = site;
}

GX_EXPORT CZOZOziDrag* PltKVLQueryDragSite() {
    return g_site;
}
