// The task panel: groups and items, layouts, behaviours, scrolling, the wheel, notifications to the
// owner, selection, tool tips and themes painted apart.
#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace taskpanel_test;

namespace taskpanel_cases {

// Groups 100.. of `items` link items each, commands 601.. with their pictures, all open.
void Fill(CXTPTaskPanel& panel, int groups, int items, bool open = true) {
    for (int g = 0; g < groups; ++g) {
        // Group ids differ but item ids start again at 601 in each group, so an item id alone does
        // not tell the group. Calling Fill twice without clearing the panel would repeat the group
        // ids as well.
        CXTPTaskPanelGroup* group = panel.AddGroup(100 + g);
        group->SetCaption(("Group " + std::to_string(g)).c_str());
        for (int i = 0; i < items; ++i) {
            // The first number is the command and the second the picture. The fixture supplies
            // pictures 601 to 606 only.
            CXTPTaskPanelGroupItem* item = group->AddLinkItem(601 + i, 601 + i);
            item->SetCaption(("Item " + std::to_string(i)).c_str());
            // Holds the group and item numbers, such as "Tip 0.2", so a tip can be traced to one
            // item.
            item->SetTooltip(("Tip " + std::to_string(g) + "." + std::to_string(i)).c_str());
        }
        group->SetExpanded(open);
    }
}

// Margins as the palette sets them (top `top`, 3 between), no item margins, the group's inner left
// margin `indent`, 16 x 15 pictures in `layout`.
void Tight(CXTPTaskPanel& panel, int top, int indent, int layout) {
    // The order is left, top, right, bottom and the gap between. In a panel 200 wide this leaves 2
    // to 198 for captions.
    panel.SetMargins(2, top, 2, 2, 3);
    panel.GetPaintManager()->m_rcGroupInnerMargins = RECT{indent, 0, 0, 0};
    panel.GetPaintManager()->m_rcItemOuterMargins = RECT{0, 0, 0, 0};
    panel.SetIconSize(CSize(16, 15));
    panel.SetItemLayout(layout);
}

} // namespace taskpanel_cases

using taskpanel_cases::Fill;
using taskpanel_cases::Tight;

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
    EXPECT_EQ(panel.GetAt(0), group);
    EXPECT_EQ(group->GetItemCount(), 1);
    // Found by command id, while GetAt takes a position.
    EXPECT_EQ(group->FindItem(601), item);
    EXPECT_EQ(item->GetItemGroup(), group);
    EXPECT_EQ(item->GetIconIndex(), 601);
    EXPECT_STREQ(item->GetTooltip(), "Draws a line");
    EXPECT_FALSE(item->IsAllowDrag());
    EXPECT_FALSE(item->IsAllowDrop());
    // A new group is closed until SetExpanded opens it, which is why Fill sets the state itself.
    EXPECT_FALSE(group->IsExpanded());
    group->RemoveAllItems();
    EXPECT_EQ(group->GetItemCount(), 0);
    panel.RemoveAllGroups();
    EXPECT_EQ(panel.GetGroupCount(), 0);
    // Removing the groups must also clear the active one, or the panel would keep a pointer to a
    // deleted group.
    EXPECT_EQ(panel.GetActiveGroup(), nullptr);
}

TEST_F(KitFixture, MarginsPlaceCaptionsAndItems) {
    Tight(panel, 3, 10, TPL_IMAGESWITHTEXT);
    Fill(panel, 2, 2);
    const int caption = panel.GetPaintManager()->m_nCaptionHeight;
    // Rectangles are in client coordinates of the panel, with the scroll offset already taken off.
    // It is 0 here.
    const RECT c0 = panel.GetAt(0)->GetCaptionRect();
    EXPECT_EQ(c0.left, 2);
    EXPECT_EQ(c0.top, 3);
    EXPECT_EQ(c0.right, 198);
    const RECT i0 = panel.GetAt(0)->GetAt(0)->GetRect(), i1 = panel.GetAt(0)->GetAt(1)->GetRect();
    EXPECT_EQ(i0.left, 12); // margin and the group's inner left margin
    // The first item starts right at the caption's lower edge. The gap of 3 applies between items
    // and before the next caption, not here.
    EXPECT_EQ(i0.top, 3 + caption);
    EXPECT_EQ(i1.top, i0.bottom + 3); // one item a row, 3 between them
    // The indent moves the left edge only, so items end where the captions do.
    EXPECT_EQ(i0.right, 198);
    // The next group's caption 3 below the first group's last item.
    EXPECT_EQ(panel.GetAt(1)->GetCaptionRect().top, i1.bottom + 3);
}

