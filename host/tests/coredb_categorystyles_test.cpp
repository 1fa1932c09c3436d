// Styles by category over the property trees: categories and their styles as rows, name rules,
// adding, deleting and the in-use test, comparing and resetting with undo, the caller's preview, the
// style requests, the style table's notifications, the state word, the main window's answer to a
// waiting palette and the end of an edit content.
#include "coredb_fixture.h"

#include "appapi.h"
#include "coredb.h"
#include "coredb/blocks.h"
#include "coredb/categorystyles.h"
#include "coredb/drawingdb.h"
#include "coredb/graphicprops.h"
#include "coredb/properties.h"
#include "dbnfapi.h"

#include <notifymanager.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace catstyles_test {

// Packs a category and a style number into one style key, category in the upper 16 bits and style
// in the lower. Key(2, 1) is 0x00020001, or 131073, the number the last test of this group expects
// in its log. The mask keeps a style number from spilling into the category half.
LONG Key(LONG category, LONG style) {
    return LONG((DWORD(category) << 16) | DWORD(style & 0xFFFF));
}

// The value sits inside the variant itself, so callers need no VariantClear for what this returns.
VARIANT I4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The defaulted equality compares all five fields, so an expected row must also give the right
// method number and dummy flag.
struct CategoryRow {
    LONG id;
    std::string name;
    LONG styles;
    LONG regenMethod;
    bool dummy;
    bool operator==(const CategoryRow&) const = default;
};

// The id is the style half alone. Calls that take a style key need Key(category, id) instead.
struct StyleRow {
    LONG id;
    std::string name;
    bool operator==(const StyleRow&) const = default;
};

// Starts each test with category 2 and two styles, Brick as id 1 and Concrete as id 2. The tests
// write these ids as plain numbers, so adding another style in SetUp, or changing the order,
// shifts what they expect.
class CategoryStyles : public DrawingTest {
protected:
    // The base class runs first because the styles are added to its drawing d_. The kind "Wall
    // Styles" is what ties the two trees to category 2, so the string must match in all three
    // places.
    void SetUp() override {
        DrawingTest::SetUp();
        HostStyleCategoryDef walls;
        walls.kind = "Wall Styles";
        walls.id = 2;
        walls.name = "Walls";
        ASSERT_NE(HostSetStyleCategory(walls), 0);
        wall1_ = HostDrawingAddStyle(d_, "Brick", "Wall Styles");
        wall2_ = HostDrawingAddStyle(d_, "Concrete", "Wall Styles");
        ASSERT_NE(wall1_, nullptr);
        ASSERT_NE(wall2_, nullptr);
        // Both trees get the same thickness, which leaves the pen colour set below as the only
        // property in which the two styles differ. The comparison tests count on exactly that one
        // difference.
        VARIANT thick = I4(240);
        GraphicAddProperty(wall1_, "Thickness", &thick);
        GraphicAddProperty(wall2_, "Thickness", &thick);
        GraphicSetPenColor(wall2_, 0x0000FF);
    }

    // Walks the categories with a cookie that starts at 0 and is advanced by the enumeration until
    // it returns 0, then asks for the details of each id found.
    std::vector<CategoryRow> Categories() {
        std::vector<CategoryRow> rows;
        LONG cookie = 0, id = 0;
        char name[260];
        while (DrawingEnumCategoryInfo(d_, &cookie, &id, name, sizeof name, 0)) {
            // Preset to -1 so that an output the call leaves unwritten shows up in the row instead
            // of passing for a real 0.
            LONG count = -1, method = -1;
            EXPECT_NE(DrawingGetCategoryInfo(d_, id, &count, 0, &method, 0, 0, 0, 0, 0, 0, 0, 0, 16), 0);
            rows.push_back({id, name, count, method, IsRegenMethodDummy(0, method, 1) != 0});
        }
        return rows;
    }
    // Uses the same cookie walk within one category. Hidden styles are passed over, so the result
    // can be shorter than the style count that DrawingGetCategoryInfo reports.
    std::vector<StyleRow> Styles(LONG category) {
        std::vector<StyleRow> rows;
        LONG cookie = 0, id = 0;
        char name[260];
        while (DrawingEnumStyleInfo(d_, category, &cookie, 0, &id, name, sizeof name))
            rows.push_back({id, name});
        return rows;
    }
    // Looks the name up in the tree behind the key. The id stays 0 when the name is not found, so
    // 0 must not be used as a property id.
    LONG PropertyId(LONG key, const char* name) {
        LONG id = 0;
        GraphicGetIDsOfNames(hostdbProps(key), name, 1, 0, &id);
        return id;
    }
    // Knows only the two fixture styles, telling them apart by name, and any name but "Brick"
    // leads to wall2_. It must not be used for added styles, nor for Key(2, 1) after a rename.
    GraphicStruct* hostdbProps(LONG key) {
        char name[260];
        DrawingGetStyleName(d_, key, name, sizeof name);
        return std::string(name) == "Brick" ? wall1_ : wall2_;
    }

