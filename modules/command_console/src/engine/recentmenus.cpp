// The recent menus: no menu is built yet and nothing is recalled.
#include "recentmenus.h"

int CRecentMenus::BuildCommandsMenu(UINT) {
    return 0;
}

int CRecentMenus::BuildInputMenu(UINT) {
    return 0;
}

HMENU CRecentMenus::BuildRepeatMenu(UINT) {
    return nullptr;
}

HMENU CRecentMenus::BuildLocalMenu(UINT, UINT) {
    return nullptr;
}

int CRecentMenus::AttachCommandsSubmenu(HMENU, UINT) {
    return -1;
}

int CRecentMenus::AttachInputSubmenu(HMENU, UINT) {
    return -1;
}

BOOL CRecentMenus::IsCommandId(UINT) const {
    return FALSE;
}

BOOL CRecentMenus::IsInputId(UINT) const {
    return FALSE;
}

BOOL CRecentMenus::IsRepeatId(UINT) const {
    return FALSE;
}

BOOL CRecentMenus::GetCommandEntry(UINT, int*, int*, CString*) {
    return FALSE;
}

BOOL CRecentMenus::GetInputEntry(UINT, int*, int*, CString*) {
    return FALSE;
}

BOOL CRecentMenus::BrowseCommands(BOOL, HWND) {
    return FALSE;
}

BOOL CRecentMenus::BrowseInputs(BOOL, HWND) {
    return FALSE;
}

void CRecentMenus::ResetBrowsing() {}

CString CRecentMenus::MapRecalledText(const char* text) const {
    return CString(text ? text : "");
}

void CRecentMenus::SetPreviousCommand(UINT) {}

CRecentMenus& recentMenus() {
    static CRecentMenus menus;
    return menus;
}
