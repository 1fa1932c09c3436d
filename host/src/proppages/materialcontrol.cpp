// The material control: a popup menu of the application's material names.
#include "propsheet.h"

#include "coredb.h"
#include "coredb/materials.h"

#include <objbase.h>

#include <cstring>
#include <string>
#include <vector>

// Lists the material names of the current application in a popup menu, checks the one equal to
// current, and hands back the chosen name. It returns TRUE only with a name, in memory from
// CoTaskMemAlloc that the caller frees; otherwise *name stays null.
BOOL propsheetCreateMaterialControl(HWND parent, const RECT* screenRect, const char* current, char** name) {
    if (name)
        *name = nullptr;
    AppStruct* app = AppGetCurrentApp();
    TableStruct* table = app ? AppGetTableEx(app, APP_TABLE_MATERIALS) : nullptr;
    if (!table || !name)
        return FALSE;
    std::vector<std::string> names;
    HostPosition walk{};
    for (TableEntry entry = TableEntryFirst(table, &walk); entry; entry = TableEntryNext(table, &walk)) {
        const int length = TableEntryGetName(table, entry, nullptr, 0);
        // One byte beyond the length asked for leaves room for the terminator; the string is then
        // cut at the first null.
        std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
        TableEntryGetName(table, entry, text.data(), int(text.size()));
        text.resize(std::strlen(text.c_str()));
        names.push_back(std::move(text));
    }
    if (names.empty())
        return FALSE;
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < names.size(); ++i) {
        UINT flags = MF_STRING;
        if (current && names[i] == current)
            flags |= MF_CHECKED;
        // Commands count from 1, because TrackPopupMenu with TPM_RETURNCMD gives 0 when nothing is
        // chosen; names[chosen - 1] undoes the shift.
        AppendMenuA(menu, flags, UINT_PTR(i + 1), names[i].c_str());
    }
    const POINT at = screenRect ? POINT{screenRect->left, screenRect->bottom} : POINT{0, 0};
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD, at.x,
                                            at.y, 0, parent, nullptr));
    DestroyMenu(menu);
    if (chosen == 0 || chosen > names.size())
        return FALSE;
    const std::string& picked = names[chosen - 1];
    *name = static_cast<char*>(CoTaskMemAlloc(picked.size() + 1));
    if (!*name)
        return FALSE;
    std::memcpy(*name, picked.c_str(), picked.size() + 1);
    return TRUE;
}
