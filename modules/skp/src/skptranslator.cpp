// The entries of SkpTranslator: the file-translator protocol with the stem SKP (import only), and the
// module's start-up.
#include "skpdialogs.h"
#include "skpimp.h"

#include "filterentry.h"

const DWORD g_filterImportHelpContext = 149776;
const DWORD g_filterExportHelpContext = 149792;

GX_FILTER_MODULE_MAIN()

GX_EXPORT int SKPCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int SKPSETUP(AppStruct* app, int import) {
    return import ? FilterSetupDialog<CSKPImportDialog>(app, app) : FilterSetupDialog<CSKPExportDialog>(app, app);
}

GX_EXPORT int SKPREAD(const char* path, int reserved, int flags, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    CSkpImp importer(path, app, flags, drawing);
    return importer.Import();
}

GX_EXPORT int SKPEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
