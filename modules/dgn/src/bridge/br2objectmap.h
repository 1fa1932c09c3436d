// DGN element id -> DWG handle of what the bridge made of the element: pairs in the order added, in
// pages of 1024. While every id added is above the one before (a design walked in file order), a
// lookup searches the pages by halves and there is no index; the first id out of order builds an index
// by id, so that a lookup does not walk the pages. An id added twice keeps the handle added first. Unless a test replaced the allocator, pages come from the platform's
// pool and a large index is a large block (a model of millions of elements costs no page fault per
// 4 KiB).
#pragma once

#include "dgnlib/base.h"
#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <memory>
#include <vector>

class BR2ObjectMap {
public:
    static constexpr int kPageEntries = 1024;

    BR2ObjectMap();
    ~BR2ObjectMap();
    BR2ObjectMap(const BR2ObjectMap&) = delete;
    BR2ObjectMap& operator=(const BR2ObjectMap&) = delete;

    // Appends the pair: 0; 8 when a new page cannot be allocated (the pair is not stored).
    Dgn8::Error AddObject(uint64_t id, const TkHandle& handle);
    // The handle of the first pair with the id: 0; 1168 when none has it.
    Dgn8::Error FindObject(uint64_t id, TkHandle* handle) const;

    // Allocation of a page or of index room, replaceable so that a test can make it fail (null).
    using Allocator = void* (*)(size_t bytes);
    static void SetAllocator(Allocator allocator);

private:
    struct Entry {
        uint32_t low, high;
        TkHandle handle;
    };
    struct Page {
        int count;
        bool pooled; // from the platform's pool, else from the allocator
        Entry entries[kPageEntries];
    };
    struct PageFree {
        void operator()(Page* page) const;
    };
    // One slot of the index: an id with the handle of its first entry, so that a lookup reads the
    // slot alone.
    struct Slot {
        uint64_t id;
        TkHandle handle;
        uint32_t used;
    };

    Page* NewPage();
    bool GrowIndex();
    // The index of every pair added so far, when the ids stop rising.
    bool BuildIndex();
    uint64_t IdAt(size_t pair) const;
    size_t Pairs() const;
    static void FreeIndex(Slot* slots, size_t count, bool mapped);

    std::vector<std::unique_ptr<Page, PageFree>> m_pages; // the first created with the map
    Slot* m_slots = nullptr;
    size_t m_slotCount = 0; // a power of two
    bool m_slotsMapped = false; // the index is a large block, else from the allocator
    size_t m_indexed = 0;
    bool m_rising = true; // every id above the one before: the pages are sorted and there is no index
};
