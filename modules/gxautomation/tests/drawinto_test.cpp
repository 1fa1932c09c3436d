// Drawing by name into a drawing's Graphics and into a GraphicSet: what the host's constructors
// receive (recorded), the shapes the array members build, texts, attribute definitions, blocks,
// inserts, groups and regions, and SetForAll over a set's members.
#include "drawscript.h"

#include <coredb/blocks.h>
#include <coredb/text.h>

#include <cfloat>

namespace drawinto_test {

using namespace drawscript;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;
using varianttest::R8;
using varianttest::Text;

const HRESULT kDeleted = HRESULT(0x80040007);

class DrawInto : public ScriptDrawingTest {
protected:
    // A new set of the drawing's GraphicSets, held.
    IDispatch* NewSet() {
        IDispatch* sets = Take(Call(drawingObject_, u"GraphicSets"));
        return Take(Call(sets, u"Add"));
    }
    IDispatch* SelectionObject() { return Take(Call(drawingObject_, u"Selection")); }
    // The arguments of a row: doubles, the one at `integerAt` as a long.
    static std::vector<VARIANT> Arguments(const std::vector<double>& numbers, int integerAt) {
        std::vector<VARIANT> out;
        for (size_t i = 0; i < numbers.size(); ++i)
            out.push_back(int(i) == integerAt ? I4(LONG(numbers[i])) : R8(numbers[i]));
        return out;
    }
};

// ---- the simple constructors ------------------------------------------------------------------------

struct ConstructorRow {
    const char16_t* member;
    std::vector<double> args;
    int integerAt; // the argument passed as a long (-1: none)
    const char* constructor;
    bool graphicsOnly; // a set reports E_NOTIMPL
};

const ConstructorRow kConstructors[] = {
    {u"AddDot", {1, 2, 3}, -1, "DwgDot", false},
    {u"AddStar", {1, 2, 3}, -1, "DwgStar", false},
    {u"AddSquare", {1, 2, 3}, -1, "DwgSquare", false},
    {u"AddCross", {1, 2, 3}, -1, "DwgCross", false},
    {u"AddCircle", {1, 2, 3}, -1, "DwgCircle", false},
    {u"AddLineSingle", {0, 1, 2, 5, 6, 7}, -1, "DwgLineSingle", false},
    {u"AddLinePolygon", {0, 0, 0, 5, 0, 0, 6}, 6, "DwgLinePolygon", false},
    {u"AddLineRectangle", {0, 0, 0, 5, 4, 0}, -1, "DwgLineRectangle", false},
    {u"AddLineRotatedRectangle", {0, 0, 0, 5, 5, 0, 2}, -1, "DwgLineRotatedRectangle", false},
    {u"AddLineMultiline", {1, 2, 3}, -1, "DwgLineMultiline", false},
    {u"AddLineIrregularPolygon", {1, 2, 3}, -1, "DwgLineIrregularPolygon", false},
    {u"AddCurveBezier", {1, 2, 3}, -1, "DwgCurveBezier", false},
    {u"AddCurveSpline", {1, 2, 3}, -1, "DwgCurveSpline", false},
    {u"AddCircleCenterAndPoint", {0, 0, 0, 3, 4, 0}, -1, "DwgCircleCenterAndPoint", false},
    {u"AddCircleDoublePoint", {0, 0, 0, 6, 0, 0}, -1, "DwgCircleDoublePoint", false},
    {u"AddCircleTriplePoint", {0, 0, 0, 4, 0, 0, 0, 4, 0}, -1, "DwgCircleTriplePoint", false},
    {u"AddEllipse", {0, 0, 0, 4, 2, 0}, -1, "DwgEllipseDoublePoint", false},
    {u"AddEllipseRotatedEllipse", {0, 0, 0, 4, 4, 0, 0, 2, 0}, -1, "DwgEllipseRotated", false},
    {u"AddEllipseFixedRatio", {0, 0, 0, 4, 0, 0, 0.5}, -1, "DwgEllipseFixedRatio", false},
    {u"AddArcCenterAndPoint", {0, 0, 0, 3, 0, 0, 0, 1.5}, -1, "DwgArcCenterAndPoint", false},
    {u"AddArcDoublePoint", {0, 0, 0, 6, 0, 0, 0, 1.5}, -1, "DwgArcDoublePoint", false},
    {u"AddArcTriplePoint", {4, 0, 0, 0, 4, 0, -4, 0, 0}, -1, "DwgArcTriplePoint", false},
    {u"AddArcElliptical", {0, 0, 0, 4, 2, 0, 0, 1}, -1, "DwgArcElliptical", false},
    {u"AddArcRotatedElliptical", {0, 0, 0, 4, 4, 0, 0, 2, 0, 0, 1}, -1, "DwgArcRotatedElliptical", false},
    {u"AddArcEllipticalFixedRatio", {0, 0, 0, 4, 0, 0, 0.5, 0, 1}, -1, "DwgArcEllipticalFixedRatio", false},
    {u"AddConstructionAngularLine", {0, 0, 0, 1, 1, 0}, -1, "DwgConstructionAngularLine", true},
    {u"AddConstructionHorizontalLine", {0, 2, 0}, -1, "DwgConstructionHorizontalLine", true},
    {u"AddConstructionVerticalLine", {2, 0, 0}, -1, "DwgConstructionVerticalLine", true},
    {u"AddConstructionCenterAndPointCircle", {0, 0, 0, 1, 0, 0}, -1, "DwgConstructionCenterAndPoint", true},
    {u"AddConstructionDoublePointCircle", {0, 0, 0, 2, 0, 0}, -1, "DwgConstructionDoublePoint", true},
    {u"AddConstructionTriplePointCircle", {1, 0, 0, 0, 1, 0, -1, 0, 0}, -1, "DwgConstructionTriplePoint", true},
};

// Each member hands its numbers unchanged to its constructor with the owner's context: the Graphics
// its parent and no words, a set the drawing's root and fifth word 1; the Selection provides none.
TEST_F(DrawInto, SimpleConstructorsAsOneTable) {
    IDispatch* set = NewSet();
    IDispatch* selection = SelectionObject();
    HostRecordConstructorCalls(true);
    for (const ConstructorRow& row : kConstructors) {
        std::string member = gx::WideToAnsi(row.member);
        for (IDispatch* owner : {graphics_, set}) {
            const bool isSet = owner == set;
            auto r = Call(owner, row.member, Arguments(row.args, row.integerAt));
            const auto calls = HostTakeConstructorCalls();
            if (isSet && row.graphicsOnly) {
                EXPECT_EQ(Code(r), E_NOTIMPL) << member;
                EXPECT_TRUE(calls.empty()) << member;
                continue;
            }
            EXPECT_EQ(r.hr, S_OK) << member << (isSet ? " (set)" : "") << " " << Description(r);
            ASSERT_EQ(calls.size(), 1u) << member;
            EXPECT_EQ(calls[0].function, row.constructor) << member;
            EXPECT_EQ(calls[0].numbers, row.args) << member;
            EXPECT_EQ(calls[0].drawing, drawing_) << member;
            EXPECT_EQ(calls[0].parent, root_) << member;
            EXPECT_EQ(calls[0].words[0], 0u) << member;
            EXPECT_EQ(calls[0].words[2], isSet ? 1u : 0u) << member;
            GraphicStruct* made = HostOf(Dispatch(r));
            ASSERT_NE(made, nullptr) << member;
            EXPECT_EQ(GraphicRecParent(made), root_) << member;
            if (isSet) {
                EXPECT_EQ(HostOf(Take(Call(set, u"Item", {I4(Long(Call(set, u"Count")) - 1)}))), made) << member;
            }
        }
        auto stub = Call(selection, row.member, Arguments(row.args, row.integerAt));
        EXPECT_EQ(Code(stub), E_NOTIMPL) << member;
        EXPECT_EQ(Description(stub), "Method not implemented.") << member;
    }
    EXPECT_TRUE(HostTakeConstructorCalls().empty());
}

// The perpendicular and the parallel measure against the given graphic; X1, Y1, Z1 of the
// perpendicular change nothing; a graphic without handle is an unexpected condition.
TEST_F(DrawInto, LinesAgainstAnotherGraphic) {
    IDispatch* base = Wrap(Polyline({0, 0, 10, 0}));
    HostRecordConstructorCalls(true);
    auto a = Call(graphics_, u"AddLinePerpendicular", {Object(base), R8(4), R8(3), R8(0), R8(1), R8(2), R8(3)});
    auto b = Call(graphics_, u"AddLinePerpendicular", {Object(base), R8(4), R8(3), R8(0), R8(9), R8(9), R8(9)});
    auto c = Call(graphics_, u"AddLineParallel", {Object(base), R8(1), R8(5), R8(0)});
    const auto calls = HostTakeConstructorCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].graphic, HostOf(base));
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{4, 3, 0}));
    EXPECT_EQ(calls[2].function, "DwgLineParallel");
    EXPECT_EQ(Points(HostOf(Dispatch(a))), (std::vector<double>{4, 3, 0, 4, 0, 0}));
    EXPECT_EQ(Points(HostOf(Dispatch(b))), Points(HostOf(Dispatch(a))));
    EXPECT_EQ(Points(HostOf(Dispatch(c))), (std::vector<double>{1, 5, 0, 11, 5, 0}));
    auto none = Call(graphics_, u"AddLineParallel", {Object(nullptr), R8(1), R8(5), R8(0)});
    EXPECT_EQ(Code(none), E_UNEXPECTED);
}

