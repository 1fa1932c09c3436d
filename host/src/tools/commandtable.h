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
// The command object's properties (toolproperties.cpp): the fields of the running tool of that command,
// else the tool's named properties; and the type of its family.
HRESULT GetCommandProperties(AppStruct* app, LONG id, IHostToolProperties** properties);
HRESULT GetCommandKind(AppStruct* app, LONG id, LONG* kind);
// IHostApplication 57: the host type of a property of the tool (family, tool) by index (VT_I4) or id
// (VT_UI4): 1 a number, 2 a text, 6 a number that locks.
HRESULT GetToolPropertyType(AppStruct* app, LONG family, LONG tool, const VARIANT* index, SHORT* type);

} // namespace hostdb
