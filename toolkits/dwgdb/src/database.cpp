// Databases: the skeleton of a new one, handles, entities and entity lists, block records, tables
// and objects.
#include "database.h"
#include "hatch.h"

#include "buffer.h"
#include "schema.h"
#include "state.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>

using dwgdb::BlockSlot;
using dwgdb::Fail;
using dwgdb::GetState;
using dwgdb::kNone;
using dwgdb::ObjectSlot;
using dwgdb::Ref;
using dwgdb::RefKind;
using dwgdb::StoredEntity;
using dwgdb::TableSlot;

// --- handle index -------------------------------------------------------------------------------
namespace dwgdb {

namespace {
// Spreads every pattern of handles (sequences, powers of two) evenly: handles laid out in
// neighbouring slots would form long runs that linear probing walks end to end.
uint64_t Mix(uint64_t key) {
    // Multiplying by an odd number and xoring with a right shift can both be undone, so two
    // different keys never mix to the same 64-bit value. Keys can meet only once the result is cut
    // down to the table's mask.
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ULL;
    key ^= key >> 33;
    return key;
}

// The first slot to probe for a key: eight keys in a row share a run of eight slots (a handle seed
// hands them out in a row, so a large database is filled a cache line at a time, not a miss per
// handle), the runs spread by the mixed rest of the key.
size_t Home(uint64_t key, size_t mask) {
    // Keys 0x40 to 0x47 all have key >> 3 == 8, so they get the same mixed run, and key & 7 places
    // them in its slots 0 to 7. The mask must cover at least the low three bits and be a power of
    // two less one, which the 64-slot minimum and the doubling in Grow see to.
    return static_cast<size_t>((Mix(key >> 3) << 3) | (key & 7)) & mask;
}
// Tables of up to 65536 slots are left alone by Erase, and a larger one is not shrunk below this
// size.
constexpr size_t kKeptSlots = size_t{1} << 16;

// Key 0 marks a slot that holds nothing, and the kind tells the two sorts apart: Erased for a slot
// whose key was removed, Entity (as Rebuild fills it) for one not used since the last rebuild. Key
// 0 itself can therefore not be stored.
bool Erased(const HandleIndex::Slot& s) {
    return s.key == 0 && s.ref.kind == RefKind::Erased;
}
} // namespace

// The probe passes over erased slots, because the key may have been placed beyond them while they
// were still taken, and ends at the first slot never used. Insert keeps at least a quarter of the
// slots in that state, so the loop ends. The pointer leads into the slot array, and an Insert or
// Erase may move that array.
const Ref* HandleIndex::Find(uint64_t key) const {
    if (slots_.empty() || key == 0) return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = Home(key, mask);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.key == key) return &s.ref;
        if (s.key == 0 && !Erased(s)) return nullptr;
    }
}

// Returns false and leaves the stored reference as it was when the key is already present. Key 0
// is refused the same way, since it compares equal to the first free slot.
bool HandleIndex::Insert(uint64_t key, Ref ref) {
    // used_ counts live and erased slots together, since both lengthen a probe. With 64 slots the
    // table is rebuilt before the 48th slot is used: (47 + 1) * 4 = 192 = 64 * 3. An empty table
    // has 0 slots, so the first insert comes through here too and gets its array.
    if ((used_ + 1) * 4 >= slots_.size() * 3) Grow();
    size_t mask = slots_.size() - 1;
    size_t target = SIZE_MAX;
    for (size_t i = Home(key, mask);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == key) return false;
        if (s.key == 0) {
            if (Erased(s)) {
                // The first erased slot is remembered for the new key, but the walk goes on to a
                // never used slot: the same key could still lie further along, and stopping here
                // would store it twice.
                if (target == SIZE_MAX) target = i;
                continue;
            }
            if (target == SIZE_MAX) {
                target = i;
                // Only a slot that was never used raises used_; a reused erased slot is still
                // counted from its first use.
                ++used_;
            }
            break;
        }
    }
    slots_[target] = Slot{key, ref};
    ++count_;
    return true;
}

// Removing a key that is absent does nothing. Shrinking goes to a quarter of the slots: 1048576
// slots with fewer than 131072 live keys become 262144, still less than half full, so the next
// inserts do not force a rebuild straight away.
void HandleIndex::Erase(uint64_t key) {
    if (slots_.empty() || key == 0) return;
    size_t mask = slots_.size() - 1;
    for (size_t i = Home(key, mask);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == key) {
            // The slot is marked erased and not made empty, or Find would stop here and miss keys
            // that were probed past it. used_ stays as it is until the next rebuild.
            s = Slot{0, Ref{RefKind::Erased, 0, 0}};
            --count_;
            // A large table that live keys fill to an eighth shrinks: a reader that deletes what it
            // has taken gives the index back as it goes. One of a megabyte or less stays, so that a
            // list made and read a piece at a time does not grow and shrink it with every piece.
            if (slots_.size() > kKeptSlots && count_ * 8 < slots_.size())
                Rebuild(std::max(slots_.size() / 4, kKeptSlots));
            // Nothing may touch s after this point, as the rebuild above may have replaced the
            // array it lies in.
            return;
        }
        if (s.key == 0 && !Erased(s)) return;
    }
}

void HandleIndex::Grow() {
    // With 64 slots, 47 of them used: if 10 keys are live, 11 * 2 = 22 is below 64 and the table
    // is rebuilt at the same size without its erased slots; if 40 are live, 82 is not, and it
    // becomes 128.
    size_t size = slots_.empty() ? 64 : slots_.size();
    // Double when live keys fill half the table; else only the erased slots are dropped.
    while ((count_ + 1) * 2 >= size) size *= 2;
    Rebuild(size);
}

// The size must be a power of two, for the mask, and larger than the number of live keys, or the
// search for a free slot below would not end. Erased slots are not carried over, so count_ and
// used_ come out equal.
void HandleIndex::Rebuild(size_t size) {
    std::vector<Slot, gx::LargeAllocator<Slot>> old = std::move(slots_);
    slots_.assign(size, Slot{0, Ref{RefKind::Entity, 0, 0}});
    count_ = 0;
    used_ = 0;
    size_t mask = size - 1;
    for (const Slot& s : old) {
        // Both the empty and the erased slots have key 0. The keys of the old table are distinct,
        // so they are placed without comparing them.
        if (s.key == 0) continue;
        size_t i = Home(s.key, mask);
        while (slots_[i].key != 0) i = (i + 1) & mask;
        slots_[i] = s;
        ++count_;
        ++used_;
    }
}

size_t EntityLookHash::operator()(const EntityLook& look) const {
    // The hash covers the raw bytes of the struct, padding included. A look must therefore be
    // cleared with memset before its fields are set, as LookOf does, or equal looks could hash
    // differently.
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&look), sizeof look));
}

// Puts a full header together from the two places it was split into: the fields many entities
// share come from the look, the rest from the entity itself. It undoes KeepHeader, with the kept
// extrusion that WriteBody stored.
void LoadHeader(const TkDatabase& db, const StoredEntity& e, TkEntityHeader* header) {
    const EntityLook& look = db.looks[e.look];
    TkEntityHeader& h = *header;
    h = TkEntityHeader{};
    h.kind = e.kind;
    h.handle = e.handle;
    h.layer = look.layer;
    h.lineType = look.lineType;
    h.color = look.color;
    h.trueColor = look.trueColor;
    h.lineTypeScale = look.lineTypeScale;
    h.invisible = look.invisible;
    h.extrusionFlag = look.extrusionFlag;
    h.lineWeight = look.lineWeight;
    h.fileColor = look.fileColor;
    h.fileFont = look.fileFont;
    switch (e.extrusion) {
    case Extrusion::Up: h.extrusion[2] = 1; break;
    case Extrusion::Zero: break;
    // A kept extrusion lies directly behind the stored body, at bodyOffset + bodySize. The arena
    // gives no promise of alignment for doubles there, hence the byte copy.
    case Extrusion::Kept: std::memcpy(h.extrusion, db.bodies.At(e.bodyOffset) + e.bodySize, sizeof h.extrusion); break;
    }
    h.xdata = e.xdata;
}

// Names are compared without regard to case by making both sides into this key. Only a to z
// change, whatever the locale; other bytes stay as they are. A null name gives the empty key.
std::string NameKey(const char* name) {
    std::string key(name ? name : "");
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return key;
}

// Reads a hexadecimal handle in either case, without sign, prefix or blanks. *out is written only
// on success, and "0" succeeds with the null handle.
bool ParseHandle(const char* text, TkHandle* out) {
    if (!text || !*text) return false;
    uint64_t v = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Leading zeros are skipped before digits are counted, so "00000000000000001F" is accepted
        // as 1F although it has more than sixteen characters.
        if (v == 0 && d == 0) continue;
        // Sixteen hexadecimal digits fill the 64 bits; a seventeenth would push the first one out.
        if (++digits > 16) return false;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    *out = TkMakeHandle(v);
    return true;
}

std::string FormatHandle(const TkHandle& handle) {
    // Room for sixteen digits and the terminating zero. Leading zeros are not written, so a handle
    // read as "001f" is written as "1F".
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIX64, TkHandleValue(handle));
    return text;
}

// Tells where in an unpacked body the pointers to data buffers lie, counted from the start of the
// body. A kind whose body gains a buffer must be entered here, or the buffer is neither adopted
// with the entity nor freed with it. The caller's array needs kMaxBodyBuffers places.
size_t BufferOffsets(int kind, size_t* offsets) {
    switch (kind) {
    case TK_LWPOLYLINE: offsets[0] = offsetof(TkLwPolylineBody, vertices); return 1;
    case TK_OLE2FRAME: offsets[0] = offsetof(TkOle2FrameBody, data); return 1;
    case TK_SPLINE: offsets[0] = offsetof(TkSplineBody, data); return 1;
    case TK_3DSOLID:
    case TK_BODY:
    case TK_REGION: offsets[0] = offsetof(Tk3dSolidBody, data); return 1;
    case TK_LEADER: offsets[0] = offsetof(TkLeaderBody, vertices); return 1;
    case TK_MLINE: offsets[0] = offsetof(TkMlineBody, data); return 1;
    case TK_MTEXT: offsets[0] = offsetof(TkMtextBody, text); return 1;
    case TK_HATCH:
        offsets[0] = offsetof(TkHatchBody, paths);
        offsets[1] = offsetof(TkHatchBody, lines);
        return 2;
    case TK_OTHER: offsets[0] = offsetof(TkOtherBody, tags); return 1;
    default: return 0;
    }
}

// Collects the buffers a body names, leaving out null pointers, so the result may be shorter than
// the list of offsets: a HATCH with paths but no lines gives one.
size_t BodyBuffers(int kind, const TkEntityBody* body, TkDataBuffer** out) {
    size_t offsets[kMaxBodyBuffers];
    const size_t count = BufferOffsets(kind, offsets);
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        TkDataBuffer* b;
        // The field is reached by its byte offset, so the pointer is copied out and not read
        // through a cast.
        std::memcpy(&b, reinterpret_cast<const uint8_t*>(body) + offsets[i], sizeof b);
        if (b) out[n++] = b;
    }
    return n;
}

} // namespace dwgdb

// --- database basics ----------------------------------------------------------------------------
void TkDatabase::Claim(TkHandle* handle) {
    // A null handle is given the next free value, and the seed moves on by one.
    if (TkIsNullHandle(*handle)) {
        *handle = TkMakeHandle(seed++);
        return;
    }
    uint64_t v = TkHandleValue(*handle);
    // A handle the caller brings pushes the seed past itself, so that a generated handle does not
    // meet it later. With seed 0x30, handle 0x50 moves the seed to 0x51, while 0x20 leaves it at
    // 0x30.
    if (v >= seed) seed = v + 1;
}

