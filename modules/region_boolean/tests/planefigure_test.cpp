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
    // A closed square polyline of the drawing.
    void Square(double x, double y, double side) {
        VARIANT m = moduletest::VarMissing();
        IDispatch* g = Obj(graphics_, u"Add", {moduletest::VarI2(11)});
        ASSERT_NE(g, nullptr);
        IDispatch* vertices = Obj(g, u"Vertices");
        const double xs[] = {x, x + side, x + side, x, x}, ys[] = {y, y, y + side, y + side, y};
        for (int i = 0; i < 5; ++i)
            Get(vertices, u"Add", {moduletest::VarR8(xs[i]), moduletest::VarR8(ys[i]), moduletest::VarR8(0)});
        (void)m;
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

} // namespace
