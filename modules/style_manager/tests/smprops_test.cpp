// The properties of the shown style and delayed modification: the hidden working copy, the change map
// as edits come and go back, edits from another property object, Clear, Apply as one undo step,
// switching delayed mode off with changes pending, and profile geometry refused in delayed mode.
#include "smfixture.h"

#include <coredb/graphicprops.h>

#include <cstring>

namespace smprops_test {

using smfixture::kPipes;
using smfixture::kWalls;

class StyleProperties : public smfixture::StylesPanel {
protected:
    // An edit of the shown list, as the property object reports it.
    BOOL Edit(LONG property, LONG value, IUnknown* source = nullptr) {
        CSmInfoDialog& panel = *m_panel;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        const DWORD key = panel.m_dwWorkingCopyKey ? panel.m_dwWorkingCopyKey : panel.SelectedStyleKey();
        return panel.OnStylePropertyChange(source ? source : panel.m_pPropertyObject, drawing_, key, property, &v);
    }
    std::string HostName(DWORD key) { return smfixture::StylesPanel::HostName(key); }
};

TEST_F(StyleProperties, DelayedModeShowsAHiddenWorkingCopy) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    ASSERT_NE(panel.m_pPropertyObject, nullptr);
    const DWORD copy = panel.m_dwWorkingCopyKey;
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(panel.m_dwStyleKey, SmStyleKey(kPipes, 2));
    EXPECT_EQ(HostName(copy).rfind(std::string("\x02__SMEST__"), 0), 0u) << HostName(copy);
    // The tree still shows the style itself; the copy is not listed.
    EXPECT_EQ(Labels(CategoryItem(kPipes)), (std::vector<std::string>{"Thin2", "Thick2", "Dashed2"}));
    // The list shows the properties under their groups: the factory names none (-1), so the host's
    // group name is taken; a group is a bold row at the root.
    CPropList& list = panel.m_pPropListFrame->m_tree;
    HTREEITEM pen = list.FindPropertyRow(HOST_PROPERTY_PEN_COLOR);
    ASSERT_NE(pen, nullptr);
    HTREEITEM group = list.GetParentItem(pen);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(std::string(list.GetItemText(group)), "Pen");
    EXPECT_TRUE(list.IsItemBold(group, 0));
    EXPECT_TRUE(list.IsItemBold(group, 1));
    EXPECT_EQ(list.GetParentItem(group), nullptr);
    EXPECT_EQ(list.GetItemData(group), 0u);
    EXPECT_EQ(StyleCount(kPipes), 4);
    // Another selection deletes the copy and makes a new one.
    Select(kPipes, 1);
    EXPECT_EQ(StyleCount(kPipes), 4);
    EXPECT_NE(panel.m_dwWorkingCopyKey, 0u);
    EXPECT_EQ(panel.m_dwStyleKey, SmStyleKey(kPipes, 1));
    // Without delayed mode there is none.
    panel.m_bDelayedUpdate = FALSE;
    Select(kPipes, 3);
    EXPECT_EQ(panel.m_dwWorkingCopyKey, 0u);
    EXPECT_EQ(StyleCount(kPipes), 3);
}

TEST_F(StyleProperties, TheChangeMapFollowsTheWholeStyle) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    const LONG original = PenColor(SmStyleKey(kPipes, 2));
    // An edit goes to the working copy only.
    EXPECT_FALSE(Edit(HOST_PROPERTY_PEN_COLOR, original + 1));
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original);
    EXPECT_EQ(PenColor(panel.m_dwWorkingCopyKey), original + 1);
    EXPECT_TRUE(panel.m_bPendingChanges);
    EXPECT_EQ(panel.m_changeMap.GetCount(), 1);
    VARIANT* held = nullptr;
    ASSERT_TRUE(panel.m_changeMap.Lookup(HOST_PROPERTY_PEN_COLOR, held));
    VariantChangeType(held, held, 0, VT_I4);
    EXPECT_EQ(held->lVal, original);
    // Edited back: the copy equals the style again, the entry goes.
    Edit(HOST_PROPERTY_PEN_COLOR, original);
    EXPECT_FALSE(panel.m_bPendingChanges);
    EXPECT_EQ(panel.m_changeMap.GetCount(), 0);
    // Two edits, one back: the copy still differs, both entries stay.
    Edit(HOST_PROPERTY_PEN_COLOR, original + 2);
    const LONG brush = 0x123456;
    Edit(HOST_PROPERTY_BRUSH_COLOR, brush);
    Edit(HOST_PROPERTY_PEN_COLOR, original);
    EXPECT_TRUE(panel.m_bPendingChanges);
    EXPECT_EQ(panel.m_changeMap.GetCount(), 2);
}

TEST_F(StyleProperties, AnEditWithoutDelayGoesToTheStyle) {
    CSmInfoDialog& panel = Open(FALSE);
    Select(kWalls, 2);
    const LONG original = PenColor(SmStyleKey(kWalls, 2));
    EXPECT_TRUE(Edit(HOST_PROPERTY_PEN_COLOR, original + 5));
    EXPECT_EQ(PenColor(SmStyleKey(kWalls, 2)), original + 5);
    EXPECT_FALSE(panel.m_bPendingChanges);
}

