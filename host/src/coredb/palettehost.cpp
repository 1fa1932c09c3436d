// The host's side of the named-object palette: the layer-name pattern variable's default and the
// viewport's state word.
#include "records.h"

#include <coredb/palettehost.h>

void hostdb::FillPaletteVariableDefaults(AppStruct* app) {
    TableSetStringVar(app->variables, APP_VAR_LAYER_NAME_PATTERN, kLayerNamePatternDefault);
}

extern "C" {

DWORD ViewportRecStateWord(const ViewportStruct* viewport) {
    return viewport ? viewport->stateWord : 0;
}

void ViewportRecSetStateWord(ViewportStruct* viewport, DWORD word) {
    if (viewport) viewport->stateWord = word;
}

} // extern "C"
