#include "gxpool.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Blocks of every size up to the largest are aligned and hold their bytes apart from each other; a
// freed block serves the next one of its size.
TEST(Pool, BlocksOfEverySizeAreAlignedApartAndReused) {
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t bytes = 0; bytes <= gx::kPoolMaxBytes; bytes += bytes < 300 ? 1 : 997) {
        auto* p = static_cast<unsigned char*>(gx::PoolAllocate(bytes));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << bytes;
        std::memset(p, static_cast<int>(blocks.size() & 0xFF), bytes);
        blocks.emplace_back(p, bytes);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].second; ++k)
            ASSERT_EQ(blocks[i].first[k], i & 0xFF) << blocks[i].second;
    void* again = blocks[40].first;
    const size_t bytes = blocks[40].second;
    gx::PoolFree(again, bytes);
    EXPECT_EQ(gx::PoolAllocate(bytes), again);
    for (auto [p, n] : blocks)
        gx::PoolFree(p, n);
    // Larger blocks come from the heap.
    void* large = gx::PoolAllocate(gx::kPoolMaxBytes + 1);
    std::memset(large, 1, gx::kPoolMaxBytes + 1);
    gx::PoolFree(large, gx::kPoolMaxBytes + 1);
}

// Large blocks whose blocks are all free go back to the system, but for one per size.
TEST(Pool, EmptyLargeBlocksGoBack) {
    const size_t before = gx::PoolMappedBytes();
    std::vector<void*> blocks;
    for (size_t i = 0; i < 3 * gx::kLargeBlockBytes / 96; ++i)
        blocks.push_back(gx::PoolAllocate(96));
    EXPECT_GE(gx::PoolMappedBytes(), before + 2 * gx::kLargeBlockBytes);
    for (void* p : blocks)
        gx::PoolFree(p, 96);
    EXPECT_LE(gx::PoolMappedBytes(), before + gx::kLargeBlockBytes);
}

} // namespace
