// A drawing's LayersSets and its LayersSet objects driven by name: adding sets, their layers, Clear,
// Delete (an object whose set is gone never reaches the set that takes its id), and Activate, which
// makes a view draw exactly the set's layers.
#include "drawscript.h"
#include "vptobj.h"

#include <coredb/redraw.h>
#include <coredb/views.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace layersets_test {

using namespace drawscript;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;

// The code that a set and the collection both answer with once their drawing has been closed.
const HRESULT kBlank = HRESULT(0x80040007);

// Shared ground for the tests: changes go in through the automation objects, and results are
// mostly read back from the host's own table and call log, so a wrong answer from an object can't
// hide a wrong table.
class LayerSets : public ScriptDrawingTest {
protected:
    void SetUp() override {
        ScriptDrawingTest::SetUp();
        sets_ = Take(Call(drawingObject_, u"LayersSets"));
        ASSERT_NE(sets_, nullptr);
        table_ = LSTableGetHandle(drawing_);
        // The order matters, as tests name layers by index: layers_[0] is Walls, layers_[1] Doors
        // and layers_[2] Notes.
        for (const char* name : {"Walls", "Doors", "Notes"})
            layers_.push_back(LayerNew(drawing_, name, 1, 0, 0, 0, HOST_LINESTYLE_SOLID));
    }
    // A text argument, freed when the test ends.
    VARIANT Text(const char16_t* text) {
        // The VARIANT only borrows the string that texts_ owns, so a caller must not pass it to
        // VariantClear, which would free the string a second time.
        texts_.emplace_back(text);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = texts_.back().m_str;
        return v;
    }
    IDispatch* NewSet(const char16_t* name) { return Take(Call(sets_, u"Add", {Text(name)})); }
    LONG Id(IDispatch* set) { return Long(Call(set, u"ID")); }
    // Reads the set's layers from the host table in set order, so comparing with a vector checks
    // both the membership and the order.
    std::vector<TableEntry> Members(IDispatch* set) {
        std::vector<TableEntry> out;
        for (LONG i = 0; i < LSetGetLayersCount(table_, Id(set)); ++i)
            out.push_back(LSetGetItem(table_, Id(set), i));
        return out;
    }
    // Counts the notify records started since the log was last cleared. Tests call
    // HostClearDbCalls after their setup, or the records of that setup would be counted too.
    int NotifyRecordsOpened() {
        const auto calls = HostDbCalls();
        return int(std::count_if(calls.begin(), calls.end(), [](const HostDbCall& c) {
            return c.function == "kvNotifyEngineStartNotifyRecord";
        }));
    }

    // A deque keeps its elements in place when it grows at the end, so the string pointers handed
    // out by earlier Text calls stay valid when one call takes several arguments.
    std::deque<CComBSTR> texts_;
    IDispatch* sets_ = nullptr;
    TableStruct* table_ = nullptr;
    std::vector<TableEntry> layers_;
};

TEST_F(LayerSets, TheDrawingKeepsOneCollectionOverItsSetTable) {
    EXPECT_EQ(Take(Call(drawingObject_, u"LayersSets")), sets_);
    IDispatch* s = NewSet(u"Structure");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Long(Call(sets_, u"Count")), 1);
    EXPECT_EQ(TableEntryGetIDFirst(table_, nullptr, "Structure"), Id(s));
    EXPECT_EQ(Take(Call(sets_, u"Item", {I4(0)})), s);
    EXPECT_EQ(Take(Call(sets_, u"Item", {Text(u"Structure")})), s);
    auto name = Call(s, u"Name");
    ASSERT_EQ(name.value.vt, VT_BSTR);
    EXPECT_EQ(gx::BstrToAnsi(name.value.bstrVal), "Structure");
    IUnknown* parent = nullptr;
    IUnknown* self = nullptr;
    // COM promises a stable pointer per object only for IUnknown, so both sides are asked for that
    // interface before they are compared. Each query adds a reference, hence the two releases
    // below.
    Dispatch(Call(s, u"Parent"))->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&parent));
    drawingObject_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self));
    EXPECT_EQ(parent, self);
    parent->Release();
    self->Release();
}

