// The Drawing's undo and redo, its UndoRecord, its saved state and files, and the members it still
// owes, called by name as a script calls them, on both roads (with and without the host's drawing
// objects).
#include "moduletest.h"

#include "appapi.h"
#include "coredb/blocks.h"

#include <fstream>

namespace drawingundo_test {

const HRESULT kBlank = HRESULT(0x80040007);

// A small STL file of one facet.
void WritePart(const std::filesystem::path& path) {
    std::ofstream(path) << "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 3 0\n"
                           "endloop\nendfacet\nendsolid t\n";
}

std::string ExcepText(const gx::ole::DispatchResult& r) {
    return r.hr == DISP_E_EXCEPTION ? gx::WideToAnsi(r.excep.bstrDescription ? r.excep.bstrDescription : u"")
                                    : std::string();
}

class DrawingUndo : public DrawingRoadsTest {
protected:
    void SetUp() override {
        DrawingRoadsTest::SetUp();
        NewDrawing();
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override {
        for (VARIANT& v : texts_)
            VariantClear(&v);
        DrawingRoadsTest::TearDown();
    }
    // A text argument, freed when the test ends.
    VARIANT Bstr(const std::string& text) {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(gx::AnsiToWide(text).c_str());
        texts_.push_back(v);
        return v;
    }
    void NewDrawing() {
        d_ = Obj(Obj(app_object_, u"Drawings"), u"Add");
        host_ = d_ ? static_cast<DrawingStruct*>(I4ToHostHandle(Long(d_, u"_Handle"))) : nullptr;
        root_ = host_ ? DrawingGetModelRoot(host_) : nullptr;
    }
    // A new top-level graphic of the model space (no undo step).
    GraphicStruct* AddGraphic() {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        GraphicAdd(root_, g);
        return g;
    }
    LONG Count() { return Long(Obj(d_, u"Graphics"), u"Count"); }
    // A member answering a Boolean: its value as stored, or the failure's code.
    LONG Bool(const char16_t* name, const std::vector<VARIANT>& args = {}) {
        gx::ole::DispatchResult r = Get(d_, name, args);
        if (FAILED(ScriptCode(r))) return LONG(ScriptCode(r));
        EXPECT_EQ(r.value.vt, VT_BOOL);
        return r.value.boolVal;
    }

    IDispatch* d_ = nullptr;
    DrawingStruct* host_ = nullptr;
    GraphicStruct* root_ = nullptr;
    std::vector<VARIANT> texts_;
};

// Undo and Redo answer 1 only when every step asked for moved; no step asked for moves nothing.
TEST_P(DrawingUndo, UndoAndRedoTimes) {
    struct Row {
        const char* name;
        int steps;      // deletions made, each a step
        int undoneFirst; // steps undone before the call
        const char16_t* member;
        std::vector<VARIANT> times;
        LONG out;
        LONG graphicsLeft;
    };
    const std::vector<Row> rows = {
        {"Undo(3) of two", 2, 0, u"Undo", {moduletest::VarI4(3)}, 0, 2},
        {"Undo(2) of two", 2, 0, u"Undo", {moduletest::VarI4(2)}, 1, 2},
        {"Undo() of none", 0, 0, u"Undo", {}, 0, 2},
        {"Undo(0) moves nothing", 2, 0, u"Undo", {moduletest::VarI4(0)}, 0, 0},
        {"Undo(-1) moves nothing", 2, 0, u"Undo", {moduletest::VarI4(-1)}, 0, 0},
        {"Redo(2) after two undone", 2, 2, u"Redo", {moduletest::VarI4(2)}, 1, 0},
        {"Redo() of none", 2, 0, u"Redo", {}, 0, 0},
        {"Redo(0) moves nothing", 2, 1, u"Redo", {moduletest::VarI4(0)}, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewDrawing();
        ASSERT_NE(host_, nullptr);
        GraphicStruct* g[2] = {AddGraphic(), AddGraphic()};
        for (int i = 0; i < row.steps; ++i)
            kvNotifyEngineAddGraphicDeleteNotify(host_, g[i], 0, 0);
        for (int i = 0; i < row.undoneFirst; ++i)
            UndoEngineUndo(host_);
        EXPECT_EQ(Bool(row.member, row.times), row.out);
        EXPECT_EQ(Count(), row.graphicsLeft);
    }
}

// While an undo record is open, Undo, Redo and UndoClear refuse and change nothing; the
// Application's Undo and Redo reach the active drawing.
TEST_P(DrawingUndo, OpenRecordRefusesUndo) {
    kvNotifyEngineAddGraphicDeleteNotify(host_, AddGraphic(), 0, 0);
    IDispatch* rec = Obj(d_, u"AddUndoRecord", {Bstr("Open")});
    ASSERT_NE(rec, nullptr);
    for (const char16_t* member : {u"Undo", u"Redo", u"UndoClear"}) {
        SCOPED_TRACE(gx::WideToAnsi(member));
        gx::ole::DispatchResult r = Get(d_, member);
        EXPECT_EQ(ScriptCode(r), kBlank);
        EXPECT_EQ(ExcepText(r), "Can't undo/redo action because opened UndoRecord.");
    }
    EXPECT_EQ(UndoEngineGetStepCount(host_, 0), 1);
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    EXPECT_EQ(Count(), 0);
    ASSERT_EQ(ScriptCode(Get(d_, u"Activate")), S_OK);
    gx::ole::DispatchResult undo = Get(app_object_, u"Undo");
    EXPECT_EQ(undo.value.vt, VT_BOOL);
    EXPECT_EQ(undo.value.boolVal, 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Get(app_object_, u"Redo").value.boolVal, 1);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(ScriptCode(Get(d_, u"UndoClear")), S_OK);
    EXPECT_EQ(HostGetUndoLists(host_).undo.size() + HostGetUndoLists(host_).redo.size(), 0u);
}

// The record's menu text, its title in the undo list, and the members once it is closed.
TEST_P(DrawingUndo, RecordMenuTextAndClosedRecord) {
    IDispatch* rec = Obj(d_, u"AddUndoRecord");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(TextOf(rec, u"MenuText"), "SDK Action");
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(rec, u"MenuText", Bstr(std::string(70, 'm')))), S_OK);
    EXPECT_EQ(TextOf(rec, u"MenuText"), std::string(63, 'm'));
    // A second AddUndoRecord nests in the open record and gives the same object, which answers the
    // Drawing's interfaces.
    IDispatch* again = Obj(d_, u"AddUndoRecord", {Bstr("Inner")});
    EXPECT_EQ(again, rec);
    IDrawing* drawing = nullptr;
    ASSERT_EQ(rec->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing)), S_OK);
    IDrawing* direct = nullptr;
    d_->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&direct));
    EXPECT_EQ(drawing, direct);
    drawing->Release();
    direct->Release();
    kvNotifyEngineAddGraphicDeleteNotify(host_, AddGraphic(), 0, 0);
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK); // the inner record
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    EXPECT_EQ(HostGetUndoLists(host_).undo, std::vector<std::string>{std::string(63, 'm')});
    // Closed: every member but Application, Drawing and Parent reports the invalid record.
    for (const char16_t* member : {u"MenuText", u"Close", u"Delete", u"CustomAction", u"AddGraphic",
                                   u"AddGraphicForModify", u"DeleteGraphic", u"DeleteGraphics"}) {
        SCOPED_TRACE(gx::WideToAnsi(member));
        std::vector<VARIANT> args;
        const std::u16string_view m(member);
        if (m == u"CustomAction") args.push_back(moduletest::VarI4(1));
        if (m.starts_with(u"AddGraphic") || m.starts_with(u"DeleteGraphic")) {
            VARIANT none;
            none.vt = VT_DISPATCH;
            none.pdispVal = nullptr;
            args.push_back(none);
        }
        gx::ole::DispatchResult r = gx::ole::DispatchCall(rec, member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
        EXPECT_EQ(ScriptCode(r), kBlank);
        EXPECT_EQ(ExcepText(r), "UndoRecord object is invalid.");
    }
    EXPECT_NE(Obj(rec, u"Application"), nullptr);
    EXPECT_NE(Obj(rec, u"Drawing"), nullptr);
    EXPECT_NE(Obj(rec, u"Parent"), nullptr);
}

