// Global memory: moveable blocks behind handles of the handle table, fixed blocks behind their own
// address (as on Windows, where a fixed block's handle is its pointer); large blocks mapped from the
// system for large lists.
#include "gxwin.h"
#include "gxpool.h"
#include "internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sanitizer/asan_interface.h>

namespace {

struct Block {
    char* data = nullptr;
    size_t size = 0;     // what the caller asked for
    size_t capacity = 0; // what is allocated (at least 1 byte)
    size_t mapped = 0;   // the bytes mapped from the system; 0 for heap memory
    unsigned locks = 0;  // moveable blocks only
    bool fixed = false;
};

struct State {
    std::mutex mutex;
    std::unordered_map<uintptr_t, Block*> fixedBlocks;
};

State& GetState() {
    static State* state = new State;
    return *state;
}

// The block of a handle; the caller holds the state's mutex.
Block* Find(State& s, HGLOBAL mem) {
    auto value = reinterpret_cast<uintptr_t>(mem);
    if (value != 0 && value <= 0xFFFFFFFFu)
        if (auto* b = static_cast<Block*>(
                gx::HandleGet(static_cast<uint32_t>(value), gx::HandleKind::GlobalMemory)))
            return b;
    auto it = s.fixedBlocks.find(value);
    return it == s.fixedBlocks.end() ? nullptr : it->second;
}

// `bytes` of memory (zeroed when asked; large blocks, a picture's rows, always are); *mapped gets the
// bytes mapped, 0 for heap memory.
char* Allocate(size_t bytes, bool zero, size_t* mapped) {
    *mapped = 0;
    if (bytes >= gx::detail::kLargePictureBytes)
        return static_cast<char*>(gx::detail::MapPicture(bytes, mapped));
    size_t n = bytes ? bytes : 1;
    return static_cast<char*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

void Release(char* data, size_t mapped) {
    if (mapped != 0)
        gx::detail::UnmapPicture(data, mapped);
    else
        std::free(data);
}

// The large blocks given back last, kept for the next that they can hold.
struct Spare {
    char* data = nullptr;
    size_t bytes = 0;
};

struct Spares {
    std::mutex mutex;
    Spare kept[2];
};

Spares& GetSpares() {
    static Spares* spares = new Spares;
    return *spares;
}

HGLOBAL Invalid() {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

} // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto* block = new Block;
    block->data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0, &block->mapped);
    if (!block->data) {
        delete block;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = bytes;
    block->capacity = bytes ? bytes : 1;
    block->fixed = (flags & GMEM_MOVEABLE) == 0;

    State& s = GetState();
    std::lock_guard lock(s.mutex);
    if (block->fixed) {
        // A pointer below 4 GiB could equal a live moveable handle: keep looking for one that does not.
        std::vector<char*> rejected;
        while (reinterpret_cast<uintptr_t>(block->data) <= 0xFFFFFFFFu &&
               gx::HandleGet(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block->data)),
                             gx::HandleKind::GlobalMemory)) {
            rejected.push_back(block->data);
            block->data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0, &block->mapped);
        }
        for (char* p : rejected)
            Release(p, block->mapped); // the same size as the block's
        if (!block->data) {
            delete block;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        s.fixedBlocks.emplace(reinterpret_cast<uintptr_t>(block->data), block);
        return block->data;
    }
    uint32_t value = gx::HandleAlloc(gx::HandleKind::GlobalMemory, block);
    while (s.fixedBlocks.count(value)) {
        uint32_t taken = value;
        value = gx::HandleAlloc(gx::HandleKind::GlobalMemory, block);
        gx::HandleFree(taken);
    }
    return gx::HandleFromValue<HGLOBAL>(value);
}

LPVOID GlobalLock(HGLOBAL mem) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Block* b = Find(s, mem);
    if (!b) return Invalid();
    if (!b->fixed) ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Block* b = Find(s, mem);
    if (!b) {
        Invalid();
        return FALSE;
    }
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Block* b = Find(s, mem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    if (b->fixed)
        s.fixedBlocks.erase(reinterpret_cast<uintptr_t>(mem));
    else
        gx::HandleFree(gx::HandleValue(mem), gx::HandleKind::GlobalMemory);
    Release(b->data, b->mapped);
    delete b;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Block* b = Find(s, mem);
    if (!b) {
        Invalid();
        return 0;
    }
    return b->size;
}

// Grows or shrinks a block keeping its contents (GMEM_ZEROINIT zero-fills what grows). A block that
// must move for it moves only when it is an unlocked moveable one, or when GMEM_MOVEABLE allows it;
// a fixed block that moved has a new handle, its new address.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Block* b = Find(s, mem);
    if (!b) return Invalid();
    bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (bytes <= b->capacity) {
        if (zero && bytes > b->size) std::memset(b->data + b->size, 0, bytes - b->size);
        b->size = bytes;
        return mem;
    }
    bool mayMove = (flags & GMEM_MOVEABLE) != 0 || (!b->fixed && b->locks == 0);
    if (!mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    size_t mapped = 0;
    char* data = Allocate(bytes, false, &mapped);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(data, b->data, b->size);
    if (zero) std::memset(data + b->size, 0, bytes - b->size);
    Release(b->data, b->mapped);
    b->data = data;
    b->mapped = mapped;
    b->size = bytes;
    b->capacity = bytes;
    if (!b->fixed) return mem;
    s.fixedBlocks.erase(reinterpret_cast<uintptr_t>(mem));
    s.fixedBlocks.emplace(reinterpret_cast<uintptr_t>(data), b);
    return data;
}

} // extern "C"

