// Command aliases and the console's settings file.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <cstddef>

// Alias (lower case) -> menu path, and menu path -> its alias list ("a,b,c").
CMapStringToString& commandAliasMap();
CMapStringToString& commandAliasLists();

// ---- the settings file ("cmdconsole.txt" in the current profile folder) -------------------------
// The profile folder followed by the file name ("cmdconsole.txt" for null), whatever its length;
// answers the path's length.
int appGetSettingsPath(CString* out, const char* fileName);
BOOL appWriteSetting(const char* section, const char* key, const char* value, const char* fileName);
BOOL appDeleteSettingsSection(const char* section);
void appReadSettingsSection(const char* section, CStringArray* keys, CStringArray* values);
int appAppendSettingsLine(const char* key, const char* value, const char* fileName);
BOOL appOpenSettingsFile();

// ---- the alias operations ------------------------------------------------------------------------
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

// The alias list of the first row of a default alias table (rows of a menu path and an alias list,
// each ended by a 0 byte, up to an empty menu path) whose menu path equals `menuPath` without
// regard to case. The walk never reads past `size` bytes: a table cut short ends there.
BOOL commandFindAliasRow(const void* table, size_t size, const char* menuPath, CString* list);
