// The Graphic object's edits and transforms through late-bound calls, as a script makes them: each
// member in each state of its graphic, with the notify records, the undo steps and the host state
// they leave; explosion into a recorded GraphicSet; drawing into a memory device context; listeners
// that refuse a move; reference points.
#include "application.h"
#include "dbapiex.h"
#include "grfobj.h"

#include "hostfixture.h"
#include "varianttest.h"
#include "zemogx_recorder.h"

#include <gxdispatch.h>
#include <gxwin.h>
#include <windows.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace grfedits_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchGet;
using varianttest::Code;
using varianttest::Description;

VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}
// A VT_ERROR holding DISP_E_PARAMNOTFOUND is how Automation marks an optional argument the script
// left out. An empty variant would instead count as a value that was given.
VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}
// Allocates a BSTR that Call frees. Call clears its own copy of the argument, so the caller's
// variant is left with a dead pointer: each Str may go through Call once only.
VARIANT Str(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
// VARIANT_TRUE is -1, so the bool is mapped and not simply widened to 1.
VARIANT Bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// Lends the pointer without AddRef. Call clears only strings among its arguments, so the count
// stays balanced and an object on the stack can be passed.
VARIANT Object(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// Asks for method and property get together, as a script does when its syntax cannot tell them
// apart. The arguments come by value, so freeing the strings leaves the caller's vector as it was.
// The result's value belongs to the caller, who must VariantClear it when it holds an object.
gx::ole::DispatchResult Call(IDispatch* o, const char16_t* name, std::vector<VARIANT> args = {}) {
    auto r = DispatchCall(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
    for (VARIANT& v : args)
        if (v.vt == VT_BSTR) VariantClear(&v);
    return r;
}

// The pieces a recorder received, in order.
std::vector<GraphicStruct*> Pieces(const GraphicSetRecorder& set) {
    std::vector<GraphicStruct*> pieces;
    for (const gx::ole::RecordedCall& call : set.calls) {
        // Each recorded call gives one entry. One that is not an AddGraphic with an object stays
        // null, so an unexpected call shows up as a mismatch in the compared list and is not
        // skipped.
        GraphicStruct* g = nullptr;
        if (call.name == "GraphicSet.AddGraphic" && call.args[0].vt == VT_UNKNOWN)
            GraphicFromDispatch(call.args[0].punkVal, &g);
        pieces.push_back(g);
    }
    return pieces;
}

// The recorder Explode's next GraphicSet is.
GraphicSetRecorder* g_set = nullptr;
// Stands in for the module's maker. g_set must point to a live recorder before this is installed.
// The AddRef is the reference the receiver of the set releases; without it that release would use
// up the test's own reference to a recorder on the stack.
HRESULT MakeRecordedSet(GraphicSet** out) {
    g_set->AddRef();
    *out = g_set;
    return S_OK;
}

// Gives each test a hooked application, the model root of a drawing and an empty call log. Objects
// obtained through Wrap or Created are held here until TearDown, so tests use them without
// releasing them.
class EditsTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        root_ = DrawingGetModelRoot(drawing_);
        // Setting up may itself be logged, so the log is emptied to let Opened and Closed start
        // from zero.
        HostClearDbCalls();
    }
    // The maker goes first, because g_set points to a recorder local to a finished test. The held
    // objects are released while the drawing their graphics live in still exists, and only then is
    // the drawing closed; the application's reference and the base fixture follow.
    void TearDown() override {
        gxauto::SetGraphicSetMaker(nullptr);
        HostUnadviseTestListeners();
        for (IGraphic* g : held_)
            g->Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    // A polyline through points under a parent (none: free).
    GraphicStruct* Line(std::initializer_list<std::pair<double, double>> points, GraphicStruct* parent) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        for (const auto& [x, y] : points) {
            // The local vertex is given up right after the add. What the graphic keeps is read
            // back later through GraphicVertexAt.
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        if (parent) GraphicAdd(parent, g);
        return g;
    }
    // Takes a reference of the fixture's own, which TearDown gives back. The check is an EXPECT
    // since ASSERT cannot be used in a function that returns a value; a failure is recorded and
    // null returned.
    IGraphic* Wrap(GraphicStruct* g) {
        CGraphicObject* object = nullptr;
        EXPECT_EQ(GraphicObjectFromHost(g, &object, TRUE, nullptr, nullptr), S_OK);
        if (!object) return nullptr;
        IGraphic* itf = object;
        itf->AddRef();
        held_.push_back(itf);
        return itf;
    }
    // A Graphic made by ProgID (held by the fixture) and its polyline.
    IGraphic* Created(GraphicStruct** polyline = nullptr) {
        IGraphic* g = nullptr;
        CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&g));
        // CreateInstance already returned a reference for the caller, so held_ takes that one over
        // without the extra AddRef that Wrap needs.
        held_.push_back(g);
        if (polyline) *polyline = Host(g);
        return g;
    }
    static GraphicStruct* Host(IUnknown* object) {
        GraphicStruct* g = nullptr;
        GraphicFromDispatch(object, &g);
        return g;
    }
    // The notify records opened since the last clear, and whether each was closed.
    static int Opened() { return Count("kvNotifyEngineStartNotifyRecord"); }
    static int Closed() { return Count("kvNotifyEngineEndNotifyRecord"); }
    // Counts the calls by name in the host's log since the last HostClearDbCalls; each comparison
    // adds 0 or 1.
    static int Count(const std::string& function) {
        int n = 0;
        for (const HostDbCall& c : HostDbCalls())
            n += c.function == function;
        return n;
    }
    // The x of each vertex in order, so (1, 0), (2, 0) gives {1, 2}. A change in y or z alone does
    // not show here. Callers compare exactly, which works because their coordinates are small
    // whole numbers.
    static std::vector<double> Xs(GraphicStruct* g) {
        std::vector<double> xs;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i)
            xs.push_back(VertexGetX(GraphicVertexAt(g, i)));
        return xs;
    }
    // Returns a snapshot in the parent's order. Callers can therefore dispose the children while
    // looping over the result, which would upset a walk over the live list.
    static std::vector<GraphicStruct*> Children(GraphicStruct* parent) {
        std::vector<GraphicStruct*> out;
        // The position carries the walk from GraphicFirst to each GraphicNext, so both calls must
        // get the same variable and the same child filter.
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(parent, &pos, 0, GRAPHIC_CHILD_NORMAL); c;
             c = GraphicNext(parent, &pos, 0, GRAPHIC_CHILD_NORMAL))
            out.push_back(c);
        return out;
    }

    IUnknown* unknown_ = nullptr;
    GraphicStruct* root_ = nullptr;
    // One reference per entry, released in TearDown.
    std::vector<IGraphic*> held_;
};

