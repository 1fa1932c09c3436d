// The task panel: groups and items, layouts, behaviours, scrolling, the wheel, notifications to the
// owner, tool tips and themes painted apart.
#include "kit_fixture.h"

#include <gtest/gtest.h>

using namespace taskpanel_test;

TEST_F(KitFixture, GroupsAndItemsKeepWhatTheyAreGiven) {
    CXTPTaskPanelGroup* group = panel.AddGroup(100);
    group->SetCaption("Line");
    CXTPTaskPanelGroupItem* item = group->AddLinkItem(601, 601);
    item->SetCaption("Line");
    item->SetTooltip("Draws a line");
    item->AllowDrag(FALSE);
    item->AllowDrop(FALSE);
    EXPECT_EQ(panel.GetGroupCount(), 1);
    EXPECT_EQ(panel.FindGroup(100), group);
    EXPECT_EQ(group->GetItemCount(), 1);
    EXPECT_EQ(group->FindItem(601), item);
    EXPECT_EQ(item->GetItemGroup(), group);
    EXPECT_EQ(item->GetIconIndex(), 601);
    EXPECT_STREQ(item->GetTooltip(), "Draws a line");
    EXPECT_FALSE(item->IsAllowDrag());
    EXPECT_FALSE(item->IsAllowDrop());
    panel.RemoveAllGroups();
    EXPECT_EQ(panel.GetGroupCount(), 0);
}
