// The Selection of a drawing driven by name: it reads the host's selected state each time, changes it
// with announcements and one refresh, groups, clears, draws and saves the selected graphics, and
// lives inside its Drawing object.
#include "drawscript.h"

#include <coredb/edits.h>
#include <coredb/redraw.h>
#include <coredb/views.h>

#include <cstdio>
#include <filesystem>

namespace selection_test {

using namespace drawscript;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;
using varianttest::R8;
using varianttest::Text;

// Each test drives the Selection by member name through selection_, then checks the outcome
// against the host's own records, so a wrong answer from the object cannot confirm itself.
class SelectionTest : public ScriptDrawingTest {
protected:
    void SetUp() override {
        ScriptDrawingTest::SetUp();
        // Discards what the host recorded during the base set-up, so a test's counts start from
        // nothing.
        HostClearTestNotifications();
        selection_ = Take(Call(drawingObject_, u"Selection"));
        ASSERT_NE(selection_, nullptr);
    }
    // Named top-level graphics, the ones at `selected` positions selected in the host.
    std::vector<GraphicStruct*> Graphics(std::vector<const char*> names, std::vector<int> selected) {
        std::vector<GraphicStruct*> out;
        for (const char* name : names) {
            GraphicStruct* g = Polyline({0, 0, 1, 1});
            GraphicSetInfoString(g, name);
            out.push_back(g);
        }
        // `selected` holds zero-based positions in `names`, unchecked, so each must be below its
        // length. The flag is set straight in the host, bypassing the Selection object, which has
        // to notice it by itself.
        for (int i : selected) GraphicSetSelected(out[size_t(i)], 1);
        return out;
    }
    // The selection announcements (code 31) heard since the last call.
    int Announced() {
        // The listener is registered on the first call only. A test that counts announcements
        // therefore calls this once beforehand and ignores the result.
        if (!listener_) listener_ = HostAdviseTestListener(nullptr, {31});
        const int n = int(HostTestNotifications().size());
        HostClearTestNotifications();
        return n;
    }
    int listener_ = 0;
    std::vector<GraphicStruct*> Enumerated() {
        std::vector<GraphicStruct*> out;
        auto e = Call(selection_, u"_NewEnum");
        IEnumVARIANT* it = nullptr;
        // Without an enumerator the result is an empty list, the same as for an empty selection.
        if (e.value.vt != VT_UNKNOWN || FAILED(e.value.punkVal->QueryInterface(IID_IEnumVARIANT,
                                                                               reinterpret_cast<void**>(&it))))
            return out;
        VARIANT v;
        VariantInit(&v);
        // Fetches one item at a time until Next stops returning S_OK. The host pointer is read
        // before VariantClear drops the item's reference; what is collected are plain host
        // pointers that hold no reference.
        while (it->Next(1, &v, nullptr) == S_OK) {
            out.push_back(HostOf(v.pdispVal));
            VariantClear(&v);
        }
        it->Release();
        return out;
    }

