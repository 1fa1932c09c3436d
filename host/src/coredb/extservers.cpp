// Tables of registration scans and the kinds of server files.
#include "coredb/extservers.h"

#include "records.h"

#include <map>
#include <string>

namespace {

// The names of the live tables of TableNewEx.
std::map<const TableStruct*, std::string>& Names() {
    static std::map<const TableStruct*, std::string> names;
    return names;
}

} // namespace

TableStruct* TableNewEx(const char* name, int, int, AppStruct* app, int, int, int) {
    // Without a name no table is made, so each table from here has an entry in Names().
    if (!name || !*name) return nullptr;
    TableStruct* table = hostdb::NewTable(TableKind::Registrations, app, nullptr);
    Names()[table] = name;
    return table;
}

void TableDispose(TableStruct** table) {
    if (!table || !*table || (*table)->kind != TableKind::Registrations) return;
    // The name goes before the table, so a later table at the same address cannot be found under
    // the old name.
    Names().erase(*table);
    hostdb::DisposeTable(*table);
}

const char* TableGetNameEx(TableStruct* table) {
    // The pointer is only compared as a key, never followed, so null or a stranger gives null. The
    // returned text lasts until the table's entry is erased.
    auto it = Names().find(table);
    return it == Names().end() ? nullptr : it->second.c_str();
}

const SRVFILEDESC* GetSrvDesc() {
    static const SRVFILEDESC kinds[] = {{".so", 1}, {".gxtlb", 2}, {nullptr, 0}};
    return kinds;
}

const char szVbp[] = "vbp";

BOOL GetDelphiServerInfo(const char*, LONG* count, SAFEARRAY** progIds) {
    if (count) *count = 0;
    if (progIds) *progIds = nullptr;
    return FALSE;
}
