// Inspector-bar values on the command line: the fields of each tool's bar, the active field entry.
#pragma once

#include "stringtree.h"

#include <afx.h>
#include <afxcoll.h>
#include <oaidl.h>
#include <windows.h>

#include <memory>
#include <vector>

// The fields of one tool, in the order its property collection gives them; index i of the ids, the
// flags and the names describes the same field.
struct CKvlInspectorBarInfo {
    enum : DWORD { kAvailable = 4, kLocked = 2, kHighlighted = 0x400 };

    CString name;
    UINT toolId = 0;
    CDWordArray propertyIds;
    CDWordArray flags;
    CKeywordTable names;

    // The first index holding the property id, -1 for none.
    int PositionOf(int propertyId) const;
};

// The module's records and its field entry (active while both indexes are set).
struct CKvlInspectorBars {
    std::vector<std::unique_ptr<CKvlInspectorBarInfo>> records;
    int activeInfo = -1;
    int activeField = -1;
};
CKvlInspectorBars& commandInspectorBars();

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
// Forgets every record and the field entry (tests start afresh).
void commandInspectorBarReset();
