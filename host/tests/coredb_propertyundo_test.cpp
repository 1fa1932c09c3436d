// Text properties kept with the named properties, property changes with undo, and the undo of the
// selection flag, the coordinate-system table and entry names while an undo record is open.
#include <coredb.h>
#include "coredb_fixture.h"

#include <functional>
#include <string>

namespace {

// GraphicGetStringProperty returns text the caller must release, so it is copied first and then
// disposed of. The marker for a null answer keeps a missing property apart from one whose text is
// empty.
std::string StringProperty(GraphicStruct* g, const char* name) {
    char* text = GraphicGetStringProperty(g, name);
    if (!text) return "<none>";
    std::string copy = text;
    DBAPIDisposeEx(text);
    return copy;
}

// A missing entry reads as a marker instead of a name, so creating or deleting an entry shows up
// as a changed string in the undo cases.
std::string EntryName(TableStruct* table, TableEntry id) {
    char name[260] = "";
    if (!IsTableEntryExists(table, id)) return "<none>";
    TableEntryGetName(table, id, name, sizeof name);
    return name;
}

// Splits a flat index from 0 to 15 into row and column of a 4 x 4 matrix: 6 becomes row 1, column
// 2.
double Element(MatrixStruct* m, int i) {
    return MatrixGetElement(m, i / 4, i % 4);
}

} // namespace

// Gives each test a plain graphic already in model space. The base SetUp must run first because it
// provides the drawing, and a failed assertion in SetUp keeps the test body from running.
class PropertyUndo : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        g_ = GraphicAdd(DrawingGetModelRoot(d_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        ASSERT_NE(g_, nullptr);
    }
    GraphicStruct* g_ = nullptr;
};

TEST_F(PropertyUndo, TextPropertiesShareTheStoreOfNamedProperties) {
    EXPECT_EQ(GraphicGetStringProperty(g_, "#$AUX@_NAME"), nullptr);
    ASSERT_TRUE(GraphicSetStringProperty(g_, "#$AUX@_NAME", "Door 1"));
    EXPECT_EQ(StringProperty(g_, "#$AUX@_NAME"), "Door 1");
    LONG id = -1;
    // Stored in capitals and looked up in small letters: names are matched without regard to case.
    EXPECT_TRUE(GraphicGetIDsOfNames(g_, "#$aux@_name", 1, 0, &id)); // found as every named property
    EXPECT_GT(id, 0);
    ASSERT_TRUE(GraphicSetStringProperty(g_, "#$AUX@_NAME", "Door 2")); // replaced, not added twice
    const int count = GraphicPropertyCount(g_);
    // A null text empties the property but keeps it, so the count stays the same and the text
    // reads as empty. Only GraphicDeleteProperty makes the name answer null again.
    ASSERT_TRUE(GraphicSetStringProperty(g_, "#$AUX@_NAME", nullptr));
    EXPECT_EQ(GraphicPropertyCount(g_), count);
    EXPECT_EQ(StringProperty(g_, "#$AUX@_NAME"), "");
    EXPECT_TRUE(GraphicDeleteProperty(g_, "#$AUX@_NAME"));
    EXPECT_EQ(GraphicGetStringProperty(g_, "#$AUX@_NAME"), nullptr);
    // A number added by name reads as its text; the built-in Layer reads as the layer's name.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 42;
    ASSERT_TRUE(GraphicAddProperty(g_, "Count", &number));
    EXPECT_EQ(StringProperty(g_, "Count"), "42");
    const TableEntry walls = LayerNew(d_, "Walls", 1, 0, 0, 0, 1);
    GraphicSetLayer(g_, walls);
    EXPECT_EQ(StringProperty(g_, "Layer"), "Walls");
    EXPECT_EQ(GraphicPropertyType(g_, HOST_PROPERTY_LAYER, 1), VT_BSTR);
    // Nothing for null arguments.
    EXPECT_EQ(GraphicGetStringProperty(nullptr, "Layer"), nullptr);
    EXPECT_FALSE(GraphicSetStringProperty(g_, nullptr, "x"));
    EXPECT_FALSE(GraphicSetStringProperty(nullptr, "x", "x"));
}

TEST_F(PropertyUndo, TheLayerPropertyIsWrittenByNameOrById) {
    const TableEntry walls = LayerNew(d_, "Walls", 1, 0, 0, 0, 1);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"Walls");
    EXPECT_TRUE(GraphicSetProperty(g_, HOST_PROPERTY_LAYER, VT_VARIANT, &v));
    EXPECT_EQ(GraphicGetLayer(g_), walls);
    VariantClear(&v);
    // VariantClear has reset the type to VT_EMPTY, so it must be set again before the next string.
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"No such layer");
    EXPECT_FALSE(GraphicSetProperty(g_, HOST_PROPERTY_LAYER, VT_VARIANT, &v));
    EXPECT_EQ(GraphicGetLayer(g_), walls);
    VariantClear(&v);
    const LONG one = 1;
    // The type argument decides what the pointer means: with VT_I4 it points to a plain LONG
    // holding the layer's id, with VT_VARIANT to a whole variant.
    EXPECT_TRUE(GraphicSetProperty(g_, HOST_PROPERTY_LAYER, VT_I4, &one));
    EXPECT_EQ(GraphicGetLayer(g_), 1);
}

