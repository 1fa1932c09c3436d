// The database's storage: entities in one record vector with their bodies in one byte arena,
// linked per block; block records, table records and objects in vectors; one open-addressing
// handle index over all of them.
#pragma once

#include "dwgdb/dwgdb.h"

#include <gxpool.h>
#include <gxwin.h>

#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dwgdb {

constexpr uint32_t kNone = UINT32_MAX;

enum class RefKind : uint8_t { Entity, Block, Table, Object, TableObject, BlockTableObject, SpaceMarker, Erased };

struct Ref {
    RefKind kind;
    int16_t table;   // Table: the TkTable
    uint32_t index;  // into the kind's vector
};

// Handle value -> record; 0 is never a key.
class HandleIndex {
public:
    struct Slot {
        uint64_t key;  // 0: empty, or erased when ref.kind is Erased
        Ref ref;
    };
    const Ref* Find(uint64_t key) const;
    // False when the key is already present (the first record keeps it).
    bool Insert(uint64_t key, Ref ref);
    void Erase(uint64_t key);
    size_t Size() const { return count_; }

private:
    void Grow();
    // The live keys in a table of `size` slots (a power of two, more than twice the live keys).
    void Rebuild(size_t size);
    std::vector<Slot, gx::LargeAllocator<Slot>> slots_;
    size_t count_ = 0;
    size_t used_ = 0;  // live and erased
};

// The storage pieces of the entity records and bodies, 2 MiB each: the first from the heap (a small
// database touches only what it uses), the others large blocks with transparent huge pages (a large
// database costs a page fault per piece, not per 4 KiB), written before they are read (one given
// back by another layer serves as it is).
class Pieces {
public:
    static constexpr size_t kBytes = gx::kLargeBlockBytes;
    Pieces() = default;
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;
    ~Pieces() {
        for (size_t i = 0; i < pieces_.size(); ++i)
            if (i == 0) ::operator delete(pieces_[i]);
            else gx::UnmapLargeBlock(pieces_[i], kBytes);
    }
    size_t size() const { return pieces_.size(); }
    uint8_t* operator[](size_t i) const { return pieces_[i]; }
    // Gives back piece `i` when it is a large block (the first piece, from the heap, stays): it is
    // never read again, and its memory serves the next large block the process asks for.
    void Release(size_t i) {
        if (i > 0 && i < pieces_.size() && pieces_[i]) {
            gx::UnmapLargeBlock(pieces_[i], kBytes);
            pieces_[i] = nullptr;
        }
    }
    uint8_t* Add() {
        pieces_.reserve(pieces_.size() + 1);
        void* piece = pieces_.empty() ? ::operator new(kBytes) : gx::TakeLargeBlock();
        pieces_.push_back(static_cast<uint8_t*>(piece));
        return pieces_.back();
    }

private:
    std::vector<uint8_t*> pieces_;
};

// A vector kept in fixed chunks: growing never moves or copies an element.
template <typename T>
class ChunkedVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    static constexpr size_t kChunk = Pieces::kBytes / sizeof(T);
    T& operator[](size_t i) { return Chunk(i / kChunk)[i % kChunk]; }
    const T& operator[](size_t i) const { return Chunk(i / kChunk)[i % kChunk]; }
    size_t size() const { return size_; }
    void push_back(const T& value) {
        if (size_ == chunks_.size() * kChunk) chunks_.Add();
        new (&Chunk(size_ / kChunk)[size_ % kChunk]) T(value);
        ++size_;
    }
    // Chunk `i`, full and no longer read, gives its memory back: its elements are not read again.
    void Release(size_t i) {
        if ((i + 1) * kChunk <= size_) chunks_.Release(i);
    }

private:
    T* Chunk(size_t i) const { return reinterpret_cast<T*>(chunks_[i]); }
    Pieces chunks_;
    size_t size_ = 0;
};

// The bodies of the entities, back to back in chunks; a body never straddles two.
class BodyArena {
public:
    static constexpr size_t kChunk = Pieces::kBytes;
    // Room for a body of n bytes: its offset.
    uint64_t Allocate(size_t n) {
        if (chunks_.size() == 0 || used_ + n > kChunk) {
            chunks_.Add();
            used_ = 0;
        }
        uint64_t offset = (chunks_.size() - 1) * kChunk + used_;
        used_ += n;
        return offset;
    }
    // The room allocated last at `offset` is `to` bytes instead of `from`: the rest serves the next.
    void Shrink(uint64_t offset, size_t from, size_t to) {
        if (to < from && chunks_.size() > 0 && offset + from == (chunks_.size() - 1) * kChunk + used_) used_ -= from - to;
    }
    uint8_t* At(uint64_t offset) { return chunks_[offset / kChunk] + offset % kChunk; }
    const uint8_t* At(uint64_t offset) const { return chunks_[offset / kChunk] + offset % kChunk; }
    // Chunk `i`, no longer appended to nor read, gives its memory back.
    void Release(size_t i) {
        if (i + 1 < chunks_.size()) chunks_.Release(i);
    }

private:
    Pieces chunks_;
    size_t used_ = 0;
};