    GraphicStruct* wall1_ = nullptr;
    GraphicStruct* wall2_ = nullptr;
};

TEST_F(CategoryStyles, CategoriesAreTheKindsOfTreesWithTheirStylesAndClasses) {
    HostStyleCategoryDef doors;
    doors.kind = "Door Styles";
    doors.id = 7;
    // No class of this name is registered, which alone is enough to make the category's method a
    // dummy. The stairs below reach the same result through the explicit flag.
    doors.regenClass = "NoSuchDoorClass";
    ASSERT_NE(HostSetStyleCategory(doors), 0);
    HostStyleCategoryDef stairs;
    stairs.kind = "Stair Styles";
    stairs.id = 9;
    stairs.dummy = true;
    ASSERT_NE(HostSetStyleCategory(stairs), 0);
    // "Generic Properties" (the drawing's "Default" tree) takes the lowest id no kind has.
    const std::vector<CategoryRow> rows = Categories();
    // Fatal on a mismatch, because the lines below index the rows directly.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (CategoryRow{1, "Generic Properties", 1, 0, false}));
    EXPECT_EQ(rows[1], (CategoryRow{2, "Walls", 2, 0, false}));
    EXPECT_EQ(rows[2].id, 7);
    EXPECT_EQ(rows[2].styles, 0);
    EXPECT_TRUE(rows[2].dummy); // its class is not registered
    EXPECT_EQ(rows[3].id, 9);
    EXPECT_TRUE(rows[3].dummy);
    // Method 0 is what the generic and wall categories report above, and it counts as a real
    // method.
    EXPECT_EQ(IsRegenMethodDummy(0, 0, 1), 0);
    // Unknown categories answer nothing.
    LONG count = -1, method = -1;
    // Id 3 lies between the registered 2 and 7. The call fails but still writes the count, which
    // goes from -1 to 0.
    EXPECT_EQ(DrawingGetCategoryInfo(d_, 3, &count, 0, &method), 0);
    EXPECT_EQ(count, 0);
    // Ids are checked.
    HostStyleCategoryDef clash = doors;
    // The copy keeps id 7, so only the kind differs and the refusal comes from the id being taken.
    // Setting the same kind again under its own id is accepted, as the request test does with the
    // walls.
    clash.kind = "Other";
    EXPECT_EQ(HostSetStyleCategory(clash), 0);
    // Id 0 is refused even though no category holds it.
    clash.id = 0;
    EXPECT_EQ(HostSetStyleCategory(clash), 0);
}

