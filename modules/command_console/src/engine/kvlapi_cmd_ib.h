// Inspector-bar values on the command line: the fields of each tool's bar, the active field entry.
#pragma once

#include <afx.h>
#include <oaidl.h>
#include <windows.h>

void commandInspectorBarUpdate(UINT toolId, int add);
void commandInspectorBarAdd(UINT toolId);
void commandInspectorBarRemove(UINT toolId);
int commandInspectorBarIsActive();
int commandInspectorBarIsActiveField(const char* name);
WORD commandInspectorBarGetFieldType();
int commandInspectorBarSetText(const char* text);
int commandInspectorBarCheckValue(const char* name, const VARIANT* value);
int commandInspectorBarGetNames(UINT toolId, CString* out);
int commandInspectorBarInput(const char* name, const char* value, int kind);
int commandInspectorBarLock(int toolId, int propertyId, int lock, int force);
int commandInspectorBarEndPoint();