TEST_F(KitFixture, ImagesOnlyPutsAsManyInARowAsFit) {
    Tight(panel, 2, 0, TPL_IMAGES);
    Fill(panel, 1, 20);
    // The room is the width of 200 less 2 on each side. 196 / 20 is 9 with 16 left over, so
    // indices 0 to 8 fill the first row.
    CXTPTaskPanelGroup* group = panel.GetAt(0);
    // 196 pixels of room, 20 a picture.
    EXPECT_EQ(group->GetItemsInRow(), 9);
    // Pictures in a row touch with no gap. Index 9 is the first that does not fit and starts the
    // second row, 3 lower.
    EXPECT_EQ(group->GetAt(1)->GetRect().left, group->GetAt(0)->GetRect().right);
    EXPECT_EQ(group->GetAt(9)->GetRect().top, group->GetAt(0)->GetRect().bottom + 3);
    // The rows are worked out again at once, without pumping messages.
    panel.SetItemLayout(TPL_IMAGESWITHTEXT);
    EXPECT_EQ(group->GetItemsInRow(), 1);
}

TEST_F(KitFixture, ClicksGoToTheOwner) {
    Fill(panel, 1, 3);
    CXTPTaskPanelGroup* group = panel.GetAt(0);
    group->GetAt(2)->SetEnabled(FALSE);
    Click(Centre(group->GetAt(1)->GetRect()));
    Click(Centre(group->GetAt(2)->GetRect())); // disabled: nothing
    Click(Centre(group->GetAt(0)->GetRect()), gx::MouseButton::Right);
    // Three clicks but two notes, as the disabled item sends none. Asserted because the notes are
    // indexed below.
    ASSERT_EQ(owner.notes.size(), 2u);
    EXPECT_EQ(owner.notes[0].wParam, static_cast<WPARAM>(TPN_ITEMCLICK));
    // Item 1 carries 601 + 1.
    EXPECT_EQ(owner.notes[0].itemId, 602u);
    EXPECT_EQ(owner.notes[1].wParam, static_cast<WPARAM>(TPN_ITEMRCLICK));
    EXPECT_EQ(owner.notes[1].itemId, 601u);
    // Down on one item and up on another is no click.
    owner.notes.clear();
    // Written out instead of using Click, which presses and releases at one point.
    gx::MouseDown(gx::MouseButton::Left, Centre(group->GetAt(0)->GetRect()));
    gx::MouseUp(gx::MouseButton::Left, Centre(group->GetAt(1)->GetRect()));
    gx::PumpMessages();
    EXPECT_TRUE(owner.notes.empty());
    // The press took the keyboard focus even though no click came of it.
    EXPECT_EQ(::GetFocus(), panel.GetSafeHwnd());
}

TEST_F(KitFixture, CaptionClicksAskTheOwnerAndToggle) {
    Fill(panel, 2, 2, false);
    // Index 1, so that the click has to find the right caption and not just the first.
    CXTPTaskPanelGroup* group = panel.GetAt(1);
    Click(Centre(group->GetCaptionRect()));
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].wParam, static_cast<WPARAM>(TPN_GROUPEXPANDING));
    // The note holds the state the group is about to take, TRUE for opening. The second click,
    // which closes it, records FALSE.
    EXPECT_TRUE(owner.notes[0].expanding);
    EXPECT_TRUE(group->IsExpanded());
    Click(Centre(group->GetCaptionRect()));
    EXPECT_FALSE(owner.notes[1].expanding);
    EXPECT_FALSE(group->IsExpanded());
    // A nonzero answer keeps the group as it is.
    owner.expandingAnswer = 1;
    Click(Centre(group->GetCaptionRect()));
    EXPECT_FALSE(group->IsExpanded());
    // Opening from code sends nothing.
    owner.notes.clear();
    // SetExpanded changes the state directly. Only a click on the caption asks the owner first.
    panel.GetAt(0)->SetExpanded(TRUE);
    EXPECT_TRUE(owner.notes.empty());
    // An owner that rebuilds the panel while it is asked leaves the new groups alone.
    owner.expandingAnswer = 0;
    owner.onExpanding = [this] {
        panel.RemoveAllGroups();
        Fill(panel, 1, 1, false);
    };
    Click(Centre(group->GetCaptionRect()));
    ASSERT_EQ(panel.GetGroupCount(), 1);
    EXPECT_FALSE(panel.GetAt(0)->IsExpanded());
}