namespace {

// A twin's place in takeover order: entities, blocks, table records (by table), objects, each by index.
uint64_t TwinOrder(const Ref& ref) {
    // The rank goes into the top four bits, the table into bits 32 to 47 and the index into the
    // low 32, so plain integer comparison gives the order wanted. Record 5 of table 2 becomes 2 <<
    // 60 | 2 << 32 | 5.
    const uint64_t rank = ref.kind == RefKind::Entity  ? 0
                          : ref.kind == RefKind::Block ? 1
                          : ref.kind == RefKind::Table ? 2
                                                       : 3;
    return rank << 60 | uint64_t(uint16_t(ref.table)) << 32 | ref.index;
}

Ref TwinRef(uint64_t order) {
    // Indexed by the rank TwinOrder gives, so the two lists must keep the same order. The casts
    // below cut the table and the index out of the packed value.
    static constexpr RefKind kinds[] = {RefKind::Entity, RefKind::Block, RefKind::Table, RefKind::Object};
    return Ref{kinds[order >> 60], static_cast<int16_t>(uint16_t(order >> 32)), static_cast<uint32_t>(order)};
}

// Whether the record a twin names is live and still has the handle.
bool TwinLive(const TkDatabase& db, const Ref& ref, uint64_t key) {
    // A twin is noted when its record is added and is not withdrawn when the record goes. The
    // index may by then be past the end, name a deleted record or name a new one in its place,
    // which is why the range, the alive flag and the handle are all checked.
    switch (ref.kind) {
    case RefKind::Entity:
        return dwgdb::EntityLive(db, ref.index) && TkHandleValue(db.entities[ref.index].handle) == key;
    case RefKind::Block:
        return ref.index < db.blocks.size() && db.blocks[ref.index].alive &&
               TkHandleValue(db.blocks[ref.index].handle) == key;
    // Table records have no alive flag, so the range and the handle decide alone.
    case RefKind::Table:
        return ref.index < db.tables[ref.table].size() &&
               TkHandleValue(db.tables[ref.table][ref.index].record.handle) == key;
    default:
        return ref.index < db.objects.size() && db.objects[ref.index].alive &&
               TkHandleValue(db.objects[ref.index].object.handle) == key;
    }
}

} // namespace

void TkDatabase::Register(const TkHandle& handle, Ref ref) {
    const uint64_t key = TkHandleValue(handle);
    // The first record to take a handle stays the one Find returns; later ones do not replace it.
    if (handles.Insert(key, ref)) return;
    duplicates.push_back(handle);
    // Table objects and the markers of a block are noted as duplicates but do not wait to take the
    // handle over, since TwinOrder has no place of their own for them.
    if (ref.kind != RefKind::Entity && ref.kind != RefKind::Block && ref.kind != RefKind::Table &&
        ref.kind != RefKind::Object)
        return;
    std::vector<uint64_t>& heap = twins[key];
    heap.push_back(TwinOrder(ref));
    // With std::greater the heap keeps its smallest value in front, which is the twin that comes
    // first in takeover order.
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

// Frees the handle and gives it to a waiting twin, if one is live. A caller must mark its own
// record dead beforehand, or a record that also waits as a twin could be chosen again.
void TkDatabase::Forget(const TkHandle& handle) {
    const uint64_t key = TkHandleValue(handle);
    handles.Erase(key);
    auto it = twins.find(key);
    if (it == twins.end()) return;
    // The first live twin takes the handle over; those gone since are dropped on the way.
    std::vector<uint64_t>& heap = it->second;
    while (!heap.empty()) {
        const Ref ref = TwinRef(heap.front());
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        heap.pop_back();
        // The key was erased above, so this insert succeeds and adds no further duplicate. Twins
        // still in the heap wait for the next time the handle is freed.
        if (TwinLive(*this, ref, key)) return Register(handle, ref);
    }
}

// The result points into the handle index and must be used before the next Register or Forget,
// which may move the slots.
const Ref* TkDatabase::Find(const TkHandle& handle) const {
    return handles.Find(TkHandleValue(handle));
}

// Makes the database the owner of the buffers, or of none of them: all are checked before the
// first owner is set, so after a failure the caller still owns what it passed. Null entries are
// skipped.
bool TkDatabase::Adopt(TkDataBuffer* const* buffers, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!buffers[i]) continue;
        if (buffers[i]->owner) return Fail(TK_ERR_BUFFER_MISUSE);
        // A buffer named twice in one record is refused, because deleting the record would release
        // it twice.
        for (size_t j = 0; j < i; ++j)
            if (buffers[j] == buffers[i]) return Fail(TK_ERR_BUFFER_MISUSE);
    }
    for (size_t i = 0; i < count; ++i)
        if (buffers[i]) buffers[i]->owner = this;
    return true;
}

// Null and buffers with another owner are left alone, so callers can pass whatever pointer a
// record holds.
void TkDatabase::Release(TkDataBuffer* buffer) {
    if (buffer && buffer->owner == this) dwgdb::DestroyBuffer(buffer);
}

// Moves ownership from the buffers of an old record to those of its replacement. With A and B
// before and B and C after, C is adopted, A is freed and B stays untouched.
bool TkDatabase::Exchange(TkDataBuffer* const* before, size_t nb, TkDataBuffer* const* after, size_t na) {
    auto named = [](TkDataBuffer* b, TkDataBuffer* const* list, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (list[i] == b) return true;
        return false;
    };
    TkDataBuffer* fresh[4];
    if (na > std::size(fresh)) return Fail(TK_ERR_BAD_ARGUMENT); // a record names three at the most
    size_t nf = 0;
    for (size_t i = 0; i < na; ++i)
        if (!named(after[i], before, nb)) fresh[nf++] = after[i];
    // Adoption comes first because it is the step that can fail; nothing of the old record has
    // been freed by then.
    if (!Adopt(fresh, nf)) return false;
    for (size_t j = 0; j < nb; ++j)
        if (!named(before[j], after, na)) Release(before[j]);
    return true;
}