// What an entity's header holds besides its kind, handle, extended data and extrusion: the database
// keeps each distinct look once (a drawing's entities share a few) and an entity names it. Made
// zeroed before its fields are set, so that two looks compare and hash by their bytes.
struct EntityLook {
    TkHandle layer;
    TkHandle lineType;
    double lineTypeScale;
    uint32_t trueColor;
    int16_t color;
    int16_t lineWeight;
    uint16_t fileColor;
    uint16_t fileFont;
    int8_t invisible;
    uint8_t extrusionFlag;
    bool operator==(const EntityLook& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};
struct EntityLookHash {
    size_t operator()(const EntityLook& look) const;
};

// Where an entity's extrusion is: one of the two every entity but a few has, or kept in the body
// arena after its body.
enum class Extrusion : uint8_t { Up, Zero, Kept };

// An entity as kept: its kind, handle and extended data, its look, its body (and after it a kept
// extrusion) in the body arena, and its place in its block's list.
struct StoredEntity {
    TkDataBuffer* xdata;
    uint64_t bodyOffset;
    TkHandle handle;
    uint32_t bodySize;  // the body's bytes, a kept extrusion not counted
    uint32_t look;      // index into the database's looks
    uint32_t block;     // index of the block slot
    uint32_t prev;
    uint32_t next;
    int16_t kind;
    Extrusion extrusion;
    bool alive;
};

struct TableSlot {
    TkTableRecord record;
};

struct ObjectSlot {
    TkObject object;
    bool alive;
};

// Whether a table may hold the name (TkIsValidName) in the drawing code page of the index (-1:
// Windows-1252): a character of two bytes keeps its second byte, and "\U+XXXX" is one character.
bool ValidName(const char* name, bool starAllowed, int codePage);

// Uppercase (ASCII) form of a name: the key of the name indexes.
std::string NameKey(const char* name);

// Parses a hexadecimal handle text; false for anything else.
bool ParseHandle(const char* text, TkHandle* out);
// Formats a handle as uppercase hexadecimal ("0" for the null handle).
std::string FormatHandle(const TkHandle& handle);

// Tables whose records keep their groups as a tag list (TkTableRecord::tags).
inline bool KeepsTags(int table) {
    return table == TK_TABLE_UCS || table == TK_TABLE_DIMSTYLE || table == TK_TABLE_APPID;
}

// A block record's flags and external-reference path as its BLOCK entity gives them (the DXF reader);
// false when the handle names no block record.
bool SetBlockFlags(TkDatabase* db, const TkHandle& block, int16_t flags, std::string_view path);

// The most buffers a body names (a HATCH's paths and pattern lines).
inline constexpr size_t kMaxBodyBuffers = 2;
// The offsets of the buffers a body of the kind names: their count.
size_t BufferOffsets(int kind, size_t* offsets);
// The buffers a body names, for ownership and checks.
size_t BodyBuffers(int kind, const TkEntityBody* body, TkDataBuffer** out);

} // namespace dwgdb

struct TkEntityList {
    TkDatabase* db = nullptr;
    uint32_t block = dwgdb::kNone;  // kNone once the block record was deleted
    uint32_t head = dwgdb::kNone;
    uint32_t tail = dwgdb::kNone;
    long count = 0;
    uint32_t cursor = dwgdb::kNone;
    // The feed that appends entities as the list is read (TkSetEntityFeed); `feeding` while it runs.
    TkFeedMore feedMore = nullptr;
    TkFeedEnd feedEnd = nullptr;
    void* feedContext = nullptr;
    bool feeding = false;
};

namespace dwgdb {
// A block record as kept: its names as long as they are (a drawing may hold a block per cell or
// group, hundreds of thousands, each name a few bytes), its entity list in place (the slots never
// move: the list's address is handed out).
struct BlockSlot {
    TkHandle handle{};
    TkHandle layout{};
    TkHandle beginHandle{};
    TkHandle endHandle{};
    int16_t flags = 0;
    bool alive = true;
    std::string name;
    std::string xrefPath;
    TkEntityList list;
    // The record as the interface gives it.
    void Copy(TkBlockRecord* out);
};
} // namespace dwgdb

struct TkDatabase {
    uint64_t seed = 1;
    int codePage = 0;
    // The loaded file's $ACADVER, and its entities of kinds with a body that carried a true colour,
    // a colour name or a transparency (420, 430, 440), which the version written has no room for.
    char loadedVersion[16] = {};
    long loadedWith[3] = {};
    TkDataBuffer* headerTags = nullptr;

