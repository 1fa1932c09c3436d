// Inspector-bar values: no tool's bar is recorded yet, so no field entry is ever active and no
// name or value is taken.
#include "kvlapi_cmd_ib.h"

void commandInspectorBarUpdate(UINT, int) {}

void commandInspectorBarAdd(UINT) {}

void commandInspectorBarRemove(UINT) {}

int commandInspectorBarIsActive() {
    return 0;
}

int commandInspectorBarIsActiveField(const char*) {
    return 0;
}

WORD commandInspectorBarGetFieldType() {
    return 0;
}

int commandInspectorBarSetText(const char*) {
    return 0;
}

int commandInspectorBarCheckValue(const char*, const VARIANT*) {
    return 0;
}

int commandInspectorBarGetNames(UINT, CString*) {
    return 0;
}

int commandInspectorBarInput(const char*, const char*, int) {
    return 0;
}

int commandInspectorBarLock(int, int, int, int) {
    return 0;
}

int commandInspectorBarEndPoint() {
    return 1;
}