TEST_F(CategoryStyles, StylesAreListedInStoreOrderWithoutHiddenOnesAndKeepTheirIds) {
    EXPECT_EQ(Styles(2), (std::vector<StyleRow>{{1, "Brick"}, {2, "Concrete"}}));
    // A leading byte 2 in the name makes the style hidden. The eighth argument is the source
    // style, here Brick. Adding accepts such a name, while renaming to one is refused in the next
    // test.
    const LONG hidden = DrawingAddCategoryStyle(d_, 2, "\x02__SMEST__X", "\x02__SMEST__X", 0, 0, 0, 1, 0, 0, 1, 255);
    EXPECT_EQ(hidden, 3);
    EXPECT_EQ(Styles(2).size(), 2u); // not listed
    LONG count = 0, method = 0;
    DrawingGetCategoryInfo(d_, 2, &count, 0, &method);
    EXPECT_EQ(count, 3); // but counted
    char name[260];
    // The return value is the length without the terminator: one control byte plus ten characters
    // gives 11. A key that names no style gives -1 and empties the buffer.
    EXPECT_EQ(DrawingGetStyleName(d_, Key(2, 3), name, sizeof name), 11);
    EXPECT_STREQ(name, "\x02__SMEST__X");
    // Style numbers start at 1, so the zero half of a key never finds a style.
    EXPECT_EQ(DrawingGetStyleName(d_, Key(2, 0), name, sizeof name), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(DrawingGetStyleName(d_, Key(5, 1), name, sizeof name), -1);
    // Removing the first style keeps the others' ids.
    ASSERT_NE(DrawingDeleteCategoryStyle(d_, 2, 1, 1), 0);
    EXPECT_EQ(Styles(2), (std::vector<StyleRow>{{2, "Concrete"}}));
}

TEST_F(CategoryStyles, NameRules) {
    struct Case {
        const char* name;
        // The cases build on each other, since an accepted name is in force for the next one.
        // "Brick" passes because it is the style's own current name, and "Stone" comes last
        // because the checks after the loop expect it. "Default" is refused although it belongs to
        // another category.
        int accepted;
    } cases[] = {{"", 0}, {"\x02hidden", 0}, {"Concrete", 0}, {"Default", 0}, {"Brick", 1}, {"Stone", 1}};
    for (const Case& c : cases) {
        // Names the failing case in the output, as the line number is the same for all of them.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrawingSetStyleName(d_, Key(2, 1), c.name), c.accepted);
    }
    char name[260];
    DrawingGetStyleName(d_, Key(2, 1), name, sizeof name);
    EXPECT_STREQ(name, "Stone");
    EXPECT_EQ(DrawingSetStyleName(d_, Key(2, 9), "Other"), 0);
    EXPECT_EQ(DrawingSetStyleName(nullptr, Key(2, 1), "Other"), 0);
    EXPECT_EQ(DrawingSetStyleName(d_, Key(2, 1), nullptr), 0);

    EXPECT_NE(IsDrawingStyleNameExist(d_, 2, "Stone"), 0);
    EXPECT_NE(IsDrawingStyleNameExist(d_, 2, "Default"), 0); // another category's counts too
    // The rename to "Stone" has freed the old name.
    EXPECT_EQ(IsDrawingStyleNameExist(d_, 2, "Brick"), 0);
    // An empty name counts as not existing, although the rename above refuses it. A zero answer
    // here therefore does not mean that the name may be used.
    EXPECT_EQ(IsDrawingStyleNameExist(d_, 2, ""), 0);

    char internal[260];
    // Fills two buffers, the internal name first and then the shown one.
    ASSERT_NE(DrawingGetUniqueStyleName(d_, 2, internal, sizeof internal, name, sizeof name), 0);
    EXPECT_STREQ(name, "Style1");
    // Asking for a name does not reserve it. The next call would offer "Style1" again if the line
    // below did not add a style under that name.
    EXPECT_EQ(IsDrawingStyleNameExist(d_, 2, name), 0);
    HostDrawingAddStyle(d_, "Style1", "Wall Styles");
    DrawingGetUniqueStyleName(d_, 2, internal, sizeof internal, name, sizeof name);
    EXPECT_STREQ(name, "Style2");
    EXPECT_EQ(DrawingGetUniqueStyleName(d_, 44, internal, sizeof internal, name, sizeof name), 0);
}

TEST_F(CategoryStyles, AddCopiesTheSourceAndDeleteRefusesStylesInUse) {
    const LONG copy = DrawingAddCategoryStyle(d_, 2, "BRICK2", "Brick 2", 0, 0, 0, 1, 0, 0, 1, 255);
    ASSERT_EQ(copy, 3);
    // A nonzero answer means equal. The copy matches Brick although both of its names differ, so
    // names take no part in the comparison, and it differs from Concrete through the pen colour.
    EXPECT_NE(DrawingCompareStyles(d_, Key(2, 3), 0, Key(2, 1)), 0);
    EXPECT_EQ(DrawingCompareStyles(d_, Key(2, 3), 0, Key(2, 2)), 0);
    char internal[260];
    DrawingGetStyleInternalName(d_, Key(2, 3), internal, sizeof internal);
    EXPECT_STREQ(internal, "BRICK2");
    // From nothing: only the properties every graphic has.
    const LONG blank = DrawingAddCategoryStyle(d_, 2, nullptr, "Blank", 0, 0, 0, 0, 0, 0, 1, 255);
    ASSERT_EQ(blank, 4);
    VARIANT v;
    VariantInit(&v);
    // The property id comes from Brick, which has a thickness. The blank style did not receive
    // that property, so reading it fails.
    EXPECT_EQ(DrawingGetStyleProperty(d_, Key(2, 4), PropertyId(Key(2, 1), "Thickness"), &v, 1, 1, 0), 0);
    // Refused: a taken or empty name, an unknown source or category.
    EXPECT_EQ(DrawingAddCategoryStyle(d_, 2, nullptr, "Blank", 0, 0, 0, 0), 0);
    EXPECT_EQ(DrawingAddCategoryStyle(d_, 2, nullptr, "", 0, 0, 0, 0), 0);
    // Here 77 stands in the source position, and in the next line in the category position, so
    // each check fails for one reason only.
    EXPECT_EQ(DrawingAddCategoryStyle(d_, 2, nullptr, "X", 0, 0, 0, 77), 0);
    EXPECT_EQ(DrawingAddCategoryStyle(d_, 77, nullptr, "X", 0, 0, 0, 0), 0);

    // In use: a graphic takes its properties from it.
    GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(d_), g);
    TableStruct* trees = DrawingGetPropertyTrees(d_);
    GraphicStruct* brickTree = nullptr;
    // GraphicSetStyleTree wants the tree itself and not a style key, so the table is searched by
    // entry name for the tree of style 1.
    for (TableEntry e = TableEntryFirst(trees); e; e = TableEntryNext(trees))
        if (char name[64]; TableEntryGetName(trees, e, name, sizeof name) && std::string(name) == "Brick")
            brickTree = static_cast<GraphicStruct*>(TableEntryGetData(trees, e));
    ASSERT_NE(brickTree, nullptr);
    ASSERT_NE(GraphicSetStyleTree(g, brickTree), 0);
    EXPECT_NE(DrawingCategoryStyleIsUsed(d_, 2, 1), 0);
    // The refusal leaves the style in place, which is why the same call can succeed further down
    // once the graphic has let go of the tree.
    EXPECT_EQ(DrawingDeleteCategoryStyle(d_, 2, 1, 1), 0);
    EXPECT_EQ(DrawingCategoryStyleIsUsed(d_, 2, 2), 0);
    // The drawing's default tree is in use.
    EXPECT_NE(DrawingCategoryStyleIsUsed(d_, 1, 1), 0);
    // Passing null detaches the graphic, and with it the last use of the style ends.
    GraphicSetStyleTree(g, nullptr);
    EXPECT_EQ(DrawingCategoryStyleIsUsed(d_, 2, 1), 0);
    EXPECT_NE(DrawingDeleteCategoryStyle(d_, 2, 1, 1), 0);
    // The second delete finds no such style and answers 0, the same value as the refusal for a
    // style in use.
    EXPECT_EQ(DrawingDeleteCategoryStyle(d_, 2, 1, 1), 0);
}

