// What the host keeps for the named-object palette: the application's layer-name pattern variable,
// the viewport's state word, and the host's own dialog commands its main window receives.
#pragma once

#include "coredb.h"

// The application's string variable (128 bytes) whose text names a new layer template; a new
// application holds kLayerNamePatternDefault in it.
enum { APP_VAR_LAYER_NAME_PATTERN = 20912 };
inline constexpr const char kLayerNamePatternDefault[] = " @";

// Bits of a viewport's state word (ViewportRecStateWord), apart from its flag word.
enum : DWORD {
    VIEWPORT_STATE_KEEP_SELECTION = 0x1000, // the graphic selection is kept after the host's dialogs
};

// The host's dialogs that its main window opens on WM_COMMAND with these ids (lParam 0); the main
// window's log records them (HostTakeMainWindowLog).
enum : UINT {
    HOST_CMD_LAYERS_DIALOG = 39257,
    HOST_CMD_VIEWS_DIALOG = 40030,
    HOST_CMD_CAMERAS_DIALOG = 38060,
    HOST_CMD_LIGHTS_DIALOG = 38049,
    HOST_CMD_CATEGORIES_DIALOG = 40033,
};

extern "C" {

// The viewport's state word (0 for no viewport; a new viewport's is 0).
GX_API DWORD ViewportRecStateWord(const ViewportStruct* viewport);
GX_API void ViewportRecSetStateWord(ViewportStruct* viewport, DWORD word);

} // extern "C"

namespace hostdb {
// Gives a new application's variables the palette's defaults.
void FillPaletteVariableDefaults(AppStruct* app);
} // namespace hostdb