// Each member in each state of its graphic: the HRESULT, the notify records it opened (all closed) and
// what it left in the host.
TEST_F(EditsTest, MembersByGraphicState) {
    // InDrawing is a line between two siblings under the model root, and FreeStanding a graphic
    // made through the class factory, with no parent or drawing. Removed is recorded as removed in
    // an undo step and marked so in its object; Deleted merely has its normal flag cleared, with
    // no record.
    enum State { InDrawing, FreeStanding, Removed, Deleted };
    // A put row sends args[0] alone. The records field is the number of notify records the member
    // may open, failing or not, and check runs only when the expected HRESULT is a success, so
    // rows that fail pass none.
    struct Row {
        const char* what;
        State state;
        const char16_t* member;
        bool put;
        std::vector<VARIANT> args;
        HRESULT hr;
        int records;
        std::function<void(GraphicStruct* g, IDispatch* result, IGraphic* object)> check;
    };
    const auto none = [](GraphicStruct*, IDispatch*, IGraphic*) {};
    const std::vector<Row> rows = {
        {"delete in a drawing: deleted, kept for undo", InDrawing, u"Delete", false, {}, S_OK, 1,
         [&](GraphicStruct* g, IDispatch*, IGraphic*) {
             EXPECT_FALSE(GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL);
             EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 1);
         }},
        {"delete of a removed graphic: the undo that held it forgotten, it is gone", Removed, u"Delete", false,
         {}, S_OK, 1,
         [](GraphicStruct*, IDispatch*, IGraphic* object) {
             EXPECT_EQ(Code(DispatchGet(object, u"Name")), HRESULT(0x80040007));
         }},
        {"delete of a deleted graphic", Deleted, u"Delete", false, {}, HRESULT(0x80040007), 0, none},
        {"Deleted = False unchanged: no record", InDrawing, u"Deleted", true, {Bool(false)}, S_OK, 0, none},
        {"Deleted = True", InDrawing, u"Deleted", true, {Bool(true)}, S_OK, 1,
         [&](GraphicStruct* g, IDispatch*, IGraphic*) {
             EXPECT_FALSE(GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL);
             ASSERT_EQ(UndoEngineUndo(drawing_), 1);
             EXPECT_TRUE(GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL);
         }},
        {"duplicate: the copy right after the source", InDrawing, u"Duplicate", false, {}, S_OK, 1,
         [&](GraphicStruct* g, IDispatch* copy, IGraphic*) {
             const auto children = Children(root_);
             // Three lines come from the loop's setup, with the source at index 1 between its
             // siblings. The copy makes four and lands at index 2, ahead of the last sibling.
             ASSERT_EQ(children.size(), 4u);
             EXPECT_EQ(children[1], g);
             EXPECT_EQ(children[2], Host(copy));
             EXPECT_EQ(Xs(Host(copy)), Xs(g));
         }},
        {"duplicate of a free graphic: a free copy", FreeStanding, u"Duplicate", false, {}, S_OK, 1,
         [](GraphicStruct*, IDispatch* copy, IGraphic*) {
             EXPECT_EQ(GraphicRecParent(Host(copy)), nullptr);
             EXPECT_EQ(GraphicGetDrawing(Host(copy)), nullptr);
         }},
        {"clone: free, no record", InDrawing, u"Clone", false, {Bool(true)}, S_OK, 0,
         [&](GraphicStruct*, IDispatch* copy, IGraphic*) {
             EXPECT_EQ(GraphicRecParent(Host(copy)), nullptr);
             // Still the three lines of the setup: the clone was not added beside its source.
             EXPECT_EQ(Children(root_).size(), 3u);
         }},
        {"clone with flags that are no Boolean", InDrawing, u"Clone", false, {Str(u"abc")}, E_INVALIDARG, 0, none},
        {"clone of a deleted graphic", Deleted, u"Clone", false, {Str(u"abc")}, HRESULT(0x80040007), 0, none},
        {"bring to front", InDrawing, u"BringToFront", false, {}, S_OK, 1,
         [&](GraphicStruct* g, IDispatch*, IGraphic*) { EXPECT_EQ(Children(root_).back(), g); }},
        {"send to back", InDrawing, u"SendToBack", false, {}, S_OK, 1,
         [&](GraphicStruct* g, IDispatch*, IGraphic*) { EXPECT_EQ(Children(root_).front(), g); }},
        {"bring to front without parent: the record closed all the same", FreeStanding, u"BringToFront", false, {},
         HRESULT(0x80040007), 1, none},
        {"regen lock", InDrawing, u"RegenLock", false, {}, S_OK, 0,
         [](GraphicStruct* g, IDispatch*, IGraphic*) { EXPECT_EQ(GraphicRegenLock(g), 2); }},
        {"regen unlock \"abc\"", InDrawing, u"RegenUnlock", false, {Str(u"abc")}, DISP_E_TYPEMISMATCH, 0,
         none},
        {"close: the polyline closed", FreeStanding, u"Close", false, {}, S_OK, 0,
         [](GraphicStruct* g, IDispatch*, IGraphic*) { EXPECT_EQ(GraphicRecClosed(g) & GRAPHIC_CLOSED, GRAPHIC_CLOSED); }},
        {"move relative: one record, one step", InDrawing, u"MoveRelative", false, {R8(1), R8(0), R8(0)}, S_OK, 1,
         [&](GraphicStruct* g, IDispatch* matrix, IGraphic*) {
             // The line starts at x 1 and 2, so a move by 1 gives 2 and 3. The returned matrix
             // holds the offset in row 0, column 3, and one undo brings back 1 and 2.
             EXPECT_EQ(Xs(g), (std::vector<double>{2, 3}));
             EXPECT_EQ(Call(matrix, u"GetEntry", {varianttest::I4(0), varianttest::I4(3)}).value.dblVal, 1.0);
             EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 1);
             ASSERT_EQ(UndoEngineUndo(drawing_), 1);
             EXPECT_EQ(Xs(g), (std::vector<double>{1, 2}));
         }},
        {"move relative of a deleted graphic", Deleted, u"MoveRelative", false, {R8(1), R8(0), R8(0)},
         HRESULT(0x80040007), 0, none},
        {"update", FreeStanding, u"Update", false, {}, S_OK, 0, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Drops the steps of earlier rows, so a step count of 1 in a check can only come from this
        // row's member.
        UndoEngineClear(drawing_, 0x9F);
        IGraphic* object = nullptr;
        GraphicStruct* g = nullptr;
        if (row.state == FreeStanding) {
            object = Created(&g);
            VertexStruct* a = VertexNewEx(1, 0, 0);
            VertexStruct* b = VertexNewEx(2, 0, 0);
            GraphicVertexAdd(g, a);
            GraphicVertexAdd(g, b);
            VertexDispose(&a);
            VertexDispose(&b);
        } else {
            Line({{0, 9}, {1, 9}}, root_); // siblings before and after it
            g = Line({{1, 0}, {2, 0}}, root_);
            Line({{0, 8}, {1, 8}}, root_);
            object = Wrap(g);
            if (row.state == Removed) {
                // Builds by hand what a removal leaves behind: a closed record holding the
                // graphic, and the object told which drawing it was removed from. Both are needed
                // for the object to be in the Removed state.
                kvNotifyEngineStartNotifyRecord(drawing_, nullptr, 0);
                kvNotifyEngineAddGraphicRemoveNotify(drawing_, g, 0);
                kvNotifyEngineEndNotifyRecord(drawing_);
                static_cast<CGraphicObject*>(object)->Ref().removedFrom = drawing_;
            }
            if (row.state == Deleted) GraphicSetNormal(g, 0);
        }
        // Cleared after the setup, since the Removed state opens a record of its own that must not
        // count against the member.
        HostClearDbCalls();
        auto r = row.put ? gx::ole::DispatchPut(object, row.member, row.args[0]) : Call(object, row.member, row.args);
        EXPECT_EQ(Code(r), row.hr);
        EXPECT_EQ(Opened(), row.records);
        EXPECT_EQ(Closed(), Opened());
        // A depth of 0 shows that no record stayed open, on failing members too; one left open
        // would take in the next row's changes.
        EXPECT_EQ(HostNotifyRecordDepth(drawing_), 0);
        // The check sees the result as an object, or null when the member returned none. It runs
        // before VariantClear because a copy made by Clone or Duplicate may be held by that result
        // alone.
        if (SUCCEEDED(row.hr)) row.check(g, r.value.vt == VT_DISPATCH ? r.value.pdispVal : nullptr, object);
        VariantClear(&r.value);
        // Empties the model root for the next row. The checks that expect exactly 3 or 4 children
        // depend on it.
        for (GraphicStruct* c : Children(root_))
            GraphicDispose(&c);
    }
}

