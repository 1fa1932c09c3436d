/*
 * Tests the keys that let host vertices index a CMap, and the checked cursor over an array of
 * points. CHVertexRef only refers to a vertex, which must therefore outlive the key, while
 * CHVertexNormalRef owns a copy. Both hash by the coordinates and compare within a tolerance, so a
 * lookup succeeds only if hash and comparison agree. The cursor accepts any index when built and
 * checks it when the element is read.
 */
#include "geometry/vertexcursor.h"
#include "geometry/vertexkeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

TEST(VertexKeys, HashAsSpecifiedByCoordinates) {
    const struct {
        double x, y, z;
        UINT full;
        UINT hash;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {1, 0, 0, 121, 20},
        {-1, 0, 0, 121, 20}, // by distance, so mirrored points share a hash
        {1, 1, 1, 428, 24},
        {-3.5, 2.25, 10, 3470, 36},
        {100, 200, 300, 112767, 51},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VertexKeyFullHash(c.x, c.y, c.z), c.full) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(VertexKeyHash(c.x, c.y, c.z), c.hash) << c.x << " " << c.y << " " << c.z;
        CHVertex v(c.x, c.y, c.z);
        EXPECT_EQ(CHVertexRef(v.GetHandle()).GetHash(), c.hash);
        EXPECT_EQ(CHVertexNormalRef(v.GetHandle()).GetHash(), c.hash);
        // CMap finds its bucket through HashKey, so this specialization has to give the same value
        // as the key's own hash.
        EXPECT_EQ(HashKey<const CHVertexRef&>(CHVertexRef(v.GetHandle())), c.hash);
        EXPECT_EQ(CHVertexRef(v.GetHandle()).GetFullHash(), c.full);
    }
}

TEST(VertexKeys, CoordinatesBeyondConversionHashAsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Converting a double that does not fit the integer type is undefined in C++, so such
    // coordinates, infinity and NaN get the fixed hash 0.
    EXPECT_EQ(VertexKeyHash(1e300, 0, 0), 0u);
    EXPECT_EQ(VertexKeyHash(0, -1e18, 0), 0u);
    EXPECT_EQ(VertexKeyHash(inf, 0, 0), 0u);
    EXPECT_EQ(VertexKeyHash(0, 0, nan), 0u);
    // Still within range: 1e16 * 12.3 * 9.87 < 2^63.
    EXPECT_EQ(VertexKeyFullHash(1e16, 0, 0), static_cast<UINT>(static_cast<long long>(1e16 * 12.3 * 9.87)));
}

TEST(VertexKeys, EqualityIgnoresFlagsAndUsesTolerance) {
    CHVertex a(1, 2, 3), near(1 + 1e-12, 2, 3 - 1e-12), far(1, 2, 3.001);
    VertexSetFlags(near.GetHandle(), VERTEX_FLAG_SECOND);
    EXPECT_TRUE(CHVertexRef(a.GetHandle()) == CHVertexRef(near.GetHandle()));
    EXPECT_FALSE(CHVertexRef(a.GetHandle()) == CHVertexRef(far.GetHandle()));
    EXPECT_TRUE(CHVertexNormalRef(a.GetHandle()) == CHVertexNormalRef(near.GetHandle()));
    EXPECT_FALSE(CHVertexNormalRef(a.GetHandle()) == CHVertexNormalRef(far.GetHandle()));
}

