// The PlaneFigure tool as the host meets it: RegionBoolean.so registered and created by its class id
// through the host's add-in loader, its members called by name, its runs driven by the application's
// events, its prompts and local menu read from the host's service.
#include "moduletest.h"

#include <atlbase.h>
#include <hostaddin.h>
#include <hostapp.h>
#include <hosttoolevents.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using moduletest::VarBool;
using moduletest::VarI4;

constexpr const char* kClassId = "{13F27E8F-7BB7-4499-AA1A-08F8F78783E6}";

VARIANT Ref(VARTYPE vt, void* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VARTYPE(VT_BYREF | vt);
    v.byref = value;
    return v;
}

class PlaneFigureTool : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        HostClearToolEvents();
        gx::ClearMessageBoxLog();
        module_rb_ = LoadLibraryA(REGION_BOOLEAN_MODULE);
        ASSERT_NE(module_rb_, nullptr);
        auto registerServer =
            reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module_rb_, "DllRegisterServer")));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), S_OK);
        IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
        ASSERT_NE(drawing, nullptr);
        LONG handle = Long(drawing, u"_Handle");
        drawing_ = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        graphics_ = Obj(drawing, u"Graphics");
        std::string message;
        addIn_ = HostAddInLoad(kClassId, app_object_, &message);
        ASSERT_NE(addIn_, nullptr) << message;
        ASSERT_EQ(HostAddInCommands(addIn_).size(), 3u);
        HostTakeAddInLog();
        HostTakeToolEventsLog();
    }
    void TearDown() override {
        // A run a failed test left connected ends, so that the tool lets the application go.
        if (Sinks() > 0) HostAddInCancel(record_);
        HostAddInUnload(&addIn_);
        ReleaseApplication();
        if (module_rb_) FreeLibrary(module_rb_);
        ModuleTest::TearDown();
    }

    LONG Command(int tool) const { return HostAddInCommands(addIn_)[size_t(tool)].commandId; }
    IDispatch* Object() const { return HostAddInObject(addIn_); }
    // Runs (or, when a run is connected, ends) tool 0 Add, 1 Subtract or 2 Intersect as its menu entry does.
    bool Run(int tool) {
        bool answer = true;
        EXPECT_EQ(HostAddInRun(addIn_, Command(tool), &answer), S_OK);
        return answer;
    }
    bool Checked(int tool) {
        bool enabled = false, checked = false;
        EXPECT_EQ(HostAddInUpdate(addIn_, Command(tool), &enabled, &checked), S_OK);
        return checked;
    }
    int Sinks() const { return HostAppEventSinkCount(record_); }
    LONG SnapModes() const {
        LONG word = 0;
        EXPECT_EQ(app_object_->get_SnapModes(&word), S_OK);
        return word;
    }
    // A closed square polyline of the drawing, on its layer "0" as a file's graphics are.
    void Square(double x, double y, double side) {
        VARIANT m = moduletest::VarMissing();
        IDispatch* g = Obj(graphics_, u"Add", {moduletest::VarI2(11)});
        ASSERT_NE(g, nullptr);
        VARIANT zero;
        VariantInit(&zero);
        zero.vt = VT_BSTR;
        zero.bstrVal = SysAllocString(u"0");
        IDispatch* layer = Obj(Obj(Obj(graphics_, u"Drawing"), u"Layers"), u"Item", {zero});
        VariantClear(&zero);
        ASSERT_NE(layer, nullptr);
        VARIANT onLayer;
        VariantInit(&onLayer);
        onLayer.vt = VT_DISPATCH;
        onLayer.pdispVal = layer;
        ASSERT_EQ(gx::ole::DispatchPut(g, u"Layer", onLayer).hr, S_OK);
        IDispatch* vertices = Obj(g, u"Vertices");
        const double xs[] = {x, x + side, x + side, x, x}, ys[] = {y, y, y + side, y + side, y};
        for (int i = 0; i < 5; ++i)
            Get(vertices, u"Add", {moduletest::VarR8(xs[i]), moduletest::VarR8(ys[i]), moduletest::VarR8(0)});
        (void)m;
    }

    // Property `name` of graphic `index` of the drawing as a 32-bit integer.
    LONG GraphicLong(LONG index, const char16_t* name) {
        IDispatch* g = Obj(graphics_, u"Item", {VarI4(index)});
        VARIANT n;
        VariantInit(&n);
        n.vt = VT_BSTR;
        n.bstrVal = SysAllocString(name);
        IDispatch* property = Obj(Obj(g, u"Properties"), u"Item", {n});
        VariantClear(&n);
        return property ? Long(property, u"Value") : -1;
    }
    // A left click at the view point, as the runner gives it.
    HostAddInClickResult Click(double x, double y) { return HostAddInClick(drawing_, x, y, 1); }
    // The two squares (0,0)-(2,2) and (1,1)-(3,3), the view zoomed to show them.
    void Squares() {
        Square(0, 0, 2);
        Square(1, 1, 2);
        IDispatch* view = Obj(Obj(graphics_, u"Drawing"), u"ActiveView");
        ASSERT_NE(view, nullptr);
        Get(view, u"ZoomToExtents");
    }

    HMODULE module_rb_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    IDispatch* graphics_ = nullptr;
    HostAddIn* addIn_ = nullptr;
};

