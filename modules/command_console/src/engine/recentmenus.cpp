// The "Recent Commands" and "Recent Input" submenus and the "Repeat" entry, built from the recent
// list each time they are asked for, and Up and Down in an input field walking the same list.
#include "recentmenus.h"

#include "kvlapi_app.h"
#include "kvlapi_appmain.h"
#include "recent.h"

namespace {

// This is the same value that recentNext and recentPrev take for the head or tail. Browse checks
// for it first and picks the starting end itself.
const POSITION kNotBrowsing = reinterpret_cast<POSITION>(intptr_t{-1});

// Stricter than the test in Browse, which skips recentIsToolCommand: a keyword of kind 1 can be
// recalled with the keys but gets no menu item.
bool IsCommandEntry(int kind, int id, const CString& text) {
    return kind == 1 && !recentIsCancelOrEnter(text) && recentIsToolCommand(kind, id, text);
}

bool IsInputEntry(int kind) {
    return kind == 7 || kind == 8;
}

// An item's id, type, data and text (up to 260 characters).
struct ItemCopy {
    MENUITEMINFOA info{};
    char text[261] = {};
};

// After the call info.dwTypeData points into this same object's text buffer, so an ItemCopy must
// be used in place: a copied one would still point at the first one's buffer.
bool ReadItem(HMENU menu, UINT item, BOOL byPosition, ItemCopy& copy) {
    copy.info.cbSize = sizeof copy.info;
    copy.info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
    copy.info.dwTypeData = copy.text;
    copy.info.cch = sizeof copy.text;
    return GetMenuItemInfoA(menu, item, byPosition, &copy.info);
}

// The position of the item with the id in the menu itself, -1 when it has none.
int ItemPosition(HMENU menu, UINT id) {
    // An invalid menu gives a count of -1, so the loop is skipped and the answer is -1.
    // GetMenuItemID also gives -1 for an item that opens a popup, so an item that already received
    // its submenu is not found again.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (GetMenuItemID(menu, i) == id) return i;
    return -1;
}

// Turns the item at the position into a popup holding a copy of `popup`'s items; it keeps its text.
void AttachCopy(HMENU menu, int position, const CMenu& popup) {
    // A copy is attached because a menu destroys its submenus with itself, while GetEntry still
    // needs the object's own popup after the host menu is gone.
    HMENU copy = CreatePopupMenu();
    for (UINT i = 0; i < popup.GetMenuItemCount(); ++i) {
        ItemCopy item;
        // The item data, a position in the recent list, travels with the copy, as do the id and
        // the text.
        if (ReadItem(popup, i, TRUE, item)) InsertMenuItemA(copy, i, TRUE, &item.info);
    }
    MENUITEMINFOA attach{};
    attach.cbSize = sizeof attach;
    attach.fMask = MIIM_SUBMENU;
    attach.hSubMenu = copy;
    // Once attached, the copy belongs to the menu. When attaching fails nothing owns it, so it is
    // destroyed here.
    if (!SetMenuItemInfoA(menu, UINT(position), TRUE, &attach)) DestroyMenu(copy);
}

} // namespace

CRecentMenus::CRecentMenus() : m_commandBrowse(kNotBrowsing), m_inputBrowse(kNotBrowsing) {}

// Fills the popup from the newest entry to older ones until maxItems match. Ids run without gaps
// from the start id, so id minus start is the item's position, which GetEntry relies on. With
// first = 0, defaultFirst = 61100 and three matches, the items are 61100 to 61102, rangeFirst is
// 61100 and rangeEnd 61103.
int CRecentMenus::BuildMenu(CMenu& menu, UINT first, UINT defaultFirst, int maxItems, bool commands, UINT& rangeFirst,
                            UINT& rangeEnd) {
    menu.DestroyMenu();
    menu.CreatePopupMenu();
    const UINT start = first ? first : defaultFirst;
    int count = 0;
    for (POSITION pos = recentFirst(0); pos && count < maxItems;) {
        // Kept because recentNext moves pos on; that move also lets the continue below go straight
        // to the next entry.
        const POSITION entry = pos;
        int kind = 0, id = 0;
        CString text;
        recentNext(&pos, &kind, &id, &text, 0);
        if (commands ? !IsCommandEntry(kind, id, text) : !IsInputEntry(kind)) continue;
        const CString shown = appNormalizeInput(text, TRUE);
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        info.fType = MFT_STRING;
        info.wID = start + UINT(count);
        // The item refers to its list entry and not to its label, so GetEntry can give back the
        // recorded text although the label is the normalised form.
        info.dwItemData = reinterpret_cast<ULONG_PTR>(entry);
        info.dwTypeData = const_cast<LPSTR>(shown.GetString());
        menu.InsertMenuItem(UINT(count), &info, TRUE);
        ++count;
    }
    rangeFirst = start;
    // The end is exclusive: with no matching entry it equals the start and the range holds no id.
    rangeEnd = start + UINT(count);
    return count;
}

