// CommandBars, CommandBar, CommandBarControls and CommandBarControl as a client reaches them, over
// bar trees the tests give the host: lookups, the depth-first search, adding controls through the
// host, bar files, and objects whose records or owners are gone.
#include "moduletest.h"

#include <gxole.h>

#include <filesystem>
#include <fstream>

namespace commandbars_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchResult;

using moduletest::VarBool;
using moduletest::VarI4;
using moduletest::VarMissing;

// Text arguments, freed with the test.
struct Texts {
    // Owns the strings. The VARIANTs handed out are plain copies that share them, so a test must
    // not clear one, and none may be used after this object is gone. Growth of the vector moves
    // the VARIANTs but not the strings.
    std::vector<VARIANT> all;
    ~Texts() {
        for (VARIANT& v : all)
            VariantClear(&v);
    }
    VARIANT operator()(const char* text) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = gx::BstrFromAnsi(text);
        all.push_back(v);
        return v;
    }
};

// Builds one node of a bar tree, with its children in the order given. Fields not set here, such
// as skip, visible and tag, keep their defaults until a test changes them on the result.
HostBarDef Def(INT32 type, const char* caption, INT32 id = 0, std::vector<HostBarDef> children = {}) {
    HostBarDef d;
    d.type = type;
    d.caption = caption;
    d.id = id;
    d.children = std::move(children);
    return d;
}

class CommandBarsTest : public ClientAppTest {
protected:
    IDispatch* Bars() { return Obj(app_object_, u"CommandBars"); }
    // Walks by name from the bar to its Controls and from the pop-up to its own Controls. The
    // answer is the inner collection and not the pop-up control itself.
    IDispatch* Popup(const char* bar, const char* popup) {
        return Obj(Obj(Obj(Obj(Bars(), u"Item", {t_(bar)}), u"Controls"), u"Item", {t_(popup)}), u"Controls");
    }

    Texts t_;
};

// ---- CommandBars --------------------------------------------------------------------------------

TEST_F(CommandBarsTest, BarsByPositionAndNameSkipFlagged) {
    HostBarDef b = Def(BAR_TYPE_TOOLBAR, "B");
    b.skip = 1;
    // Positions count from 0 and pass over the flagged bar, so A is 0 and C is 1, and Count is 2.
    // B has no position and can be reached only by its name.
    HostSetCommandBars(record_, {Def(BAR_TYPE_MENU_BAR, "A"), b, Def(BAR_TYPE_TOOLBAR, "C")});
    IDispatch* bars = Bars();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(Long(bars, u"Count"), 2);
    // The real holds a whole number on purpose: it is refused for its type, not its value.
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    real.dblVal = 1.0;
    // Only the type tag changes. The VARIANT's number fields share storage, and the low 16 bits of
    // the 1 already stored read as the unsigned short 1.
    VARIANT ui2 = VarI4(1);
    ui2.vt = VT_UI2;
    struct Row {
        const char* what;
        VARIANT index;
        const char* name; // null: the failure
        HRESULT hr;
    };
    const Row rows[] = {
        {"position 1 passes over the skipped bar", VarI4(1), "C", S_OK},
        {"a UI2 position", ui2, "C", S_OK},
        {"past the end", VarI4(2), nullptr, DISP_E_BADINDEX},
        {"negative", VarI4(-1), nullptr, DISP_E_BADINDEX},
        {"a name in any case, skipped bars too", t_("b"), "B", S_OK},
        {"a name of nothing", t_("Z"), nullptr, DISP_E_BADINDEX},
        {"a real", real, nullptr, DISP_E_TYPEMISMATCH},
        {"a Boolean", VarBool(true), nullptr, DISP_E_TYPEMISMATCH},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DispatchResult r = Get(bars, u"Item", {row.index});
        // A row without a name expects a failure, so it is done once the code is checked; there is
        // no object to ask for a name.
        if (!row.name) {
            EXPECT_EQ(ScriptCode(r), row.hr);
            continue;
        }
        ASSERT_EQ(r.value.vt, VT_DISPATCH);
        EXPECT_EQ(TextOf(r.value.pdispVal, u"Name"), row.name);
    }
    IDispatch* c = Obj(bars, u"Item", {VarI4(1)});
    EXPECT_EQ(c, Obj(bars, u"Item", {t_("c")})) << "one object per record";
    EXPECT_EQ(Long(c, u"Index"), 1);
    // A flagged bar that was found by name answers -1, since it has no position that Item would
    // take.
    EXPECT_EQ(Long(Obj(bars, u"Item", {t_("B")}), u"Index"), -1);

    // The two calls differ only in their third argument: True is refused as invalid, while False
    // gets as far as the answer that adding bars is not implemented.
    EXPECT_EQ(ScriptCode(DispatchCall(bars, u"Add", DISPATCH_METHOD, {t_("New"), VarMissing(), VarBool(true)})), E_INVALIDARG);
    EXPECT_EQ(ScriptCode(DispatchCall(bars, u"Add", DISPATCH_METHOD, {t_("New"), VarMissing(), VarBool(false)})), E_NOTIMPL);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(c, u"Height", VarI4(3))), E_FAIL);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(c, u"Left", VarI4(3))), E_NOTIMPL);
    EXPECT_EQ(ScriptCode(Get(c, u"Position")), E_NOTIMPL);
}

