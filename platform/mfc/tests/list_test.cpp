// CList and the list classes: order of insertion and removal, positions, search.
#include "afx_test_util.h"

#include <afxtempl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the elements from head to tail. GetNext returns the element at pos and moves pos on,
// leaving it null after the tail; an empty list starts with null and gives an empty vector.
template <class L>
std::vector<int> Forward(const L& list) {
    std::vector<int> v;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        v.push_back(static_cast<int>(list.GetNext(pos)));
    return v;
}

// The same walk over the backward links. Comparing both directions exposes an insertion that
// joined a node on one side only.
template <class L>
std::vector<int> Backward(const L& list) {
    std::vector<int> v;
    for (POSITION pos = list.GetTailPosition(); pos;)
        v.push_back(static_cast<int>(list.GetPrev(pos)));
    return v;
}

TEST(CList, HeadAndTailOperationsKeepOrder) {
    CList<WORD, WORD> list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(2);
    list.AddTail(3);
    list.AddHead(1);
    // The position stays valid while nodes are added around it and the ends are removed, so it can
    // still name this node for RemoveAt below.
    POSITION four = list.AddTail(4);
    list.InsertBefore(four, 35);
    list.InsertAfter(four, 45);
    list.InsertBefore(list.GetHeadPosition(), 0);
    list.InsertAfter(list.GetTailPosition(), 5);
    EXPECT_EQ(Forward(list), (std::vector<int>{0, 1, 2, 3, 35, 4, 45, 5}));
    EXPECT_EQ(Backward(list), (std::vector<int>{5, 45, 4, 35, 3, 2, 1, 0}));
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.GetHead(), 0);
    EXPECT_EQ(list.GetTail(), 5);

    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 5);
    list.RemoveAt(four);
    // By now the list is 1, 2, 3, 35, 45, so index 3 is the 35 and becomes 30.
    list.SetAt(list.FindIndex(3), 30);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 30, 45}));
    EXPECT_EQ(list.GetAt(list.FindIndex(4)), 45);
    // Five elements remain, so index 5 is one past the end; it yields null and does not throw.
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    // Null positions insert at the ends.
    list.InsertBefore(nullptr, 100);
    list.InsertAfter(nullptr, 200);
    EXPECT_EQ(Forward(list), (std::vector<int>{100, 1, 2, 3, 30, 45, 200}));
}

TEST(CList, FindComparesElements) {
    CList<int, int> list;
    for (int v : {5, 7, 5, 9})
        list.AddTail(v);
    POSITION first = list.Find(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, list.GetHeadPosition());
    // The search begins after the given position, otherwise it would find the same 5 again.
    POSITION second = list.Find(5, first);
    EXPECT_EQ(second, list.FindIndex(2));
    EXPECT_EQ(list.Find(5, second), nullptr);
    EXPECT_EQ(list.Find(8), nullptr);

    // String lists compare by content.
    CStringList names;
    names.AddTail("alpha");
    names.AddTail(CString("beta"));
    // A separate array has its own address, so a match proves that characters are compared and not
    // pointers.
    char buffer[] = "beta";
    EXPECT_EQ(names.Find(buffer), names.GetTailPosition());
    CList<LPCSTR, LPCSTR> raw;
    raw.AddTail("gamma");
    EXPECT_NE(raw.Find(CString("gamma").GetString()), nullptr);
}

TEST(CList, EmptyListsAndNullPositionsThrow) {
    CList<int, int> list;
    const char* invalid = "CInvalidArgException";
    EXPECT_EQ(ThrownClass([&] { list.GetHead(); }), invalid);
    EXPECT_EQ(ThrownClass([&] { list.GetTail(); }), invalid);
    EXPECT_EQ(ThrownClass([&] { list.RemoveHead(); }), invalid);
    EXPECT_EQ(ThrownClass([&] { list.RemoveTail(); }), invalid);
    EXPECT_EQ(ThrownClass([&] { list.GetAt(nullptr); }), invalid);
    EXPECT_EQ(ThrownClass([&] { list.RemoveAt(nullptr); }), invalid);
    // GetNext advances its argument through a reference, so the null position has to be a named
    // variable.
    POSITION none = nullptr;
    EXPECT_EQ(ThrownClass([&] { list.GetNext(none); }), invalid);
    EXPECT_EQ(ThrownClass([] { CList<int, int> bad(0); }), invalid);
}

TEST(CList, AddingWholeListsIncludingItself) {
    CList<int, int> a, b;
    a.AddTail(1);
    a.AddTail(2);
    b.AddTail(8);
    b.AddTail(9);
    a.AddHead(&b);
    a.AddTail(&b);
    EXPECT_EQ(Forward(a), (std::vector<int>{8, 9, 1, 2, 8, 9}));
    // The source is also growing here. The copy has to stop at the original tail, or it would go
    // on to follow the nodes it has just added.
    b.AddTail(&b);
    EXPECT_EQ(Forward(b), (std::vector<int>{8, 9, 8, 9}));
    b.AddHead(&b);
    EXPECT_EQ(Forward(b), (std::vector<int>{8, 9, 8, 9, 8, 9, 8, 9}));
}

TEST(CList, NodesAreReusedAcrossBlocks) {
    // Blocks of 3 nodes; many adds and removes, strings to let the leak checker see every node.
    CList<CString, const CString&> list(3);
    // A round adds 10 and removes 4, so 18 remain after three. The 12 removals take the ten
    // strings of the first round and items 0 and 1 of the second, which leaves "item 2" at the
    // head.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) {
            CString s;
            s.Format("item %d with a text longer than the small-string buffer", i);
            list.AddTail(s);
        }
        for (int i = 0; i < 4; ++i)
            list.RemoveHead();
    }
    EXPECT_EQ(list.GetCount(), 18);
    EXPECT_EQ(list.GetHead().Left(6), "item 2");
    while (!list.IsEmpty())
        list.RemoveTail();
    // An emptied list must accept nodes again.
    list.AddHead("again");
    EXPECT_EQ(list.GetHead(), "again");

    CPtrList pointers;
    CObList objects;
    int x = 0;
    pointers.AddTail(&x);
    // A null pointer is an ordinary element and counts towards the size.
    objects.AddTail(static_cast<CObject*>(nullptr));
    EXPECT_EQ(pointers.Find(&x), pointers.GetHeadPosition());
    EXPECT_EQ(objects.GetCount(), 1);
}

} // namespace