// A new action forgets the undone one: the graphic it deletes, held by the undone step alone until
// then, stays for the new step.
TEST_F(EditsTest, DeleteAfterAnUndoneMove) {
    GraphicStruct* g = Line({{1, 0}, {2, 0}}, root_);
    IGraphic* object = Wrap(g);
    auto r = Call(object, u"MoveRelative", {R8(1), R8(0), R8(0)});
    VariantClear(&r.value);
    ASSERT_EQ(UndoEngineUndo(drawing_), 1);
    ASSERT_EQ(Call(object, u"Delete").hr, S_OK);
    EXPECT_FALSE(GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL);
    // The step undone now is the Delete, as the move was already undone and then forgotten. The x
    // values come back as 1 and 2, not the moved 2 and 3, and the object answers to Name again.
    ASSERT_EQ(UndoEngineUndo(drawing_), 1);
    EXPECT_EQ(Xs(g), (std::vector<double>{1, 2}));
    EXPECT_EQ(Code(DispatchGet(object, u"Name")), S_OK);
}

// A graphic without a drawing has no undo step to keep it, so Delete ends it at once. The script
// object outlives it through the fixture's reference and has to answer for the missing graphic.
TEST_F(EditsTest, DeleteOfAProgIdGraphicDisposesItAndTheObjectAnswersDeleted) {
    IGraphic* g = Created();
    ASSERT_EQ(Call(g, u"Delete").hr, S_OK);
    const auto name = DispatchGet(g, u"Name");
    EXPECT_EQ(Code(name), HRESULT(0x80040007));
    EXPECT_EQ(Description(name), "Object no longer exists.");
    EXPECT_EQ(Opened(), 1); // the record of a graphic without drawing opens nothing in the engine
}

