// The handle table: 32-bit values for the objects behind Windows handles.
#include "gxwin.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace gx {

namespace {

constexpr uint32_t kFirst = 0x10000;
constexpr uint32_t kStep = 4;
constexpr uint32_t kLast = 0xFFFFFFFCu;

struct Slot {
    HandleKind kind;
    void* object;
};

struct Table {
    std::shared_mutex mutex;
    std::unordered_map<uint32_t, Slot> slots;
    uint32_t next = kFirst;
};

// Never destroyed: modules release handles from their static destructors, after this library's.
Table& GetTable() {
    static Table* table = new Table;
    return *table;
}

} // namespace

namespace detail {
// Moves the counter, so that tests reach the wrap-around without 2^30 allocations.
GX_API void SetNextHandleValue(uint32_t value) {
    Table& t = GetTable();
    std::unique_lock lock(t.mutex);
    t.next = value < kFirst ? kFirst : value & ~(kStep - 1);
}
} // namespace detail

uint32_t HandleAlloc(HandleKind kind, void* object) {
    if (kind == HandleKind::Any) return 0;
    Table& t = GetTable();
    std::unique_lock lock(t.mutex);
    for (;;) {
        uint32_t value = t.next;
        t.next = value == kLast ? kFirst : value + kStep;
        // After a wrap, values still live are skipped.
        if (t.slots.try_emplace(value, Slot{kind, object}).second) return value;
    }
}

void* HandleGet(uint32_t value, HandleKind kind) {
    Table& t = GetTable();
    std::shared_lock lock(t.mutex);
    auto it = t.slots.find(value);
    if (it == t.slots.end() || (kind != HandleKind::Any && it->second.kind != kind)) return nullptr;
    return it->second.object;
}

HandleKind HandleKindOf(uint32_t value) {
    Table& t = GetTable();
    std::shared_lock lock(t.mutex);
    auto it = t.slots.find(value);
    return it == t.slots.end() ? HandleKind::Any : it->second.kind;
}

bool HandleFree(uint32_t value, HandleKind kind) {
    Table& t = GetTable();
    std::unique_lock lock(t.mutex);
    auto it = t.slots.find(value);
    if (it == t.slots.end() || (kind != HandleKind::Any && it->second.kind != kind)) return false;
    t.slots.erase(it);
    return true;
}

} // namespace gx
