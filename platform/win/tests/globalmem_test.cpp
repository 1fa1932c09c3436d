#include "gxwin.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool AllZero(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

TEST(GlobalMemory, MoveableBlockIsAZeroFilledHandleWithALockCount) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
    EXPECT_EQ(gx::HandleKindOf(gx::HandleValue(h)), gx::HandleKind::GlobalMemory);
    EXPECT_EQ(GlobalSize(h), 1000u);

    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 1000));
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(GlobalUnlock(h)); // still locked once
    SetLastError(ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(h)); // unlocked now, and that is no error
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

    std::memset(p, 'x', 1000);
    EXPECT_EQ(GlobalReAlloc(h, 3000, GMEM_ZEROINIT), h); // unlocked moveable: may move, same handle
    p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(GlobalSize(h), 3000u);
    EXPECT_EQ(std::string(p, 1000), std::string(1000, 'x'));
    EXPECT_TRUE(AllZero(p + 1000, 2000));
    // A locked block must not move under its pointer.
    EXPECT_EQ(GlobalReAlloc(h, 6000, 0), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 10, 0), h); // shrinking stays in place
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    GlobalUnlock(h);

    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFree(h), h); // failure gives the handle back
}

TEST(GlobalMemory, FixedBlockIsItsOwnPointer) {
    auto* p = static_cast<unsigned char*>(GlobalAlloc(GPTR, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 64));
    p[63] = 7; // usable without a lock
    EXPECT_EQ(GlobalLock(p), p);
    EXPECT_EQ(GlobalSize(p), 64u);
    EXPECT_EQ(GlobalReAlloc(p, 4096, 0), nullptr); // a fixed block does not move unless allowed
    auto* q = static_cast<unsigned char*>(GlobalReAlloc(p, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[63], 7);
    EXPECT_TRUE(AllZero(q + 64, 4096 - 64));
    EXPECT_EQ(GlobalSize(q), 4096u);
    EXPECT_EQ(GlobalFree(q), nullptr);
}

TEST(GlobalMemory, LargeBlocksKeepTheirBytesThroughEveryChangeOfSize) {
    // From 8 MiB on a block is mapped from the system: zeroed, grown, shrunk and freed as any other.
    const size_t large = size_t{9} << 20;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, large);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), large);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, large));
    p[0] = 1;
    p[large - 1] = 2;
    GlobalUnlock(h);
    // Grown (moving to a new mapping), shrunk in place, grown again from what was kept.
    for (size_t size : {size_t{20} << 20, size_t{100}, size_t{30} << 20}) {
        SCOPED_TRACE(size);
        const size_t kept = std::min<size_t>(GlobalSize(h), size);
        ASSERT_EQ(GlobalReAlloc(h, size, GMEM_ZEROINIT), h);
        p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(GlobalSize(h), size);
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[kept - 1], kept == large ? 2 : 0);
        EXPECT_TRUE(AllZero(p + kept, size - kept));
        GlobalUnlock(h);
    }
    EXPECT_EQ(GlobalFree(h), nullptr);

    auto* fixed = static_cast<unsigned char*>(GlobalAlloc(GPTR, large));
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(AllZero(fixed, large));
    fixed[large - 1] = 3;
    EXPECT_EQ(GlobalSize(fixed), large);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
}

TEST(GlobalMemory, ALargeBlockFreedServesASmallerOneZeroed) {
    // The pages of a block given back may serve the next one: they come zeroed all the same.
    for (size_t size : {size_t{20} << 20, size_t{12} << 20, size_t{11} << 20}) {
        SCOPED_TRACE(size);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        ASSERT_NE(h, nullptr);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(AllZero(p, size));
        std::memset(p, 0xFF, size);
        GlobalUnlock(h);
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

} // namespace

namespace {

TEST(LargeBlocks, AreZeroedAlignedToTheirSizeAndRefuseOtherSizes) {
    for (size_t blocks : {size_t{1}, size_t{3}}) {
        const size_t bytes = blocks * gx::kLargeBlockBytes;
        auto* p = static_cast<char*>(gx::MapLargeBlock(bytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % gx::kLargeBlockBytes, 0u);
        EXPECT_TRUE(AllZero(p, bytes));
        std::memset(p, 0xAB, bytes); // the whole span is writable
        gx::UnmapLargeBlock(p, bytes);
    }
    EXPECT_THROW(gx::MapLargeBlock(0), std::bad_alloc);
    EXPECT_THROW(gx::MapLargeBlock(gx::kLargeBlockBytes + 1), std::bad_alloc);
    EXPECT_THROW(gx::MapLargeBlock(SIZE_MAX / gx::kLargeBlockBytes * gx::kLargeBlockBytes), std::bad_alloc);
    gx::UnmapLargeBlock(nullptr); // nothing to give back
}

TEST(LargeBlocks, GivenBackAndMappedAgainReadAsZeros) {
    // Blocks given back are kept with their pages (a few: the rest go back to the system) and cleared
    // when they are handed out again: spans of one, three and forty blocks written and given back,
    // then as many single blocks and one more mapped.
    for (size_t blocks : {size_t{1}, size_t{3}, size_t{40}}) {
        const size_t bytes = blocks * gx::kLargeBlockBytes;
        auto* p = static_cast<char*>(gx::MapLargeBlock(bytes));
        std::memset(p, 0xCD, blocks > 3 ? 4096 : bytes);
        if (blocks > 3) std::memset(p + bytes - 4096, 0xCD, 4096);
        gx::UnmapLargeBlock(p, bytes);
        std::vector<char*> again;
        for (size_t i = 0; i <= blocks; ++i) {
            again.push_back(static_cast<char*>(gx::MapLargeBlock()));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(again.back()) % gx::kLargeBlockBytes, 0u);
            ASSERT_TRUE(AllZero(again.back(), gx::kLargeBlockBytes)) << blocks << " " << i;
            std::memset(again.back(), 0xEF, gx::kLargeBlockBytes); // each is a block of its own
        }
        for (char* q : again)
            gx::UnmapLargeBlock(q);
    }
}

} // namespace
