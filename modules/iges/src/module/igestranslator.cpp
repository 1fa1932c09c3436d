// The entries of IgesTranslator: the file-translator protocol with the stem IGES, and the module's
// start-up.
#include "igesimportdialog.h"

#include "filterentry.h"

const DWORD g_filterImportHelpContext = 280642;
const DWORD g_filterExportHelpContext = 131071;

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return FilterDllMain(instance, reason);
}

GX_EXPORT int FilterInit(SAFEARRAY** descriptor) {
    return FilterInitDescriptor(descriptor);
}

GX_EXPORT int IGESCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int IGESSETUP(AppStruct* app, int import) {
    // Export has no dialog here; FilterSetupNothing(0) supplies its result.
    if (!import) return FilterSetupNothing(0);
    // Starts empty, so the dialog gets a terminated string even when nothing is written to it.
    char ini[256] = "";
    AppGetINIFileName(app, ini, sizeof ini);
    CIGESImportDialog dialog(ini, app);
    // DoModal also returns other values, for a cancel or a dialog that could not be created; those
    // give 0.
    return dialog.DoModal() == IDOK ? 1 : 0;
}

GX_EXPORT int IGESEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
