// The slots of IHostApplication over the command table and the application's IHostCommands
// (commandtable.cpp); the application's COM object passes its record.
#pragma once

#include "hostcom.h"

#include <coredb.h>

namespace hostdb {

HRESULT GetCommandMenuPath(AppStruct* app, const VARIANT& key, BSTR* path);
HRESULT GetCommandDescription(AppStruct* app, const VARIANT& path, BSTR* description);
HRESULT GetCommandAliases(AppStruct* app, const VARIANT& key, BSTR* aliases);
HRESULT FindCommandByPath(AppStruct* app, const VARIANT& path, LONG* id);
HRESULT RunCommand(AppStruct* app, const VARIANT& id);
// A new IHostCommands of the application in *out (one reference).
HRESULT QueryHostCommands(AppStruct* app, void** out);

} // namespace hostdb