// Registration writes the class as an in-process server with its type library and no program id;
// the host finds the three tools by their menu paths with the texts of the table.
TEST_F(PlaneFigureTool, RegistersTheClassAndAnswersTheToolTable) {
    const std::string key = std::string("CLSID\\") + kClassId;
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    if (k) RegCloseKey(k);
    k = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\TypeLib").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    if (k) RegCloseKey(k);
    k = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\ProgID").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);

    struct Row {
        const char *path, *caption, *prompt, *help, *tooltip;
    };
    const Row rows[] = {
        {"Modify|2D Boolean Operations|Add", "&Add", "Adding 2D objects", "29676", "2D Boolean Operations Add"},
        {"Modify|2D Boolean Operations|Subtract", "&Subtract", "Subtracting 2D objects", "29677",
         "2D Boolean Operations Subtract"},
        {"Modify|2D Boolean Operations|Intersect", "&Intersect", "Intersecting 2D objects", "29678",
         "2D Boolean Operation Intersect"},
    };
    const std::vector<HostAddInCommand>& commands = HostAddInCommands(addIn_);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(commands[i].path, rows[i].path);
        EXPECT_EQ(commands[i].caption, rows[i].caption);
        EXPECT_EQ(commands[i].category, "2D_Boolean");
        EXPECT_EQ(commands[i].prompt, rows[i].prompt);
        EXPECT_EQ(commands[i].help, rows[i].help);
        EXPECT_EQ(commands[i].tooltip, rows[i].tooltip);
        EXPECT_TRUE(commands[i].enabled);
        EXPECT_FALSE(commands[i].wantsUpdates);
    }
    EXPECT_EQ(TextOf(Object(), u"Description"), "Boolean2D Tool");
}

