// The styles tree and the style commands: which categories are listed, filling on the first expand,
// refreshes after host notifications, the toolbar's enable rules, and creating, renaming and deleting
// styles as undoable edits.
#include "smfixture.h"

#include <coredb/blocks.h>

namespace smtree_test {

using smfixture::kGhosts;
using smfixture::kPipes;
using smfixture::kSheets;
using smfixture::kWalls;

class StylesTree : public smfixture::StylesPanel {
protected:
    // The category's styles get an editable profile (a block of the drawing); `newStyleAnswer` is
    // request 220's answer for a style made from the category.
    void GiveProfiles(LONG category, const char* kind, const char* name, int newStyleAnswer = 0) {
        GraphicStruct* block = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
        const std::string blockName = std::string(name) + "Profile";
        const TableEntry profile = BlocksAddBlock(BlocksFromDrawing(drawing_), blockName.c_str(), block);
        ASSERT_NE(profile, 0);
        HostStyleCategoryDef def;
        def.kind = kind;
        def.id = category;
        def.name = name;
        def.profileBlock = profile;
        def.newStyleAnswer = newStyleAnswer;
        ASSERT_NE(HostSetStyleCategory(def), 0);
    }
};

TEST_F(StylesTree, ListsOnlyCategoriesOfferedHereWithAnAvailableClass) {
    Open(FALSE);
    const std::vector<std::string> roots = Labels(nullptr);
    auto has = [&](const char* name) { return std::find(roots.begin(), roots.end(), name) != roots.end(); };
    EXPECT_TRUE(has("Pipes"));
    EXPECT_TRUE(has("Walls"));
    EXPECT_FALSE(has("Ghosts")); // its class is a dummy
    EXPECT_FALSE(has("Sheets")); // offered in paper space only
    // Categories come with an expand button and no styles yet.
    HTREEITEM pipes = CategoryItem(kPipes);
    ASSERT_NE(pipes, nullptr);
    EXPECT_EQ(Tree().GetChildItem(pipes), nullptr);
    EXPECT_TRUE(Tree().ItemHasChildren(pipes));
}

TEST_F(StylesTree, FillsACategoryOnItsFirstExpandOnly) {
    Open(FALSE);
    HTREEITEM pipes = CategoryItem(kPipes);
    Tree().Expand(pipes, TVE_EXPAND);
    EXPECT_EQ(Labels(pipes), (std::vector<std::string>{"Thin2", "Thick2", "Dashed2"}));
    // A style the host gained meanwhile is not fetched by a second expand.
    AddStyle(kPipes, "Wavy");
    Tree().Expand(pipes, TVE_COLLAPSE);
    Tree().Expand(pipes, TVE_EXPAND);
    EXPECT_EQ(Labels(pipes).size(), 3u);
}

// A right click on an item selects it (its style is shown) and the panel gives the tree the focus;
// below the rows nothing changes.
TEST_F(StylesTree, ARightClickSelectsTheItemUnderTheCursor) {
    CSmInfoDialog& panel = Open(FALSE);
    HTREEITEM pipes = CategoryItem(kPipes);
    Tree().Expand(pipes, TVE_EXPAND);
    HTREEITEM thick = Tree().GetNextSiblingItem(Tree().GetChildItem(pipes));
    ASSERT_NE(thick, nullptr);
    ::SetFocus(m_frame);
    auto click = [&](POINT at) {
        Tree().ClientToScreen(&at);
        gx::MouseDown(gx::MouseButton::Right, at);
        gx::MouseUp(gx::MouseButton::Right, at);
        gx::PumpMessages();
    };
    RECT r{};
    ASSERT_TRUE(Tree().GetItemRect(thick, &r, TRUE));
    click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_EQ(panel.SelectedStyleKey(), SmStyleKey(kPipes, 2));
    EXPECT_EQ(::GetFocus(), Tree().m_hWnd);
    EXPECT_GT(panel.m_pPropListFrame->m_tree.GetCount(), 0u);
    RECT client{};
    Tree().GetClientRect(&client);
    click(POINT{10, client.bottom - 3});
    EXPECT_EQ(panel.SelectedStyleKey(), SmStyleKey(kPipes, 2));
}

TEST_F(StylesTree, RefreshRebuildsForAnotherStyleAndRelabelsTheSelectedOne) {
    CSmInfoDialog& panel = Open(FALSE);
    Select(kPipes, 2);
    HTREEITEM selected = Tree().GetSelectedItem();
    ASSERT_EQ(panel.SelectedStyleKey(), SmStyleKey(kPipes, 2));
    // The selected style renamed by someone else: only its label changes.
    ASSERT_NE(DrawingSetStyleName(drawing_, SmStyleKey(kPipes, 2), "Heavy"), 0);
    panel.Refresh(drawing_, SmStyleKey(kPipes, 2), TRUE);
    EXPECT_EQ(Tree().GetSelectedItem(), selected);
    EXPECT_EQ(std::string(Tree().GetItemText(selected)), "Heavy");
    // Without the label flag the label stays.
    ASSERT_NE(DrawingSetStyleName(drawing_, SmStyleKey(kPipes, 2), "Heavier"), 0);
    panel.Refresh(drawing_, SmStyleKey(kPipes, 2), FALSE);
    EXPECT_EQ(std::string(Tree().GetItemText(selected)), "Heavy");
    // Another style: the tree is rebuilt from the host and that style selected.
    AddStyle(kWalls, "Brick");
    panel.Refresh(drawing_, SmStyleKey(kWalls, 4), FALSE);
    EXPECT_EQ(panel.SelectedStyleKey(), SmStyleKey(kWalls, 4));
    EXPECT_EQ(Labels(CategoryItem(kWalls)), (std::vector<std::string>{"Thin3", "Thick3", "Dashed3", "Brick3"}));
    EXPECT_EQ(Labels(CategoryItem(kPipes)), (std::vector<std::string>{}));
}

TEST_F(StylesTree, RefreshWithoutDrawingEmptiesTheTree) {
    CSmInfoDialog& panel = Open(FALSE);
    ASSERT_GT(Tree().GetCount(), 0u);
    panel.Refresh(nullptr, 0, FALSE);
    EXPECT_EQ(Tree().GetCount(), 0u);
    EXPECT_EQ(panel.m_pDrawing, nullptr);
}

// Which buttons show for a selection and the panel's flags.
TEST_F(StylesTree, ButtonsFollowTheEnableTable) {
    struct Row {
        const char* what;
        LONG category; // 0: nothing selected
        LONG style;    // 0: the category item
        BOOL delayed, pending, geometry;
        const char* shown;
    };
    const Row rows[] = {
        {"nothing selected", 0, 0, FALSE, FALSE, FALSE, "123 128"},
        {"category 2", kPipes, 0, FALSE, FALSE, FALSE, "123 128 120"},
        {"category 2, delayed", kPipes, 0, TRUE, FALSE, FALSE, "123 128"},
        {"category 3", kWalls, 0, FALSE, FALSE, FALSE, "123 128"},
        {"style 2:1", kPipes, 1, FALSE, FALSE, FALSE, "123 128 120 121 122"},
        {"style 3:1", kWalls, 1, FALSE, FALSE, FALSE, "123 128 120"},
        {"style 3:2", kWalls, 2, FALSE, FALSE, FALSE, "123 128 120 121 122"},
        {"style 3:2, delayed", kWalls, 2, TRUE, FALSE, FALSE, "123 128 120 121 122"},
        {"style 3:2, delayed, pending", kWalls, 2, TRUE, TRUE, FALSE, "123 124 125 128 120 121 122"},
        {"style 3:2, pending, not delayed", kWalls, 2, FALSE, TRUE, FALSE, "123 128 120 121 122"},
        {"editing geometry", kWalls, 2, FALSE, FALSE, TRUE, "128 127"},
    };
    CSmInfoDialog& panel = Open(FALSE);
    for (const Row& row : rows) {
        panel.m_bDelayedUpdate = row.delayed;
        if (row.category == 0)
            Tree().SelectItem(nullptr);
        else if (row.style == 0)
            SelectCategory(row.category);
        else
            Select(row.category, row.style);
        panel.m_bPendingChanges = row.pending;
        panel.m_bEditingGeometry = row.geometry;
        panel.UpdateCommands();
        EXPECT_EQ(Shown(), row.shown) << row.what;
        // Only 123 is ever pressed, and only in delayed mode.
        const UINT delay = panel.m_wndToolBar.GetButtonStyle(panel.m_wndToolBar.CommandToIndex(123));
        EXPECT_EQ((delay & TBBS_PRESSED) != 0, row.delayed && !row.geometry) << row.what;
        panel.m_bEditingGeometry = FALSE;
        panel.m_bPendingChanges = FALSE;
    }
    // Styles with an editable profile (request 212 answers 1): 126 shows without delay only.
    GiveProfiles(kWalls, "SmWall", "Walls");
    Select(kWalls, 2);
    for (const auto& [delayed, shown] :
         {std::pair{FALSE, "123 128 120 121 122 126"}, std::pair{TRUE, "123 128 120 121 122"}}) {
        panel.m_bDelayedUpdate = delayed;
        panel.UpdateCommands();
        EXPECT_EQ(Shown(), shown) << delayed;
    }
    // A hidden button's command is ignored.
    panel.m_bDelayedUpdate = FALSE;
    SelectCategory(kWalls);
    AnswerNames({"Never"});
    panel.OnStyleCommand(120);
    EXPECT_TRUE(gx::DialogLog().empty());
}

TEST_F(StylesTree, CreateReopensOnATakenNameAndIsOneUndoStep) {
    CSmInfoDialog& panel = Open(FALSE);
    Select(kPipes, 2);
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    AnswerNames({"Thin3", "", std::string("\x02hidden"), "Fresh"});
    panel.OnStyleCommand(120);
    EXPECT_EQ(m_asked, 4u);
    // The new style, a copy of the selected one, is listed and selected.
    EXPECT_EQ(panel.SelectedStyleKey(), SmStyleKey(kPipes, 4));
    EXPECT_EQ(HostName(SmStyleKey(kPipes, 4)), "Fresh");
    EXPECT_NE(DrawingCompareStyles(drawing_, SmStyleKey(kPipes, 4), 0, SmStyleKey(kPipes, 2)), 0);
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
    char title[64] = "";
    UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Add Style");
    // Cancel creates nothing.
    AnswerNames({});
    panel.OnStyleCommand(120);
    EXPECT_EQ(Labels(CategoryItem(kPipes)).size(), 4u);
}

TEST_F(StylesTree, CreateFromCategoryStartsGeometryEditingWhenTheHostAsks) {
    GiveProfiles(kPipes, "SmPipe", "Pipes", 1);
    CSmInfoDialog& panel = Open(FALSE);
    SelectCategory(kPipes);
    AnswerNames({"Shaped"});
    panel.OnStyleCommand(120);
    EXPECT_EQ(panel.SelectedStyleKey(), SmStyleKey(kPipes, 4));
    EXPECT_TRUE(panel.m_bEditingGeometry);
    EXPECT_TRUE(SmDrawingInEditContent(drawing_));
    EXPECT_EQ(Shown(), "128 127");
    // Finish ends the edit content.
    panel.OnStyleCommand(127);
    EXPECT_FALSE(panel.m_bEditingGeometry);
    EXPECT_FALSE(SmDrawingInEditContent(drawing_));
}

TEST_F(StylesTree, RenameReopensOnRefusedNames) {
    CSmInfoDialog& panel = Open(FALSE);
    Select(kWalls, 2);
    AnswerNames({"", "Thin2", std::string("\x02hidden"), "Stone"});
    panel.OnStyleCommand(121);
    EXPECT_EQ(m_asked, 4u);
    EXPECT_EQ(HostName(SmStyleKey(kWalls, 2)), "Stone");
    EXPECT_EQ(std::string(Tree().GetItemText(Tree().GetSelectedItem())), "Stone");
    char title[64] = "";
    UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Rename Style");
    // A name of any length is cut to what the host holds.
    AnswerNames({std::string(400, 'x')});
    panel.OnStyleCommand(121);
    EXPECT_EQ(HostName(SmStyleKey(kWalls, 2)), std::string(259, 'x'));
}

TEST_F(StylesTree, DeleteSelectsThePreviousStyleAndNothingAfterTheFirst) {
    CSmInfoDialog& panel = Open(FALSE);
    Select(kPipes, 3);
    panel.OnStyleCommand(122);
    EXPECT_EQ(HostName(SmStyleKey(kPipes, 3)), "");
    EXPECT_EQ(panel.SelectedStyleKey(), SmStyleKey(kPipes, 2));
    char title[64] = "";
    UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
    EXPECT_STREQ(title, "Delete Style");
    // The first style has none before it: style 0, which no category has.
    Select(kPipes, 1);
    panel.OnStyleCommand(122);
    EXPECT_EQ(HostName(SmStyleKey(kPipes, 1)), "");
    EXPECT_EQ(Tree().GetSelectedItem(), nullptr);
    EXPECT_EQ(Labels(CategoryItem(kPipes)), (std::vector<std::string>{"Thick2"}));
}

TEST_F(StylesTree, AStyleInUseIsNotDeleted) {
    CSmInfoDialog& panel = Open(FALSE);
    Select(kPipes, 2);
    ASSERT_TRUE(smfixture::UseStyle(drawing_, kPipes, 2));
    ASSERT_NE(DrawingCategoryStyleIsUsed(drawing_, kPipes, 2), 0);
    panel.OnStyleCommand(122);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"This style is currently used and cannot be deleted "}));
    EXPECT_EQ(gx::MessageBoxLog().at(0).caption, "Korvan Style Manager");
    EXPECT_EQ(HostName(SmStyleKey(kPipes, 2)), "Thick2");
}

} // namespace smtree_test