    IDispatch* selection_ = nullptr;
};

// With nothing selected, Select and Unselect still succeed but announce nothing, and even index 0
// is out of range.
TEST_F(SelectionTest, NothingSelected) {
    Graphics({"a", "b"}, {});
    Announced();
    EXPECT_EQ(Long(Call(selection_, u"Count")), 0);
    EXPECT_EQ(Code(Call(selection_, u"Item", {I4(0)})), DISP_E_BADINDEX);
    EXPECT_TRUE(Enumerated().empty());
    EXPECT_EQ(Call(selection_, u"Unselect").hr, S_OK);
    EXPECT_EQ(Call(selection_, u"Select").hr, S_OK);
    EXPECT_EQ(Announced(), 0);
}

TEST_F(SelectionTest, CountItemNamesAndIndex) {
    // The names "wall" and "Wall" differ only in case, and "roof" stays unselected, so the lookups
    // below can tell an exact match from a loose one and a selected graphic from one merely in the
    // drawing.
    const auto g = Graphics({"wall", "door", "Wall", "roof"}, {0, 1, 2});
    EXPECT_EQ(Long(Call(selection_, u"Count")), 3);
    EXPECT_EQ(Enumerated(), (std::vector<GraphicStruct*>{g[0], g[1], g[2]}));
    struct Row {
        const char* what;
        VARIANT index;
        HRESULT hr;
        GraphicStruct* item;
        const char* text;
    };
    // With three graphics selected, indexes 0 to 2 are valid and 3 is the first past the end. The
    // real 1 would be in range by value, so its refusal shows that the type decides; a 16-bit
    // integer is accepted. Text matches by exact case: "Wall" gives g[2], not g[0].
    Row rows[] = {
        {"first", I4(0), S_OK, g[0], ""},
        {"short", Typed(VT_I2, 2), S_OK, g[2], ""},
        {"past the end", I4(3), DISP_E_BADINDEX, nullptr, "Array index is out of bounds."},
        {"exact name", Text(u"Wall"), S_OK, g[2], ""},
        {"name in other capitals", Text(u"DOOR"), DISP_E_BADINDEX, nullptr,
         "Element requested was not found in collection."},
        {"unselected name", Text(u"roof"), DISP_E_BADINDEX, nullptr, "Element requested was not found in collection."},
        {"a real", R8(1), DISP_E_TYPEMISMATCH, nullptr, "Input parameter type mismatch."},
    };
    // Rows are taken by non-const reference because VariantClear frees the strings that the text
    // rows own.
    for (Row& row : rows) {
        auto r = Call(selection_, u"Item", {row.index});
        EXPECT_EQ(Code(r), row.hr) << row.what;
        EXPECT_EQ(Description(r), row.text) << row.what;
        EXPECT_EQ(HostOf(Dispatch(r)), row.item) << row.what;
        VariantClear(&row.index);
    }
    // _FindIndex takes a host handle, not a graphic ID. The second selected graphic gives 1, an
    // unselected one is a bad index, and a zero handle is an invalid argument without a
    // description.
    EXPECT_EQ(Long(Call(selection_, u"_FindIndex", {I4(HostHandleToI4(g[1]))})), 1);
    EXPECT_EQ(Code(Call(selection_, u"_FindIndex", {I4(HostHandleToI4(g[3]))})), DISP_E_BADINDEX);
    auto zero = Call(selection_, u"_FindIndex", {I4(0)});
    EXPECT_EQ(Code(zero), E_INVALIDARG);
    EXPECT_EQ(Description(zero), "");
    // GraphicFromID: selected graphics only.
    EXPECT_EQ(HostOf(Dispatch(Call(selection_, u"GraphicFromID", {I4(GraphicGetID(g[2]))}))), g[2]);
    // The ID is valid in the drawing, but its graphic is unselected, and the error differs from
    // the bad index that Item and _FindIndex give.
    EXPECT_EQ(Code(Call(selection_, u"GraphicFromID", {I4(GraphicGetID(g[3]))})), E_UNEXPECTED);
}

TEST_F(SelectionTest, RemoveUnselectAndClear) {
    const auto g = Graphics({"a", "b", "c", "d"}, {0, 1, 2});
    Announced();
    // Remove only takes the graphic out of the selection and returns it; it stays under the root.
    // Clear, further down, deletes the graphics themselves: of four, a and d remain.
    auto removed = Call(selection_, u"Remove", {I4(0)});
    EXPECT_EQ(HostOf(Dispatch(removed)), g[0]);
    EXPECT_EQ(GraphicRecParent(g[0]), root_);
    EXPECT_FALSE(GraphicGetSelected(g[0]));
    EXPECT_EQ(Long(Call(selection_, u"Count")), 2);
    EXPECT_EQ(Announced(), 1);
    EXPECT_EQ(Call(selection_, u"Clear").hr, S_OK);
    EXPECT_EQ(Long(Call(selection_, u"Count")), 0);
    EXPECT_EQ(GraphicCount(root_), 2); // b and c were deleted
    GraphicSetSelected(g[3], 1);
    EXPECT_EQ(Call(selection_, u"Unselect").hr, S_OK);
    EXPECT_EQ(Long(Call(selection_, u"Count")), 0);
    // Covers everything since the previous count: Clear, the direct host selection and Unselect
    // give one announcement together.
    EXPECT_EQ(Announced(), 1);
    VARIANT word = Text(u"x");
    EXPECT_EQ(Code(Call(selection_, u"Clear", {word})), DISP_E_TYPEMISMATCH);
    VariantClear(&word);
}

TEST_F(SelectionTest, AddAndAddGraphic) {
    const auto g = Graphics({"top"}, {});
    // A Graphic with no parent and no drawing goes under the root and is selected.
    GraphicStruct* loose = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    EXPECT_EQ(Call(selection_, u"AddGraphic", {Object(Wrap(loose))}).hr, S_OK);
    EXPECT_EQ(GraphicRecParent(loose), root_);
    EXPECT_TRUE(GraphicGetSelected(loose));
    // A top-level graphic is only selected.
    const LONG before = GraphicCount(root_);
    EXPECT_EQ(Call(selection_, u"AddGraphic", {Object(Wrap(g[0]))}).hr, S_OK);
    EXPECT_EQ(GraphicCount(root_), before);
    EXPECT_TRUE(GraphicGetSelected(g[0]));
    // A child of a group belongs to another collection.
    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicAdd(root_, group);
    GraphicStruct* inner = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    GraphicAdd(group, inner);
    // The graphic already has the group as its parent, so it is refused, and the refusal must
    // leave it unselected.
    auto r = Call(selection_, u"AddGraphic", {Object(Wrap(inner))});
    EXPECT_EQ(Code(r), HRESULT(0x80040007));
    EXPECT_EQ(Description(r), "The object cannot be a member of two collections.");
    EXPECT_FALSE(GraphicGetSelected(inner));
    // Add makes a graphic in the drawing and selects it.
    auto added = Call(selection_, u"Add");
    ASSERT_EQ(added.hr, S_OK);
    EXPECT_TRUE(GraphicGetSelected(HostOf(Dispatch(added))));
    // The three are the loose graphic, g[0] and the one Add made; the refused child does not
    // count.
    EXPECT_EQ(Long(Call(selection_, u"Count")), 3);
}

TEST_F(SelectionTest, GroupsAndRegionsOfTheSelection) {
    // Recording starts before the refused AddGroup, so the later total of two calls also proves
    // that the refusal constructed nothing.
    HostRecordConstructorCalls(true);
    EXPECT_EQ(Code(Call(selection_, u"AddGroup", {I4(3)})), E_INVALIDARG);
    const auto g = Graphics({"a", "b"}, {0, 1});
    VARIANT name = Text(u"Pair");
    auto group = Call(selection_, u"AddGroup", {name});
    ASSERT_EQ(group.hr, S_OK) << Description(group);
    GraphicStruct* made = HostOf(Dispatch(group));
    EXPECT_EQ(GraphicRecParent(g[0]), made);
    EXPECT_EQ(GraphicRecParent(g[1]), made);
    EXPECT_TRUE(GraphicGetSelected(made));
    // A region needs no name here; it takes the selected closed outlines.
    GraphicSetSelected(made, 0);
    GraphicSetSelected(Polyline({0, 0, 4, 0, 4, 4}, true), 1);
    auto region = Call(selection_, u"AddRegion");
    EXPECT_EQ(region.hr, S_OK) << Description(region);
    const auto calls = HostTakeConstructorCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].numbers, (std::vector<double>{0, 5}));
    EXPECT_EQ(calls[1].numbers, (std::vector<double>{0, 7}));
    EXPECT_EQ(calls[1].text, "");
    VariantClear(&name);
}