// GetToolInfo re-dimensions its arguments: four-element VARIANT arrays, and (0..2, 0..3) for the
// captions and prompts; it answers 3. ClassID, CopyBitmap and Terminate are not members.
TEST_F(PlaneFigureTool, GetToolInfoShapesAndTheMembersItLacks) {
    VARIANT arrays[6], args[6];
    for (int i = 0; i < 6; ++i) {
        VariantInit(&arrays[i]);
        args[i] = Ref(VT_VARIANT, &arrays[i]);
    }
    gx::ole::DispatchResult r = Get(Object(), u"GetToolInfo", std::vector<VARIANT>(args, args + 6));
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.vt, VT_I4);
    EXPECT_EQ(r.value.lVal, 3);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(arrays[i].vt, VT_ARRAY | VT_VARIANT);
        const bool twoD = i == 1 || i == 2;
        ASSERT_EQ(SafeArrayGetDim(arrays[i].parray), twoD ? 2u : 1u);
        LONG lower = -1, upper = -1;
        SafeArrayGetLBound(arrays[i].parray, 1, &lower);
        SafeArrayGetUBound(arrays[i].parray, 1, &upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, twoD ? 2 : 3);
        if (twoD) {
            SafeArrayGetUBound(arrays[i].parray, 2, &upper);
            EXPECT_EQ(upper, 3);
        }
    }
    // (column, tool): the help id of Intersect, and the empty entries past the three tools.
    VARIANT v;
    VariantInit(&v);
    LONG helpOfIntersect[2] = {1, 2}, fourth[2] = {0, 3};
    ASSERT_EQ(SafeArrayGetElement(arrays[2].parray, helpOfIntersect, &v), S_OK);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(gx::BstrToAnsi(v.bstrVal), "29678");
    VariantClear(&v);
    ASSERT_EQ(SafeArrayGetElement(arrays[1].parray, fourth, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    for (VARIANT& a : arrays)
        VariantClear(&a);
    for (const char16_t* name : {u"ClassID", u"CopyBitmap", u"Terminate"})
        EXPECT_EQ(Get(Object(), name).hr, DISP_E_UNKNOWNNAME);
    // The host passes the missing Terminate over when it unloads the tool.
    HostAddInUnload(&addIn_);
    const std::vector<std::string> log = HostTakeAddInLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Terminate -> absent");
}

// The pictures: small buttons 48 x 15, large 72 x 23, the local menu's 48 x 30.
TEST_F(PlaneFigureTool, PicturesHaveTheirSizes) {
    struct Case {
        const char16_t* member;
        std::vector<VARIANT> args;
        LONG width, height;
    };
    const Case cases[] = {{u"GetPicture", {VarBool(false), VarBool(false)}, 48, 15},
                          {u"GetPicture", {VarBool(true), VarBool(true)}, 72, 23},
                          {u"GetLMPicture", {}, 48, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        gx::ole::DispatchResult r = Get(Object(), c.member, c.args);
        ASSERT_EQ(r.hr, S_OK);
        ASSERT_EQ(r.value.vt, VT_DISPATCH);
        ASSERT_NE(r.value.pdispVal, nullptr);
        CComPtr<IPicture> picture;
        ASSERT_EQ(r.value.pdispVal->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture)), S_OK);
        OLE_HANDLE handle = 0;
        ASSERT_EQ(picture->get_Handle(&handle), S_OK);
        BITMAP bitmap{};
        ASSERT_NE(GetObjectA(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(handle)), sizeof bitmap, &bitmap), 0);
        EXPECT_EQ(bitmap.bmWidth, c.width);
        EXPECT_EQ(bitmap.bmHeight, c.height);
    }
}

// Run connects the events with the tool's mask, prompts, shows the local menu with the running tool's
// help id and forces the snap modes; it answers false. Only the running tool's entry is checked. Run
// again, from any of the three entries, ends the run: the connection, prompt and menu go, and the snap
// modes are back as the run found them.
TEST_F(PlaneFigureTool, RunTogglesWithPromptMenuCheckMarksAndSnapModes) {
    Square(0, 0, 2);
    Square(1, 1, 2);
    ASSERT_EQ(app_object_->put_SnapModes(1), S_OK);
    EXPECT_FALSE(Checked(1));
    EXPECT_FALSE(Run(1));
    EXPECT_EQ(Sinks(), 1);
    EXPECT_EQ(HostToolPrompt(), "Select First graphic");
    HostLocalMenu menu = HostToolLocalMenu();
    ASSERT_TRUE(menu.shown);
    EXPECT_EQ(menu.flag, -1);
    ASSERT_EQ(menu.entries.size(), 1u);
    EXPECT_EQ(menu.entries[0].caption, "Finish Boolean 2D");
    EXPECT_EQ(menu.entries[0].text, "Finish Boolean 2D");
    EXPECT_EQ(menu.entries[0].help, "95141");
    EXPECT_TRUE(menu.entries[0].enabled);
    EXPECT_FALSE(menu.entries[0].checked);
    EXPECT_FALSE(Checked(0));
    EXPECT_TRUE(Checked(1));
    EXPECT_FALSE(Checked(2));
    bool enabled = false, checked = false;
    EXPECT_EQ(HostAddInUpdate(addIn_, Command(0), &enabled, &checked), S_OK);
    EXPECT_TRUE(enabled); // two graphics in the drawing

    EXPECT_FALSE(Run(2));
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
    EXPECT_FALSE(HostToolLocalMenu().shown);
    EXPECT_FALSE(Checked(1));
    EXPECT_EQ(HostTakeToolEventsLog(),
              (std::vector<std::string>{"local menu: Finish Boolean 2D [95141]", "prompt: Select First graphic",
                                        "local menu removed", "prompt cleared"}));
    // Saved 1: 256 and 1 at the start, 256 and 0 at the end.
    EXPECT_EQ(SnapModes(), 0);
}