TEST_F(KitFixture, TheScrollBarShowsWhenGroupsDoNotFit) {
    Fill(panel, 2, 2);
    EXPECT_FALSE(panel.IsScrollBarVisible());
    EXPECT_FALSE(panel.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(panel.GetScrollLimit(), 0);
    // Fill adds to what is there, so the old groups are removed to have exactly six.
    panel.RemoveAllGroups();
    Fill(panel, 6, 4);
    ASSERT_TRUE(panel.IsScrollBarVisible());
    EXPECT_TRUE(panel.GetStyle() & WS_VSCROLL);
    // 300 is the height the fixture gives the panel, so the limit is whatever part of the content
    // does not fit.
    EXPECT_EQ(panel.GetScrollLimit(), panel.GetTotalHeight() - 300);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(panel.GetSafeHwnd(), SB_VERT, &si);
    // Windows lets the thumb reach nMax - nPage + 1. With nMax at the total less 1 and a page of
    // 300 that is the total less 300, the same as the scroll limit.
    EXPECT_EQ(si.nMax, panel.GetTotalHeight() - 1);
    EXPECT_EQ(si.nPage, 300u);
    // Items clear the bar.
    EXPECT_LE(panel.GetAt(0)->GetAt(0)->GetRect().right, 200 - 16);
    // Closing the groups takes the bar away again.
    for (int g = 0; g < panel.GetGroupCount(); ++g)
        panel.GetAt(g)->SetExpanded(FALSE);
    // The bar depends on the current layout: closed groups need only their captions, which fit.
    EXPECT_FALSE(panel.IsScrollBarVisible());
}

TEST_F(KitFixture, ScrollRequestsMoveTheOffsetWithinTheLimit) {
    Fill(panel, 6, 4);
    const int limit = panel.GetScrollLimit();
    // Keeps the table honest. Its largest step lands on 320, and with a lower limit the clamp
    // would change the expected numbers.
    ASSERT_GT(limit, 400);
    const RECT before = panel.GetAt(0)->GetCaptionRect();
    struct Case {
        int code;
        int position;
        int expected;
    };
    // Each row starts from the offset the row before it left. A line is 20 and a page is the
    // height of 300: from 20, a page down gives 320, a page up returns to 20, and another page up
    // stops at 0. The position counts for the thumb codes only, and the end of a scroll leaves 77
    // alone.
    const Case cases[] = {
        {SB_LINEDOWN, 0, 20},   {SB_LINEDOWN, 0, 40},         {SB_LINEUP, 0, 20},    {SB_PAGEDOWN, 0, 320},
        {SB_PAGEUP, 0, 20},     {SB_PAGEUP, 0, 0},            {SB_LINEUP, 0, 0},     {SB_THUMBTRACK, 77, 77},
        {SB_ENDSCROLL, 0, 77},  {SB_THUMBPOSITION, 99, 99},   {SB_BOTTOM, 0, limit}, {SB_LINEDOWN, 0, limit},
        {SB_TOP, 0, 0},
    };
    for (const Case& c : cases) {
        gx::ScrollBarInput(panel.GetSafeHwnd(), SB_VERT, c.code, c.position);
        gx::PumpMessages();
        EXPECT_EQ(panel.GetScrollOffset(), c.expected) << "code " << c.code;
    }
    panel.SetScrollOffset(50);
    // Scrolling shifts the rectangles themselves, so they can still be used as mouse targets. The
    // table ended at the top, so before was taken at the same offset of 0.
    EXPECT_EQ(panel.GetAt(0)->GetCaptionRect().top, before.top - 50);
    // The window's own scroll bar must follow an offset set from code.
    EXPECT_EQ(panel.GetScrollPos(SB_VERT), 50);
    // Values outside the range are brought to its nearest end, here 0 and below the limit.
    panel.SetScrollOffset(-5);
    EXPECT_EQ(panel.GetScrollOffset(), 0);
    panel.SetScrollOffset(limit + 100);
    EXPECT_EQ(panel.GetScrollOffset(), limit);
}

TEST_F(KitFixture, TheWheelScrollsTwentyANotchAndIsAlwaysHandled) {
    Fill(panel, 6, 4);
    panel.SetFocus();
    const POINT at = Screen(POINT{50, 50});
    // A negative turn is towards the user and moves the content on by 20, a single line.
    gx::MouseWheel(at, -WHEEL_DELTA);
    gx::PumpMessages();
    EXPECT_EQ(panel.GetScrollOffset(), 20);
    gx::MouseWheel(at, 0); // no turn counts as towards the user
    gx::PumpMessages();
    EXPECT_EQ(panel.GetScrollOffset(), 40);
    // Three notches back from 40 go to 20, then 0, and the third stays at 0.
    gx::MouseWheel(at, WHEEL_DELTA);
    gx::MouseWheel(at, WHEEL_DELTA);
    gx::MouseWheel(at, WHEEL_DELTA);
    gx::PumpMessages();
    EXPECT_EQ(panel.GetScrollOffset(), 0);
    // Handled, and the panel repainted without erasing.
    const int before = gx::Invalidations(panel.GetSafeHwnd()).count;
    // Sent directly, because only SendMessage hands back the result. The delta sits in the high
    // word, and the cast to WORD keeps the bits of the negative value.
    EXPECT_EQ(panel.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0), TRUE);
    EXPECT_GT(gx::Invalidations(panel.GetSafeHwnd()).count, before);
    // The background is not erased first, so a scroll does not flicker.
    EXPECT_FALSE(gx::Invalidations(panel.GetSafeHwnd()).erase);
}

