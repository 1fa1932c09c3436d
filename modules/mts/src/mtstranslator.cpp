// The entries of MtsTranslator: the file-translator protocol with the stem MTS, and the module's
// start-up. The translator has no options in either direction.
#include "generatemts.h"
#include "mtsimport.h"

#include "filtererror.h"
#include "filterentry.h"

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return FilterDllMain(instance, reason);
}

GX_EXPORT int FilterInit(SAFEARRAY** descriptor) {
    return FilterInitDescriptor(descriptor);
}

GX_EXPORT int MTSCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int MTSSETUP(AppStruct* app, int import) {
    char ini[256] = "";
    AppGetINIFileName(app, ini, sizeof ini);
    return FilterSetupNothing(import);
}

GX_EXPORT int MTSREAD(const char* path, int reserved, int flags, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    CMTSImport importer(path, app, flags, drawing);
    return importer.Run();
}

GX_EXPORT int MTSWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing,
                       AppStruct* app, int selection) {
    try {
        CGenerateMTS generator(app, root, drawing, CHMatrix(), static_cast<DWORD>(selection), path);
        // The walk answers 0 when it completed; the protocol's success is 1.
        const int result = generator.ExportDrawing();
        return result == 0 ? 1 : result;
    } catch (CExceptionKvw* e) {
        const int code = e->GetCode();
        e->Delete();
        return code;
    }
}

GX_EXPORT int MTSEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