// Three visible or hidden buttons share the ID 123 at different depths, so the caption that comes
// back shows the order of the walk: into P, past the hidden button, into Q to "deep", and only
// then on to "sibling".
TEST_F(CommandBarsTest, FindControlWalksDepthFirst) {
    HostBarDef hidden = Def(BAR_CONTROL_BUTTON, "hidden", 123);
    hidden.visible = 0;
    HostBarDef tagged = Def(BAR_CONTROL_BUTTON, "tagged", 9);
    tagged.tag = "T";
    HostSetCommandBars(record_, {Def(BAR_TYPE_MENU_BAR, "A",
                                     0, {Def(BAR_CONTROL_POPUP, "P", 0,
                                             {hidden, Def(BAR_CONTROL_POPUP, "Q", 0, {Def(BAR_CONTROL_BUTTON, "deep", 123)})}),
                                         Def(BAR_CONTROL_BUTTON, "sibling", 123), tagged,
                                         Def(BAR_CONTROL_BUTTON, "Test", 55), Def(BAR_CONTROL_BUTTON, "test", 56)})});
    IDispatch* bars = Bars();
    // Answers the caption of the control found, or the failure code in angle brackets, so that one
    // string comparison covers both outcomes.
    auto find = [&](std::vector<VARIANT> args) {
        DispatchResult r = DispatchCall(bars, u"FindControl", DISPATCH_METHOD, args);
        return r.value.vt == VT_DISPATCH ? TextOf(r.value.pdispVal, u"Caption") : "<" + std::to_string(ScriptCode(r)) + ">";
    };
    EXPECT_EQ(find({VarI4(0), VarI4(123)}), "deep") << "children before the next sibling; invisible passed over";
    // With False as the fourth argument invisible controls count too, and the hidden button stands
    // before Q in the same pop-up.
    EXPECT_EQ(find({VarI4(0), VarI4(123), VarMissing(), VarBool(false)}), "hidden");
    // Type and ID must both match. The pop-ups have other IDs, so nothing is found. A type of 0
    // matches any type, as the first search shows.
    EXPECT_EQ(find({VarI4(BAR_CONTROL_POPUP), VarI4(123)}), "<" + std::to_string(E_FAIL) + ">");
    EXPECT_EQ(find({VarI4(0), VarMissing(), t_("T")}), "tagged");
    // A type of 0 with neither an ID nor a tag gives nothing to search for, and the answer is a
    // failure instead of the first control.
    EXPECT_EQ(find({VarI4(0)}), "<" + std::to_string(E_FAIL) + ">");
    EXPECT_EQ(find({VarI4(0), VarMissing(), t_("")}), "<" + std::to_string(E_FAIL) + ">");

    // Gives the ID or the failure code as one number. They can't be confused, because failure
    // codes are negative and the IDs in this tree are not.
    auto findId = [&](std::vector<VARIANT> args) {
        DispatchResult r = DispatchCall(bars, u"FindControlId", DISPATCH_METHOD, args);
        return SUCCEEDED(r.hr) ? r.value.lVal : ScriptCode(r);
    };
    // Here the third argument is matched against the caption, whereas FindControl compared it with
    // the tag. Two captions that differ only in case carry the IDs 55 and 56, so the number tells
    // which one matched.
    EXPECT_EQ(findId({VarI4(BAR_CONTROL_BUTTON), VarMissing(), t_("Test")}), 55);
    EXPECT_EQ(findId({VarI4(BAR_CONTROL_BUTTON), VarMissing(), t_("TEST")}), E_FAIL) << "texts compare byte for byte";
    EXPECT_EQ(findId({VarI4(0)}), E_FAIL);
}

