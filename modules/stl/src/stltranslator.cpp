// The entries of StlTranslator: the file-translator protocol with the stem STL, and the module's
// start-up.
#include "generatestl.h"
#include "stlexportdialog.h"
#include "stlimport.h"
#include "stlres.h"

#include "dbutil/finitevalues.h"
#include "filtererror.h"
#include "filterentry.h"

const DWORD g_filterImportHelpContext = 149808;
const DWORD g_filterExportHelpContext = 149824;

namespace {

const FilterCodeText kStlCodes[] = {{-32755, IDS_STL_NO_SOLIDS}};

} // namespace

GX_FILTER_MODULE_MAIN()

GX_EXPORT int STLCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int STLSETUP(AppStruct* app, int import) {
    return import ? FilterSetupNothing(import) : FilterSetupDialog<CSTLExportDialog>(app);
}

GX_EXPORT int STLREAD(const char* path, int reserved, int flags, DrawingStruct* drawing, AppStruct* app,
                      MatrixStruct* transform, int merge) {
    FilterSetFailureWords(0, CString());
    CSTlImport importer(path, app, flags, drawing);
    return importer.Run();
}

GX_EXPORT int STLWRITE(const char* path, int reserved, GraphicStruct* root, DrawingStruct* drawing, AppStruct* app,
                       int selection) {
    return FilterRunGuarded([&] {
        // The writer reads every vertex of a surface as it writes it: the export first takes large
        // surfaces as finite and has the writer look at their values on the way, so each is read once.
        // Should one hold a value that is not finite, the export is made again, every value looked at
        // before the walk, so that the file is the one written without that surface.
        for (const bool trust : {true, false}) {
            CFiniteValuesScope finiteValues({root, DrawingGetModelRoot(drawing)}, trust);
            // What is written is moved into the positive octant by its own least corner, which a walk
            // that only measures finds first (what is left out, on hidden layers or of other kinds,
            // moves nothing). A model reaching nowhere below zero is not moved: no such walk.
            StlVector offset;
            if (CGenerateStl::ReachesBelowZero(DrawingGetModelRoot(drawing))) {
                CGenerateStl measure(app, root, drawing, CHMatrix(), static_cast<DWORD>(selection), path,
                                     StlPass::Measure);
                if (measure.ExportDrawing() == FILTER_ERR_CANCELLED) return FILTER_ERR_CANCELLED;
                offset = measure.MeasuredOffset();
            }
            CGenerateStl generator(app, root, drawing, CHMatrix(), static_cast<DWORD>(selection), path);
            generator.SetOffset(offset);
            const int result = generator.ExportDrawing();
            if (trust && result != FILTER_ERR_CANCELLED &&
                (generator.FoundNonFinite() || !finiteValues.TrustedVerticesFinite()))
                continue;
            return result == 0 ? 1 : result;
        }
        return FILTER_ERR_UNKNOWN;
    });
}

GX_EXPORT int STLEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length, kStlCodes, sizeof kStlCodes / sizeof kStlCodes[0]);
}
