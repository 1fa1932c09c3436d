// Command aliases and the console's settings file.
#pragma once

#include <afx.h>
#include <afxcoll.h>

// Alias (lower case) -> menu path, and menu path -> its alias list ("a,b,c").
CMapStringToString& commandAliasMap();
CMapStringToString& commandAliasLists();

int appGetSettingsPath(CString* out, const char* fileName);
BOOL appWriteSetting(const char* section, const char* key, const char* value, const char* fileName);
BOOL appDeleteSettingsSection(const char* section);
void appReadSettingsSection(const char* section, CStringArray* keys, CStringArray* values);
int appAppendSettingsLine(const char* key, const char* value, const char* fileName);
BOOL appOpenSettingsFile();

void commandLoadAliases();
BOOL commandFindAlias(const char* alias, CString* command);
void commandSetAliases(const char* menuPath, const char* list);
void commandRemoveAliases(const char* list);
int commandUnassignAliases(const char* menuPath, const char* list);
int commandClearAliases();
void commandMergeDefaultAliases(const char* menuPath);
BOOL commandFindDefaultAliases(const char* menuPath, CString* list);
void commandAddHostAliases(const char* menuPath, const char* list);
void commandAddDefaultAlias(const char* menuPath, const char* alias);
CString commandMakeAliasName(const CString& text);
