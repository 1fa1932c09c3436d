// The database's storage: entities in one record vector with their bodies in one byte arena,
// linked per block; block records, table records and objects in vectors; one open-addressing
// handle index over all of them.
#pragma once

#include "dwgdb/dwgdb.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dwgdb {

constexpr uint32_t kNone = UINT32_MAX;

enum class RefKind : uint8_t { Entity, Block, Table, Object, TableObject, BlockTableObject, SpaceMarker };

struct Ref {
    RefKind kind;
    int16_t table;   // Table: the TkTable
    uint32_t index;  // into the kind's vector
};

// Handle value -> record; 0 is never a key.
class HandleIndex {
public:
    const Ref* Find(uint64_t key) const;
    // False when the key is already present (the first record keeps it).
    bool Insert(uint64_t key, Ref ref);
    void Erase(uint64_t key);
    size_t Size() const { return count_; }

private:
    struct Slot {
        uint64_t key;  // 0 empty
        Ref ref;
        bool tombstone;
    };
    void Grow();
    std::vector<Slot> slots_;
    size_t count_ = 0;
    size_t used_ = 0;  // live and tombstones
};

struct StoredEntity {
    TkEntityHeader header;
    uint64_t bodyOffset;
    uint32_t bodySize;
    uint32_t block;  // index of the block slot
    uint32_t prev;
    uint32_t next;
    bool alive;
};

struct BlockSlot {
    TkBlockRecord record;
    std::unique_ptr<TkEntityList> list;
    bool alive;
};

struct TableSlot {
    TkTableRecord record;
};

struct ObjectSlot {
    TkObject object;
    bool alive;
};

// Uppercase (ASCII) form of a name: the key of the name indexes.
std::string NameKey(const char* name);

// Parses a hexadecimal handle text; false for anything else.
bool ParseHandle(const char* text, TkHandle* out);
// Formats a handle as uppercase hexadecimal ("0" for the null handle).
std::string FormatHandle(const TkHandle& handle);

// The buffers a body names (with the header's extended data), for ownership and checks.
size_t BodyBuffers(int kind, const TkEntityBody* body, TkDataBuffer** out);

} // namespace dwgdb

struct TkEntityList {
    TkDatabase* db = nullptr;
    uint32_t block = dwgdb::kNone;  // kNone once the block record was deleted
    uint32_t head = dwgdb::kNone;
    uint32_t tail = dwgdb::kNone;
    long count = 0;
    uint32_t cursor = dwgdb::kNone;
};

struct TkDatabase {
    uint64_t seed = 1;
    int codePage = 0;
    TkDataBuffer* headerTags = nullptr;

    std::vector<dwgdb::StoredEntity> entities;
    std::vector<uint8_t> bodies;

    std::vector<dwgdb::BlockSlot> blocks;
    std::unordered_map<std::string, uint32_t> blockNames;
    size_t blockCursor = 0;
    TkHandle blockTable{};

    std::vector<dwgdb::TableSlot> tables[TK_TABLE_COUNT];
    std::unordered_map<std::string, uint32_t> tableNames[TK_TABLE_COUNT];
    size_t tableCursor[TK_TABLE_COUNT] = {};
    TkHandle tableHandles[TK_TABLE_COUNT] = {};

    std::vector<dwgdb::ObjectSlot> objects;
    size_t objectCursor = 0;

    TkHandle modelSpace{};
    TkHandle paperSpace{};
    TkHandle rootDictionary{};

    dwgdb::HandleIndex handles;
    std::vector<TkHandle> duplicates;  // handles added a second time

    // Takes the handle for a record: a null one gets the next; the seed stays above all.
    void Claim(TkHandle* handle);
    void Register(const TkHandle& handle, dwgdb::Ref ref);
    const dwgdb::Ref* Find(const TkHandle& handle) const;
    // Claims buffers for the database: false (TK_ERR_BUFFER_MISUSE) when one is held already.
    bool Adopt(TkDataBuffer* const* buffers, size_t count);
    void Release(TkDataBuffer* buffer);
};