// Graphics declared to a record: added ones go with one Undo and come back with Redo; a graphic
// kept for modification hands its object to a copy; deletions are undone; graphics inside a group
// are refused.
TEST_P(DrawingUndo, RecordGraphics) {
    GraphicStruct* kept = AddGraphic();
    IDispatch* graphics = Obj(d_, u"Graphics");
    ASSERT_NE(graphics, nullptr);
    IDispatch* rec = Obj(d_, u"AddUndoRecord", {Bstr("Add two")});
    GraphicStruct* added[2] = {AddGraphic(), AddGraphic()};
    for (int i = 1; i <= 2; ++i) {
        VARIANT g;
        g.vt = VT_DISPATCH;
        g.pdispVal = Obj(graphics, u"Item", {moduletest::VarI4(i)});
        EXPECT_EQ(ScriptCode(Get(rec, u"AddGraphic", {g})), S_OK);
    }
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Bool(u"Undo"), 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Bool(u"Redo"), 1);
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(GraphicRecFlags(added[0]) & GRAPHIC_FLAG_NORMAL);

    // For modification: the script's object edits a copy in the graphic's place; undo brings the
    // graphic back.
    IDispatch* object = Obj(graphics, u"Item", {moduletest::VarI4(0)});
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(Long(object, u"_Handle"), HostHandleToI4(kept));
    rec = Obj(d_, u"AddUndoRecord", {Bstr("Modify")});
    VARIANT g;
    g.vt = VT_DISPATCH;
    g.pdispVal = object;
    GraphicSetSelected(kept, 1);
    EXPECT_EQ(ScriptCode(Get(rec, u"AddGraphicForModify", {g})), S_OK);
    auto* copy = static_cast<GraphicStruct*>(I4ToHostHandle(Long(object, u"_Handle")));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, kept);
    EXPECT_TRUE(GraphicGetSelected(copy)); // the copy takes the selection
    GraphicSetSelected(copy, 0);
    GraphicSetSelected(kept, 0);
    EXPECT_FALSE(GraphicRecFlags(kept) & GRAPHIC_FLAG_NORMAL);
    EXPECT_EQ(GraphicRecParent(copy), root_);
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Bool(u"Undo"), 1);
    EXPECT_TRUE(GraphicRecFlags(kept) & GRAPHIC_FLAG_NORMAL);
    EXPECT_FALSE(GraphicRecFlags(copy) & GRAPHIC_FLAG_NORMAL);
    EXPECT_EQ(Count(), 3);

    // DeleteGraphic and DeleteGraphics, undone; an empty collection deletes nothing.
    rec = Obj(d_, u"AddUndoRecord", {Bstr("Delete")});
    g.pdispVal = Obj(graphics, u"Item", {moduletest::VarI4(0)});
    EXPECT_EQ(ScriptCode(Get(rec, u"DeleteGraphic", {g})), S_OK);
    EXPECT_EQ(Count(), 2);
    VARIANT all;
    all.vt = VT_DISPATCH;
    all.pdispVal = graphics;
    EXPECT_EQ(ScriptCode(Get(rec, u"DeleteGraphics", {all})), S_OK);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    EXPECT_EQ(Bool(u"Undo"), 1);
    EXPECT_EQ(Count(), 3);

    // Inside a group: refused; its (empty) children collection: S_FALSE.
    GraphicStruct* child = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicAdd(kept, child);
    IDispatch* group = Obj(graphics, u"Item", {moduletest::VarI4(0)});
    IDispatch* children = Obj(group, u"Graphics");
    ASSERT_NE(children, nullptr);
    rec = Obj(d_, u"AddUndoRecord", {Bstr("Group")});
    g.pdispVal = Obj(children, u"Item", {moduletest::VarI4(0)});
    ASSERT_NE(g.pdispVal, nullptr);
    gx::ole::DispatchResult refused = Get(rec, u"AddGraphic", {g});
    EXPECT_EQ(ScriptCode(refused), kBlank);
    EXPECT_EQ(ExcepText(refused), "Only top-Level garphic can be added to UndoRecord.");
    IDispatch* none = Obj(g.pdispVal, u"Graphics");
    VARIANT empty;
    empty.vt = VT_DISPATCH;
    empty.pdispVal = none;
    EXPECT_EQ(ScriptCode(Get(rec, u"DeleteGraphics", {empty})), S_FALSE);
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
}

