// A sequence whose elements never move: appending keeps the address of every element, as the host's
// vertex, normal and facet handles need. Elements live in blocks that double in size from two elements
// up to a cap (about 32 KiB), cut by the platform's pool of small blocks (a short list, such as a
// line's two vertices, costs one small block and no allocator header), then stay at the cap; once the
// list holds about 1 MiB, every further block is 2 MiB, mapped from the system on a 2 MiB boundary
// with transparent huge pages asked for (a large import is otherwise bound by the kernel handing out
// 4 KiB pages one fault at a time). Small lists cost little, a large one holds at most one block more
// than it fills, large ones are nearly contiguous, and none reallocates or copies on growth. Nothing
// is allocated before the first element.
#pragma once

#include <gxpool.h>
#include <gxwin.h>
#include <sanitizer/asan_interface.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace hostdb {

// Large blocks are the platform's (2 MiB, on their own boundary, huge pages asked for).
using gx::kLargeBlockBytes;
// A list takes large blocks once it holds about this much.
inline constexpr size_t kSmallListBytes = size_t{1} << 20;

template <class T>
class StableVector {
    static_assert(sizeof(T) <= kLargeBlockBytes / 16, "an element fills a small part of a large block");
    static_assert(alignof(T) <= 16, "pool blocks are aligned to 16");

    static constexpr size_t kFirstShift = 1; // the first block holds 2
    // Blocks grow up to the largest power of two of elements within 32 KiB.
    static constexpr size_t kLastShift = static_cast<size_t>(std::bit_width(size_t{32768} / sizeof(T))) - 1;
    static constexpr size_t kFirst = size_t{1} << kFirstShift;
    static constexpr size_t kCap = size_t{1} << kLastShift;
    static constexpr size_t kGrowing = kLastShift - kFirstShift;             // blocks before the cap
    static constexpr size_t kGrown = kFirst * ((size_t{1} << kGrowing) - 1); // elements in them
    static constexpr size_t kLarge = kLargeBlockBytes / sizeof(T);           // elements in a large block
    // Blocks at the cap, until the list holds about kSmallListBytes.
    static constexpr size_t kSmallList = kSmallListBytes / sizeof(T);
    static constexpr size_t kCapped = kSmallList > kGrown ? (kSmallList - kGrown) / kCap : 0;
    static constexpr size_t kSmall = kGrowing + kCapped;   // blocks before the large ones
    static constexpr size_t kSmallElements = kGrown + kCapped * kCap; // elements in them
    static_assert(kLastShift >= kFirstShift);

public:
    StableVector() = default;
    StableVector(const StableVector& other) { Append(other); }
    StableVector(StableVector&& other) noexcept { Swap(other); }
    StableVector& operator=(const StableVector& other) {
        if (this != &other) {
            StableVector copy(other);
            Swap(copy);
        }
        return *this;
    }
    StableVector& operator=(StableVector&& other) noexcept {
        if (this != &other) {
            clear();
            Swap(other);
        }
        return *this;
    }
    ~StableVector() { clear(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T& operator[](size_t i) { return Slot(i); }
    const T& operator[](size_t i) const { return const_cast<StableVector*>(this)->Slot(i); }
    T& front() { return Slot(0); }
    const T& front() const { return (*this)[0]; }
    T& back() { return Slot(m_size - 1); }
    const T& back() const { return (*this)[m_size - 1]; }

    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (m_next == m_blockEnd) Grow();
        // The part of a mapped block not yet in use is poisoned for the address sanitizer.
        ASAN_UNPOISON_MEMORY_REGION(m_next, sizeof(T));
        T* p = ::new (static_cast<void*>(m_next)) T(std::forward<Args>(args)...);
        ++m_next;
        ++m_size;
        return *p;
    }
    void push_back(const T& value) { emplace_back(value); }

    // Before the first element: the first block holds `n` elements, so that a list whose length is
    // known costs one block with no room to spare; further blocks follow as usual. Ignored once the
    // list has a block, and for lengths the usual first block holds or the pool does not cut.
    void ReserveFirst(size_t n) {
        if (m_blocks.empty() && n > kFirst && n * sizeof(T) <= gx::kPoolMaxBytes) m_first = n;
    }

    // Destroys the last element; the others keep their addresses. A block left empty is freed.
    void pop_back() {
        if (m_size == 0) return;
        --m_next;
        std::destroy_at(m_next);
        ASAN_POISON_MEMORY_REGION(m_next, sizeof(T));
        --m_size;
        if (m_next != m_blocks.back()) return;
        Free(m_blocks.size() - 1);
        m_blocks.pop_back();
        if (m_blocks.empty()) {
            m_first = 0;
            m_next = m_blockEnd = nullptr;
        } else {
            const size_t b = m_blocks.size() - 1;
            m_next = m_blockEnd = m_blocks[b] + BlockCapacity(b);
        }
    }

    // Destroys every element and frees the blocks.
    void clear() {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            std::destroy_n(m_blocks[b], Used(b));
            Free(b);
        }
        m_blocks.clear();
        m_size = 0;
        m_first = 0;
        m_next = m_blockEnd = nullptr;
    }

