// The host's 32-bit handle table: records that cross a 32-bit slot get a number that stays the
// same for the record's life and is never issued again.
#include "records.h"

#include <unordered_map>

namespace {

struct HandleTable {
    std::unordered_map<const void*, INT32> byRecord;
    std::unordered_map<INT32, void*> byHandle;
    INT32 next = 1;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable; // outlives every record disposed at exit
    return *table;
}

} // namespace

extern "C" {

INT32 HostHandleToI4(const void* record) {
    if (!record) return 0;
    HandleTable& t = Table();
    auto it = t.byRecord.find(record);
    if (it != t.byRecord.end()) return it->second;
    if (t.next == INT32_MAX) {
        hostdb::SetResult(false); // table exhausted: refuse rather than reuse a number
        return 0;
    }
    INT32 h = t.next++;
    t.byRecord.emplace(record, h);
    t.byHandle.emplace(h, const_cast<void*>(record));
    return h;
}

void* I4ToHostHandle(INT32 handle) {
    if (handle == 0) return nullptr;
    HandleTable& t = Table();
    auto it = t.byHandle.find(handle);
    return it == t.byHandle.end() ? nullptr : it->second;
}

void HostHandleRelease(const void* record) {
    if (!record) return;
    HandleTable& t = Table();
    auto it = t.byRecord.find(record);
    if (it == t.byRecord.end()) return;
    t.byHandle.erase(it->second);
    t.byRecord.erase(it);
}

} // extern "C"
