// The FramePlacer tool as the host meets it: FramePlacer.so registered and created by its class id
// through the host's add-in loader, its members called by name, its runs driven by the application's
// events (the pointer moves, the clicks and the events that end a tool), its prompt read from the
// host's service and its automatic page answered through the dialog responder.
#include "commandtest.h"
#include "hostdatabase.h"
#include "moduletest.h"

#include <atlbase.h>
#include <coredb/autopage.h>
#include <coredb/notify.h>
#include <coredb/redraw.h>
#include <hosttools.h>
#include <hostaddin.h>
#include <hostapp.h>
#include <hosttoolevents.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tolerance_test {

using moduletest::VarBool;
using moduletest::VarI4;

// Placements go through the screen's whole pixels.
constexpr double kPixel = 0.05;
constexpr const char* kClassId = "{642011BD-CFB0-4927-9C00-70BADAA0B5B4}";

VARIANT Ref(VARTYPE vt, void* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VARTYPE(VT_BYREF | vt);
    v.byref = value;
    return v;
}

// An object argument the host passes as nothing.
VARIANT NoObject() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = nullptr;
    return v;
}

class ToleranceTool : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        HostClearToolEvents();
        HostTakeAutoPageCalls();
        gx::ClearDialogLog();
        module_ = LoadLibraryA(FRAMEPLACER_MODULE);
        ASSERT_NE(module_, nullptr);
        auto registerServer =
            reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "DllRegisterServer")));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
        drawingObject_ = Obj(Obj(app_object_, u"Drawings"), u"Add");
        ASSERT_NE(drawingObject_, nullptr);
        drawing_ = static_cast<DrawingStruct*>(I4ToHostHandle(Long(drawingObject_, u"_Handle")));
        graphics_ = Obj(drawingObject_, u"Graphics");
        // Shown in a window, as the host shows it: outlines are drawn on it.
        ASSERT_NE(HostOpenViewWindow(drawing_), nullptr);
        view_ = Obj(drawingObject_, u"ActiveView");
        ASSERT_NE(view_, nullptr);
        std::string message;
        addIn_ = HostAddInLoad(kClassId, app_object_, &message);
        ASSERT_NE(addIn_, nullptr) << message;
        ASSERT_EQ(HostAddInCommands(addIn_).size(), 1u);
        Answer(true);
        HostTakeAddInLog();
        HostTakeToolEventsLog();
    }
    void TearDown() override {
        // A run a failed test left connected ends, so that the tool lets the application go.
        if (Sinks() > 0) HostAddInBeforeExit(record_, nullptr);
        gx::SetDialogResponder(nullptr);
        HostAddInUnload(&addIn_);
        ReleaseApplication();
        if (module_) FreeLibrary(module_);
        ModuleTest::TearDown();
    }

    // The automatic page is answered OK (true) or cancelled.
    void Answer(bool ok) {
        gx::SetDialogResponder([ok](HWND dialog, const std::string&) { gx::ClickDlgItem(dialog, ok ? IDOK : IDCANCEL); });
    }
    LONG Command() const { return HostAddInCommands(addIn_)[0].commandId; }
    IDispatch* Object() const { return HostAddInObject(addIn_); }
    HRESULT Run(bool* answer = nullptr) {
        bool ok = false;
        const HRESULT hr = HostAddInRun(addIn_, Command(), &ok);
        if (answer) *answer = ok;
        return hr;
    }
    bool Checked() {
        bool enabled = false, checked = false;
        EXPECT_EQ(HostAddInUpdate(addIn_, Command(), &enabled, &checked), S_OK);
        return checked;
    }
    int Sinks() const { return HostAppEventSinkCount(record_); }
    LONG Count() { return Long(graphics_, u"Count"); }
    // Whether the view is dragging an outline: a drag step answers E_INVALIDARG in a view that is not.
    static bool Dragging(IDispatch* view) {
        VARIANT coords;
        VariantInit(&coords);
        coords.vt = VT_ARRAY | VT_R8;
        coords.parray = SafeArrayCreateVector(VT_R8, 0, 0);
        const HRESULT hr =
            ScriptCode(Get(view, u"DragOutline", {coords, moduletest::VarR8(0), moduletest::VarR8(0), VarI4(1)}));
        VariantClear(&coords);
        return hr != E_INVALIDARG;
    }
    // The last graphic of the drawing: its regen method's name and the lower-left corner of its extents.
    struct Placed {
        std::string method;
        double x = NAN, y = NAN;
        bool visible = false;
    };
    Placed Last() {
        Placed p;
        const LONG count = Count();
        if (count <= 0) return p;
        IDispatch* g = Obj(graphics_, u"Item", {VarI4(count - 1)});
        if (!g) return p;
        p.method = TextOf(Obj(g, u"RegenType"), u"Name");
        p.visible = Long(g, u"Visible") != 0;
        IDispatch* box = Obj(g, u"CalcBoundingBox");
        IDispatch* low = Obj(box, u"Min");
        if (low) {
            p.x = Real(low, u"X");
            p.y = Real(low, u"Y");
        }
        return p;
    }
    static double Real(IDispatch* o, const char16_t* name) {
        gx::ole::DispatchResult r = Get(o, name);
        VARIANT v;
        VariantInit(&v);
        VariantChangeType(&v, &r.value, 0, VT_R8);
        return v.dblVal;
    }
    int UndoCount() const { return UndoEngineGetStepCount(drawing_, 0); }
    // The title of the last undo step.
    std::string LastUndoTitle() const {
        char title[128] = "";
        UndoEngineGetStepTitle(drawing_, 0, 0, title, sizeof title);
        return title;
    }

    HMODULE module_ = nullptr;
    IDispatch* drawingObject_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    IDispatch* graphics_ = nullptr;
    IDispatch* view_ = nullptr;
    HostAddIn* addIn_ = nullptr;
};

