// Aliases and the settings file: no alias is recorded yet and nothing is read or written.
#include "kvlapi_settings.h"

CMapStringToString& commandAliasMap() {
    static CMapStringToString map;
    return map;
}

CMapStringToString& commandAliasLists() {
    static CMapStringToString map;
    return map;
}

int appGetSettingsPath(CString* out, const char*) {
    if (out) out->Empty();
    return 0;
}

BOOL appWriteSetting(const char*, const char*, const char*, const char*) {
    return FALSE;
}

BOOL appDeleteSettingsSection(const char*) {
    return FALSE;
}

void appReadSettingsSection(const char*, CStringArray*, CStringArray*) {}

int appAppendSettingsLine(const char*, const char*, const char*) {
    return 0;
}

BOOL appOpenSettingsFile() {
    return FALSE;
}

void commandLoadAliases() {}

BOOL commandFindAlias(const char*, CString*) {
    return FALSE;
}

void commandSetAliases(const char*, const char*) {}

void commandRemoveAliases(const char*) {}

int commandUnassignAliases(const char*, const char*) {
    return 1;
}

int commandClearAliases() {
    return 1;
}

void commandMergeDefaultAliases(const char*) {}

BOOL commandFindDefaultAliases(const char*, CString* list) {
    if (list) list->Empty();
    return FALSE;
}

void commandAddHostAliases(const char*, const char*) {}

void commandAddDefaultAlias(const char*, const char*) {}

CString commandMakeAliasName(const CString& text) {
    return text;
}