TEST_F(EditsTest, BringToFrontWithoutParentSaysSo) {
    IGraphic* g = Created();
    const auto r = Call(g, u"BringToFront");
    // The same HRESULT as for a deleted graphic. Only the description tells "Object hasn't
    // parent." from "Object no longer exists.", so both are checked.
    EXPECT_EQ(Code(r), HRESULT(0x80040007));
    EXPECT_EQ(Description(r), "Object hasn't parent.");
    EXPECT_EQ(Closed(), Opened());
}

TEST_F(EditsTest, SelectAnnouncesCode31) {
    GraphicStruct* g = Line({{0, 0}, {1, 0}}, root_);
    IGraphic* object = Wrap(g);
    // Advised without a drawing, the listener still hears of the graphic in drawing_. Both the
    // Select method and putting Selected must announce the change, hence two notifications below.
    HostAdviseTestListener(nullptr, {31});
    ASSERT_EQ(Call(object, u"Select").hr, S_OK);
    EXPECT_TRUE(GraphicGetSelected(g));
    ASSERT_EQ(gx::ole::DispatchPut(object, u"Selected", Bool(false)).hr, S_OK);
    EXPECT_FALSE(GraphicGetSelected(g));
    const auto heard = HostTestNotifications();
    ASSERT_EQ(heard.size(), 2u);
    for (const HostNotification& n : heard) {
        EXPECT_EQ(n.code, 31);
        ASSERT_EQ(n.args.size(), 2u);
        EXPECT_EQ(n.args[0].vt, VT_UI4);
        EXPECT_EQ(n.args[0].record, drawing_);
        EXPECT_EQ(n.args[1].record, g);
        EXPECT_EQ(n.notifyCount, 1); // the graphic counted while the listener runs
    }
    // The count raised for the listener must drop back once the calls return, or the graphic would
    // look in use for good.
    EXPECT_EQ(GraphicRecNotifyCount(g), 0);
}

// ---- explode ----------------------------------------------------------------------------------------

