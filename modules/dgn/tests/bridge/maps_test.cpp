// The colour map (nearest palette entries of the default and a file's table, the special values, the
// table's colours as true colours)
// and the object map (pages, repeated ids, 64-bit keys, a page that cannot be had).
#include "bridge/br2colormap.h"
#include "bridge/br2errors.h"
#include "bridge/br2objectmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace bridge_maps_test {

TEST(BridgeColorMap, DefaultTableMapsToTheNearestPaletteEntries) {
    BR2ColorMap map;
    const struct {
        int dgn, dwg;
    } cases[] = {{0, 7},    {1, 5},   {2, 3},    {3, 1},    {4, 2},   {5, 6},    {6, 30},
                 {7, 4},    {8, 250}, {9, 9},    {10, 230}, {11, 62}, {12, 120}, {13, 204},
                 {14, 253}, {15, 4},  {31, 132}, {254, 0},  {255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(map.TranslateColor(c.dgn), c.dwg) << c.dgn;
    for (int special : {-1, -2})
        EXPECT_EQ(map.TranslateColor(special), 256) << special;
    for (int other : {256, 1000, -3, 0x7FFFFFFF})
        EXPECT_EQ(map.TranslateColor(other), 0) << other;
}

TEST(BridgeColorMap, AFilesTableReplacesTheDefaultAndAShortTableIsCompletedFromIt) {
    BR2ColorMap map;
    // Three entries: red, a flagged white, and a colour between palette entries (lowest index wins a
    // tie; exact matches stop at the lowest index with the colour).
    const std::vector<uint8_t> table = {0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 1, 0xFF, 0xFF, 0xFF, 0};
    map.BuildColorMap(3, table.data());
    EXPECT_EQ(map.TranslateColor(0), 1);
    EXPECT_EQ(map.TranslateColor(1), 0); // flagged: unusable whatever its colour
    EXPECT_EQ(map.TranslateColor(2), 7); // white is 7, never 0
    // Entries past the count come from the default table, not from beyond the file's.
    EXPECT_EQ(map.TranslateColor(3), 1);
    EXPECT_EQ(map.TranslateColor(6), 30);
    EXPECT_EQ(map.TranslateColor(31), 132);
    EXPECT_EQ(map.TranslateColor(255), 0);
    // Beside the index, the table's own colour as the entity's true colour: none for a flagged entry
    // and for the special values.
    const struct {
        int dgn;
        uint32_t trueColor;
    } exact[] = {{0, TK_TRUE_COLOR | 0xFF0000}, {1, 0},  {2, TK_TRUE_COLOR | 0xFFFFFF},
                 {6, TK_TRUE_COLOR | 0xFF7F00}, {-1, 0}, {256, 0}};
    for (const auto& c : exact) {
        TkEntityHeader header{};
        header.color = 77;
        header.trueColor = 0x12345678;
        map.ApplyColor(c.dgn, header);
        EXPECT_EQ(header.color, map.TranslateColor(c.dgn)) << c.dgn;
        EXPECT_EQ(header.trueColor, c.trueColor) << c.dgn;
    }
    // A count above 256 reads 256 entries.
    std::vector<uint8_t> large(4 * 300, 0);
    for (size_t i = 0; i < 300; ++i)
        large[4 * i + 2] = 0xFF; // blue everywhere
    map.BuildColorMap(300, large.data());
    EXPECT_EQ(map.TranslateColor(0), 5);
    EXPECT_EQ(map.TranslateColor(255), 5);
    map.BuildDefaultColorMap();
    EXPECT_EQ(map.TranslateColor(0), 7);
}

TkHandle H(uint64_t value) {
    return TkMakeHandle(value);
}

TEST(BridgeObjectMap, PagesRepeatsAndWideIds) {
    BR2ObjectMap map;
    TkHandle found{};
    EXPECT_EQ(map.FindObject(1, &found), br2::kNotFound);
    for (uint64_t id = 1; id <= 1025; ++id)
        ASSERT_EQ(map.AddObject(id, H(id + 100)), 0u);
    // The 1025th pair went onto a second page and is found again.
    EXPECT_EQ(map.FindObject(1025, &found), 0u);
    EXPECT_EQ(found, H(1125));
    EXPECT_EQ(map.FindObject(1, &found), 0u);
    EXPECT_EQ(found, H(101));
    // An id added again keeps the handle added first.
    EXPECT_EQ(map.AddObject(7, H(9999)), 0u);
    EXPECT_EQ(map.FindObject(7, &found), 0u);
    EXPECT_EQ(found, H(107));
    // Ids that differ only in their high half are different keys.
    const uint64_t high = (uint64_t{5} << 32) | 7;
    EXPECT_EQ(map.FindObject(high, &found), br2::kNotFound);
    EXPECT_EQ(map.AddObject(high, H(42)), 0u);
    EXPECT_EQ(map.FindObject(high, &found), 0u);
    EXPECT_EQ(found, H(42));
    EXPECT_EQ(map.FindObject(7, &found), 0u);
    EXPECT_EQ(found, H(107));
    EXPECT_EQ(map.FindObject(5000, &found), br2::kNotFound);
}

// Allocations of the object map fail from the n-th on.
long g_allocationsLeft = 0;
void* Failing(size_t bytes) {
    if (g_allocationsLeft-- <= 0) return nullptr;
    return std::malloc(bytes);
}

TEST(BridgeObjectMap, APageThatCannotBeAllocatedGivesEightAndStoresNothing) {
    g_allocationsLeft = 0;
    BR2ObjectMap::SetAllocator(Failing);
    {
        BR2ObjectMap none; // no first page: every add reports 8
        EXPECT_EQ(none.AddObject(1, H(1)), br2::kNotEnoughMemory);
        EXPECT_EQ(none.FindObject(1, nullptr), br2::kNotFound);
    }
    g_allocationsLeft = 1; // the first page: rising ids need no index
    {
        BR2ObjectMap map;
        for (uint64_t id = 1; id <= 1024; ++id)
            ASSERT_EQ(map.AddObject(id, H(id)), 0u);
        EXPECT_EQ(map.AddObject(1025, H(1025)), br2::kNotEnoughMemory);
        EXPECT_EQ(map.FindObject(1025, nullptr), br2::kNotFound);
        TkHandle found{};
        EXPECT_EQ(map.FindObject(1024, &found), 0u);
        EXPECT_EQ(found, H(1024));
        g_allocationsLeft = 100;
        EXPECT_EQ(map.AddObject(1025, H(7)), 0u);
        EXPECT_EQ(map.FindObject(1025, &found), 0u);
        EXPECT_EQ(found, H(7));
    }
    // The first id out of order needs the index of all pairs: without room for it the pair is refused,
    // the rising pairs are still found, and with room it is added.
    g_allocationsLeft = 3; // two pages, and an index of 1024 slots only
    {
        BR2ObjectMap map;
        for (uint64_t id = 10; id < 10 + 1030; ++id)
            ASSERT_EQ(map.AddObject(id, H(id)), 0u);
        EXPECT_EQ(map.AddObject(3, H(3)), br2::kNotEnoughMemory);
        TkHandle found{};
        EXPECT_EQ(map.FindObject(3, nullptr), br2::kNotFound);
        EXPECT_EQ(map.FindObject(1039, &found), 0u);
        EXPECT_EQ(found, H(1039));
        g_allocationsLeft = 100;
        EXPECT_EQ(map.AddObject(3, H(3)), 0u);
        EXPECT_EQ(map.AddObject(500, H(1)), 0u);
        for (const uint64_t id : {uint64_t{3}, uint64_t{10}, uint64_t{500}, uint64_t{1039}}) {
            EXPECT_EQ(map.FindObject(id, &found), 0u) << id;
            EXPECT_EQ(found, H(id)) << id;
        }
        EXPECT_EQ(map.FindObject(1040, nullptr), br2::kNotFound);
    }
    BR2ObjectMap::SetAllocator(nullptr);
}

} // namespace bridge_maps_test