// AddLineSingle builds a line of its two points in the parent; on a deleted parent it answers
// E_UNEXPECTED without error information, and a refused shape comes back as the host answered it,
// saying why.
TEST_F(DrawInto, LineSingleAndRefusals) {
    auto line = Call(graphics_, u"AddLineSingle", {R8(0), R8(1), R8(2), R8(5), R8(6), R8(7)});
    ASSERT_EQ(line.hr, S_OK);
    EXPECT_EQ(Points(HostOf(Dispatch(line))), (std::vector<double>{0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(Long(Call(Take(Call(Dispatch(line), u"Vertices")), u"Count")), 2);
    auto polygon = Call(graphics_, u"AddLinePolygon", {R8(0), R8(0), R8(0), R8(5), R8(0), R8(0), I4(2)});
    EXPECT_EQ(Code(polygon), E_INVALIDARG);
    EXPECT_EQ(Description(polygon), "a polygon has 3 to 1024 sides");

    GraphicStruct* group = Polyline({0, 0, 1, 1});
    IDispatch* inner = Take(Call(Wrap(group), u"Graphics"));
    GraphicSetNormal(group, 0);
    auto gone = Call(inner, u"AddLineSingle", {R8(0), R8(0), R8(0), R8(1), R8(1), R8(0)});
    EXPECT_EQ(Code(gone), E_UNEXPECTED);
    EXPECT_EQ(Description(gone), "");
}

// ---- AddPolys and AddPolylines ---------------------------------------------------------------------------

// The polylines a set holds, as point lists.
std::vector<std::vector<double>> Shapes(IDispatch* set) {
    std::vector<std::vector<double>> out;
    const LONG n = Long(Call(set, u"Count"));
    for (LONG i = 0; i < n; ++i) {
        auto item = Call(set, u"Item", {I4(i)});
        GraphicStruct* g = nullptr;
        GraphicFromDispatch(Dispatch(item), &g);
        std::vector<double> points;
        for (LONG k = 0; g && k < GraphicVertexCount(g); ++k) {
            const VertexStruct* v = GraphicVertexAt(g, k);
            points.insert(points.end(), {VertexGetX(v), VertexGetY(v)});
        }
        out.push_back(points);
    }
    return out;
}

TEST_F(DrawInto, PolysByTypeAndShape) {
    // Points 0..4 at x = 0..4, y = 10 x.
    std::vector<double> five;
    for (int i = 0; i < 5; ++i) five.insert(five.end(), {double(i), 10.0 * i, 0});
    auto p = [](int i) { return std::vector<double>{double(i), 10.0 * i}; };
    auto shape = [&](std::initializer_list<int> points) {
        std::vector<double> out;
        for (int i : points) {
            auto q = p(i);
            out.insert(out.end(), q.begin(), q.end());
        }
        return out;
    };
    struct Row {
        const char* what;
        ZemoPolyType type;
        size_t doubles;
        bool variants;
        HRESULT hr;
        std::vector<std::vector<double>> shapes;
    };
    const Row rows[] = {
        {"fan of 5 closes on point 1", zemoTriangleFan, 15, false, S_OK,
         {shape({0, 1, 2, 0}), shape({0, 2, 3, 0}), shape({0, 3, 4, 0}), shape({0, 4, 1, 0})}},
        {"strip of 4", zemoTriangleStrip, 12, false, S_OK, {shape({0, 1, 2, 0}), shape({2, 1, 3, 2})}},
        {"7 doubles are 2 points", zemoLineList, 7, false, S_OK, {shape({0, 1})}},
        {"line list of VARIANTs", zemoLineList, 12, true, S_OK, {shape({0, 1}), shape({2, 3})}},
        {"line strip", zemoLineStrip, 9, false, S_OK, {shape({0, 1, 2})}},
        {"triangle list", zemoTriangleList, 15, false, S_OK, {shape({0, 1, 2, 0})}},
        {"quad list", zemoQuadList, 12, false, S_OK, {shape({0, 1, 2, 3, 0})}},
        {"irregular polygon", zemoIrregPolygon, 9, false, S_OK, {shape({0, 1, 2, 0})}},
        {"fan of 3 makes none", zemoTriangleFan, 9, false, S_OK, {}},
        {"point list", zemoPointList, 15, false, E_INVALIDARG, {}},
        {"unknown type", ZemoPolyType(9), 15, false, E_INVALIDARG, {}},
        // A polyline of one vertex, or a closed one of two, is no polygon.
        {"strip of one point", zemoLineStrip, 3, false, E_INVALIDARG, {}},
        {"irregular polygon of two points", zemoIrregPolygon, 6, false, E_INVALIDARG, {}},
    };
    for (const Row& row : rows) {
        VARIANT coords = Doubles(std::vector<double>(five.begin(), five.begin() + long(row.doubles)), row.variants);
        const LONG before = GraphicCount(root_);
        auto r = Call(graphics_, u"AddPolys", {I4(row.type), coords});
        EXPECT_EQ(Code(r), row.hr) << row.what;
        if (SUCCEEDED(row.hr)) {
            // The set is made with the first polygon: none, no set.
            IDispatch* set = Take(r);
            ASSERT_EQ(set != nullptr, !row.shapes.empty()) << row.what;
            EXPECT_EQ(Shapes(set), row.shapes) << row.what;
            for (LONG i = 0; i < LONG(row.shapes.size()); ++i) {
                GraphicStruct* g = HostOf(Take(Call(set, u"Item", {I4(i)})));
                const bool closed = row.type != zemoLineList && row.type != zemoLineStrip;
                EXPECT_EQ((GraphicRecClosed(g) & GRAPHIC_CLOSED) != 0, closed) << row.what;
            }
        }
        EXPECT_EQ(GraphicCount(root_) - before, LONG(row.shapes.size())) << row.what;
        VariantClear(&coords);
    }
}

// The coordinate shapes AddPolys and AddPolylines refuse, by reference, 2-D and empty arrays.
TEST_F(DrawInto, CoordinateShapes) {
    VARIANT r8 = Doubles({0, 0, 0, 1, 1, 0, 2, 0, 0});
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
    byRef.pparray = &r8.parray;
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {3, 0}};
    VARIANT twoD;
    VariantInit(&twoD);
    twoD.vt = VT_ARRAY | VT_R8;
    twoD.parray = SafeArrayCreate(VT_R8, 2, bounds);
    VARIANT empty = Doubles({});
    VARIANT text = Text(u"0,0,0");
    VARIANT variants = Doubles({0, 0, 0, 1, 1, 0, 2, 0, 0}, true);
    VARIANT badElement = Doubles({0, 0, 0, 1, 1, 0}, true);
    {
        LONG at = 4;
        VARIANT word = Text(u"x");
        SafeArrayPutElement(badElement.parray, &at, &word);
        VariantClear(&word);
    }
    struct Row {
        const char* what;
        VARIANT* coords;
        HRESULT polys;
        HRESULT polylines; // AddPolylines(1, coords, False)
    };
    const Row rows[] = {
        {"VT_R8", &r8, S_OK, S_FALSE},
        {"VT_R8 by reference", &byRef, S_OK, E_INVALIDARG},
        {"VARIANTs", &variants, S_OK, E_INVALIDARG},
        {"a text element", &badElement, E_INVALIDARG, E_INVALIDARG},
        {"2-D", &twoD, E_INVALIDARG, E_INVALIDARG},
        {"empty", &empty, E_INVALIDARG, E_INVALIDARG}, // a strip of no point
        {"a string", &text, E_INVALIDARG, E_INVALIDARG},
    };
    for (const Row& row : rows) {
        auto polys = Call(graphics_, u"AddPolys", {I4(zemoLineStrip), *row.coords});
        EXPECT_EQ(Code(polys), row.polys) << row.what;
        if (FAILED(row.polys)) {
            EXPECT_EQ(Dispatch(polys), nullptr) << row.what;
        }
        Take(polys);
        auto lines = Call(graphics_, u"AddPolylines", {I4(1), *row.coords, varianttest::Boolean(false)});
        EXPECT_EQ(Code(lines), row.polylines) << row.what;
        Take(lines);
    }
    for (VARIANT* v : {&r8, &twoD, &empty, &text, &variants, &badElement})
        VariantClear(v);
}

TEST_F(DrawInto, Polylines) {
    VARIANT twelve = Doubles({0, 0, 0, 1, 0, 0, 5, 5, 0, 6, 5, 0});
    auto r = Call(graphics_, u"AddPolylines", {I4(2), twelve, varianttest::Boolean(true)});
    EXPECT_EQ(r.hr, S_FALSE);
    IDispatch* set = Take(r);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Shapes(set), (std::vector<std::vector<double>>{{0, 0, 1, 0, 0, 0}, {5, 5, 6, 5, 5, 5}}));
    // Owned by the drawing's sets but not listed among them.
    EXPECT_EQ(Long(Call(Take(Call(drawingObject_, u"GraphicSets")), u"Count")), 0);
    // Fewer points than polylines would read past the data: refused before anything is built.
    const LONG before = GraphicCount(root_);
    auto tooMany = Call(graphics_, u"AddPolylines", {I4(5), twelve, varianttest::Boolean(false)});
    EXPECT_EQ(Code(tooMany), E_INVALIDARG);
    EXPECT_EQ(GraphicCount(root_), before);
    EXPECT_EQ(Code(Call(graphics_, u"AddPolylines", {I4(0), twelve, varianttest::Boolean(false)})), E_INVALIDARG);
    // When no polyline at all is made the call fails (here: every context fails on a deleted parent).
    GraphicStruct* group = Polyline({0, 0, 1, 1});
    IDispatch* inner = Take(Call(Wrap(group), u"Graphics"));
    GraphicSetNormal(group, 0);
    auto none = Call(inner, u"AddPolylines", {I4(2), twelve, varianttest::Boolean(false)});
    EXPECT_EQ(Code(none), E_UNEXPECTED);
    EXPECT_EQ(Description(none), "");
    EXPECT_EQ(Dispatch(none), nullptr);
    VariantClear(&twelve);
}

// AddPolys with a result on a collection whose graphic lies in no drawing has no sets to ask: it
// builds nothing.
TEST_F(DrawInto, PolysOutsideEveryDrawing) {
    GraphicStruct* loose = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    IDispatch* object = Wrap(loose);
    IDispatch* inner = Take(Call(object, u"Graphics"));
    VARIANT coords = Doubles({0, 0, 0, 1, 1, 0});
    auto r = Call(inner, u"AddPolys", {I4(zemoLineStrip), coords});
    EXPECT_EQ(Code(r), E_UNEXPECTED);
    EXPECT_EQ(GraphicCount(loose), 0);
    VariantClear(&coords);
}

// ---- text and attributes ---------------------------------------------------------------------------------

TEST_F(DrawInto, TextOptions) {
    HostRecordConstructorCalls(true);
    VARIANT text = Text(u"Plan");
    struct Row {
        const char* what;
        VARIANT angle, justification;
        HRESULT hr;
        double angleReceived, justificationReceived;
    };
    const Row rows[] = {
        {"both missing", Missing(), Missing(), S_OK, 0, 257},
        {"angle 45 as an integer", I4(45), Missing(), S_OK, 45, 257},
        {"angle as a real, justification empty", R8(0.5), Empty(), S_OK, 0.5, 257},
        {"justification null", Missing(), Typed(VT_NULL, 0), S_OK, 0, 257},
        {"justification 2 as a short", Missing(), Typed(VT_I2, 2), S_OK, 0, 2},
        {"angle as a string", Text(u"45"), Missing(), DISP_E_TYPEMISMATCH, 0, 0},
        {"justification as a real", Missing(), R8(2), DISP_E_TYPEMISMATCH, 0, 0},
    };
    for (const Row& row : rows) {
        // Width and Offset are accepted and change nothing.
        for (double width : {0.0, 9.0}) {
            auto r = Call(graphics_, u"AddText",
                          {text, R8(1), R8(2), R8(0), R8(5), row.angle, R8(width), R8(width), row.justification});
            EXPECT_EQ(Code(r), row.hr) << row.what;
            const auto calls = HostTakeConstructorCalls();
            if (FAILED(row.hr)) {
                EXPECT_EQ(Description(r), "Input parameter type mismatch.") << row.what;
                EXPECT_TRUE(calls.empty());
                continue;
            }
            ASSERT_EQ(calls.size(), 1u) << row.what;
            EXPECT_EQ(calls[0].text, "Plan");
            EXPECT_EQ(calls[0].numbers, (std::vector<double>{1, 2, 0, 5, row.angleReceived, row.justificationReceived}))
                << row.what;
        }
    }
    for (const Row& row : rows)
        if (row.angle.vt == VT_BSTR) VariantClear(const_cast<VARIANT*>(&row.angle));
    VariantClear(&text);
}

// The definition carries Tag as its tag and Prompt as written, its text is Default (what an insert's
// attribute takes as its value); the flag word is 0x80 with bits 1, 2, 4 and 8 of AttFlags; the call
// succeeds with an empty result.
TEST_F(DrawInto, AttributeDefinitionsAndInserts) {
    struct Row {
        LONG attFlags;
        WORD word;
    };
    VARIANT tag = Text(u"ROOM");
    VARIANT def = Text(u"101");
    VARIANT prompt = Text(u"Room number?");
    for (Row row : {Row{16, 0x80}, Row{3, 0x83}, Row{15, 0x8F}}) {
        auto r = Call(graphics_, u"AddAttributeDefinition",
                      {tag, R8(0), R8(0), R8(0), R8(2), Missing(), Missing(), Missing(), Missing(), I4(row.attFlags),
                       def, prompt});
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.value.vt == VT_DISPATCH ? r.value.pdispVal : nullptr, nullptr);
        GraphicStruct* text = nullptr;
        HostPosition pos = 0;
        for (GraphicStruct* g = GraphicFirst(root_, &pos); g; g = GraphicNext(root_, &pos)) text = g;
        ASSERT_TRUE(GraphicTextIsAttribute(text));
        EXPECT_EQ(GraphicRecTextRecord(text)->attributeFlags, row.word) << row.attFlags;
        char buf[64] = {};
        GraphicTextGetAttributeTag(text, buf, sizeof buf);
        EXPECT_STREQ(buf, "ROOM");
        GraphicTextGetAttributePrompt(text, buf, sizeof buf);
        EXPECT_STREQ(buf, "Room number?");
        GraphicGetInfoString(text, buf, sizeof buf);
        EXPECT_STREQ(buf, "101");
        GraphicSetSelected(text, 1);
    }
    // A block of the selected definitions, then an insert of it by name: it carries an attribute of
    // that tag whose value is the default.
    VARIANT name = Text(u"Door");
    auto block = Call(graphics_, u"CreateBlock", {name});
    ASSERT_EQ(block.hr, S_OK) << Description(block);
    auto insert = Call(graphics_, u"AddBlockInsertion", {name});
    ASSERT_EQ(insert.hr, S_OK) << Description(insert);
    GraphicStruct* placed = HostOf(Take(insert));
    GraphicStruct* attribute = GraphicFirst(placed, nullptr);
    ASSERT_NE(attribute, nullptr);
    char buf[64] = {};
    GraphicTextGetAttributeTag(attribute, buf, sizeof buf);
    EXPECT_STREQ(buf, "ROOM");
    GraphicGetInfoString(attribute, buf, sizeof buf);
    EXPECT_STREQ(buf, "101");
    for (VARIANT* v : {&tag, &def, &prompt, &name})
        VariantClear(v);
}

