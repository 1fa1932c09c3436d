// CMap and the map classes: hashing, bucket and chain order, replacement in place, removal, and
// resizing the hash table.
#include "afx_test_util.h"

#include <afxtempl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keys in iteration order.
template <class M, class K, class V>
std::vector<K> Keys(const M& map) {
    std::vector<K> keys;
    K key;
    V value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    return keys;
}

using IntMap = CMap<int, int, int, int>;
using UnitMap = CMap<CString, const char*, int, int>;

std::vector<std::string> UnitKeys(const UnitMap& map) {
    std::vector<std::string> out;
    for (const CString& k : Keys<UnitMap, CString, int>(map))
        out.emplace_back(k.GetString());
    return out;
}

TEST(HashKey, FollowsTheClassLibraryRules) {
    // Integers and pointers: the low 32 bits shifted right by 4 (so a negative int hashes as it does
    // in a 32-bit build).
    EXPECT_EQ(HashKey<int>(272), 17u);
    EXPECT_EQ(HashKey<int>(-1), 0x0FFFFFFFu);
    EXPECT_EQ(HashKey<WORD>(0xFFFF), 0x0FFFu);
    EXPECT_EQ(HashKey<void*>(reinterpret_cast<void*>(static_cast<uintptr_t>(0x123456789A0ull))), 0x0456789Au);
    // Strings: h = h * 33 + c over signed bytes.
    EXPECT_EQ(HashKey<LPCSTR>("mm"), 109u * 33u + 109u);
    EXPECT_EQ(HashKey<LPCSTR>("\xE9"), static_cast<UINT>(-23));
    EXPECT_EQ(HashKey<LPCSTR>("\xE9\x61"), static_cast<UINT>(-23 * 33 + 97));
    EXPECT_EQ(HashKey<LPCSTR>(""), 0u);
    EXPECT_EQ(HashKey<const CString&>(CString("mm")), HashKey<LPCSTR>("mm"));
    EXPECT_EQ(HashKey<CString>(CString("\xE9\x61")), HashKey<LPCSTR>("\xE9\x61"));
}

// Iteration order by hand: bucket = hash % size, buckets in order, each chain newest first.
//   int keys inserted 32, 1, 16, 272, 5, -1 have hashes 2, 0, 1, 17, 0, 0x0FFFFFFF.
//     17 buckets: 0:[5 272 1] 1:[16] 2:[32] 15:[-1].  10 buckets: 0:[5 1] 1:[16] 2:[32] 5:[-1] 7:[272].
//     1 bucket: newest first.  Key 1 removed and added again goes to the head of its chain.
//   string keys inserted a, mm, b, \xE9a, r, cm, m have hashes 97, 3706, 98, 2^32-662, 114, 3376, 109.
//     17 buckets: 0:[mm] 2:[\xE9a] 7:[m] 10:[cm] 12:[r a] 13:[b].
//     10 buckets: 4:[r \xE9a] 6:[cm mm] 7:[a] 8:[b] 9:[m].
const int kIntKeys[] = {32, 1, 16, 272, 5, -1};
const char* const kStringKeys[] = {"a", "mm", "b", "\xE9\x61", "r", "cm", "m"};

struct OrderCase {
    UINT size;
    std::vector<int> intOrder;
    std::vector<int> intOrderAfterReAdd;
    std::vector<std::string> stringOrder;
};
const OrderCase kOrderCases[] = {
    {17, {5, 272, 1, 16, 32, -1}, {1, 5, 272, 16, 32, -1}, {"mm", "\xE9\x61", "m", "cm", "r", "a", "b"}},
    {1, {-1, 5, 272, 16, 1, 32}, {1, -1, 5, 272, 16, 32}, {"m", "cm", "r", "\xE9\x61", "b", "mm", "a"}},
    {10, {5, 1, 16, 32, -1, 272}, {1, 5, 16, 32, -1, 272}, {"r", "\xE9\x61", "cm", "mm", "a", "b", "m"}},
};

TEST(CMap, IteratesBucketsInOrderAndChainsNewestFirst) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.size);
        IntMap ints;
        if (c.size != 17) ints.InitHashTable(c.size);
        EXPECT_EQ(ints.GetHashTableSize(), c.size);
        for (int k : kIntKeys)
            ints.SetAt(k, k * 10);
        EXPECT_EQ((Keys<IntMap, int, int>(ints)), c.intOrder);

        UnitMap units(20);
        CMapStringToString strings;
        if (c.size != 17) {
            units.InitHashTable(c.size);
            strings.InitHashTable(c.size, FALSE);
        }
        for (const char* k : kStringKeys) {
            units[k] = 1;
            strings.SetAt(k, k);
        }
        EXPECT_EQ(UnitKeys(units), c.stringOrder);
        std::vector<std::string> stringKeys;
        for (const CString& k : Keys<CMapStringToString, CString, CString>(strings))
            stringKeys.emplace_back(k.GetString());
        EXPECT_EQ(stringKeys, c.stringOrder);

        // Setting an existing key replaces the value where it stands; a removed and re-added key
        // moves to the head of its chain.
        ints.SetAt(272, -5);
        ints[1] = -6;
        EXPECT_EQ((Keys<IntMap, int, int>(ints)), c.intOrder);
        int value = 0;
        EXPECT_TRUE(ints.Lookup(272, value));
        EXPECT_EQ(value, -5);
        EXPECT_TRUE(ints.RemoveKey(1));
        EXPECT_FALSE(ints.RemoveKey(1));
        ints.SetAt(1, 0);
        EXPECT_EQ((Keys<IntMap, int, int>(ints)), c.intOrderAfterReAdd);
        EXPECT_EQ(ints.GetCount(), 6);
    }
}