TEST_F(CategoryStyles, AddRenameAndDeleteInsideAnUndoRecordAreUndone) {
    ASSERT_NE(UndoEngineStartRecord(d_, "Add Style"), 0);
    // Source 2 makes this a copy of Concrete, so later checks can compare the restored Concrete
    // with it.
    const LONG added = DrawingAddCategoryStyle(d_, 2, "COPY", "Copy", 0, 0, 0, 2, 0, 0, 1, 255);
    // The record is closed before the result is checked, so a failed add does not leave it open
    // when the test returns early.
    UndoEngineEndRecord(d_, 0);
    ASSERT_EQ(added, 3);
    ASSERT_NE(UndoEngineStartRecord(d_, "Rename Style"), 0);
    ASSERT_NE(DrawingSetStyleName(d_, Key(2, 3), "Copy 2"), 0);
    UndoEngineEndRecord(d_, 0);
    ASSERT_NE(UndoEngineStartRecord(d_, "Delete Style"), 0);
    // Deletes the older style 2 and not the new style 3, so the undo has to bring back an id below
    // the highest one in use.
    ASSERT_NE(DrawingDeleteCategoryStyle(d_, 2, 2, 1), 0);
    UndoEngineEndRecord(d_, 0);
    EXPECT_EQ(Styles(2), (std::vector<StyleRow>{{1, "Brick"}, {3, "Copy 2"}}));

    ASSERT_NE(UndoEngineUndo(d_), 0); // the deleted style is back with its id, names and properties
    std::vector<StyleRow> rows = Styles(2);
    ASSERT_EQ(rows.size(), 3u);
    // The restored style is listed last: the order is now 1, 3, 2. It gets its id back but not its
    // former place in the list.
    EXPECT_EQ(rows.back(), (StyleRow{2, "Concrete"}));
    EXPECT_NE(DrawingCompareStyles(d_, Key(2, 2), 0, Key(2, 3)), 0);
    VARIANT v;
    VariantInit(&v);
    ASSERT_NE(DrawingGetStyleProperty(d_, Key(2, 2), HOST_PROPERTY_PEN_COLOR, &v), 0);
    EXPECT_EQ(v.lVal, 0x0000FF);
    // These two undo the rename and then the add. Taking style 3 out of 1, 3, 2 leaves Brick and
    // Concrete in their first order again.
    ASSERT_NE(UndoEngineUndo(d_), 0);
    ASSERT_NE(UndoEngineUndo(d_), 0);
    EXPECT_EQ(Styles(2), (std::vector<StyleRow>{{1, "Brick"}, {2, "Concrete"}}));
    // Redoes only the add, the oldest of the three steps. The style must come back with its
    // internal name and the properties copied from Concrete.
    ASSERT_NE(UndoEngineRedo(d_), 0);
    char internal[260];
    DrawingGetStyleInternalName(d_, Key(2, 3), internal, sizeof internal);
    EXPECT_STREQ(internal, "COPY");
    EXPECT_NE(DrawingCompareStyles(d_, Key(2, 3), 0, Key(2, 2)), 0);
    // Outside an undo record nothing is recorded.
    const int steps = UndoEngineGetStepCount(d_, 0);
    DrawingAddCategoryStyle(d_, 2, nullptr, "\x02__SMEST__Copy", 0, 0, 0, 1, 0, 0, 1, 255);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps);
}