int CRecentMenus::BuildCommandsMenu(UINT first) {
    return BuildMenu(m_commandsMenu, first, kFirstCommandItem, kMaxCommandItems, true, m_commandFirst, m_commandEnd);
}

int CRecentMenus::BuildInputMenu(UINT first) {
    return BuildMenu(m_inputMenu, first, kFirstInputItem, kMaxInputItems, false, m_inputFirst, m_inputEnd);
}

// Answers the item's position even when there are no recent commands; the item then stays a plain
// one. When the menu lacks the item, the answer is -1 and the commands popup is not rebuilt.
int CRecentMenus::AttachCommandsSubmenu(HMENU menu, UINT first) {
    const int position = ItemPosition(menu, kRecentCommandsItem);
    if (position >= 0 && BuildCommandsMenu(first) > 0) AttachCopy(menu, position, m_commandsMenu);
    return position;
}

int CRecentMenus::AttachInputSubmenu(HMENU menu, UINT first) {
    const int position = ItemPosition(menu, kRecentInputItem);
    if (position >= 0 && BuildInputMenu(first) > 0) AttachCopy(menu, position, m_inputMenu);
    return position;
}

// The returned popup belongs to the caller. It is null when the menu resource cannot be loaded or
// has no popup at its first place.
HMENU CRecentMenus::BuildLocalMenu(UINT first, UINT last) {
    HMENU bar = LoadMenuA(appGetResourceModule(), MAKEINTRESOURCEA(6003));
    if (!bar) return nullptr;
    HMENU popup = GetSubMenu(bar, 0);
    if (popup) RemoveMenu(bar, 0, MF_BYPOSITION); // the popup outlives the bar it came in
    DestroyMenu(bar);
    if (!popup) return nullptr;
    // With first = 1000 and last = 1100, commands get 1000 to 1049 and inputs 1050 to 1099. An
    // Attach call below that finds its item narrows its range to the items really built: three
    // commands leave 1000 to 1002.
    m_commandFirst = first;
    m_commandEnd = first + 50;
    m_inputFirst = first + 50;
    m_inputEnd = last;
    AttachCommandsSubmenu(popup, first);
    AttachInputSubmenu(popup, first + 50);
    return popup;
}

// The object keeps ownership of the returned menu: the next call destroys it, so a handle from an
// earlier call must not be used after that. It reads the commands popup as last built, so
// BuildCommandsMenu has to run first.
HMENU CRecentMenus::BuildRepeatMenu(UINT id) {
    if (m_repeatMenu) DestroyMenu(m_repeatMenu);
    m_repeatMenu = CreatePopupMenu();
    m_repeatId = 0;
    if (!m_commandsMenu.GetSafeHmenu() || m_commandsMenu.GetMenuItemCount() < 2) return nullptr;
    m_repeatId = id;
    ItemCopy item;
    // Position 0 is the newest command, so position 1 is the one before it; that is why fewer than
    // two items give no menu.
    if (ReadItem(m_commandsMenu, 1, TRUE, item) && item.info.wID != 0) {
        char repeat[64] = "";
        LoadStringA(appGetResourceModule(), kRepeatString, repeat, sizeof repeat);
        const CString text = CString(repeat) + " " + item.text;
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        info.wID = id;
        info.dwItemData = item.info.dwItemData;
        info.dwTypeData = const_cast<LPSTR>(text.GetString());
        InsertMenuItemA(m_repeatMenu, 0, TRUE, &info);
    }
    return m_repeatMenu;
}

// An id counts when it lies in the fixed range, whose last id is included, or in the range of the
// last build, whose end is not.
BOOL CRecentMenus::IsCommandId(UINT id) const {
    return (id >= kFirstCommandItem && id <= kLastCommandItem) || (id >= m_commandFirst && id < m_commandEnd);
}

BOOL CRecentMenus::IsInputId(UINT id) const {
    return (id >= kFirstInputItem && id <= kLastInputItem) || (id >= m_inputFirst && id < m_inputEnd);
}

BOOL CRecentMenus::IsRepeatId(UINT id) const {
    return m_commandsMenu.GetSafeHmenu() && m_commandsMenu.GetMenuItemCount() > 1 && id == m_repeatId;
}

// Ids of the fixed range are looked up by id; other ids by their offset from the first one: with
// first = 1000, id 1002 reads position 2. The fixed range is tried first.
BOOL CRecentMenus::GetEntry(UINT id, const CMenu& popup, UINT lowest, UINT highest, UINT first, UINT end, int* kind,
                            int* entryId, CString* text) const {
    ItemCopy item;
    bool found = false;
    if (id >= lowest && id <= highest)
        found = ReadItem(popup, id, FALSE, item);
    else if (id >= first && id < end)
        found = ReadItem(popup, id - first, TRUE, item);
    if (!found) return FALSE;
    // recentNext moves this local copy; the position stored in the menu item stays as it is.
    POSITION entry = reinterpret_cast<POSITION>(item.info.dwItemData);
    return recentNext(&entry, kind, entryId, text, 0);
}