// A surface builder's numbering: a point gets the index of an equal point added before, else the
// next index.
TEST(VertexKeys, MapNumbersEachDistinctPointOnce) {
    // Declared before the map and therefore destroyed after it, so no key outlives its vertex.
    std::vector<std::unique_ptr<CHVertex>> added; // the host vertices the refs point to
    CMap<CHVertexRef, const CHVertexRef&, int, int> map(10);
    auto addVertex = [&](double x, double y, double z) {
        CHVertex probe(x, y, z);
        int index = -1;
        // The lookup may use the short-lived probe, but the key that is stored must refer to the
        // vertex kept in the vector.
        if (map.Lookup(CHVertexRef(probe.GetHandle()), index)) return index;
        index = static_cast<int>(added.size());
        added.push_back(std::make_unique<CHVertex>(x, y, z));
        map.SetAt(CHVertexRef(added.back()->GetHandle()), index);
        return index;
    };
    EXPECT_EQ(addVertex(0, 0, 0), 0);
    EXPECT_EQ(addVertex(1, 0, 0), 1);
    EXPECT_EQ(addVertex(0, 1, 0), 2);
    EXPECT_EQ(addVertex(1, 0, 0), 1);
    EXPECT_EQ(addVertex(-1, 0, 0), 3); // same hash, different point
    // Tolerance alone would not find the point, as the hash must match too; the slightly larger
    // value still truncates to the same full hash of 121.
    EXPECT_EQ(addVertex(1 + 1e-12, 0, 0), 1);
    EXPECT_EQ(addVertex(0, 0, 0), 0);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(addVertex(i * 0.5, i, -i), i < 1 ? 0 : 3 + i);
    // Four points come from the calls before the loop and 199 from the loop, whose first point is
    // the origin again.
    EXPECT_EQ(map.GetCount(), 203);
    // The map's constructor argument is its allocation block size and not the table size. The
    // table keeps 17 buckets, so the 203 keys share them and the lookups depend on the comparison.
    EXPECT_EQ(map.GetHashTableSize(), 17u);
}

TEST(VertexKeys, NormalKeyOwnsACopy) {
    CMap<CHVertexNormalRef, const CHVertexNormalRef&, int, int> map(10);
    {
        CHVertex normal(0, 0, 1);
        map.SetAt(CHVertexNormalRef(normal.GetHandle()), 7);
    } // the source vertex is gone; the key's copy lives on
    CHVertex probe(0, 0, 1);
    const CHVertexNormalRef key(probe.GetHandle());
    EXPECT_NE(key.GetVertex(), probe.GetHandle());
    int index = 0;
    ASSERT_TRUE(map.Lookup(key, index));
    EXPECT_EQ(index, 7);

    const CHVertexNormalRef copy(key);
    // A copied key needs a vertex of its own, since both keys dispose theirs.
    EXPECT_NE(copy.GetVertex(), key.GetVertex());
    EXPECT_TRUE(copy == key);
}

TEST(VertexCursor, WalksAnArray) {
    CArray<CVertex> points;
    points.Add(CVertex(1, 0, 0));
    points.Add(CVertex(2, 0, 0, 1));
    points.Add(CVertex(3, 0, 0));

    CVertexCursor cursor(&points, 0);
    // An index equal to the size is a valid end position as long as it is only compared.
    const CVertexCursor end(&points, points.GetSize());
    double sum = 0;
    while (cursor != end) {
        // The returned cursor keeps the old position while the original moves on, so the sum takes
        // in 1, 2 and 3.
        const CVertexCursor before = cursor.PostIncrement();
        sum += before.GetElement().GetX();
        EXPECT_EQ(cursor.GetIndex(), before.GetIndex() + 1);
    }
    EXPECT_EQ(sum, 6.0);

    CVertexCursor second(&points, 1);
    EXPECT_EQ(second->IsPenUp(), 1);
    second->SetX(20);
    EXPECT_EQ(points[1].GetX(), 20.0);
    (second++)->SetY(5);
    // The write went through the returned cursor, which still names element 1, although the cursor
    // itself is now at 2.
    EXPECT_EQ(points[1].GetY(), 5.0);
    EXPECT_EQ(second.GetIndex(), 2);

    // Only the indices are compared.
    CArray<CVertex> other;
    EXPECT_FALSE(CVertexCursor(&other, 2) != second);
}

TEST(VertexCursor, OutOfRangeThrowsInvalidArgument) {
    CArray<CVertex> points;
    points.Add(CVertex());
    // With one element, 1 is the first index past the end. Building the cursor must not throw;
    // only the access does.
    for (INT_PTR index : {INT_PTR(-1), INT_PTR(1), INT_PTR(100)}) {
        const CVertexCursor cursor(&points, index);
        bool thrown = false;
        try {
            cursor.GetElement();
        } catch (CInvalidArgException* e) {
            // MFC exceptions thrown by pointer belong to the handler, which has to delete them.
            e->Delete();
            thrown = true;
        }
        EXPECT_TRUE(thrown) << index;
    }
    const CVertexCursor none(nullptr, 0);
    bool thrown = false;
    try {
        (void)none->GetX();
    } catch (CInvalidArgException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

} // namespace
