// Properties of graphics by ID (built-in, schema and added, every type road), attribute tags, and the
// calls that measure or place one graphic.
#include "coredb_fixture.h"

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

namespace graphicprops_test {

// A regen class with a 16-bit unsigned property, an array of reals and a free-typed one.
const char* const kClass = "TestPropsClass";

// Every test starts with one custom graphic in the model, bound to a regen class with three schema
// properties. The tests rely on the order in which those are registered.
class GraphicPropsTest : public DrawingTest {
protected:
    // The order matters: the base class provides the drawing, the class must be registered before
    // the graphic can be bound to its number, and the graphic is bound before it is added.
    void SetUp() override {
        DrawingTest::SetUp();
        regen_ = HostRegisterRegenClass(HostRegenClass{
            kClass, {{"Count16", VT_UI2}, {"Knots", VT_ARRAY | VT_R8}, {"Free", VT_VARIANT}}, {}, {}, {}});
        ASSERT_NE(regen_, 0);
        g_ = NewGraphic(GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g_, regen_);
        ASSERT_NE(GraphicAdd(DrawingGetModelRoot(d_), g_), nullptr);
    }
    // A name that is not found fails the test but does not stop it; the caller then goes on with
    // whatever ID the lookup left.
    LONG Id(const char* name) {
        LONG id = 0;
        EXPECT_TRUE(GraphicGetIDsOfNames(g_, name, 1, 0, &id)) << name;
        return id;
    }
    // The buffer is not initialised, so it is read only when the call reports a length. A result
    // of 0 becomes a text that shows up plainly in a comparison.
    std::string Name(LONG id) {
        char buf[128];
        const int n = GraphicPropertyName(g_, id, buf, sizeof buf);
        return n ? std::string(buf) : "<none>";
    }
    // The caller owns the array, directly or through the VARIANT it is put into.
    // SafeArrayPutElement takes the index by address and copies the element, so the vector may go
    // away afterwards.
    static SAFEARRAY* Reals(std::vector<double> values) {
        SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
        for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
            SafeArrayPutElement(a, &i, &values[static_cast<size_t>(i)]);
        return a;
    }

