// A graphic's palette name and categories, the graphic walks and text splitting.
#include "auxnames.h"

#include <hostfixture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace auxtest {

std::string Categories(GraphicStruct* g) {
    return static_cast<LPCSTR>(GetGraphicCategories(g));
}

} // namespace auxtest

using auxtest::Categories;

class AuxNames : public DrawingTest {
protected:
    GraphicStruct* Add(GraphicStruct* parent = nullptr) {
        return GraphicAdd(parent ? parent : DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    }
};

// The category list: whole names between separators, the stored form kept.
TEST(CategoryList, WholeNamesBetweenSeparators) {
    struct Case {
        const char* list;
        const char* name;
        bool has;
        const char* added;   // after adding the name
        const char* removed; // after removing it
    };
    const Case cases[] = {
        {"", "a", false, "a", ""},
        {"a|b", "b", true, "a|b", "a"},
        {"a|b", "a", true, "a|b", "b"},
        {"ab|b", "b", true, "ab|b", "ab"}, // not found inside "ab"
        {"ab", "b", false, "ab|b", "ab"},
        {"ab", "a", false, "ab|a", "ab"},
        {"b|ab|b", "b", true, "b|ab|b", "ab"}, // every piece of the name goes
        {"a||b", "b", true, "a||b", "a|"},     // empty pieces are the user's: kept
        {"|a|", "a", true, "|a|", "|"},
        {"a b|c", "a b", true, "a b|c", "c"},  // blanks are part of a name
        {"A|b", "a", false, "A|b|a", "A|b"},   // case counts
        {"a|b", "", false, "a|b", "a|b"},      // no empty name
        {"a|b", "a|b", false, "a|b", "a|b"},   // no name with a separator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CategoryListHas(c.list, c.name), c.has) << c.list << " / " << c.name;
        std::string list = c.list;
        CategoryListAdd(list, c.name);
        EXPECT_EQ(list, c.added) << c.list << " + " << c.name;
        list = c.list;
        EXPECT_EQ(CategoryListRemove(list, c.name), c.has) << c.list << " - " << c.name;
        EXPECT_EQ(list, c.removed) << c.list << " - " << c.name;
    }
}

TEST_F(AuxNames, CategoriesOfAGraphicWithAndWithoutUndo) {
    GraphicStruct* g = Add();
    EXPECT_FALSE(GraphicHasCategory(g, "a"));
    EXPECT_FALSE(RemoveGraphicCategory(g, "a"));
    EXPECT_TRUE(AddGraphicCategory(g, "a"));
    EXPECT_TRUE(AddGraphicCategory(g, "b"));
    EXPECT_TRUE(AddGraphicCategory(g, "b")); // nothing changes
    EXPECT_EQ(Categories(g), "a|b");
    EXPECT_TRUE(RemoveGraphicCategory(g, "a"));
    EXPECT_EQ(Categories(g), "b");
    // With undo, each inside an undo record as the palette makes them: one step each, and removing
    // the last category deletes the property.
    auto step = [&](BOOL (*change)(GraphicStruct*, LPCSTR), const char* name) {
        UndoEngineStartRecord(drawing_, "Modify");
        const BOOL done = change(g, name);
        UndoEngineEndRecord(drawing_, 0);
        return done;
    };
    EXPECT_TRUE(step(AddGraphicCategoryUndo, "c"));
    EXPECT_EQ(Categories(g), "b|c");
    EXPECT_TRUE(step(RemoveGraphicCategoryUndo, "b"));
    EXPECT_TRUE(step(RemoveGraphicCategoryUndo, "c"));
    LONG id = -1;
    EXPECT_FALSE(GraphicGetIDsOfNames(g, AUX_CATEGORIES_PROPERTY, 1, 0, &id));
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(Categories(g), "c");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(Categories(g), "b|c");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(Categories(g), "b");
    EXPECT_FALSE(GraphicHasCategory(nullptr, "b"));
    EXPECT_FALSE(AddGraphicCategory(nullptr, "b"));
}

TEST_F(AuxNames, AnEmptyAuxNameThroughTheUndoSetterRemovesTheProperty) {
    GraphicStruct* g = Add();
    EXPECT_EQ(GetGraphicAuxName(g), "");
    EXPECT_FALSE(SetGraphicAuxNameUndo(g, "")); // nothing to delete, nothing added
    EXPECT_EQ(GraphicGetStringProperty(g, AUX_NAME_PROPERTY), nullptr);
    EXPECT_TRUE(SetGraphicAuxName(g, "Door"));
    EXPECT_EQ(GetGraphicAuxName(g), "Door");
    EXPECT_TRUE(SetGraphicAuxNameUndo(g, "Window"));
    EXPECT_EQ(GetGraphicAuxName(g), "Window");
    UndoEngineStartRecord(drawing_, "Rename"); // the palette's bracket
    EXPECT_TRUE(SetGraphicAuxNameUndo(g, ""));
    UndoEngineEndRecord(drawing_, 0);
    EXPECT_EQ(GraphicGetStringProperty(g, AUX_NAME_PROPERTY), nullptr);
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(GetGraphicAuxName(g), "Window");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(GetGraphicAuxName(g), "Door");
}

TEST_F(AuxNames, WalksOfCategoriesSelectionAndTopGraphics) {
    GraphicStruct* a = Add();
    GraphicStruct* b = Add();
    GraphicStruct* child = Add(b);
    GraphicStruct* grandchild = Add(child);
    AddGraphicCategory(a, "doors");
    AddGraphicCategory(b, "doors|x"); // no name with a separator: refused
    AddGraphicCategory(b, "windoors");
    AddGraphicCategory(child, "doors"); // a child is not walked
    CPtrArray found;
    found.Add(nullptr); // emptied first
    EXPECT_EQ(CollectGraphicsWithCategory(drawing_, "doors", found), 1);
    EXPECT_EQ(found.GetAt(0), a);
    GraphicSetSelected(b, 1);
    EXPECT_EQ(CollectSelectedGraphics(drawing_, found), 1); // appended
    EXPECT_EQ(found.GetSize(), 2);
    EXPECT_EQ(found.GetAt(1), b);
    EXPECT_EQ(GetTopGraphic(grandchild), b);
    EXPECT_EQ(GetTopGraphic(b), b);
    EXPECT_EQ(GetTopGraphic(nullptr), nullptr);
    // The pen colour of every graphic with undo, one step.
    UndoEngineStartRecord(drawing_, "Colour");
    EXPECT_EQ(SetGraphicsColorUndo(found, 0xFF), 2);
    UndoEngineEndRecord(drawing_, 0);
    EXPECT_EQ(GraphicGetPenColor(a), 0xFF);
    EXPECT_TRUE(GraphicGetDirty(b));
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_NE(GraphicGetPenColor(a), 0xFF);
    EXPECT_NE(GraphicGetPenColor(b), 0xFF);
}

TEST(SplitString, PiecesAppendAndUnique) {
    CStringArray array;
    EXPECT_EQ(SplitString("a||b|a", array, FALSE, FALSE, "|"), 3);
    EXPECT_EQ(array.GetSize(), 3);
    EXPECT_EQ(SplitString("b;c a", array, TRUE, TRUE, "; "), 4); // b and a are there already: c only
    ASSERT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array.GetAt(3), "c");
    EXPECT_EQ(SplitString("|||", array, FALSE, FALSE, "|"), 0);
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(SplitString(nullptr, array, FALSE, FALSE, "|"), 0);
    EXPECT_EQ(SplitString("x y", array, FALSE, FALSE, nullptr), 1); // no delimiters: one piece
    EXPECT_EQ(array.GetAt(0), "x y");
}