TEST_F(KitFixture, OtherBehavioursScrollTheActiveGroupByRows) {
    panel.SetMargins(2, 2, 2, 2, 3);
    panel.SetItemLayout(TPL_IMAGES);
    panel.SetIconSize(CSize(16, 15));
    panel.SetBehaviour(TPB_TOOLBOX);
    // Empty and closed groups, so that only the one filled below has a body to scroll.
    Fill(panel, 3, 0, false);
    CXTPTaskPanelGroup* active = panel.GetAt(1);
    // The ids go round 601 to 606 because only those have pictures. 200 items are far more than
    // the body can show.
    for (int i = 0; i < 200; ++i)
        active->AddLinkItem(601 + i % 6, 601 + i % 6);
    active->SetExpanded(TRUE);
    EXPECT_EQ(panel.GetActiveGroup(), active);
    EXPECT_FALSE(panel.IsScrollBarVisible());
    // Read from the panel, so the checks below hold whatever number fits in a row.
    const int row = active->GetItemsInRow();
    ASSERT_GT(row, 1);
    // TRUE asks about scrolling back and FALSE about scrolling on. At the first item only the
    // second is possible.
    EXPECT_FALSE(active->IsScrollButtonEnabled(TRUE));
    EXPECT_TRUE(active->IsScrollButtonEnabled(FALSE));
    // The captions after the active group sit below its body.
    EXPECT_GT(panel.GetAt(2)->GetCaptionRect().top, active->GetCaptionRect().bottom + 100);
    panel.SetFocus();
    gx::MouseWheel(Screen(POINT{50, 50}), -WHEEL_DELTA);
    gx::PumpMessages();
    // The offset counts items, not pixels, and always stands at the start of a row. With 9 in a
    // row a notch would give 27.
    EXPECT_EQ(active->GetOffsetItem(), 3 * row); // a row at a time, three times
    EXPECT_TRUE(active->IsScrollButtonEnabled(TRUE));
    gx::MouseWheel(Screen(POINT{50, 50}), WHEEL_DELTA);
    gx::PumpMessages();
    EXPECT_EQ(active->GetOffsetItem(), 0);
    // The scroll button at the bottom right of the body moves a row.
    const RECT body = active->GetBodyRect();
    EXPECT_EQ(body.top, active->GetCaptionRect().bottom + 3);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(panel.GetSafeHwnd());
    SavePicture(shot, "toolbox.png");
    DeleteObject(shot);
    // 4 pixels in from the corner lies on the lower button, which moves a single row, not three
    // like the wheel.
    Click(Screen(POINT{body.right - 4, body.bottom - 4}));
    EXPECT_EQ(active->GetOffsetItem(), row);
    // The body begins 3 below the caption, so 4 below it is just inside the body, on the upper
    // button.
    Click(Screen(POINT{body.right - 4, active->GetCaptionRect().bottom + 4}));
    EXPECT_EQ(active->GetOffsetItem(), 0);
    // In the list behaviour the body lies below every caption.
    panel.SetBehaviour(TPB_LIST);
    // All the captions are stacked first, 3 apart, so the body follows the last one even though
    // the active group is the middle one.
    EXPECT_EQ(active->GetBodyRect().top, panel.GetAt(2)->GetCaptionRect().bottom + 3);
    EXPECT_EQ(panel.GetAt(2)->GetCaptionRect().top, active->GetCaptionRect().bottom + 3);
    EXPECT_TRUE(active->IsScrollButtonEnabled(FALSE));
    // Opening another group through its caption closes the active one.
    Click(Centre(panel.GetAt(0)->GetCaptionRect()));
    // Outside the explorer behaviour one group is open at a time, so opening this one has to close
    // the other.
    EXPECT_TRUE(panel.GetAt(0)->IsExpanded());
    EXPECT_FALSE(active->IsExpanded());
    // A closed group keeps no old body rectangle that a later click could still hit.
    EXPECT_EQ(active->GetBodyRect().bottom, 0);
}

