// The property-selection tree over test groups of the property-mark service: what Fill shows for a
// line and a text, what SaveAndClear writes, the clicks of a user on its check boxes, Refresh and
// Check All / Uncheck All.
#include "treefixture.h"

#include <string>
#include <vector>

namespace {

using namespace propertytreetest;

constexpr const char* kLineTree = "Pen[ ]#11{Color[x]#1 Style[ ]#2 Width[x]#3} Layer[x]#13{Layer[x]#5} "
                                  "Own[ ]#15{PenScale[x]#4}";

TEST_F(PropertyTreeTest, FillShowsTheOfferedPropertiesUnderTheirGroups) {
    struct Case {
        const char* name;
        bool text;
        bool withMap;
        Marks before;
        const char* tree;
        Marks after;
    };
    const Case cases[] = {
        // Brush is not offered by a line: no group item; a checked group checks its property.
        {"line", false, false, {}, kLineTree, {}},
        // The map limits what shows and takes each shown check; entries not shown stay.
        {"line, map", false, true, {{1, 0}, {5, 0}, {99, 1}}, "Pen[ ]#11{Color[x]#1} Layer[x]#13{Layer[x]#5}",
         {{1, 1}, {5, 1}, {99, 1}}},
        {"text", true, true, {{2, 1}, {15, 1}, {58, 0}},
         "Pen[ ]#11{Style[ ]#2} Text[ ]#14{Height[ ]#15 Style[x]#58}", {{2, 0}, {15, 0}, {58, 1}}},
        {"empty map", false, true, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(map_, c.before);
        tree_.Fill(c.text ? text_ : line_, c.withMap ? &map_ : nullptr, 1);
        EXPECT_EQ(Describe(), c.tree);
        EXPECT_EQ(tree_.m_live, 1);
        EXPECT_EQ(tree_.m_marks, c.withMap ? &map_ : nullptr);
        if (c.withMap) {
            EXPECT_EQ(Contents(map_), c.after);
        }
        tree_.SaveAndClear(0);
    }
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    // Without the service, or its interface, the tree stays empty.
    HostSetPropertyMarkInterfaces(app_, false, true);
    tree_.Fill(line_, nullptr, 0);
    EXPECT_EQ(tree_.GetCount(), 0u);
    HostSetPropertyMarkService(app_, false);
    tree_.Fill(line_, nullptr, 0);
    EXPECT_EQ(tree_.GetCount(), 0u);
}

TEST_F(PropertyTreeTest, SaveAndClearWritesEveryShownGroupAndItemThenEmpties) {
    Load(map_, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    tree_.Fill(line_, &map_, 0);
    tree_.SetCheck(Find("Pen", "Width"), FALSE);
    const gx::Invalidation before = gx::Invalidations(tree_.m_hWnd);
    tree_.SaveAndClear(1);
    // Every group and item shown, changed or not, in tree order; Brush and Text are not shown.
    EXPECT_EQ(HostTakePropertyMarkWrites(app_),
              (std::vector<std::string>{"SetGroupFlags(0, 0)", "SetItemFlags(0, 0, 1)", "SetItemFlags(0, 1, 0)",
                                        "SetItemFlags(0, 2, 0)", "SetGroupFlags(2, 1)", "SetItemFlags(2, 0, 1)",
                                        "SetGroupFlags(4, 0)", "SetItemFlags(4, 0, 1)"}));
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
    EXPECT_EQ(tree_.GetCount(), 0u);
    EXPECT_EQ(tree_.m_marks, nullptr);
    // Hidden around the deletion, then shown again and invalidated with erasing.
    EXPECT_NE(tree_.GetStyle() & WS_VISIBLE, 0u);
    const gx::Invalidation after = gx::Invalidations(tree_.m_hWnd);
    EXPECT_EQ(after.count, before.count + 1);
    EXPECT_TRUE(after.erase);
    // Written to the service: the next fill shows it. Without writing nothing reaches it.
    tree_.Fill(line_, nullptr, 0);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[x]#1 Style[ ]#2 Width[ ]#3} Layer[x]#13{Layer[x]#5} Own[ ]#15{PenScale[x]#4}");
    tree_.SetCheck(Find("Pen"), TRUE);
    tree_.SaveAndClear(0);
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    EXPECT_EQ(tree_.GetCount(), 0u);
    // Without the service only the items go.
    tree_.Fill(line_, &map_, 0);
    HostSetPropertyMarkService(app_, false);
    tree_.SaveAndClear(1);
    EXPECT_EQ(tree_.GetCount(), 0u);
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
}

TEST_F(PropertyTreeTest, ClicksOnCheckBoxesKeepTheLiveMapWithTheTree) {
    Load(map_, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    tree_.Fill(line_, &map_, 1);
    gx::PumpMessages();
    struct Step {
        const char* group;
        const char* property;
        bool onBox;
        const char* pen; // the Pen group afterwards
        Marks marks;
    };
    const Step steps[] = {
        // A group passes its new state to its properties and their map entries.
        {"Pen", nullptr, true, "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3}", {{1, 1}, {2, 1}, {3, 1}}},
        // Unchecking a property of a checked group: checked again, and the map keeps what is shown.
        {"Pen", "Style", true, "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3}", {{1, 1}, {2, 1}, {3, 1}}},
        {"Pen", nullptr, true, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[ ]#3}", {{1, 0}, {2, 0}, {3, 0}}},
        {"Pen", "Width", true, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[x]#3}", {{1, 0}, {2, 0}, {3, 1}}},
        // A click on a label changes no box.
        {"Pen", "Color", false, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[x]#3}", {{1, 0}, {2, 0}, {3, 1}}},
        // Under the checked Layer group its property stays checked.
        {"Layer", "Layer", true, "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[x]#3}", {{1, 0}, {2, 0}, {3, 1}, {5, 1}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.group) + "/" + (s.property ? s.property : "") + (s.onBox ? " box" : " label"));
        Click(Find(s.group, s.property), s.onBox);
        EXPECT_EQ(Describe().substr(0, Describe().find(" Layer")), s.pen);
        Marks marks = Contents(map_);
        for (const auto& [id, mark] : s.marks)
            EXPECT_EQ(marks[id], mark) << id;
    }
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty()); // the service hears nothing until saved
    // A tree that is not live leaves the map alone, filling and clicking.
    tree_.SaveAndClear(0);
    Load(map_, {{1, 1}, {2, 1}, {3, 1}});
    tree_.Fill(line_, &map_, 0);
    Click(Find("Pen"));
    EXPECT_EQ(Describe(), "Pen[x]#11{Color[x]#1 Style[x]#2 Width[x]#3}");
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 1}, {3, 1}}));
}

TEST_F(PropertyTreeTest, RefreshFollowsTheServiceAndCheckAllNeedsTheSecondInterface) {
    Load(map_, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    tree_.Fill(line_, &map_, 1);
    // The first paint reloads the boxes from the service once.
    std::vector<HostPropertyMarkGroup> groups = TestGroups();
    groups[0].items[1].flags = 1; // Pen/Style
    groups[2].flags = 0;          // Layer
    HostSetPropertyMarkGroups(app_, groups);
    ASSERT_EQ(tree_.m_refreshPending, 1);
    tree_.UpdateWindow();
    EXPECT_EQ(tree_.m_refreshPending, 0);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[x]#1 Style[x]#2 Width[x]#3} Layer[ ]#13{Layer[ ]#5} Own[ ]#15{PenScale[x]#4}");
    EXPECT_EQ(Contents(map_), (Marks{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 0}}));
    // A checked group shows its properties checked after a refresh too, and the map follows.
    groups[2].flags = 1;
    HostSetPropertyMarkGroups(app_, groups);
    tree_.Refresh();
    EXPECT_EQ(Describe().substr(Describe().find("Layer")), "Layer[x]#13{Layer[x]#5} Own[ ]#15{PenScale[x]#4}");
    EXPECT_EQ(Contents(map_)[5], 1);
    // Check All and Uncheck All set every box and write nothing; without the second interface they
    // change nothing.
    tree_.SetAllChecks(0);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[ ]#3} Layer[ ]#13{Layer[ ]#5} Own[ ]#15{PenScale[ ]#4}");
    HostSetPropertyMarkInterfaces(app_, true, false);
    tree_.SetAllChecks(1);
    EXPECT_EQ(Describe(), "Pen[ ]#11{Color[ ]#1 Style[ ]#2 Width[ ]#3} Layer[ ]#13{Layer[ ]#5} Own[ ]#15{PenScale[ ]#4}");
    EXPECT_TRUE(HostTakePropertyMarkWrites(app_).empty());
    // Without the service Refresh changes nothing.
    HostSetPropertyMarkService(app_, false);
    tree_.Refresh();
    EXPECT_EQ(tree_.GetCheck(Find("Pen", "Color")), FALSE);
}

} // namespace