// Every event that abandons a run, and the ways the user ends one, disconnect the tool and restore
// the snap modes; all but BeforeExit clear the prompt and remove the local menu.
TEST_F(PlaneFigureTool, EachEventEndsTheRun) {
    struct Case {
        const char16_t* event;
        int arguments;
        bool keepsPrompt;
    };
    const Case cases[] = {{u"RunTool", 1, false},           {u"DrawingNew", 1, false},
                          {u"DrawingOpen", 1, false},       {u"DrawingActivate", 1, false},
                          {u"DrawingDeactivate", 1, false}, {u"DrawingBeforeClose", 2, false},
                          {u"DrawingBeforeSave", 3, false}, {u"BeforeExit", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(gx::WideToAnsi(c.event));
        ASSERT_EQ(app_object_->put_SnapModes(1), S_OK);
        HostClearToolEvents();
        Run(0);
        ASSERT_EQ(Sinks(), 1);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        std::vector<VARIANT> args(size_t(c.arguments), moduletest::VarMissing());
        args.back() = c.arguments > 1 ? Ref(VT_BOOL, &cancel) : args.back();
        EXPECT_EQ(Get(Object(), c.event, args).hr, S_OK);
        EXPECT_EQ(Sinks(), 0);
        EXPECT_EQ(SnapModes(), 0);
        EXPECT_EQ(HostToolPrompt(), c.keepsPrompt ? "Select First graphic" : "");
        EXPECT_EQ(HostToolLocalMenu().shown, c.keepsPrompt);
        EXPECT_FALSE(Checked(0));
    }
}

// A new drawing made while the tool runs reaches it as DrawingNew from the host, which ends the run.
TEST_F(PlaneFigureTool, ANewDrawingFromTheHostEndsTheRun) {
    Run(0);
    ASSERT_EQ(Sinks(), 1);
    ASSERT_NE(Obj(Obj(app_object_, u"Drawings"), u"Add"), nullptr);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
}

// Escape gives Cancel(True, CanCancel): the run ends and CanCancel is set. "Finish Boolean 2D" of the
// local menu (DoLMCommand 0) ends it too; other indexes do nothing. UpdateUndo refuses undo; a double
// click and a mouse release are cancelled.
TEST_F(PlaneFigureTool, CancelTheLocalMenuAndTheSuppressedEvents) {
    Run(0);
    int sinks = 0;
    EXPECT_TRUE(HostAddInCancel(record_, &sinks));
    EXPECT_EQ(sinks, 1);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");

    Run(0);
    EXPECT_EQ(Get(Object(), u"DoLMCommand", {VarI4(1)}).hr, S_OK);
    EXPECT_EQ(Sinks(), 1);
    EXPECT_EQ(Get(Object(), u"DoLMCommand", {VarI4(0)}).hr, S_OK);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_FALSE(HostToolLocalMenu().shown);

    VARIANT_BOOL allows = VARIANT_TRUE, cancel = VARIANT_FALSE;
    EXPECT_EQ(Get(Object(), u"UpdateUndo", {Ref(VT_BOOL, &allows)}).hr, S_OK);
    EXPECT_EQ(allows, VARIANT_FALSE);
    VARIANT m = moduletest::VarMissing();
    EXPECT_EQ(Get(Object(), u"BeforeDoubleClick", {m, m, m, m, Ref(VT_BOOL, &cancel)}).hr, S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    cancel = VARIANT_FALSE;
    EXPECT_EQ(Get(Object(), u"MouseUp", {m, m, m, VarI4(1), VarI4(0), VarI4(0), VarI4(0), Ref(VT_BOOL, &cancel)}).hr,
              S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
}

// A right click while the tool runs is left to the host and the run goes on.
TEST_F(PlaneFigureTool, ARightClickIsLeftToTheHost) {
    Run(0);
    const HostAddInClickResult click = HostAddInClick(drawing_, 10, 10, 2);
    EXPECT_EQ(click.sinks, 1);
    EXPECT_FALSE(click.cancelled);
    EXPECT_EQ(Sinks(), 1);
    EXPECT_EQ(HostToolPrompt(), "Select First graphic");
}

// Two picks: the first graphic is highlighted and the prompt asks for the second; the second runs the
// operation, which leaves one region in one undo step and ends the run with the snap modes restored.
TEST_F(PlaneFigureTool, TwoPicksRunTheOperation) {
    Squares();
    ASSERT_EQ(app_object_->put_SnapModes(1), S_OK);
    Run(0);
    EXPECT_TRUE(Click(0, 0).cancelled);
    EXPECT_EQ(HostToolPrompt(), "Select second graphic");
    EXPECT_EQ(GraphicLong(0, u"PenColor"), 16711935);
    EXPECT_EQ(GraphicLong(0, u"BrushColor"), 16711935);
    EXPECT_TRUE(Click(3, 3).cancelled);
    EXPECT_EQ(Sinks(), 0);
    EXPECT_EQ(HostToolPrompt(), "");
    EXPECT_FALSE(HostToolLocalMenu().shown);
    EXPECT_EQ(Long(graphics_, u"Count"), 1);
    EXPECT_EQ(SnapModes(), 0);
    EXPECT_TRUE(gx::MessageBoxLog().empty());
}

// Refused picks keep the run where it is: a click beside every graphic waits for the first figure; a
// second click on the first figure alone is refused and the first stays highlighted.
TEST_F(PlaneFigureTool, RefusedPicksStay) {
    Squares();
    Run(2);
    EXPECT_TRUE(Click(40, 40).cancelled);
    EXPECT_EQ(Sinks(), 1);
    EXPECT_EQ(HostToolPrompt(), "Select First graphic");
    EXPECT_TRUE(Click(0, 0).cancelled);
    EXPECT_TRUE(Click(0, 0).cancelled);
    EXPECT_EQ(Sinks(), 1);
    EXPECT_EQ(HostToolPrompt(), "Select second graphic");
    EXPECT_EQ(GraphicLong(0, u"PenColor"), 16711935);
    const std::vector<gx::MessageBoxRecord> boxes = gx::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Select an object for Boolean operation.");
    EXPECT_EQ(boxes[1].text, "This object is already selected.");
    EXPECT_EQ(boxes[1].caption, "2D Boolean Operations");
}

// Every way out of a run with the first figure picked gives that graphic its colours back, ends the
// connection and restores the snap modes: Run again, BeforeExit, a tool change, Cancel and the local
// menu's finish.
TEST_F(PlaneFigureTool, EveryExitRestoresTheFirstGraphicAndTheSnapModes) {
    Squares();
    const LONG pen = GraphicLong(0, u"PenColor"), brush = GraphicLong(0, u"BrushColor");
    struct Exit {
        const char* name;
        std::function<void()> leave;
    };
    VARIANT m = moduletest::VarMissing();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    const Exit exits[] = {
        {"Run", [&] { Run(0); }},
        {"BeforeExit", [&] { HostAddInBeforeExit(record_, nullptr); }},
        {"RunTool", [&] { HostAddInRunTool(record_, nullptr); }},
        {"Cancel", [&] { HostAddInCancel(record_); }},
        {"DoLMCommand", [&] { Get(Object(), u"DoLMCommand", {VarI4(0)}); }},
        {"DrawingBeforeClose", [&] { Get(Object(), u"DrawingBeforeClose", {m, Ref(VT_BOOL, &cancel)}); }},
    };
    for (const Exit& e : exits) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(app_object_->put_SnapModes(1), S_OK);
        Run(0);
        ASSERT_TRUE(Click(0, 0).cancelled);
        ASSERT_EQ(GraphicLong(0, u"PenColor"), 16711935);
        e.leave();
        EXPECT_EQ(Sinks(), 0);
        EXPECT_EQ(GraphicLong(0, u"PenColor"), pen);
        EXPECT_EQ(GraphicLong(0, u"BrushColor"), brush);
        EXPECT_EQ(SnapModes(), 0);
    }
}

} // namespace