    // Calls f(data, count) for each run of adjacent elements, in order.
    template <class F>
    void ForEachRun(F&& f) const {
        for (size_t b = 0; b < m_blocks.size(); ++b)
            f(static_cast<const T*>(m_blocks[b]), Used(b));
    }

    template <class V>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;

        Iterator() = default;
        Iterator(const StableVector* owner, size_t block, V* p) : m_owner(owner), m_block(block), m_p(p) { Settle(); }
        reference operator*() const { return *m_p; }
        pointer operator->() const { return m_p; }
        Iterator& operator++() {
            ++m_p;
            Settle();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_p == other.m_p; }
        bool operator!=(const Iterator& other) const { return m_p != other.m_p; }

    private:
        // Past the end of a block's elements: on to the next block (null past the last).
        void Settle() {
            while (m_p && m_p == m_owner->m_blocks[m_block] + m_owner->Used(m_block)) {
                ++m_block;
                m_p = m_block < m_owner->m_blocks.size() ? m_owner->m_blocks[m_block] : nullptr;
            }
        }
        const StableVector* m_owner = nullptr;
        size_t m_block = 0;
        V* m_p = nullptr;
    };
    using iterator = Iterator<T>;
    using const_iterator = Iterator<const T>;

    iterator begin() { return iterator(this, 0, m_blocks.empty() ? nullptr : m_blocks[0]); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(this, 0, m_blocks.empty() ? nullptr : m_blocks[0]); }
    const_iterator end() const { return const_iterator(); }

private:
    static bool IsLarge(size_t block) { return block >= kSmall; }
    static size_t Capacity(size_t block) {
        return block < kGrowing ? kFirst << block : IsLarge(block) ? kLarge : kCap;
    }

    // A block's capacity and kind in this list: after a first block sized by ReserveFirst, block b is
    // what block b - 1 is in the usual sequence.
    size_t BlockCapacity(size_t block) const {
        if (m_first) return block == 0 ? m_first : Capacity(block - 1);
        return Capacity(block);
    }
    bool BlockIsLarge(size_t block) const { return m_first ? block > 0 && IsLarge(block - 1) : IsLarge(block); }

    // The number of elements in a block: full ones but the last.
    size_t Used(size_t block) const {
        return block + 1 < m_blocks.size() ? BlockCapacity(block) : static_cast<size_t>(m_next - m_blocks[block]);
    }

    T& Slot(size_t i) {
        if (m_first) {
            if (i < m_first) return m_blocks[0][i];
            return UsualSlot(i - m_first, m_blocks.data() + 1);
        }
        return UsualSlot(i, m_blocks.data());
    }

    // Element i of blocks laid out in the usual sequence.
    static T& UsualSlot(size_t i, T* const* blocks) {
        if (i < kGrown) {
            const size_t j = i + kFirst;
            const size_t block = static_cast<size_t>(std::bit_width(j)) - 1 - kFirstShift;
            return blocks[block][j - (kFirst << block)];
        }
        if (i < kSmallElements) {
            const size_t rest = i - kGrown;
            return blocks[kGrowing + (rest >> kLastShift)][rest & (kCap - 1)];
        }
        const size_t rest = i - kSmallElements;
        return blocks[kSmall + rest / kLarge][rest % kLarge];
    }

    void Grow() {
        const size_t b = m_blocks.size();
        const size_t capacity = BlockCapacity(b);
        // Room in the list first (it grows geometrically), so that a block is never lost; a list of a
        // known length needs room for its one block.
        if (m_blocks.size() == m_blocks.capacity())
            m_blocks.reserve(m_blocks.empty() ? (m_first ? 1 : 4) : 2 * m_blocks.size());
        T* data;
        if (BlockIsLarge(b)) {
            data = static_cast<T*>(gx::MapLargeBlock());
            ASAN_POISON_MEMORY_REGION(data, kLargeBlockBytes);
        } else {
            data = static_cast<T*>(gx::PoolAllocate(capacity * sizeof(T)));
        }
        m_blocks.push_back(data);
        m_next = data;
        m_blockEnd = data + capacity;
    }

    // Gives block b back (its elements destroyed).
    void Free(size_t b) {
        void* data = static_cast<void*>(m_blocks[b]);
        if (BlockIsLarge(b)) {
            ASAN_UNPOISON_MEMORY_REGION(data, kLargeBlockBytes);
            gx::UnmapLargeBlock(data);
        } else {
            gx::PoolFree(data, BlockCapacity(b) * sizeof(T));
        }
    }

    void Append(const StableVector& other) {
        other.ForEachRun([this](const T* data, size_t n) {
            for (size_t k = 0; k < n; ++k)
                emplace_back(data[k]);
        });
    }

    void Swap(StableVector& other) noexcept {
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_size, other.m_size);
        std::swap(m_next, other.m_next);
        std::swap(m_blockEnd, other.m_blockEnd);
        std::swap(m_first, other.m_first);
    }

    std::vector<T*, gx::PoolAllocator<T*>> m_blocks;
    size_t m_size = 0;
    T* m_next = nullptr;     // where the next element goes in the last block
    T* m_blockEnd = nullptr; // the end of the last block
    size_t m_first = 0;      // the first block's capacity when ReserveFirst set it, else 0
};

} // namespace hostdb
