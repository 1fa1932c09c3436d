// Generic tables: entries with an id, a name and a payload, walked in insertion order.
#include "records.h"

#include <unordered_map>

namespace {

// The tables alive now, by serial: records that refer to a table they do not own check it here.
struct LiveTables {
    std::unordered_map<uint64_t, TableStruct*> bySerial;
    uint64_t next = 1;
};

LiveTables& Live() {
    static LiveTables* live = new LiveTables; // outlives every table disposed at exit
    return *live;
}

} // namespace

TableStruct::~TableStruct() {
    Live().bySerial.erase(liveSerial);
    HostHandleRelease(this);
}

namespace hostdb {

TableStruct* NewTable(TableKind kind, AppStruct* app, DrawingStruct* drawing) {
    auto* t = new TableStruct(kind);
    t->app = app;
    t->drawing = drawing;
    LiveTables& live = Live();
    t->liveSerial = live.next++;
    live.bySerial.emplace(t->liveSerial, t);
    return t;
}

TableRef RefOf(TableStruct* table) {
    return table ? TableRef{table, table->liveSerial} : TableRef{};
}

TableStruct* Resolve(const TableRef& ref) {
    if (!ref.table) return nullptr;
    auto it = Live().bySerial.find(ref.serial);
    return it != Live().bySerial.end() && it->second == ref.table ? ref.table : nullptr;
}

void DisposeTable(TableStruct*& table) {
    delete table;
    table = nullptr;
}

TableEntryRec& AddEntry(TableStruct* table, std::string name, std::unique_ptr<EntryPayload> payload,
                        LONG id) {
    if (id == kAutoId) id = table->nextId;
    if (id >= table->nextId) table->nextId = id + 1;
    uint64_t serial = table->nextSerial++;
    TableEntryRec& e = table->entries[serial];
    e.id = id;
    e.name = std::move(name);
    e.payload = std::move(payload);
    table->serialOf[id] = serial;
    table->byName[e.name].insert(serial);
    return e;
}

TableEntryRec* FindEntry(TableStruct* table, LONG id) {
    if (!table) return nullptr;
    auto it = table->serialOf.find(id);
    if (it == table->serialOf.end()) return nullptr;
    return &table->entries.at(it->second);
}

TableEntryRec* FindEntryByName(TableStruct* table, std::string_view name) {
    if (!table) return nullptr;
    auto it = table->byName.find(name);
    if (it == table->byName.end()) return nullptr;
    return &table->entries.at(*it->second.begin());
}

bool RemoveEntry(TableStruct* table, LONG id) {
    if (!table) return false;
    auto it = table->serialOf.find(id);
    if (it == table->serialOf.end()) return false;
    uint64_t serial = it->second;
    table->serialOf.erase(it);
    auto entry = table->entries.find(serial);
    auto names = table->byName.find(entry->second.name);
    names->second.erase(serial);
    if (names->second.empty()) table->byName.erase(names);
    table->entries.erase(entry); // a cursor on it keeps its serial and moves on from there
    return true;
}

} // namespace hostdb

namespace {

HostPosition* CursorOf(TableStruct* table, HostPosition* pos) {
    return pos ? pos : &table->cursor;
}

// The first walkable entry with a serial above `after`.
TableEntry WalkFrom(TableStruct* table, HostPosition* cursor, uint64_t after) {
    for (auto it = table->entries.upper_bound(after); it != table->entries.end(); ++it) {
        if (!hostdb::Walkable(it->second)) continue;
        *cursor = static_cast<HostPosition>(it->first);
        return it->second.id;
    }
    *cursor = static_cast<HostPosition>(table->nextSerial); // at the end: Next keeps answering 0
    return 0;
}

} // namespace

extern "C" {

TableEntry TableEntryFirst(TableStruct* table, HostPosition* pos) {
    if (!table) return 0;
    return WalkFrom(table, CursorOf(table, pos), 0);
}

TableEntry TableEntryNext(TableStruct* table, HostPosition* pos) {
    if (!table) return 0;
    HostPosition* cursor = CursorOf(table, pos);
    if (*cursor <= 0) return WalkFrom(table, cursor, 0); // a cursor never started walks from the top
    return WalkFrom(table, cursor, static_cast<uint64_t>(*cursor));
}

int TableEntryGetName(TableStruct* table, TableEntry entry, char* buf, int size) {
    TableEntryRec* e = hostdb::FindEntry(table, entry);
    if (!e) {
        hostdb::CopyText("", buf, size);
        return 0;
    }
    return hostdb::CopyText(e->name, buf, size);
}

void* TableEntryGetData(TableStruct* table, TableEntry entry) {
    TableEntryRec* e = hostdb::FindEntry(table, entry);
    return e && e->payload ? e->payload->Data() : nullptr;
}

TableEntry TableEntryGetIDFirst(TableStruct* table, HostPosition* pos, const char* name) {
    TableEntryRec* e = table && name ? hostdb::FindEntryByName(table, name) : nullptr;
    if (!e) return 0;
    if (pos) *pos = static_cast<HostPosition>(table->serialOf.at(e->id));
    return e->id;
}

LONG TableCount(TableStruct* table) {
    if (!table) return 0;
    if (table->kind == TableKind::Variables) return static_cast<LONG>(table->variables.size());
    LONG n = 0;
    for (auto& [serial, e] : table->entries)
        if (hostdb::Walkable(e)) ++n;
    return n;
}

} // extern "C"