TEST_F(CategoryStyles, PropertiesAreSetComparedAndResetAsOneUndoStep) {
    const LONG thickness = PropertyId(Key(2, 1), "Thickness");
    // Id 0 would mean the name was not found, and the checks below would then fail for the wrong
    // reason.
    ASSERT_GT(thickness, 0);
    EXPECT_EQ(DrawingCompareStyles(d_, Key(2, 1), 0, Key(2, 2)), 0); // pen colours differ
    VARIANT red = I4(0x0000FF);
    // The last argument is 0 for a change to a working copy, which records no undo step, and 1 for
    // an immediate change, which does.
    ASSERT_NE(DrawingSetStyleProperty(d_, Key(2, 1), HOST_PROPERTY_PEN_COLOR, &red, 1, 0), 0);
    EXPECT_NE(DrawingCompareStyles(d_, Key(2, 1), 0, Key(2, 2)), 0);
    // A number of another type is the same value.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_R8;
    // Brick now holds the double 240.0 and Concrete the integer 240. The comparison goes by value,
    // so the styles stay equal.
    text.dblVal = 240.0;
    ASSERT_NE(DrawingSetStyleProperty(d_, Key(2, 1), thickness, &text, 1, 0), 0);
    EXPECT_NE(DrawingCompareStyles(d_, Key(2, 1), 0, Key(2, 2)), 0);
    // Refused: unknown property or style, a value that does not convert.
    EXPECT_EQ(DrawingSetStyleProperty(d_, Key(2, 1), 9999, &red, 1, 1), 0);
    EXPECT_EQ(DrawingSetStyleProperty(d_, Key(2, 9), thickness, &red, 1, 1), 0);
    VARIANT word;
    VariantInit(&word);
    word.vt = VT_BSTR;
    // The variant owns this string, so it has to be released with VariantClear below. The numeric
    // variants in this test own nothing.
    word.bstrVal = SysAllocString(u"thick");
    EXPECT_EQ(DrawingSetStyleProperty(d_, Key(2, 1), HOST_PROPERTY_PEN_COLOR, &word, 1, 1), 0);
    VariantClear(&word);
    // Also covers the three refused calls above. They asked for an immediate change, but a failed
    // one leaves no step behind.
    const int stepsBefore = UndoEngineGetStepCount(d_, 0);
    EXPECT_EQ(stepsBefore, 0); // changes of a working copy are no steps

    // An immediate change is a step; reset copies every property, added ones included, in one step.
    VARIANT green = I4(0x00FF00);
    ASSERT_NE(DrawingSetStyleProperty(d_, Key(2, 2), HOST_PROPERTY_PEN_COLOR, &green, 1, 1), 0);
    VARIANT extra = I4(3);
    // Added straight to the tree, which is not recorded, so the count stays at the one step from
    // the green pen.
    GraphicAddProperty(wall2_, "Layers", &extra);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1);
    // The arguments run category, target, source: style 1 is overwritten with the properties of
    // style 2. Swapping the two numbers would reset the wrong style.
    ASSERT_NE(DrawingResetStyleFrom(d_, 2, 1, 2, 1, 1), 0);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 2);
    EXPECT_NE(DrawingCompareStyles(d_, Key(2, 1), 0, Key(2, 2)), 0);
    VARIANT v;
    VariantInit(&v);
    ASSERT_NE(DrawingGetStyleProperty(d_, Key(2, 1), HOST_PROPERTY_PEN_COLOR, &v), 0);
    EXPECT_EQ(v.lVal, 0x00FF00);
    ASSERT_NE(UndoEngineUndo(d_), 0);
    // The undo brings back the pen colour and also takes away the "Layers" property that the reset
    // had added, which the name lookup below confirms by finding nothing.
    EXPECT_EQ(DrawingCompareStyles(d_, Key(2, 1), 0, Key(2, 2)), 0);
    ASSERT_NE(DrawingGetStyleProperty(d_, Key(2, 1), HOST_PROPERTY_PEN_COLOR, &v), 0);
    EXPECT_EQ(v.lVal, 0x0000FF);
    LONG layers = 0;
    EXPECT_EQ(GraphicGetIDsOfNames(wall1_, "Layers", 1, 0, &layers), 0);
    ASSERT_NE(UndoEngineRedo(d_), 0);
    EXPECT_NE(DrawingCompareStyles(d_, Key(2, 1), 0, Key(2, 2)), 0);
    EXPECT_EQ(DrawingResetStyleFrom(d_, 2, 1, 9, 1, 1), 0);
}

