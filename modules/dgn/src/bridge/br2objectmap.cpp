#include "bridge/br2objectmap.h"

#include "bridge/br2errors.h"

#include <gxpool.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void* AllocateWithMalloc(size_t bytes) {
    return std::malloc(bytes);
}

BR2ObjectMap::Allocator g_allocate = AllocateWithMalloc;

bool DefaultAllocator() {
    return g_allocate == AllocateWithMalloc;
}

// An index of this size or more is a large block with the default allocator.
size_t MappedBytes(size_t bytes) {
    return bytes < gx::kLargeBlockBytes ? 0 : (bytes + gx::kLargeBlockBytes - 1) / gx::kLargeBlockBytes * gx::kLargeBlockBytes;
}

uint32_t HashId(uint64_t id) {
    id ^= id >> 33;
    id *= 0xff51afd7ed558ccdULL;
    id ^= id >> 33;
    id *= 0xc4ceb9fe1a85ec53ULL;
    id ^= id >> 33;
    return static_cast<uint32_t>(id);
}

} // namespace

void BR2ObjectMap::SetAllocator(Allocator allocator) {
    g_allocate = allocator ? allocator : AllocateWithMalloc;
}

void BR2ObjectMap::PageFree::operator()(Page* page) const {
    if (page && page->pooled)
        gx::PoolFree(page, sizeof(Page));
    else
        std::free(page);
}

BR2ObjectMap::Page* BR2ObjectMap::NewPage() {
    const bool pooled = DefaultAllocator();
    Page* page = nullptr;
    try {
        page = static_cast<Page*>(pooled ? gx::PoolAllocate(sizeof(Page)) : g_allocate(sizeof(Page)));
    } catch (const std::bad_alloc&) {
    }
    if (page) {
        page->count = 0;
        page->pooled = pooled;
    }
    return page;
}

BR2ObjectMap::BR2ObjectMap() {
    // Without a first page the map stays empty and every add reports 8.
    if (Page* first = NewPage()) m_pages.emplace_back(first);
}

BR2ObjectMap::~BR2ObjectMap() {
    FreeIndex(m_slots, m_slotCount, m_slotsMapped);
}

void BR2ObjectMap::FreeIndex(Slot* slots, size_t count, bool mapped) {
    if (mapped)
        gx::UnmapLargeBlock(slots, MappedBytes(count * sizeof(Slot)));
    else
        std::free(slots);
}

bool BR2ObjectMap::GrowIndex() {
    const size_t count = m_slotCount ? m_slotCount * 2 : 1024;
    const size_t mapped = DefaultAllocator() ? MappedBytes(count * sizeof(Slot)) : 0;
    Slot* slots = nullptr;
    if (mapped) {
        try {
            slots = static_cast<Slot*>(gx::MapLargeBlock(mapped)); // zeroed
        } catch (const std::bad_alloc&) {
            return false;
        }
    } else {
        slots = static_cast<Slot*>(g_allocate(count * sizeof(Slot)));
        if (!slots) return false;
        std::memset(static_cast<void*>(slots), 0, count * sizeof(Slot));
    }
    for (size_t i = 0; i < m_slotCount; ++i) {
        if (!m_slots[i].used) continue;
        size_t at = HashId(m_slots[i].id) & (count - 1);
        while (slots[at].used)
            at = (at + 1) & (count - 1);
        slots[at] = m_slots[i];
    }
    FreeIndex(m_slots, m_slotCount, m_slotsMapped);
    m_slots = slots;
    m_slotCount = count;
    m_slotsMapped = mapped != 0;
    return true;
}

size_t BR2ObjectMap::Pairs() const {
    return m_pages.empty() ? 0 : (m_pages.size() - 1) * kPageEntries + static_cast<size_t>(m_pages.back()->count);
}

uint64_t BR2ObjectMap::IdAt(size_t pair) const {
    const Entry& e = m_pages[pair / kPageEntries]->entries[pair % kPageEntries];
    return uint64_t{e.high} << 32 | e.low;
}

bool BR2ObjectMap::BuildIndex() {
    const size_t pairs = Pairs();
    while ((pairs + 1) * 2 > m_slotCount)
        if (!GrowIndex()) return false;
    for (size_t pair = 0; pair < pairs; ++pair) {
        const uint64_t id = IdAt(pair);
        size_t at = HashId(id) & (m_slotCount - 1);
        while (m_slots[at].used)
            at = (at + 1) & (m_slotCount - 1);
        m_slots[at] = {id, m_pages[pair / kPageEntries]->entries[pair % kPageEntries].handle, 1};
    }
    m_indexed = pairs;
    return true;
}

Dgn8::Error BR2ObjectMap::AddObject(uint64_t id, const TkHandle& handle) {
    if (m_pages.empty()) return BR2_ERROR(br2::kNotEnoughMemory);
    const size_t pairs = Pairs();
    if (m_rising && pairs > 0 && id <= IdAt(pairs - 1)) {
        if (!BuildIndex()) {
            FreeIndex(m_slots, m_slotCount, m_slotsMapped);
            m_slots = nullptr;
            m_slotCount = 0;
            m_indexed = 0;
            return BR2_ERROR(br2::kNotEnoughMemory);
        }
        m_rising = false;
    }
    if (!m_rising && (m_indexed + 1) * 2 > m_slotCount && !GrowIndex()) return BR2_ERROR(br2::kNotEnoughMemory);
    if (m_pages.back()->count == kPageEntries) {
        Page* page = NewPage();
        if (!page) return BR2_ERROR(br2::kNotEnoughMemory);
        m_pages.emplace_back(page);
    }
    Page& page = *m_pages.back();
    page.entries[page.count++] = {static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), handle};
    if (m_rising) return BR2_ERROR(br2::kSuccess);

    // The index keeps the first entry of each id.
    size_t at = HashId(id) & (m_slotCount - 1);
    for (; m_slots[at].used; at = (at + 1) & (m_slotCount - 1))
        if (m_slots[at].id == id) return BR2_ERROR(br2::kSuccess);
    m_slots[at] = {id, handle, 1};
    ++m_indexed;
    return BR2_ERROR(br2::kSuccess);
}

Dgn8::Error BR2ObjectMap::FindObject(uint64_t id, TkHandle* handle) const {
    if (m_rising) {
        // The first pair whose id is not below the one asked for.
        size_t low = 0, high = Pairs();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (IdAt(middle) < id)
                low = middle + 1;
            else
                high = middle;
        }
        if (low == Pairs() || IdAt(low) != id) return BR2_ERROR(br2::kNotFound);
        if (handle) *handle = m_pages[low / kPageEntries]->entries[low % kPageEntries].handle;
        return BR2_ERROR(br2::kSuccess);
    }
    if (m_slotCount == 0) return BR2_ERROR(br2::kNotFound);
    for (size_t at = HashId(id) & (m_slotCount - 1); m_slots[at].used; at = (at + 1) & (m_slotCount - 1)) {
        if (m_slots[at].id != id) continue;
        if (handle) *handle = m_slots[at].handle;
        return BR2_ERROR(br2::kSuccess);
    }
    return BR2_ERROR(br2::kNotFound);
}
