// The property-style trees tools install: found by the style's active name or its own name, made
// when missing, given the tool's regen method, and installed as the drawing's default tree.
#include "dragtest.h"

#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/properties.h>
#include <coredb/views.h>
#include <draggers/toolhelpers.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two regen methods are on hand so that a test can see one replaced by the other. Zero is ruled
// out here because GetStyleTree leaves the present method alone when it is given 0.
class StyleTreeTest : public DraggerTest {
protected:
    void SetUp() override {
        DraggerTest::SetUp();
        text_ = RegenMethodFromName(app_, "KVW40TEXT");
        point_ = RegenMethodFromName(app_, "KVW30POINT");
        ASSERT_NE(text_, 0);
        ASSERT_NE(point_, 0);
    }
    // Makes `tree` the active style of kind `kind`.
    void Activate(const char* kind, const char* tree) {
        TableStruct* styles = DrawingGetPropertyStyles(drawing_);
        const TableEntry id = PropertyStyleGetID(drawing_, kind);
        // A failed assertion leaves only this helper. The test that called it runs on, already
        // marked as failed.
        ASSERT_NE(id, 0);
        // The entry's data is a pointer to the name, so the text goes into a DBAPI block with its
        // terminator: "Mine" takes 5 bytes.
        void* name = DBAPINewEx(std::strlen(tree) + 1);
        std::memcpy(name, tree, std::strlen(tree) + 1);
        // The old name is fetched before the entry is overwritten and disposed of only after the
        // new one is in, so the entry does not point at a freed block.
        void* old = TableEntryGetData(styles, id);
        ASSERT_NE(TableEntrySetData(styles, id, name), 0);
        DBAPIDisposeEx(old);
    }
    static std::string Kind(GraphicStruct* tree) {
        char buf[64];
        PropertyTreeGetKind(tree, buf, sizeof buf);
        return buf;
    }

    LONG text_ = 0;
    LONG point_ = 0;
};

TEST_F(StyleTreeTest, MissingStyleTreeIsMadeOnceWithTheKindAndRegenMethod) {
    GraphicStruct* tree = GetStyleTree(drawing_, "Tool Tree", 11, text_);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Kind(tree), "Tool Tree");
    HostPosition pos = 0;
    GraphicStruct* first = GraphicFirst(tree, &pos);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GraphicRecKind(first), 11);
    EXPECT_EQ(GraphicRecRegenID(first), text_);
    // A block of the drawing's property trees, answered again by a second call.
    TableStruct* trees = DrawingGetPropertyTrees(drawing_);
    // Finding the tree by name in the drawing's table shows that it was registered there, not just
    // handed back to the caller.
    const TableEntry id = TableEntryGetIDFirst(trees, nullptr, "Tool Tree");
    ASSERT_NE(id, 0);
    EXPECT_EQ(TableEntryGetData(trees, id), tree);
    EXPECT_EQ(GetStyleTree(drawing_, "Tool Tree", 11, text_), tree);
}

TEST_F(StyleTreeTest, ExistingTreeTakesTheRegenMethodOnItsFirstPartThatHasOne) {
    GraphicStruct* made = GetStyleTree(drawing_, "Tool Tree", 11, text_);
    ASSERT_NE(made, nullptr);
    // The rows run in order on one tree, each starting from what the last one left. The tree is
    // made with text_, the first row puts point_ in its place, 0 then changes nothing, and the
    // last row brings text_ back.
    struct Case {
        LONG regen;
        LONG expected;
    } const cases[] = {{point_, point_}, {0, point_}, {text_, text_}};
    for (const Case& c : cases) {
        // Kind 2 differs on purpose from the 11 the tree was made with, so a call that rewrote the
        // kind would show below.
        EXPECT_EQ(GetStyleTree(drawing_, "Tool Tree", 2, c.regen), made);
        HostPosition pos = 0;
        GraphicStruct* first = GraphicFirst(made, &pos);
        EXPECT_EQ(GraphicRecRegenID(first), c.expected) << c.regen;
        EXPECT_EQ(GraphicRecKind(first), 11) << "the kind is for new trees only";
    }
}

TEST_F(StyleTreeTest, ActiveStyleNameChoosesTheTree) {
    GraphicStruct* part = HostDrawingAddStyle(drawing_, "Mine", "Tool Tree");
    ASSERT_NE(part, nullptr);
    // The host helper answers the part inside the new style, and the tree to compare with is that
    // part's parent.
    GraphicStruct* mine = GraphicRecParent(part);
    ASSERT_NE(mine, nullptr);
    // The part starts with text_, so finding point_ after the call proves that the regen method
    // was set on the active tree.
    GraphicSetRegenMethod(part, text_);
    Activate("Tool Tree", "Mine");
    EXPECT_EQ(GetStyleTree(drawing_, "Tool Tree", 11, point_), mine);
    EXPECT_EQ(GraphicRecRegenID(part), point_);
    // An active name that names no tree falls back to the style's own name.
    Activate("Tool Tree", "Gone");
    GraphicStruct* own = GetStyleTree(drawing_, "Tool Tree", 11, point_);
    ASSERT_NE(own, nullptr);
    // The tree named "Mine" is still in the drawing. A different pointer shows that an active name
    // without a tree does not keep the earlier choice.
    EXPECT_NE(own, mine);
    EXPECT_EQ(Kind(own), "Tool Tree");
}

TEST_F(StyleTreeTest, NoStyleWithoutDrawingOrName) {
    EXPECT_EQ(GetStyleTree(nullptr, "Tool Tree", 11, text_), nullptr);
    EXPECT_EQ(GetStyleTree(drawing_, "", 11, text_), nullptr);
    EXPECT_EQ(GetStyleTree(drawing_, nullptr, 11, text_), nullptr);
}