TEST_F(LayerSets, AddRefusesANameInUseBeforeAnyRecordOpens) {
    NewSet(u"Structure");
    HostClearDbCalls();
    auto again = Call(sets_, u"Add", {Text(u"Structure")});
    EXPECT_EQ(Code(again), E_INVALIDARG);
    EXPECT_EQ(Description(again), "Element requested to add was found in collection.");
    // The duplicate name is found before the host is asked to change anything, so the log is still
    // empty here.
    EXPECT_EQ(NotifyRecordsOpened(), 0);
    // A name the host refuses (empty): a bare E_FAIL after one record.
    auto empty = Call(sets_, u"Add", {Text(u"")});
    EXPECT_EQ(Code(empty), E_FAIL);
    EXPECT_EQ(Description(empty), "");
    EXPECT_EQ(NotifyRecordsOpened(), 1);
    // The refused Add did open a record; a depth of 0 shows that it was closed again on the
    // failure path. One left open would take in later changes.
    EXPECT_EQ(HostNotifyRecordDepth(drawing_), 0);
}

TEST_F(LayerSets, LayersComeAndGoByName) {
    IDispatch* s = NewSet(u"S");
    HostClearDbCalls();
    EXPECT_EQ(Code(Call(s, u"AddLayer", {Text(u"Doors")})), S_OK);
    EXPECT_EQ(Code(Call(s, u"AddLayer", {Text(u"Walls")})), S_OK);
    // Adding Doors a second time succeeds but changes nothing: the set stays Doors, Walls, in the
    // order the layers were first added, which is why layers_[1] comes before layers_[0] below.
    EXPECT_EQ(Code(Call(s, u"AddLayer", {Text(u"Doors")})), S_OK);
    EXPECT_EQ(Members(s), (std::vector<TableEntry>{layers_[1], layers_[0]}));
    EXPECT_EQ(Long(Call(s, u"Count")), 2);
    // Its items are the drawing's Layer objects, by position in the set or by name.
    IDispatch* walls = Take(Call(Take(Call(drawingObject_, u"Layers")), u"Item", {Text(u"Walls")}));
    EXPECT_EQ(Take(Call(s, u"Item", {I4(1)})), walls);
    EXPECT_EQ(Take(Call(s, u"Item", {Text(u"Walls")})), walls);
    EXPECT_EQ(Long(Call(Take(Call(s, u"Item", {I4(0)})), u"_TableEntryID")), LONG(layers_[1]));
    // Three records match the three AddLayer calls, the repeated Doors included; reading Count and
    // Item adds none.
    EXPECT_EQ(NotifyRecordsOpened(), 3) << "one record a change";
    auto unknown = Call(s, u"AddLayer", {Text(u"Roof")});
    EXPECT_EQ(Code(unknown), DISP_E_BADINDEX);
    EXPECT_EQ(Description(unknown), "Element requested was not found in collection.");
    EXPECT_EQ(Code(Call(s, u"RemoveLayer", {Text(u"Doors")})), S_OK);
    EXPECT_EQ(Members(s), (std::vector<TableEntry>{layers_[0]}));
    EXPECT_EQ(Code(Call(s, u"RemoveLayer", {Text(u"Roof")})), DISP_E_BADINDEX);
    // The refused AddLayer and RemoveLayer must leave no record open either.
    EXPECT_EQ(HostNotifyRecordDepth(drawing_), 0);
}

