// Local-menu options: no tool's menu is recorded yet, so no option name is known.
#include "kvlapi_cmd_lm.h"

void commandLocalMenuUpdate(VARIANT*, int) {}

void commandLocalMenuAdd(VARIANT*) {}

int commandLocalMenuRemove(VARIANT*) {
    return 1;
}

int commandLocalMenuIsOption(const char*) {
    return 0;
}

int commandLocalMenuChoose(const char*) {
    return 0;
}

int commandLocalMenuGetNames(UINT, CString*) {
    return 0;
}

void commandLocalMenuCommand(UINT) {}
