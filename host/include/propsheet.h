// The host's property-sheet library: the material control a module shows over its own window.
#pragma once

#include <windows.h>

extern "C" {
// Shows a popup of the current application's material names (the entries of its material table,
// in table order, the current one checked) at the lower left of the screen rectangle, owned by
// `parent`. When the user picks one, *name receives a copy of it (CoTaskMemAlloc: the caller frees
// it with CoTaskMemFree) and the answer is TRUE; FALSE when the popup closes without a choice or
// there is no material to offer (*name is then null).
GX_API BOOL propsheetCreateMaterialControl(HWND parent, const RECT* screenRect, const char* current, char** name);
}
