// The translator module's own instance and its language resource module.
//
// A translator's DllMain calls FilterModuleAttach(instance) on process attach and FilterModuleDetach()
// on process detach. Where no DllMain ran (the framework linked statically into a test program), the
// instance is the binary that contains the framework.
#pragma once

#include <windows.h>

// The module's own instance (its RCDATA resources live there).
HINSTANCE GetFilterInstance();
// The language resource module, or the module's own instance when there is none: strings and dialog
// templates are loaded from it.
HINSTANCE GetResourceInstance();

// Asks the host's language library ("langpack.dll", entry "LoadResExtDLL") for the resource module of
// `instance`; the library is freed again at once. Answers `instance` itself when the library, its entry
// or a language module is missing. Never fails.
HINSTANCE LoadResourceModule(HINSTANCE instance, int argument);

// Process attach: keeps `instance` and loads its resource module (LoadResourceModule(instance, 1)).
void FilterModuleAttach(HINSTANCE instance);
// Process detach: frees the resource module when it is not the module itself and forgets both.
void FilterModuleDetach();
