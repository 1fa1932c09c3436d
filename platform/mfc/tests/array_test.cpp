// CArray and the array classes: zero-filled growth, bounds checks that throw, insertion and removal.
#include "afx_test_util.h"

#include <afxtempl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// An element whose implicit constructor sets one field and leaves the other alone: the untouched
// field shows that new elements are value-initialised (zeroed, then constructed).
struct Element {
    // Has no initialiser, so plain default construction would leave it indeterminate. It reads 0
    // only if the array zeroes the slot or value-initialises the element before the tag
    // initialiser runs.
    int untouched;
    int tag = 7;
};

// Copies an array into a vector so that one comparison covers both size and contents. Each element
// is cast to int, so values above INT_MAX do not come through unchanged.
template <class A>
std::vector<int> Values(const A& a) {
    std::vector<int> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.push_back(static_cast<int>(a[i]));
    return v;
}

TEST(CArray, NewElementsAreValueInitialised) {
    CArray<Element> a;
    a.SetSize(3);
    for (INT_PTR i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].untouched, 0);
        EXPECT_EQ(a[i].tag, 7);
        // Dirties the slots with 100, 101 and 102, so anything left over would show after the
        // shrink and regrowth below.
        a[i].untouched = 100 + static_cast<int>(i);
    }
    // Shrinking and growing again within the capacity must not bring old contents back.
    a.SetSize(1);
    // The second argument is the growth step. Slot 0 must keep its 100, while slots 1 and 2, which
    // held 101 and 102, must read as new elements again.
    a.SetSize(5, 2);
    EXPECT_EQ(a[0].untouched, 100);
    for (INT_PTR i = 1; i < 5; ++i) {
        EXPECT_EQ(a[i].untouched, 0) << i;
        EXPECT_EQ(a[i].tag, 7);
    }

    CArray<double> d;
    d.Add(1.5);
    d.SetSize(4);
    EXPECT_EQ(d[0], 1.5);
    EXPECT_EQ(d[3], 0.0);
    EXPECT_EQ(d.GetUpperBound(), 3);
    EXPECT_EQ(d.GetCount(), 4);
    // Size zero also gives up the buffer, hence the null data pointer checked below.
    d.SetSize(0);
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(d.GetData(), nullptr);
}

TEST(CArray, BadIndexOrSizeThrowsInvalidArgument) {
    CArray<int, int> a;
    a.SetSize(2);
    // A const view of the same array, so that the const overloads of GetAt and operator[] are
    // checked too.
    const CArray<int, int>& c = a;
    const char* invalid = "CInvalidArgException";
    EXPECT_EQ(ThrownClass([&] { a.GetAt(2); }), invalid);
    EXPECT_EQ(ThrownClass([&] { c.GetAt(-1); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.SetAt(2, 1); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.ElementAt(5); }), invalid);
    EXPECT_EQ(ThrownClass([&] { (void)a[-1]; }), invalid);
    EXPECT_EQ(ThrownClass([&] { (void)c[2]; }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.SetSize(-1); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.SetAtGrow(-1, 0); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.InsertAt(-1, 0); }), invalid);
    // Inserting zero copies is refused even at a valid index, whereas RemoveAt accepts a count of
    // zero.
    EXPECT_EQ(ThrownClass([&] { a.InsertAt(0, 0, 0); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.InsertAt(0, nullptr); }), invalid);
    // Index 1 is valid, but two elements from there would reach index 2, past the end of a
    // two-element array.
    EXPECT_EQ(ThrownClass([&] { a.RemoveAt(1, 2); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.RemoveAt(-1); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.RemoveAt(0, -1); }), invalid);
    // Appending an array to itself is refused, unlike Copy and InsertAt, which accept the array
    // itself.
    EXPECT_EQ(ThrownClass([&] { a.Append(a); }), invalid);
    EXPECT_EQ(ThrownClass([&] { a.GetAt(1); }), "");
    // None of the refused calls may have changed the size.
    EXPECT_EQ(a.GetSize(), 2);
}

TEST(CArray, MemoryFailureThrowsMemoryException) {
    CArray<double> a;
    // At eight bytes a double this asks for about twice INTPTR_MAX bytes, which no allocation can
    // satisfy.
    EXPECT_EQ(ThrownClass([&] { a.SetSize(INTPTR_MAX / 4); }), "CMemoryException");
    EXPECT_TRUE(a.IsEmpty());
    // Index plus count exceeds INTPTR_MAX, so the sum must be caught rather than wrap to a
    // negative size.
    EXPECT_EQ(ThrownClass([&] { a.InsertAt(INTPTR_MAX, 1.0, 2); }), "CMemoryException");

    // A growth step that cannot be had: the add fails and the array is unchanged.
    CArray<int, int> grow;
    grow.Add(1);
    // The size stays 1 and only the growth step changes, so the failure comes from the next Add,
    // which has to reallocate.
    grow.SetSize(1, INTPTR_MAX / 2);
    EXPECT_EQ(ThrownClass([&] { grow.Add(2); }), "CMemoryException");
    EXPECT_EQ(Values(grow), std::vector<int>{1});
    // The size needed is the index plus one, which does not fit in INT_PTR.
    EXPECT_EQ(ThrownClass([&] { grow.SetAtGrow(INTPTR_MAX, 2); }), "CMemoryException");
}