namespace {

// Common entry check of the public calls. The result of Fail turns into false, or 0 in the
// callers, so it can be returned directly.
bool Usable(TkDatabase* db) {
    if (!GetState().initialised) return Fail(TK_ERR_NOT_INITIALISED);
    if (!db) return Fail(TK_ERR_BAD_ARGUMENT);
    return true;
}


bool StarAllowed(int table) {
    // Names such as "*ACTIVE" need the leading star.
    return table == TK_TABLE_VPORT || table == TK_TABLE_COUNT;  // TK_TABLE_COUNT: block records
}

// Lists extended data first, then the buffers of the body, and needs room for 1 + kMaxBodyBuffers.
// A null body is allowed, for kinds whose schema has none.
size_t EntityBuffers(const TkEntityHeader* header, const TkEntityBody* body, TkDataBuffer** out) {
    size_t n = 0;
    if (header->xdata) out[n++] = header->xdata;
    if (body) n += dwgdb::BodyBuffers(header->kind, body, out + n);
    return n;
}

// Gives at most two buffers, which is what the callers' arrays hold. The tags of a table that does
// not keep them are neither adopted nor freed.
size_t RecordBuffers(const TkTableRecord* record, TkDataBuffer** out) {
    size_t n = 0;
    if (record->xdata) out[n++] = record->xdata;
    if (dwgdb::KeepsTags(record->table) && record->tags)
        out[n++] = record->tags;
    return n;
}

const TkSchema* SchemaOf(int kind) {
    return TkEntitySchema(kind);
}

void ReadBody(const TkDatabase* db, const StoredEntity& e, TkEntityBody* body);

// Frees the buffers a stored entity names, read from its stored body.
void ReleaseStoredBuffers(TkDatabase* db, const StoredEntity& e) {
    db->Release(e.xdata);
    size_t offsets[dwgdb::kMaxBodyBuffers];
    const size_t count = dwgdb::BufferOffsets(e.kind, offsets);
    // Kinds without buffers return before the body is unpacked, which spares the work for simple
    // entities.
    if (count == 0) return;
    TkEntityBody body;
    // The buffer pointers are part of the packed body, so it has to be unpacked to find them. The
    // body's chunk of the arena must still be there at this point.
    ReadBody(db, e, &body);
    for (size_t i = 0; i < count; ++i) {
        TkDataBuffer* buffer;
        std::memcpy(&buffer, reinterpret_cast<const uint8_t*>(&body) + offsets[i], sizeof buffer);
        db->Release(buffer);
    }
}

// An entity knows its block by index, and the list is part of the block's slot.
TkEntityList* ListOf(TkDatabase* db, const StoredEntity& e) {
    return &db->blocks[e.block].list;
}

// Takes the entity out of its list but leaves the entity itself in place. Removing 7 from 4, 7, 9
// joins 4 and 9; at either end the list's head or tail moves instead.
void Unlink(TkDatabase* db, uint32_t index) {
    StoredEntity& e = db->entities[index];
    TkEntityList* list = ListOf(db, e);
    // A walk about to read this entity goes on with the one after it, so deleting during a walk
    // does not break it.
    if (list->cursor == index) list->cursor = e.next;
    if (e.prev != kNone)
        db->entities[e.prev].next = e.next;
    else
        list->head = e.next;
    if (e.next != kNone)
        db->entities[e.next].prev = e.prev;
    else
        list->tail = e.prev;
    --list->count;
    e.prev = e.next = kNone;
}

// One more live entity uses the chunk `chunk` of `live`.
void Use(std::vector<uint32_t>& live, size_t chunk) {
    // Counters are made when a chunk is first used; resize starts the new ones at 0.
    if (live.size() <= chunk) live.resize(chunk + 1);
    ++live[chunk];
}

// One live entity fewer uses the chunk: true when none is left.
bool Leave(std::vector<uint32_t>& live, size_t chunk) {
    // The test for more than 0 comes before the decrement, so an unsigned counter cannot wrap
    // around.
    return chunk < live.size() && live[chunk] > 0 && --live[chunk] == 0;
}

constexpr size_t kExtrusionBytes = 3 * sizeof(double);

// The bytes of the body arena an entity uses: its body and a kept extrusion.
size_t ArenaBytes(const StoredEntity& e) {
    return e.bodySize + (e.extrusion == dwgdb::Extrusion::Kept ? kExtrusionBytes : 0);
}

// The entity's body, when it has one, counts for its chunk of the bodies.
void UseBody(TkDatabase* db, const StoredEntity& e) {
    // An entity counts for the chunk its first byte lies in. One without stored bytes has offset 0
    // and must not count, or it would hold on to chunk 0 without using it.
    if (ArenaBytes(e)) Use(db->bodiesLive, e.bodyOffset / dwgdb::BodyArena::kChunk);
}

void LeaveBody(TkDatabase* db, const StoredEntity& e) {
    const size_t chunk = e.bodyOffset / dwgdb::BodyArena::kChunk;
    // When the last body in a chunk goes, the chunk's memory is given back at once.
    if (ArenaBytes(e) && Leave(db->bodiesLive, chunk)) db->bodies.Release(chunk);
}

// The order matters: the buffers are found through the stored body, so they are released before
// LeaveBody, which may free the chunk that holds it. The entity's own chunk goes last, as e refers
// into it until then.
void DestroyEntity(TkDatabase* db, uint32_t index) {
    StoredEntity& e = db->entities[index];
    Unlink(db, index);
    ReleaseStoredBuffers(db, e);
    e.alive = false;
    const dwgdb::Ref* ref = db->Find(e.handle);
    // The handle is freed only if it leads to this entity. A duplicate that never held the handle
    // is deleted without taking it from the record that does.
    if (ref && ref->kind == RefKind::Entity && ref->index == index) db->Forget(e.handle);
    LeaveBody(db, e);
    const size_t chunk = index / dwgdb::ChunkedVector<StoredEntity>::kChunk;
    if (Leave(db->entitiesLive, chunk)) db->entities.Release(chunk); // e is gone with it
}

void ReadBody(const TkDatabase* db, const StoredEntity& e, TkEntityBody* body) {
    const TkSchema* schema = SchemaOf(e.kind);
    // The stored body may be shorter than the packed form, down to 0 bytes with a null pointer,
    // because WriteBody drops the zeros at its end; unpacking fills them in again.
    if (schema)
        dwgdb::UnpackBody(*schema, e.bodySize ? db->bodies.At(e.bodyOffset) : nullptr, e.bodySize, body);
    else if (e.bodySize)
        std::memcpy(body, db->bodies.At(e.bodyOffset), e.bodySize);
}

// The header's look, among the database's (entered when new).
uint32_t LookOf(TkDatabase* db, const TkEntityHeader& h) {
    dwgdb::EntityLook look;
    // The padding between fields must be zero, since EntityLookHash reads the whole struct as
    // bytes.
    std::memset(&look, 0, sizeof look);
    look.layer = h.layer;
    look.lineType = h.lineType;
    look.lineTypeScale = h.lineTypeScale;
    look.trueColor = h.trueColor;
    look.color = h.color;
    look.lineWeight = h.lineWeight;
    look.fileColor = h.fileColor;
    look.fileFont = h.fileFont;
    look.invisible = h.invisible;
    look.extrusionFlag = h.extrusionFlag;
    // A run of entities with the same look is settled by one comparison with the last look found,
    // without hashing.
    if (db->lastLook != kNone && db->looks[db->lastLook] == look) return db->lastLook;
    // The position a new look would get is offered as its index; if the look is already there, its
    // older index is kept and nothing is added.
    const auto [at, added] = db->lookIndex.try_emplace(look, static_cast<uint32_t>(db->looks.size()));
    if (added) db->looks.push_back(look);
    db->lastLook = at->second;
    return at->second;
}

dwgdb::Extrusion ExtrusionOf(const TkEntityHeader& h) {
    const double* x = h.extrusion;
    // -0.0 equals 0 in a comparison, so the sign bits are checked as well. (-0.0, 0, 1) is stored
    // in full and reads back with its sign, while (0, 0, 1) and (0, 0, 0) need no bytes in the
    // arena.
    if (x[0] == 0 && x[1] == 0 && !std::signbit(x[0]) && !std::signbit(x[1])) {
        if (x[2] == 1) return dwgdb::Extrusion::Up;
        if (x[2] == 0 && !std::signbit(x[2])) return dwgdb::Extrusion::Zero;
    }
    return dwgdb::Extrusion::Kept;
}

// Stores the header's kind, handle, extended data, look and extrusion kind into the entity (a kept
// extrusion is written with the body).
void KeepHeader(TkDatabase* db, const TkEntityHeader& h, StoredEntity& e) {
    // The body's size and offset, the block and the links of e are left alone; TkReplaceEntity
    // relies on this when it updates a copy of the stored entity.
    e.kind = h.kind;
    e.handle = h.handle;
    e.xdata = h.xdata;
    e.look = LookOf(db, h);
    e.extrusion = ExtrusionOf(h);
}

// Writes the body (packed) and a kept extrusion at `offset`.
// Writes the body (packed, less the zeros it ends with, which reading makes again: a vertex's widths,
// bulge and face indices) and a kept extrusion into the room at e.bodyOffset, which holds the packed
// body (e.bodySize bytes); e.bodySize becomes what was kept of it.
void WriteBody(TkDatabase* db, const TkSchema* schema, const TkEntityBody* body, const TkEntityHeader& h,
               StoredEntity& e) {
    if (!ArenaBytes(e)) return;
    uint8_t* at = db->bodies.At(e.bodyOffset);
    if (e.bodySize) dwgdb::PackBody(*schema, body, at);
    // Zeros are cut off eight bytes at a time, then singly. A 40-byte body ending in 19 zeros goes
    // from 40 to 32 to 24 here; the word before that is not all zero, and the next loop takes off
    // three more bytes, leaving 21.
    for (uint64_t word = 0; e.bodySize >= sizeof word; e.bodySize -= sizeof word) {
        std::memcpy(&word, at + e.bodySize - sizeof word, sizeof word);
        if (word != 0) break;
    }
    while (e.bodySize && at[e.bodySize - 1] == 0) --e.bodySize;
    // The extrusion follows the shortened body, where LoadHeader looks for it, so it can be
    // written only once e.bodySize is final.
    if (e.extrusion == dwgdb::Extrusion::Kept) std::memcpy(at + e.bodySize, h.extrusion, kExtrusionBytes);
}

// Stores the header's body (and kept extrusion) in new room of the arena.
void StoreBody(TkDatabase* db, const TkEntityHeader& h, const TkEntityBody* body, StoredEntity& e) {
    const TkSchema* schema = SchemaOf(h.kind);
    // The size before the zeros are cut, as PackBody writes the full packed form. A kind without a
    // schema stores no body.
    e.bodySize = static_cast<uint32_t>(schema ? dwgdb::StoredBodySize(*schema, body) : 0);
    const size_t n = ArenaBytes(e);
    e.bodyOffset = n ? db->bodies.Allocate(n) : 0;
    WriteBody(db, schema, body, h, e);
    // WriteBody has lowered e.bodySize by now, so ArenaBytes gives what is really used and the
    // rest of the room goes back to the arena.
    if (n) db->bodies.Shrink(e.bodyOffset, n, ArenaBytes(e));
}

// The index of the live entity with the handle, or kNone.
uint32_t EntityAt(TkDatabase* db, const TkHandle& handle) {
    // A handle that belongs to a block, table record or object counts as not found here.
    const dwgdb::Ref* ref = db->Find(handle);
    if (!ref || ref->kind != RefKind::Entity) return kNone;
    return db->entities[ref->index].alive ? ref->index : kNone;
}

bool ListUsable(TkDatabase* db, TkEntityList* list) {
    // A list of another database is refused, and so is the list of a deleted block, whose block
    // index is set to kNone.
    if (!list || list->db != db || list->block == kNone) return Fail(TK_ERR_BAD_ARGUMENT);
    return true;
}

// The MLINE style of the name, looked up again only after the objects changed (an MLINE's defaults
// are asked for once per MLINE). Every MLINE schema names the same default.
TkHandle DefaultMlineStyle(TkDatabase* db, const char* name) {
    // The stamp kept is the version plus one, so a stamp of 0 means that no lookup was made yet,
    // even while objectVersion is still 0.
    if (db->defaultMlineStyleVersion != db->objectVersion + 1) {
        db->defaultMlineStyle = TkHandle{};
        TkFindMlineStyle(db, name, &db->defaultMlineStyle);
        db->defaultMlineStyleVersion = db->objectVersion + 1;
    }
    return db->defaultMlineStyle;
}

// Resolves the name-reference defaults of a schema into the record at base. The handles a schema's
// names resolve to are kept until a name of the database changes (every entity asks its defaults).
void ApplyNameDefaults(TkDatabase* db, const TkSchema& schema, void* base) {
    TkDatabase::NameDefaults& kept = db->nameDefaults[&schema];
    // The object version is checked as well as the names, because an MLINE style is found among
    // the objects and not in a table.
    if (kept.namesVersion != db->namesVersion + 1 || kept.objectVersion != db->objectVersion) {
        // A name the database lacks leaves the handle null; it is no failure of the caller's.
        int16_t saved = GetState().lastError;
        kept.fields.clear();
        for (size_t i = 0; i < schema.fieldCount; ++i) {
            const TkField& f = schema.fields[i];
            if (f.type != TK_FIELD_NAMEREF || !f.defaultText || !*f.defaultText) continue;
            // Stays null when the name is not found, and the null handle is kept as well: the
            // search is repeated after a change to the names or objects, not for each entity.
            TkHandle h{};
            if (f.aux == TK_TABLE_COUNT)
                TkFindBlockRecord(db, f.defaultText, &h);
            else if (f.aux == TK_NAMEREF_MLINESTYLE)
                h = DefaultMlineStyle(db, f.defaultText);
            else
                TkFindTableRecord(db, static_cast<TkTable>(f.aux), f.defaultText, &h);
            kept.fields.emplace_back(f.offset, h);
        }
        GetState().lastError = saved;
        kept.namesVersion = db->namesVersion + 1;
        kept.objectVersion = db->objectVersion;
    }
    // The values are written by offset, so base must be a record of the kind the schema describes.
    for (const auto& [offset, h] : kept.fields) std::memcpy(static_cast<uint8_t*>(base) + offset, &h, sizeof h);
}

// Puts a new entity at the list's end, or behind the entity at index `after` when that is not
// kNone, which must then belong to the same list. The handle is written back into the caller's
// header. Arguments are checked before buffers are adopted, so those failures leave the buffers
// with the caller.
int InsertEntity(TkDatabase* db, TkEntityList* list, uint32_t after, TkEntityHeader* header,
                 const TkEntityBody* body) {
    const TkSchema* schema = SchemaOf(header->kind);
    if (!schema) return Fail(TK_ERR_BAD_ARGUMENT);
    if (header->kind == TK_OTHER && (!body || !body->other.dxfName[0])) return Fail(TK_ERR_BAD_ARGUMENT);
    if (schema->bodySize && !body) return Fail(TK_ERR_BAD_ARGUMENT);
    if (!dwgdb::AddAllowed()) return 0;
    TkDataBuffer* buffers[1 + dwgdb::kMaxBodyBuffers];
    size_t n = EntityBuffers(header, body, buffers);
    if (!db->Adopt(buffers, n)) return 0;
    db->Claim(&header->handle);
    // An IMAGE gets the reactor that links it to its definition.
    TkEntityBody linked;
    if (header->kind == TK_IMAGE && body && TkIsNullHandle(body->image.reactor) && !TkIsNullHandle(body->image.imageDef)) {
        // The caller's body is const, so the link is made in a copy, which is stored in its place.
        linked.image = body->image;
        if (!dwgdb::LinkImage(db, header->handle, linked.image)) {
            // The buffers were adopted above; clearing the owner hands them back to the caller, as
            // the entity is not made.
            for (size_t i = 0; i < n; ++i) buffers[i]->owner = nullptr;
            return 0;
        }
        body = &linked;
    }
    StoredEntity e{};
    KeepHeader(db, *header, e);
    StoreBody(db, *header, body, e);
    e.block = list->block;
    e.alive = true;
    // Entities are appended to the store and keep their index for life. Their order in a list
    // comes from the prev and next links alone.
    auto index = static_cast<uint32_t>(db->entities.size());
    if (after == kNone) {
        e.prev = list->tail;
        e.next = kNone;
    } else {
        e.prev = after;
        // Both links of the new entity are set before its neighbours change. Putting index 12
        // behind 4 in the list 4, 9 gives it prev 4 and next 9; then 4.next and 9.prev become 12.
        e.next = db->entities[after].next;
    }
    db->entities.push_back(e);
    Use(db->entitiesLive, index / dwgdb::ChunkedVector<StoredEntity>::kChunk);
    UseBody(db, e);
    if (e.prev != kNone)
        db->entities[e.prev].next = index;
    else
        list->head = index;
    if (e.next != kNone)
        db->entities[e.next].prev = index;
    else
        list->tail = index;
    ++list->count;
    // Registered last, when the index leads to a complete entity. If the handle is already taken
    // the entity is still added, and the handle is noted as a duplicate.
    db->Register(header->handle, Ref{RefKind::Entity, 0, index});
    return 1;
}

// --- skeleton -------------------------------------------------------------------------------------
class TagList {
public:
    // The writer stays open as long as the TagList lives. The skeleton puts it in a block of its
    // own, so that it is closed before the buffer is handed to a record.
    explicit TagList(TkDataBuffer* buffer) : writer_(TkOpenDataBuffer(buffer)) {}
    ~TagList() {
        if (writer_) TkCloseDataBuffer(writer_);
    }
    TagList& operator()(int code, const char* value) {
        TkWriteTag(writer_, code, value, std::strlen(value));
        // Returning itself lets a run of tags be written as t(code, value)(code, value).
        return *this;
    }
    TagList& operator()(int code, const std::string& value) { return (*this)(code, value.c_str()); }
    TagList& operator()(int code, const TkHandle& h) { return (*this)(code, dwgdb::FormatHandle(h)); }

private:
    TkDataWriter* writer_;
};

// Frees a buffer no record took, also when a hook raises on the way.
struct UnownedBuffer {
    TkDataBuffer* buffer;
    ~UnownedBuffer() {
        // The owner is looked at when the scope ends: once an add has adopted the buffer it is
        // set, and the buffer is left to the database.
        if (buffer && !buffer->owner) TkFreeDataBuffer(buffer);
    }
};

// Makes an object from the tags `fill` writes and adds it under a handle reserved earlier. The
// result is the null handle when either the buffer or the add fails.
TkHandle AddSkeletonObject(TkDatabase* db, const TkHandle& handle, const char* name,
                           void (*fill)(TagList&, const void*), const void* context) {
    TkObject object{};
    object.handle = handle;
    // The object starts zeroed and the last byte is not written, so the name stays terminated.
    std::strncpy(object.dxfName, name, sizeof object.dxfName - 1);
    object.tags = TkNewDataBuffer(256);
    if (!object.tags) return TkHandle{};
    UnownedBuffer guard{object.tags};
    {
        TagList tags(object.tags);
        fill(tags, context);
    }
    if (!TkAddObject(db, &object)) return TkHandle{};
    return object.handle;
}

// The records of the skeleton refer to one another in circles (a layout names its block record and
// the record its layout), so their handles are drawn before any of them is made.
struct SkeletonHandles {
    TkHandle root, groups, layouts, mlineStyles, mlineStandard, modelLayout, paperLayout;
    TkHandle modelRecord, paperRecord, dimstyleTable, standardStyle;
};

void LayoutTags(TagList& t, const SkeletonHandles& h, bool model) {
    // The 330 inside the 102 braces is a reactor; the one after them is the owner, which
    // FirstOwner picks when the object is added.
    t(102, "{ACAD_REACTORS")(330, h.layouts)(102, "}")(330, h.layouts)(100, "AcDbPlotSettings");
    t(1, "")(2, "none_device")(4, "")(6, "");
    for (int code = 40; code <= 49; ++code) t(code, "0.0");
    t(140, "0.0")(141, "0.0")(142, "1.0")(143, "1.0")(70, model ? "1712" : "688")(72, "0")(73, "0")(74, "5");
    t(7, "")(75, "16")(147, "1.0")(148, "0.0")(149, "0.0");
    // Codes such as 1 and 70 come again after this 100 tag with another meaning, so the tags must
    // stay in their order.
    t(100, "AcDbLayout")(1, model ? "Model" : "Layout1")(70, "1")(71, model ? "0" : "1");
    t(10, "0.0")(20, "0.0")(11, "12.0")(21, "9.0")(12, "0.0")(22, "0.0")(32, "0.0");
    t(14, "1e+20")(24, "1e+20")(34, "1e+20")(15, "-1e+20")(25, "-1e+20")(35, "-1e+20");
    t(146, "0.0")(13, "0.0")(23, "0.0")(33, "0.0")(16, "1.0")(26, "0.0")(36, "0.0");
    t(17, "0.0")(27, "1.0")(37, "0.0")(76, "0")(330, model ? h.modelRecord : h.paperRecord);
}

bool BuildSkeleton(TkDatabase* db) {
    SkeletonHandles h{};
    // The tables take the first handles of a new database, and each is registered with its own
    // table number.
    for (int t = 0; t < TK_TABLE_COUNT; ++t) {
        TkNextHandle(db, &db->tableHandles[t]);
        db->Register(db->tableHandles[t], Ref{RefKind::TableObject, static_cast<int16_t>(t), 0});
    }
    TkNextHandle(db, &db->blockTable);
    db->Register(db->blockTable, Ref{RefKind::BlockTableObject, 0, 0});
    h.dimstyleTable = db->tableHandles[TK_TABLE_DIMSTYLE];
    for (TkHandle* p : {&h.root, &h.groups, &h.layouts, &h.mlineStyles, &h.mlineStandard, &h.modelLayout,
                        &h.paperLayout, &h.modelRecord, &h.paperRecord})
        TkNextHandle(db, p);

    // Line types: ByBlock, ByLayer, then Continuous, the first ordinary one.
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
        TkTableRecord r{};
        TkLineTypeDefaults(db, &r);
        std::strcpy(r.name, name);
        if (std::strcmp(name, "Continuous") == 0) std::strcpy(r.lineType.description, "Solid line");
        if (!TkAddLineType(db, &r)) return false;
    }
    // Defaults that name another record are resolved at once from what the database holds, and a
    // name not yet added gives a null handle. A record that others refer to by name therefore has
    // to be added before them.
    TkTableRecord layer{};
    TkLayerDefaults(db, &layer);
    std::strcpy(layer.name, "0");
    if (!TkAddLayer(db, &layer)) return false;
    TkTableRecord style{};
    TkStyleDefaults(db, &style);
    std::strcpy(style.name, "Standard");
    std::strcpy(style.style.fontFile, "txt");
    if (!TkAddStyle(db, &style)) return false;
    h.standardStyle = style.handle;
    TkTableRecord app{};
    TkTableRecordDefaults(db, TK_TABLE_APPID, &app);
    std::strcpy(app.name, "ACAD");
    if (!TkAddAppId(db, &app)) return false;
    TkTableRecord vport{};
    TkViewportDefaults(db, &vport);
    std::strcpy(vport.name, "*ACTIVE");
    vport.viewport.height = 9;
    // A height of 9 at this aspect makes the view 12 wide, so the centre at (6, 4.5) puts its
    // lower left corner at (0, 0).
    vport.viewport.aspect = 12.0 / 9.0;
    vport.viewport.center[0] = 6;
    vport.viewport.center[1] = 4.5;
    if (!TkAddViewport(db, &vport)) return false;
    TkTableRecord dim{};
    TkTableRecordDefaults(db, TK_TABLE_DIMSTYLE, &dim);
    std::strcpy(dim.name, "Standard");
    dim.tags = TkNewDataBuffer(256);
    if (!dim.tags) return false;
    // Frees the buffer if the add below fails or something raises before a record owns it.
    UnownedBuffer guard{dim.tags};
    {
        TagList t(dim.tags);
        t(330, h.dimstyleTable)(100, "AcDbSymbolTableRecord")(100, "AcDbDimStyleTableRecord")(2, "Standard");
        t(70, "0")(340, h.standardStyle);
    }
    if (!TkAddTableRecord(db, &dim)) return false;

