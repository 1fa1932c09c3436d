// The entries of ObjTranslator: the file-translator protocol with the stem OBJ, and the module's
// start-up.
#include "objexp.h"
#include "objexportdialog.h"
#include "objimp.h"

#include "filtererror.h"
#include "filterentry.h"

const DWORD g_filterImportHelpContext = 131071;
const DWORD g_filterExportHelpContext = 150112;

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return FilterDllMain(instance, reason);
}

GX_EXPORT int FilterInit(SAFEARRAY** descriptor) {
    return FilterInitDescriptor(descriptor);
}

GX_EXPORT int OBJCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int OBJSETUP(AppStruct* app, int import) {
    char ini[256] = "";
    AppGetINIFileName(app, ini, sizeof ini);
    if (import) return FilterSetupNothing(import);
    COBJExportDialog dialog(ini, app);
    return dialog.DoModal() == IDOK ? 1 : 0;
}

GX_EXPORT int OBJREAD(const char* path, int reserved, int flags, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    CObjImp importer(path, app, flags, drawing);
    return importer.Run();
}

GX_EXPORT int OBJWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing,
                       AppStruct* app, int selection) {
    try {
        CObjExp generator(app, root, drawing, CHMatrix(), static_cast<DWORD>(selection), path);
        // The walk answers 0 when it completed; the protocol's success is 1.
        const int result = generator.ExportDrawing();
        return result == 0 ? 1 : result;
    } catch (CExceptionKvw* e) {
        const int code = e->GetCode();
        e->Delete();
        return code;
    }
}

GX_EXPORT int OBJEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
