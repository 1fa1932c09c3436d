// The recent commands and recent input as menus, and browsing them in an input field.
#pragma once

#include <afx.h>
#include <afxwin.h>

class CRecentMenus {
public:
    int BuildCommandsMenu(UINT first);
    int BuildInputMenu(UINT first);
    HMENU BuildRepeatMenu(UINT id);
    HMENU BuildLocalMenu(UINT first, UINT last);
    int AttachCommandsSubmenu(HMENU menu, UINT first);
    int AttachInputSubmenu(HMENU menu, UINT first);
    BOOL IsCommandId(UINT id) const;
    BOOL IsInputId(UINT id) const;
    BOOL IsRepeatId(UINT id) const;
    BOOL GetCommandEntry(UINT id, int* kind, int* entryId, CString* text);
    BOOL GetInputEntry(UINT id, int* kind, int* entryId, CString* text);
    BOOL BrowseCommands(BOOL up, HWND edit);
    BOOL BrowseInputs(BOOL up, HWND edit);
    void ResetBrowsing();
    CString MapRecalledText(const char* text) const;
    void SetPreviousCommand(UINT id);
};

// The module's one object.
CRecentMenus& recentMenus();