// Every change is one step of the drawing's undo, which puts the sets back as they were.
TEST_F(LayerSets, EachChangeIsUndoneAlone) {
    // Four changes are made: the set, Walls in, Doors in, Walls out. The undos run backwards
    // through {Walls, Doors}, {Walls} and the empty set to no set at all. The first one also shows
    // that Walls returns to its old place ahead of Doors, not to the end.
    IDispatch* s = NewSet(u"S");
    Call(s, u"AddLayer", {Text(u"Walls")});
    Call(s, u"AddLayer", {Text(u"Doors")});
    Call(s, u"RemoveLayer", {Text(u"Walls")});
    // Read while the set exists, because the table is asked about this id after the last undo has
    // removed the set.
    const LONG id = Id(s);
    auto undo = [&] { return Code(Call(drawingObject_, u"Undo")); };
    ASSERT_EQ(undo(), S_OK);
    EXPECT_EQ(Members(s), (std::vector<TableEntry>{layers_[0], layers_[1]}));
    ASSERT_EQ(undo(), S_OK);
    EXPECT_EQ(Members(s), std::vector<TableEntry>{layers_[0]});
    ASSERT_EQ(undo(), S_OK);
    ASSERT_EQ(undo(), S_OK);
    EXPECT_FALSE(IsTableEntryExists(table_, id)) << "the Add is undone last";
    // Redo brings the set back under the same id, not as a new entry.
    EXPECT_EQ(Code(Call(drawingObject_, u"Redo")), S_OK);
    EXPECT_TRUE(IsTableEntryExists(table_, id));
}

TEST_F(LayerSets, ItemRefusals) {
    IDispatch* s = NewSet(u"S");
    struct Row {
        VARIANT index;
        HRESULT code;
        const char* text;
    };
    // The set is still empty when these rows run, so even position 0 is out of bounds. Doors
    // exists in the drawing and Roof doesn't, yet both get the same answer, since the lookup is
    // within the set. A double is refused for its type, even with the value 0.
    const Row rows[] = {
        {I4(0), DISP_E_BADINDEX, "Array index is out of bounds."},          // an empty set
        {Text(u"Doors"), DISP_E_BADINDEX, "Element requested was not found in collection."}, // not in it
        {Text(u"Roof"), DISP_E_BADINDEX, "Element requested was not found in collection."},  // no such layer
        {varianttest::R8(0), DISP_E_TYPEMISMATCH, "Input parameter type mismatch."},
    };
    for (const Row& row : rows) {
        auto r = Call(s, u"Item", {row.index});
        EXPECT_EQ(Code(r), row.code);
        EXPECT_EQ(Description(r), row.text);
    }
    // With one layer in the set the sole valid position is 0, so 1 is just past the end and -1
    // just before the start.
    Call(s, u"AddLayer", {Text(u"Walls")});
    EXPECT_EQ(Code(Call(s, u"Item", {I4(1)})), DISP_E_BADINDEX);
    EXPECT_EQ(Code(Call(s, u"Item", {I4(-1)})), DISP_E_BADINDEX);
}

TEST_F(LayerSets, ClearTakesAsManyFirstItemsAsTheSetHadInOneRecord) {
    IDispatch* s = NewSet(u"S");
    for (const char16_t* name : {u"Walls", u"Doors", u"Notes"}) Call(s, u"AddLayer", {Text(name)});
    // Doors sits in both sets, so its survival here shows that Clear empties one set and neither
    // deletes the layer nor takes it out of other sets.
    IDispatch* other = NewSet(u"Other");
    Call(other, u"AddLayer", {Text(u"Doors")});
    HostClearDbCalls();
    EXPECT_EQ(Code(Call(s, u"Clear")), S_OK);
    EXPECT_TRUE(Members(s).empty());
    EXPECT_EQ(Members(other), std::vector<TableEntry>{layers_[1]});
    // Three layers leave under a single record, unlike separate RemoveLayer calls, which open one
    // apiece.
    EXPECT_EQ(NotifyRecordsOpened(), 1);
}

TEST_F(LayerSets, UnimplementedMembers) {
    IDispatch* s = NewSet(u"S");
    auto active = Call(s, u"Active");
    EXPECT_EQ(Code(active), E_NOTIMPL);
    EXPECT_EQ(Code(Call(sets_, u"Clear")), E_NOTIMPL);
    // The refused Clear has removed nothing: the set added above is still counted.
    EXPECT_EQ(Long(Call(sets_, u"Count")), 1);
}