// A figure made from two sources: the record names the result with AddGraphic and deletes the
// sources with DeleteGraphic. One undo takes the result out and brings the sources back in place,
// and redo deletes them again.
TEST_P(DrawingUndo, RecordedSourcesComeBack) {
    IDispatch* graphics = Obj(d_, u"Graphics");
    ASSERT_NE(graphics, nullptr);
    IDispatch* made[3] = {}; // two sources, then the result
    GraphicStruct* g[3] = {};
    for (int i = 0; i < 3; ++i) {
        made[i] = Obj(graphics, u"Add", {moduletest::VarI4(11)});
        ASSERT_NE(made[i], nullptr);
        g[i] = static_cast<GraphicStruct*>(I4ToHostHandle(Long(made[i], u"_Handle")));
    }
    const int steps = UndoEngineGetStepCount(host_, 0);
    IDispatch* rec = Obj(d_, u"AddUndoRecord", {Bstr("Boolean")});
    ASSERT_NE(rec, nullptr);
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    for (int i : {2, 0, 1}) {
        arg.pdispVal = made[i];
        EXPECT_EQ(ScriptCode(Get(rec, i < 2 ? u"DeleteGraphic" : u"AddGraphic", {arg})), S_OK);
    }
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    EXPECT_EQ(UndoEngineGetStepCount(host_, 0), steps + 1);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(Bool(u"Undo"), 1);
        EXPECT_EQ(Count(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(GraphicRecFlags(g[i]) & GRAPHIC_FLAG_NORMAL);
            EXPECT_EQ(GraphicRecParent(g[i]), root_);
            EXPECT_EQ(Long(Obj(graphics, u"Item", {moduletest::VarI4(i)}), u"_Handle"), HostHandleToI4(g[i]));
        }
        EXPECT_FALSE(GraphicRecFlags(g[2]) & GRAPHIC_FLAG_NORMAL);
        EXPECT_EQ(Bool(u"Redo"), 1);
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(GraphicRecFlags(g[i]) & GRAPHIC_FLAG_NORMAL);
        EXPECT_TRUE(GraphicRecFlags(g[2]) & GRAPHIC_FLAG_NORMAL);
    }
}