// ---- blocks, inserts, groups and regions -----------------------------------------------------------------

TEST_F(DrawInto, BlocksAndInserts) {
    // A block is made of the selected graphics: nothing selected, nothing made.
    EXPECT_EQ(Code(Call(graphics_, u"CreateBlock")), E_INVALIDARG);
    GraphicSetSelected(Polyline({0, 0, 1, 0}), 1);
    HostRecordConstructorCalls(true);
    VARIANT name = Text(u"Chair");
    auto first = Call(graphics_, u"CreateBlock", {name});
    EXPECT_EQ(first.hr, S_OK);
    IDispatch* block = Take(first);
    ASSERT_NE(block, nullptr);
    auto again = Call(graphics_, u"CreateBlock", {name});
    EXPECT_EQ(Code(again), E_FAIL);
    auto unnamed = Call(graphics_, u"CreateBlock");
    EXPECT_EQ(unnamed.hr, S_OK);
    Take(unnamed);
    auto calls = HostTakeConstructorCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Chair");
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{1, DBL_MAX, DBL_MAX, DBL_MAX, 1, 0}));
    EXPECT_EQ(calls[1].text, "Block1");
    // By name, by object and by index; the coordinates stay not given, the scale 1 and the angle 0.
    for (VARIANT which : {name, Object(block), I4(0)}) {
        auto r = Call(graphics_, u"AddBlockInsertion", {which});
        EXPECT_EQ(r.hr, S_OK) << Description(r);
        Take(r);
        calls = HostTakeConstructorCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].function, "DwgBlockInsert");
        EXPECT_EQ(std::vector<double>(calls[0].numbers.begin() + 1, calls[0].numbers.end()),
                  (std::vector<double>{DBL_MAX, DBL_MAX, DBL_MAX, 1, 1, 1, 0}));
    }
    VARIANT unknown = Text(u"Sofa");
    EXPECT_EQ(Code(Call(graphics_, u"AddBlockInsertion", {unknown})), DISP_E_BADINDEX);
    VariantClear(&unknown);
    VariantClear(&name);
}