TEST_F(SelectionTest, DrawInViews) {
    const auto g = Graphics({"a", "b"}, {1});
    // The same settings serve both drawings, so they are disposed of only after the last call that
    // takes them.
    ViewportStruct* settings = ViewportNewEx(nullptr, 0);
    HostDrawingSetActiveViewport(drawing_, settings);
    ViewportStruct* second = HostDrawingAddViewport(drawing_, settings);
    DrawingStruct* other = HostDrawingNew(app_);
    HostDrawingSetActiveViewport(other, settings);
    ViewportDispose(&settings);
    IDrawing* otherObject = nullptr;
    ASSERT_EQ(DrawingDispatchFromHost(other, &otherObject, TRUE, app), S_OK);
    // DrawingDispatchFromHost hands out the object without a reference for the caller, so the test
    // takes its own and releases it at the end.
    otherObject->AddRef();
    View* foreign = nullptr;
    ASSERT_EQ(otherObject->get_ActiveView(&foreign), S_OK);
    HostClearGraphicDrawCalls();
    // A view of another drawing is refused before anything is drawn, which the empty call list
    // confirms.
    auto refused = Call(selection_, u"Draw", {Object(foreign)});
    EXPECT_EQ(Code(refused), E_FAIL) << Description(refused);
    EXPECT_TRUE(HostGraphicDrawCalls().empty());
    EXPECT_EQ(Call(selection_, u"Draw").hr, S_OK);
    const auto calls = HostGraphicDrawCalls();
    // Without an argument, Draw covers the drawing's views: one selected graphic in two viewports
    // makes two calls, the second in the added viewport.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].graphic, g[1]);
    EXPECT_EQ(calls[1].viewport, second);
    EXPECT_EQ(calls[0].mode, 3);
    EXPECT_EQ(Code(Call(selection_, u"Draw", {I4(1)})), DISP_E_TYPEMISMATCH);
    foreign->Release();
    otherObject->Release();
    HostDrawingClose(&other);
}