// A graphic that a record named with AddGraphic, deleted once the record has ended, is a step of
// its own, whether the record made it or it was in the drawing before: the first undo brings it
// back and leaves the record done, the second undoes the record and takes it out as added.
TEST_P(DrawingUndo, DeletionAfterARecordIsAStepOfItsOwn) {
    for (const bool madeInRecord : {true, false}) {
        SCOPED_TRACE(madeInRecord ? "made in the record" : "in the drawing before");
        NewDrawing();
        ASSERT_NE(host_, nullptr);
        IDispatch* graphics = Obj(d_, u"Graphics");
        ASSERT_NE(graphics, nullptr);
        VARIANT made;
        made.vt = VT_DISPATCH;
        if (!madeInRecord) made.pdispVal = Obj(graphics, u"Add", {moduletest::VarI4(11)});
        const int steps = UndoEngineGetStepCount(host_, 0);
        IDispatch* rec = Obj(d_, u"AddUndoRecord", {Bstr("Made")});
        ASSERT_NE(rec, nullptr);
        if (madeInRecord) made.pdispVal = Obj(graphics, u"Add", {moduletest::VarI4(11)});
        ASSERT_NE(made.pdispVal, nullptr);
        auto* g = static_cast<GraphicStruct*>(I4ToHostHandle(Long(made.pdispVal, u"_Handle")));
        EXPECT_EQ(ScriptCode(Get(rec, u"AddGraphic", {made})), S_OK);
        EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
        EXPECT_EQ(
            gx::ole::DispatchCall(made.pdispVal, u"Deleted", DISPATCH_PROPERTYPUT, {moduletest::VarBool(true)}).hr,
            S_OK);
        EXPECT_EQ(UndoEngineGetStepCount(host_, 0), steps + 2);
        EXPECT_EQ(Bool(u"Undo"), 1);
        EXPECT_TRUE(GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL);
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(Bool(u"Undo"), 1);
        EXPECT_FALSE(GraphicRecFlags(g) & GRAPHIC_FLAG_NORMAL);
        EXPECT_EQ(Count(), 0);
    }
}