TEST_F(DrawInto, GroupsAndRegions) {
    HostRecordConstructorCalls(true);
    auto group = Call(graphics_, u"AddGroup", {Missing()});
    EXPECT_EQ(group.hr, S_OK);
    Take(group);
    auto named = Call(graphics_, u"AddGroup", {I4(7)}); // not a string: no name, the host's next one
    EXPECT_EQ(named.hr, S_OK);
    Take(named);
    EXPECT_EQ(Code(Call(graphics_, u"AddRegion")), E_INVALIDARG);
    VARIANT name = Text(u"Floor");
    Polyline({0, 0, 1, 0, 1, 1}, true);
    auto region = Call(graphics_, u"AddRegion", {name});
    EXPECT_EQ(region.hr, S_OK);
    Take(region);
    const auto calls = HostTakeConstructorCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "Group1");
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{0, 1}));
    EXPECT_EQ(calls[1].text, "Group2");
    EXPECT_EQ(calls[2].function, "DwgRegionCreate");
    EXPECT_EQ(calls[2].numbers, (std::vector<double>{0, 3}));
    VariantClear(&name);
}

// ---- the GraphicSet's own members ------------------------------------------------------------------------

TEST_F(DrawInto, SetConstructorsAndLookups) {
    IDispatch* set = NewSet();
    auto line = Call(set, u"AddLineSingle", {R8(0), R8(0), R8(0), R8(1), R8(1), R8(0)});
    ASSERT_EQ(line.hr, S_OK);
    EXPECT_EQ(Long(Call(set, u"Count")), 1);
    EXPECT_EQ(Dispatch(Call(set, u"Item", {I4(0)})), Dispatch(line));
    // GraphicFromID finds any graphic of the drawing, member or not.
    GraphicStruct* other = Polyline({5, 5, 6, 6});
    auto found = Call(set, u"GraphicFromID", {I4(GraphicGetID(other))});
    EXPECT_EQ(HostOf(Dispatch(found)), other);
    EXPECT_EQ(Code(Call(set, u"GraphicFromID", {I4(99999)})), E_UNEXPECTED);
    for (const char16_t* stub : {u"MoveRelative", u"Scale"})
        EXPECT_EQ(Code(Call(set, stub, {R8(1), R8(1), R8(1)})), E_NOTIMPL);
    // A set of a query over a collection without drawing can construct nothing.
    GraphicStruct* loose = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    IDispatch* inner = Take(Call(Wrap(loose), u"Graphics"));
    VARIANT query = Text(u"");
    auto querySet = Call(inner, u"QuerySet", {query});
    VariantClear(&query);
    if (IDispatch* q = Take(querySet)) {
        auto r = Call(q, u"AddLineSingle", {R8(0), R8(0), R8(0), R8(1), R8(1), R8(0)});
        EXPECT_EQ(Code(r), E_UNEXPECTED);
        EXPECT_EQ(Description(r), "");
    }
}