BOOL CRecentMenus::GetCommandEntry(UINT id, int* kind, int* entryId, CString* text) {
    return GetEntry(id, m_commandsMenu, kFirstCommandItem, kLastCommandItem, m_commandFirst, m_commandEnd, kind,
                    entryId, text);
}

BOOL CRecentMenus::GetInputEntry(UINT id, int* kind, int* entryId, CString* text) {
    return GetEntry(id, m_inputMenu, kFirstInputItem, kLastInputItem, m_inputFirst, m_inputEnd, kind, entryId, text);
}

// Walks the recent list from the browse position to the next entry of the kind; at the end of the
// list the walk starts again from the other end, once.
BOOL CRecentMenus::Browse(BOOL up, POSITION& browse, bool commands, CString* found) {
    // A fresh walk starts at the newest entry for Up and at the oldest for Down.
    bool fresh = browse == kNotBrowsing || browse == nullptr;
    POSITION pos = fresh ? (up ? recentFirst(0) : recentLast(0)) : browse;
    int kind = 0, id = 0;
    CString text;
    // The stored position is the entry shown last. Reading it here only steps past it, so the same
    // text does not come up twice in a row.
    if (!fresh && !(up ? recentNext(&pos, &kind, &id, &text, 0) : recentPrev(&pos, &kind, &id, &text, 0)))
        pos = nullptr;
    for (;;) {
        if (!pos) {
            // A walk that was already fresh has now seen the whole list without a match and gives
            // up; otherwise it restarts once. With A newer than B, Up gives A, B and then A again.
            browse = kNotBrowsing;
            if (fresh) return FALSE;
            fresh = true;
            pos = up ? recentFirst(0) : recentLast(0);
            continue;
        }
        // Stored before the step below moves pos, so it names the entry whose text is returned.
        browse = pos;
        if (up)
            recentNext(&pos, &kind, &id, &text, 0);
        else
            recentPrev(&pos, &kind, &id, &text, 0);
        if (commands ? (kind == 1 && !recentIsCancelOrEnter(text)) : IsInputEntry(kind)) break;
    }
    *found = text;
    return TRUE;
}

namespace {

// Replacing the selection, unlike setting the text alone, leaves the caret behind the inserted
// text, ready for typing.
void ReplaceInput(HWND edit, const CString& text) {
    SetFocus(edit);
    SetWindowTextA(edit, "");
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.GetString()));
}

} // namespace

BOOL CRecentMenus::BrowseCommands(BOOL up, HWND edit) {
    CString text;
    if (!Browse(up, m_commandBrowse, true, &text)) return FALSE;
    ReplaceInput(edit, text);
    return TRUE;
}

BOOL CRecentMenus::BrowseInputs(BOOL up, HWND edit) {
    CString text;
    if (!Browse(up, m_inputBrowse, false, &text)) {
        // With both texts empty, MapRecalledText passes on whatever is typed unchanged.
        m_recalledText.Empty();
        m_shownRecalledText.Empty();
        return FALSE;
    }
    m_recalledText = text;
    m_shownRecalledText = appNormalizeInput(text, FALSE);
    ReplaceInput(edit, m_shownRecalledText);
    return TRUE;
}

void CRecentMenus::ResetBrowsing() {
    m_commandBrowse = m_inputBrowse = kNotBrowsing;
    m_recalledText.Empty();
    m_shownRecalledText.Empty();
}

// Gives back the full recorded text when the recalled form is submitted unedited, ignoring case.
// If 10.123456 was shown as 10.12, then 10.12 maps to 10.123456, while an edited 10.13 is returned
// as typed.
CString CRecentMenus::MapRecalledText(const char* text) const {
    const CString typed = text ? text : "";
    if (!typed.IsEmpty() && !m_recalledText.IsEmpty() && !m_shownRecalledText.IsEmpty() &&
        m_shownRecalledText.CompareNoCase(typed) == 0)
        return m_recalledText;
    return typed;
}

void CRecentMenus::SetPreviousCommand(UINT id) {
    // An unchanged id posts nothing. The message is posted, not sent, so this returns before the
    // main window handles it.
    if (id == m_previousCommand) return;
    m_previousCommand = id;
    HWND main = appGetMainWindow();
    if (IsWindow(main)) PostMessageA(main, appMsgExternalUi(), 14, LPARAM(id));
}

CRecentMenus& recentMenus() {
    static CRecentMenus menus;
    return menus;
}
