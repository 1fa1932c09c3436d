// The chart tree: walks, pre-order, removing children, and trees too deep or wide for recursion.
#include "chartnode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hierarchy_chart;

namespace {

ChartEntry Numbered(int32_t number) {
    ChartEntry e;
    e.number = number;
    e.text1 = std::to_string(number);
    return e;
}

// root: 1 (3 (5)), 2 (4)
struct SmallTree {
    ChartNode root;
    // AddChild returns the new node, which lets 5 go under 3 in one expression. The root keeps its
    // default number 0. Node 2 is added before 3 and 5, so pre-order and the order of adding
    // differ and cannot be confused.
    SmallTree() {
        ChartNode* a = root.AddChild(Numbered(1));
        ChartNode* b = root.AddChild(Numbered(2));
        a->AddChild(Numbered(3))->AddChild(Numbered(5));
        b->AddChild(Numbered(4));
    }
};

std::vector<int32_t> Visited(ChartNode& from, int stopAt, bool tree, bool& completed) {
    struct Context {
        std::vector<int32_t> seen;
        int stopAt;
    } c{{}, stopAt};
    // The visitor has no captures, so its state travels through the void pointer. It records the
    // node before it answers, so the node that stops a walk is still in the list; -1 matches no
    // number and lets the walk finish.
    auto visit = [](ChartNode* n, void* p) {
        auto* c = static_cast<Context*>(p);
        c->seen.push_back(n->Entry().number);
        return n->Entry().number != c->stopAt;
    };
    completed = tree ? from.WalkTree(visit, &c) : from.WalkChildren(visit, &c);
    return c.seen;
}

} // namespace

TEST(ChartTree, WalksInPreorderAndStopWhenTheVisitorSays) {
    SmallTree t;
    bool completed = false;
    EXPECT_EQ(Visited(t.root, -1, true, completed), (std::vector<int32_t>{0, 1, 3, 5, 2, 4}));
    EXPECT_TRUE(completed);
    EXPECT_EQ(Visited(t.root, 5, true, completed), (std::vector<int32_t>{0, 1, 3, 5}));
    EXPECT_FALSE(completed);
    EXPECT_EQ(Visited(t.root, -1, false, completed), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(completed);
    EXPECT_EQ(Visited(t.root, 1, false, completed), (std::vector<int32_t>{1}));
    EXPECT_FALSE(completed);
    // A subtree's walk stays inside it.
    EXPECT_EQ(Visited(*t.root.FirstChild(), -1, true, completed), (std::vector<int32_t>{1, 3, 5}));

    std::vector<int32_t> order;
    for (ChartNode* n = &t.root; n; n = n->NextInPreorder())
        order.push_back(n->Entry().number);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 3, 5, 2, 4}));
}

TEST(ChartTree, RemoveChildrenLeavesTheNodeChildlessAndAddingGoesOn) {
    SmallTree t;
    ChartNode* first = t.root.FirstChild();
    first->RemoveChildren();
    EXPECT_EQ(first->FirstChild(), nullptr);
    // Adding after a removal shows that the node kept no link to the children that are gone: 7
    // must become its first child, in the place of 3.
    first->AddChild(Numbered(7));
    bool completed = false;
    EXPECT_EQ(Visited(t.root, -1, true, completed), (std::vector<int32_t>{0, 1, 7, 2, 4}));
    t.root.RemoveChildren();
    EXPECT_EQ(t.root.FirstChild(), nullptr);
    t.root.AddChild(Numbered(9));
    EXPECT_EQ(Visited(t.root, -1, true, completed), (std::vector<int32_t>{0, 9}));
}

TEST(ChartTree, CopiesOfEntriesAreIndependentAndKeepAbsentTexts) {
    ChartEntry e = Numbered(3);
    e.text2 = "";
    ChartNode root;
    ChartNode* n = root.AddChild(e);
    e.text1 = "changed";
    EXPECT_EQ(*n->Entry().text1, "3");
    // An empty text is present and an absent one is not; the copy has to keep the two apart.
    EXPECT_TRUE(n->Entry().text2.has_value());
    EXPECT_FALSE(n->Entry().text3.has_value());
    EXPECT_EQ(n->Parent(), &root);
}

TEST(ChartTree, AMillionDeepOrWideWalkAndFreeWithoutRecursion) {
    for (bool deep : {true, false}) {
        auto root = std::make_unique<ChartNode>();
        ChartNode* at = root.get();
        for (int32_t i = 1; i <= 1'000'000; ++i) {
            ChartNode* n = at->AddChild(Numbered(i));
            // Deep hangs each new node under the last one; wide leaves all of them under the root.
            if (deep) at = n;
        }
        long count = 0;
        // The visitor counts and its answer stays true, so the walk covers the root as well:
        // 1,000,001 nodes.
        root->WalkTree([](ChartNode*, void* c) { return ++*static_cast<long*>(c) > 0; }, &count);
        EXPECT_EQ(count, 1'000'001) << deep;
        EXPECT_TRUE(SameTree(*root, *root));
        // Frees the tree inside the loop, so a destructor that recursed would run out of stack
        // here, in the test that is about it.
        root.reset();
    }
}