// Each change through GraphicSetPropertyUndo is taken back by UndoEngineUndo and made again by
// UndoEngineRedo, inside an undo record or as a step of its own.
TEST_F(PropertyUndo, PropertyChangesAreUndoneAndRedone) {
    const TableEntry walls = LayerNew(d_, "Walls", 1, 0, 0, 0, 1);
    // These starting values are the "before" texts of the cases, 1 for the layer and 7 for the
    // pen, and are set before any step count is taken.
    GraphicSetLayer(g_, 1);
    GraphicSetPenColor(g_, 7);
    ASSERT_TRUE(GraphicSetStringProperty(g_, "Note", "old"));
    // A named property has no fixed id, so it is looked up after the property exists.
    LONG note = -1;
    ASSERT_TRUE(GraphicGetIDsOfNames(g_, "Note", 1, 0, &note));
    const LONG red = 0xFF;
    // The value pointer is untyped and must match the type beside it: a LONG for VT_I4 and, for
    // VT_BSTR here, a plain char string. The reader is a function so that the state is fetched
    // anew after each undo and redo.
    struct Case {
        const char* what;
        LONG id;
        VARTYPE type;
        const void* value;
        std::function<std::string()> read;
        std::string before, after;
    };
    const Case cases[] = {
        {"pen colour", HOST_UNDO_PROPERTY_PEN_COLOR, VT_I4, &red,
         [&] { return std::to_string(GraphicGetPenColor(g_)); }, "7", "255"},
        {"layer", HOST_UNDO_PROPERTY_LAYER, VT_I4, &walls, [&] { return std::to_string(GraphicGetLayer(g_)); },
         "1", std::to_string(walls)},
        {"named text", note, VT_BSTR, "new", [&] { return StringProperty(g_, "Note"); }, "old", "new"},
    };
    for (bool record : {true, false}) {
        for (const Case& c : cases) {
            // Taken anew for each case, since only the difference counts: a change must add
            // exactly one step, with or without an open record.
            const int steps = UndoEngineGetStepCount(d_, 0);
            if (record) UndoEngineStartRecord(d_, "Change");
            ASSERT_TRUE(GraphicSetPropertyUndo(g_, c.id, c.type, c.value)) << c.what;
            if (record) UndoEngineEndRecord(d_, 0);
            EXPECT_EQ(c.read(), c.after) << c.what;
            EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps + 1) << c.what;
            ASSERT_TRUE(UndoEngineUndo(d_)) << c.what;
            EXPECT_EQ(c.read(), c.before) << c.what;
            ASSERT_TRUE(UndoEngineRedo(d_)) << c.what;
            EXPECT_EQ(c.read(), c.after) << c.what;
            // Leaves the starting value in place, which the second pass, without a record, needs
            // for its own "before" check.
            ASSERT_TRUE(UndoEngineUndo(d_)) << c.what;
        }
    }
    EXPECT_FALSE(GraphicSetPropertyUndo(nullptr, 1, VT_I4, &red));
    EXPECT_FALSE(GraphicSetPropertyUndo(g_, 1, VT_I4, nullptr));
    EXPECT_FALSE(GraphicSetPropertyUndo(g_, 0x7000, VT_I4, &red)); // an unknown id
}

// A property added and deleted inside one step comes back by undo with its text.
TEST_F(PropertyUndo, ADeletedPropertyComesBack) {
    // Set before the record opens, so the step holds the deletion alone and undo brings the
    // property back instead of removing it altogether.
    ASSERT_TRUE(GraphicSetStringProperty(g_, "#$AUX@_CATEGORIES", "a|b"));
    UndoEngineStartRecord(d_, "Remove");
    EXPECT_TRUE(GraphicDeleteProperty(g_, "#$AUX@_CATEGORIES"));
    UndoEngineEndRecord(d_, 0);
    EXPECT_EQ(StringProperty(g_, "#$AUX@_CATEGORIES"), "<none>");
    ASSERT_TRUE(UndoEngineUndo(d_));
    EXPECT_EQ(StringProperty(g_, "#$AUX@_CATEGORIES"), "a|b");
    ASSERT_TRUE(UndoEngineRedo(d_));
    EXPECT_EQ(StringProperty(g_, "#$AUX@_CATEGORIES"), "<none>");
}