// After Delete the object has no set: it answers as an object without an entry and reaches no set,
// not even the new one the host gives its old id.
TEST_F(LayerSets, DeleteUnbindsSoTheIdGivenAgainIsNotTouched) {
    IDispatch* s = NewSet(u"Old");
    const LONG id = Id(s);
    ASSERT_NE(id, 0);
    Call(s, u"AddLayer", {Text(u"Walls")});
    EXPECT_EQ(Code(Call(s, u"Delete")), S_OK);
    EXPECT_FALSE(IsTableEntryExists(table_, id));
    EXPECT_EQ(Id(s), 0);
    EXPECT_EQ(Long(Call(s, u"Count")), 0);
    // A second Delete is no error: it answers S_FALSE because there is nothing left to delete.
    EXPECT_EQ(Code(Call(s, u"Delete")), S_FALSE);

    IDispatch* fresh = NewSet(u"New");
    // The rest of the test depends on this reuse. With a different id, calls through the old
    // object could not hit the new set anyway and the checks below would prove nothing.
    ASSERT_EQ(Id(fresh), id) << "the host gives the id again";
    // The unbound object answers S_OK without acting. Had it kept the old id, Doors would now be
    // in the new set, Clear would empty it and Delete would remove it; hence the checks that the
    // set exists and that Delete gives S_FALSE.
    EXPECT_EQ(Code(Call(s, u"AddLayer", {Text(u"Doors")})), S_OK);
    EXPECT_EQ(Code(Call(s, u"Clear")), S_OK);
    EXPECT_EQ(Code(Call(s, u"Delete")), S_FALSE);
    EXPECT_TRUE(IsTableEntryExists(table_, id));
    EXPECT_TRUE(Members(fresh).empty());
    auto name = Call(s, u"Name");
    ASSERT_EQ(name.value.vt, VT_BSTR);
    // Name still answers with a string, but it must not be the name of the set that now has the
    // old id.
    EXPECT_NE(gx::BstrToAnsi(name.value.bstrVal), "New");
    EXPECT_EQ(Take(Call(sets_, u"Item", {Text(u"New")})), fresh);
}

TEST_F(LayerSets, ADrawingThatWentLeavesTheSetsDeleted) {
    IDispatch* s = NewSet(u"S");
    DrawingStruct* gone = drawing_;
    // The test goes on holding s and sets_ after the close, as a script could, so their methods
    // must notice that the drawing is gone instead of using its table.
    HostDrawingClose(&drawing_);
    (void)gone;
    auto add = Call(s, u"AddLayer", {Text(u"Walls")});
    EXPECT_EQ(Code(add), kBlank);
    EXPECT_EQ(Description(add), "Drawing object is invalid");
    EXPECT_EQ(Code(Call(s, u"Clear")), kBlank);
    EXPECT_EQ(Code(Call(sets_, u"Add", {Text(u"T")})), kBlank);
}

// ---- Activate -------------------------------------------------------------------------------------------