// ---- CommandBarControls and CommandBarControl ----------------------------------------------------

TEST_F(CommandBarsTest, ControlsOfTheStandInMenu) {
    IDispatch* file = Popup("Menu", "File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Long(file, u"Count"), 2);
    IDispatch* open = Obj(file, u"Item", {VarI4(0)});
    IDispatch* save = Obj(file, u"Item", {VarI4(1)});
    EXPECT_EQ(TextOf(save, u"Caption"), "Save");
    // Item ignores case in a caption, unlike FindControlId, and gives the same object as the
    // lookup by position.
    EXPECT_EQ(save, Obj(file, u"Item", {t_("SAVE")}));
    EXPECT_EQ(ScriptCode(Get(file, u"Item", {VarI4(2)})), DISP_E_BADINDEX);
    EXPECT_EQ(Long(save, u"Index"), 1);
    EXPECT_EQ(Get(save, u"BeginGroup").value.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Get(open, u"BeginGroup").value.boolVal, VARIANT_FALSE);
    // BeginGroup can't be changed, but a put of the value it already has succeeds: True on Save
    // and False on Open pass, and True on Open is refused.
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(save, u"BeginGroup", VarBool(true))), S_OK);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(open, u"BeginGroup", VarBool(true))), E_NOTIMPL);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(open, u"BeginGroup", VarBool(false))), S_OK);
    EXPECT_EQ(Long(save, u"ID"), 57603);
    EXPECT_EQ(Long(save, u"Type"), BAR_CONTROL_BUTTON);
    EXPECT_EQ(TextOf(save, u"OnAction"), "Save");
    // A button has no controls below it. Only a pop-up answers a collection here.
    EXPECT_EQ(ScriptCode(Get(save, u"Controls")), E_UNEXPECTED);
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(save, u"Caption", t_("x"))), E_NOTIMPL);
    EXPECT_EQ(ScriptCode(Get(save, u"OLEMenuGroup")), E_NOTIMPL);
    IDispatch* parent = Obj(file, u"Parent");
    EXPECT_EQ(TextOf(parent, u"Caption"), "File");
}