    // Spaces, with their BLOCK and ENDBLK handles kept in the records.
    for (bool model : {true, false}) {
        TkBlockRecord b{};
        TkBlockRecordDefaults(&b);
        // The handles were reserved above, so the layouts can name these records and the records
        // their layouts.
        b.handle = model ? h.modelRecord : h.paperRecord;
        std::strcpy(b.name, model ? "*Model_Space" : "*Paper_Space");
        b.layout = model ? h.modelLayout : h.paperLayout;
        TkNextHandle(db, &b.beginHandle);
        TkNextHandle(db, &b.endHandle);
        if (!TkAddBlockRecord(db, &b)) return false;
    }
    db->modelSpace = h.modelRecord;
    db->paperSpace = h.paperRecord;

    // Objects: the root dictionary and what it names.
    auto dictionaryHeader = [](TagList& t, const TkHandle& owner) {
        t(102, "{ACAD_REACTORS")(330, owner)(102, "}")(330, owner)(100, "AcDbDictionary")(281, "1");
    };
    // The fill callbacks are plain function pointers and cannot capture anything, so the handles
    // and the shared header lambda reach them through this context.
    struct Context {
        const SkeletonHandles* h;
        decltype(dictionaryHeader)* header;
    } c{&h, &dictionaryHeader};
    bool made = true;
    // One failure makes the result false for good, but the remaining objects are still tried.
    auto check = [&made](const TkHandle& handle) { made = made && !TkIsNullHandle(handle); };
    // The root dictionary must be added first, as TkAddObject takes the first object as the root.
    check(AddSkeletonObject(
        db, h.root, "DICTIONARY",
        [](TagList& t, const void* p) {
            const auto& hs = *static_cast<const Context*>(p)->h;
            t(330, "0")(100, "AcDbDictionary")(281, "1");
            t(3, "ACAD_GROUP")(350, hs.groups)(3, "ACAD_LAYOUT")(350, hs.layouts);
            t(3, "ACAD_MLINESTYLE")(350, hs.mlineStyles);
        },
        &c));
    check(AddSkeletonObject(
        db, h.groups, "DICTIONARY",
        [](TagList& t, const void* p) {
            const auto* ctx = static_cast<const Context*>(p);
            (*ctx->header)(t, ctx->h->root);
        },
        &c));
    check(AddSkeletonObject(
        db, h.layouts, "DICTIONARY",
        [](TagList& t, const void* p) {
            const auto* ctx = static_cast<const Context*>(p);
            (*ctx->header)(t, ctx->h->root);
            t(3, "Layout1")(350, ctx->h->paperLayout)(3, "Model")(350, ctx->h->modelLayout);
        },
        &c));
    check(AddSkeletonObject(
        db, h.mlineStyles, "DICTIONARY",
        [](TagList& t, const void* p) {
            const auto* ctx = static_cast<const Context*>(p);
            (*ctx->header)(t, ctx->h->root);
            t(3, "Standard")(350, ctx->h->mlineStandard);
        },
        &c));
    check(AddSkeletonObject(
        db, h.mlineStandard, "MLINESTYLE",
        [](TagList& t, const void* p) {
            const auto& hs = *static_cast<const Context*>(p)->h;
            t(102, "{ACAD_REACTORS")(330, hs.mlineStyles)(102, "}")(330, hs.mlineStyles)(100, "AcDbMlineStyle");
            // The 71 tag gives the number of elements, here 2, and the next line writes a 49, 62
            // and 6 for each. They must be changed together.
            t(2, "Standard")(70, "0")(3, "")(62, "256")(51, "90.0")(52, "90.0")(71, "2");
            t(49, "0.5")(62, "256")(6, "BYLAYER")(49, "-0.5")(62, "256")(6, "BYLAYER");
        },
        &c));
    check(AddSkeletonObject(
        db, h.modelLayout, "LAYOUT",
        [](TagList& t, const void* p) { LayoutTags(t, *static_cast<const Context*>(p)->h, true); }, &c));
    check(AddSkeletonObject(
        db, h.paperLayout, "LAYOUT",
        [](TagList& t, const void* p) { LayoutTags(t, *static_cast<const Context*>(p)->h, false); }, &c));
    return made;
}

// The list's feed is done with: it is taken away and told so (its end may still use the database).
void EndFeed(TkDatabase* db, TkEntityList* list) {
    // The callback and its context are copied out before the list is cleared, and called last,
    // when the list no longer has a feed. Removing the list from db->fed is also what lets the
    // loop in DestroyDatabase end.
    const TkFeedEnd end = list->feedEnd;
    void* context = list->feedContext;
    list->feedMore = nullptr;
    list->feedEnd = nullptr;
    list->feedContext = nullptr;
    std::erase(db->fed, list);
    if (end) end(context);
}

