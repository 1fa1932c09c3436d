// The host's stable lists: elements keep their addresses and values across growth from the small
// blocks into the large mapped ones, back down again, through copies and moves; each element is
// destroyed once.
#include "coredb/stablevector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using hostdb::kLargeBlockBytes;
using hostdb::StableVector;

// A record the size of the host's vertices and facets.
struct Rec32 {
    double a = 0.0, b = 0.0, c = 0.0;
    int64_t id = 0;
    explicit Rec32(int64_t i) : a(double(i)), b(-double(i)), c(0.5), id(i) {}
    int64_t Id() const { return id; }
};

// A size that divides no block evenly.
struct Rec12 {
    float x = 0.0f, y = 0.0f;
    int32_t id = 0;
    explicit Rec12(int64_t i) : x(float(i)), y(1.0f), id(static_cast<int32_t>(i)) {}
    int64_t Id() const { return id; }
};

// Counts the elements alive.
struct Tracked {
    static inline int64_t live = 0;
    int64_t id = 0;
    double pad[2] = {0.0, 0.0};
    explicit Tracked(int64_t i) : id(i) { ++live; }
    Tracked(const Tracked& other) : id(other.id) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    int64_t Id() const { return id; }
};

template <class T>
class StableVectorTest : public ::testing::Test {
protected:
    // Enough elements for the small blocks and three large blocks, the last one partly filled.
    static constexpr size_t kCount = 4 * kLargeBlockBytes / sizeof(T) + 123;

    static void Fill(StableVector<T>& list, size_t n) {
        for (size_t i = list.size(); i < n; ++i)
            list.emplace_back(static_cast<int64_t>(i));
    }
    // Every element by index, by iteration and by run, in order.
    static void ExpectSequence(const StableVector<T>& list, size_t n) {
        ASSERT_EQ(list.size(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(list[i].Id(), static_cast<int64_t>(i)) << i;
        size_t next = 0;
        for (const T& e : list)
            ASSERT_EQ(e.Id(), static_cast<int64_t>(next++));
        EXPECT_EQ(next, n);
        next = 0;
        list.ForEachRun([&](const T* data, size_t count) {
            EXPECT_EQ(data, &list[next]);
            for (size_t k = 0; k < count; ++k)
                ASSERT_EQ(data[k].Id(), static_cast<int64_t>(next + k));
            next += count;
        });
        EXPECT_EQ(next, n);
        if (n > 0) {
            EXPECT_EQ(list.front().Id(), 0);
            EXPECT_EQ(list.back().Id(), static_cast<int64_t>(n - 1));
        }
    }
};

using ElementTypes = ::testing::Types<Rec32, Rec12, Tracked>;
TYPED_TEST_SUITE(StableVectorTest, ElementTypes);

TYPED_TEST(StableVectorTest, ElementsKeepTheirAddressesIntoTheLargeBlocks) {
    using T = TypeParam;
    const size_t n = TestFixture::kCount;
    StableVector<T> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    std::vector<const T*> addresses;
    for (size_t i = 0; i < n; ++i) {
        addresses.push_back(&list.emplace_back(static_cast<int64_t>(i)));
        // Some elements written long ago are still where they were.
        for (size_t k : {size_t{0}, i / 3, i / 2})
            ASSERT_EQ(&list[k], addresses[k]) << k << " after " << i;
    }
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(&list[i], addresses[i]) << i;
    TestFixture::ExpectSequence(list, n);

    // Past the first large block's worth, the runs are whole large blocks on their own boundaries.
    size_t at = 0, large = 0;
    list.ForEachRun([&](const T* data, size_t count) {
        if (at * sizeof(T) >= kLargeBlockBytes) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % kLargeBlockBytes, 0u) << at;
            if (at + count < n) {
                EXPECT_EQ(count, kLargeBlockBytes / sizeof(T)) << at;
            }
            ++large;
        }
        at += count;
    });
    EXPECT_EQ(large, 3u);
}

TYPED_TEST(StableVectorTest, PoppingAcrossBlocksAndGrowingAgain) {
    using T = TypeParam;
    const size_t n = TestFixture::kCount;
    StableVector<T> list;
    TestFixture::Fill(list, n);
    const T* first = &list[0];
    // Down into the small blocks, freeing the large ones, then up again past them.
    for (size_t size = n; size > 1000; --size)
        list.pop_back();
    TestFixture::ExpectSequence(list, 1000);
    TestFixture::Fill(list, n);
    TestFixture::ExpectSequence(list, n);
    EXPECT_EQ(&list[0], first);
    // At the edge of a block, back and forth.
    const size_t edge = kLargeBlockBytes / sizeof(T) * 2;
    while (list.size() > edge)
        list.pop_back();
    for (int round = 0; round < 3; ++round) {
        TestFixture::Fill(list, edge + 1);
        list.pop_back();
        list.pop_back();
        TestFixture::ExpectSequence(list, edge - 1);
        TestFixture::Fill(list, edge);
    }
    // Emptied element by element, then used again.
    while (!list.empty())
        list.pop_back();
    list.pop_back(); // nothing to pop
    TestFixture::ExpectSequence(list, 0);
    TestFixture::Fill(list, 20);
    TestFixture::ExpectSequence(list, 20);
}

