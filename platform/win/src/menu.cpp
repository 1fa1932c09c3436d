// Menus built at run time: items, separators and submenus behind menu handles, and TrackPopupMenu,
// which asks the menu responder in place of a user.
#include "window.h"

#include <cstdio>
#include <mutex>

namespace {

// Keeps each run-time menu as a list of items behind a handle; a submenu is an item that holds
// another menu's handle. Calls turn the handle into its Menu, find an item by position or command
// id, and read or change it in place. TrackPopupMenu records the menu as text, hands its handle to
// the installed responder, checks the answer against the items, logs it, and returns or posts the
// command. The responder and the log share one mutex, which does not cover the menus themselves.
struct MenuItem {
    UINT flags = 0; // MF_STRING, MF_SEPARATOR, MF_POPUP, MF_GRAYED
    UINT_PTR id = 0;
    HMENU popup = nullptr; // an MF_POPUP item's submenu
    std::string text;
    ULONG_PTR data = 0; // the item data of MENUITEMINFOA
};

struct Menu {
    // The items lie in the vector by value, so inserting or erasing one can invalidate the
    // pointers FindItem has returned.
    std::vector<MenuItem> items;
};

struct MenuState {
    std::mutex mutex;
    gx::MenuResponder responder;
    std::vector<gx::MenuRecord> log;
};

MenuState& M() {
    // Never deleted, so the state is still usable while static objects are being destroyed at
    // exit.
    static MenuState* state = new MenuState;
    return *state;
}

// Sets the last error on failure, so callers can simply return their own failure value.
Menu* FindMenu(HMENU menu) {
    auto* m = static_cast<Menu*>(gx::HandleGet(gx::HandleValue(menu), gx::HandleKind::Menu));
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// The item at a position (MF_BYPOSITION) or of a command id, searched through the submenus too.
MenuItem* FindItem(Menu& m, UINT item, UINT flags, Menu** holder, size_t* index) {
    // A position counts in this menu only; submenus are searched just for command ids.
    if (flags & MF_BYPOSITION) {
        if (item >= m.items.size()) return nullptr;
        if (holder) *holder = &m;
        if (index) *index = item;
        return &m.items[item];
    }
    for (size_t i = 0; i < m.items.size(); ++i) {
        MenuItem& it = m.items[i];
        // Submenus are searched depth first in item order and the first match wins. The popup
        // item's own id is not compared, so a command id never finds the popup item itself.
        if (it.flags & MF_POPUP) {
            if (Menu* sub = FindMenu(it.popup))
                if (MenuItem* found = FindItem(*sub, item, flags, holder, index)) return found;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            // The holder is the menu that directly contains the item. For a command at place 0 of
            // a submenu, that is the submenu with index 0, not the menu the search began in.
            if (holder) *holder = &m;
            if (index) *index = i;
            return &it;
        }
    }
    return nullptr;
}

void Describe(HMENU menu, const std::string& indent, std::string& out) {
    Menu* m = FindMenu(menu);
    if (!m) return;
    for (const MenuItem& it : m->items) {
        out += indent;
        if (it.flags & MF_SEPARATOR) {
            out += "-\n";
            continue;
        }
        // A popup "File" holding command 5 "Open" gives ">File" and, two spaces further in on the
        // next line, "5 Open".
        out += (it.flags & MF_POPUP) ? ">" + it.text : std::to_string(it.id) + " " + it.text;
        // An item with both bits set is described as grayed only.
        if (it.flags & MF_GRAYED) out += " (grayed)";
        else if (it.flags & MF_DISABLED) out += " (disabled)"; // not choosable, yet drawn as enabled
        out += "\n";
        if (it.flags & MF_POPUP) Describe(it.popup, indent + "  ", out);
    }
}

// Whether `id` is a command the user can choose in the menu: an item that is not grayed.
bool Choosable(HMENU menu, UINT id) {
    Menu* m = FindMenu(menu);
    // An answer of 0 means that nothing was chosen, so an item with id 0 cannot count as a
    // command.
    if (!m || id == 0) return false;
    MenuItem* item = FindItem(*m, id, MF_BYCOMMAND, nullptr, nullptr);
    return item && !(item->flags & (MF_GRAYED | MF_DISABLED));
}

} // namespace

namespace gx {

MenuResponder SetMenuResponder(MenuResponder responder) {
    std::lock_guard lock(M().mutex);
    // The swap leaves the former responder in the parameter, which is returned so that a caller
    // can put it back later.
    std::swap(M().responder, responder);
    return responder;
}

std::vector<MenuRecord> MenuLog() {
    std::lock_guard lock(M().mutex);
    // The copy is made under the lock, so the caller's list does not change when later menus are
    // logged.
    return M().log;
}

void ClearMenuLog() {
    std::lock_guard lock(M().mutex);
    M().log.clear();
}

std::string DescribeMenu(HMENU menu) {
    std::string out;
    Describe(menu, "", out);
    return out;
}

} // namespace gx

extern "C" {

HMENU CreatePopupMenu() {
    const uint32_t value = gx::HandleAlloc(gx::HandleKind::Menu, new Menu);
    return gx::HandleFromValue<HMENU>(value);
}

HMENU CreateMenu() {
    return CreatePopupMenu();
}

BOOL IsMenu(HMENU menu) {
    // Asks the handle table directly, because FindMenu would set the last error for what is only a
    // question.
    return gx::HandleGet(gx::HandleValue(menu), gx::HandleKind::Menu) != nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    Menu* m = FindMenu(menu);
    if (!m) return FALSE;
    MenuItem item;
    // Lookup bits such as MF_BYPOSITION are dropped; only what describes the item is stored.
    item.flags = flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (flags & MF_POPUP) {
        // For a popup the id argument carries the submenu's handle, and the item's id stays 0.
        item.popup = gx::HandleFromValue<HMENU>(static_cast<uint32_t>(idNewItem));
        // A menu placed directly in itself would make FindItem and Describe recurse without end.
        if (!FindMenu(item.popup) || item.popup == menu) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
    } else if (!(flags & MF_SEPARATOR)) {
        item.id = idNewItem;
    }
    if (!(flags & MF_SEPARATOR) && newItem) item.text = newItem;
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* m = FindMenu(menu);
    Menu* holder = nullptr;
    size_t index = 0;
    if (!m || !FindItem(*m, position, flags, &holder, &index)) return FALSE;
    // Erases from the holder, since a command id may have been found in a submenu.
    holder->items.erase(holder->items.begin() + static_cast<ptrdiff_t>(index)); // a submenu stays alive
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    Menu* m = FindMenu(menu);
    if (!m) return FALSE;
    // The handle goes first, but the Menu object must outlive the loop that reads its items.
    gx::HandleFree(gx::HandleValue(menu), gx::HandleKind::Menu);
    // Submenus still attached go with it.
    for (const MenuItem& item : m->items)
        if (item.flags & MF_POPUP) DestroyMenu(item.popup);
    delete m;
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = FindMenu(menu);
    // -1 tells an invalid menu from an empty one, which gives 0.
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = FindMenu(menu);
    // The sign is tested before the cast, which would turn a negative position into a huge one.
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& item = m->items[static_cast<size_t>(position)];
    if (item.flags & MF_POPUP) return static_cast<UINT>(-1);
    return static_cast<UINT>(item.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = FindMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    const MenuItem& item = m->items[static_cast<size_t>(position)];
    return (item.flags & MF_POPUP) ? item.popup : nullptr;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    Menu* m = FindMenu(menu);
    MenuItem* item = m ? FindItem(*m, id, flags, nullptr, nullptr) : nullptr;
    if (!item) return static_cast<UINT>(-1);
    UINT state = item->flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP);
    // The item count of a submenu goes above the low byte: three items add 0x300 to the flag bits.
    if (item->flags & MF_POPUP) state |= static_cast<UINT>(GetMenuItemCount(item->popup)) << 8;
    return state;
}

int GetMenuStringA(HMENU menu, UINT id, LPSTR text, int maxCount, UINT flags) {
    Menu* m = FindMenu(menu);
    MenuItem* item = m ? FindItem(*m, id, flags, nullptr, nullptr) : nullptr;
    if (!item) return 0;
    // Without a buffer the answer is the full text length, not counting the NUL.
    if (!text || maxCount <= 0) return static_cast<int>(item->text.size());
    // Returns the length actually copied: "Open" with maxCount 3 stores "Op" and gives 2.
    return lstrlenA(lstrcpynA(text, item->text.c_str(), maxCount));
}

UINT EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    Menu* m = FindMenu(menu);
    // The enable argument serves twice: its MF_BYPOSITION bit steers the lookup, its gray and
    // disable bits are the new state.
    MenuItem* item = m ? FindItem(*m, id, enable, nullptr, nullptr) : nullptr;
    if (!item) return static_cast<UINT>(-1);
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared before the new ones are set, so passing neither enables the item; the
    // check mark and other flags are kept.
    item->flags = (item->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!FindMenu(menu)) return FALSE;
    gx::MenuRecord record;
    record.flags = flags;
    record.point = POINT{x, y};
    // Described before the responder runs, so the record shows the menu as it was opened even if
    // the responder changes it.
    record.items = gx::DescribeMenu(menu);
    gx::MenuResponder responder;
    {
        std::lock_guard lock(M().mutex);
        responder = M().responder;
    }
    // The responder runs unlocked: it may look at the menu or change the responder.
    UINT answer = 0;
    if (responder) {
        record.answered = true;
        answer = responder(menu, flags, record.point);
        // What cannot be chosen (no item, a grayed one) closes the menu without a command.
        if (answer && !Choosable(menu, answer)) answer = 0;
    } else {
        std::fprintf(stderr, "gx: a popup menu was not answered: closed without a command\n%s", record.items.c_str());
    }
    record.answer = answer;
    {
        // Logged before the command is returned or posted, with the answer already reduced to 0 if
        // it could not be chosen.
        std::lock_guard lock(M().mutex);
        M().log.push_back(record);
    }
    // With TPM_RETURNCMD the result is the command id itself, 0 for none, and no message is
    // posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(answer);
    if (answer && owner) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(answer, 0), 0);
    return TRUE;
}

} // extern "C"

