// Extended entity data: data records made from callers' values, and the entries of the data tables
// of kind-16 holder graphics. Records live in a registry until a table entry that holds them goes,
// so a pointer that is no record is recognised and never read.
#include "records.h"

#include <cstring>
#include <unordered_map>

namespace {

// Owns the records, keyed by their own address; erasing a key frees the record.
struct Registry {
    std::unordered_map<const EedData*, std::unique_ptr<EedData>> records;
};

Registry& Records() {
    static Registry* registry = new Registry; // outlives every table disposed at exit
    return *registry;
}

// The pointer is compared as a key and not dereferenced, so a stale or foreign one simply gives
// null.
EedData* Lookup(const void* data) {
    auto& records = Records().records;
    auto it = records.find(static_cast<const EedData*>(data));
    return it == records.end() ? nullptr : it->second.get();
}

// Copies the bytes, so the source may go afterwards. The raw address is taken first because the
// move empties `rec`.
EedData* NewRecord(int group, const BYTE* bytes, size_t size) {
    auto rec = std::make_unique<EedData>();
    rec->group = group;
    rec->bytes.assign(bytes, bytes + size);
    EedData* raw = rec.get();
    Records().records.emplace(raw, std::move(rec));
    return raw;
}

enum class Shape { Unknown, Text, Chunk, Fixed };

// The shape of a group's value; fixed-size values give their size.
Shape ShapeOf(int group, size_t* fixedSize) {
    // fixedSize is set for fixed shapes only, so callers start it at 0.
    switch (group) {
    case EED_STRING:
    case EED_APPNAME:
    case EED_CONTROL:
    case EED_LAYER:
    case EED_HANDLE:
        return Shape::Text;
    case EED_CHUNK:
        return Shape::Chunk;
    case EED_INT16:
        *fixedSize = 2;
        return Shape::Fixed;
    case EED_INT32:
        *fixedSize = 4;
        return Shape::Fixed;
    default:
        break;
    }
    if (group >= EED_POINT && group <= EED_POINT4) {
        *fixedSize = 3 * sizeof(double);
        return Shape::Fixed;
    }
    if (group >= EED_REAL && group <= EED_REAL3) {
        *fixedSize = sizeof(double);
        return Shape::Fixed;
    }
    return Shape::Unknown;
}

EedEntryRec* Entry(TableStruct* table, TableEntry entry) {
    return table && table->kind == TableKind::Eed ? hostdb::Payload<EedEntryRec>(table, entry) : nullptr;
}

// The value bytes of a caller's source for a group, or false when it does not make a valid value.
bool ValueSize(int group, const BYTE* src, int sourceSize, size_t* size) {
    // A sourceSize of zero or less means no limit, in which case text must end in a zero.
    const size_t limit = sourceSize > 0 ? static_cast<size_t>(sourceSize) : SIZE_MAX;
    size_t fixed = 0;
    switch (ShapeOf(group, &fixed)) {
    case Shape::Text: {
        size_t n = sourceSize > 0 ? strnlen(reinterpret_cast<const char*>(src), limit)
                                  : std::strlen(reinterpret_cast<const char*>(src));
        *size = n;
        // Text is measured up to its first zero: "AB", a zero and "C" with sourceSize 4 gives 2.
        // The cap keeps the length within the WORD that EEDGetSize returns.
        return n <= 0xFFFF;
    }
    case Shape::Chunk: {
        if (limit < 1) return false;
        // The first byte counts the data after it. A 3 makes a value of 4 bytes, which is refused
        // if sourceSize is 3.
        size_t n = src[0];
        *size = 1 + n;
        return n <= EED_CHUNK_MAX && *size <= limit;
    }
    case Shape::Fixed:
        *size = fixed;
        return fixed <= limit;
    case Shape::Unknown:
        break;
    }
    return false;
}

} // namespace

// The entry's end is also its record's end; from then on Lookup no longer knows the pointer.
EedEntryRec::~EedEntryRec() {
    if (data) Records().records.erase(data);
}

namespace hostdb {

// Gives the new table its own records, since a shared one would be freed with whichever entry went
// first. Entry names and ids are kept, and an entry without a record is copied as an empty one.
TableStruct* CopyEedTable(const TableStruct* src) {
    if (!src) return nullptr;
    TableStruct* t = NewTable(TableKind::Eed, nullptr, nullptr);
    for (const auto& [serial, e] : src->entries) {
        auto rec = std::make_unique<EedEntryRec>();
        if (auto* from = dynamic_cast<const EedEntryRec*>(e.payload.get()); from && from->data) {
            rec->data = NewRecord(from->data->group, from->data->bytes.data(), from->data->bytes.size());
            rec->data->adopted = true;
        }
        AddEntry(t, e.name, std::move(rec), e.id);
    }
    return t;
}

} // namespace hostdb

extern "C" {

// Returns a record that the caller holds until EEDNew adopts it or EEDDispose frees it. A null
// source or an invalid value sets a failed result and gives null.
void* EEDFromPtr(int group, const void* source, int sourceSize, int) {
    const auto* src = static_cast<const BYTE*>(source);
    size_t size = 0;
    bool ok = src && ValueSize(group, src, sourceSize, &size);
    hostdb::SetResult(ok);
    return ok ? NewRecord(group, src, size) : nullptr;
}

void EEDDispose(void** data) {
    if (!data) return;
    EedData* rec = Lookup(*data);
    // An adopted record belongs to its table entry and stays; the caller's pointer is cleared
    // either way.
    if (rec && !rec->adopted) Records().records.erase(rec);
    *data = nullptr;
}

TableEntry EEDNew(TableStruct* table, int group, void* data) {
    EedData* rec = Lookup(data);
    // The adopted test keeps a record from entering two entries, which would both erase it. On
    // failure nothing changes hands and the record remains the caller's.
    bool ok = table && table->kind == TableKind::Eed && rec && !rec->adopted && rec->group == group;
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto entry = std::make_unique<EedEntryRec>();
    entry->data = rec;
    rec->adopted = true;
    return hostdb::AddEntry(table, std::string(), std::move(entry)).id;
}

int EEDGetGroup(TableStruct* table, TableEntry entry) {
    EedEntryRec* e = Entry(table, entry);
    return e && e->data ? e->data->group : 0;
}

// For a chunk the size includes the length byte, so three data bytes give 4.
WORD EEDGetSize(TableStruct* table, TableEntry entry) {
    EedEntryRec* e = Entry(table, entry);
    return e && e->data ? static_cast<WORD>(e->data->bytes.size()) : 0;
}

int EEDToPtr(int group, void* out, const void* data, int size, int) {
    EedData* rec = Lookup(data);
    if (!rec || rec->group != group || !out || size < 0) return 0;
    // Copies no more than `size` bytes and returns that number. Text gets a zero after them, so
    // `out` needs room for size + 1: "LAYER1" with size 4 gives "LAYE", the zero, and returns 4.
    size_t n = std::min(static_cast<size_t>(size), rec->bytes.size());
    if (n) std::memcpy(out, rec->bytes.data(), n);
    size_t unused = 0;
    if (ShapeOf(group, &unused) == Shape::Text) static_cast<char*>(out)[n] = '\0';
    return static_cast<int>(n);
}

} // extern "C"