TEST_F(KitFixture, ALockedPanelLaysOutOnlyWhenUnlocked) {
    Fill(panel, 1, 1);
    // Kept as a copy of the rectangle, so it can still be used after the groups are removed.
    const RECT first = panel.GetAt(0)->GetAt(0)->GetRect();
    panel.SetLockRedraw(TRUE);
    EXPECT_TRUE(panel.IsLockRedraw());
    panel.RemoveAllGroups();
    Fill(panel, 3, 3);
    // A group added under the lock has an all-zero rectangle, so positions must not be read until
    // the lock is off.
    EXPECT_EQ(panel.GetAt(2)->GetCaptionRect().top, 0); // not laid out yet
    // Unlocking lays the panel out before it returns; no messages are pumped before the next
    // check.
    panel.SetLockRedraw(FALSE);
    EXPECT_GT(panel.GetAt(2)->GetCaptionRect().top, first.bottom);
}

TEST_F(KitFixture, SelectionIsSingleUnlessMultipleIsAllowed) {
    Fill(panel, 2, 2);
    CXTPTaskPanelGroupItem* a = panel.GetAt(0)->GetAt(0);
    // Taken from another group, since single selection covers the whole panel and not each group.
    CXTPTaskPanelGroupItem* b = panel.GetAt(1)->GetAt(1);
    a->SetItemSelected(TRUE);
    b->SetItemSelected(TRUE);
    EXPECT_FALSE(a->IsItemSelected());
    EXPECT_TRUE(b->IsItemSelected());
    panel.AllowMultiSelect(TRUE);
    // With multiple selection allowed, selecting an item adds to what is already selected and b
    // stays.
    a->SetItemSelected(TRUE);
    EXPECT_TRUE(a->IsItemSelected());
    EXPECT_TRUE(b->IsItemSelected());
    b->SetItemSelected(FALSE);
    EXPECT_FALSE(b->IsItemSelected());
}

TEST_F(KitFixture, FocusSelectsTheFirstItemOnlyWithSelectOnFocus) {
    Fill(panel, 1, 2);
    // Makes the first item unfit for selection, so the choice has to fall on the next enabled one.
    panel.GetAt(0)->GetAt(0)->SetEnabled(FALSE);
    panel.SetSelectItemOnFocus(FALSE);
    panel.SetFocus();
    EXPECT_FALSE(panel.GetAt(0)->GetAt(1)->IsItemSelected());
    // The focus has to leave first: Windows sends no focus message to a window that already has
    // it, and the new setting would never be tried.
    owner.SetFocus();
    panel.SetSelectItemOnFocus(TRUE);
    panel.SetFocus();
    EXPECT_FALSE(panel.GetAt(0)->GetAt(0)->IsItemSelected());
    EXPECT_TRUE(panel.GetAt(0)->GetAt(1)->IsItemSelected());
}

