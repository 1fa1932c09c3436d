// Generic tables: entries with an id, a name and a payload, walked in insertion order; the entries of
// block tables, and the wrappers of entries.
#include "currentlayer.h"
#include "records.h"
#include "mementos.h"
#include "undo.h"
#include "appapi/dbnotifications.h"

#include "hostcom.h"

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

BlockEntryRec::~BlockEntryRec() {
    DBAPIDisposeEx(block); // leaves anything that is not a host block alone
}

namespace {

// The entry's wrapper hears that its entry goes; the registration is cleared first.
void TellWrapperGone(TableEntryRec& e) {
    if (IWrapperNotifySink* sink = e.wrapper) {
        e.wrapper = nullptr;
        sink->SetObject(nullptr);
    }
}

} // namespace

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
    if (!table) return;
    NotifyObjectGone(table);
    // Wrappers hear while the whole table still stands.
    for (auto& [serial, e] : table->entries)
        TellWrapperGone(e);
    delete table;
    table = nullptr;
}

TableEntryRec& AddEntry(TableStruct* table, std::string name, std::unique_ptr<EntryPayload> payload,
                        LONG id, uint64_t serial) {
    if (id == kAutoId) id = table->nextId;
    if (id >= table->nextId) table->nextId = id + 1;
    if (!serial) serial = table->nextSerial++;
    ++table->changes;
    TableEntryRec& e = table->entries[serial];
    e.id = id;
    if (Walkable(e)) ++table->walkable;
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
    if (TableEntryRec* e = FindEntry(table, id)) TellWrapperGone(*e);
    auto it = table->serialOf.find(id);
    if (it == table->serialOf.end()) return false;
    uint64_t serial = it->second;
    table->serialOf.erase(it);
    auto entry = table->entries.find(serial);
    if (Walkable(entry->second)) --table->walkable;
    auto names = table->byName.find(entry->second.name);
    names->second.erase(serial);
    if (names->second.empty()) table->byName.erase(names);
    table->entries.erase(entry); // a cursor on it keeps its serial and moves on from there
    ++table->changes;
    return true;
}

} // namespace hostdb

