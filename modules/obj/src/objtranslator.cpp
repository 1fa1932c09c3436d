// The entries of ObjTranslator: the file-translator protocol with the stem OBJ, and the module's
// start-up.
#include "objexp.h"
#include "objexportdialog.h"
#include "objimp.h"

#include "filtererror.h"
#include "filterentry.h"

const DWORD g_filterImportHelpContext = 131071;
const DWORD g_filterExportHelpContext = 150112;

GX_FILTER_MODULE_MAIN()

GX_EXPORT int OBJCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int OBJSETUP(AppStruct* app, int import) {
    return import ? FilterSetupNothing(import) : FilterSetupDialog<COBJExportDialog>(app, app);
}

GX_EXPORT int OBJREAD(const char* path, int reserved, int flags, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    FilterSetFailureWords(0, CString());
    CObjImp importer(path, app, flags, drawing);
    return importer.Run();
}

GX_EXPORT int OBJWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing,
                       AppStruct* app, int selection) {
    return FilterExportGuarded<CObjExp>(path, root, drawing, app, selection, 1);
}

GX_EXPORT int OBJEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
