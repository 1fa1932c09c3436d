// The entries of DgnTranslator: the file-translator protocol with the stem DGN, and the module's
// start-up.
#include "import/dgnimport.h"
#include "import/dgntoolkit.h"
#include "ui/dgnexportdialog.h"
#include "ui/dgnimportdialog.h"
#include "v7/dgnexport.h"

#include "filtererror.h"
#include "filterentry.h"

#include <iterator>

// The module's detach also shuts down a DWG toolkit it still holds.
GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) DgnToolkitDetach();
    return FilterDllMain(instance, reason);
}

GX_EXPORT int FilterInit(SAFEARRAY** descriptor) {
    return FilterInitDescriptor(descriptor);
}

const DWORD g_filterImportHelpContext = 149664;
const DWORD g_filterExportHelpContext = 149872;

GX_EXPORT int DGNCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

// The import (non-zero) or export options dialog: 1 when it ended with OK, else 0.
GX_EXPORT int DGNSETUP(AppStruct* app, int import) {
    return import ? FilterSetupDialog<CDGNImportDialog>(app, app, 0) : FilterSetupDialog<CDGNExportDialog>(app, app, 0);
}

// 1 (or what the host's DWG translator answered) when the file was imported, else a negative code;
// nothing is thrown out of it.
GX_EXPORT int DGNREAD(const char* path, int, int third, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    return DgnRead(path, third, drawing, app, transform, merge);
}

// The walk's result: 0 when the file was written, else the negative code of the failure. Nothing
// is thrown out of it.
GX_EXPORT int DGNWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing, AppStruct* app,
                       int selection) {
    char ini[256] = "";
    AppGetINIFileName(app, ini, sizeof ini);
    // "varV7" = 0 asks for the V8 road, which stops before its save.
    if (dbGetPrivateProfileInt("DGN_Export", "varV7", 1, ini) == 0) return DgnWriteV8(path, drawing, app, selection);
    // A text the resolution of the drawing's extents cannot hold: once more at the resolution that
    // holds the largest text too.
    double largestText = 0;
    auto write = [&] {
        return FilterRunGuarded([&] {
            CDgnExport exporter(app, root, drawing, CHMatrix(), static_cast<DWORD>(selection), path);
            exporter.SetLargestText(largestText);
            const int result = exporter.ExportDrawing();
            largestText = exporter.GetLargestText();
            return result;
        });
    };
    int result = write();
    if (result == kErrorResolutionRedo) result = write();
    return result == kErrorResolutionRedo ? kErrorTooLarge : result;
}

// The DGN translator's own codes and their texts (string ids of dgn.rc).
constexpr UINT IDS_DGN_TOO_LARGE = 21000;
const FilterCodeText kDgnCodes[] = {{kErrorTooLarge, IDS_DGN_TOO_LARGE}};

GX_EXPORT int DGNEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length, kDgnCodes, std::size(kDgnCodes));
}
