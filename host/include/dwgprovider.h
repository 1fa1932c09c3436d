// The host's DWG provider library. What the translators use of it: the SKP import, ImportFilter.
// This stand-in reads no SKP file; a test hook stands in for a reader.
#pragma once

#include "coredb.h"
#include "coredb/smartmeter.h"

#include <functional>
#include <string>

extern "C" {

// Imports the SKP file at path into the drawing, showing progress on the meter; *byLayerColor (one
// byte, 0 or 1) asks that entities without a material take the by-layer colour. The callback is
// accepted as the provider takes it. Answers 1, or a negative filter code: this stand-in has no SKP
// reader, so it answers -32765 (file not open) for a file it cannot open and -32757 (unsupported file
// version) for any other, and creates nothing.
GX_API int ImportFilter(const char* path, AppStruct* app, DrawingStruct* drawing, const BYTE* byLayerColor,
                        GSmartMeter* meter, const void* callback = nullptr);

} // extern "C"

// ---- the stand-in host's own controls -----------------------------------------------------------
// What ImportFilter was given.
struct HostImportFilterCall {
    std::string path;
    AppStruct* app;
    DrawingStruct* drawing;
    const BYTE* byLayerColor; // the caller's byte
    GSmartMeter* meter;
};
// Replaces ImportFilter's own answer by the hook's (an empty function puts the stand-in back).
GX_API void HostSetImportFilterHook(std::function<int(const HostImportFilterCall&)> hook);