TEST_F(KitFixture, SettingsAreKept) {
    panel.SetHotTrackStyle(TPH_ITEM);
    panel.EnableAnimation(TRUE);
    panel.SetBehaviour(TPB_EXPLORER);
    panel.SetTheme(7);
    // Out-of-range numbers at either end are ignored and do not fall back to a default, so 7 is
    // still current below.
    panel.SetTheme(13); // no such theme
    panel.SetTheme(-1);
    EXPECT_EQ(panel.GetHotTrackStyle(), TPH_ITEM);
    EXPECT_TRUE(panel.IsAnimationEnabled());
    EXPECT_EQ(panel.GetBehaviour(), TPB_EXPLORER);
    EXPECT_EQ(panel.GetCurrentTheme(), 7);
    // A panel with no manager of its own uses the shared one.
    EXPECT_EQ(panel.GetImageManager(), XTPImageManager());
    CXTPImageManager own;
    panel.SetImageManager(&own);
    EXPECT_EQ(panel.GetImageManager(), &own);
    // Needed before the test ends: own is a local and goes away before TearDown destroys the
    // panel, which would be left with a pointer to it.
    panel.SetImageManager(nullptr);
}

TEST_F(KitFixture, ToolTipsShowTheHotItemsTip) {
    Fill(panel, 1, 3);
    // The tip control does not exist until the mouse first comes over an item.
    EXPECT_EQ(panel.GetToolTipContext()->GetToolTip(), nullptr);
    gx::ClearTooltipLog();
    const RECT r = panel.GetAt(0)->GetAt(2)->GetRect();
    gx::MouseMove(Centre(r));
    gx::PumpMessages();
    ASSERT_NE(panel.GetToolTipContext()->GetToolTip(), nullptr);
    EXPECT_EQ(panel.GetHotItem(), panel.GetAt(0)->GetAt(2));
    // Lets the tip's delay run out without real waiting. The pump before it has to deliver the
    // mouse move first, or no delay would be running.
    gx::AdvanceClock(1000);
    gx::PumpMessages();
    const auto log = gx::TooltipLog();
    ASSERT_FALSE(log.empty());
    // Group 0, item 2, in the form Fill gives its tips.
    EXPECT_EQ(log.back().text, "Tip 0.2");
    // A relayed message for any window reaches the control without harm.
    MSG msg{owner.GetSafeHwnd(), WM_LBUTTONDOWN, 0, 0, 0, {0, 0}};
    panel.GetToolTipContext()->RelayEvent(&msg);
}

TEST_F(KitFixture, EveryThemePaintsWithItsOwnColours) {
    panel.SetIconSize(CSize(16, 15));
    panel.SetItemLayout(TPL_IMAGESWITHTEXT);
    panel.SetHotTrackStyle(TPH_ITEM);
    Fill(panel, 3, 3);
    // Closed, disabled and selected states are mixed in so that they are painted under each theme.
    // The pixels read below come from a plain caption and a plain item.
    panel.GetAt(2)->SetExpanded(FALSE);
    panel.GetAt(0)->GetAt(1)->SetEnabled(FALSE);
    panel.GetAt(0)->GetAt(2)->SetItemSelected(TRUE);
    // Measured once and used for each theme, which counts on a theme changing colours but not the
    // layout.
    const RECT caption = panel.GetAt(0)->GetCaptionRect();
    const RECT item = panel.GetAt(1)->GetAt(0)->GetRect();
    std::set<std::pair<COLORREF, COLORREF>> seen;
    for (int theme = 0; theme < TPT_COUNT; ++theme) {
        panel.SetTheme(theme);
        gx::PumpMessages();
        HBITMAP shot = gx::WindowSnapshot(panel.GetSafeHwnd());
        ASSERT_NE(shot, nullptr);
        // 2 pixels in from the corner is past the border and before the title.
        const COLORREF cap = PixelAt(shot, caption.left + 2, caption.top + 2);
        // Close to the item's right end, clear of its picture and caption, so the group's
        // background shows.
        const COLORREF body = PixelAt(shot, item.right - 3, item.top + 2);
        const TASKPANEL_COLORS colours = CXTPTaskPanelPaintManager::ThemeColors(theme);
        EXPECT_EQ(cap, colours.captionBack) << "theme " << theme;
        EXPECT_EQ(body, colours.groupBack) << "theme " << theme;
        seen.insert({cap, body});
        SavePicture(shot, "theme" + std::to_string(theme) + ".png");
        DeleteObject(shot);
    }
    // A set drops repeated pairs, so two themes with the same caption and background colours would
    // make it smaller than the number of themes.
    EXPECT_EQ(seen.size(), static_cast<size_t>(TPT_COUNT));
}