TEST_F(EditsTest, ExplodeHandsItsPiecesToTheGraphicSet) {
    GraphicSetRecorder set;
    // Set before the maker is installed, since MakeRecordedSet dereferences it. The recorder lives
    // on this test's stack, and its own reference must outlast the ones handed out.
    g_set = &set;
    gxauto::SetGraphicSetMaker(&MakeRecordedSet);

    // A group in the drawing: its children, in order, and the set handed out with one reference.
    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicAdd(root_, group);
    // A sibling behind the group shows where the pieces go: they take the group's place, giving a,
    // b, after, and are not appended at the end.
    GraphicStruct* after = Line({{7, 7}, {8, 8}}, root_);
    GraphicStruct* a = Line({{0, 0}, {1, 0}}, group);
    GraphicStruct* b = Line({{2, 0}, {3, 0}}, group);
    IGraphic* object = Wrap(group);
    auto r = Call(object, u"Explode");
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.pdispVal, static_cast<GraphicSet*>(&set));
    EXPECT_EQ(Pieces(set), (std::vector<GraphicStruct*>{a, b}));
    EXPECT_EQ(Children(root_), (std::vector<GraphicStruct*>{a, b, after}));
    EXPECT_EQ(Code(DispatchGet(object, u"Name")), HRESULT(0x80040007)); // the group is deleted
    VariantClear(&r.value);
    // Empties the log, so the next check sees only what the next Explode adds.
    set.RecorderBase::Clear();

    // A plain line: the host refuses; the empty set, S_OK.
    IGraphic* line = Wrap(a);
    r = Call(line, u"Explode");
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_TRUE(set.calls.empty());
    VariantClear(&r.value);

    // A free polyline: its pieces belong to no drawing, held by their objects (in the set).
    GraphicStruct* free = nullptr;
    IGraphic* created = Created(&free);
    // Three vertices make two segments, x 0 to 1 and x 1 to 2. That is why two pieces are expected
    // below and the second has the x values {1, 2}.
    for (double x : {0.0, 1.0, 2.0}) {
        VertexStruct* v = VertexNewEx(x, 0, 0);
        GraphicVertexAdd(free, v);
        VertexDispose(&v);
    }
    r = Call(created, u"Explode");
    ASSERT_EQ(r.hr, S_OK);
    const auto pieces = Pieces(set);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Xs(pieces[1]), (std::vector<double>{1, 2}));
    EXPECT_EQ(GraphicRecParent(pieces[0]), nullptr);
    EXPECT_EQ(GraphicGetDrawing(pieces[0]), nullptr);
    VariantClear(&r.value);
    set.RecorderBase::Clear(); // the last references: the pieces go with their objects

    // The set refusing a piece: E_UNEXPECTED with the text of string 104, no set handed out.
    set.hr = E_FAIL;
    GraphicStruct* grouped = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicAdd(root_, grouped);
    Line({{0, 0}, {1, 0}}, grouped);
    r = Call(Wrap(grouped), u"Explode");
    EXPECT_EQ(Code(r), E_UNEXPECTED);
    EXPECT_EQ(Description(r), "Unexpected internal condition encountered.");
    // Only the test's own reference is left, so Explode released the set it got from the maker
    // when the set refused the piece. The set's E_FAIL does not reach the script.
    EXPECT_EQ(set.m_refs.load(), 1u);

    // Without a maker the module's own set: a line the host refuses gives it empty.
    gxauto::SetGraphicSetMaker(nullptr);
    // The line b came out of the first group and has stayed in the drawing. Reading Count shows
    // that the returned object is a working set, even with nothing in it.
    r = Call(Wrap(b), u"Explode");
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(Code(DispatchGet(r.value.pdispVal, u"Count")), S_OK);
    VariantClear(&r.value);
}

// ---- draw -------------------------------------------------------------------------------------------

// A memory device context with a white 24-bit DIB section.
class Canvas {
public:
    Canvas(int w, int h) : m_w(w), m_h(h) {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A positive height makes the bitmap bottom-up, with the lowest row first in memory; At
        // depends on this.
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // GDI allocates the pixels and stores their address in m_bits. They belong to the bitmap
        // and are valid only until it is deleted.
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        PatBlt(m_dc, 0, 0, w, h, WHITENESS);
    }
    // The old bitmap is selected back first, because a bitmap should not be deleted while it is
    // still selected into a device context.
    ~Canvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC dc() const { return m_dc; }
    // The pixel at (x, y), y from the top.
    COLORREF At(int x, int y) {
        // GDI may batch its drawing calls, so they are flushed before the pixels are read straight
        // from memory.
        GdiFlush();
        // Rows of a DIB are padded to a multiple of 4 bytes. A width of 100 gives 300 bytes and
        // needs no padding, while a width of 5 gives 15 bytes rounded up to 16.
        const size_t stride = (size_t(m_w) * 3 + 3) & ~size_t{3};
        // Turns y from the top into a row from the bottom: with a height of 100, y = 0 is row 99.
        // A 24-bit pixel is stored as blue, green, red, so the bytes are swapped for RGB.
        const BYTE* p = m_bits + size_t(m_h - 1 - y) * stride + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    }

private:
    int m_w, m_h;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    BYTE* m_bits = nullptr;
};

// A View whose _Handle is a viewport's.
class HandleView : public ViewRecorder {
public:
    // The _Handle property is a LONG, so the viewport goes through the host's conversion to a
    // 32-bit value instead of a cast.
    explicit HandleView(ViewportStruct* viewport) : m_handle(HostHandleToI4(viewport)) {}
    STDMETHODIMP get__Handle(LONG* pVal) override {
        *pVal = m_handle;
        return S_OK;
    }

private:
    LONG m_handle;
};