// SetForAll goes over every member and answers the first failure; members before a failing one keep
// the new value.
TEST_F(DrawInto, SetForAll) {
    IDispatch* set = NewSet();
    VARIANT color = Text(u"PenColor");
    EXPECT_EQ(Call(set, u"SetForAll", {color, I4(255)}).hr, S_FALSE);
    EXPECT_EQ(Code(Call(set, u"SetForAll", {I4(1), I4(255)})), E_INVALIDARG);
    std::vector<GraphicStruct*> members;
    for (int i = 0; i < 4; ++i) {
        auto r = Call(set, u"AddLineSingle", {R8(i), R8(0), R8(0), R8(i), R8(1), R8(0)});
        members.push_back(HostOf(Dispatch(r)));
    }
    EXPECT_EQ(Call(set, u"SetForAll", {color, I4(255)}).hr, S_OK);
    for (GraphicStruct* g : members) EXPECT_EQ(GraphicGetPenColor(g), 255);
    // Each member carries a property "Note": a text on every one but the third, which holds a number
    // and refuses a word. A later member's success does not hide the third's failure, and the others
    // take the new value.
    for (size_t i = 0; i < members.size(); ++i) {
        VARIANT initial = i == 2 ? I4(1) : Text(u"-");
        EXPECT_NE(GraphicAddProperty(members[i], "Note", &initial), 0);
        VariantClear(&initial);
    }
    VARIANT note = Text(u"Note");
    VARIANT word = Text(u"oak");
    auto r = Call(set, u"SetForAll", {note, word});
    EXPECT_EQ(Code(r), DISP_E_TYPEMISMATCH) << Description(r);
    for (size_t i : {0u, 1u, 3u}) {
        IDispatch* property = Take(Call(Take(Call(Take(Call(set, u"Item", {I4(LONG(i))})), u"Properties")), u"Item", {note}));
        auto value = Call(property, u"Value");
        ASSERT_EQ(value.value.vt, VT_BSTR) << i;
        EXPECT_EQ(gx::WideToAnsi(value.value.bstrVal), "oak") << i;
    }
    // A property a member lacks stops the walk at that member with its failure.
    VARIANT missing = Text(u"NoSuchProperty");
    EXPECT_TRUE(FAILED(Code(Call(set, u"SetForAll", {missing, I4(1)}))));
    for (VARIANT* v : {&note, &word, &missing, &color})
        VariantClear(v);
}

} // namespace drawinto_test