// The tool table: one command under AddOns with its texts, enabled and wanting updates; the
// description and the class id.
TEST_F(ToleranceTool, AnswersTheToolTable) {
    const HostAddInCommand& c = HostAddInCommands(addIn_)[0];
    EXPECT_EQ(c.path, "&AddOns|&Special Tools|&Insert|&Geometric Tolerance#CMD_STGEOMTOLERANCE");
    EXPECT_EQ(c.caption, "&Geometric Tolerance");
    EXPECT_EQ(c.category, "Special Tools");
    EXPECT_EQ(c.prompt, "Insert a Geometric Tolerance");
    EXPECT_EQ(c.tooltip, "GeometricTolerance");
    EXPECT_TRUE(c.enabled);
    EXPECT_TRUE(c.wantsUpdates);
    EXPECT_EQ(TextOf(Object(), u"Description"), "Insert Geometric Tolerance tool");
    EXPECT_EQ(TextOf(Object(), u"ClassID"), kClassId);
}

// GetToolInfo re-dimensions five arrays to one element and replaces the captions by a 1 x 2 text
// array; it answers 1. An argument that holds no array ends it with E_FAIL.
TEST_F(ToleranceTool, GetToolInfoArrays) {
    VARIANT arrays[6], args[6];
    for (int i = 0; i < 6; ++i) {
        VariantInit(&arrays[i]);
        arrays[i].vt = VT_ARRAY | (i >= 4 ? VT_BOOL : VT_BSTR);
        arrays[i].parray = SafeArrayCreateVector(i >= 4 ? VT_BOOL : VT_BSTR, 0, 3);
        args[i] = Ref(VT_VARIANT, &arrays[i]);
    }
    gx::ole::DispatchResult r = Get(Object(), u"GetToolInfo", std::vector<VARIANT>(args, args + 6));
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.lVal, 1);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(arrays[i].vt & VT_ARRAY);
        ASSERT_EQ(SafeArrayGetDim(arrays[i].parray), i == 1 ? 2u : 1u);
        LONG lower = -1, upper = -1;
        SafeArrayGetLBound(arrays[i].parray, 1, &lower);
        SafeArrayGetUBound(arrays[i].parray, 1, &upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 0);
    }
    LONG upper = -1;
    SafeArrayGetUBound(arrays[1].parray, 2, &upper);
    EXPECT_EQ(upper, 1);
    BSTR text = nullptr;
    LONG category[2] = {0, 1};
    ASSERT_EQ(SafeArrayGetElement(arrays[1].parray, category, &text), S_OK);
    EXPECT_EQ(gx::BstrToAnsi(text), "Special Tools");
    SysFreeString(text);
    VARIANT_BOOL flag = 0;
    LONG zero = 0;
    ASSERT_EQ(SafeArrayGetElement(arrays[5].parray, &zero, &flag), S_OK);
    EXPECT_NE(flag, 0);
    for (VARIANT& a : arrays)
        VariantClear(&a);

    // No array in the tool tips.
    for (int i = 0; i < 6; ++i) {
        VariantInit(&arrays[i]);
        if (i != 3) {
            arrays[i].vt = VT_ARRAY | VT_BSTR;
            arrays[i].parray = SafeArrayCreateVector(VT_BSTR, 0, 0);
        }
        args[i] = Ref(VT_VARIANT, &arrays[i]);
    }
    EXPECT_EQ(ScriptCode(Get(Object(), u"GetToolInfo", std::vector<VARIANT>(args, args + 6))), E_FAIL);
    for (VARIANT& a : arrays)
        VariantClear(&a);
}