namespace {

HostPosition* CursorOf(TableStruct* table, HostPosition* pos) {
    return pos ? pos : &table->cursor;
}

using EntryIt = std::map<uint64_t, TableEntryRec>::iterator;

EntryIt NextWalkable(TableStruct* table, EntryIt it) {
    while (it != table->entries.end() && !hostdb::Walkable(it->second))
        ++it;
    return it;
}

// The first walkable entry with a serial above `after`. The cursor stands on it, or at -1 when it is
// the last one or there is none (Next then keeps answering 0).
TableEntry WalkFrom(TableStruct* table, HostPosition* cursor, uint64_t after) {
    const EntryIt it = NextWalkable(table, table->entries.upper_bound(after));
    if (it == table->entries.end()) {
        *cursor = -1;
        return 0;
    }
    const bool last = NextWalkable(table, std::next(it)) == table->entries.end();
    *cursor = last ? -1 : static_cast<HostPosition>(it->first);
    return it->second.id;
}

// Names of these tables are the host's own.
bool FixedNames(const TableStruct* table) {
    switch (table->kind) {
    case TableKind::Variables:
    case TableKind::RegenMethods:
    case TableKind::Fonts:
    case TableKind::LinearUnits:
    case TableKind::PrintSpaces:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" {

TableEntry TableEntryFirst(TableStruct* table, HostPosition* pos) {
    if (!table) return 0;
    return WalkFrom(table, CursorOf(table, pos), 0);
}

uint64_t TableGetChangeCount(TableStruct* table) {
    return table ? table->changes : 0;
}

TableEntry TableEntryNext(TableStruct* table, HostPosition* pos) {
    if (!table) return 0;
    HostPosition* cursor = CursorOf(table, pos);
    if (*cursor == -1) return 0;                         // the walk is over
    if (*cursor <= 0) return WalkFrom(table, cursor, 0); // a cursor never started walks from the top
    return WalkFrom(table, cursor, static_cast<uint64_t>(*cursor));
}

int TableEntryGetName(TableStruct* table, TableEntry entry, char* buf, int size) {
    TableEntryRec* e = hostdb::FindEntry(table, entry);
    if (!e) {
        hostdb::CopyText("", buf, size);
        return 0;
    }
    if (!buf) return static_cast<int>(e->name.size()); // the length a caller's buffer needs, less one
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
    // What a walk reaches: a variable table's named variables (those kept by id alone are no entries).
    return table ? table->walkable : 0;
}

TableEntry TableEntryNew(TableStruct* table, const char* name, void* data, int) {
    if (!hostdb::IsBlockTable(table) || !name || !*name || hostdb::FindEntryByName(table, name)) return 0;
    auto payload = std::make_unique<BlockEntryRec>();
    payload->block = data;
    return hostdb::AddEntry(table, name, std::move(payload)).id;
}

TableEntry TableEntrySetName(TableStruct* table, TableEntry entry, const char* name) {
    TableEntryRec* e = hostdb::FindEntry(table, entry);
    if (!e || FixedNames(table) || !name || !*name) return 0;
    if (TableEntryRec* other = hostdb::FindEntryByName(table, name)) return other == e ? entry : 0;
    // A rename is a change of the entry: before under its id, after under the id it then has.
    hostdb::AnnounceTableEntry(table, hostdb::kNotifyTableEntryChanged, entry, hostdb::kNotifyBefore);
    struct After {
        TableStruct* table;
        TableEntryRec* e;
        ~After() { hostdb::AnnounceTableEntry(table, hostdb::kNotifyTableEntryChanged, e->id, hostdb::kNotifyAfter); }
    } after{table, e};
    hostdb::UndoRecordEntryName(table, entry, name);
    const std::string old = e->name;
    const uint64_t serial = table->serialOf.at(entry);
    auto names = table->byName.find(e->name);
    names->second.erase(serial);
    if (names->second.empty()) table->byName.erase(names);
    e->name = name;
    table->byName[e->name].insert(serial);
    // The drawing's current layer keeps being this layer.
    if (table->drawing && table == table->drawing->layers) hostdb::CurrentLayerRenamed(table->drawing, old, name);
    if (table->renameGivesNewId) {
        table->serialOf.erase(entry);
        if (!hostdb::Walkable(*e)) ++table->walkable; // a new id is never 0
        e->id = table->nextId++;
        table->serialOf[e->id] = serial;
        ++table->changes;
    }
    return e->id;
}

int TableEntrySetData(TableStruct* table, TableEntry entry, void* data) {
    TableEntryRec* e = hostdb::FindEntry(table, entry);
    if (!e) return 0;
    if (hostdb::IsBlockTable(table)) {
        static_cast<BlockEntryRec*>(e->payload.get())->block = data;
        return 1;
    }
    if (table->kind == TableKind::BrushStyles) return hostdb::SetBrushData(table, entry, data);
    // A record of the host stays where it is: detaching and attaching it again changes nothing.
    return !data || (e->payload && data == e->payload->Data()) ? 1 : 0;
}

int TableEntryDelete(TableStruct* table, TableEntry entry, int) {
    if (!hostdb::IsBlockTable(table) && !(table && (table->kind == TableKind::Ucs || table->kind == TableKind::Views)))
        return 0;
    if (!hostdb::FindEntry(table, entry)) return 0;
    const hostdb::TableEntryNotice notice(table, hostdb::kNotifyTableEntryDeleted, entry);
    return hostdb::RemoveEntryRecorded(table, entry) ? 1 : 0;
}

BOOL IsTableEntryExists(TableStruct* table, TableEntry entry) {
    return hostdb::FindEntry(table, entry) ? TRUE : FALSE;
}

void* TableGetOwner(TableStruct* table) {
    if (!table) return nullptr;
    if (table->drawing) return table->drawing;
    return table->app;
}

IWrapperNotifySink* TableEntryGetWrapper(TableStruct* table, TableEntry entry) {
    TableEntryRec* e = hostdb::FindEntry(table, entry);
    return e ? e->wrapper : nullptr;
}

void TableEntrySetWrapper(TableStruct* table, TableEntry entry, IWrapperNotifySink* sink) {
    if (TableEntryRec* e = hostdb::FindEntry(table, entry)) e->wrapper = sink;
}

} // extern "C"

void HostTableSetRenameGivesNewId(TableStruct* table, bool on) {
    if (table) table->renameGivesNewId = on;
}