TEST_F(CategoryStyles, ThePreviewIsANewGraphicOfTheCallerDrawnWithTheStyle) {
    LONG view = 1;
    GraphicStruct* a = DrawingGetStylePreview(d_, 2, 2, 0, 0, &view);
    GraphicStruct* b = DrawingGetStylePreview(d_, 2, 2, 0, 0, &view);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(view, 1);
    // Style 2 is Concrete, so the preview must carry the pen colour set in SetUp.
    EXPECT_EQ(GraphicGetPenColor(a), 0x0000FF);
    // Masked, because other flags may be set in the same word.
    EXPECT_EQ(GraphicRecClosed(a) & GRAPHIC_CLOSED, GRAPHIC_CLOSED);
    EXPECT_EQ(GraphicGetDrawing(a), d_);
    // Without a parent the graphic belongs to no model, so the caller has to dispose of it.
    EXPECT_EQ(GraphicRecParent(a), nullptr);
    GraphicDispose(&a);
    GraphicDispose(&b);
    EXPECT_EQ(DrawingGetStylePreview(d_, 2, 9, 0, 0, &view), nullptr);
    char group[260];
    struct Case {
        LONG id;
        const char* group;
    } cases[] = {{HOST_PROPERTY_PEN_COLOR, "Pen"}, {HOST_PROPERTY_PEN_SCALE, "Pen"},   {HOST_PROPERTY_LAYER, "Layer"},
                 {HOST_PROPERTY_BRUSH_STYLE, "Brush"}, {HOST_PROPERTY_BRUSH_COLOR, "Brush"}, {PropertyId(Key(2, 1), "Thickness"), ""}};
    for (const Case& c : cases) {
        // The expected return value follows from the expected text: 1 with a group name, 0 with an
        // empty one. Thickness is an added property and has no group.
        EXPECT_EQ(DrawingGetStylePropertyCategoryName(d_, 2, c.id, group, sizeof group), *c.group ? 1 : 0);
        EXPECT_STREQ(group, c.group);
    }
}