// The pictures: the small button 16 x 15 (bitmap 201), the large 24 x 23 (bitmap 202). CopyBitmap and
// Terminate are members that do nothing.
TEST_F(ToleranceTool, PicturesHaveTheirSizes) {
    struct Case {
        bool large;
        LONG width, height;
    };
    for (const Case& c : {Case{false, 16, 15}, Case{true, 24, 23}}) {
        SCOPED_TRACE(c.width);
        CComPtr<IDispatch> picture;
        picture.p = HostAddInPicture(addIn_, c.large);
        ASSERT_NE(picture, nullptr);
        CComPtr<IPicture> p;
        ASSERT_EQ(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&p)), S_OK);
        OLE_HANDLE handle = 0;
        ASSERT_EQ(p->get_Handle(&handle), S_OK);
        BITMAP bitmap{};
        ASSERT_NE(GetObjectA(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(handle)), sizeof bitmap, &bitmap), 0);
        EXPECT_EQ(bitmap.bmWidth, c.width);
        EXPECT_EQ(bitmap.bmHeight, c.height);
    }
    EXPECT_EQ(Get(Object(), u"CopyBitmap", {VarBool(true), VarBool(false)}).hr, S_OK);
    EXPECT_EQ(Get(Object(), u"Terminate", {NoObject()}).hr, S_OK);
}

// Run prompts, connects the events with the tool's mask, shows the automatic page of the tolerance
// (answered OK) and keeps the tolerance out of the drawing. A second Run changes nothing; the tool
// is checked only while it runs.
TEST_F(ToleranceTool, RunPromptsConnectsAndShowsThePage) {
    EXPECT_FALSE(Checked());
    bool answer = false;
    ASSERT_EQ(Run(&answer), S_OK);
    EXPECT_TRUE(answer);
    EXPECT_EQ(Sinks(), 1);
    EXPECT_EQ(HostToolPrompt(), "Define target position of Geometric Tolerance");
    EXPECT_TRUE(Checked());
    const std::vector<HostAutoPageCall> pages = HostTakeAutoPageCalls();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].method, "Tolerance.ANSI");
    EXPECT_EQ(pages[0].methodId, RegenMethodFromName(record_, "Tolerance.ANSI"));
    EXPECT_NE(pages[0].graphic, nullptr);
    EXPECT_EQ(pages[0].reserved1, 0);
    EXPECT_EQ(pages[0].reserved2, 1);
    EXPECT_EQ(pages[0].answer, 1);
    const std::vector<gx::DialogRecord> dialogs = gx::DialogLog();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].caption, "Tolerance.ANSI");
    EXPECT_EQ(Count(), 0);

    ASSERT_EQ(Run(&answer), S_OK);
    EXPECT_EQ(Sinks(), 1);
    EXPECT_TRUE(HostTakeAutoPageCalls().empty());
    EXPECT_EQ(HostTakeToolEventsLog(),
              std::vector<std::string>{"prompt: Define target position of Geometric Tolerance"});
}

// Only the mask's events reach the tool: a pointer move and a click do, a drawing closing does not.
TEST_F(ToleranceTool, TheMaskSelectsTheEvents) {
    ASSERT_EQ(Run(), S_OK);
    EXPECT_EQ(HostAddInDrawingBeforeClose(drawing_), false);
    EXPECT_EQ(Sinks(), 1);
    bool cancelled = true;
    EXPECT_EQ(HostAddInMove(drawing_, 1, 1, nullptr, &cancelled), 1);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(Dragging(view_));
}