TEST_F(EditsTest, DrawIntoAMemoryDeviceContext) {
    Canvas canvas(100, 100);
    ViewportStruct* settings = ViewportNewEx(nullptr, 0);
    ViewportSetSpaceMode(settings, VIEWPORT_SPACE_MODEL);
    // Ten units across 100 pixels make 10 pixels a unit. The line at y = 5 therefore crosses pixel
    // (50, 50), while (50, 20) stays white.
    ViewportSetExtentsEx(settings, 0, 0, 0, 10, 10, 0, VIEWPORT_EXTENTS_MODEL);
    const RECT rect{0, 0, 100, 100};
    ViewportSetRect(settings, &rect);
    HostDrawingSetActiveViewport(drawing_, settings);
    ViewportDispose(&settings);
    // From here on the drawing's own active viewport is used, since the settings it was set up
    // from are disposed. The rectangle and the device context are set on this one.
    ViewportStruct* viewport = DrawingGetActiveViewport(drawing_);
    ViewportSetRect(viewport, &rect);
    ViewportSetGDIStuff(viewport, nullptr, canvas.dc(), MM_TEXT);
    // A free graphic has no drawing to take viewports from, so Draw without a View needs the
    // application's active drawing.
    AppRecSetActiveDrawing(app_, drawing_);

    // A script's free polyline, drawn in the active drawing's viewports and left free as it was.
    GraphicStruct* g = nullptr;
    IGraphic* object = Created(&g);
    for (double x : {0.0, 10.0}) {
        VertexStruct* v = VertexNewEx(x, 5, 0);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    GraphicSetPenColor(g, RGB(255, 0, 0));
    const int mode = GraphicGetSpaceMode(g);
    HostClearGraphicDrawCalls();
    ASSERT_EQ(Call(object, u"Draw", {Missing()}).hr, S_OK);
    EXPECT_EQ(canvas.At(50, 50), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(50, 20), RGB(255, 255, 255));
    EXPECT_EQ(GraphicGetDrawing(g), nullptr);
    EXPECT_EQ(GraphicRecParent(g), nullptr);
    EXPECT_EQ(GraphicGetSpaceMode(g), mode);
    ASSERT_EQ(HostGraphicDrawCalls().size(), 1u);
    EXPECT_EQ(HostGraphicDrawCalls()[0].mode, 1); // attached for the call and visible

    // A child of a free group gets its parent back.
    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicStruct* child = Line({{0, 1}, {10, 1}}, group);
    ASSERT_EQ(Call(Wrap(child), u"Draw", {Missing()}).hr, S_OK);
    EXPECT_EQ(GraphicRecParent(child), group);
    EXPECT_EQ(Children(group), (std::vector<GraphicStruct*>{child}));
    // The group was never added to a drawing, so closing the drawing would not free it.
    GraphicDispose(&group);

    // With a View: its viewport only; a View of another drawing, or no viewport at all, fails.
    GraphicStruct* inDrawing = Line({{0, 0}, {1, 1}}, root_);
    HandleView view(viewport);
    HostClearGraphicDrawCalls();
    ASSERT_EQ(Call(Wrap(inDrawing), u"Draw", {Object(&view)}).hr, S_OK);
    ASSERT_EQ(HostGraphicDrawCalls().size(), 1u);
    EXPECT_EQ(HostGraphicDrawCalls()[0].mode, 3);
    DrawingStruct* other = HostDrawingNew(app_);
    GraphicStruct* elsewhere = Line({{0, 0}, {1, 1}}, DrawingGetModelRoot(other));
    EXPECT_EQ(Code(Call(Wrap(elsewhere), u"Draw", {Object(&view)})), E_UNEXPECTED);
    EXPECT_EQ(Code(Call(Wrap(elsewhere), u"Draw", {Missing()})), E_UNEXPECTED); // no viewport
    EXPECT_EQ(Code(Call(object, u"Draw", {Str(u"view")})), DISP_E_TYPEMISMATCH);
    HostDrawingClose(&other);
}

// ---- transforms -------------------------------------------------------------------------------------

TEST_F(EditsTest, AListenerRefusesAMove) {
    GraphicStruct* g = Line({{1, 0}, {2, 0}}, root_);
    IGraphic* object = Wrap(g);
    HostAdviseTestListener(drawing_, {43}, true);
    UndoEngineClear(drawing_, 0x9F);
    HostClearDbCalls();
    auto r = Call(object, u"MoveRelative", {R8(5), R8(0), R8(0)});
    EXPECT_EQ(r.hr, S_FALSE); // a success: the script gets its Matrix
    ASSERT_EQ(r.value.vt, VT_DISPATCH);
    ASSERT_NE(r.value.pdispVal, nullptr);
    EXPECT_EQ(Call(r.value.pdispVal, u"GetEntry", {varianttest::I4(0), varianttest::I4(3)}).value.dblVal, 5.0);
    VariantClear(&r.value);
    EXPECT_EQ(Xs(g), (std::vector<double>{1, 2}));
    // The listener is asked before anything is recorded, so a refusal leaves neither an undo step
    // nor an opened record.
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), 0);
    EXPECT_EQ(Opened(), 0);
    // What the listener heard: the drawing, the graphic (counted), the 16 values and the veto flag.
    const auto heard = HostTestNotifications();
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_EQ(heard[0].args.size(), 4u);
    EXPECT_EQ(heard[0].args[0].record, drawing_);
    EXPECT_EQ(heard[0].args[1].record, g);
    EXPECT_EQ(heard[0].notifyCount, 1);
    ASSERT_EQ(heard[0].args[2].values.size(), 16u);
    // The same x offset that GetEntry(0, 3) returned. Index 12 is 3 * 4 + 0, so the listener gets
    // the matrix column by column.
    EXPECT_EQ(heard[0].args[2].values[12], 5.0);
    EXPECT_EQ(heard[0].args[3].vt, VT_BYREF | VT_BOOL);
    // Transform through a Matrix object: S_FALSE itself.
    IMatrix* matrix = nullptr;
    ASSERT_EQ(gxauto::NewMatrixObject(nullptr, nullptr, &matrix), S_OK);
    EXPECT_EQ(object->Transform(matrix), S_FALSE);
    matrix->Release();
}