    int regen_ = 0;
    GraphicStruct* g_ = nullptr;
};

TEST_F(GraphicPropsTest, EveryKindOfPropertyByIdWithItsType) {
    VARIANT added;
    VariantInit(&added);
    added.vt = VT_BSTR;
    added.bstrVal = SysAllocString(u"oak");
    ASSERT_TRUE(GraphicAddProperty(g_, "Material", &added));
    // Frees the string. The property must not depend on it: its type is still read as a string
    // further down.
    VariantClear(&added);

    // Built-in ones first, then the schema's, then the added one.
    const int count = GraphicPropertyCount(g_);
    // Seven built-in ones, three from the schema and the added one make 11, which is also the
    // length of the name list below.
    ASSERT_EQ(count, HOST_PROPERTY_BUILTIN_COUNT + 3 + 1);
    // Two zeroed slots more than needed, so that a write past the count would be seen.
    std::vector<LONG> map(static_cast<size_t>(count) + 2, 0);
    EXPECT_EQ(GraphicPropertyMap(g_, map.data(), count + 2), count);
    EXPECT_EQ(map[static_cast<size_t>(count)], 0); // nothing beyond the count
    // The result is the number of entries written, which the capacity limits; it is not the number
    // of properties.
    EXPECT_EQ(GraphicPropertyMap(g_, map.data(), 2), 2); // a short map is not overrun
    GraphicPropertyMap(g_, map.data(), count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Name(map[static_cast<size_t>(i)]));
    EXPECT_EQ(names, (std::vector<std::string>{"PenColor", "PenStyle", "PenWidth", "PenScale", "Layer", "BrushStyle",
                                               "BrushColor", "Count16", "Knots", "Free", "Material"}));
    EXPECT_EQ(Name(0x7000), "<none>");

    // Values: set and read back through VARIANTs, each converted to the property's type.
    VARIANT v;
    VariantInit(&v);
    // One real serves every row. 1234 fits a 32-bit integer, a 16-bit unsigned one and a real
    // without loss, so each read can be compared exactly.
    v.vt = VT_R8;
    v.dblVal = 1234.0;
    struct Road {
        const char* name;
        WORD typeBefore; // before a value is set
        WORD typeAfter;
        VARTYPE read;    // what a read gives after the set
    };
    // Two behaviours are mixed here. The pen properties and Count16 have a fixed type and convert
    // the real to it, for example 1234.0 to an unsigned 1234. Free and Material take the type of
    // the value, so both turn into reals, Material even though it held a string.
    const Road roads[] = {
        {"PenColor", VT_I4, VT_I4, VT_I4},
        {"PenWidth", VT_R8, VT_R8, VT_R8},
        {"Count16", VT_UI2, VT_UI2, VT_UI2},
        {"Free", VT_EMPTY, VT_R8, VT_R8},
        {"Material", VT_BSTR, VT_R8, VT_R8},
    };
    for (const Road& road : roads) {
        const LONG id = Id(road.name);
        EXPECT_EQ(GraphicPropertyType(g_, id, 1), road.typeBefore) << road.name;
        ASSERT_TRUE(GraphicSetProperty(g_, id, VT_VARIANT, &v)) << road.name;
        EXPECT_EQ(GraphicPropertyType(g_, id, 1), road.typeAfter) << road.name;
        VARIANT out;
        VariantInit(&out);
        ASSERT_TRUE(GraphicGetPropertyEx(g_, id, 1, VT_VARIANT, &out)) << road.name;
        EXPECT_EQ(out.vt, road.read) << road.name;
        // The value read is converted back to a real, so one comparison covers every row whatever
        // type came out.
        VARIANT r8;
        VariantInit(&r8);
        EXPECT_EQ(VariantChangeType(&r8, &out, 0, VT_R8), S_OK);
        EXPECT_EQ(r8.dblVal, 1234.0) << road.name;
        VariantClear(&out);
    }
    EXPECT_EQ(GraphicGetPenColor(g_), 1234); // the built-in one is the record's

    // The array property: schema arrays 0x2000, a free-typed one holding an array 0x1000.
    VARIANT arr;
    VariantInit(&arr);
    arr.vt = VT_ARRAY | VT_R8;
    arr.parray = Reals({0.0, 0.5, 1.0});
    const LONG knots = Id("Knots");
    // The type is known from the schema before any value is set, unlike that of Free, which was
    // empty until it got one.
    EXPECT_EQ(GraphicPropertyType(g_, knots, 1), HOST_PROPERTY_ARRAY | VT_R8);
    VARIANT out;
    VariantInit(&out);
    // A declared property without a value is a failed read, not an empty success, and the output
    // stays empty.
    EXPECT_FALSE(GraphicGetPropertyEx(g_, knots, 1, VT_VARIANT, &out)); // no value yet
    EXPECT_EQ(out.vt, VT_EMPTY);
    // The VARIANT still holds the real 1234 from the rows above.
    EXPECT_FALSE(GraphicSetProperty(g_, knots, VT_VARIANT, &v)); // a number is no array
    ASSERT_TRUE(GraphicSetProperty(g_, knots, VT_VARIANT, &arr));
    ASSERT_TRUE(GraphicGetPropertyEx(g_, knots, 1, VT_VARIANT, &out));
    EXPECT_EQ(out.vt, VT_ARRAY | VT_R8);
    VariantClear(&out);
    // Free held a real until now and accepts the array in its place. Its flag differs from that of
    // Knots because here the array comes from the value and not from the declaration.
    ASSERT_TRUE(GraphicSetProperty(g_, Id("Free"), VT_VARIANT, &arr));
    EXPECT_EQ(GraphicPropertyType(g_, Id("Free"), 1), HOST_PROPERTY_ARRAY_VALUE | VT_R8);
    VariantClear(&arr);

    // A value of another type comes in that type's layout; a type without one fails. Unknown IDs fail.
    const LONG colour = 5;
    EXPECT_TRUE(GraphicSetProperty(g_, Id("PenColor"), VT_I4, &colour));
    EXPECT_EQ(GraphicGetPenColor(g_), 5);
    EXPECT_FALSE(GraphicSetProperty(g_, Id("PenColor"), VT_UNKNOWN, &v));
    EXPECT_FALSE(GraphicGetPropertyEx(g_, 0x7000, 1, VT_VARIANT, &out));
    EXPECT_FALSE(GraphicSetProperty(g_, 0x7000, VT_VARIANT, &v));
    // Asking for the type of an unknown ID gives the same answer as a free-typed property without
    // a value, so the type alone does not tell whether the ID exists.
    EXPECT_EQ(GraphicPropertyType(g_, 0x7000, 1), VT_EMPTY);
}

TEST_F(GraphicPropsTest, NamesAndEnumeration) {
    // The first flag is for the lookup on the graphic, the second for the lookup through the regen
    // method, the third for whether the ID found is a built-in one.
    struct Case {
        const char* name;
        bool plain, regen, builtin;
    };
    const Case cases[] = {
        {"pencolor", true, false, true}, // built-in names, any case
        {"COUNT16", true, true, false},  // the schema's, by the regen method too
        {"Nothing", false, false, false},
    };
    for (const Case& c : cases) {
        LONG id = 0, regenId = 0;
        EXPECT_EQ(GraphicGetIDsOfNames(g_, c.name, 1, 0, &id) != 0, c.plain) << c.name;
        // The regen method knows only its own schema, so it does not find a pen property. The ID
        // starts at 0, and the -1 expected below proves that a failed lookup writes its output.
        EXPECT_EQ(RegenMethodGetIDsOfNames(app_, regen_, g_, c.name, 1, 0, &regenId) != 0, c.regen) << c.name;
        if (c.regen) {
            EXPECT_EQ(regenId, id) << c.name;
        } else {
            EXPECT_EQ(regenId, -1) << c.name;
        }
        // This also runs for the unknown name: what the failed lookup leaves in the ID must not
        // pass for a built-in property.
        EXPECT_EQ(IsGraphicBuiltInProperty(id) != 0, c.builtin) << c.name;
    }

    SAFEARRAY *ids = nullptr, *names = nullptr, *types = nullptr;
    const int n = GraphicEnumerateProperties(g_, &ids, &names, &types, 7);
    ASSERT_EQ(n, GraphicPropertyCount(g_));
    // Counting from 0, the built-in ones take 0 to 6, Count16 is 7 and Knots is 8.
    LONG i = 8; // Knots
    LONG id = 0;
    BSTR name = nullptr;
    VARIANT type;
    VariantInit(&type);
    SafeArrayGetElement(ids, &i, &id);
    SafeArrayGetElement(names, &i, &name);
    // The three arrays differ in element type: the IDs are LONGs, the names BSTRs, and each type
    // is a VARIANT holding a 16-bit integer.
    SafeArrayGetElement(types, &i, &type);
    EXPECT_EQ(id, Id("Knots"));
    EXPECT_EQ(std::u16string(name), u"Knots");
    EXPECT_EQ(type.vt, VT_I2);
    EXPECT_EQ(type.iVal, HOST_PROPERTY_ARRAY | VT_R8);
    // SafeArrayGetElement hands out a copy of the string, which is freed here apart from the
    // array.
    SysFreeString(name);
    for (SAFEARRAY* a : {ids, names, types})
        SafeArrayDestroy(a);

    // The pointers still hold the arrays destroyed above, so the null seen afterwards must have
    // been written by the call, even though it had no graphic to list.
    EXPECT_EQ(GraphicEnumerateProperties(nullptr, &ids, &names, &types, 7), 0);
    EXPECT_EQ(ids, nullptr);

    // The property dialog is only recorded.
    const int before = HostEditPropertiesCalls();
    GraphicEditProperties(g_);
    GraphicStruct* last = nullptr;
    EXPECT_EQ(HostEditPropertiesCalls(&last), before + 1);
    EXPECT_EQ(last, g_);
}

TEST_F(GraphicPropsTest, AttributeTagOfAnyLength) {
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    const std::string tag(200, 'T');
    ASSERT_TRUE(GraphicTextSetAttribute(text, nullptr, tag.c_str()));
    // Without a buffer the call gives the length, not counting the NUL: 200 characters need 201
    // bytes.
    EXPECT_EQ(GraphicTextGetAttribute(text, 0, nullptr, 0, 0, 0), 200); // the length first
    // Filled with a letter, so the terminator at index 200 can only come from the call.
    std::vector<char> whole(201, 'x');
    EXPECT_EQ(GraphicTextGetAttribute(text, 0, whole.data(), 201, 0, 0), 200);
    EXPECT_EQ(std::string(whole.data()), tag);
    char small[8];
    // Eight bytes hold seven characters and the NUL. The result is what was copied, not the full
    // length of 200.
    EXPECT_EQ(GraphicTextGetAttribute(text, 0, small, sizeof small, 0, 0), 7); // cut, NUL-ended
    EXPECT_EQ(std::string(small), "TTTTTTT");
    GraphicTextAttributeDispose(text);
    EXPECT_EQ(GraphicTextGetAttribute(text, 0, nullptr, 0, 0, 0), 0); // plain text has none
    GraphicDispose(&text);
}

TEST_F(GraphicPropsTest, MeshTextHeightAndWorkPlane) {
    GraphicStruct* mesh = NewGraphic(GRAPHIC_KIND_MESH);
    GraphicRecSetMeshSize(mesh, 3, 4);
    LONG m = 0, n = 0;
    EXPECT_TRUE(MeshGetDimensions(mesh, &m, &n));
    EXPECT_EQ(m, 3);
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(MeshGetDimensions(g_, &m, &n));
    GraphicDispose(&mesh);

    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    VertexStruct* at = VertexNewEx(0, 0, 0);
    ASSERT_TRUE(TextSetVWHAEx(text, at, 0, 2.5, 0, "one\rtwo", 0));
    VertexDispose(&at);
    EXPECT_GT(GraphicGetTextHeight(text, 0), 0.0);
    // The text has two lines, and both calls must still agree on its height.
    EXPECT_EQ(GraphicGetTextHeight(text, 0), TextGetH(text));
    GraphicDispose(&text);

    VertexStruct* offset = VertexNewEx(5, 6, 7);
    MatrixStruct* plane = MatrixOffsetEx(nullptr, offset);
    VertexDispose(&offset);
    MatrixStruct* applied = nullptr;
    // On success the output is a matrix that the caller disposes of.
    EXPECT_TRUE(GraphicPlaceToWorkPlane(g_, plane, 0, &applied));
    ASSERT_NE(applied, nullptr);
    EXPECT_TRUE(MatrixEqual(applied, plane));
    EXPECT_TRUE(MatrixEqual(GraphicGetMatrix(g_), plane));
    EXPECT_NE(applied, GraphicGetMatrix(g_)); // a copy of the caller's own
    MatrixDispose(&applied);
    // A null plane is refused and leaves no matrix behind to dispose of.
    EXPECT_FALSE(GraphicPlaceToWorkPlane(g_, nullptr, 0, &applied));
    EXPECT_EQ(applied, nullptr);
    MatrixDispose(&plane);
}

TEST_F(GraphicPropsTest, DistanceToOneGraphic) {
    GraphicStruct* corner = NewGraphic(GRAPHIC_KIND_CUSTOM); // (0,0)-(10,0)-(10,10)
    AddPoint(corner, 0, 0, 0);
    AddPoint(corner, 10, 0, 0);
    AddPoint(corner, 10, 10, 0);
    GraphicStruct* square = NewGraphic(GRAPHIC_KIND_CUSTOM); // closed: the fourth side counts
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}})
        AddPoint(square, x, y, 0);
    // Closing adds the side from the last point (0, 4) back to the first. It follows segments 0 to
    // 2 and so gets index 3.
    GraphicRecSetClosed(square, GRAPHIC_CLOSED);
    GraphicStruct* circle = NewGraphic(GRAPHIC_KIND_ARC);
    // Centre (1, 1) and radius 2: the point (5, 1) lies 4 from the centre, so 2 from the circle,
    // and the nearest spot is (3, 1).
    ASSERT_TRUE(ArcSetXYR(circle, 1, 1, 0, 2));
    GraphicStruct* quarter = NewGraphic(GRAPHIC_KIND_ARC);
    // The arc runs from (1, 0) to (0, 1). The point (-1, -0.5) faces the open part, so an end is
    // nearest: (0, 1) at the root of 1 + 2.25, about 1.80, beats (1, 0) at the root of 4 + 0.25,
    // about 2.06.
    ASSERT_TRUE(ArcSetXYRSE(quarter, 0, 0, 0, 1, 0, M_PI / 2));
    GraphicStruct* moved = NewGraphic(GRAPHIC_KIND_CUSTOM); // seen through its own matrix
    AddPoint(moved, 0, 0, 0);
    AddPoint(moved, 1, 0, 0);
    VertexStruct* up = VertexNewEx(0, 0, 5);
    MatrixStruct* lift = MatrixOffsetEx(nullptr, up);
    // The points stay at z 0 in the graphic, and the matrix lifts them to z 5. A point at z 0 is
    // therefore 5 away, and the closest point comes back in lifted coordinates.
    GraphicSetMatrix(moved, lift);
    MatrixDispose(&lift);
    VertexDispose(&up);

    struct Case {
        const char* what;
        GraphicStruct* graphic;
        double px, py, pz;
        double distance, cx, cy, cz;
        LONG index;
        bool arcPart;
    };
    // The foot of the perpendicular must fall on the segment, or an end counts. For the point (-3,
    // -4) the nearest is the corner (0, 0), at the root of 9 + 16, which is 5.
    const Case cases[] = {
        {"first segment", corner, 5, 3, 0, 3, 5, 0, 0, 0, false},
        {"second segment", corner, 12, 5, 0, 2, 10, 5, 0, 1, false},
        {"beyond an end", corner, -3, -4, 0, 5, 0, 0, 0, 0, false},
        {"closing side", square, -1, 2, 0, 1, 0, 2, 0, 3, false},
        {"circle", circle, 5, 1, 0, 2, 3, 1, 0, 0, true},
        {"arc end", quarter, -1, -0.5, 0, std::hypot(1.0, 1.5), 0, 1, 0, 0, true},
        {"own matrix", moved, 0.5, 0, 0, 5, 0.5, 0, 5, 0, false},
    };
    for (const Case& c : cases) {
        VertexStruct* point = VertexNewEx(c.px, c.py, c.pz);
        // The outputs are new for each row, and the index starts at an impossible -1, so no result
        // can be left over from the row before.
        VertexStruct* closest = VertexNewFromEx(nullptr);
        GraphicStruct* part = NewGraphic(GRAPHIC_KIND_CUSTOM);
        LONG index = -1;
        const double d = GraphicGetDistanceEx(c.graphic, 0, point, 0, closest, part, &index, 1e11, 2303, 0, 1, 0);
        EXPECT_NEAR(d, c.distance, 1e-9) << c.what;
        EXPECT_NEAR(VertexGetX(closest), c.cx, 1e-9) << c.what;
        EXPECT_NEAR(VertexGetY(closest), c.cy, 1e-9) << c.what;
        EXPECT_NEAR(VertexGetZ(closest), c.cz, 1e-9) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        // The part handed back has the kind of what was hit: an arc for an arc, full or partial
        // like its source, and otherwise a graphic with the two ends of the segment.
        if (c.arcPart) {
            EXPECT_EQ(GraphicRecKind(part), GRAPHIC_KIND_ARC) << c.what;
            EXPECT_EQ(ArcIsComplete(part), ArcIsComplete(c.graphic)) << c.what;
        } else {
            EXPECT_EQ(GraphicVertexCount(part), 2) << c.what;
        }
        GraphicDispose(&part);
        VertexDispose(&closest);
        VertexDispose(&point);
    }

    // Nothing to measure: the limit, the outputs as they were.
    GraphicStruct* empty = NewGraphic(GRAPHIC_KIND_CUSTOM);
    VertexStruct* point = VertexNewEx(1, 2, 3);
    // Values that no measurement here would give, so an output that was touched would show.
    VertexStruct* closest = VertexNewEx(7, 7, 7);
    LONG index = 42;
    // Compared without a tolerance, because the limit passed in comes straight back. The part may
    // be left out with a null.
    EXPECT_EQ(GraphicGetDistanceEx(empty, 0, point, 0, closest, nullptr, &index, 1e11, 2303, 0, 1, 0), 1e11);
    EXPECT_EQ(VertexGetX(closest), 7);
    EXPECT_EQ(index, 42);
    VertexDispose(&closest);
    VertexDispose(&point);
    // The loop disposes through a copy of each pointer, so the named variables must not be used
    // after it.
    for (GraphicStruct* g : {empty, corner, square, circle, quarter, moved})
        GraphicDispose(&g);
}

} // namespace graphicprops_test