// Saving the selection never marks the drawing saved, nor changed.
TEST_F(SelectionTest, SaveAsKeepsTheChangedState) {
    Graphics({"a"}, {0});
    const std::string path = (std::filesystem::temp_directory_path() / "gx_selection_save.stl").string();
    VARIANT file = Text(std::u16string(path.begin(), path.end()).c_str());
    for (bool changed : {true, false}) {
        const DWORD flags = DrawingRecFlags(drawing_);
        // Sets or clears only the modified bit and keeps the drawing's other flags.
        DrawingRecSetFlags(drawing_, changed ? flags | DRAWING_FLAG_MODIFIED : flags & ~DWORD(DRAWING_FLAG_MODIFIED));
        DrawingRecSetModTick(drawing_, 7);
        gx::AdvanceClock(1000);
        Call(selection_, u"SaveAs", {file});
        EXPECT_EQ((DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED) != 0, changed);
        // The clock moved on after the tick was set to 7. A changed drawing ends with the current
        // tick, while an unchanged one must still show 7.
        EXPECT_EQ(DrawingRecModTick(drawing_), changed ? GetTickCount() : 7u);
    }
    VariantClear(&file);
    std::remove(path.c_str());
}

// The Selection is an aggregate of its Drawing object: holding it keeps the Drawing object, which
// still answers after its drawing was closed while the others fail.
TEST_F(SelectionTest, LivesInsideTheDrawingObject) {
    EXPECT_EQ(Dispatch(Call(selection_, u"Parent")), static_cast<IDispatch*>(drawingObject_));
    auto again = Call(drawingObject_, u"Selection");
    EXPECT_EQ(Dispatch(again), selection_);
    auto viaApplication = Call(Take(Call(selection_, u"Application")), u"Selection");
    (void)viaApplication;
    // Gives up the test's own reference and nulls the pointer, so from here the Drawing object
    // lives only through selection_.
    drawingObject_->Release();
    drawingObject_ = nullptr;
    HostDrawingClose(&drawing_);
    auto drawing = Call(selection_, u"Drawing");
    EXPECT_EQ(drawing.hr, S_OK);
    EXPECT_NE(Dispatch(drawing), nullptr);
    for (const char16_t* member : {u"Count", u"Unselect"})
        EXPECT_EQ(Code(Call(selection_, member)), E_UNEXPECTED) << gx::WideToAnsi(member);
    // On a closed drawing Item fails with E_UNEXPECTED, not with the bad index that an empty
    // selection gives, so callers can tell the two apart.
    EXPECT_EQ(Code(Call(selection_, u"Item", {I4(0)})), E_UNEXPECTED);
}

} // namespace selection_test