// A cancelled page marks the tolerance deleted and ends the tool; Run still answers S_OK and leaves
// its result alone.
TEST_F(ToleranceTool, ACancelledPageEndsTheTool) {
    Answer(false);
    bool answer = false;
    ASSERT_EQ(Run(&answer), S_OK);
    EXPECT_FALSE(answer);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
    EXPECT_FALSE(Checked());
    const std::vector<HostAutoPageCall> pages = HostTakeAutoPageCalls();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].answer, 0);
    // Mouse events after the end find no tolerance.
    EXPECT_EQ(HostAddInClick(drawing_, 1, 1, 1).sinks, 0);
    EXPECT_EQ(Count(), 0);
}

// Without the regen method, Run answers the error of RegenMethods.Item and the tool does not start.
TEST_F(ToleranceTool, NoToleranceMethodIsRunsError) {
    ASSERT_NE(HostRemoveRegenClass("Tolerance.ANSI"), 0);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"Tolerance.ANSI");
    const HRESULT itemError = ScriptCode(Get(Obj(app_object_, u"RegenMethods"), u"Item", {name}));
    VariantClear(&name);
    ASSERT_TRUE(FAILED(itemError));
    // Run by name with the command's tool, as the host calls it: its error is Item's.
    VARIANT command;
    VariantInit(&command);
    command.vt = VT_UI4;
    command.ulVal = ULONG(Command());
    IDispatch* tool = Obj(Obj(app_object_, u"Tools"), u"Item", {command});
    ASSERT_NE(tool, nullptr);
    VARIANT toolArg;
    VariantInit(&toolArg);
    toolArg.vt = VT_DISPATCH;
    toolArg.pdispVal = tool;
    EXPECT_EQ(ScriptCode(Get(Object(), u"Run", {toolArg})), itemError);
    bool answer = false;
    EXPECT_TRUE(FAILED(Run(&answer)));
    EXPECT_FALSE(answer);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
    EXPECT_TRUE(HostTakeAutoPageCalls().empty());
}

// The host database library is found by its current name, else by an older one; when none is in the
// process the page is skipped and the tolerance is placed with the method's defaults.
TEST_F(ToleranceTool, TheHostLibraryByItsNamesOrAbsent) {
    struct Case {
        int hidden; // how many of the names, newest first, map to no library
        bool page;
    };
    for (const Case& c : {Case{1, true}, Case{int(std::size(frameplacer::kHostDatabaseNames)), false}}) {
        SCOPED_TRACE(c.hidden);
        for (int i = 0; i < c.hidden; ++i)
            gx::MapModuleName(frameplacer::kHostDatabaseNames[i], "/nonexistent/absent-host-database.so");
        const HRESULT hr = Run();
        for (const char* name : frameplacer::kHostDatabaseNames)
            gx::MapModuleName(name, "libgxhostapi.so");
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(HostTakeAutoPageCalls().size(), c.page ? 1u : 0u);
        HostAddInMove(drawing_, 2, 2);
        const LONG before = Count();
        EXPECT_TRUE(HostAddInClick(drawing_, 2, 2, 1).cancelled);
        EXPECT_EQ(Count(), before + 1);
        const Placed p = Last();
        EXPECT_EQ(p.method, "Tolerance.ANSI");
        EXPECT_TRUE(p.visible);
        EXPECT_NEAR(p.x, 2, kPixel);
        EXPECT_NEAR(p.y, 2, kPixel);
    }
}