    dwgdb::ChunkedVector<dwgdb::StoredEntity> entities;
    dwgdb::BodyArena bodies;
    // The distinct looks of the entities (never given back while the database lives), with the one
    // given last: an entity most often looks as the one before it.
    std::vector<dwgdb::EntityLook> looks;
    std::unordered_map<dwgdb::EntityLook, uint32_t, dwgdb::EntityLookHash> lookIndex;
    uint32_t lastLook = dwgdb::kNone;
    // The live entities in each chunk of `entities`, and those whose body is in each chunk of
    // `bodies`: a chunk that no live entity uses gives its memory back, so a reader that deletes the
    // entities it has taken gives the database back as it goes.
    std::vector<uint32_t> entitiesLive, bodiesLive;

    std::deque<dwgdb::BlockSlot> blocks;
    std::unordered_map<std::string, uint32_t> blockNames;
    size_t blockCursor = 0;
    TkHandle blockTable{};

    std::vector<dwgdb::TableSlot> tables[TK_TABLE_COUNT];
    std::unordered_map<std::string, uint32_t> tableNames[TK_TABLE_COUNT];
    size_t tableCursor[TK_TABLE_COUNT] = {};
    TkHandle tableHandles[TK_TABLE_COUNT] = {};

    std::vector<TkClassRecord> classes;  // CLASS records, in the order they were added
    size_t classCursor = 0;

    // Moves on with every change of the names of the tables and block records.
    uint64_t namesVersion = 0;
    // The handles the name references of a schema default to (offset in the record, handle), as
    // found at those versions.
    struct NameDefaults {
        uint64_t namesVersion = 0;  // found at namesVersion - 1; 0: never
        uint64_t objectVersion = 0;
        std::vector<std::pair<uint16_t, TkHandle>> fields;
    };
    std::unordered_map<const TkSchema*, NameDefaults> nameDefaults;

    std::vector<dwgdb::ObjectSlot> objects;
    size_t objectCursor = 0;
    uint64_t objectVersion = 0;  // moves on with every change of the objects
    // The default MLINE style ("Standard" of the style dictionary) as found at objectVersion - 1.
    TkHandle defaultMlineStyle{};
    uint64_t defaultMlineStyleVersion = 0;

    TkHandle modelSpace{};
    TkHandle paperSpace{};
    TkHandle rootDictionary{};

    std::vector<TkEntityList*> fed;  // the lists with a feed, ended before the database goes

    dwgdb::HandleIndex handles;
    std::vector<TkHandle> duplicates;  // handles added a second time
    // Per handle added a second time, the entities, blocks, table records and objects that were
    // refused it: a heap of their places in takeover order (see TwinOrder).
    std::unordered_map<uint64_t, std::vector<uint64_t>> twins;

    // Takes the handle for a record: a null one gets the next; the seed stays above all.
    void Claim(TkHandle* handle);
    void Register(const TkHandle& handle, dwgdb::Ref ref);
    // Drops the handle of a record no longer live; a twin that shares it takes its place.
    void Forget(const TkHandle& handle);
    const dwgdb::Ref* Find(const TkHandle& handle) const;
    // Claims buffers for the database: false (TK_ERR_BUFFER_MISUSE) when one is held already.
    bool Adopt(TkDataBuffer* const* buffers, size_t count);
    void Release(TkDataBuffer* buffer);
    // A record's buffers change from `before` to `after`: those new to it are adopted, those it no
    // longer names are released. False (nothing released) when the adoption fails.
    bool Exchange(TkDataBuffer* const* before, size_t nb, TkDataBuffer* const* after, size_t na);
};

namespace dwgdb {

// The header of a stored entity.
void LoadHeader(const TkDatabase& db, const StoredEntity& e, TkEntityHeader* header);

// Whether the entity at `index` is live. A chunk with no live entity is not read: one given back
// is no longer the database's to read.
inline bool EntityLive(const TkDatabase& db, size_t index) {
    const size_t chunk = index / ChunkedVector<StoredEntity>::kChunk;
    return index < db.entities.size() && chunk < db.entitiesLive.size() && db.entitiesLive[chunk] != 0 &&
           db.entities[index].alive;
}

// Calls f(entity) for every live entity in index order, passing over the chunks with none.
template <typename F>
void ForEachLiveEntity(TkDatabase& db, F&& f) {
    constexpr size_t kChunk = ChunkedVector<StoredEntity>::kChunk;
    for (size_t i = 0; i < db.entities.size(); ++i) {
        const size_t chunk = i / kChunk;
        if (i % kChunk == 0 && (chunk >= db.entitiesLive.size() || db.entitiesLive[chunk] == 0)) {
            i += kChunk - 1;
            continue;
        }
        StoredEntity& e = db.entities[i];
        if (e.alive) f(e);
    }
}

} // namespace dwgdb