TEST_F(CategoryStyles, RequestsAnswerWhatTheCategorySays) {
    GraphicStruct* profile = GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK);
    const TableEntry block = BlocksAddBlock(BlocksFromDrawing(d_), "Profile", profile);
    HostStyleCategoryDef walls;
    walls.kind = "Wall Styles";
    walls.id = 2;
    walls.spaceKind = 2;
    walls.profileBlock = block;
    walls.newStyleAnswer = 1;
    // Replaces the definition from SetUp. This is allowed because kind and id are both unchanged,
    // and it adds the answers the requests below ask for.
    ASSERT_NE(HostSetStyleCategory(walls), 0);
    void* owner = DrawingRecStyleOwner(d_);
    ASSERT_NE(owner, nullptr);
    // Empties the log so that the indices checked at the end start with the first request below.
    HostTakeStyleRequests();

    // The third field is the answer, preset to -1, and the fourth is the category. For the walls
    // it becomes 2, while for category 1 the call returns 0 and leaves -1 standing.
    StyleSpaceKindRequest space{3, 1, -1, 2};
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, STYLE_REQUEST_SPACE_KIND, &space), 1);
    EXPECT_EQ(space.answer, 2);
    StyleSpaceKindRequest generic{3, 1, -1, 1};
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, STYLE_REQUEST_SPACE_KIND, &generic), 0);
    EXPECT_EQ(generic.answer, -1);

    // The request carries the drawing as a 32-bit handle value, not as a pointer.
    StyleProfileRequest profileRequest{HostHandleToI4(d_), Key(2, 1), 0, 0};
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, STYLE_REQUEST_PROFILE, &profileRequest), 1);
    EXPECT_EQ(profileRequest.answerKind, kStyleProfileAnswerBlock);
    EXPECT_EQ(profileRequest.block, INT32(block));
    StyleProfileRequest none{HostHandleToI4(d_), Key(1, 1), 0, 0};
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, STYLE_REQUEST_PROFILE, &none), 0);
    EXPECT_EQ(none.answerKind, 0);

    StyleNewStyleRequest fresh{Key(2, 2), 0, HostHandleToI4(d_)};
    // Here the return value is itself the answer, the 1 set as newStyleAnswer.
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, STYLE_REQUEST_NEW_STYLE, &fresh), 1);
    StyleNewStyleRequest generic220{Key(1, 1), 0, HostHandleToI4(d_)};
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, STYLE_REQUEST_NEW_STYLE, &generic220), 0);
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, 999, &fresh), -1);
    EXPECT_EQ(DrawingStyleRequest(owner, d_, 0, 0, STYLE_REQUEST_NEW_STYLE, nullptr), -1);

    const std::vector<HostStyleRequest> log = HostTakeStyleRequests();
    // Eight requests were sent and seven rows are expected, so one of the two calls answered with
    // -1 leaves no row.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0].code, 180);
    // The fields were {3, 1, -1, 2} when sent. The 2 in third place shows that the row is logged
    // after the answer has been filled in.
    EXPECT_EQ(log[0].fields, (std::vector<INT32>{3, 1, 2, 2}));
    EXPECT_EQ(log[4].fields.size(), 3u);
    EXPECT_EQ(log[6].result, -1);
}

TEST_F(CategoryStyles, TheStyleTableAnswersNotificationsOneThreeAndFive) {
    TableStruct* table = DrawingGetTableEx(d_, DRAWING_TABLE_STYLES);
    ASSERT_EQ(table, DrawingGetPropertyTrees(d_));
    // Asking again must not attach a second listener, or one notification would be answered twice
    // and the counts below would be off.
    EXPECT_EQ(DrawingGetTableEx(d_, DRAWING_TABLE_STYLES), table); // advised once
    const int calls = TableGetChangedCalls(table);
    // Sends the four arguments in a fixed order: the table, the style key as VT_UI4, an empty text
    // and an empty variant.
    auto send = [&](int code, LONG key) {
        CDbnfGraphicVariant object(static_cast<const void*>(table));
        VARIANT k;
        VariantInit(&k);
        k.vt = VT_UI4;
        k.ulVal = ULONG(key);
        CDbnfGraphicVariant text("");
        VARIANT empty;
        VariantInit(&empty);
        return NotifyEngineNotify(nullptr, __FILE__, __LINE__, code, 0, 4, &object, &k, &text, &empty);
    };
    EXPECT_EQ(send(STYLE_NOTIFY_ADDED, Key(2, 1)), 1);
    EXPECT_EQ(send(STYLE_NOTIFY_RENAMED, Key(2, 1)), 1);
    // The added and renamed notices count as changes but leave the list of styles alone.
    EXPECT_EQ(Styles(2).size(), 2u);
    // The deleted notice does more than report: the style named by the key is removed from the
    // table.
    EXPECT_EQ(send(STYLE_NOTIFY_DELETED, Key(2, 1)), 1);
    EXPECT_EQ(Styles(2), (std::vector<StyleRow>{{2, "Concrete"}}));
    EXPECT_EQ(send(STYLE_NOTIFY_DELETED, Key(2, 0)), 1); // names no style: nothing goes
    EXPECT_EQ(Styles(2).size(), 1u);
    // All four sends count, including the last one, which removed nothing.
    EXPECT_EQ(TableGetChangedCalls(table), calls + 4);
    DrawingNotifyStyleTableChanging(d_, 0, 1);
    EXPECT_EQ(TableGetChangedCalls(table), calls + 5);
}