// Feeds are ended first, while the database is still whole for their end callbacks. Then the
// buffers of entities, table records, objects and the header are freed. Memory came from the
// allocate hook with placement new, so the destructor is called by hand and the block goes to the
// free hook.
void DestroyDatabase(TkDatabase* db) {
    while (!db->fed.empty()) EndFeed(db, db->fed.back());
    dwgdb::ForEachLiveEntity(*db, [db](StoredEntity& e) { ReleaseStoredBuffers(db, e); });
    for (auto& table : db->tables)
        for (TableSlot& s : table) {
            TkDataBuffer* buffers[2];
            size_t n = RecordBuffers(&s.record, buffers);
            for (size_t i = 0; i < n; ++i) db->Release(buffers[i]);
        }
    for (ObjectSlot& o : db->objects)
        if (o.alive) db->Release(o.object.tags);
    db->Release(db->headerTags);
    db->~TkDatabase();
    GetState().hooks.memory.free(db);
}

} // namespace

// --- public: databases -----------------------------------------------------------------------
TkDatabase* TkNewDatabase(const void* templateValues, const void* presetHandles, int flags, int version) {
    dwgdb::State& state = GetState();
    if (!state.initialised) {
        Fail(TK_ERR_NOT_INITIALISED);
        return nullptr;
    }
    // No template and no preset handles are taken, and 7 is the one version accepted.
    if (templateValues || presetHandles || version != 7) {
        Fail(TK_ERR_BAD_ARGUMENT);
        return nullptr;
    }
    void* memory = state.hooks.memory.allocate(sizeof(TkDatabase));
    if (!memory) {
        Fail(TK_ERR_NO_MEMORY);
        return nullptr;
    }
    auto* db = new (memory) TkDatabase;
    db->codePage = TkCodePageIndex(1252);
    // Counted before the skeleton is built, so both failure paths below have to count it down
    // again.
    ++state.counters.liveDatabases;
    // The skeleton's adds never count against the add-failure control.
    long failNth = state.failNthAdd;
    // 0 switches the control off while the skeleton is made; the saved value is put back on
    // success, on failure and when a hook raises.
    state.failNthAdd = 0;
    bool built = false;
    try {
        // With TK_NEW_EMPTY the database starts without tables' records, spaces or objects, and
        // the handle seed is not used up.
        built = (flags & TK_NEW_EMPTY) || BuildSkeleton(db);
    } catch (...) {
        state.failNthAdd = failNth;
        --state.counters.liveDatabases;
        DestroyDatabase(db);
        throw;
    }
    state.failNthAdd = failNth;
    if (!built) {
        // Saved before the teardown, whose calls may set another error. If no error was set, the
        // failure is reported as lack of memory.
        int16_t error = state.lastError ? state.lastError : int16_t{TK_ERR_NO_MEMORY};
        --state.counters.liveDatabases;
        DestroyDatabase(db);
        Fail(error);
        return nullptr;
    }
    return db;
}

void TkCloseDatabase(TkDatabase* db) {
    if (!db) return;
    --GetState().counters.liveDatabases;
    DestroyDatabase(db);
}

// Reserves a handle without registering it: Find does not know it until a record is added with it,
// but it is not given out a second time.
int TkNextHandle(TkDatabase* db, TkHandle* out) {
    if (!db || !out) return Fail(TK_ERR_BAD_ARGUMENT);
    *out = TkMakeHandle(db->seed++);
    return 1;
}

TkHandle TkHandleSeed(TkDatabase* db) {
    return db ? TkMakeHandle(db->seed) : TkHandle{};
}

void TkSetHandleSeed(TkDatabase* db, TkHandle seed) {
    // The seed can be raised but not lowered, since a lower one would give out handles that may be
    // in use.
    if (db && TkHandleValue(seed) > db->seed) db->seed = TkHandleValue(seed);
}

namespace {
// The two lists run in parallel, and a code page is known everywhere by its position in them: 1252
// is index 7, named "ANSI_1252". An entry must be added to both at the same place.
const unsigned kCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
const char* const kCodePageNames[] = {"ANSI_874",  "ANSI_932",  "ANSI_936",  "ANSI_949",  "ANSI_950",
                                      "ANSI_1250", "ANSI_1251", "ANSI_1252", "ANSI_1253", "ANSI_1254",
                                      "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_1258"};
} // namespace

int TkCodePageIndex(unsigned windowsCodePage) {
    for (size_t i = 0; i < std::size(kCodePages); ++i)
        if (kCodePages[i] == windowsCodePage) return static_cast<int>(i);
    return -1;
}

const char* TkCodePageName(int index) {
    if (index < 0 || static_cast<size_t>(index) >= std::size(kCodePageNames)) return nullptr;
    return kCodePageNames[index];
}

void TkSetCodePage(TkDatabase* db, int index) {
    // An index without a name is ignored and the page stays as it was.
    if (db && TkCodePageName(index)) db->codePage = index;
}

int TkGetCodePage(TkDatabase* db) {
    return db ? db->codePage : -1;
}

const char* TkLoadedVersion(TkDatabase* db) {
    return db ? db->loadedVersion : "";
}

long TkLoadedEntitiesWith(TkDatabase* db, int code) {
    // Codes 420, 430 and 440 lead to counters 0, 1 and 2; for others the answer is 0.
    if (!db || code < 420 || code > 440 || code % 10 != 0) return 0;
    return db->loadedWith[(code - 420) / 10];
}

TkDataBuffer* TkHeaderTags(TkDatabase* db) {
    return db ? db->headerTags : nullptr;
}

void TkSetHeaderTags(TkDatabase* db, TkDataBuffer* tags) {
    // Passing the buffer already set must do nothing, or it would be freed below and then kept.
    if (!db || tags == db->headerTags) return;
    if (tags && tags->owner) {
        Fail(TK_ERR_BUFFER_MISUSE);
        return;
    }
    // The new buffer was checked before the old one is freed, so a refused call changes nothing.
    // Null just removes the header tags.
    db->Release(db->headerTags);
    db->headerTags = tags;
    if (tags) tags->owner = db;
}

// --- public: entities ----------------------------------------------------------------------------
int TkEntityDefaults(TkDatabase* db, TkEntityHeader* header, TkEntityBody* body) {
    if (!Usable(db)) return 0;
    if (!header) return Fail(TK_ERR_BAD_ARGUMENT);
    const TkSchema* schema = SchemaOf(header->kind);
    if (!schema || (schema->bodySize && !body)) return Fail(TK_ERR_BAD_ARGUMENT);
    // The kind is the caller's one input and has to survive the clearing of the header. The handle
    // comes out null, so an add will draw a new one.
    int16_t kind = header->kind;
    *header = TkEntityHeader{};
    header->kind = kind;
    header->color = 256;
    header->lineTypeScale = 1.0;
    header->lineWeight = -1;
    header->extrusion[2] = 1.0;
    ApplyNameDefaults(db, *TkEntityHeaderSchema(), header);
    if (schema->bodySize) {
        dwgdb::DefaultBody(*schema, body);
        // Comes after DefaultBody, as it writes the resolved handles over fields already set
        // there.
        ApplyNameDefaults(db, *schema, body);
    }
    return 1;
}

int TkAddEntity(TkDatabase* db, TkEntityList* list, TkEntityHeader* header, const TkEntityBody* body) {
    if (!Usable(db)) return 0;
    if (!header || !ListUsable(db, list)) return Fail(TK_ERR_BAD_ARGUMENT);
    return InsertEntity(db, list, kNone, header, body);
}

// The list is not asked for; it is the one the entity `after` is in.
int TkInsertEntityAfter(TkDatabase* db, const TkHandle& after, TkEntityHeader* header, const TkEntityBody* body) {
    if (!Usable(db)) return 0;
    if (!header) return Fail(TK_ERR_BAD_ARGUMENT);
    uint32_t index = EntityAt(db, after);
    if (index == kNone) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    return InsertEntity(db, ListOf(db, db->entities[index]), index, header, body);
}

int TkDeleteEntity(TkDatabase* db, TkEntityList* list, const TkHandle& handle) {
    if (!Usable(db)) return 0;
    uint32_t index = EntityAt(db, handle);
    if (index == kNone) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    // A null list means that the entity may be in whichever list; otherwise it must be in the one
    // given.
    if (list && ListOf(db, db->entities[index]) != list) return Fail(TK_ERR_BAD_ARGUMENT);
    DestroyEntity(db, index);
    return 1;
}

// Each of the three results may be null when it is not wanted. The null handle stands for no
// neighbour, at the start or end of the list.
int TkEntityPlace(TkDatabase* db, const TkHandle& handle, TkHandle* block, TkHandle* previous, TkHandle* next) {
    if (!Usable(db)) return 0;
    const uint32_t index = EntityAt(db, handle);
    if (index == kNone) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    const StoredEntity& e = db->entities[index];
    if (block) *block = e.block < db->blocks.size() ? db->blocks[e.block].handle : TkHandle{};
    if (previous) *previous = e.prev != kNone ? db->entities[e.prev].handle : TkHandle{};
    if (next) *next = e.next != kNone ? db->entities[e.next].handle : TkHandle{};
    return 1;
}

// Buffer pointers in the header and body are those of the stored entity. The database still owns
// them, so the caller must not free them.
int TkGetEntity(TkDatabase* db, const TkHandle& handle, TkEntityHeader* header, TkEntityBody* body) {
    if (!Usable(db)) return 0;
    if (!header || !body) return Fail(TK_ERR_BAD_ARGUMENT);
    uint32_t index = EntityAt(db, handle);
    if (index == kNone) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    dwgdb::LoadHeader(*db, db->entities[index], header);
    ReadBody(db, db->entities[index], body);
    return 1;
}

int TkReplaceEntity(TkDatabase* db, const TkEntityHeader* header, const TkEntityBody* body) {
    if (!Usable(db)) return 0;
    if (!header) return Fail(TK_ERR_BAD_ARGUMENT);
    uint32_t index = EntityAt(db, header->handle);
    if (index == kNone) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    StoredEntity* e = &db->entities[index];
    // The kind of an entity cannot be changed by replacing it.
    if (e->kind != header->kind) return Fail(TK_ERR_BAD_ARGUMENT);
    const TkSchema* schema = SchemaOf(header->kind);
    if (schema->bodySize && !body) return Fail(TK_ERR_BAD_ARGUMENT);
    TkEntityHeader oldHeader;
    TkEntityBody old{};
    dwgdb::LoadHeader(*db, *e, &oldHeader);
    ReadBody(db, *e, &old);
    TkDataBuffer* before[1 + dwgdb::kMaxBodyBuffers];
    TkDataBuffer* after[1 + dwgdb::kMaxBodyBuffers];
    size_t nb = EntityBuffers(&oldHeader, &old, before);
    size_t na = EntityBuffers(header, body, after);
    // Settles the ownership of the buffers before the stored entity is touched; if it fails, the
    // entity is as it was.
    if (!db->Exchange(before, nb, after, na)) return 0;
    // In its room when the new body and extrusion fit there, else in new room.
    StoredEntity replaced = *e;
    // Changes go to a copy, because the old sizes in *e are still needed to compare the rooms and
    // to leave the old one.
    KeepHeader(db, *header, replaced);
    replaced.bodySize = static_cast<uint32_t>(schema->bodySize ? dwgdb::StoredBodySize(*schema, body) : 0);
    // The new size is taken before its closing zeros are cut, the old one after. A body of 40
    // bytes that would shrink to 24 therefore moves out of a room of 30. The second half sends a
    // replacement without bytes to the other branch, where the old room is given up.
    if (ArenaBytes(replaced) <= ArenaBytes(*e) && (ArenaBytes(replaced) || !ArenaBytes(*e))) {
        WriteBody(db, schema, body, *header, replaced);
        if (!ArenaBytes(replaced)) LeaveBody(db, *e); // nothing kept of it: its room is no longer used
    } else {
        LeaveBody(db, *e);
        StoreBody(db, *header, body, replaced);
        // StoreBody does not count the new room, so it is counted here, as InsertEntity does for a
        // new entity.
        UseBody(db, replaced);
    }
    *e = replaced;
    return 1;
}