TEST_F(EditsTest, ReferencePointRules) {
    // A block's insert has a host reference point (its insertion point); a plain polyline has its
    // first vertex; an empty polyline has no hot points.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        std::vector<VARIANT> ref; // XRef, YRef, ZRef
        HRESULT hr;
        double scaledX; // x of the first vertex after Scale(2, 1, 1)
    };
    // The expected x is ref + 2 * (2 - ref) for a first vertex at 2. A reference of 2 leaves it at
    // 2, a reference of 1 gives 3, and a reference of 0 gives 4.
    const std::vector<Case> cases = {
        {"none given: the host's point (first vertex)", {{2, 0}, {6, 0}}, {Missing(), Missing(), Missing()}, S_OK,
         2},
        {"only XRef: (XRef, 0, 0)", {{2, 0}, {6, 0}}, {R8(1), Missing(), Missing()}, S_OK, 3},
        {"all given", {{2, 0}, {6, 0}}, {R8(0), R8(0), R8(0)}, S_OK, 4},
        {"empty extents", {}, {Missing(), Missing(), Missing()}, E_UNEXPECTED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        for (const auto& [x, y] : c.points) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        GraphicAdd(root_, g);
        std::vector<VARIANT> args = {R8(2), R8(1), R8(1)};
        args.insert(args.end(), c.ref.begin(), c.ref.end());
        auto r = Call(Wrap(g), u"Scale", args);
        EXPECT_EQ(Code(r), c.hr);
        // The case that fails has no vertices, so there is no first one to read.
        if (c.hr == S_OK) {
            EXPECT_EQ(VertexGetX(GraphicVertexAt(g, 0)), c.scaledX);
        }
        VariantClear(&r.value);
    }

    // Without a host point: the centre of the hot points (an arc's centre is its own point, so a
    // group of two lines stands for it).
    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicAdd(root_, group);
    Line({{0, 0}, {4, 0}}, group);
    GraphicStruct* second = Line({{0, 2}, {4, 2}}, group);
    // A precondition: if the host had a point for the group, the scaling below would not reach the
    // centre of the hot points.
    ASSERT_EQ(GraphicGetReferencePoint(group), nullptr);
    auto r = Call(Wrap(group), u"Scale", {R8(2), R8(2), R8(1), Missing(), Missing(), Missing()});
    ASSERT_EQ(r.hr, S_OK);
    VariantClear(&r.value);
    // The lines span x 0 to 4 and y 0 to 2. Doubling about their centre takes (0, 2) to x = 2 + 2
    // * (0 - 2) = -2 and y = 1 + 2 * (2 - 1) = 3.
    EXPECT_EQ(VertexGetX(GraphicVertexAt(second, 0)), -2.0); // about (2, 1)
    EXPECT_EQ(VertexGetY(GraphicVertexAt(second, 0)), 3.0);

    // MoveAbsolute(0, 0, 0) from a reference point (5, 5, 0) moves by (-5, -5, 0) and says so.
    GraphicStruct* g = Line({{5, 5}, {6, 5}}, root_);
    r = Call(Wrap(g), u"MoveAbsolute", {R8(0), R8(0), R8(0), Missing(), Missing(), Missing()});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Xs(g), (std::vector<double>{0, 1}));
    // Column 3 of rows 0 to 2 holds the x, y and z offsets of the returned matrix.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Call(r.value.pdispVal, u"GetEntry", {varianttest::I4(i), varianttest::I4(3)}).value.dblVal,
                  i < 2 ? -5.0 : 0.0);
    VariantClear(&r.value);
}