// The outline follows the cursor in one view; a move into another view ends the drag there and
// begins it in the new one, where the click places the tolerance.
TEST_F(ToleranceTool, DragsWithinOneViewAndAcrossTwo) {
    ASSERT_EQ(Run(), S_OK);
    EXPECT_FALSE(Dragging(view_));
    EXPECT_EQ(HostAddInMove(drawing_, 1, 1), 1);
    EXPECT_TRUE(Dragging(view_));
    EXPECT_EQ(HostAddInMove(drawing_, 3, 2), 1);
    EXPECT_TRUE(Dragging(view_));
    IDispatch* second = Obj(Obj(drawingObject_, u"Views"), u"Add");
    ASSERT_NE(second, nullptr);
    // The second view draws on a device context of the drawing's window too.
    auto* viewport = static_cast<ViewportStruct*>(I4ToHostHandle(Long(second, u"_Handle")));
    ASSERT_NE(viewport, nullptr);
    HWND window = HostViewWindowOf(drawing_);
    HDC dc = GetDC(window);
    ViewportSetGDIStuff(viewport, window, dc);
    ASSERT_FALSE(Dragging(second));
    EXPECT_EQ(HostAddInMove(drawing_, 4, 4, second), 1);
    EXPECT_FALSE(Dragging(view_));
    EXPECT_TRUE(Dragging(second));
    EXPECT_TRUE(HostAddInClickInView(drawing_, second, 4, 4, 1).cancelled);
    EXPECT_FALSE(Dragging(second));
    EXPECT_EQ(Sinks(), 0);
    const Placed p = Last();
    EXPECT_EQ(p.method, "Tolerance.ANSI");
    EXPECT_NEAR(p.x, 4, kPixel);
    EXPECT_NEAR(p.y, 4, kPixel);
}

// A left click places the tolerance visible at the point in one undo step "Geometric Tolerance",
// which undo takes back; the tool ends.
TEST_F(ToleranceTool, ALeftClickPlacesInOneUndoStep) {
    ASSERT_EQ(Run(), S_OK);
    HostAddInMove(drawing_, 4, 3);
    HostAddInMove(drawing_, 5, 5);
    const int undoBefore = UndoCount();
    const HostAddInClickResult click = HostAddInClick(drawing_, 5, 5, 1);
    EXPECT_TRUE(click.cancelled);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
    EXPECT_FALSE(Dragging(view_));
    ASSERT_EQ(Count(), 1);
    const Placed p = Last();
    EXPECT_EQ(p.method, "Tolerance.ANSI");
    EXPECT_TRUE(p.visible);
    EXPECT_NEAR(p.x, 5, kPixel);
    EXPECT_NEAR(p.y, 5, kPixel);
    // The last step is the tolerance's, and one undo takes it away.
    EXPECT_GT(UndoCount(), undoBefore);
    EXPECT_EQ(LastUndoTitle(), "Geometric Tolerance");
    EXPECT_EQ(Get(drawingObject_, u"Undo").hr, S_OK);
    EXPECT_EQ(Count(), 0);
}

// A placed tolerance is saved in the host's own drawing file and comes back with its class and values.
TEST_F(ToleranceTool, APlacedToleranceComesBackFromTheHostsOwnFile) {
    ASSERT_EQ(Run(), S_OK);
    HostAddInMove(drawing_, 5, 5);
    ASSERT_TRUE(HostAddInClick(drawing_, 5, 5, 1).cancelled);
    ASSERT_EQ(Last().method, "Tolerance.ANSI");
    const std::string path = (home_ / "frame.gxd").string();
    char error[512] = "";
    ASSERT_EQ(GraphicFileSaveEx(nullptr, drawing_, record_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr), 1)
        << error;
    DrawingStruct* copy = HostDrawingNew(record_);
    ASSERT_EQ(GraphicFileOpenEx(nullptr, copy, record_, path.c_str(), 0, error, sizeof error, 35), 1) << error;
    const std::string dump = HostDumpDrawing(copy);
    EXPECT_EQ(dump, HostDumpDrawing(drawing_));
    EXPECT_NE(dump.find("class \"Tolerance.ANSI\""), std::string::npos) << dump;
    HostDrawingClose(&copy);
}

// A click with no move before it places the tolerance, visible, in the view clicked. Initialize
// while the tool runs ends the run before it clears the state.
TEST_F(ToleranceTool, AClickWithoutAMoveAndInitializeWhileRunning) {
    ASSERT_EQ(Run(), S_OK);
    EXPECT_TRUE(HostAddInClick(drawing_, 3, 1, 1).cancelled);
    const Placed p = Last();
    EXPECT_EQ(p.method, "Tolerance.ANSI");
    EXPECT_TRUE(p.visible);
    EXPECT_NEAR(p.x, 3, kPixel);
    EXPECT_NEAR(p.y, 1, kPixel);

    ASSERT_EQ(Run(), S_OK);
    ASSERT_EQ(Sinks(), 1);
    HostAddInMove(drawing_, 1, 1);
    EXPECT_EQ(Get(Object(), u"Initialize", {NoObject()}).hr, S_OK);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
    EXPECT_FALSE(Dragging(view_));
}

