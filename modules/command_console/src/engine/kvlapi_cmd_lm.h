// Local-menu options of the running tools on the command line.
#pragma once

#include <afx.h>
#include <oaidl.h>
#include <windows.h>

void commandLocalMenuUpdate(VARIANT* menu, int add);
void commandLocalMenuAdd(VARIANT* menu);
int commandLocalMenuRemove(VARIANT* tool);
int commandLocalMenuIsOption(const char* name);
int commandLocalMenuChoose(const char* name);
int commandLocalMenuGetNames(UINT toolId, CString* out);
void commandLocalMenuCommand(UINT commandId);
