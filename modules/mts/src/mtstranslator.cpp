// The entries of MtsTranslator: the file-translator protocol with the stem MTS, and the module's
// start-up. The translator has no options in either direction.
#include "generatemts.h"
#include "mtsimport.h"

#include "filtererror.h"
#include "filterentry.h"

GX_FILTER_MODULE_MAIN()

GX_EXPORT int MTSCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int MTSSETUP(AppStruct*, int import) {
    return FilterSetupNothing(import);
}

GX_EXPORT int MTSREAD(const char* path, int reserved, int flags, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    FilterSetFailureWords(0, CString());
    CMTSImport importer(path, app, flags, drawing);
    return importer.Run();
}

GX_EXPORT int MTSWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing,
                       AppStruct* app, int selection) {
    FilterSetFailureWords(0, CString());
    return FilterExportGuarded<CGenerateMTS>(path, root, drawing, app, selection, 1);
}

GX_EXPORT int MTSEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