// A right click discards the tolerance: the drawing is unchanged and the tool ends.
TEST_F(ToleranceTool, ARightClickDiscards) {
    ASSERT_EQ(Run(), S_OK);
    HostAddInMove(drawing_, 2, 2);
    EXPECT_TRUE(HostAddInClick(drawing_, 2, 2, 2).cancelled);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_NE(LastUndoTitle(), "Geometric Tolerance");
    EXPECT_FALSE(Dragging(view_));
}

// Each ending event ends a running tool, also mid-drag (the outline goes with it): the prompt is
// cleared and the events disconnected; a tolerance not yet placed is lost. DrawingBeforeClose is
// called by name (the mask does not deliver it) and answers Cancel false; MouseUp is cancelled and
// changes nothing.
TEST_F(ToleranceTool, EachEndingEventEndsTheTool) {
    VARIANT m = NoObject();
    struct Exit {
        const char* name;
        std::function<void()> leave;
    };
    VARIANT_BOOL cancel = VARIANT_TRUE;
    const Exit exits[] = {
        {"BeforeExit", [&] { HostAddInBeforeExit(record_, nullptr); }},
        {"RunTool", [&] { EXPECT_EQ(HostAddInRunTool(record_, nullptr), 1); }},
        {"DrawingDeactivate", [&] { EXPECT_EQ(HostAddInDrawingDeactivate(drawing_), 1); }},
        {"DrawingBeforeClose",
         [&] {
             EXPECT_EQ(Get(Object(), u"DrawingBeforeClose", {m, Ref(VT_BOOL, &cancel)}).hr, S_OK);
             EXPECT_EQ(cancel, VARIANT_FALSE);
         }},
    };
    for (const Exit& e : exits) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(Run(), S_OK);
        HostAddInMove(drawing_, 1, 1);
        ASSERT_TRUE(Dragging(view_));
        VARIANT_BOOL up = VARIANT_FALSE;
        EXPECT_EQ(Get(Object(), u"MouseUp", {m, m, m, VarI4(1), VarI4(0), VarI4(0), VarI4(0), Ref(VT_BOOL, &up)}).hr,
                  S_OK);
        EXPECT_EQ(up, VARIANT_TRUE);
        EXPECT_EQ(Sinks(), 1);
        e.leave();
        EXPECT_EQ(Sinks(), 0);
        EXPECT_EQ(HostToolPrompt(), "");
        EXPECT_FALSE(Checked());
        EXPECT_FALSE(Dragging(view_));
        EXPECT_EQ(Count(), 0);
    }
    // SelectionChange and PointSnapped do nothing.
    EXPECT_EQ(Get(Object(), u"SelectionChange", {m, m, m, m}).hr, S_OK);
    EXPECT_EQ(Get(Object(), u"PointSnapped", {m, m, VarI4(0), VarI4(0), m, m}).hr, S_OK);
}

// A failure after the events are connected ends the tool: the tolerance cannot be made when the
// drawing refuses new graphics, and the prompt, the connection and the running flag go with it; a
// later mouse event finds nothing to work on.
TEST_F(ToleranceTool, AFailureAfterConnectingEndsTheTool) {
    HostSetRegenCallbacks("Tolerance.ANSI", nullptr, nullptr);
    gx::SetExportHidden("RegenMethodDoAutoPage", true);
    // The drawing goes: the Application has no active drawing to add the tolerance to.
    ASSERT_EQ(Get(drawingObject_, u"Close", {VarBool(false)}).hr, S_OK);
    const HRESULT hr = Run();
    gx::SetExportHidden("RegenMethodDoAutoPage", false);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
    EXPECT_FALSE(Checked());
    VARIANT m = NoObject();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(Get(Object(), u"MouseMove", {m, m, m, VarI4(0), VarI4(0), VarI4(0), Ref(VT_BOOL, &cancel)}).hr, S_OK);
    EXPECT_EQ(Get(Object(), u"MouseDown", {m, m, m, VarI4(1), VarI4(0), VarI4(0), VarI4(0), Ref(VT_BOOL, &cancel)}).hr,
              S_OK);
    // The tool runs again once the drawing is there.
    ASSERT_NE(Obj(Obj(app_object_, u"Drawings"), u"Add"), nullptr);
    EXPECT_EQ(Run(), S_OK);
    EXPECT_EQ(Sinks(), 1);
}