// DeleteGraphics deletes the children of the current root that its filter admits (none given, or 0,
// is the normal children); a filter that is no number is refused; a graphic marked as a root is
// never top-level.
TEST_P(DrawingUndo, DeleteGraphicsFilters) {
    struct Row {
        const char* name;
        std::vector<VARIANT> flags;
        HRESULT hr;
        LONG left;
    };
    const std::vector<Row> rows = {
        {"no filter", {}, S_OK, 0},
        {"filter 0", {moduletest::VarI4(0)}, S_OK, 0},
        {"the selected", {moduletest::VarI4(GRAPHIC_CHILD_SELECTED)}, S_OK, 2},
        {"a text", {Bstr("x")}, DISP_E_TYPEMISMATCH, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewDrawing();
        AddGraphic();
        GraphicSetSelected(AddGraphic(), 1);
        AddGraphic();
        IDispatch* rec = Obj(d_, u"AddUndoRecord");
        VARIANT all;
        all.vt = VT_DISPATCH;
        all.pdispVal = Obj(d_, u"Graphics");
        std::vector<VARIANT> args = {all};
        args.insert(args.end(), row.flags.begin(), row.flags.end());
        EXPECT_EQ(ScriptCode(Get(rec, u"DeleteGraphics", args)), row.hr);
        EXPECT_EQ(Count(), row.left);
        EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    }
    NewDrawing();
    GraphicStruct* marked = AddGraphic();
    GraphicRecSetFlags(marked, GraphicRecFlags(marked) | GRAPHIC_FLAG_NO_PARENT);
    IDispatch* rec = Obj(d_, u"AddUndoRecord");
    VARIANT g;
    g.vt = VT_DISPATCH;
    g.pdispVal = Obj(Obj(d_, u"Graphics"), u"Item", {moduletest::VarI4(0)});
    ASSERT_NE(g.pdispVal, nullptr);
    ASSERT_EQ(Long(g.pdispVal, u"_Handle"), HostHandleToI4(marked));
    EXPECT_EQ(ExcepText(Get(rec, u"AddGraphic", {g})), "Only top-Level garphic can be added to UndoRecord.");
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    GraphicRecSetFlags(marked, GraphicRecFlags(marked) & ~DWORD(GRAPHIC_FLAG_NO_PARENT));
}

// CustomAction takes only an object, held by the step until the undo list is cleared; Delete ends
// the record leaving its changes and no step.
TEST_P(DrawingUndo, CustomActionAndDelete) {
    IDispatch* rec = Obj(d_, u"AddUndoRecord", {Bstr("Custom")});
    ASSERT_NE(rec, nullptr);
    gx::ole::DispatchResult number = Get(rec, u"CustomAction", {moduletest::VarI4(5)});
    EXPECT_EQ(ScriptCode(number), E_INVALIDARG);
    IDispatch* sink = Obj(app_object_, u"Drawings");
    sink->AddRef();
    const ULONG before = sink->Release();
    VARIANT object;
    object.vt = VT_DISPATCH;
    object.pdispVal = sink;
    EXPECT_EQ(ScriptCode(Get(rec, u"CustomAction", {object})), S_OK);
    EXPECT_EQ(ScriptCode(Get(rec, u"Close")), S_OK);
    sink->AddRef();
    EXPECT_EQ(sink->Release(), before + 1);
    EXPECT_EQ(ScriptCode(Get(d_, u"UndoClear")), S_OK);
    sink->AddRef();
    EXPECT_EQ(sink->Release(), before);

    rec = Obj(d_, u"AddUndoRecord", {Bstr("Dropped")});
    kvNotifyEngineAddGraphicDeleteNotify(host_, AddGraphic(), 0, 0);
    EXPECT_EQ(ScriptCode(Get(rec, u"Delete")), S_OK);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(UndoEngineGetStepCount(host_, 0), 0);
    EXPECT_EQ(UndoEngineGetCurrentRecord(host_), nullptr);
}

// Saved follows the modified bit; a copy leaves the name and the saved state; Close keeps a modified
// drawing that cannot be saved.
TEST_P(DrawingUndo, SavedCopyAndClose) {
    DrawingRecSetFlags(host_, DrawingRecFlags(host_) & ~DWORD(DRAWING_FLAG_MODIFIED));
    // True as the host's drawing object writes it (1), else as the modified bit is read (-1).
    EXPECT_EQ(Bool(u"Saved"), GetParam() ? 1 : -1);
    const DWORD tick = DrawingRecModTick(host_);
    gx::AdvanceClock(10);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(d_, u"Saved", moduletest::VarBool(false))), S_OK);
    EXPECT_EQ(Bool(u"Saved"), 0);
    EXPECT_NE(DrawingRecModTick(host_), tick);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(d_, u"Saved", moduletest::VarBool(true))), S_OK);
    EXPECT_FALSE(DrawingRecFlags(host_) & DRAWING_FLAG_MODIFIED);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(d_, u"Saved", moduletest::VarBool(false))), S_OK);
    EXPECT_EQ(Long(d_, u"Index"), 0);
    // Close(True) of a modified drawing without a file: the save fails and the drawing stays.
    if (!GetParam()) {
        EXPECT_TRUE(FAILED(ScriptCode(Get(d_, u"Close", {moduletest::VarBool(true)}))));
        EXPECT_EQ(Long(d_, u"_Handle"), HostHandleToI4(host_));
        EXPECT_EQ(ScriptCode(Get(d_, u"Close", {moduletest::VarBool(false)})), S_OK);
        EXPECT_EQ(ScriptCode(Get(d_, u"_Handle")), kBlank);
    }

    // A copy of an opened drawing: the file is written, the name and the modified bit stay.
    const std::filesystem::path part = home_ / "part.stl";
    WritePart(part);
    IDispatch* opened = Obj(Obj(app_object_, u"Drawings"), u"Open", {Bstr(part.string())});
    ASSERT_NE(opened, nullptr);
    auto* openedHost = static_cast<DrawingStruct*>(I4ToHostHandle(Long(opened, u"_Handle")));
    DrawingRecSetFlags(openedHost, DrawingRecFlags(openedHost) | DRAWING_FLAG_MODIFIED);
    const std::filesystem::path copy = home_ / "copy.stl";
    const DWORD before = DrawingRecModTick(openedHost);
    gx::AdvanceClock(10);
    EXPECT_EQ(ScriptCode(Get(opened, u"SaveCopyAs", {Bstr(copy.string())})), S_OK);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(TextOf(opened, u"FullName"), part.string());
    EXPECT_TRUE(DrawingRecFlags(openedHost) & DRAWING_FLAG_MODIFIED);
    EXPECT_NE(DrawingRecModTick(openedHost), before); // marked modified anew
    VARIANT nullName;
    nullName.vt = VT_BSTR;
    nullName.bstrVal = nullptr;
    EXPECT_EQ(ScriptCode(Get(opened, u"SaveCopyAs", {nullName})), E_POINTER);
    // Close(True) of the modified drawing writes its file first, then closes it.
    std::filesystem::remove(part);
    EXPECT_EQ(ScriptCode(Get(opened, u"Close", {moduletest::VarBool(true)})), S_OK);
    EXPECT_TRUE(std::filesystem::exists(part));
    EXPECT_EQ(ScriptCode(Get(opened, u"_Handle")), kBlank);
}