// The host's object of a viewport, as far as a View hooked into it asks: the layer sets it is told.
struct HostView : IHostView {
    // Ids are kept in call order, so a comparison with a vector of one id also proves that the
    // host was told exactly once.
    std::vector<LONG> layerSets;
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override {
        *ppv = IsEqualIID(iid, IID_IHostView) ? static_cast<IHostView*>(this) : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The counts are fixed because the object lives on the test's stack: no Release may destroy
    // it, and it has to outlast the view hooked into it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Refresh() override { return S_OK; }
    STDMETHODIMP _slot4() override { return S_OK; }
    STDMETHODIMP _slot5() override { return S_OK; }
    STDMETHODIMP SetLayerSet(LONG id) override {
        layerSets.push_back(id);
        return S_OK;
    }
};

class ActivateSets : public LayerSets {
protected:
    void SetUp() override {
        // The base has to run first: NewSet below needs the collection it fetches.
        LayerSets::SetUp();
        ViewportStruct* settings = ViewportNewEx(nullptr, 0);
        ViewportSetSpaceMode(settings, VIEWPORT_SPACE_MODEL);
        ViewportSetExtentsEx(settings, 0, 0, 0, 20, 10, 0, VIEWPORT_EXTENTS_MODEL);
        HostDrawingSetActiveViewport(drawing_, settings);
        ViewportDispose(&settings);
        // The tests work on the viewport the drawing hands back, not on settings, which has been
        // disposed of by now.
        vp_ = DrawingGetActiveViewport(drawing_);
        ASSERT_NE(vp_, nullptr);
        // Extents of 20 by 10 units in 200 by 100 pixels give 10 pixels a unit both ways, which
        // the drawing test relies on for its lines.
        const RECT rect{0, 0, 200, 100};
        ViewportSetRect(vp_, &rect);
        set_ = NewSet(u"S");
    }
    ViewportStruct* vp_ = nullptr;
    IDispatch* set_ = nullptr;
};

TEST_F(ActivateSets, NoArgumentShowsTheSetInTheActiveViewsRecord) {
    // Switched on beforehand so that the last check can tell whether Activate leaves the
    // multi-view state as it found it.
    ViewportSetMultiView(vp_, 1);
    EXPECT_EQ(Code(Call(set_, u"Activate")), S_OK);
    EXPECT_EQ(ViewportRecLayerSetID(vp_), Id(set_));
    EXPECT_EQ(ViewportIsMultiView(vp_), 1) << "switched on again";
}

// A View that lives in the host's viewport object asks that object; the record stays as it was.
TEST_F(ActivateSets, AViewOfTheHostsViewportObjectAsksIt) {
    HostView owner;
    ViewportStruct* hosted = ViewportNewEx(nullptr, 0);
    // This viewport belongs to the drawing but isn't its active one, so a set landing in the wrong
    // place would show up in vp_.
    ViewportSetDrawing(hosted, drawing_);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(HookView(&owner, IID_IUnknown, &unknown, hosted), S_OK);
    IDispatch* view = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_View, reinterpret_cast<void**>(&view)), S_OK);
    EXPECT_EQ(Code(Call(set_, u"Activate", {Object(view)})), S_OK);
    EXPECT_EQ(owner.layerSets, std::vector<LONG>{Id(set_)});
    // Neither record takes the id: the request went to the owner alone, without falling back to
    // the active viewport.
    EXPECT_EQ(ViewportRecLayerSetID(hosted), 0);
    EXPECT_EQ(ViewportRecLayerSetID(vp_), 0);
    // Both references to the view go before the viewport it was hooked to is disposed of; owner,
    // declared first, is destroyed last.
    view->Release();
    unknown->Release();
    ViewportDispose(&hosted);
}

TEST_F(ActivateSets, AViewAnObjectThatIsNoViewAndAText) {
    ViewportStruct* other = HostDrawingAddViewport(drawing_, nullptr);
    CViewObject* object = nullptr;
    ASSERT_EQ(ViewObjectFromHost(other, &object, TRUE, app), S_OK);
    IDispatch* view = nullptr;
    ASSERT_EQ(object->GetControllingUnknown()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&view)), S_OK);
    EXPECT_EQ(Code(Call(set_, u"Activate", {Object(view)})), S_OK);
    EXPECT_EQ(ViewportRecLayerSetID(other), Id(set_));
    // A View passed as the argument replaces the active viewport as the target, so the active one
    // still has no set.
    EXPECT_EQ(ViewportRecLayerSetID(vp_), 0);
    // Not a View: the drawing's active viewport.
    EXPECT_EQ(Code(Call(set_, u"Activate", {Object(graphics_)})), S_OK);
    EXPECT_EQ(ViewportRecLayerSetID(vp_), Id(set_));
    // A text is refused outright, whereas an object that is no View falls back to the active
    // viewport.
    auto text = Call(set_, u"Activate", {Text(u"View")});
    EXPECT_EQ(Code(text), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Description(text), "Input parameter type mismatch.");
    view->Release();
}

TEST_F(ActivateSets, WithoutAnActiveViewport) {
    // Both calls below end up looking for the active viewport, one for want of an argument and one
    // because graphics_ is no View, but they fail with different codes.
    HostDrawingSetActiveViewport(drawing_, nullptr);
    auto none = Call(set_, u"Activate");
    EXPECT_EQ(Code(none), E_FAIL);
    EXPECT_EQ(Description(none), "");
    EXPECT_EQ(Code(Call(set_, u"Activate", {Object(graphics_)})), E_UNEXPECTED);
}