// The command-line host, in a home of its own with FramePlacer registered there.
class ToleranceCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("gx-tolerance-cli-" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
        std::string out;
        ASSERT_EQ(Gxhost("register FramePlacer", out), 0) << out;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    int Gxhost(const std::string& args, std::string& out) const {
        return translatortest::RunCommand("GX_HOME='" + home_.string() + "' ASAN_OPTIONS=detect_leaks=0 '" GXHOST_PROGRAM
                                          "' --modules '" GX_MODULE_DIR "' " + args,
                                          out);
    }
    std::filesystem::path home_;
};

// The registration read back: the class with its server, threading model, Programmable key, type
// library and program ids, and the version-independent program id with its CurVer. No component
// category is written.
TEST_F(ToleranceCommandLine, RegistrationReadsBack) {
    std::string out;
    ASSERT_EQ(Gxhost(std::string("registry 'HKCR\\CLSID\\") + kClassId + "'", out), 0) << out;
    for (const char* want : {"InsertTolerance Class", "InprocServer32", "FramePlacer.so", "Apartment", "Programmable",
                             "{D5EEC927-055B-4777-A12F-00B2814CF64A}", "FramePlacer.InsertTolerance.1"})
        EXPECT_NE(out.find(want), std::string::npos) << want << " in\n" << out;
    EXPECT_EQ(out.find("Implemented Categories"), std::string::npos) << out;
    ASSERT_EQ(Gxhost("registry 'HKCR\\FramePlacer.InsertTolerance'", out), 0) << out;
    EXPECT_NE(out.find("CurVer"), std::string::npos) << out;
    EXPECT_NE(out.find("FramePlacer.InsertTolerance.1"), std::string::npos) << out;
}

// The tool run by its command name on a new drawing: the prompt, the page answered OK, the outline
// moved and the tolerance placed at the click; with the page cancelled or a right click the drawing
// stays empty and the run fails.
TEST_F(ToleranceCommandLine, ToolRunsFromTheCommandLine) {
    std::string out;
    ASSERT_EQ(Gxhost("tool CMD_STGEOMTOLERANCE --move 4,3 --move 5,5 --point 5,5 --dump", out), 0) << out;
    for (const char* want : {"prompt: Define target position of Geometric Tolerance\n",
                             "page: Tolerance.ANSI answered OK\n", "> --move 4,3\n", "> --point 5,5\n",
                             "the tool ended\n", "model space: 1 graphic\n", "info \"POS\""})
        EXPECT_NE(out.find(want), std::string::npos) << want << " in\n" << out;
    // The click goes through the view's pixels: the frame lies within a pixel of it.
    const std::string placed = "class \"Tolerance.ANSI\" vertices (";
    const size_t at = out.find(placed);
    ASSERT_NE(at, std::string::npos) << out;
    double x = 0, y = 0;
    ASSERT_EQ(sscanf(out.c_str() + at + placed.size(), "%lf %lf", &x, &y), 2) << out;
    EXPECT_NEAR(x, 5, 0.01);
    EXPECT_NEAR(y, 5, 0.01);
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& c : {Case{"--page cancel --move 4,3 --point 5,5", "page: Tolerance.ANSI answered Cancel\n"},
                          Case{"--move 4,3 --button 2", "> --button 2\n"}}) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(Gxhost(std::string("tool CMD_STGEOMTOLERANCE ") + c.args + " --dump", out), 1) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("the tool CMD_STGEOMTOLERANCE left the drawing as it was"), std::string::npos) << out;
        EXPECT_NE(out.find("the tool ended\n"), std::string::npos) << out;
        EXPECT_NE(out.find("model space: 0 graphics\n"), std::string::npos) << out;
    }
    EXPECT_EQ(Gxhost("tool CMD_STGEOMTOLERANCE --page maybe", out), 2) << out;
    EXPECT_NE(out.find("--page maybe is not ok or cancel"), std::string::npos) << out;
}

} // namespace tolerance_test