// InsertFile: nothing for an empty name; the host's reason for a file it cannot read, find or take,
// leaving the drawing as it was; a readable file's graphics as one undo step; a linked file as an
// insert of an external-reference block named after it.
TEST_P(DrawingUndo, InsertFile) {
    const std::filesystem::path part = home_ / "part.stl";
    WritePart(part);
    const std::filesystem::path notes = home_ / "notes.xyz";
    std::ofstream(notes) << "x";
    const std::string missing = (home_ / "missing.stl").string();
    struct Row {
        const char* name;
        std::string file;
        bool link;
        HRESULT hr;
        std::string reason; // a part of the error text
    };
    const std::vector<Row> rows = {
        {"an empty name", "", false, S_FALSE, ""},
        {"a missing file", missing, false, E_FAIL, "missing.stl"},
        {"a file no filter reads", notes.string(), false, E_FAIL, "no filter for .xyz"},
        {"a missing file linked", missing, true, E_FAIL, "cannot find " + missing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewDrawing();
        std::vector<VARIANT> args = {Bstr(row.file)};
        if (row.link) args.push_back(moduletest::VarBool(true));
        gx::ole::DispatchResult r = Get(d_, u"InsertFile", args);
        EXPECT_EQ(ScriptCode(r), row.hr);
        if (!row.reason.empty()) {
            EXPECT_NE(ExcepText(r).find(row.reason), std::string::npos) << ExcepText(r);
        }
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(UndoEngineGetStepCount(host_, 0), 0);
        EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(host_), "missing"), 0);
    }

    // As many graphics as the file gives an opened drawing, one step, and the drawing modified.
    IDispatch* opened = Obj(Obj(app_object_, u"Drawings"), u"Open", {Bstr(part.string())});
    ASSERT_NE(opened, nullptr);
    const LONG n = Long(Obj(opened, u"Graphics"), u"Count");
    ASSERT_GT(n, 0);
    NewDrawing();
    DrawingRecSetFlags(host_, DrawingRecFlags(host_) & ~DWORD(DRAWING_FLAG_MODIFIED));
    EXPECT_EQ(ScriptCode(Get(d_, u"InsertFile", {Bstr(part.string())})), S_OK);
    EXPECT_EQ(Count(), n);
    EXPECT_EQ(Bool(u"Saved"), 0);
    EXPECT_EQ(Bool(u"Undo"), 1);
    EXPECT_EQ(Count(), 0);

    EXPECT_EQ(ScriptCode(Get(d_, u"InsertFile", {Bstr(part.string()), moduletest::VarBool(true)})), S_OK);
    ASSERT_EQ(Count(), 1);
    GraphicStruct* insert = GraphicFirst(root_, nullptr);
    HostPosition pos = 0;
    insert = GraphicFirst(root_, &pos);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(GraphicRecKind(insert), GRAPHIC_KIND_INSERT);
    const TableEntry block = BlocksFindBlock(BlocksFromDrawing(host_), "part");
    ASSERT_NE(block, 0);
    EXPECT_EQ(InsertGetBlockID(insert), block);
    char path[512] = {};
    EXPECT_GT(GraphicBlockGetXRefPath(InsertGetBlockGraphic(insert), path, sizeof path), 0);
    // A second link of the file takes a block name of its own.
    EXPECT_EQ(ScriptCode(Get(d_, u"InsertFile", {Bstr(part.string()), moduletest::VarBool(true)})), S_OK);
    EXPECT_NE(BlocksFindBlock(BlocksFromDrawing(host_), "part|1"), 0);
}