TEST(CMap, LookupOperatorAndRemoval) {
    UnitMap map(20);
    int value = -1;
    EXPECT_FALSE(map.Lookup("mm", value));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(map.RemoveKey("mm"));
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_EQ(map.PGetFirstAssoc(), nullptr);

    EXPECT_EQ(map["in"], 0); // a new value is zero
    map["in"] = 254;
    map.SetAt("mm", 10);
    char key[] = "mm"; // a different pointer with the same text
    EXPECT_TRUE(map.Lookup(key, value));
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(map.Lookup("MM", value)); // keys are case-sensitive
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.GetSize(), 2);

    const UnitMap::CPair* pair = map.PLookup("in");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->key, "in");
    EXPECT_EQ(pair->value, 254);
    int walked = 0;
    for (const UnitMap::CPair* p = map.PGetFirstAssoc(); p; p = map.PGetNextAssoc(p))
        ++walked;
    EXPECT_EQ(walked, 2);

    // Removing the last key frees the table but keeps its size.
    map.InitHashTable(5);
    map.SetAt("x", 1);
    EXPECT_TRUE(map.RemoveKey("in"));
    EXPECT_TRUE(map.RemoveKey("mm"));
    EXPECT_TRUE(map.RemoveKey("x"));
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetHashTableSize(), 5u);
    map.SetAt("y", 2);
    EXPECT_EQ(map.GetCount(), 1);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetHashTableSize(), 5u);

    POSITION none = nullptr;
    CString k;
    EXPECT_EQ(ThrownClass([&] { map.GetNextAssoc(none, k, value); }), "CInvalidArgException");
    EXPECT_EQ(ThrownClass([&] { map.InitHashTable(0); }), "CInvalidArgException");
}

TEST(CMap, InitHashTableOnAFilledMapKeepsEveryAssociation) {
    // Re-bucketing walks the old iteration order and appends to the new chains. From one bucket
    // (newest first) this gives exactly the order of a fresh fill of the new size.
    UnitMap map(20);
    map.InitHashTable(1);
    for (int i = 0; i < 7; ++i)
        map[kStringKeys[i]] = i;
    map.InitHashTable(17);
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    EXPECT_EQ(UnitKeys(map), kOrderCases[0].stringOrder);
    // From 17 to 10 buckets: old order mm, \xE9a, m, cm, r, a, b goes to 6, 4, 9, 6, 4, 7, 8.
    map.InitHashTable(10, FALSE);
    EXPECT_EQ(UnitKeys(map), (std::vector<std::string>{"\xE9\x61", "r", "mm", "cm", "a", "b", "m"}));
    EXPECT_EQ(map.GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        int value = -1;
        EXPECT_TRUE(map.Lookup(kStringKeys[i], value));
        EXPECT_EQ(value, i);
    }
    // New keys go to the head of their chain as usual ("a" and "k" share bucket 7).
    map["k"] = 7;
    EXPECT_EQ(UnitKeys(map), (std::vector<std::string>{"\xE9\x61", "r", "mm", "cm", "k", "a", "b", "m"}));
}

// A key type of the caller's own, with its own hash and equality.
struct Point {
    double x, y;
};
} // namespace

template <>
UINT AFXAPI HashKey<const Point&>(const Point& p) {
    return static_cast<UINT>(p.x) % 3u;
}
template <>
BOOL AFXAPI CompareElements<Point, Point>(const Point* a, const Point* b) {
    return a->x == b->x && a->y == b->y;
}

namespace {

TEST(CMap, UsesSpecialisedHashAndComparison) {
    CMap<Point, const Point&, int, int> map;
    map[Point{1, 2}] = 1;
    map[Point{4, 2}] = 2; // same bucket as {1, 2}
    map[Point{1, 3}] = 3; // same hash as {1, 2}, different key
    map[Point{1, 2}] = 4;
    EXPECT_EQ(map.GetCount(), 3);
    std::vector<int> values;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        Point k;
        int v;
        map.GetNextAssoc(pos, k, v);
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<int>{3, 2, 4}));
}

TEST(CMap, NamedMapClasses) {
    CMapStringToPtr toPtr;
    CMapStringToOb toOb;
    CMapPtrToPtr ptrToPtr;
    CMapWordToPtr wordToPtr;
    int a = 0, b = 0;
    toPtr["a"] = &a;
    toOb.SetAt("o", nullptr);
    ptrToPtr[&a] = &b;
    wordToPtr[16] = &a;
    wordToPtr[0] = &b;
    void* found = nullptr;
    EXPECT_TRUE(toPtr.Lookup("a", found));
    EXPECT_EQ(found, &a);
    EXPECT_TRUE(ptrToPtr.Lookup(&a, found));
    EXPECT_EQ(found, &b);
    EXPECT_EQ(toOb.GetCount(), 1);
    // Word keys 0 and 16 hash to 0 and 1.
    EXPECT_EQ((Keys<CMapWordToPtr, WORD, void*>(wordToPtr)), (std::vector<WORD>{0, 16}));

    CMapStringToString strings;
    strings["k"] = "v";
    CString value;
    EXPECT_TRUE(strings.Lookup("k", value));
    EXPECT_EQ(value, "v");
}

} // namespace