// The changes recorded only while an undo record is open: outside one they make no step.
TEST_F(PropertyUndo, TableAndSelectionChangesUndoInsideAnUndoRecord) {
    TableStruct* ucs = UcsGetHandle(d_);
    MatrixStruct* turned = MatrixRotateZEx(nullptr, 1.0);
    const TableEntry front = UcsNew(d_, "Front", nullptr);
    ASSERT_NE(front, 0);
    const TableEntry walls = LayerNew(d_, "Walls", 1, 0, 0, 0, 1);
    // Stays 0 until the "ucs new" case runs, so the first read finds no entry. Afterwards it keeps
    // the id even when the entry is undone, so redo must restore the entry under that same id for
    // the read to match.
    TableEntry made = 0;
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<std::string()> read;
    };
    const Case cases[] = {
        {"selection", [&] { GraphicSetSelected(g_, 1); }, [&] { return std::to_string(GraphicGetSelected(g_)); }},
        {"ucs new", [&] { made = UcsNew(d_, "Top", turned); },
         [&] { return EntryName(ucs, made) + (UcsGetMatrix(d_, made) ? " matrix" : ""); }},
        {"ucs matrix", [&] { UcsSetMatrix(d_, front, turned); },
         [&] { return std::to_string(Element(UcsGetMatrix(d_, front), 0)); }},
        {"ucs delete", [&] { UcsDelete(d_, front); }, [&] { return EntryName(ucs, front); }},
        {"ucs rename", [&] { TableEntrySetName(ucs, front, "Side"); }, [&] { return EntryName(ucs, front); }},
        {"layer rename", [&] { TableEntrySetName(LayerGetHandle(d_), walls, "Outer walls"); },
         [&] { return EntryName(LayerGetHandle(d_), walls); }},
    };
    // Each case ends undone, and later cases rely on it: "ucs rename" needs the Front entry that
    // "ucs delete" removed just before.
    for (const Case& c : cases) {
        const int steps = UndoEngineGetStepCount(d_, 0);
        const std::string before = c.read();
        UndoEngineStartRecord(d_, c.what);
        c.change();
        UndoEngineEndRecord(d_, 0);
        const std::string after = c.read();
        // Without this, a change that did nothing would pass the undo and redo comparisons.
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps + 1) << c.what;
        ASSERT_TRUE(UndoEngineUndo(d_)) << c.what;
        EXPECT_EQ(c.read(), before) << c.what;
        ASSERT_TRUE(UndoEngineRedo(d_)) << c.what;
        EXPECT_EQ(c.read(), after) << c.what;
        ASSERT_TRUE(UndoEngineUndo(d_)) << c.what;
        EXPECT_EQ(c.read(), before) << c.what;
    }
    // Outside an undo record the change is made and no step recorded.
    const int steps = UndoEngineGetStepCount(d_, 0);
    GraphicSetSelected(g_, 1);
    TableEntrySetName(ucs, front, "Side");
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), steps);
    EXPECT_EQ(EntryName(ucs, front), "Side");
    // The matrix was passed to both UcsNew and UcsSetMatrix and is still the test's own to dispose
    // of.
    MatrixDispose(&turned);
}

TEST_F(PropertyUndo, CopiesOfCoordinateSystemsAndTheWorkPlaneGraphic) {
    const TableEntry plain = UcsNew(d_, "Plain", nullptr);
    EXPECT_EQ(UcsGetMatrix(d_, plain), nullptr); // made without a matrix
    // For an entry without a matrix the copy is an identity matrix, which the caller disposes of,
    // where UcsGetMatrix answers null. A null copy therefore means that the entry or the drawing
    // is missing.
    MatrixStruct* copy = UcsGetCopyOfMatrix(d_, plain);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(MatrixIsIdentity(copy));
    MatrixDispose(&copy);
    EXPECT_EQ(UcsGetCopyOfMatrix(d_, 999), nullptr);
    EXPECT_EQ(UcsGetCopyOfMatrix(nullptr, plain), nullptr);
    EXPECT_FALSE(UcsDelete(d_, 999));
    EXPECT_TRUE(UcsDelete(d_, plain));
    EXPECT_FALSE(IsTableEntryExists(UcsGetHandle(d_), plain));

    GraphicStruct* plane = DrawingGetWorkPlaneGraphic(d_);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(DrawingGetWorkPlaneGraphic(d_), plane); // one per drawing
    // The one graphic counted is the one SetUp added.
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d_)), 1); // outside the spaces
    MatrixStruct* turned = MatrixRotateZEx(nullptr, 0.5);
    WorkPlaneSetMatrix(d_, turned);
    // Fetched again and compared by value: the graphic's matrix has to follow the work plane when
    // that is set.
    EXPECT_TRUE(MatrixEqual(GraphicGetMatrix(DrawingGetWorkPlaneGraphic(d_)), turned));
    MatrixDispose(&turned);
    EXPECT_EQ(DrawingGetWorkPlaneGraphic(nullptr), nullptr);
}