// Activate makes the drawing the application's active one, through the host's application object
// when it has the slot, else through the record; a failing slot still leaves the drawing active and
// is no failure of Activate.
TEST_P(DrawingUndo, Activate) {
    IDispatch* first = d_;
    DrawingStruct* firstHost = host_;
    NewDrawing();
    for (const HRESULT slot : {S_OK, E_FAIL}) {
        SCOPED_TRACE(slot);
        HostFailAppSlot(4, slot);
        HostClearSlotCalls();
        AppRecSetActiveDrawing(record_, host_);
        EXPECT_EQ(ScriptCode(Get(first, u"Activate")), S_OK);
        EXPECT_EQ(AppRecActiveDrawing(record_), firstHost);
        const std::vector<HostSlotCall> calls = HostSlotCalls();
        const bool bySlot = !calls.empty() && calls.back().slot == 4 && calls.back().args.at(0) == HostHandleToI4(firstHost);
        EXPECT_EQ(bySlot, GetParam() && slot == S_OK);
    }
    HostFailAppSlot(-1, S_OK);
}

// RelativeOrigin and the render scenes are the host's drawing object's: without it the origin fails
// as the interface's query does and the render scenes are not provided.
TEST_P(DrawingUndo, RelativeOriginAndRenderScenes) {
    AddGraphic();
    IDispatch* graphic = Obj(Obj(d_, u"Graphics"), u"Item", {moduletest::VarI4(0)});
    ASSERT_NE(graphic, nullptr);
    VARIANT g;
    g.vt = VT_DISPATCH;
    g.pdispVal = graphic;
    gx::ole::DispatchResult update = Get(d_, u"RenderScenesGraphicsUpdate", {g, moduletest::VarI4(2)});
    gx::ole::DispatchResult changes = Get(d_, u"RenderScenesUpdateChanges");
    if (!GetParam()) {
        EXPECT_EQ(ScriptCode(Get(d_, u"RelativeOrigin")), E_NOINTERFACE);
        EXPECT_EQ(ScriptCode(update), E_NOTIMPL);
        EXPECT_EQ(ScriptCode(changes), E_NOTIMPL);
        return;
    }
    EXPECT_EQ(ScriptCode(update), S_OK);
    EXPECT_EQ(ScriptCode(changes), S_OK);
    const std::vector<HostDrawingSlotCall> calls = HostDrawingSlotCalls(host_);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].slot, 16);
    EXPECT_EQ(calls[0].object, static_cast<const void*>(graphic));
    EXPECT_EQ(calls[0].flag, 2);
    EXPECT_EQ(calls[1].slot, 17);

    ASSERT_TRUE(HostDrawingSetRelativeOrigin(host_, 1.5, -2.0, 3.0));
    IDispatch* origin = Obj(d_, u"RelativeOrigin");
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(Get(origin, u"X").value.dblVal, 1.5);
    EXPECT_EQ(Get(origin, u"Y").value.dblVal, -2.0);
    EXPECT_EQ(Get(origin, u"Z").value.dblVal, 3.0);
    // A new vertex each time: the object handed out is a copy.
    IDispatch* again = Obj(d_, u"RelativeOrigin");
    EXPECT_NE(Long(again, u"_Handle"), Long(origin, u"_Handle"));
}

// SelectAll and UnselectAll select and unselect every graphic of the current root.
TEST_P(DrawingUndo, SelectAll) {
    GraphicStruct* g[2] = {AddGraphic(), AddGraphic()};
    EXPECT_EQ(ScriptCode(Get(d_, u"SelectAll")), S_OK);
    EXPECT_TRUE(GraphicGetSelected(g[0]) && GraphicGetSelected(g[1]));
    EXPECT_EQ(ScriptCode(Get(d_, u"UnselectAll")), S_OK);
    EXPECT_FALSE(GraphicGetSelected(g[0]) || GraphicGetSelected(g[1]));
}