// The active view's bitmap then holds the set's layers only; a set of no layer the view no longer
// shows leaves every visible layer drawn again.
TEST_F(ActivateSets, TheActiveViewThenDrawsTheSetsLayersOnly) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    auto line = [&](double y, COLORREF colour, TableEntry layer) {
        GraphicStruct* g = Polyline({2, y, 18, y});
        GraphicSetPenColor(g, LONG(colour));
        GraphicSetLayer(g, layer);
        GraphicAdd(root_, g);
    };
    // At 10 pixels a unit the heights 3.05 and 7.05 fall at 30.5 and 70.5, in the middle of a
    // pixel row rather than on the edge between two. Red stands for Walls and blue for Doors from
    // here on.
    line(3.05, red, layers_[0]);
    line(7.05, blue, layers_[1]);
    IDispatch* view = Take(Call(drawingObject_, u"ActiveView"));
    ASSERT_NE(view, nullptr);
    // Which of the two colours the view's bitmap holds.
    auto colours = [&] {
        // The order is fixed: the bitmap must be open before Refresh draws into it, and closing it
        // is what returns the bytes.
        EXPECT_EQ(Code(Call(view, u"OpenBitmapDC")), S_OK);
        EXPECT_EQ(Code(Call(view, u"Refresh")), S_OK);
        auto bits = Call(view, u"CloseBitmapBitsDC");
        std::pair<bool, bool> seen{false, false};
        // Without a byte array neither colour counts as seen, so the comparison in the test fails
        // instead of reading through a bad pointer.
        if (bits.value.vt != (VT_ARRAY | VT_UI1)) return seen;
        BYTE* data = nullptr;
        SafeArrayAccessData(bits.value.parray, reinterpret_cast<void**>(&data));
        BITMAPINFOHEADER h;
        std::memcpy(&h, data, sizeof h);
        // Rows of 3-byte pixels are padded to a multiple of 4: a width of 200 gives 600 bytes as
        // it is, while 201 gives 603, rounded up to 604.
        const size_t stride = (size_t(h.biWidth) * 3 + 3) & ~size_t{3};
        // The height is negative in a bitmap stored top row first, hence std::abs. The row order
        // itself doesn't matter, as the loop asks whether a colour occurs, not where.
        for (LONG y = 0; y < std::abs(h.biHeight); ++y)
            for (LONG x = 0; x < h.biWidth; ++x) {
                // The pixels follow the header, whose length is biSize. Each is stored blue,
                // green, red, so p[2] is the red part in RGB below.
                const BYTE* p = data + h.biSize + size_t(y) * stride + size_t(x) * 3;
                const COLORREF c = RGB(p[2], p[1], p[0]);
                seen.first |= c == red;
                seen.second |= c == blue;
            }
        SafeArrayUnaccessData(bits.value.parray);
        return seen;
    };
    // The starting point: with no set active both lines are drawn, so a colour missing later is
    // the set's doing and not a line that never showed.
    EXPECT_EQ(colours(), std::pair(true, true));
    Call(set_, u"AddLayer", {Text(u"Walls")});
    ASSERT_EQ(Code(Call(set_, u"Activate")), S_OK);
    EXPECT_EQ(colours(), std::pair(true, false));
    // Activate isn't called again: the view keeps the set's id, so the next Refresh has to follow
    // the changed contents and show Doors alone.
    Call(set_, u"RemoveLayer", {Text(u"Walls")});
    Call(set_, u"AddLayer", {Text(u"Doors")});
    EXPECT_EQ(colours(), std::pair(false, true));
    // The view was still showing this set. Once it is gone nothing limits the layers any more, and
    // both colours must return rather than an empty picture.
    Call(set_, u"Delete");
    EXPECT_EQ(colours(), std::pair(true, true));
}

} // namespace layersets_test
