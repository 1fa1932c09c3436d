// Local-menu options of the running tools on the command line: the host describes each tool's
// local menu, the user picks an option by its name or abbreviation, the prompt lists the names.
#pragma once

#include "stringtree.h"

#include <afx.h>
#include <afxtempl.h>
#include <oaidl.h>
#include <windows.h>

#include <memory>
#include <vector>

// Host command ids of local-menu items; the tool knows such an item by the id less kLocalMenuIdShift.
inline constexpr UINT kFirstLocalMenuId = 37000;
inline constexpr UINT kLastLocalMenuId = 37499;
inline constexpr UINT kLocalMenuIdShift = 36901;
// An option whose state has this bit (bit 2) is chosen by name but not listed in the prompt.
inline constexpr DWORD kLocalMenuUnlisted = 4;

// The options of one tool, in the order the host listed them.
class CKvlLocalMenuInfo {
public:
    // Reads the host's description: a one-dimensional array of VARIANTs, element 0 the tool id, then
    // one triple of option id (VT_UI4), name (VT_BSTR) and state (VT_UI4) per option. FALSE when an
    // element cannot be read or converted, or the last triple is cut: the record is then unusable.
    BOOL Build(const VARIANT* menu);
    // The tool id, or one of the option ids.
    BOOL Holds(UINT id) const;
    // The option's index by name or abbreviation (exact, then upper-cased); -1 when none.
    int FindOption(const char* name) const;
    // Appends the names of the options listed in the prompt, joined by "/"; TRUE when one was.
    BOOL GetNames(CString* out) const;

    UINT m_toolId = 0;
    CArray<UINT, UINT> m_optionIds;
    CArray<DWORD, DWORD> m_states;
    CKeywordTable m_names;
};

// The module's records, one per tool whose local menu the host has set.
class CKvlLocalMenus {
public:
    // The first record of the tool id or holding the id as an option; -1 when none.
    int FindTool(UINT id) const;
    // The first record offering the option name; -1 when none. `option` receives its index.
    int FindOption(const char* name, int* option) const;
    int GetCount() const { return int(m_menus.size()); }
    CKvlLocalMenuInfo& GetAt(int index) { return *m_menus[size_t(index)]; }
    void Set(std::unique_ptr<CKvlLocalMenuInfo> menu);
    void RemoveAt(int index);
    void RemoveAll();

private:
    std::vector<std::unique_ptr<CKvlLocalMenuInfo>> m_menus;
};

CKvlLocalMenus& commandLocalMenus();

// Sets (add non-zero) or drops a tool's local menu, as the host's notifications tell.
void commandLocalMenuUpdate(VARIANT* menu, int add);
// Registers a description, replacing the record of its tool; a malformed one registers nothing and
// is traced "Wrong Local Menu Info".
void commandLocalMenuAdd(VARIANT* menu);
// Drops the tool's record: 1 when dropped or when no record exists at all, 0 for an id that does not
// convert or names no tool.
int commandLocalMenuRemove(VARIANT* tool);
// 1 when some tool offers an option of that name.
int commandLocalMenuIsOption(const char* name);
// Chooses the named option in the running tool through the runner (ids 37000-37499 reach the tool
// less 36901); 1 when it was passed on.
int commandLocalMenuChoose(const char* name);
// Appends the names of the tool's listed options (toolId 0: every tool's list, "\r\n" between
// lists); 1 when a name was appended.
int commandLocalMenuGetNames(UINT toolId, CString* out);
// A local-menu item chosen in the menu itself: its name is echoed and recorded as an option action;
// an id that is no option and has no accelerator is traced.
void commandLocalMenuCommand(UINT commandId);