TEST_F(StyleTreeTest, ToolInstallsTheStyleTreeAndPutsTheDefaultBack) {
    GraphicStruct* before = DrawingGetDefaultTree(drawing_);
    EDBaseDragger* tool = Start(0, drawing_);
    ASSERT_NE(tool, nullptr);
    // The rest of the test compares against the installed tree, so it stops here if the install is
    // refused.
    ASSERT_EQ(tool->InstallDefaultTree("Generic Properties", 11, text_), 1);
    GraphicStruct* tree = DrawingGetDefaultTree(drawing_);
    EXPECT_NE(tree, before);
    // The tool and a direct call must reach the same tree, which ties the install to the lookup
    // tested above.
    EXPECT_EQ(tree, GetStyleTree(drawing_, "Generic Properties", 11, text_));
    // The refused call comes while the first tree is still installed. The restore below must
    // nevertheless bring back the tree from before the first install.
    EXPECT_EQ(tool->InstallDefaultTree("Other", 11, text_), 0) << "one tool tree at a time";
    tool->RestoreDefaultTree();
    EXPECT_EQ(DrawingGetDefaultTree(drawing_), before);
}

} // namespace

namespace {

class ApplyTreeTest : public DrawingTest {
protected:
    void TearDown() override {
        // The kept graphics go before the base class tears down its drawing. The loop takes
        // references because GraphicDispose wants the address of each pointer.
        for (GraphicStruct*& g : graphics_) GraphicDispose(&g);
        DrawingTest::TearDown();
    }
    // Answers its argument, so a creating call can be wrapped where it stands and the graphic is
    // still disposed of when a later assertion fails.
    GraphicStruct* Keep(GraphicStruct* g) {
        graphics_.push_back(g);
        return g;
    }
    std::vector<GraphicStruct*> graphics_;
};

TEST_F(ApplyTreeTest, TreeSpaceModeAndWorkPlaneInsideAndOutsideTheDrawing) {
    GraphicStruct* tree = GetStyleTree(drawing_, "Tool Tree", 11, 0);
    ASSERT_NE(tree, nullptr);
    // An offset of 4 along z, read back below as matrix element (3, 2).
    const VertexStruct up{VERTEX_FLAG_DRAWN, 0, 0, 0, 0, 4};
    MatrixStruct* plane = MatrixOffsetEx(nullptr, &up);
    WorkPlaneSetMatrix(drawing_, plane);
    MatrixDispose(&plane);
    // Both space modes are tried on a graphic inside the drawing and on one outside it. A null
    // tree stands for the drawing's default tree.
    struct Case {
        bool inside;
        int mode;
        GraphicStruct* tree;
    } const cases[] = {{true, 0, tree}, {false, 0, tree}, {true, 1, nullptr}, {false, 1, tree}};
    for (const Case& c : cases) {
        DrawingSetSpaceMode(drawing_, c.mode);
        GraphicStruct* g = Keep(GraphicNewEx(c.inside ? drawing_ : nullptr, 0, GRAPHIC_KIND_PLAIN));
        // Cleared first, so that a dirty mark found afterwards comes from ApplyDefaultTree.
        GraphicSetExtentsDirty(g, 0);
        EXPECT_NE(ApplyDefaultTree(g, drawing_, c.tree), 0) << c.inside << c.mode;
        EXPECT_EQ(GraphicGetStyleTree(g), c.tree ? c.tree : DrawingGetDefaultTree(drawing_));
        EXPECT_EQ(GraphicGetDrawing(g), c.inside ? drawing_ : nullptr) << "an outside graphic stays outside";
        EXPECT_EQ(GraphicGetSpaceMode(g), c.mode);
        const MatrixStruct* m = GraphicGetMatrix(g);
        // Only mode 1 takes the work plane's matrix, giving 4.0. In mode 0 a graphic without a
        // matrix counts as 0.0, and its extents stay clean because nothing moved it.
        EXPECT_EQ(m ? MatrixGetElement(m, 3, 2) : 0.0, c.mode == 1 ? 4.0 : 0.0);
        EXPECT_EQ(GraphicGetExtentsDirty(g) != 0, c.mode == 1);
    }
}

TEST_F(ApplyTreeTest, StyledGraphicsAndDraftingGraphics) {
    const LONG drafting = RegenMethodFromName(app_, "KVDrafting");
    ASSERT_NE(drafting, 0);
    GraphicStruct* tree = GetStyleTree(drawing_, "Tool Tree", 11, drafting);
    // With no graphic passed in, the call makes one in the drawing, with the kind and tree given.
    GraphicStruct* made = Keep(CreateStyledGraphic(nullptr, drawing_, 11, drafting, tree));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GraphicGetDrawing(made), drawing_);
    EXPECT_EQ(GraphicRecKind(made), 11);
    EXPECT_EQ(GraphicGetStyleTree(made), tree);
    EXPECT_EQ(IsDraftingGraphic(made), 1);

    // A graphic passed in comes back as the same pointer, and a null tree gives it the drawing's
    // default.
    GraphicStruct* given = Keep(GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    EXPECT_EQ(CreateStyledGraphic(given, drawing_, 11, 0, nullptr), given);
    EXPECT_EQ(GraphicGetStyleTree(given), DrawingGetDefaultTree(drawing_));
    EXPECT_EQ(IsDraftingGraphic(given), 0);
    // A regen method other than KVDrafting must not count, so the answer depends on which method
    // it is and not on there being one.
    GraphicStruct* text = Keep(CreateStyledGraphic(nullptr, drawing_, 11, RegenMethodFromName(app_, "KVW40TEXT"), nullptr));
    EXPECT_EQ(IsDraftingGraphic(text), 0);
    EXPECT_EQ(IsDraftingGraphic(nullptr), 0);
}

} // namespace