// The coordinate system: the work plane, a rotation put and read back, a shear refused.
TEST_P(DrawingUndo, CoordinateSystem) {
    IDispatch* ucs = Obj(d_, u"UCS");
    ASSERT_NE(ucs, nullptr);
    auto* plane = static_cast<const MatrixStruct*>(I4ToHostHandle(Long(ucs, u"_Handle")));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(MatrixGetElement(plane, 0, 0), 1.0);
    EXPECT_EQ(MatrixGetElement(plane, 3, 0), 0.0);
    // A quarter turn about z, written into the UCS object's matrix.
    MatrixStruct* target = static_cast<MatrixStruct*>(I4ToHostHandle(Long(ucs, u"_Handle")));
    MatrixSetElement(target, 0, 0, 0.0);
    MatrixSetElement(target, 0, 1, 1.0);
    MatrixSetElement(target, 1, 0, -1.0);
    MatrixSetElement(target, 1, 1, 0.0);
    VARIANT value;
    value.vt = VT_DISPATCH;
    value.pdispVal = ucs;
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(d_, u"UCS", value)), S_OK);
    EXPECT_EQ(MatrixGetElement(DrawingGetWorkPlaneMatrix(host_), 1, 0), -1.0);
    MatrixSetElement(target, 1, 0, 0.5); // a shear
    gx::ole::DispatchResult shear = gx::ole::DispatchPut(d_, u"UCS", value);
    EXPECT_EQ(ScriptCode(shear), E_FAIL);
    EXPECT_EQ(ExcepText(shear), "Matrix is not orhogonal");
    value.pdispVal = nullptr; // no matrix to take a handle of
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(d_, u"UCS", value)), E_UNEXPECTED);
    // Name is the default member.
    LPOLESTR names[1] = {const_cast<LPOLESTR>(u"Name")};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(d_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, DISPID_VALUE);
    EXPECT_EQ(MatrixGetElement(DrawingGetWorkPlaneMatrix(host_), 1, 0), -1.0);
}

// The members still owed by this object: their results and cleared outs.
TEST_P(DrawingUndo, MembersNotProvided) {
    struct Row {
        const char16_t* name;
        std::vector<VARIANT> args;
        VARTYPE vt; // of the out value left
    };
    const std::vector<Row> rows = {
        {u"ActiveWindow", {}, VT_DISPATCH},
        {u"BuiltinDocumentProperties", {}, VT_DISPATCH},
        {u"CustomDocumentProperties", {}, VT_DISPATCH},
        {u"Embedded", {}, VT_BOOL},
        {u"Grid", {}, VT_DISPATCH},
        {u"Options", {}, VT_DISPATCH},
        {u"Tables", {}, VT_DISPATCH},
        {u"UserControl", {}, VT_BOOL},
        {u"Windows", {}, VT_DISPATCH},
        {u"NewWindow", {}, VT_DISPATCH},
        {u"Paste", {}, VT_EMPTY},
        {u"Repeat", {moduletest::VarI4(1)}, VT_BOOL},
        {u"SendMail", {}, VT_EMPTY},
        {u"UpdateLink", {}, VT_EMPTY},
        {u"PrintOut", {}, VT_EMPTY},
        {u"PasteSpecial", {}, VT_EMPTY},
        {u"Send", {moduletest::VarI4(0)}, VT_EMPTY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(gx::WideToAnsi(row.name));
        gx::ole::DispatchResult r = Get(d_, row.name, row.args);
        EXPECT_EQ(ScriptCode(r), E_NOTIMPL);
    }
    gx::ole::DispatchResult type = Get(d_, u"Type");
    EXPECT_EQ(ScriptCode(type), E_NOTIMPL);
    for (const char16_t* name : {u"Grid", u"RelativeOrigin"}) {
        SCOPED_TRACE(gx::WideToAnsi(name));
        VARIANT none;
        none.vt = VT_DISPATCH;
        none.pdispVal = nullptr;
        EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(d_, name, none)), E_NOTIMPL);
    }
    // The outs, as the interface leaves them: cleared, and Type's 1.
    IDrawing* drawing = nullptr;
    ASSERT_EQ(d_->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing)), S_OK);
    ZemoDrawingType kind = ZemoDrawingType(7);
    EXPECT_EQ(drawing->get_Type(&kind), E_NOTIMPL);
    EXPECT_EQ(kind, zemoDrawing);
    // ReadOnly answers: a drawing not opened read-only.
    ZEMO_BOOL flag = 5;
    EXPECT_EQ(drawing->get_ReadOnly(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    DrawingOptions* options = reinterpret_cast<DrawingOptions*>(&flag);
    EXPECT_EQ(drawing->get_Options(&options), E_NOTIMPL);
    EXPECT_EQ(options, nullptr);
    drawing->Release();
}

INSTANTIATE_TEST_SUITE_P(Roads, DrawingUndo, ::testing::Bool());

} // namespace drawingundo_test
