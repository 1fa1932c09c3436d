// The entries of DgnTranslator: the file-translator protocol with the stem DGN, and the module's
// start-up. The import road and the option dialogs are not here yet, so only CHECK, WRITE and
// EXPLAIN are exported beside FilterInit.
#include "v7/dgnexport.h"

#include "filtererror.h"
#include "filterentry.h"

GX_FILTER_MODULE_MAIN()

GX_EXPORT int DGNCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

// The walk's result: 0 when the file was written, else the negative code of the failure. Nothing
// is thrown out of it.
GX_EXPORT int DGNWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing, AppStruct* app,
                       int selection) {
    char ini[256] = "";
    AppGetINIFileName(app, ini, sizeof ini);
    // "varV7" = 0 asks for the V8 road, which this module does not have yet.
    if (dbGetPrivateProfileInt("DGN_Export", "varV7", 1, ini) == 0) return FILTER_ERR_VERSION;
    return FilterExportGuarded<CDgnExport>(path, root, drawing, app, selection, 0);
}

GX_EXPORT int DGNEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