// A light record written into a light graphic reads back through the host's request for it: the
// properties, and the two vertices stored through the graphic's matrix.
TEST_F(AuxNames, LightRecordsWrittenIntoLightGraphicsReadBack) {
    const LONG method = RegenMethodFromName(app_, "KVLight");
    ASSERT_NE(method, 0);
    const auto record = [](INT32 on, INT32 visible, std::array<double, 3> position, std::array<double, 3> direction,
                           UINT32 colour, USHORT type, double p1) {
        RegenLightRecord r;
        r.on = on;
        r.visible = visible;
        std::copy(position.begin(), position.end(), r.position);
        std::copy(direction.begin(), direction.end(), r.direction);
        r.colour = colour;
        r.type = type;
        for (int i = 0; i < 9; ++i)
            r.params[i] = p1 + i * 0.25;
        return r;
    };
    VertexStruct* offset = VertexNewEx(5, -2, 1);
    VertexStruct* axis = VertexNewEx(1, 1, 0);
    VertexStruct* scale = VertexNewEx(2, 2, 2);
    MatrixStruct* turned = MatrixNewOSRzEx(offset, axis, scale, 0.7);
    struct Row {
        const char* what;
        const MatrixStruct* matrix;
        int vertices; // the graphic has these before the record is written
        RegenLightRecord record;
    };
    const Row rows[] = {
        {"new graphic without matrix", nullptr, 0, record(0, 1, {1, 2, 3}, {0, 0, -4}, 0x00FF8040, 2, 100.0)},
        {"turned, scaled and moved graphic", turned, 0, record(1, 0, {-3, 0.5, 7}, {1, 1, 1}, 0xFFFFFFFF, 0xFFFF, -1.5)},
        {"vertices there already", turned, 2, record(5, 5, {0, 0, 0}, {0, 10, 0}, 0, 0, 0.0)},
        {"one vertex there", nullptr, 1, record(1, 1, {4, 4, 4}, {0, 0, 0}, 0xFFFFFF, 3, 1e300)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        GraphicStruct* light = Add();
        GraphicSetRegenMethod(light, method);
        GraphicSetMatrix(light, r.matrix);
        for (int i = 0; i < r.vertices; ++i) {
            VertexStruct* v = VertexNewEx(9, 9, i);
            GraphicVertexAdd(light, v);
            VertexDispose(&v);
        }
        ASSERT_TRUE(SetLightGraphicParameters(light, &r.record));
        EXPECT_EQ(GraphicVertexCount(light), 2);
        RegenLightRecord back;
        std::memset(static_cast<void*>(&back), 0x5A, sizeof back); // a record the request must fill
        ASSERT_EQ(RegenMethodRequest(app_, light, kRegenRequestLightRecord, &back), 1);
        EXPECT_EQ(back.on, r.record.on != 0);
        EXPECT_EQ(back.visible, r.record.visible != 0);
        EXPECT_EQ(back.colour, r.record.colour);
        EXPECT_EQ(back.type, r.record.type);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(back.params[i], r.record.params[i]) << "P" << i + 1;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(back.position[k], r.record.position[k], 1e-9) << k;
            EXPECT_NEAR(back.direction[k], r.record.direction[k], 1e-9) << k;
        }
        // The vertices are kept in the graphic's own coordinates.
        if (r.matrix) {
            EXPECT_GT(std::abs(VertexGetX(GraphicVertexAt(light, 0)) - r.record.position[0]), 1e-3);
        }
        // The light draws a marker.
        EXPECT_TRUE(GraphicRegen(light));
        EXPECT_EQ(GraphicCount(light, 0, GRAPHIC_CHILD_GENERATED), 1);
    }
    MatrixDispose(&turned);
    for (VertexStruct* v : {offset, axis, scale})
        VertexDispose(&v);
}

// A light without properties or vertices answers the record's defaults; no graphic, no record.
TEST_F(AuxNames, LightRecordsDefaultsAndRefusals) {
    GraphicStruct* light = Add();
    GraphicSetRegenMethod(light, RegenMethodFromName(app_, "KVLight"));
    RegenLightRecord back;
    std::memset(static_cast<void*>(&back), 0x5A, sizeof back); // a record the request must fill
    ASSERT_EQ(RegenMethodRequest(app_, light, kRegenRequestLightRecord, &back), 1);
    const RegenLightRecord defaults;
    EXPECT_EQ(std::memcmp(&back, &defaults, sizeof back), 0);
    EXPECT_EQ(RegenMethodRequest(app_, light, kRegenRequestLightRecord, nullptr), 0);
    EXPECT_EQ(RegenMethodRequest(app_, light, kRegenRequestLightRecord + 1, &back), -1);
    EXPECT_FALSE(SetLightGraphicParameters(nullptr, &defaults));
    EXPECT_FALSE(SetLightGraphicParameters(light, nullptr));
    EXPECT_EQ(GraphicVertexCount(light), 0);
}