int TkRewindEntities(TkDatabase* db, TkEntityList* list) {
    if (!Usable(db)) return 0;
    if (!ListUsable(db, list)) return Fail(TK_ERR_BAD_ARGUMENT);
    // A list has one cursor, so two walks over the same list at a time disturb each other.
    list->cursor = list->head;
    return 1;
}

int TkNextEntity(TkDatabase* db, TkEntityList* list, TkEntityHeader* header, TkEntityBody* body) {
    if (!Usable(db)) return 0;
    if (!ListUsable(db, list) || !header || !body) return Fail(TK_ERR_BAD_ARGUMENT);
    // The end of the list returns 0 without setting an error, unlike a bad argument.
    if (list->cursor == kNone) return 0;
    const StoredEntity& e = db->entities[list->cursor];
    dwgdb::LoadHeader(*db, e, header);
    ReadBody(db, e, body);
    // The cursor is already past the entity returned, so the caller may delete that entity and
    // walk on.
    list->cursor = e.next;
    return 1;
}

long TkListEntityCount(TkDatabase* db, TkEntityList* list) {
    if (!Usable(db)) return 0;
    if (!ListUsable(db, list)) return Fail(TK_ERR_BAD_ARGUMENT);
    return list->count;
}

int TkSetEntityFeed(TkDatabase* db, TkEntityList* list, TkFeedMore more, TkFeedEnd end, void* context) {
    if (!Usable(db)) return 0;
    // A feed that is running cannot be replaced from within its own callback.
    if (!ListUsable(db, list) || list->feeding) return Fail(TK_ERR_BAD_ARGUMENT);
    // The old feed is told of its end before the new one is set. A null `more` only takes the old
    // one away.
    if (list->feedMore) EndFeed(db, list);
    if (!more) return 1;
    list->feedMore = more;
    list->feedEnd = end;
    list->feedContext = context;
    db->fed.push_back(list);
    return 1;
}

long TkFeedEntities(TkDatabase* db, TkEntityList* list) {
    if (!Usable(db)) return 0;
    if (!ListUsable(db, list)) return Fail(TK_ERR_BAD_ARGUMENT);
    if (!list->feedMore || list->feeding) return 0;
    // What the feed appends are records made from now on, at the list's end.
    const size_t made = db->entities.size();
    const long before = list->count;
    bool more = true;
    list->feeding = true;
    while (more && list->count <= before) more = list->feedMore(list->feedContext) != 0;
    list->feeding = false;
    // The callback may itself have led to the feed's end, for instance by deleting the block;
    // feedMore is null then and the end must not be told twice.
    if (!more && list->feedMore) EndFeed(db, list);
    if (list->count <= before || list->block == kNone || list->tail == kNone || list->tail < made) return 0;
    uint32_t first = list->tail;
    long added = 1;
    // Walks back from the tail over the new entities. With made = 100 and a list ending in 40,
    // 100, 102, 103, it stops at 40, sets the cursor to 100 and returns 3.
    for (uint32_t prev = db->entities[first].prev; prev != kNone && prev >= made; prev = db->entities[prev].prev) {
        first = prev;
        ++added;
    }
    list->cursor = first;
    return added;
}

// Empties the list but keeps it usable. DestroyEntity moves the head on each time, which ends the
// loop.
int TkFreeEntityList(TkDatabase* db, TkEntityList* list) {
    if (!Usable(db)) return 0;
    if (!ListUsable(db, list)) return Fail(TK_ERR_BAD_ARGUMENT);
    while (list->head != kNone) DestroyEntity(db, list->head);
    return 1;
}

// --- public: block records --------------------------------------------------------------------
void TkBlockRecordDefaults(TkBlockRecord* record) {
    if (record) *record = TkBlockRecord{};
}

// Adds the record and gives the caller its handle and its entity list. The BLOCK and ENDBLK
// handles are optional and stay null if not given.
int TkAddBlockRecord(TkDatabase* db, TkBlockRecord* record) {
    if (!Usable(db)) return 0;
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    record->name[TK_MAX_NAME - 1] = 0;
    record->xrefPath[TK_MAX_PATH - 1] = 0;
    if (!dwgdb::ValidName(record->name, true, db->codePage)) return Fail(TK_ERR_BAD_ARGUMENT);
    std::string key = dwgdb::NameKey(record->name);
    // The key ignores case, so "Door" is refused when "DOOR" exists.
    if (db->blockNames.count(key)) return Fail(TK_ERR_DUPLICATE_NAME);
    if (!dwgdb::AddAllowed()) return 0;
    db->Claim(&record->handle);
    if (!TkIsNullHandle(record->beginHandle)) db->Claim(&record->beginHandle);
    if (!TkIsNullHandle(record->endHandle)) db->Claim(&record->endHandle);
    auto index = static_cast<uint32_t>(db->blocks.size());
    BlockSlot& slot = db->blocks.emplace_back();
    slot.handle = record->handle;
    slot.layout = record->layout;
    slot.beginHandle = record->beginHandle;
    slot.endHandle = record->endHandle;
    slot.flags = record->flags;
    slot.name = record->name;
    slot.xrefPath = record->xrefPath;
    slot.list.db = db;
    slot.list.block = index;
    // Callers keep this pointer and entities find their list through the slot, so db->blocks must
    // not move its slots when it grows.
    record->entities = &slot.list;
    db->blockNames.emplace(std::move(key), index);
    // Makes ApplyNameDefaults look its names up again, as one of them may be found now.
    ++db->namesVersion;
    db->Register(record->handle, Ref{RefKind::Block, 0, index});
    // The first block of this name becomes the model space, so an empty database that is filled
    // record by record gets its spaces too.
    if (TkIsNullHandle(db->modelSpace) && dwgdb::NamesEqual(record->name, "*Model_Space")) db->modelSpace = record->handle;
    if (TkIsNullHandle(db->paperSpace) && dwgdb::NamesEqual(record->name, "*Paper_Space")) db->paperSpace = record->handle;
    // For a marker the table field tells which end it is: 0 for the beginning, 1 for the end.
    if (!TkIsNullHandle(record->beginHandle)) db->Register(record->beginHandle, Ref{RefKind::SpaceMarker, 0, index});
    if (!TkIsNullHandle(record->endHandle)) db->Register(record->endHandle, Ref{RefKind::SpaceMarker, 1, index});
    return 1;
}

namespace {
BlockSlot* BlockAt(TkDatabase* db, const TkHandle& handle) {
    const Ref* ref = db->Find(handle);
    if (!ref || ref->kind != RefKind::Block) return nullptr;
    BlockSlot& b = db->blocks[ref->index];
    return b.alive ? &b : nullptr;
}
} // namespace

void BlockSlot::Copy(TkBlockRecord* out) {
    *out = TkBlockRecord{};
    out->handle = handle;
    // The size plus one takes the terminating zero along.
    std::memcpy(out->name, name.c_str(), std::min(name.size() + 1, sizeof out->name));
    out->flags = flags;
    std::memcpy(out->xrefPath, xrefPath.c_str(), std::min(xrefPath.size() + 1, sizeof out->xrefPath));
    out->layout = layout;
    out->beginHandle = beginHandle;
    out->endHandle = endHandle;
    // Not a copy: the caller gets the block's own list, and its cursor with it.
    out->entities = &list;
}

int TkGetBlockRecord(TkDatabase* db, const TkHandle& handle, TkBlockRecord* record) {
    if (!Usable(db)) return 0;
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    BlockSlot* b = BlockAt(db, handle);
    if (!b) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    b->Copy(record);
    return 1;
}

int TkFindBlockRecord(TkDatabase* db, const char* name, TkHandle* handle) {
    if (!Usable(db)) return 0;
    if (!name || !handle) return Fail(TK_ERR_BAD_ARGUMENT);
    auto it = db->blockNames.find(dwgdb::NameKey(name));
    if (it == db->blockNames.end()) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    *handle = db->blocks[it->second].handle;
    return 1;
}

int TkDeleteBlockRecord(TkDatabase* db, const TkHandle& handle) {
    if (!Usable(db)) return 0;
    BlockSlot* b = BlockAt(db, handle);
    if (!b) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    // The two spaces cannot be deleted.
    if (handle == db->modelSpace || handle == db->paperSpace) return Fail(TK_ERR_BAD_ARGUMENT);
    if (b->list.feedMore) EndFeed(db, &b->list);
    // Must come before the block index of the list is set to kNone, because the list would be
    // refused from then on and its entities would stay.
    TkFreeEntityList(db, &b->list);
    db->blockNames.erase(dwgdb::NameKey(b->name.c_str()));
    ++db->namesVersion;
    b->list.block = kNone;  // the list object stays, so a caller's pointer never dangles
    // Marked dead before Forget, which may look for another record to take the handle.
    b->alive = false;
    db->Forget(handle);
    return 1;
}

bool dwgdb::SetBlockFlags(TkDatabase* db, const TkHandle& block, int16_t flags, std::string_view path) {
    BlockSlot* b = BlockAt(db, block);
    if (!b) return false;
    b->flags = flags;
    // Cut to leave room for the terminating zero that Copy adds in the fixed array.
    b->xrefPath.assign(path.substr(0, std::min(path.size(), size_t{TK_MAX_PATH} - 1)));
    return true;
}

int TkSpaceBlockHandle(TkDatabase* db, TkHandle* out, int modelSpace) {
    if (!Usable(db)) return 0;
    if (!out) return Fail(TK_ERR_BAD_ARGUMENT);
    const TkHandle& h = modelSpace ? db->modelSpace : db->paperSpace;
    if (!BlockAt(db, h)) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    *out = h;
    return 1;
}

long TkCountBlockEntities(TkDatabase* db, const TkHandle& block) {
    if (!Usable(db)) return 0;
    BlockSlot* b = BlockAt(db, block);
    if (!b) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    return b->list.count;
}

int TkAddExternalBlock(TkDatabase* db, const char* path, const char* name, int flags, TkHandle* out) {
    if (!Usable(db)) return 0;
    if (!path || !name) return Fail(TK_ERR_BAD_ARGUMENT);
    TkBlockRecord record{};
    TkBlockRecordDefaults(&record);
    std::strncpy(record.name, name, TK_MAX_NAME - 1);
    std::strncpy(record.xrefPath, path, TK_MAX_PATH - 1);
    // Bits 4 and 64 are set whatever the caller passes: flags 8 gives 76.
    record.flags = static_cast<int16_t>(4 | 64 | flags);
    if (!TkAddBlockRecord(db, &record)) return 0;
    TkEntityHeader header{};
    TkEntityBody body;
    // TkEntityDefaults picks the schema by the kind, so it has to be set first.
    header.kind = TK_BLOCK;
    TkEntityDefaults(db, &header, &body);
    std::memcpy(body.block.name, record.name, sizeof record.name);
    body.block.flags = record.flags;
    if (!TkAddEntity(db, record.entities, &header, &body)) {
        // Without both of its end entities the block is taken out again, with whatever it already
        // holds, so a failed call leaves no half-made block.
        TkDeleteBlockRecord(db, record.handle);
        return 0;
    }
    header = TkEntityHeader{};
    header.kind = TK_ENDBLK;
    TkEntityDefaults(db, &header, &body);
    if (!TkAddEntity(db, record.entities, &header, &body)) {
        TkDeleteBlockRecord(db, record.handle);
        return 0;
    }
    if (out) *out = record.handle;
    return 1;
}

