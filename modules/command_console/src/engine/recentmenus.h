// The recent commands and recent input as menus, and browsing them in an input field.
#pragma once

#include <afx.h>
#include <afxwin.h>

// Menu ids: the items that receive the submenus (menus 6002 "History" and 6003 "LocalMenu Append"),
// the "Repeat" string, and the default first ids of the command and input items.
inline constexpr UINT kRecentCommandsItem = 61000;
inline constexpr UINT kRecentInputItem = 61001;
inline constexpr UINT kRepeatString = 61002;
inline constexpr UINT kFirstCommandItem = 61100;
inline constexpr UINT kLastCommandItem = 61199;
inline constexpr UINT kFirstInputItem = 61201;
inline constexpr UINT kLastInputItem = 61300;
inline constexpr int kMaxCommandItems = 11;
inline constexpr int kMaxInputItems = 21;

class CRecentMenus {
public:
    CRecentMenus();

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

    POSITION m_commandBrowse; // (POSITION)-1 when not browsing
    POSITION m_inputBrowse;
    CString m_recalledText;      // the full text of the input last recalled
    CString m_shownRecalledText; // the form put into the input field for it
    CMenu m_commandsMenu;
    CMenu m_inputMenu;
    UINT m_commandFirst = kFirstCommandItem, m_commandEnd = kFirstCommandItem;
    UINT m_inputFirst = kFirstInputItem, m_inputEnd = kFirstInputItem;
    UINT m_previousCommand = 0;
    HMENU m_repeatMenu = nullptr;
    UINT m_repeatId = 0;

private:
    int BuildMenu(CMenu& menu, UINT first, UINT defaultFirst, int maxItems, bool commands, UINT& rangeFirst, UINT& rangeEnd);
    BOOL GetEntry(UINT id, const CMenu& popup, UINT lowest, UINT highest, UINT first, UINT end, int* kind, int* entryId,
                  CString* text) const;
    BOOL Browse(BOOL up, POSITION& browse, bool commands, CString* found);
};

// The module's one object.
CRecentMenus& recentMenus();