TEST_F(KitFixture, HotTrackingShowsTheItemUnderTheMouse) {
    Tight(panel, 2, 0, TPL_IMAGES);
    Fill(panel, 1, 6);
    const RECT r = panel.GetAt(0)->GetAt(3)->GetRect();
    const TASKPANEL_COLORS colours = CXTPTaskPanelPaintManager::ThemeColors(panel.GetCurrentTheme());
    struct Case {
        int style;
        COLORREF corner; // just inside the item's top-left corner (the picture's frame for TPH_IMAGE)
    };
    // One pixel tells the styles apart: the whole item is filled for TPH_ITEM, nothing changes for
    // TPH_NONE, and TPH_IMAGE draws a frame that passes through this point.
    const Case cases[] = {{TPH_ITEM, colours.hotBack}, {TPH_NONE, colours.groupBack}, {TPH_IMAGE, colours.border}};
    for (const Case& c : cases) {
        panel.SetHotTrackStyle(c.style);
        gx::MouseMove(Centre(r));
        gx::PumpMessages();
        // The hot item is tracked in each style, TPH_NONE included. Only the painting differs.
        ASSERT_EQ(panel.GetHotItem(), panel.GetAt(0)->GetAt(3));
        HBITMAP shot = gx::WindowSnapshot(panel.GetSafeHwnd());
        EXPECT_EQ(PixelAt(shot, r.left + 1, r.top + 1), c.corner) << "style " << c.style;
        if (c.style == TPH_ITEM) SavePicture(shot, "images_only_hot.png");
        DeleteObject(shot);
        // The last pixel of the 200 by 300 panel, where there is no item. It clears the hot item,
        // so the next style starts from a fresh move.
        gx::MouseMove(Screen(POINT{199, 299}));
        gx::PumpMessages();
        EXPECT_EQ(panel.GetHotItem(), nullptr);
    }
}

// A title wider than its caption ends a gap before the expand sign, shortened with "..."; one that
// fits is drawn whole. Both at the palette's margins (none on the right) and the kit's, at the widths
// a narrow and a wide palette give.
TEST_F(KitFixture, TitlesEndBeforeTheirSign) {
    panel.SetIconSize(CSize(16, 15));
    panel.SetItemLayout(TPL_IMAGES);
    Fill(panel, 2, 2);
    // One title is too long at either width and the other short enough at both, so each picture
    // shows the cut and the uncut case.
    panel.GetAt(0)->SetCaption("Circle/Ellipse and every other curve");
    panel.GetAt(1)->SetCaption("Arc");
    const TASKPANEL_COLORS colours = CXTPTaskPanelPaintManager::ThemeColors(panel.GetCurrentTheme());
    for (const int right : {0, 6}) {
        panel.GetPaintManager()->m_rcCaptionMargins = RECT{10, 0, right, 0};
        for (const int width : {120, 200}) {
            SCOPED_TRACE("width " + std::to_string(width) + " right margin " + std::to_string(right));
            panel.MoveWindow(0, 0, width, 300);
            // Writing the margin field does not ask for a repaint by itself, so the panel is
            // invalidated before the picture is taken.
            panel.Invalidate();
            gx::PumpMessages();
            HBITMAP shot = gx::WindowSnapshot(panel.GetSafeHwnd());
            ASSERT_NE(shot, nullptr);
            for (int g = 0; g < 2; ++g) {
                const RECT cap = panel.GetAt(g)->GetCaptionRect();
                // The expand sign takes the last 16 pixels of the caption. The scan stops before
                // it, so the sign is not counted as part of the title.
                const int sign = cap.right - 16;
                // Ends as the rightmost column with a pixel that is not background, since x only
                // grows. It stays -1 if nothing is drawn. The outer pixel of the caption is left
                // out so that its border does not count.
                int ink = -1;
                for (int x = cap.left + 1; x < sign; ++x)
                    for (int y = cap.top + 1; y < cap.bottom - 1; ++y)
                        if (PixelAt(shot, x, y) != colours.captionBack) ink = x;
                // Past the left margin of 10, so a missing title fails here and does not slip
                // through the next check with -1.
                EXPECT_GT(ink, cap.left + 10) << "group " << g << ": its title is drawn";
                // With the caption ending at 118, the sign would start at 102 and the title could
                // reach 99 at most.
                EXPECT_LE(ink, sign - 3) << "group " << g << ": its title reaches its sign";
            }
            SavePicture(shot, "titles-" + std::to_string(width) + "-" + std::to_string(right) + ".png");
            DeleteObject(shot);
        }
    }
}
