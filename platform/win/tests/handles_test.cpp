/*
 * Checks the table that gives objects 32-bit handle values and finds them again by value and kind.
 * The first test follows two entries from allocation through lookup to release, the second moves
 * the table's counter by hand to reach its wrap, and the third allocates from several threads at
 * once. The counter belongs to the whole process, so the tests compare values and ranges and
 * expect no particular first value.
 */
#include "gxwin.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace gx::detail {
// Sets the value the next allocation tries first, so the wrap is reached without running through
// the whole 32-bit range.
GX_API void SetNextHandleValue(uint32_t value);
}

namespace {

// Only the addresses matter, as distinct objects to look up.
int g_objects[3];

TEST(HandleTable, MapsValuesToKindAndObject) {
    uint32_t a = gx::HandleAlloc(gx::HandleKind::Window, &g_objects[0]);
    uint32_t b = gx::HandleAlloc(gx::HandleKind::GdiObject, &g_objects[1]);
    ASSERT_NE(a, b);
    for (uint32_t v : {a, b}) {
        EXPECT_GE(v, 0x10000u);
        EXPECT_EQ(v % 4, 0u);
    }
    EXPECT_EQ(gx::HandleGet(a, gx::HandleKind::Window), &g_objects[0]);
    EXPECT_EQ(gx::HandleGet(a, gx::HandleKind::Any), &g_objects[0]);
    EXPECT_EQ(gx::HandleGet(a, gx::HandleKind::GdiObject), nullptr);
    EXPECT_EQ(gx::HandleKindOf(b), gx::HandleKind::GdiObject);
    // Any is a wildcard for lookups, not a kind an entry can have, so allocating with it answers
    // 0.
    EXPECT_EQ(gx::HandleAlloc(gx::HandleKind::Any, &g_objects[2]), 0u);

    EXPECT_FALSE(gx::HandleFree(a, gx::HandleKind::Menu)); // wrong kind: stays live
    EXPECT_EQ(gx::HandleGet(a, gx::HandleKind::Window), &g_objects[0]);
    EXPECT_TRUE(gx::HandleFree(a));
    EXPECT_FALSE(gx::HandleFree(a));
    EXPECT_EQ(gx::HandleGet(a, gx::HandleKind::Any), nullptr);
    // Any is also the answer for a value that is no longer live.
    EXPECT_EQ(gx::HandleKindOf(a), gx::HandleKind::Any);
    EXPECT_TRUE(gx::HandleFree(b, gx::HandleKind::GdiObject));

    HWND hwnd = gx::HandleFromValue<HWND>(b);
    EXPECT_EQ(gx::HandleValue(hwnd), b);
}

TEST(HandleTable, FreedValuesAreNotIssuedAgainAndLiveOnesAreSkippedAfterTheWrap) {
    uint32_t a = gx::HandleAlloc(gx::HandleKind::Other, nullptr);
    ASSERT_TRUE(gx::HandleFree(a));
    EXPECT_NE(gx::HandleAlloc(gx::HandleKind::Other, nullptr), a);

    uint32_t live = gx::HandleAlloc(gx::HandleKind::Other, &g_objects[0]);
    gx::detail::SetNextHandleValue(live); // the counter comes round to a live value
    uint32_t next = gx::HandleAlloc(gx::HandleKind::Other, &g_objects[1]);
    EXPECT_NE(next, live);
    EXPECT_EQ(gx::HandleGet(live, gx::HandleKind::Other), &g_objects[0]);

    // 0xFFFFFFFC is the last multiple of 4 in 32 bits. One more step of 4 overflows to 0, so the
    // next value must start again at 0x10000 or above.
    gx::detail::SetNextHandleValue(0xFFFFFFFCu);
    EXPECT_EQ(gx::HandleAlloc(gx::HandleKind::Other, nullptr), 0xFFFFFFFCu);
    uint32_t wrapped = gx::HandleAlloc(gx::HandleKind::Other, nullptr);
    EXPECT_GE(wrapped, 0x10000u);
    EXPECT_LT(wrapped, 0xFFFFFFFCu);
}

TEST(HandleTable, ConcurrentAllocationsGetDistinctValues) {
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::vector<uint32_t>> got(kThreads);
    std::vector<std::thread> threads;
    // Each thread appends only to its own got[t], and the outer vector is already at full size, so
    // the test needs no lock.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                got[t].push_back(gx::HandleAlloc(gx::HandleKind::Other, &got));
        });
    for (auto& th : threads)
        th.join();
    std::vector<uint32_t> all;
    for (auto& g : got)
        all.insert(all.end(), g.begin(), g.end());
    // Sorting puts equal values side by side, where adjacent_find sees them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (uint32_t v : all)
        EXPECT_TRUE(gx::HandleFree(v));
}

} // namespace