namespace gx {

namespace {

// Large blocks given back, kept mapped with their pages for the next single block asked for: what one
// layer of a large import gives back (a design read, a database read into a drawing, the pool's
// emptied slabs) serves the next without the kernel's page faults and fresh pages (MapLargeBlock
// clears it; TakeLargeBlock hands it out as it is). At most kKeptBlocks are kept; the others go back to the
// system.
constexpr size_t kKeptBlocks = 4;

struct KeptBlocks {
    std::mutex mutex;
    void* blocks[kKeptBlocks] = {};
    size_t count = 0;
};

KeptBlocks& GetKeptBlocks() {
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

void* TakeKeptBlock() {
    KeptBlocks& kept = GetKeptBlocks();
    std::lock_guard lock(kept.mutex);
    if (kept.count == 0) return nullptr;
    void* block = kept.blocks[--kept.count];
    ASAN_UNPOISON_MEMORY_REGION(block, kLargeBlockBytes);
    return block;
}

} // namespace

void* MapLargeBlock(size_t bytes) {
    if (bytes == 0 || bytes % kLargeBlockBytes != 0 || bytes > SIZE_MAX - kLargeBlockBytes) throw std::bad_alloc();
    if (bytes == kLargeBlockBytes)
        if (void* kept = TakeKeptBlock()) return std::memset(kept, 0, bytes);
    // A block's worth to spare, then the parts before and after the aligned block are given back.
    const size_t span = bytes + kLargeBlockBytes;
    void* map = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(map);
    const uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~(uintptr_t{kLargeBlockBytes} - 1);
    if (aligned > start) ::munmap(map, aligned - start);
    const uintptr_t end = start + span, blockEnd = aligned + bytes;
    if (end > blockEnd) ::munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void* TakeLargeBlock() {
    if (void* kept = TakeKeptBlock()) return kept;
    return MapLargeBlock(kLargeBlockBytes);
}

void UnmapLargeBlock(void* block, size_t bytes) {
    if (!block) return;
    // Each block of the span (each on its own boundary) is kept while there is room.
    auto* at = static_cast<char*>(block);
    char* const end = at + bytes;
    if (bytes % kLargeBlockBytes == 0 && reinterpret_cast<uintptr_t>(block) % kLargeBlockBytes == 0) {
        // What goes back to the system is readable by the sanitizer's measure (the system may map
        // it again); a kept block is not, until it is handed out again.
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
        KeptBlocks& kept = GetKeptBlocks();
        std::lock_guard lock(kept.mutex);
        for (; at != end && kept.count < kKeptBlocks; at += kLargeBlockBytes) {
            ASAN_POISON_MEMORY_REGION(at, kLargeBlockBytes);
            kept.blocks[kept.count++] = at;
        }
    }
    if (at != end) ::munmap(at, static_cast<size_t>(end - at));
}

namespace detail {

void* MapPicture(size_t bytes, size_t* mapped) {
    *mapped = 0;
    if (bytes == 0 || bytes > SIZE_MAX - kLargeBlockBytes) return nullptr;
    const size_t size = (bytes + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
    Spare taken;
    {
        Spares& spares = GetSpares();
        std::lock_guard lock(spares.mutex);
        Spare* best = nullptr;
        for (Spare& spare : spares.kept)
            if (spare.data && spare.bytes >= size && spare.bytes / 2 <= size &&
                (!best || spare.bytes < best->bytes))
                best = &spare;
        if (best) taken = std::exchange(*best, Spare{});
    }
    if (taken.data) {
        if (taken.bytes > size) UnmapLargeBlock(taken.data + size, taken.bytes - size);
        std::memset(taken.data, 0, bytes);
        *mapped = size;
        return taken.data;
    }
    try {
        void* block = MapLargeBlock(size);
        *mapped = size;
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void UnmapPicture(void* block, size_t mapped) {
    if (!block) return;
    ::madvise(block, mapped, MADV_FREE); // the kernel may take the pages while they wait
    Spare given{static_cast<char*>(block), mapped};
    {
        // It takes an empty place, else the place of the smaller one kept when it is larger.
        Spares& spares = GetSpares();
        std::lock_guard lock(spares.mutex);
        Spare* place = &spares.kept[0];
        for (Spare& spare : spares.kept)
            if (!spare.data || (place->data && spare.bytes < place->bytes)) place = &spare;
        if (!place->data || place->bytes < given.bytes) std::swap(*place, given);
    }
    UnmapLargeBlock(given.data, given.bytes);
}

} // namespace detail

} // namespace gx