namespace {

// A walk over slots of which some are deleted: copies the item of the next live slot from the cursor
// on, moving the cursor past it; 0 at the end.
template <class Slot, class Item>
int NextLive(const std::vector<Slot>& slots, size_t& cursor, Item Slot::*item, Item* out) {
    while (cursor < slots.size()) {
        // The cursor moves before the slot is tested, so deleted slots are passed once and the
        // next call starts behind the item returned.
        const Slot& slot = slots[cursor++];
        if (slot.alive) {
            *out = slot.*item;
            return 1;
        }
    }
    return 0;
}

} // namespace

long TkBlockRecordCount(TkDatabase* db) {
    if (!Usable(db)) return 0;
    // Deleted blocks keep their slot but lose their name, and names are unique among blocks, so
    // the names give the number of live ones.
    return static_cast<long>(db->blockNames.size());
}

int TkRewindBlockRecords(TkDatabase* db) {
    if (!Usable(db)) return 0;
    db->blockCursor = 0;
    return 1;
}

int TkNextBlockRecord(TkDatabase* db, TkBlockRecord* record) {
    return db ? TkNextBlockRecordAt(db, &db->blockCursor, record) : TkNextBlockRecordAt(db, nullptr, record);
}

// The cursor belongs to the caller and starts at 0, so several walks can run side by side. Blocks
// added on the way are still reached and deleted ones are skipped.
int TkNextBlockRecordAt(TkDatabase* db, size_t* cursor, TkBlockRecord* record) {
    if (!Usable(db)) return 0;
    if (!record || !cursor) return Fail(TK_ERR_BAD_ARGUMENT);
    while (*cursor < db->blocks.size()) {
        BlockSlot& slot = db->blocks[(*cursor)++];
        if (slot.alive) {
            slot.Copy(record);
            return 1;
        }
    }
    return 0;
}

// --- public: tables ---------------------------------------------------------------------------
int TkIsValidName(const char* name) {
    // The index -1 has no page, so the name is checked as page 1252, one byte a character, and
    // without a leading star.
    return dwgdb::ValidName(name, false, -1) ? 1 : 0;
}

namespace dwgdb {

bool ValidName(const char* name, bool starAllowed, int codePage) {
    if (!name || !*name) return false;
    const char* p = name;
    if (starAllowed && *p == '*') ++p;
    // A star alone is not a name.
    if (!*p) return false;
    size_t length = std::strlen(p);
    if (p[0] == ' ' || p[length - 1] == ' ') return false;
    // The lead bytes of the pages of two bytes a character (932; 936, 949, 950): the byte after one
    // is the character's second, whatever it is.
    const unsigned page = TkCodePageName(codePage) ? kCodePages[codePage] : 1252;
    const bool twoBytes = page == 932 || page == 936 || page == 949 || page == 950;
    auto lead = [&](unsigned char c) {
        return twoBytes && (page == 932 ? (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) : c >= 0x81 && c <= 0xFE);
    };
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
    for (; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // On page 932 the bytes 0x83 0x5C are one character; without this step the second would be
        // taken for a backslash and the name refused. A lead byte at the very end has no partner
        // and is checked as an ordinary one.
        if (lead(c) && p[1]) {
            ++p;
            continue;
        }
        // "\U+XXXX": a character the page has not, as DXF writes it.
        if (c == '\\' && p[1] == 'U' && p[2] == '+' && hex(p[3]) && hex(p[4]) && hex(p[5]) && hex(p[6])) {
            // Six here and one by the loop pass the seven characters of the sequence, whose
            // backslash would otherwise be refused below.
            p += 6;
            continue;
        }
        if (c < 32 || std::strchr("<>/\\\":;?*|=`", c)) return false;
    }
    return true;
}

} // namespace dwgdb

namespace {
bool TableUsable(TkDatabase* db, int table) {
    if (!Usable(db)) return false;
    if (table < 0 || table >= TK_TABLE_COUNT) return Fail(TK_ERR_BAD_ARGUMENT);
    return true;
}

// The pointer leads into the table's own array and goes stale when a record is added to that
// table.
TableSlot* TableRecordAt(TkDatabase* db, const TkHandle& handle) {
    const Ref* ref = db->Find(handle);
    if (!ref || ref->kind != RefKind::Table) return nullptr;
    return &db->tables[ref->table][ref->index];
}
} // namespace

int TkTableRecordDefaults(TkDatabase* db, TkTable table, TkTableRecord* record) {
    if (!TableUsable(db, table)) return 0;
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    // Clears the whole record, so the parts its schema does not describe are zero, the handle
    // among them.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->table = table;
    const TkSchema* schema = TkTableSchema(table);
    dwgdb::ApplyDefaults(*schema, record);
    ApplyNameDefaults(db, *schema, record);
    return 1;
}

int TkAddTableRecord(TkDatabase* db, TkTableRecord* record) {
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    if (!TableUsable(db, record->table)) return 0;
    record->name[TK_MAX_NAME - 1] = 0;
    const int table = record->table;
    if (!dwgdb::ValidName(record->name, StarAllowed(table), db->codePage)) return Fail(TK_ERR_BAD_ARGUMENT);
    std::string key = dwgdb::NameKey(record->name);
    // Several VPORT records may share a name (a configuration of viewports).
    if (table != TK_TABLE_VPORT && db->tableNames[table].count(key)) return Fail(TK_ERR_DUPLICATE_NAME);
    TkDataBuffer* buffers[2];
    size_t n = RecordBuffers(record, buffers);
    // Done after the name checks, so a refused record keeps its buffers with the caller.
    if (!db->Adopt(buffers, n)) return 0;
    db->Claim(&record->handle);
    auto index = static_cast<uint32_t>(db->tables[table].size());
    db->tables[table].push_back(TableSlot{*record});
    db->tableNames[table].emplace(std::move(key), index);
    ++db->namesVersion;
    db->Register(record->handle, Ref{RefKind::Table, static_cast<int16_t>(table), index});
    return 1;
}

// Replaces the record with the same handle, in the same table and at the same position. A new name
// is allowed if no other record has it.
int TkReplaceTableRecord(TkDatabase* db, const TkTableRecord* record) {
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    if (!TableUsable(db, record->table)) return 0;
    TableSlot* slot = TableRecordAt(db, record->handle);
    if (!slot) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    if (slot->record.table != record->table) return Fail(TK_ERR_BAD_ARGUMENT);
    const int table = record->table;
    TkTableRecord copy = *record;
    copy.name[TK_MAX_NAME - 1] = 0;
    if (!dwgdb::ValidName(copy.name, StarAllowed(table), db->codePage)) return Fail(TK_ERR_BAD_ARGUMENT);
    std::string oldKey = dwgdb::NameKey(slot->record.name);
    std::string newKey = dwgdb::NameKey(copy.name);
    // The position follows from the address, as the records of a table lie one behind the other.
    auto index = static_cast<uint32_t>(slot - db->tables[table].data());
    // A change in case alone gives the same key and is no duplicate of the record itself.
    if (newKey != oldKey && table != TK_TABLE_VPORT && db->tableNames[table].count(newKey))
        return Fail(TK_ERR_DUPLICATE_NAME);
    TkDataBuffer* before[2];
    TkDataBuffer* after[2];
    size_t nb = RecordBuffers(&slot->record, before);
    size_t na = RecordBuffers(&copy, after);
    if (!db->Exchange(before, nb, after, na)) return 0;
    if (newKey != oldKey) {
        auto it = db->tableNames[table].find(oldKey);
        // Several VPORT records can share a name, so the entry is removed only when it leads to
        // this record.
        if (it != db->tableNames[table].end() && it->second == index) db->tableNames[table].erase(it);
        db->tableNames[table].emplace(std::move(newKey), index);
        ++db->namesVersion;
    }
    slot->record = copy;
    return 1;
}

// Buffer pointers in the copy still belong to the database.
int TkGetTableRecord(TkDatabase* db, const TkHandle& handle, TkTableRecord* record) {
    if (!Usable(db)) return 0;
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    TableSlot* slot = TableRecordAt(db, handle);
    if (!slot) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    *record = slot->record;
    return 1;
}

int TkFindTableRecord(TkDatabase* db, TkTable table, const char* name, TkHandle* handle) {
    if (!TableUsable(db, table)) return 0;
    if (!name || !handle) return Fail(TK_ERR_BAD_ARGUMENT);
    auto it = db->tableNames[table].find(dwgdb::NameKey(name));
    if (it == db->tableNames[table].end()) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    *handle = db->tables[table][it->second].record.handle;
    return 1;
}

long TkTableCount(TkDatabase* db, TkTable table) {
    if (!TableUsable(db, table)) return 0;
    return static_cast<long>(db->tables[table].size());
}

int TkRewindTable(TkDatabase* db, TkTable table) {
    if (!TableUsable(db, table)) return 0;
    db->tableCursor[table] = 0;
    return 1;
}

int TkNextTableRecord(TkDatabase* db, TkTable table, TkTableRecord* record) {
    if (!TableUsable(db, table) || !record) return 0;
    // Uses the cursor the database keeps for this table, so walks over different tables do not
    // disturb each other.
    return TkNextTableRecordAt(db, table, &db->tableCursor[table], record);
}

int TkNextTableRecordAt(TkDatabase* db, TkTable table, size_t* cursor, TkTableRecord* record) {
    if (!TableUsable(db, table) || !record || !cursor) return 0;
    if (*cursor >= db->tables[table].size()) return 0;
    *record = db->tables[table][(*cursor)++].record;
    return 1;
}

TkHandle TkTableHandle(TkDatabase* db, TkTable table) {
    if (!db || table < 0 || table >= TK_TABLE_COUNT) return TkHandle{};
    return db->tableHandles[table];
}

TkHandle TkBlockTableHandle(TkDatabase* db) {
    return db ? db->blockTable : TkHandle{};
}

namespace {
int SetTableObjectHandle(TkDatabase* db, TkHandle* slot, const TkHandle& handle, Ref ref) {
    // The new handle must not be in use. This also refuses the table's present handle, since that
    // one is registered.
    if (TkIsNullHandle(handle) || db->Find(handle)) return Fail(TK_ERR_BAD_ARGUMENT);
    if (!TkIsNullHandle(*slot)) db->handles.Erase(TkHandleValue(*slot));
    *slot = handle;
    // The handle is not null, so this only moves the seed past it.
    db->Claim(slot);
    db->Register(handle, ref);
    return 1;
}
} // namespace

int TkSetTableHandle(TkDatabase* db, TkTable table, const TkHandle& handle) {
    if (!TableUsable(db, table)) return 0;
    return SetTableObjectHandle(db, &db->tableHandles[table], handle, Ref{RefKind::TableObject, table, 0});
}

int TkSetBlockTableHandle(TkDatabase* db, const TkHandle& handle) {
    if (!Usable(db)) return 0;
    return SetTableObjectHandle(db, &db->blockTable, handle, Ref{RefKind::BlockTableObject, 0, 0});
}

namespace {
int AddTo(TkDatabase* db, TkTable table, TkTableRecord* record) {
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    // The record must have been prepared for this table, as its fields are read by the table's
    // schema.
    if (record->table != table) return Fail(TK_ERR_BAD_ARGUMENT);
    return TkAddTableRecord(db, record);
}
int NextOf(TkDatabase* db, TkTable table, TkTableRecord* record) {
    return TkNextTableRecord(db, table, record);
}
} // namespace