TEST_F(CommandBarsTest, AddPassesTheDescriptionToTheHost) {
    IDispatch* menu = Obj(Obj(Bars(), u"Item", {t_("Menu")}), u"Controls");
    IDispatch* toolbar = Obj(Obj(Bars(), u"Item", {t_("Standard")}), u"Controls");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(toolbar, nullptr);
    struct Row {
        const char* what;
        IDispatch* where;
        std::vector<VARIANT> args;
        HRESULT hr;
        std::vector<LONG> description; // reserved, id, type, insert position, built-in, enabled, visible
        const char* first;              // the first control's caption after the call
    };
    // The rows run in order on the same bars. The second one inserts its pop-up at position 0, so
    // from then on the menu's first caption is "Test". Without an insert position the host
    // receives -1, which puts the control at the end.
    const Row rows[] = {
        {"a button at the end", menu, {VarI4(102)}, S_OK, {0, 0, 102, -1, 0, 1, 1}, "File"},
        {"a pop-up with an ID before the first", menu, {VarI4(106), VarI4(5), VarMissing(), VarI4(0)}, S_OK,
         {0, 5, 106, 0, 0, 1, 1}, "Test"},
        {"a dropdown", menu, {VarI4(104)}, E_INVALIDARG, {}, "Test"},
        {"a button on a toolbar", toolbar, {VarI4(102)}, E_NOTIMPL, {}, "Open"},
        {"a pop-up on a toolbar", toolbar, {VarI4(106)}, E_INVALIDARG, {}, "Open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Dropped before each call, so that a refused Add can't pass on the description that the
        // row before it sent.
        HostClearSlotCalls();
        DispatchResult r = DispatchCall(row.where, u"Add", DISPATCH_METHOD, row.args);
        EXPECT_EQ(ScriptCode(r), row.hr);
        std::vector<LONG> received;
        std::string caption;
        for (const HostSlotCall& c : HostSlotCalls())
            if (c.slot == 45) {
                received = c.args;
                caption = c.text;
            }
        // For a refused type both lists must be empty: the Add has to fail before the host is
        // asked for anything.
        EXPECT_EQ(received, row.description);
        if (!row.description.empty()) {
            EXPECT_EQ(caption, "Test");
            ASSERT_EQ(r.value.vt, VT_DISPATCH);
            EXPECT_EQ(Long(r.value.pdispVal, u"ID"), row.description[1]);
        }
        EXPECT_EQ(TextOf(Obj(row.where, u"Item", {VarI4(0)}), u"Caption"), row.first);
    }
    EXPECT_EQ(Long(menu, u"Count"), 4);
    // The button from the first row was appended at position 2 and moved to 3 when the pop-up went
    // in at 0. The refused rows added nothing, so the count is 4.
    EXPECT_EQ(TextOf(Obj(menu, u"Item", {VarI4(3)}), u"Caption"), "Test");
    // The new pop-up takes controls of its own.
    IDispatch* added = Obj(Obj(menu, u"Item", {VarI4(0)}), u"Controls");
    EXPECT_EQ(ScriptCode(DispatchCall(added, u"Add", DISPATCH_METHOD, {VarI4(102), VarI4(8)})), S_OK);
    EXPECT_EQ(Long(added, u"Count"), 1);
}

// A script that holds only a bar's Controls keeps the bar: the collection lists its controls and
// answers the bar as its parent; the bar goes with the collection's last reference.
TEST_F(CommandBarsTest, ControlsKeepTheirBarWhileHeld) {
    IDispatch* bar = nullptr;
    {
        // The result gives up its reference at the closing brace, which leaves the one taken here.
        // The check at the end needs this, because a forgotten reference would keep the bar alive.
        DispatchResult r = Get(Bars(), u"Item", {VarI4(0)});
        ASSERT_EQ(r.value.vt, VT_DISPATCH);
        bar = r.value.pdispVal;
        bar->AddRef();
    }
    // _Info gives the record as a 32-bit handle. Turned back into a pointer, it lets the test
    // watch the record's wrapper field after the bar's own pointer has been released.
    auto* record = static_cast<CommandBarRecord*>(I4ToHostHandle(Long(bar, u"_Info")));
    ASSERT_NE(record, nullptr);
    const std::string name = TextOf(bar, u"Name");
    IDispatch* controls = nullptr;
    {
        DispatchResult r = Get(bar, u"Controls");
        ASSERT_EQ(r.value.vt, VT_DISPATCH);
        controls = r.value.pdispVal;
        controls->AddRef();
    }
    EXPECT_EQ(Long(controls, u"Count"), 2);
    // From here only the collection keeps the bar, so the bar pointer must not be used again.
    bar->Release();
    EXPECT_EQ(Long(controls, u"Count"), 2);
    EXPECT_EQ(ScriptCode(Get(controls, u"Item", {VarI4(0)})), S_OK);
    {
        // The parent is a counted reference to the bar as well. It has to end with this block, or
        // the bar would outlive the release of the collection below.
        DispatchResult parent = Get(controls, u"Parent");
        ASSERT_EQ(parent.value.vt, VT_DISPATCH);
        EXPECT_EQ(TextOf(parent.value.pdispVal, u"Name"), name);
    }
    EXPECT_NE(record->wrapper, nullptr);
    controls->Release();
    EXPECT_EQ(record->wrapper, nullptr); // the bar went with its collection
}

// ---- bar files ----------------------------------------------------------------------------------

TEST_F(CommandBarsTest, SaveAndOpenGiveTheSameTree) {
    IDispatch* bars = Bars();
    const std::string file = (home_ / "bars.txt").string();
    // The dump is the tree as text, so comparing two dumps compares whole trees at once.
    const std::string saved = HostDumpCommandBars(record_);
    EXPECT_EQ(ScriptCode(DispatchCall(bars, u"Save", DISPATCH_METHOD, {t_(file.c_str()), VarI4(3)})), S_OK);
    // The number given to Save reaches the host unchanged.
    EXPECT_EQ(HostSlotCalls().back().args, std::vector<LONG>{3});

    // A control whose record Open replaces forgets it.
    IDispatch* save = Obj(Popup("Menu", "File"), u"Item", {VarI4(1)});
    IDispatch* file_controls = Popup("Menu", "File");
    // Changes the tree after it was saved. Without a difference, an Open that did nothing would
    // pass the comparison further down.
    ASSERT_EQ(ScriptCode(DispatchCall(file_controls, u"Add", DISPATCH_METHOD, {VarI4(102), VarI4(1)})), S_OK);
    EXPECT_NE(HostDumpCommandBars(record_), saved);

    const std::string broken = (home_ / "broken.txt").string();
    // The header is good and the fault comes in the first entry, so an Open that replaced the tree
    // while still reading would already have damaged it.
    std::ofstream(broken) << "gxbars 1\n 102 1 0 1 1 1 0 0 0 0 \"unterminated\n";
    const std::string changed = HostDumpCommandBars(record_);
    // After a failed Open the tree must be the changed one, not an empty or half-read one, and an
    // object held from before must still find its record.
    for (const std::string& bad : {broken, (home_ / "missing.txt").string()}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(FAILED(ScriptCode(DispatchCall(bars, u"Open", DISPATCH_METHOD, {t_(bad.c_str())}))));
        EXPECT_EQ(HostDumpCommandBars(record_), changed);
        EXPECT_EQ(TextOf(save, u"Caption"), "Save");
    }

    EXPECT_EQ(ScriptCode(DispatchCall(bars, u"Open", DISPATCH_METHOD, {t_(file.c_str())})), S_OK);
    EXPECT_EQ(HostDumpCommandBars(record_), saved);
    // The new tree has a "Save" of its own in the same place, but the held object belonged to the
    // old record and isn't moved over to the new one. A client has to look the control up again,
    // as the Popup call below does.
    EXPECT_EQ(ScriptCode(Get(save, u"Caption")), E_UNEXPECTED);
    EXPECT_EQ(Long(file_controls, u"Count"), 0) << "the pop-up's record went: its handle gives no record";
    EXPECT_EQ(Long(Popup("Menu", "File"), u"Count"), 2);
    EXPECT_EQ(Long(bars, u"Count"), 2) << "the collection keeps the root";
}

TEST_F(CommandBarsTest, DroppedBarReportsEFail) {
    IDispatch* bar = Obj(Bars(), u"Item", {t_("Standard")});
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(TextOf(bar, u"Name"), "Standard");
    // Takes the second bar's record out from under the held object. The object stays valid for
    // calls, and Name and Index report E_FAIL, where a control whose record went answers
    // E_UNEXPECTED.
    ASSERT_TRUE(HostRemoveCommandBarRecord(record_, HostCommandBarRoot(record_)->firstChild->next));
    EXPECT_EQ(ScriptCode(Get(bar, u"Name")), E_FAIL);
    EXPECT_EQ(ScriptCode(Get(bar, u"Index")), E_FAIL);
    // A removed bar leaves the count at once, so the two bars become one.
    EXPECT_EQ(Long(Bars(), u"Count"), 1);
}

} // namespace commandbars_test