// ---- item records (MENUITEMINFOA) ---------------------------------------------------------------

namespace {

MenuItem* FindInfoItem(HMENU menu, UINT item, BOOL byPosition, Menu** holder, size_t* index) {
    Menu* m = FindMenu(menu);
    return m ? FindItem(*m, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, holder, index) : nullptr;
}

// Applies the fields of info's mask to an item; FALSE (the item unchanged) for a submenu that is no
// menu or is the item's own menu.
BOOL ApplyItemInfo(HMENU owner, MenuItem& item, const MENUITEMINFOA& info) {
    const UINT mask = info.fMask;
    // The submenu is checked before anything is written, which is what leaves the item unchanged
    // on failure.
    if (mask & MIIM_SUBMENU) {
        if (info.hSubMenu && (!FindMenu(info.hSubMenu) || info.hSubMenu == owner)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        if (info.hSubMenu) {
            item.flags |= MF_POPUP;
            item.popup = info.hSubMenu;
        } else {
            // A null submenu turns a popup back into a plain item; the menu it held is detached,
            // not destroyed.
            item.flags &= ~static_cast<UINT>(MF_POPUP);
            item.popup = nullptr;
        }
    }
    if (mask & (MIIM_FTYPE | MIIM_TYPE)) {
        // Only the separator bit of the type is taken over; other type bits are ignored.
        item.flags = (item.flags & ~static_cast<UINT>(MF_SEPARATOR)) | (info.fType & MF_SEPARATOR);
    }
    if (mask & MIIM_STATE) {
        item.flags = (item.flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
                     (info.fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
    }
    if (mask & MIIM_ID) item.id = info.wID;
    if (mask & MIIM_DATA) item.data = info.dwItemData;
    if ((mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(info.fType & MF_SEPARATOR)))
        item.text = info.dwTypeData ? info.dwTypeData : "";
    return TRUE;
}

} // namespace

extern "C" {

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    MenuItem* it = info ? FindInfoItem(menu, item, byPosition, nullptr, nullptr) : nullptr;
    if (!it) return FALSE;
    const UINT mask = info->fMask;
    if (mask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = it->flags & MF_SEPARATOR;
    if (mask & MIIM_STATE) info->fState = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (mask & MIIM_ID) info->wID = static_cast<UINT>(it->id);
    if (mask & MIIM_SUBMENU) info->hSubMenu = (it->flags & MF_POPUP) ? it->popup : nullptr;
    if (mask & MIIM_DATA) info->dwItemData = it->data;
    if (mask & (MIIM_STRING | MIIM_TYPE)) {
        // On entry cch is the buffer size, on return the full text length, so the copy must come
        // first. "Save As" with cch 4 stores "Sav" and sets cch to 7.
        if (info->dwTypeData && info->cch > 0) lstrcpynA(info->dwTypeData, it->text.c_str(), static_cast<int>(info->cch));
        info->cch = static_cast<UINT>(it->text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    MenuItem* it = info ? FindInfoItem(menu, item, byPosition, nullptr, nullptr) : nullptr;
    if (!it) return FALSE;
    // The changes go to a copy that replaces the item only once all of them have been accepted.
    MenuItem changed = *it;
    if (!ApplyItemInfo(menu, changed, *info)) return FALSE;
    *it = std::move(changed);
    return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    Menu* m = FindMenu(menu);
    if (!m || !info) return FALSE;
    MenuItem fresh;
    if (!ApplyItemInfo(menu, fresh, *info)) return FALSE;
    Menu* holder = m;
    size_t index = m->items.size();
    // The new item goes in front of the one found, in whichever menu holds it. A position past the
    // end appends instead: position 9 in a menu of three items inserts at index 3. An unknown
    // command id fails.
    if (!FindItem(*m, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &holder, &index)) {
        if (!byPosition) return FALSE;
        holder = m;
        index = m->items.size();
    }
    holder->items.insert(holder->items.begin() + static_cast<ptrdiff_t>(index), std::move(fresh));
    return TRUE;
}

} // extern "C"