// The module's reference point of a graphic without one of its own: the centre of its hot points,
// taken into its own coordinates.
TEST_F(EditsTest, ReferencePointOfHotPoints) {
    GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicAdd(root_, group);
    Line({{0, 0}, {4, 0}}, group);
    Line({{0, 2}, {4, 2}}, group);
    VertexStruct* shift = VertexNewEx(10, 0, 0);
    // The group's matrix puts its lines at x 10 to 14, with their centre at x 12. The expected 2
    // shows that the point is taken back through that matrix; leaving the step out would give 12.
    MatrixStruct* move = MatrixOffsetEx(nullptr, shift);
    GraphicSetMatrix(group, move);
    VertexStruct* centre = gxauto::GetGraphicReferencePoint(group);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(VertexGetX(centre), 2.0);
    EXPECT_EQ(VertexGetY(centre), 1.0);
    // The reference point is handed to the caller, who disposes it.
    VertexDispose(&centre);
    // A group without children has no hot points to take a centre from, and the answer is null.
    GraphicStruct* empty = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    EXPECT_EQ(gxauto::GetGraphicReferencePoint(empty), nullptr);
    GraphicDispose(&empty);
    VertexDispose(&shift);
    MatrixDispose(&move);
}

TEST_F(EditsTest, RotationsAndTheirRefusals) {
    GraphicStruct* g = Line({{1, 0}, {2, 0}}, root_);
    IGraphic* object = Wrap(g);
    struct Case {
        const char* what;
        std::vector<VARIANT> args; // To, From, Ref
        HRESULT hr;
        bool matrix;
    };
    // Directions run from the reference point to To and to From. Equal ones need no turn, opposite
    // ones leave the axis undecided, and a To at the reference point has no direction at all. The
    // cases share one graphic, so the only one that turns it comes last.
    const std::vector<Case> cases = {
        {"same direction: nothing", {R8(2), R8(0), R8(0), R8(1), R8(0), R8(0), R8(0), R8(0), R8(0)}, S_OK, false},
        {"opposite directions", {R8(-1), R8(0), R8(0), R8(1), R8(0), R8(0), R8(0), R8(0), R8(0)}, E_INVALIDARG,
         false},
        {"To at the reference point", {R8(0), R8(0), R8(0), R8(1), R8(0), R8(0), R8(0), R8(0), R8(0)}, E_INVALIDARG,
         false},
        {"a quarter turn about the origin", {R8(0), R8(1), R8(0), R8(1), R8(0), R8(0), R8(0), R8(0), R8(0)}, S_OK,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears this thread's error object, so a description left by an earlier call cannot pass
        // for one set by this call.
        SetErrorInfo(0, nullptr);
        auto r = Call(object, u"RotateAbsolute", c.args);
        EXPECT_EQ(Code(r), c.hr);
        if (c.hr == E_INVALIDARG) {
            EXPECT_EQ(Description(r), ""); // no error information
        }
        EXPECT_EQ(r.value.vt == VT_DISPATCH && r.value.pdispVal, c.matrix);
        VariantClear(&r.value);
    }
    // The quarter turn brought From (+x) onto To (+y): the first vertex lies on the y axis now.
    EXPECT_NEAR(VertexGetX(GraphicVertexAt(g, 0)), 0.0, 1e-12);
    // The sine and cosine of a quarter turn are not exact in doubles, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(std::fabs(VertexGetY(GraphicVertexAt(g, 0))), 1.0, 1e-12);

    EXPECT_EQ(Code(Call(object, u"RotateAxis", {R8(1), Missing(), Missing(), R8(0)})), E_INVALIDARG);
    // The graphic is made deleted to show the order of the checks: Transform refuses a null matrix
    // with E_POINTER before it looks at the graphic's state. Clone goes the other way round and
    // reports a deleted graphic ahead of its bad flags.
    GraphicSetNormal(g, 0);
    EXPECT_EQ(object->Transform(nullptr), E_POINTER);
}

// The graphic sits in middle, which sits in top. Only top gets the flag at first, and both start
// clean, so any dirty mark seen below comes from a move.
TEST_F(EditsTest, AncestorsExtentsDirtiedUpToOneThatKeepsItsOwn) {
    GraphicStruct* top = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicAdd(root_, top);
    GraphicStruct* middle = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
    GraphicAdd(top, middle);
    GraphicStruct* g = Line({{0, 0}, {1, 0}}, middle);
    GraphicRecSetFlags(top, GraphicRecFlags(top) | GRAPHIC_FLAG_EXTENTS);
    for (GraphicStruct* x : {top, middle})
        GraphicSetExtentsDirty(x, 0);
    IGraphic* object = Wrap(g);
    auto r = Call(object, u"MoveRelative", {R8(1), R8(0), R8(0)});
    VariantClear(&r.value);
    EXPECT_FALSE(GraphicGetExtentsDirty(middle)); // the graphic has no flag 0x0010
    // The same move is repeated with the flag now on the graphic itself, the only difference from
    // the first. The first move left both groups clean, so nothing has to be reset in between.
    GraphicRecSetFlags(g, GraphicRecFlags(g) | GRAPHIC_FLAG_EXTENTS);
    r = Call(object, u"MoveRelative", {R8(1), R8(0), R8(0)});
    VariantClear(&r.value);
    EXPECT_TRUE(GraphicGetExtentsDirty(middle));
    EXPECT_FALSE(GraphicGetExtentsDirty(top)); // the first that keeps its own
}

} // namespace grfedits_test