TYPED_TEST(StableVectorTest, CopiesAndMovesOfLargeLists) {
    using T = TypeParam;
    const size_t n = TestFixture::kCount;
    StableVector<T> list;
    TestFixture::Fill(list, n);
    StableVector<T> copy(list);
    TestFixture::ExpectSequence(copy, n);
    EXPECT_NE(&copy[n - 1], &list[n - 1]);
    copy.pop_back();
    TestFixture::ExpectSequence(list, n); // the original is its own

    const T* last = &list[n - 1];
    StableVector<T> moved(std::move(list));
    EXPECT_EQ(&moved[n - 1], last); // a move hands the blocks over
    EXPECT_TRUE(list.empty()); // a moved-from list is empty, and usable
    TestFixture::Fill(list, 5);
    TestFixture::ExpectSequence(list, 5);

    StableVector<T> assigned;
    TestFixture::Fill(assigned, 7);
    assigned = moved;
    TestFixture::ExpectSequence(assigned, n);
    const StableVector<T>& same = assigned;
    assigned = same; // self-assignment keeps the list
    TestFixture::ExpectSequence(assigned, n);
    assigned = std::move(copy);
    TestFixture::ExpectSequence(assigned, n - 1);
    assigned.clear();
    TestFixture::ExpectSequence(assigned, 0);
    TestFixture::Fill(assigned, 3);
    TestFixture::ExpectSequence(assigned, 3);
}

// A list whose length is known holds it in one block; past it the list grows as usual, into the large
// blocks, with every address kept; popped down, cleared, moved and copied it stays whole.
TYPED_TEST(StableVectorTest, AFirstBlockSizedToAKnownLength) {
    using T = TypeParam;
    const auto runs = [](const StableVector<T>& list) {
        std::vector<size_t> counts;
        list.ForEachRun([&](const T*, size_t count) { counts.push_back(count); });
        return counts;
    };
    for (size_t known : {size_t{3}, size_t{10}, size_t{37}, size_t{1000}}) {
        StableVector<T> list;
        list.ReserveFirst(known);
        TestFixture::Fill(list, known);
        TestFixture::ExpectSequence(list, known);
        EXPECT_EQ(runs(list), std::vector<size_t>{known}) << known;
        std::vector<const T*> addresses;
        for (size_t i = 0; i < known; ++i)
            addresses.push_back(&list[i]);
        const size_t n = TestFixture::kCount;
        TestFixture::Fill(list, n);
        TestFixture::ExpectSequence(list, n);
        for (size_t i = 0; i < known; ++i)
            ASSERT_EQ(&list[i], addresses[i]) << i;
        const std::vector<size_t> grown = runs(list);
        ASSERT_GE(grown.size(), 3u);
        EXPECT_EQ(grown[0], known);
        EXPECT_EQ(grown[1], 2u); // the usual first block follows
        while (list.size() > known - 1)
            list.pop_back();
        TestFixture::ExpectSequence(list, known - 1);
        TestFixture::Fill(list, known + 5);
        TestFixture::ExpectSequence(list, known + 5);

        StableVector<T> moved(std::move(list));
        TestFixture::ExpectSequence(moved, known + 5);
        EXPECT_EQ(&moved[0], addresses[0]);
        StableVector<T> copy(moved);
        TestFixture::ExpectSequence(copy, known + 5);
        TestFixture::Fill(list, 9); // the moved-from list is a usual one
        TestFixture::ExpectSequence(list, 9);
        EXPECT_EQ(runs(list).front(), 2u);

        // Emptied, the list forgets the known length.
        while (!moved.empty())
            moved.pop_back();
        TestFixture::Fill(moved, 9);
        EXPECT_EQ(runs(moved).front(), 2u);
        copy.clear();
        TestFixture::Fill(copy, 9);
        TestFixture::ExpectSequence(copy, 9);
        EXPECT_EQ(runs(copy).front(), 2u);
    }
    // Asked too late, for what the usual first block holds, or for more than the pool cuts: the usual
    // blocks.
    for (size_t known : {size_t{1}, size_t{2}, gx::kPoolMaxBytes / sizeof(T) + 1}) {
        StableVector<T> list;
        list.ReserveFirst(known);
        TestFixture::Fill(list, 40);
        TestFixture::ExpectSequence(list, 40);
        EXPECT_EQ(runs(list).front(), 2u) << known;
    }
    StableVector<T> late;
    TestFixture::Fill(late, 1);
    late.ReserveFirst(30);
    TestFixture::Fill(late, 40);
    TestFixture::ExpectSequence(late, 40);
    EXPECT_EQ(runs(late).front(), 2u);
}

TEST(StableVectorLifetime, EachElementIsDestroyedOnce) {
    Tracked::live = 0;
    {
        const size_t n = 3 * kLargeBlockBytes / sizeof(Tracked);
        StableVector<Tracked> list;
        for (size_t i = 0; i < n; ++i)
            list.emplace_back(static_cast<int64_t>(i));
        EXPECT_EQ(Tracked::live, static_cast<int64_t>(n));
        for (int i = 0; i < 10; ++i)
            list.pop_back();
        EXPECT_EQ(Tracked::live, static_cast<int64_t>(n - 10));
        {
            StableVector<Tracked> copy(list);
            EXPECT_EQ(Tracked::live, 2 * static_cast<int64_t>(n - 10));
        }
        EXPECT_EQ(Tracked::live, static_cast<int64_t>(n - 10));
        list.clear();
        EXPECT_EQ(Tracked::live, 0);
        for (int i = 0; i < 100; ++i)
            list.emplace_back(i);
        StableVector<Tracked> known;
        known.ReserveFirst(50);
        for (int i = 0; i < 70; ++i)
            known.emplace_back(i);
        EXPECT_EQ(Tracked::live, 170);
    }
    EXPECT_EQ(Tracked::live, 0);
}

} // namespace