TEST(CArray, AddInsertRemove) {
    CArray<int, int> a;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.Add(i), i);
    a.InsertAt(2, 9, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 9, 9, 2, 3, 4}));
    a.InsertAt(9, 5); // past the end: the gap is zero-filled
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 9, 9, 2, 3, 4, 0, 0, 5}));
    // Drops indexes 1 to 3, the values 1, 9 and 9.
    a.RemoveAt(1, 3);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 2, 3, 4, 0, 0, 5}));
    a.RemoveAt(6);
    a.RemoveAt(0, 0);
    // The size is 6 by now, so an index equal to the size is accepted when nothing is removed.
    a.RemoveAt(6, 0);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 2, 3, 4, 0, 0}));
    // Writing index 7 of a six-element array grows it to 8 and leaves slot 6 zero.
    a.SetAtGrow(7, 8);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 2, 3, 4, 0, 0, 0, 8}));

    CArray<int, int> b;
    b.Add(-1);
    b.Add(-2);
    a.InsertAt(1, &b);
    EXPECT_EQ(Values(a), (std::vector<int>{0, -1, -2, 2, 3, 4, 0, 0, 0, 8}));
    // The insertion moves the very elements being copied, so the source must be saved first. The
    // ten elements become twenty, with the originals starting again at index 10.
    a.InsertAt(0, &a); // an array inserted into itself
    EXPECT_EQ(a.GetSize(), 20);
    EXPECT_EQ(a[10], 0);
    EXPECT_EQ(a[11], -1);
    EXPECT_EQ(a[19], 8);

    // Append returns the index of the first element added, which is the old size 2; 2 + 20 gives
    // 22.
    EXPECT_EQ(b.Append(a), 2);
    EXPECT_EQ(b.GetSize(), 22);
    b.Copy(b);
    EXPECT_EQ(b.GetSize(), 22);
    b.Copy(a);
    EXPECT_EQ(Values(b), Values(a));
    b.RemoveAll();
    EXPECT_TRUE(b.IsEmpty());
}

TEST(CArray, ElementsOfTheArrayItselfSurviveGrowth) {
    // Adding or inserting an element of the array while it reallocates must copy the value first.
    CArray<CString, const CString&> a;
    a.Add("first");
    // With a const CString& argument, a[0] is a reference into the buffer that Add may be
    // replacing. The loop leaves 41 elements.
    for (int i = 0; i < 40; ++i)
        a.Add(a[0]);
    // Ten insertions of three copies add 30 elements, 71 in all, with the source reference again
    // pointing into the array.
    for (int i = 0; i < 10; ++i)
        a.InsertAt(1, a[a.GetUpperBound()], 3);
    EXPECT_EQ(a.GetSize(), 71);
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        ASSERT_EQ(a[i], "first") << i;
    a.FreeExtra();
    // Leaves one element, the former last one, which must arrive intact at index 0 after the
    // buffer was trimmed.
    a.RemoveAt(0, 70);
    EXPECT_EQ(a[0], "first");
}

TEST(CArray, NamedArrayClasses) {
    CStringArray names;
    names.SetSize(2);
    names.SetAt(0, "mm");
    names.SetAt(1, CString("in"));
    names.Add("ft");
    EXPECT_EQ(names.GetAt(2), "ft");
    EXPECT_TRUE(names[1] == "in");
    EXPECT_EQ(ThrownClass([&] { names.GetAt(3); }), "CInvalidArgException");
    names.RemoveAll();
    EXPECT_EQ(names.GetSize(), 0);

    CPtrArray pointers;
    int x = 0;
    pointers.Add(&x);
    pointers.SetSize(3);
    EXPECT_EQ(pointers[0], &x);
    EXPECT_EQ(pointers[2], nullptr);

    CByteArray bytes;
    CWordArray words;
    CDWordArray dwords;
    CUIntArray uints;
    CObArray objects;
    bytes.SetSize(2);
    words.SetSize(2);
    dwords.SetSize(2);
    uints.SetSize(2);
    objects.SetSize(2);
    bytes.Add(0xFF);
    words.Add(0xFFFF);
    dwords.Add(0xFFFFFFFFu);
    uints.Add(7u);
    EXPECT_EQ(Values(bytes), (std::vector<int>{0, 0, 0xFF}));
    EXPECT_EQ(Values(words), (std::vector<int>{0, 0, 0xFFFF}));
    // Compared directly because Values would cast it to int.
    EXPECT_EQ(dwords[2], 0xFFFFFFFFu);
    EXPECT_EQ(uints[2], 7u);
    EXPECT_EQ(objects[1], nullptr);
}

} // namespace
