// The entries of StlTranslator: the file-translator protocol with the stem STL, and the module's
// start-up.
#include "generatestl.h"
#include "stlexportdialog.h"
#include "stlimport.h"
#include "stlres.h"

#include "filtererror.h"
#include "filterentry.h"

const DWORD g_filterImportHelpContext = 149808;
const DWORD g_filterExportHelpContext = 149824;

namespace {

const FilterCodeText kStlCodes[] = {{-32755, IDS_STL_NO_SOLIDS}};

} // namespace

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return FilterDllMain(instance, reason);
}

GX_EXPORT int FilterInit(SAFEARRAY** descriptor) {
    return FilterInitDescriptor(descriptor);
}

GX_EXPORT int STLCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int STLSETUP(AppStruct* app, int import) {
    char ini[256] = "";
    AppGetINIFileName(app, ini, sizeof ini);
    if (import) return FilterSetupNothing(import);
    CSTLExportDialog dialog(ini);
    return dialog.DoModal() == IDOK ? 1 : 0;
}

GX_EXPORT int STLREAD(const char* path, int reserved, int flags, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    CSTlImport importer(path, app, flags, drawing);
    return importer.Run();
}

GX_EXPORT int STLWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing, AppStruct* app,
                       int selection) {
    try {
        CGenerateStl generator(app, root, drawing, CHMatrix(), static_cast<DWORD>(selection), path);
        // The walk answers 0 when it completed; the protocol's success is 1.
        const int result = generator.ExportDrawing();
        return result == 0 ? 1 : result;
    } catch (CExceptionKvw* e) {
        const int code = e->GetCode();
        e->Delete();
        return code;
    }
}

GX_EXPORT int STLEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length, kStlCodes, sizeof kStlCodes / sizeof kStlCodes[0]);
}
