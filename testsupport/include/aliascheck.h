// The alias maps' invariant, for the tests and the fuzz target: every alias of every command's list
// maps back to that command (menu paths compared without case, as the alias operations compare
// them).
#pragma once

#include "kvlapi_settings.h"

#include <string>

// An empty text when the maps hold the invariant, else the first alias that breaks it.
inline std::string AliasInvariantBreak() {
    CMapStringToString& lists = commandAliasLists();
    for (POSITION pos = lists.GetStartPosition(); pos;) {
        CString command, list;
        lists.GetNextAssoc(pos, command, list);
        int start = 0;
        while (start <= list.GetLength()) {
            int comma = list.Find(',', start);
            if (comma < 0) comma = list.GetLength();
            const CString alias = list.Mid(start, comma - start);
            CString holder;
            if (alias.IsEmpty() || !commandAliasMap().Lookup(alias, holder) || holder.CompareNoCase(command) != 0)
                return "\"" + std::string(alias) + "\" of \"" + std::string(command) + "\" maps to \"" +
                       std::string(holder) + "\"";
            start = comma + 1;
        }
    }
    return {};
}