TEST_F(CategoryStyles, TheStateWordShowsEditContentAndReload) {
    EXPECT_EQ(DrawingRecStateWord(d_), 0u);
    HostDrawingSetReloaded(d_, true);
    EXPECT_EQ(DrawingRecStateWord(d_), DWORD(DRAWING_STATE_RELOADED));
    HostDrawingSetReloaded(d_, false);
    GraphicStruct* root = GraphicNewEx(d_, -1, GRAPHIC_KIND_BLOCK);
    const TableEntry block = BlocksAddBlock(BlocksFromDrawing(d_), "Edited", root);
    EXPECT_EQ(kvDrawingECCanFinish(d_), 0); // nothing open
    ASSERT_NE(kvDrawingECAddBlock(d_, block, nullptr), 0);
    EXPECT_EQ(DrawingRecStateWord(d_), DWORD(DRAWING_STATE_EDIT_CONTENT));
    // Finishing needs both an open edit content and the host's consent, which the next lines
    // switch off and on again.
    EXPECT_EQ(kvDrawingECCanFinish(d_), 1);
    HostSetEditContentCanFinish(false);
    EXPECT_EQ(kvDrawingECCanFinish(d_), 0);
    // The switch takes no drawing, so it is set back to true here and does not stay off for later
    // tests.
    HostSetEditContentCanFinish(true);
    // The 0 is not a failure here, since the state word below shows that the edit content has been
    // closed.
    EXPECT_EQ(kvDrawingECFinish(d_, 0), 0);
    EXPECT_EQ(DrawingRecStateWord(d_), 0u);
    EXPECT_EQ(DrawingRecStateWord(nullptr), 0u);
}

TEST_F(CategoryStyles, TheMainWindowAnswersKeepWaitingAsOftenAsScripted) {
    HWND main = AppGetWindow(app_);
    ASSERT_NE(main, nullptr);
    // Drops earlier messages, so the log read below holds just the five requests of this test.
    HostTakeMainWindowLog();
    HostSetPaletteKeepWaiting(2);
    auto ask = [&](INT32 code) {
        // The request code goes in the third number and the answer comes back in the fourth.
        // SendMessage returns only after the message is handled, so a block on the stack is
        // enough.
        INT32 block[4] = {0, 0, code, 0};
        SendMessageA(main, WM_COMMAND, HOST_CMD_REQUEST, reinterpret_cast<LPARAM>(block));
        return block[3];
    };
    EXPECT_NE(ask(HOST_REQUEST_PALETTE_WAIT), 0);
    // This request gets 0 and uses up none of the two scripted answers: the next wait request
    // still gets a yes, and the two after it get 0.
    EXPECT_EQ(ask(HOST_REQUEST_PALETTE_WAIT_AGAIN), 0);
    EXPECT_NE(ask(HOST_REQUEST_PALETTE_WAIT), 0);
    EXPECT_EQ(ask(HOST_REQUEST_PALETTE_WAIT), 0);
    EXPECT_EQ(ask(HOST_REQUEST_PALETTE_WAIT), 0);
    const std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
    ASSERT_EQ(log.size(), 5u);
    // The fourth number is the answer, so each row shows the block as it was after handling.
    EXPECT_EQ(log[0].fields, (std::vector<INT32>{0, 0, 100, 1}));
    EXPECT_EQ(log[1].fields, (std::vector<INT32>{0, 0, 101, 0}));
    EXPECT_EQ(log[4].fields, (std::vector<INT32>{0, 0, 100, 0}));
}

TEST_F(CategoryStyles, HostSendNotifyPutsTheObjectFirst) {
    // Turns each notification into one line: code, argument count, then type and value of every
    // argument. This checks number, order and type of the arguments in a single comparison.
    struct Listener : CNotifyCallback {
        std::vector<std::string> log;
        void OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) override {
            std::string line = std::to_string(code) + "/" + std::to_string(count);
            for (WORD i = 0; i < count; ++i)
                line += " " + std::to_string(args[i].vt) + ":" + std::to_string(args[i].lVal);
            log.push_back(line);
        }
        void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}
    } listener;
    CNotifyManager* m = AppGetNotifyManager(app_);
    const DWORD cookie = m->Advise(&listener);
    EXPECT_EQ(HostSendNotify(m, 8, d_), 1);
    EXPECT_EQ(HostSendNotify(m, 39, d_, {I4(Key(2, 1))}), 1);
    EXPECT_EQ(HostSendNotify(m, 41, nullptr), 1);
    EXPECT_EQ(HostSendNotify(nullptr, 41, nullptr), 0);
    // The listener is a local object, so it must be removed before the test returns and the
    // manager is left with a dangling pointer.
    m->Unadvise(cookie);
    const std::string handle = std::to_string(HostHandleToI4(d_));
    // Type 19 is VT_UI4, used for the drawing handle, and 3 is VT_I4, used for Key(2, 1) = 131073.
    // A null object still takes its place as one empty argument, hence "41/1 0:0". The call
    // without a manager leaves no line.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"8/1 19:" + handle, "39/2 19:" + handle + " 3:131073", "41/1 0:0"}));
}

} // namespace catstyles_test
