// The host's DWG provider library. What the translators use of it: the SKP import, ImportFilter.
// This stand-in reads no SKP file; a test hook stands in for a reader. Its start brings up the DWG
// object framework and the DWG modules, as the host does before it reads or writes a DWG drawing.
#pragma once

#include "coredb.h"
#include "coredb/smartmeter.h"

#include <functional>
#include <string>
#include <vector>

extern "C" {

// Imports the SKP file at path into the drawing, showing progress on the meter; *byLayerColor (one
// byte, 0 or 1) asks that entities without a material take the by-layer colour. The callback is
// accepted as the provider takes it. Answers 1, or a negative filter code: this stand-in has no SKP
// reader, so it answers -32765 (file not open) for a file it cannot open and -32757 (unsupported file
// version) for any other, and creates nothing.
GX_API int ImportFilter(const char* path, AppStruct* app, DrawingStruct* drawing, const BYTE* byLayerColor,
                        GSmartMeter* meter, const void* callback = nullptr);

} // extern "C"

// ---- the provider's start ----------------------------------------------------------------------
// What became of a DWG module the start tried: its name (as given, or its file in the module folder)
// and the framework's result (0 loaded; eModuleNotFound, eNotAModule, eIncompatibleModule ...; or the
// result its initApp threw).
struct DwgProviderModule {
    std::string name;
    int result;
};
// Starts the DWG object framework (the toolkit's setup file: "adinit.dat" of the host's plug-in folder,
// else the framework's own) and loads DWG modules through its dynamic linker: those of `only` (module
// names, looked for in the module folder first, or paths), else every ".drx" module of the folder and
// then every ".krx" one, each kind in name order. Answers 0, or the framework's result when it does not
// start; `modules` (when given) gets what became of each module. Each start needs a DwgProviderStop.
GX_API int DwgProviderStart(const std::string& moduleDir, const std::vector<std::string>& only,
                            std::vector<DwgProviderModule>* modules);
// Unloads the modules and ends the framework (the drawings of the framework must be gone).
GX_API void DwgProviderStop();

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
