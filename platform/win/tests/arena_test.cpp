#include "gxarena.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

namespace {

bool Aligned(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// Blocks one after the other in a piece: aligned, zeroed, apart; a block of half a piece or more gets a
// piece of its own, and the piece being cut goes on after it.
TEST(Arena, CutsAlignedZeroedBlocksFromLargePieces) {
    gx::Arena* arena = gx::Arena::Create();
    std::vector<std::pair<char*, size_t>> blocks;
    for (size_t bytes : {1, 15, 16, 17, 100, 3000})
        blocks.emplace_back(static_cast<char*>(arena->Allocate(bytes)), bytes);
    EXPECT_EQ(arena->Mapped(), gx::kLargeBlockBytes);
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto [p, bytes] = blocks[i];
        EXPECT_TRUE(Aligned(p)) << i;
        for (size_t k = 0; k < bytes; ++k)
            ASSERT_EQ(p[k], 0) << i;
        std::memset(p, 0xA5, bytes);
        if (i > 0) {
            EXPECT_GE(p, blocks[i - 1].first + blocks[i - 1].second) << i;
        }
    }
    // A byte more than a large block takes two, with or without the sanitizer's gap.
    char* large = static_cast<char*>(arena->Allocate(gx::kLargeBlockBytes + 1));
    EXPECT_EQ(arena->Mapped(), 3 * gx::kLargeBlockBytes);
    char* after = static_cast<char*>(arena->Allocate(32));
    // The first piece goes on.
    EXPECT_GE(after, blocks.back().first + 3000);
    EXPECT_LT(after - blocks.front().first, static_cast<std::ptrdiff_t>(gx::kLargeBlockBytes));
    EXPECT_GE(arena->Used(), gx::kLargeBlockBytes + 3000);
    arena->Free(large, gx::kLargeBlockBytes + 1);
    arena->Free(after, 32);
    for (auto [p, bytes] : blocks)
        arena->Free(p, bytes);
    arena->Release();
}

// Pieces of the size asked for, in whole large blocks.
TEST(Arena, PiecesAreAsLargeAsAsked) {
    gx::Arena* arena = gx::Arena::Create(3 * gx::kLargeBlockBytes - 1);
    void* p = arena->Allocate(gx::kLargeBlockBytes);
    EXPECT_EQ(arena->Mapped(), 3 * gx::kLargeBlockBytes);
    arena->Free(p, gx::kLargeBlockBytes);
    arena->Release();
}

// A block holds its arena: the creator's hold may go first.
TEST(Arena, BlocksOutliveTheCreatorsHold) {
    gx::Arena* arena = gx::Arena::Create();
    auto* p = static_cast<char*>(arena->Allocate(64));
    arena->Release();
    std::memset(p, 1, 64);
    EXPECT_EQ(p[63], 1);
    arena->Free(p, 64); // the last hold: the arena goes
}

// Tagged blocks come from the scope's arena, or the heap outside any scope; scopes nest.
TEST(Arena, TaggedBlocksComeFromTheCurrentArena) {
    EXPECT_EQ(gx::Arena::Current(), nullptr);
    void* heap = gx::Arena::AllocateTagged(gx::Arena::Current(), 40);
    EXPECT_TRUE(Aligned(heap));
    gx::Arena* outer = gx::Arena::Create();
    gx::Arena* inner = gx::Arena::Create();
    void *a = nullptr, *b = nullptr, *c = nullptr;
    {
        gx::Arena::Scope first(outer);
        a = gx::Arena::AllocateTagged(gx::Arena::Current(), 24);
        {
            gx::Arena::Scope second(inner);
            EXPECT_EQ(gx::Arena::Current(), inner);
            b = gx::Arena::AllocateTagged(gx::Arena::Current(), 24);
        }
        EXPECT_EQ(gx::Arena::Current(), outer);
        c = gx::Arena::AllocateTagged(gx::Arena::Current(), 24);
    }
    EXPECT_EQ(gx::Arena::Current(), nullptr);
    EXPECT_EQ(outer->Used(), inner->Used() * 2);
    outer->Release();
    inner->Release();
    for (void* p : {heap, a, b, c})
        gx::Arena::FreeTagged(p);
    gx::Arena::FreeTagged(nullptr);
}

// Lists whose nodes come from different arenas and from the heap splice into each other and free
// each node where it came from.
TEST(Arena, ListsOfTheAllocatorSpliceAcrossArenas) {
    using List = std::list<int, gx::ArenaAllocator<int>>;
    List heap{1, 2};
    gx::Arena* arena = gx::Arena::Create();
    List inArena;
    {
        gx::Arena::Scope scope(arena);
        inArena = {3, 4, 5};
    }
    arena->Release();
    heap.splice(heap.end(), inArena, std::next(inArena.begin()));
    inArena.splice(inArena.begin(), heap, heap.begin());
    EXPECT_EQ(heap, (List{2, 4}));
    EXPECT_EQ(inArena, (List{1, 3, 5}));
}

} // namespace
