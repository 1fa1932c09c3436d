// The print spaces of a drawing as a table over their ids and names.
#include "records.h"
#include "coredb/layouts.h"

#include <utility>
#include <vector>

extern "C" {

TableStruct* PrintSpaceGetHandle(DrawingStruct* d) {
    if (!d) return nullptr;
    if (!d->db) d->db = std::make_unique<DrawingDbData>();
    TableStruct*& table = d->db->printSpaces;
    if (!table) table = hostdb::NewTable(TableKind::PrintSpaces, d->app, d);
    // Brought up to date when a print space was added, removed or renamed since the last call.
    std::vector<std::pair<LONG, std::string>> now, held;
    for (const PrintSpaceRec& space : d->printSpaces)
        now.emplace_back(space.id, space.name);
    for (const auto& [serial, entry] : table->entries)
        held.emplace_back(entry.id, entry.name);
    if (now != held) {
        for (const auto& [id, name] : held)
            hostdb::RemoveEntry(table, id);
        for (const auto& [id, name] : now)
            hostdb::AddEntry(table, name, nullptr, id);
    }
    return table;
}

} // extern "C"