// The calls named after one table pass their work to the general table functions. The defaults set
// record->table, which the matching add then checks.
int TkLayerDefaults(TkDatabase* db, TkTableRecord* record) { return TkTableRecordDefaults(db, TK_TABLE_LAYER, record); }
int TkAddLayer(TkDatabase* db, TkTableRecord* record) { return AddTo(db, TK_TABLE_LAYER, record); }
long TkLayerCount(TkDatabase* db) { return TkTableCount(db, TK_TABLE_LAYER); }
int TkRewindLayers(TkDatabase* db) { return TkRewindTable(db, TK_TABLE_LAYER); }
int TkNextLayer(TkDatabase* db, TkTableRecord* record) { return NextOf(db, TK_TABLE_LAYER, record); }
int TkLineTypeDefaults(TkDatabase* db, TkTableRecord* record) { return TkTableRecordDefaults(db, TK_TABLE_LTYPE, record); }
int TkAddLineType(TkDatabase* db, TkTableRecord* record) { return AddTo(db, TK_TABLE_LTYPE, record); }
long TkLineTypeCount(TkDatabase* db) { return TkTableCount(db, TK_TABLE_LTYPE); }
int TkRewindLineTypes(TkDatabase* db) { return TkRewindTable(db, TK_TABLE_LTYPE); }
int TkNextLineType(TkDatabase* db, TkTableRecord* record) { return NextOf(db, TK_TABLE_LTYPE, record); }
int TkStyleDefaults(TkDatabase* db, TkTableRecord* record) { return TkTableRecordDefaults(db, TK_TABLE_STYLE, record); }
int TkAddStyle(TkDatabase* db, TkTableRecord* record) { return AddTo(db, TK_TABLE_STYLE, record); }
int TkGetStyle(TkDatabase* db, const TkHandle& handle, TkTableRecord* record) {
    if (!TkGetTableRecord(db, handle, record)) return 0;
    // A handle of another table's record counts as not found; *record has been overwritten by
    // then.
    if (record->table != TK_TABLE_STYLE) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    return 1;
}
long TkStyleCount(TkDatabase* db) { return TkTableCount(db, TK_TABLE_STYLE); }
int TkRewindStyles(TkDatabase* db) { return TkRewindTable(db, TK_TABLE_STYLE); }
int TkNextStyle(TkDatabase* db, TkTableRecord* record) { return NextOf(db, TK_TABLE_STYLE, record); }
int TkRewindAppIds(TkDatabase* db) { return TkRewindTable(db, TK_TABLE_APPID); }
int TkNextAppId(TkDatabase* db, TkTableRecord* record) { return NextOf(db, TK_TABLE_APPID, record); }
int TkAddAppId(TkDatabase* db, TkTableRecord* record) { return AddTo(db, TK_TABLE_APPID, record); }
int TkViewDefaults(TkDatabase* db, TkTableRecord* record) { return TkTableRecordDefaults(db, TK_TABLE_VIEW, record); }
int TkAddView(TkDatabase* db, TkTableRecord* record) { return AddTo(db, TK_TABLE_VIEW, record); }
long TkViewportCount(TkDatabase* db) { return TkTableCount(db, TK_TABLE_VPORT); }
int TkRewindViewports(TkDatabase* db) { return TkRewindTable(db, TK_TABLE_VPORT); }
int TkNextViewport(TkDatabase* db, TkTableRecord* record) { return NextOf(db, TK_TABLE_VPORT, record); }
int TkReplaceViewport(TkDatabase* db, const TkTableRecord* record) {
    if (!record || record->table != TK_TABLE_VPORT) return Fail(TK_ERR_BAD_ARGUMENT);
    return TkReplaceTableRecord(db, record);
}
int TkViewportDefaults(TkDatabase* db, TkTableRecord* record) { return TkTableRecordDefaults(db, TK_TABLE_VPORT, record); }
int TkAddViewport(TkDatabase* db, TkTableRecord* record) { return AddTo(db, TK_TABLE_VPORT, record); }

// --- public: objects --------------------------------------------------------------------------
namespace {
// The owner: the first 330 outside the application groups (102 braces), else the first reactor.
TkHandle FirstOwner(const TkDataBuffer* tags) {
    TkHandle owner{}, reactor{};
    if (!tags) return owner;
    TkDataReader* reader = TkOpenDataBufferForReading(tags);
    int code;
    const char* value;
    bool inGroup = false, hasReactor = false;
    while (TkReadTag(reader, &code, &value, nullptr)) {
        if (code == 102) {
            // Each value but "}" opens a group, so "{ACAD_REACTORS" does and the closing brace
            // ends it.
            inGroup = std::strcmp(value, "}") != 0;
        } else if (code == 330 && !inGroup) {
            // The search ends at this tag even if its value cannot be read; the owner is null
            // then. For 330 A within braces and 330 B after them the result is B, and A if the
            // second is absent.
            dwgdb::ParseHandle(value, &owner);
            TkCloseDataBuffer(reader);
            return owner;
        } else if (code == 330 && !hasReactor) {
            hasReactor = dwgdb::ParseHandle(value, &reactor);
        }
    }
    TkCloseDataBuffer(reader);
    return reactor;
}

ObjectSlot* ObjectAt(TkDatabase* db, const TkHandle& handle) {
    const Ref* ref = db->Find(handle);
    if (!ref || ref->kind != RefKind::Object) return nullptr;
    ObjectSlot& o = db->objects[ref->index];
    return o.alive ? &o : nullptr;
}
} // namespace

// The tags may be null. The owner field is worked out from them, and what the caller put there is
// overwritten.
int TkAddObject(TkDatabase* db, TkObject* object) {
    if (!Usable(db)) return 0;
    if (!object) return Fail(TK_ERR_BAD_ARGUMENT);
    object->dxfName[sizeof object->dxfName - 1] = 0;
    if (!object->dxfName[0]) return Fail(TK_ERR_BAD_ARGUMENT);
    TkDataBuffer* buffers[1] = {object->tags};
    if (!db->Adopt(buffers, 1)) return 0;
    db->Claim(&object->handle);
    object->owner = FirstOwner(object->tags);
    auto index = static_cast<uint32_t>(db->objects.size());
    db->objects.push_back(ObjectSlot{*object, true});
    // Tells the caches of names that an MLINE style may have come or changed.
    ++db->objectVersion;
    db->Register(object->handle, Ref{RefKind::Object, 0, index});
    // The first object is the root dictionary (as in the OBJECTS section).
    if (TkIsNullHandle(db->rootDictionary)) db->rootDictionary = object->handle;
    return 1;
}

int TkGetObject(TkDatabase* db, const TkHandle& handle, TkObject* object) {
    if (!Usable(db)) return 0;
    if (!object) return Fail(TK_ERR_BAD_ARGUMENT);
    ObjectSlot* o = ObjectAt(db, handle);
    if (!o) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    *object = o->object;
    return 1;
}

int TkReplaceObject(TkDatabase* db, TkObject* object) {
    if (!Usable(db)) return 0;
    if (!object) return Fail(TK_ERR_BAD_ARGUMENT);
    object->dxfName[sizeof object->dxfName - 1] = 0;
    if (!object->dxfName[0]) return Fail(TK_ERR_BAD_ARGUMENT);
    ObjectSlot* o = ObjectAt(db, object->handle);
    if (!o) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    TkDataBuffer* before[1] = {o->object.tags};
    TkDataBuffer* after[1] = {object->tags};
    // Ownership is settled before the stored object changes, and tags kept from the old object
    // stay as they are.
    if (!db->Exchange(before, before[0] ? 1 : 0, after, after[0] ? 1 : 0)) return 0;
    object->owner = FirstOwner(object->tags);
    o->object = *object;
    ++db->objectVersion;
    return 1;
}

long TkObjectCount(TkDatabase* db) {
    if (!Usable(db)) return 0;
    // Deleted objects stay in the array as dead slots, so the live ones are counted anew on each
    // call.
    long n = 0;
    for (const ObjectSlot& o : db->objects) n += o.alive ? 1 : 0;
    return n;
}

int TkRewindObjects(TkDatabase* db) {
    if (!Usable(db)) return 0;
    db->objectCursor = 0;
    return 1;
}

int TkNextObject(TkDatabase* db, TkObject* object) {
    if (!Usable(db)) return 0;
    if (!object) return Fail(TK_ERR_BAD_ARGUMENT);
    return NextLive(db->objects, db->objectCursor, &ObjectSlot::object, object);
}

int TkDeleteObject(TkDatabase* db, const TkHandle& handle) {
    if (!Usable(db)) return 0;
    ObjectSlot* o = ObjectAt(db, handle);
    if (!o) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    db->Release(o->object.tags);
    // Cleared so the dead slot does not keep a pointer to a freed buffer.
    o->object.tags = nullptr;
    o->alive = false;
    ++db->objectVersion;
    db->Forget(handle);
    // The next object added then becomes the root dictionary.
    if (handle == db->rootDictionary) db->rootDictionary = TkHandle{};
    return 1;
}

TkHandle TkRootDictionary(TkDatabase* db) {
    return db ? db->rootDictionary : TkHandle{};
}

void TkClearObjects(TkDatabase* db) {
    if (!db) return;
    // All objects are marked dead before the first handle is freed. Otherwise Forget could pass a
    // shared handle to an object that is about to go.
    for (ObjectSlot& o : db->objects) {
        if (!o.alive) continue;
        db->Release(o.object.tags);
        o.alive = false;
    }
    for (ObjectSlot& o : db->objects) {
        const Ref* ref = db->Find(o.object.handle);
        // A handle may by now belong to an entity, block or table record that shared it, and that
        // one has to keep it.
        if (ref && ref->kind == RefKind::Object) db->Forget(o.object.handle);
    }
    // Indexes start at 0 again, so old twin entries may name new objects; TwinLive sorts them out
    // by the handle.
    db->objects.clear();
    ++db->objectVersion;
    db->objectCursor = 0;
    db->rootDictionary = TkHandle{};
}

// ---- CLASS records -------------------------------------------------------------------------------

namespace {

// Class names are compared without regard to case. The pointer leads into db->classes and holds
// until a class is added.
TkClassRecord* ClassNamed(TkDatabase* db, const char* dxfName) {
    const std::string key = dwgdb::NameKey(dxfName);
    for (TkClassRecord& c : db->classes)
        if (dwgdb::NameKey(c.dxfName) == key) return &c;
    return nullptr;
}

} // namespace

int TkAddClass(TkDatabase* db, const TkClassRecord* record) {
    if (!Usable(db)) return 0;
    if (!record || !record->dxfName[0]) return Fail(TK_ERR_BAD_ARGUMENT);
    TkClassRecord copy = *record;
    copy.dxfName[sizeof copy.dxfName - 1] = 0;
    copy.className[sizeof copy.className - 1] = 0;
    copy.appName[sizeof copy.appName - 1] = 0;
    // A class of the same name is overwritten in place, so it keeps its position in the order of
    // the walk.
    if (TkClassRecord* existing = ClassNamed(db, copy.dxfName))
        *existing = copy;
    else
        db->classes.push_back(copy);
    return 1;
}

long TkClassCount(TkDatabase* db) {
    if (!Usable(db)) return 0;
    return static_cast<long>(db->classes.size());
}

int TkRewindClasses(TkDatabase* db) {
    if (!Usable(db)) return 0;
    db->classCursor = 0;
    return 1;
}

int TkNextClass(TkDatabase* db, TkClassRecord* record) {
    if (!Usable(db)) return 0;
    if (!record) return Fail(TK_ERR_BAD_ARGUMENT);
    // The end of the classes gives 0 without an error.
    if (db->classCursor >= db->classes.size()) return 0;
    *record = db->classes[db->classCursor++];
    return 1;
}

int TkFindClass(TkDatabase* db, const char* dxfName, TkClassRecord* record) {
    if (!Usable(db)) return 0;
    if (!dxfName || !record) return Fail(TK_ERR_BAD_ARGUMENT);
    const TkClassRecord* found = ClassNamed(db, dxfName);
    if (!found) return Fail(TK_ERR_HANDLE_NOT_FOUND);
    *record = *found;
    return 1;
}
