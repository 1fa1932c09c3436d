#include "gxpool.h"
#include "gxwin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A size's large blocks grow with what it holds: the first hands out 64 KiB, each next one twice the
// last (so about what the size holds already, plus 64 KiB), up to a large block. (First in the file: the size has no large block before it.)
TEST(Pool, FirstLargeBlocksOfASizeGrowWithWhatItHolds) {
    constexpr size_t kBytes = 48;
    const size_t start = gx::PoolMappedBytes();
    std::vector<void*> blocks{gx::PoolAllocate(kBytes)};
    EXPECT_LE(gx::PoolMappedBytes() - start, size_t{64} << 10);
    size_t mapped = gx::PoolMappedBytes();
    while (blocks.size() * kBytes < 3 * gx::kLargeBlockBytes) {
        const size_t held = blocks.size() * kBytes;
        blocks.push_back(gx::PoolAllocate(kBytes));
        const size_t now = gx::PoolMappedBytes();
        if (now != mapped) {
            ASSERT_LE(now - mapped, held + (size_t{68} << 10)) << held;
        }
        mapped = now;
    }
    EXPECT_LE(mapped - start, 2 * blocks.size() * kBytes);
    for (void* p : blocks)
        gx::PoolFree(p, kBytes);
}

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

// Objects made and freed in waves (a design read a piece at a time) beside one that lives on take the
// memory of the waves before: after the first waves no wave maps more, and the pool holds about two.
TEST(Pool, WavesOfASizeReuseTheirMemory) {
    constexpr size_t kBytes = 232, kWave = 1500; // some 350 KB a wave: several slabs at first
    void* lasting = gx::PoolAllocate(kBytes);
    std::vector<void*> wave;
    const size_t start = gx::PoolMappedBytes();
    for (int n = 0; n < 24; ++n) {
        const size_t before = gx::PoolMappedBytes();
        for (size_t i = 0; i < kWave; ++i)
            wave.push_back(gx::PoolAllocate(kBytes));
        if (n >= 4) {
            EXPECT_EQ(gx::PoolMappedBytes(), before) << "wave " << n;
        }
        for (void* p : wave)
            gx::PoolFree(p, kBytes);
        wave.clear();
    }
    EXPECT_LE(gx::PoolMappedBytes() - start, 2 * kWave * kBytes);
    gx::PoolFree(lasting, kBytes);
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
