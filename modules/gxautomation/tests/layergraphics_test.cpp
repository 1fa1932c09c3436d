// The graphics on a layer driven by name through the Layer: counting, indexing, enumerating,
// selecting, moving, removing, clearing and querying the root's children on the layer, and the
// members that draw one graphic onto the layer through the host's constructors.
#include "drawscript.h"
#include "gxmodule.h"

#include <coredb/notify.h>
#include <coredb/text.h>

#include <cmath>
#include <deque>

namespace layergraphics_test {

using namespace drawscript;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;
using varianttest::R8;

// Two different refusals share the code DISP_E_BADINDEX, so the tests compare the description as
// well. This text goes with a name or a position the layer lacks; the next one goes with a
// position outside the drawing's own count of graphics, negative ones included.
const char* const kNotFound = "Element requested was not found in collection.";
const char* const kOutOfBounds = "Array index is out of bounds.";

// Fixture with two layers made straight through the host. Walls is the layer under test; Doors
// holds graphics that the Walls object must pass over, so a member that forgot to filter by layer
// would give a wrong count or a wrong graphic.
class LayerGraphics : public ScriptDrawingTest {
protected:
    void SetUp() override {
        ScriptDrawingTest::SetUp();
        walls_ = LayerNew(drawing_, "Walls", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
        doors_ = LayerNew(drawing_, "Doors", 1, 0, 0, 0, HOST_LINESTYLE_SOLID);
        layer_ = LayerObject(u"Walls");
        ASSERT_NE(layer_, nullptr);
    }
    // The VARIANT only borrows its string: texts_ owns the BSTR until the fixture goes. Do not
    // clear such a VARIANT, or the string would be freed twice.
    VARIANT Text(const char16_t* text) {
        texts_.emplace_back(text);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = texts_.back().m_str;
        return v;
    }
    // Goes the way a script goes, through the drawing's Layers and their Item, and leaves both
    // objects to Take, so the pointer returned is not the caller's to release.
    IDispatch* LayerObject(const char16_t* name) {
        IDispatch* layers = Take(Call(drawingObject_, u"Layers"));
        return Take(Call(layers, u"Item", {Text(name)}));
    }
    // A named line of the root on a layer.
    GraphicStruct* OnLayer(TableEntry layer, const char* name, double y = 0) {
        // A line from (0, y) to (1, y). Name and layer are set before GraphicAdd, so the graphic
        // is already on its layer when it becomes a child of the root.
        GraphicStruct* g = Polyline({0, y, 1, y});
        GraphicSetInfoString(g, name);
        GraphicSetLayer(g, layer);
        GraphicAdd(root_, g);
        return g;
    }
    // Ten graphics of the root, the third and the seventh on Walls.
    std::vector<GraphicStruct*> Ten() {
        std::vector<GraphicStruct*> out;
        // The index i counts from 0, so the third and seventh are out[2] and out[6]. On Walls
        // these are positions 0 and 1, named "g" and "Seven"; the other eight are on Doors and are
        // also named "g".
        for (int i = 0; i < 10; ++i)
            out.push_back(OnLayer(i == 2 || i == 6 ? walls_ : doors_, i == 6 ? "Seven" : "g", i));
        return out;
    }

    // A deque, because emplace_back leaves its existing elements where they are. A growing vector
    // could copy the strings and free the old ones, and VARIANTs made earlier by Text would then
    // point at freed memory.
    std::deque<CComBSTR> texts_;
    TableEntry walls_ = 0, doors_ = 0;
    // Borrowed: the reference is the one kept in held_. A test that wants the object gone has to
    // release that entry, as the enumeration test does.
    IDispatch* layer_ = nullptr;
};

// A position on the layer comes from walking the root's children in order and counting those on
// Walls. With Ten, position 0 is all[2] and position 1 is all[6], however many Doors graphics lie
// between.
TEST_F(LayerGraphics, CountItemAndFindIndexWalkTheLayersGraphics) {
    const std::vector<GraphicStruct*> all = Ten();
    EXPECT_EQ(Long(Call(layer_, u"Count")), 2);
    EXPECT_EQ(HostOf(Take(Call(layer_, u"Item", {I4(0)}))), all[2]);
    // A 16-bit integer is as good an index as a 32-bit one. A real is not, even a whole one: R8(1)
    // in the rows below is a type mismatch.
    EXPECT_EQ(HostOf(Take(Call(layer_, u"Item", {Typed(VT_I2, 1)}))), all[6]);
    struct Row {
        VARIANT index;
        HRESULT code;
        const char* text;
    };
    const Row rows[] = {
        {I4(5), DISP_E_BADINDEX, kNotFound},      // within the drawing's ten, past the layer's two
        {I4(10), DISP_E_BADINDEX, kOutOfBounds},  // past the drawing's ten
        {I4(-1), DISP_E_BADINDEX, kOutOfBounds},
        {R8(1), DISP_E_TYPEMISMATCH, "Input parameter type mismatch."},
    };
    for (const Row& row : rows) {
        auto r = Call(layer_, u"Item", {row.index});
        EXPECT_EQ(Code(r), row.code) << row.text;
        EXPECT_EQ(Description(r), row.text);
    }
    // _FindIndex is the reverse of Item: it takes the graphic's host handle as a long and answers
    // its position on the layer, so all[6] gives 1 and not 6.
    EXPECT_EQ(Long(Call(layer_, u"_FindIndex", {I4(HostHandleToI4(all[6]))})), 1);
    auto other = Call(layer_, u"_FindIndex", {I4(HostHandleToI4(all[3]))});
    EXPECT_EQ(Code(other), DISP_E_BADINDEX);
    // A zero handle is a bad argument with no description, while the handle of a real graphic on
    // another layer, just above, is a bad index.
    auto zero = Call(layer_, u"_FindIndex", {I4(0)});
    EXPECT_EQ(Code(zero), E_INVALIDARG);
    EXPECT_EQ(Description(zero), "");
    // GraphicFromID answers the layer's own graphics only, failing bare.
    EXPECT_EQ(HostOf(Take(Call(layer_, u"GraphicFromID", {I4(GraphicGetID(all[2]))}))), all[2]);
    auto elsewhere = Call(layer_, u"GraphicFromID", {I4(GraphicGetID(all[3]))});
    EXPECT_EQ(Code(elsewhere), E_FAIL);
    EXPECT_EQ(Description(elsewhere), "");
}

TEST_F(LayerGraphics, ItemByNameInAnyCaseOnThisLayerOnly) {
    OnLayer(doors_, "Door");
    GraphicStruct* first = OnLayer(walls_, "North");
    OnLayer(walls_, "north");
    // Two graphics on Walls match when case is ignored, "North" and "north"; the earlier child of
    // the root wins. "Door" exists in the drawing but on the other layer, so the next lookup has
    // to fail.
    EXPECT_EQ(HostOf(Take(Call(layer_, u"Item", {Text(u"NORTH")}))), first);
    auto door = Call(layer_, u"Item", {Text(u"Door")});
    EXPECT_EQ(Code(door), DISP_E_BADINDEX);
    EXPECT_EQ(Description(door), kNotFound);
    // The candidates that do not match are let go again: only the match keeps an object.
    EXPECT_EQ(GraphicGetWrapper(OnLayer(walls_, "Other")), nullptr);
    // This lookup finds "North" again, which already has its object from the first lookup, so no
    // second wrapper should appear.
    Call(layer_, u"Item", {Text(u"north")});
    HostPosition pos = 0;
    int wrapped = 0;
    // Walks all the root's children, not just those of Walls. By now there are four: Door, North,
    // north and Other. Only North may have a wrapper; a lookup that kept the objects of its
    // rejected candidates would raise the count above 1.
    for (GraphicStruct* g = GraphicFirst(root_, &pos); g; g = GraphicNext(root_, &pos)) wrapped += GraphicGetWrapper(g) != nullptr;
    EXPECT_EQ(wrapped, 1);
}

TEST_F(LayerGraphics, EnumerationAndItsCloneWalkTheLayer) {
    const std::vector<GraphicStruct*> all = Ten();
    auto r = Call(layer_, u"_NewEnum");
    ASSERT_TRUE(r.value.vt == VT_UNKNOWN || r.value.vt == VT_DISPATCH);
    CComPtr<IEnumVARIANT> e;
    ASSERT_EQ(r.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    // Answers null for the end of the walk and for a failure alike. The CComVariant releases the
    // fetched object on return, which is fine for the result: it is a host graphic, kept by the
    // root and not by its object.
    auto next = [&](IEnumVARIANT* from) -> GraphicStruct* {
        CComVariant v;
        ULONG fetched = 0;
        if (from->Next(1, &v, &fetched) != S_OK || v.vt != VT_DISPATCH) return nullptr;
        return HostOf(v.pdispVal);
    };
    EXPECT_EQ(next(e), all[2]);
    // The clone is taken after one graphic has been fetched. It does not continue from there: its
    // first Next below gives all[2] again, where the original goes on to all[6].
    CComPtr<IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(next(e), all[6]);
    EXPECT_EQ(next(e), nullptr);
    // A clone starts a new walk, and outlives the Layer it came from.
    e.Release();
    // Gives up the test's reference to the Layer by hand. The entry is set to null and then
    // erased, so that held_ no longer lists a pointer whose reference is gone, and layer_ is
    // cleared because it would dangle.
    for (IDispatch*& held : held_) {
        if (held == layer_) {
            held->Release();
            held = nullptr;
        }
    }
    std::erase(held_, nullptr);
    layer_ = nullptr;
    EXPECT_EQ(next(clone), all[2]);
    EXPECT_EQ(next(clone), all[6]);
    // The clone has reached its last graphic by now. A clone of it still begins at the first one,
    // so the position is not carried over at any depth.
    CComPtr<IEnumVARIANT> again;
    ASSERT_EQ(clone->Clone(&again), S_OK);
    EXPECT_EQ(next(again), all[2]);
}

TEST_F(LayerGraphics, SelectAndUnselectTellEachGraphic) {
    const std::vector<GraphicStruct*> all = Ten();
    for (auto [member, selected] : {std::pair{u"Select", 1}, std::pair{u"Unselect", 0}}) {
        // Forgets the calls made so far, among them those of the previous pass, so that the list
        // gathered below belongs to this member alone.
        HostClearDbCalls();
        ASSERT_EQ(Code(Call(layer_, member)), S_OK);
        // In the Select pass the expected value is true for 2 and 6 only. In the Unselect pass
        // selected is 0, so the condition is false for all ten, the Doors graphics included.
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(GraphicGetSelected(all[i]) != 0, selected && (i == 2 || i == 6)) << i;
        std::vector<GraphicStruct*> notified;
        for (const HostDbCall& c : HostDbCalls())
            if (c.function == "NotifyEngineNotify" && c.mode == 31) notified.push_back(c.graphic);
        // Comparing whole vectors checks three things at once: both Walls graphics are notified,
        // each once and in the order of the root, and none of the eight on Doors is.
        EXPECT_EQ(notified, (std::vector<GraphicStruct*>{all[2], all[6]}));
    }
}

TEST_F(LayerGraphics, AddGraphicMovesOnlyTheLayerAndRemoveTakesTheGraphicOut) {
    const std::vector<GraphicStruct*> all = Ten();
    // all[4] is already a child of the root, on Doors. AddGraphic changes its layer and does not
    // append it again, so Walls now lists all[2], all[4], all[6] and the newcomer is at position
    // 1, not at the end.
    EXPECT_EQ(Code(Call(layer_, u"AddGraphic", {Object(Wrap(all[4]))})), S_OK);
    EXPECT_EQ(GraphicGetLayer(all[4]), walls_);
    EXPECT_EQ(HostOf(Take(Call(layer_, u"Item", {I4(1)}))), all[4]) << "it keeps its place";
    EXPECT_EQ(Code(Call(layer_, u"AddGraphic", {Object(nullptr)})), E_POINTER);
    // Add makes a graphic of the drawing's Graphics and puts it on the layer.
    auto added = Call(layer_, u"Add");
    ASSERT_EQ(added.hr, S_OK) << Description(added);
    GraphicStruct* made = HostOf(Take(added));
    EXPECT_EQ(GraphicGetLayer(made), walls_);
    EXPECT_EQ(GraphicRecParent(made), root_);
    // Two from Ten, the one moved from Doors and the one just made by Add.
    EXPECT_EQ(Long(Call(layer_, u"Count")), 4);

    auto removed = Call(layer_, u"Remove", {I4(0)});
    ASSERT_EQ(removed.hr, S_OK) << Description(removed);
    // Remove answers the graphic it took out, still usable through its object. Only its tie to the
    // root is gone, which is why its parent is null and the count falls from 4 to 3.
    EXPECT_EQ(HostOf(Take(removed)), all[2]);
    EXPECT_EQ(GraphicRecParent(all[2]), nullptr);
    EXPECT_EQ(Long(Call(layer_, u"Count")), 3);
    EXPECT_EQ(Code(Call(layer_, u"Remove", {I4(5)})), DISP_E_BADINDEX);
}

TEST_F(LayerGraphics, ClearTakesTheLayersFilteredChildren) {
    struct Row {
        const char* what;
        // Judged by the rows, the value selects kinds of children and is more than a yes or no: 0
        // acts like an omitted argument, and 0x181 takes the plain line too. A Boolean and -1 are
        // refused as mismatches and must remove nothing.
        VARIANT cosmeticOnly;
        HRESULT hr;
        bool plainGoes;
    } rows[] = {
        {"missing: the ordinary ones", Missing(), S_OK, true},
        {"0", I4(0), S_OK, true},
        {"0x181: the ordinary, generated and cosmetic ones", I4(0x181), S_OK, true},
        {"True", Typed(VT_BOOL, -1), DISP_E_TYPEMISMATCH, false},
        {"-1", I4(-1), DISP_E_TYPEMISMATCH, false},
    };
    // Each row brings its own pair, one line on Walls and one on Doors. Only the first may go; the
    // second shows that Clear keeps to its layer.
    for (Row& row : rows) {
        GraphicStruct* plain = OnLayer(walls_, "plain");
        GraphicStruct* other = OnLayer(doors_, "other");
        EXPECT_EQ(Code(Call(layer_, u"Clear", {row.cosmeticOnly})), row.hr) << row.what;
        // What the root's walk still lists (a deleted child stays for the undo, unlisted).
        auto listed = [&](GraphicStruct* g) {
            HostPosition pos = 0;
            // Walks with the mask for ordinary children, the kind that OnLayer makes, so a line
            // that Clear has deleted is not met even if its record still exists.
            const DWORD mask = GRAPHIC_CHILD_NORMAL;
            for (GraphicStruct* c = GraphicFirst(root_, &pos, 0, mask); c; c = GraphicNext(root_, &pos, 0, mask))
                if (c == g) return true;
            return false;
        };
        EXPECT_EQ(!listed(plain), row.plainGoes) << row.what;
        EXPECT_TRUE(listed(other)) << row.what;
        // Removes what the row left behind: the Doors line, and after a refusal the Walls line as
        // well. The listed check keeps a line that is already deleted from being deleted again.
        for (GraphicStruct* g : {plain, other})
            if (listed(g)) GraphicDelete(root_, g);
    }
    // Checked once after accepted and refused calls alike: none of them may leave a notify record
    // open on the drawing.
    EXPECT_EQ(HostNotifyRecordDepth(drawing_), 0);
}

TEST_F(LayerGraphics, QuerySetSeesTheLayersGraphicsOnly) {
    Ten();
    // The condition fits all ten graphics: nine are named "g" and one "Seven". The count of 2
    // therefore comes from the layer alone.
    auto r = Call(layer_, u"QuerySet", {Text(u"Name like \"S*\" or Name = \"g\"")});
    ASSERT_EQ(r.hr, S_OK) << Description(r);
    IDispatch* set = Take(r);
    EXPECT_EQ(Long(Call(set, u"Count")), 2);
    // A query without a match succeeds with an empty set. Only the unfinished expression below is
    // an error.
    auto none = Call(layer_, u"QuerySet", {Text(u"Name = \"Door\"")});
    ASSERT_EQ(none.hr, S_OK);
    EXPECT_EQ(Long(Call(Take(none), u"Count")), 0);
    EXPECT_EQ(Code(Call(layer_, u"QuerySet", {Text(u"Name = ")})), E_INVALIDARG);
}

// ---- the one-graphic members ----------------------------------------------------------------------------

struct ShapeRow {
    const char16_t* member;
    // Held as reals whatever the member takes, since the recorded call also lists its numbers as
    // reals and the two are compared directly. Arguments turns the one at integerAt into a long.
    std::vector<double> args;
    int integerAt; // the argument passed as a long (-1: none)
    const char* constructor;
    int kind;
    std::vector<double> points; // the vertices made, x y z each (empty: not looked at)
};

// One row for each member that draws from numbers alone. The points follow from the arguments:
// AddSquare at (1, 2) has corners half a unit away, from (0.5, 1.5) to (1.5, 2.5), and
// AddLineRectangle fills in the two corners between (0, 0) and (5, 4). In the AddLinePolygon row
// the first 6 is the last argument's value and the second is its index. Members given a single
// point start with that one vertex.
const ShapeRow kShapes[] = {
    {u"AddDot", {1, 2, 3}, -1, "DwgDot", GRAPHIC_KIND_CUSTOM, {1, 2, 3}},
    {u"AddStar", {1, 2, 3}, -1, "DwgStar", GRAPHIC_KIND_CUSTOM, {}},
    {u"AddSquare", {1, 2, 0}, -1, "DwgSquare", GRAPHIC_KIND_CUSTOM, {0.5, 1.5, 0, 1.5, 1.5, 0, 1.5, 2.5, 0, 0.5, 2.5, 0}},
    {u"AddCross", {1, 2, 3}, -1, "DwgCross", GRAPHIC_KIND_CUSTOM, {}},
    {u"AddCircle", {1, 2, 3}, -1, "DwgCircle", GRAPHIC_KIND_ARC, {}},
    {u"AddLineSingle", {0, 1, 2, 5, 6, 7}, -1, "DwgLineSingle", GRAPHIC_KIND_CUSTOM, {0, 1, 2, 5, 6, 7}},
    {u"AddLinePolygon", {0, 0, 0, 5, 0, 0, 6}, 6, "DwgLinePolygon", GRAPHIC_KIND_CUSTOM, {}},
    {u"AddLineRectangle", {0, 0, 0, 5, 4, 0}, -1, "DwgLineRectangle", GRAPHIC_KIND_CUSTOM, {0, 0, 0, 5, 0, 0, 5, 4, 0, 0, 4, 0}},
    {u"AddLineRotatedRectangle", {0, 0, 0, 4, 0, 0, 2}, -1, "DwgLineRotatedRectangle", GRAPHIC_KIND_CUSTOM, {0, 0, 0, 4, 0, 0, 4, 2, 0, 0, 2, 0}},
    {u"AddLineMultiline", {1, 2, 3}, -1, "DwgLineMultiline", GRAPHIC_KIND_CUSTOM, {1, 2, 3}},
    {u"AddLineIrregularPolygon", {1, 2, 3}, -1, "DwgLineIrregularPolygon", GRAPHIC_KIND_CUSTOM, {1, 2, 3}},
    {u"AddCurveBezier", {1, 2, 3}, -1, "DwgCurveBezier", GRAPHIC_KIND_CUSTOM, {1, 2, 3}},
    {u"AddCurveSpline", {1, 2, 3}, -1, "DwgCurveSpline", GRAPHIC_KIND_CUSTOM, {1, 2, 3}},
    {u"AddCircleCenterAndPoint", {0, 0, 0, 3, 4, 0}, -1, "DwgCircleCenterAndPoint", GRAPHIC_KIND_ARC, {}},
    {u"AddCircleDoublePoint", {0, 0, 0, 6, 0, 0}, -1, "DwgCircleDoublePoint", GRAPHIC_KIND_ARC, {}},
    {u"AddCircleTriplePoint", {0, 0, 0, 4, 0, 0, 0, 4, 0}, -1, "DwgCircleTriplePoint", GRAPHIC_KIND_ARC, {}},
    {u"AddEllipse", {0, 0, 0, 4, 2, 0}, -1, "DwgEllipseDoublePoint", GRAPHIC_KIND_ARC, {}},
    {u"AddEllipseRotatedEllipse", {0, 0, 0, 4, 4, 0, 0, 2, 0}, -1, "DwgEllipseRotated", GRAPHIC_KIND_ARC, {}},
    {u"AddEllipseFixedRatio", {0, 0, 0, 4, 0, 0, 0.5}, -1, "DwgEllipseFixedRatio", GRAPHIC_KIND_ARC, {}},
    {u"AddArcCenterAndPoint", {0, 0, 0, 3, 0, 0, 0, 1.5}, -1, "DwgArcCenterAndPoint", GRAPHIC_KIND_ARC, {}},
    {u"AddArcDoublePoint", {0, 0, 0, 6, 0, 0, 0, 1.5}, -1, "DwgArcDoublePoint", GRAPHIC_KIND_ARC, {}},
    {u"AddArcTriplePoint", {4, 0, 0, 0, 4, 0, -4, 0, 0}, -1, "DwgArcTriplePoint", GRAPHIC_KIND_ARC, {}},
    {u"AddArcElliptical", {0, 0, 0, 4, 2, 0, 0, 1}, -1, "DwgArcElliptical", GRAPHIC_KIND_ARC, {}},
    {u"AddArcRotatedElliptical", {0, 0, 0, 4, 4, 0, 0, 2, 0, 0, 1}, -1, "DwgArcRotatedElliptical", GRAPHIC_KIND_ARC, {}},
    {u"AddArcEllipticalFixedRatio", {0, 0, 0, 4, 0, 0, 0.5, 0, 1}, -1, "DwgArcEllipticalFixedRatio", GRAPHIC_KIND_ARC, {}},
};

// With integerAt at -1 no index matches, so the numbers all go as reals.
std::vector<VARIANT> Arguments(const std::vector<double>& numbers, int integerAt) {
    std::vector<VARIANT> out;
    for (size_t i = 0; i < numbers.size(); ++i)
        out.push_back(int(i) == integerAt ? I4(LONG(numbers[i])) : R8(numbers[i]));
    return out;
}

// Each member hands its numbers to its constructor with the record (drawing, root, layer, 0, 0); the
// graphic made lies on the layer although the drawing's current layer is another.
TEST_F(LayerGraphics, OneGraphicMembersDrawOntoTheLayer) {
    // Doors is the current layer here and Walls the one being drawn on, so a member that used the
    // current layer would fail the layer checks below.
    TableSetStringVar(DrawingRecVarTable(drawing_), 21009, "Doors");
    HostRecordConstructorCalls(true);
    for (const ShapeRow& row : kShapes) {
        const std::string member = gx::WideToAnsi(row.member);
        auto r = Call(layer_, row.member, Arguments(row.args, row.integerAt));
        ASSERT_EQ(r.hr, S_OK) << member << " " << Description(r);
        // Taking the calls also empties the record, so each row sees exactly one call: its own.
        const auto calls = HostTakeConstructorCalls();
        ASSERT_EQ(calls.size(), 1u) << member;
        EXPECT_EQ(calls[0].function, row.constructor) << member;
        EXPECT_EQ(calls[0].numbers, row.args) << member;
        EXPECT_EQ(calls[0].drawing, drawing_) << member;
        EXPECT_EQ(calls[0].parent, root_) << member;
        EXPECT_EQ(calls[0].words[0], DWORD(walls_)) << member;
        EXPECT_EQ(calls[0].words[1], 0u) << member;
        EXPECT_EQ(calls[0].words[2], 0u) << member;
        GraphicStruct* made = HostOf(Take(r));
        ASSERT_NE(made, nullptr) << member;
        EXPECT_EQ(GraphicRecKind(made), row.kind) << member;
        EXPECT_EQ(GraphicGetLayer(made), walls_) << member;
        EXPECT_EQ(GraphicRecParent(made), root_) << member;
        // The kind, layer and parent are checked for every row; the vertices only where the table
        // gives them. They are compared with a tolerance because some are computed, while the
        // numbers handed over above must be equal.
        if (row.points.empty()) continue;
        const std::vector<double> points = Points(made);
        ASSERT_EQ(points.size(), row.points.size()) << member;
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points[i], row.points[i], 1e-9) << member << " " << i;
    }
    // Walls began empty and each row left one graphic on it, so none was lost or drawn twice.
    EXPECT_EQ(Long(Call(layer_, u"Count")), LONG(std::size(kShapes)));
}

TEST_F(LayerGraphics, LinesAgainstAGraphicAndWhatDrawsNothing) {
    // The base line is never added to the root: the members need only its object to measure
    // against.
    IDispatch* base = Wrap(Polyline({0, 0, 10, 0}));
    HostRecordConstructorCalls(true);
    auto a = Call(layer_, u"AddLinePerpendicular", {Object(base), R8(4), R8(3), R8(0), R8(1), R8(2), R8(3)});
    auto b = Call(layer_, u"AddLineParallel", {Object(base), R8(1), R8(5), R8(0)});
    // The base runs along y = 0 from x = 0 to 10. The perpendicular starts at the given point (4,
    // 3) and ends at its foot (4, 0). The parallel starts at (1, 5) and keeps the base's length
    // and direction, so it ends at (11, 5).
    EXPECT_EQ(Points(HostOf(Take(a))), (std::vector<double>{4, 3, 0, 4, 0, 0}));
    EXPECT_EQ(Points(HostOf(Take(b))), (std::vector<double>{1, 5, 0, 11, 5, 0}));
    EXPECT_EQ(HostTakeConstructorCalls().size(), 2u);
    // No graphic to measure against is an invalid pointer; nothing reaches the host.
    for (const char16_t* member : {u"AddLinePerpendicular", u"AddLineParallel"}) {
        std::vector<VARIANT> args{Object(nullptr), R8(1), R8(5), R8(0)};
        // AddLinePerpendicular takes three numbers more than AddLineParallel. Giving each its full
        // count makes sure that the null object is what gets refused, not the number of arguments.
        if (std::u16string_view(member) == u"AddLinePerpendicular") args.insert(args.end(), {R8(0), R8(0), R8(0)});
        auto none = Call(layer_, member, args);
        EXPECT_EQ(Code(none), E_POINTER);
        EXPECT_EQ(Description(none), "Invalid pointer supplied for output parameter.");
    }
    // The construction members fail bare, whatever the coordinates.
    const std::pair<const char16_t*, int> construction[] = {
        {u"AddConstructionAngularLine", 6},          {u"AddConstructionHorizontalLine", 3},
        {u"AddConstructionVerticalLine", 3},         {u"AddConstructionCenterAndPointCircle", 6},
        {u"AddConstructionDoublePointCircle", 6},    {u"AddConstructionTriplePointCircle", 9}};
    for (auto [member, count] : construction) {
        std::vector<double> numbers;
        for (int i = 0; i < count; ++i) numbers.push_back(i);
        auto r = Call(layer_, member, Arguments(numbers, -1));
        EXPECT_EQ(Code(r), E_FAIL) << gx::WideToAnsi(member);
        EXPECT_EQ(Description(r), "") << gx::WideToAnsi(member);
    }
    // The two good calls were taken out above, so an empty record covers both loops: neither a
    // missing base nor a construction member got as far as a constructor.
    EXPECT_TRUE(HostTakeConstructorCalls().empty());
    EXPECT_EQ(Code(Call(layer_, u"AddBlockInsertion", {Text(u"B")})), E_NOTIMPL);
}

// A constructor's failure comes back as it is; a graphic made whose object cannot be is disposed of.
TEST_F(LayerGraphics, FailuresLeaveNoGraphic) {
    const LONG before = GraphicCount(root_, 0, GRAPHIC_CHILD_NORMAL);
    // Applies to the next constructor call only. The second AddLineSingle below gets past its
    // constructor and fails later, when the object is made.
    HostFailNextConstructor(E_ACCESSDENIED);
    auto refused = Call(layer_, u"AddLineSingle", Arguments({0, 0, 0, 1, 1, 0}, -1));
    EXPECT_EQ(Code(refused), E_ACCESSDENIED);
    EXPECT_EQ(GraphicCount(root_, 0, GRAPHIC_CHILD_NORMAL), before);
    gxauto::FailObjectCreation(0);
    auto unwrapped = Call(layer_, u"AddLineSingle", Arguments({0, 0, 0, 1, 1, 0}, -1));
    // Put back at once, before any check, because the Count call at the end needs the creation of
    // objects to work again.
    gxauto::FailObjectCreation(-1);
    EXPECT_TRUE(FAILED(unwrapped.hr));
    // Here the constructor had succeeded, so an unchanged count means that the finished graphic
    // was taken out again. The test asks only for some failure, not for a certain code.
    EXPECT_EQ(GraphicCount(root_, 0, GRAPHIC_CHILD_NORMAL), before);
    EXPECT_EQ(Long(Call(layer_, u"Count")), 0);
}

TEST_F(LayerGraphics, TextAngleAndJustification) {
    HostRecordConstructorCalls(true);
    struct Row {
        const char* what;
        VARIANT angle, justification;
        HRESULT hr;
        // What the constructor should receive. Not looked at in the refused rows, which leave the
        // loop before the comparison.
        double angleSeen, justificationSeen;
    } rows[] = {
        {"omitted", Missing(), Missing(), S_OK, 0, 257},
        {"empty", Empty(), Empty(), S_OK, 0, 257},
        {"integers", I4(2), Typed(VT_I2, 2), S_OK, 2, 2},
        {"a real angle", R8(0.5), I4(1), S_OK, 0.5, 1},
        {"a real justification", R8(0.5), R8(2), DISP_E_TYPEMISMATCH, 0, 0},
        {"a text angle", Text(u"x"), Missing(), DISP_E_TYPEMISMATCH, 0, 0},
    };
    // An omitted argument and an empty one both give the defaults, angle 0 and justification 257.
    // The angle may be an integer or a real, the justification only an integer, and a text is not
    // converted to an angle.
    for (const Row& row : rows) {
        auto r = Call(layer_, u"AddText",
                      {Text(u"Wall A"), R8(10), R8(5), R8(0), R8(2.5), row.angle, Missing(), Missing(), row.justification});
        EXPECT_EQ(Code(r), row.hr) << row.what;
        const auto calls = HostTakeConstructorCalls();
        // A wrong type must be noticed before the host is called, so there is no recorded call and
        // no graphic to check.
        if (row.hr != S_OK) {
            EXPECT_TRUE(calls.empty()) << row.what;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << row.what;
        EXPECT_EQ(calls[0].numbers, (std::vector<double>{10, 5, 0, 2.5, row.angleSeen, row.justificationSeen}))
            << row.what;
        EXPECT_EQ(calls[0].text, "Wall A");
        EXPECT_EQ(GraphicGetLayer(HostOf(Take(r))), walls_);
    }
}

// The definition is the layer's new text: its tag and prompt as given, its text the default, the flag
// word 0x80 with the low four bits of AttFlags.
TEST_F(LayerGraphics, AttributeDefinitionsKeepTheLowFlagBits) {
    // Worked through: 0x0F lies wholly in the low four bits and gives 0x80 | 0x0F = 0x8F. 0x10 is
    // the first bit above them and is dropped, which leaves 0x80.
    for (auto [given, word] : {std::pair{0x0F, 0x8F}, std::pair{0x10, 0x80}}) {
        auto r = Call(layer_, u"AddAttributeDefinition",
                      {Text(u"ROOM"), R8(0), R8(0), R8(0), R8(2), Missing(), Missing(), Missing(), Missing(), I4(given),
                       Text(u"101"), Text(u"Number?")});
        ASSERT_EQ(r.hr, S_OK) << Description(r);
        GraphicStruct* text = HostOf(Take(r));
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(GraphicTextIsAttribute(text));
        EXPECT_EQ(GraphicRecTextRecord(text)->attributeFlags, word) << given;
        EXPECT_EQ(GraphicGetLayer(text), walls_);
        char buf[64] = {};
        GraphicTextGetAttributeTag(text, buf, sizeof buf);
        EXPECT_STREQ(buf, "ROOM");
        GraphicTextGetAttributePrompt(text, buf, sizeof buf);
        EXPECT_STREQ(buf, "Number?");
        // The default is kept as the graphic's info string, the same place where OnLayer puts a
        // name, while tag and prompt have readers of their own.
        GraphicGetInfoString(text, buf, sizeof buf);
        EXPECT_STREQ(buf, "101");
    }
}

} // namespace layergraphics_test