TEST_F(StyleProperties, AForeignSourceDropsTheNextQuestion) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    const LONG original = PenColor(SmStyleKey(kPipes, 2));
    Edit(HOST_PROPERTY_PEN_COLOR, original + 1);
    const DWORD copy = panel.m_dwWorkingCopyKey;
    IUnknown* other = reinterpret_cast<IUnknown*>(&panel); // any other object: only compared
    EXPECT_FALSE(Edit(HOST_PROPERTY_PEN_COLOR, original + 7, other));
    EXPECT_TRUE(panel.m_bDiscardSilently);
    EXPECT_EQ(PenColor(copy), original + 1); // nothing else happened
    // The next question is skipped and the changes dropped.
    EXPECT_TRUE(panel.AskApplyChanges());
    EXPECT_TRUE(gx::MessageBoxLog().empty());
    EXPECT_FALSE(panel.m_bPendingChanges);
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original);
}

TEST_F(StyleProperties, ClearShowsTheStyleAgainWithANewCopy) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    const LONG original = PenColor(SmStyleKey(kPipes, 2));
    Edit(HOST_PROPERTY_PEN_COLOR, original + 1);
    const DWORD copy = panel.m_dwWorkingCopyKey;
    panel.OnStyleCommand(125);
    EXPECT_FALSE(panel.m_bPendingChanges);
    EXPECT_EQ(panel.m_changeMap.GetCount(), 0);
    EXPECT_EQ(StyleCount(kPipes), 4); // the old copy went, a new one came
    ASSERT_NE(panel.m_dwWorkingCopyKey, 0u);
    (void)copy;
    EXPECT_EQ(PenColor(panel.m_dwWorkingCopyKey), original);
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original);
}

TEST_F(StyleProperties, ApplyWritesTheCopyInOneUndoStep) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    const LONG original = PenColor(SmStyleKey(kPipes, 2));
    Edit(HOST_PROPERTY_PEN_COLOR, original + 3);
    Edit(HOST_PROPERTY_BRUSH_COLOR, 0x00FF00);
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    panel.OnStyleCommand(124);
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original + 3);
    EXPECT_FALSE(panel.m_bPendingChanges);
    EXPECT_EQ(panel.SelectedStyleKey(), SmStyleKey(kPipes, 2));
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
    ASSERT_NE(UndoEngineUndo(drawing_), 0);
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original);
}

TEST_F(StyleProperties, SwitchingOffWithPendingChangesAsks) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    const LONG original = PenColor(SmStyleKey(kPipes, 2));
    Edit(HOST_PROPERTY_PEN_COLOR, original + 1);
    const DWORD copy = panel.m_dwWorkingCopyKey;
    m_boxAnswer = IDNO;
    panel.OnStyleCommand(123);
    EXPECT_FALSE(panel.m_bDelayedUpdate);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Apply changes to the current style ?"}));
    EXPECT_EQ(gx::MessageBoxLog().at(0).type & 0xF0, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_FALSE(panel.m_bPendingChanges);
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 2)), original);
    // The list still shows the working copy until the next selection.
    EXPECT_EQ(panel.m_dwWorkingCopyKey, copy);
    Select(kPipes, 1);
    EXPECT_EQ(StyleCount(kPipes), 3);
    EXPECT_EQ(panel.m_dwWorkingCopyKey, 0u);
    // Switched on again: the selected style gets a copy.
    panel.OnStyleCommand(123);
    EXPECT_TRUE(panel.m_bDelayedUpdate);
    EXPECT_NE(panel.m_dwWorkingCopyKey, 0u);
    // Yes applies.
    Edit(HOST_PROPERTY_PEN_COLOR, original + 9);
    m_boxAnswer = IDYES;
    Select(kPipes, 3);
    EXPECT_EQ(PenColor(SmStyleKey(kPipes, 1)), original + 9);
}

TEST_F(StyleProperties, ProfileGeometryIsRefusedInDelayedMode) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    panel.EditProfileGeometry();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Can't edit profile geometry in Delay Style Modification mode"}));
    EXPECT_EQ(gx::MessageBoxLog().at(0).caption, "Korvan Style Manager");
    EXPECT_FALSE(panel.m_bEditingGeometry);
}

TEST_F(StyleProperties, ClosingThePanelDeletesTheWorkingCopy) {
    CSmInfoDialog& panel = Open(TRUE);
    Select(kPipes, 2);
    Edit(HOST_PROPERTY_PEN_COLOR, PenColor(SmStyleKey(kPipes, 2)) + 1);
    const DWORD copy = panel.m_dwWorkingCopyKey;
    ASSERT_NE(HostName(copy), "");
    ASSERT_EQ(StyleCount(kPipes), 4);
    Close();
    EXPECT_EQ(StyleCount(kPipes), 3);
    EXPECT_TRUE(gx::MessageBoxLog().empty()); // dropped as after No, without a question
}

} // namespace smprops_test
