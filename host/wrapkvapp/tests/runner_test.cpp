// The tool-runner library as a module uses it: registered under the remapped classes root and made by
// class id, its slots drive the host's runner (its log shows each call), the built-in line and circle
// tools take points, fields and options, and a command's properties are the running tool's fields.
#include "hostcom.h"

#include <coredb.h>
#include <coredb/arcs.h>
#include <coredb/notify.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hosttools.h>
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// {6A481816-E531-11CF-A115-00A024158DAF}
const CLSID kRunnerClass = {0x6A481816, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};

VARIANT R8(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}

VARIANT I4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

// The Automation form of an omitted optional argument. Run looks for VT_I4 in its owner, so it
// takes this as no owner.
VARIANT Missing() {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_ERROR;
    x.scode = DISP_E_PARAMNOTFOUND;
    return x;
}

// Owns the BSTR inside v, which is freed with the object. Pass &v only while the Text lives, and
// don't copy one, since both copies would clear the same string.
struct Text {
    explicit Text(const std::string& s) {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = gx::BstrFromAnsi(s);
    }
    ~Text() { VariantClear(&v); }
    VARIANT v;
};

// Takes over the string and frees it, so the caller must not use or free it again. Null gives an
// empty text, and SysFreeString accepts null.
std::string Take(BSTR text) {
    std::string out = text ? gx::WideToAnsi(text) : "";
    SysFreeString(text);
    return out;
}

// The registration a module makes: the library loaded by name, DllRegisterServer under the remap.
HRESULT Register(const char* entry = "DllRegisterServer") {
    HMODULE module = LoadLibraryA("wrapkvapp.dll");
    if (!module) return E_FAIL;
    auto call = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
    HRESULT hr = E_FAIL;
    if (call) {
        // The remap is on only around the call, and the cookie filled by the first DBAPIRemapHKCR
        // is handed back to the second to undo it. Returning between the two would leave the remap
        // in force for the tests that follow.
        DWORD cookie = 0;
        DBAPIRemapHKCR(TRUE, &cookie);
        hr = call();
        DBAPIRemapHKCR(FALSE, &cookie);
    }
    FreeLibrary(module);
    return hr;
}

// Gives each test a fresh home directory, application and drawing, registers the library and
// creates the runner by class id. The tests then drive the tools through runner_ and look at the
// results through HostToolRunner, the captured log and the drawing.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxwrapkvapp_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so tmpl holds the real directory name only after
        // this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        home_ = tmpl;
        HostSetHomeDir(home_);
        HostResetApplication();
        HostResetCommandIds();
        app_ = AppNewEx(nullptr, 0, "", 0, "runner", 0, nullptr, &object_);
        ASSERT_TRUE(app_);
        HostAddBuiltInCommands(app_);
        d_ = HostDrawingNew(app_);
        AppRecSetActiveDrawing(app_, d_);
        // The sink captures this fixture, so TearDown must remove it before the fixture is gone.
        // It is set before the runner exists, so that no call is missed.
        HostToolRunner::Instance().SetLogSink([this](const std::string& line) { log_.push_back(line); });
        // Must come before the creation below, which finds the library through the registry.
        ASSERT_EQ(Register(), S_OK);
        ASSERT_EQ(dbCoCreateInstance(kRunnerClass, nullptr, 1, IID_IHostToolRunner, reinterpret_cast<void**>(&runner_)),
                  S_OK);
        ASSERT_TRUE(runner_);
    }
    void TearDown() override {
        // The null checks here matter because googletest still runs TearDown when an ASSERT has
        // stopped SetUp halfway.
        if (runner_) runner_->Release();
        // Ends a tool the test left running while its drawing and application still exist.
        HostToolRunner::Instance().EndAll();
        HostToolRunner::Instance().SetLogSink(nullptr);
        if (d_) HostDrawingClose(&d_);
        if (object_) object_->Release();
        HostResetCommandIds();
        HostResetApplication();
        HostSetHomeDir("");
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(home_, ec);
    }
    // The owner is passed as a missing argument, which Run logs as "no owner".
    HRESULT Run(const std::string& command) {
        Text text(command);
        VARIANT owner = Missing();
        return runner_->Run(&text.v, &owner);
    }
    // A click as the console feeds a typed point: move, button down, button up.
    void Click(double x, double y) {
        // s1 marks the press and s0 the move and the release. Only the press places a point, but
        // the release also needs a running tool to answer S_OK, so use this for clicks that don't
        // end the tool.
        VARIANT vx = R8(x), vy = R8(y), vz = R8(0), s0 = I4(0), s1 = I4(1);
        EXPECT_EQ(runner_->Move(&vx, &vy, &vz, &s0), S_OK);
        EXPECT_EQ(runner_->Button(&vx, &vy, &vz, &s1), S_OK);
        EXPECT_EQ(runner_->Button(&vx, &vy, &vz, &s0), S_OK);
    }
    // The runner's lines since the last call.
    std::vector<std::string> Calls() {
        // Lines from other sources, such as the tools' own callbacks, are left out but cleared
        // along with the rest. A test that wants those must read log_ directly.
        std::vector<std::string> out;
        for (const std::string& line : log_)
            if (line.rfind("runner ", 0) == 0) out.push_back(line);
        log_.clear();
        return out;
    }
    // The model space's graphics: each line's two ends or each circle's centre and radius.
    std::vector<std::vector<double>> Graphics() {
        std::vector<std::vector<double>> out;
        // The position is the walk's state: GraphicFirst sets it and GraphicNext moves it on, so
        // it must be the same variable throughout.
        HostPosition pos = 0;
        GraphicStruct* root = DrawingGetModelRoot(d_);
        for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos)) {
            if (GraphicRecKind(g) == GRAPHIC_KIND_ARC) {
                ArcRecord arc{};
                ArcGetCRRSERotF(g, nullptr, &arc);
                // Three numbers mark an arc or circle, against four for a line with two vertices,
                // so the tests can tell them apart by length.
                out.push_back({arc.cx, arc.cy, arc.r1});
                continue;
            }
            std::vector<double> line;
            for (LONG i = 0; i < GraphicVertexCount(g); ++i) {
                const VertexStruct* v = GraphicVertexAt(g, i);
                // Only x and y are kept; the tests click at z 0.
                line.insert(line.end(), {v->x, v->y});
            }
            out.push_back(line);
        }
        return out;
    }
    // Gives 0 when the path names no command.
    LONG Id(const std::string& path) {
        HostCommandInfo info;
        return HostFindCommandByPath(app_, path, &info) ? info.id : 0;
    }

    std::string home_;
    AppStruct* app_ = nullptr;
    // The reference received from AppNewEx, released in TearDown after the drawing is closed.
    IUnknown* object_ = nullptr;
    DrawingStruct* d_ = nullptr;
    IHostToolRunner* runner_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(RunnerTest, RegistrationWritesTheServerUnderTheClassesRootAndUnregisteringTakesItAway) {
    char path[1024] = "";
    LONG size = sizeof path;
    DWORD cookie = 0;
    // The fixture registered under the remap, so the classes root is read under it too.
    DBAPIRemapHKCR(TRUE, &cookie);
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{6A481816-E531-11CF-A115-00A024158DAF}\\InprocServer32", path,
                             &size),
              ERROR_SUCCESS);
    DBAPIRemapHKCR(FALSE, &cookie);
    // The library was loaded as "wrapkvapp.dll", but the registry must name the file it really
    // came from, as GetModuleFileNameA reports it.
    EXPECT_EQ(std::filesystem::path(path).filename(), "libgxwrapkvapp.so");

    EXPECT_EQ(Register("DllUnregisterServer"), S_OK);
    IHostToolRunner* again = nullptr;
    // Runs without the remap, so it also shows that no entry was left among the machine's classes,
    // which the registration writes as well.
    EXPECT_EQ(dbCoCreateInstance(kRunnerClass, nullptr, 1, IID_IHostToolRunner, reinterpret_cast<void**>(&again)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(again, nullptr);
}

TEST_F(RunnerTest, SlotsWithoutARunningToolFailAndTheUnknownOnesAreNotImplemented) {
    // Every argument is usable, so the E_FAIL results below come from the runner having no tool.
    // The id 100 matters here: 99 or less would be turned down earlier with E_INVALIDARG.
    VARIANT x = R8(1), s1 = I4(1), id = I4(100), zero = I4(0), missing = Missing();
    EXPECT_EQ(runner_->Move(&x, &x, &x, &zero), E_FAIL);
    EXPECT_EQ(runner_->Button(&x, &x, &x, &s1), E_FAIL);
    EXPECT_EQ(runner_->Option(&id, &zero, &missing, &missing, &missing), E_FAIL);
    EXPECT_EQ(runner_->Enter(), E_FAIL);
    EXPECT_EQ(runner_->Cancel(), E_FAIL);
    EXPECT_EQ(runner_->LockField(&s1, &s1), E_FAIL);
    // Neither text is a menu path or a command name, so the lookup gives 0 and no command is sent.
    EXPECT_EQ(Run("No|Such|Command"), E_INVALIDARG);
    EXPECT_EQ(Run("Tools|ZOZOzi"), E_INVALIDARG);
    for (HRESULT hr : {runner_->_slot3(), runner_->_slot4(), runner_->_slot5(), runner_->_slot6(), runner_->_slot11(),
                       runner_->_slot14(), runner_->_slot15(), runner_->_slot16(), runner_->_slot17()})
        EXPECT_EQ(hr, E_NOTIMPL);
    // Move, Button, Option, Enter, Cancel, LockField and the two Runs make eight lines. The nine
    // unimplemented slots add none.
    EXPECT_EQ(Calls().size(), 8u);
}

TEST_F(RunnerTest, ToolsRunByMenuPathOrCommandNameAndEnterOrEscapeEndsThem) {
    struct Case {
        const char* command;
        // Chooses the way the tool is ended: Cancel when true, Enter when false.
        bool escape;
    };
    // One case for each way a command is found: by menu path, by name after its "#" is dropped,
    // and by bare name.
    for (const Case& c : {Case{"Draw|Line", false}, Case{"#cmd_draw_line", true}, Case{"CMD_DRAW_CIRCLE_CP", false}}) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(Run(c.command), S_OK);
        EXPECT_TRUE(HostToolRunner::Instance().Running());
        EXPECT_EQ(c.escape ? runner_->Cancel() : runner_->Enter(), S_OK);
        EXPECT_FALSE(HostToolRunner::Instance().Running());
    }
}

TEST_F(RunnerTest, TheLineToolAddsALinePerPointALockedLengthPlacesThePointAndCloseEndsTheOutline) {
    ASSERT_EQ(Run("Draw|Line"), S_OK);
    EXPECT_EQ(HostToolRunner::Instance().Prompt(), "First point of the line");
    // The first point only starts the outline; a line is added from the second point on.
    Click(0, 0);
    EXPECT_EQ(HostToolRunner::Instance().Prompt(), "Next point of the line");
    Click(100, 50);
    // A reference to the runner's own list, not a snapshot, so it is only good for as long as the
    // runner keeps that list.
    const auto& fields = HostToolRunner::Instance().Fields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "Length");
    EXPECT_EQ(fields[1].name, "Angle");
    EXPECT_EQ(fields[0].type, 6);
    EXPECT_EQ(fields[1].type, 6);
    // The Length typed and locked: the next point lands 30 along its direction.
    ASSERT_TRUE(HostToolRunner::Instance().Field(1, "30"));
    // One variant serves as both arguments: field number 1, which is Length at index 0 of the
    // list, and a nonzero state, which locks it.
    VARIANT one = I4(1);
    EXPECT_EQ(runner_->LockField(&one, &one), S_OK);
    // The last point is (100, 50), so this click points straight up. The locked length of 30 puts
    // the new point at (100, 80) instead of 50 away at (100, 100).
    Click(100, 100);
    // "Close": the host's item 1 reaches the runner raised by 99.
    VARIANT close = I4(100), state = I4(0), missing = Missing();
    EXPECT_EQ(runner_->Option(&close, &state, &missing, &missing, &missing), S_OK);
    EXPECT_FALSE(HostToolRunner::Instance().Running());
    // The first line comes from the second click, the next from the locked length, and the last
    // from "Close", which leads from (100, 80) back to the start at (0, 0).
    const std::vector<std::vector<double>> expected = {{0, 0, 100, 50}, {100, 50, 100, 80}, {100, 80, 0, 0}};
    EXPECT_EQ(Graphics(), expected);
    // Three lines, three undo steps: each can be undone by itself.
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 3);
}

TEST_F(RunnerTest, TheCircleToolTakesItsCentreThenAPointOnTheCircle) {
    ASSERT_EQ(Run("Draw|Circle|CenterAndPoint"), S_OK);
    EXPECT_EQ(HostToolRunner::Instance().Prompt(), "Centre of the circle");
    Click(1, 1);
    EXPECT_EQ(HostToolRunner::Instance().Prompt(), "A point on the circle");
    // From the centre (1, 1) this is 3 across and 4 up, so the radius is 5.
    Click(4, 5);
    // The tool starts over after each circle instead of ending, which is why it must still be
    // running at the end of the test.
    EXPECT_EQ(HostToolRunner::Instance().Prompt(), "Centre of the circle");
    const std::vector<std::vector<double>> expected = {{1, 1, 5}};
    EXPECT_EQ(Graphics(), expected);
    EXPECT_TRUE(HostToolRunner::Instance().Running());
}

} // namespace

namespace {

// The host's interfaces of the test's application.
struct HostInterfaces {
    // Goes from the custom interface to the application and on to its commands. Each step is
    // skipped when the one before gave nothing, so the members can stay null and a test should
    // check them before use.
    explicit HostInterfaces(AppStruct* app) {
        IHostCustomApplication* custom = AppGetCustomInterface(app);
        if (custom) custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&app_));
        if (custom) custom->Release();
        if (app_) app_->QueryInterface(IID_IHostCommands, reinterpret_cast<void**>(&commands));
    }
    // Releases the two references the constructor obtained. Command pointers handed out by Command
    // are not covered here.
    ~HostInterfaces() {
        if (commands) commands->Release();
        if (app_) app_->Release();
    }
    // The id travels as VT_UI4. The caller owns the returned reference and must release it; null
    // means that there is no such command.
    IHostCommand* Command(LONG id) {
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_UI4;
        key.ulVal = ULONG(id);
        IHostCommand* command = nullptr;
        return commands && SUCCEEDED(commands->GetCommand(key, &command)) ? command : nullptr;
    }
    IHostApplication* app_ = nullptr;
    IHostCommands* commands = nullptr;
};

// Every property of a command through its enumerator: id, name, availability and value as text.
std::vector<std::string> Enumerate(IHostToolProperties* properties) {
    std::vector<std::string> out;
    IUnknown* unknown = nullptr;
    if (FAILED(properties->Enum(&unknown))) return out;
    IEnumVARIANT* items = nullptr;
    // Enum hands out a plain IUnknown, which is released as soon as the enumerator interface has
    // been obtained from it.
    unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items));
    unknown->Release();
    items->Reset();
    VARIANT item;
    ULONG fetched = 0;
    // Fetches one item at a time and stops at the first answer other than S_OK, which is how an
    // enumerator reports its end.
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        IHostToolProperty* p = nullptr;
        item.punkVal->QueryInterface(IID_IHostToolProperty, reinterpret_cast<void**>(&p));
        // p holds a reference of its own by now, so the one inside the item can go.
        VariantClear(&item);
        LONG id = 0;
        BSTR name = nullptr;
        VARIANT_BOOL available = VARIANT_FALSE;
        VARIANT value, text;
        VariantInit(&value);
        VariantInit(&text);
        p->GetId(&id);
        p->GetName(&name);
        p->GetAvailable(&available);
        p->GetValue(0, &value);
        // Converting to text lets one format cover values of any kind; a length of 5.0 comes out
        // as "5".
        VariantChangeType(&text, &value, 0, VT_BSTR);
        out.push_back(std::to_string(id) + " " + Take(name) + (available ? " available " : " not available ") +
                      Take(text.bstrVal));
        // Only value is cleared here: Take has already freed the strings of name and text, and
        // clearing text as well would free its string twice.
        VariantClear(&value);
        p->Release();
    }
    items->Release();
    return out;
}

TEST_F(RunnerTest, TheRunningToolsFieldsAreItsCommandsPropertiesWithTheirHostTypes) {
    HostInterfaces host(app_);
    ASSERT_TRUE(host.app_ && host.commands);
    const LONG line = Id("Draw|Line");
    IHostCommand* command = host.Command(line);
    ASSERT_TRUE(command);
    LONG kind = 0;
    EXPECT_EQ(command->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, 1);

    // Not running: the tool has no named properties.
    IHostToolProperties* properties = nullptr;
    // The same command is asked twice in this test, before and while its tool runs, because the
    // answer depends on that state.
    ASSERT_EQ(command->GetProperties(&properties), S_OK);
    EXPECT_TRUE(Enumerate(properties).empty());
    properties->Release();

    ASSERT_EQ(Run("Draw|Line"), S_OK);
    Click(0, 0);
    // From (0, 0) to (3, 4) the length is 5 and the angle is atan(4/3), 53.1301 degrees. These are
    // the texts expected below, under ids that count up from 1000.
    Click(3, 4);
    ASSERT_EQ(command->GetProperties(&properties), S_OK);
    EXPECT_EQ(Enumerate(properties), (std::vector<std::string>{"1000 Length available 5", "1001 Angle available 53.1301"}));
    // By id, set from a text: the tool hears of the change.
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_UI4;
    // A VT_UI4 key is taken as a property's id, while the VT_I4 keys further down are taken as
    // positions from 0. The variant's type decides the meaning, so the helpers can't be swapped.
    key.ulVal = 1000;
    IHostToolProperty* length = nullptr;
    ASSERT_EQ(properties->Item(key, &length), S_OK);
    Text thirty("30");
    // Emptied so that the first line afterwards is the one SetValue causes.
    log_.clear();
    EXPECT_EQ(length->SetValue(0, &thirty.v), S_OK);
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.front(), "EDDOnEditFieldChange(#1, 1000, \"30\") -> 1");
    // The change has reached the runner's own field, not just the property object.
    EXPECT_EQ(HostToolRunner::Instance().Fields()[0].text, "30");
    // By position; past the end nothing.
    IHostToolProperty* angle = nullptr;
    EXPECT_EQ(properties->Item(I4(1), &angle), S_OK);
    BSTR name = nullptr;
    ASSERT_TRUE(angle);
    angle->GetName(&name);
    EXPECT_EQ(Take(name), "Angle");
    angle->Release();
    IHostToolProperty* none = nullptr;
    // There are two properties, at positions 0 and 1, so 2 is the first position past the end.
    EXPECT_EQ(properties->Item(I4(2), &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);

    // The host type through the application: family and tool as informations 3 and 10 give them.
    LONG family = 0, tool = 0;
    ASSERT_EQ(host.app_->GetToolInt(line, 0, 3, &family), S_OK);
    ASSERT_EQ(host.app_->GetToolInt(line, 0, 10, &tool), S_OK);
    SHORT type = 0;
    // Position 0, the Length field. The type expected for it is the same number the runner's own
    // field list gives in the line tool's test.
    VARIANT first = I4(0);
    EXPECT_EQ(host.app_->GetToolPropertyType(family, tool, &first, &type), S_OK);
    EXPECT_EQ(type, 6);

    // Once the tool ends its fields answer nothing.
    EXPECT_EQ(runner_->Enter(), S_OK);
    VARIANT value;
    VariantInit(&value);
    // The property is still a valid object because the test holds a reference, but the field
    // behind it is gone, so reading and writing both fail.
    EXPECT_EQ(length->GetValue(0, &value), E_FAIL);
    EXPECT_EQ(length->SetValue(0, &thirty.v), E_FAIL);
    EXPECT_EQ(host.app_->GetToolPropertyType(family, tool, &first, &type), E_INVALIDARG);
    length->Release();
    properties->Release();
    command->Release();
}

TEST_F(RunnerTest, ANamedPropertyOfAToolIsItsPropertyWhileItDoesNotRunAndTakesTextAsItsKind) {
    HostInterfaces host(app_);
    // This tool is not started anywhere in the test, so what is listed below comes from
    // AddToolProperty and not from running fields.
    const LONG sample = Id("Draw|Circle|CenterAndPoint");
    LONG family = 0, tool = 0, index = -1;
    ASSERT_EQ(host.app_->GetToolInt(sample, 0, 3, &family), S_OK);
    ASSERT_EQ(host.app_->GetToolInt(sample, 0, 10, &tool), S_OK);
    // The starting value also sets the property's kind: it is a double, so later values are turned
    // into doubles.
    VARIANT radius = R8(2.5);
    BSTR name = SysAllocString(u"Radius");
    ASSERT_EQ(host.app_->AddToolProperty(family, tool, name, 77, &radius, &index), S_OK);
    // The caller allocated the name and frees it itself once the call is over.
    SysFreeString(name);
    IHostCommand* command = host.Command(sample);
    ASSERT_TRUE(command);
    IHostToolProperties* properties = nullptr;
    ASSERT_EQ(command->GetProperties(&properties), S_OK);
    EXPECT_EQ(Enumerate(properties), std::vector<std::string>{"77 Radius available 2.5"});
    IHostToolProperty* p = nullptr;
    ASSERT_EQ(properties->Item(I4(0), &p), S_OK);
    Text four("4");
    EXPECT_EQ(p->SetValue(0, &four.v), S_OK);
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(p->GetValue(0, &value), S_OK);
    // The text "4" was stored as the number 4.0, not as a string.
    EXPECT_EQ(value.vt, VT_R8);
    EXPECT_EQ(value.dblVal, 4.0);
    Text word("four");
    // "four" has no numeric reading, so the write must fail instead of changing the kind to text.
    EXPECT_TRUE(FAILED(p->SetValue(0, &word.v)));
    SHORT type = 0;
    VARIANT first = I4(0);
    EXPECT_EQ(host.app_->GetToolPropertyType(family, tool, &first, &type), S_OK);
    EXPECT_EQ(type, 1);
    p->Release();
    properties->Release();
    command->Release();
}

} // namespace

namespace {

// What a listener advised on the application hears: "code: argument, argument ..." with argument 0
// checked to be the drawing.
std::vector<std::string>* g_heard = nullptr;
// Like g_heard, set by the test before it advises Listener, which compares the handle in argument
// 0 with it.
DrawingStruct* g_drawing = nullptr;

// Renders an argument as text and calls itself for the elements of an array, so a number 7 and a
// string Close in one array become [7 "Close"]. Any type not handled shows as "?", which makes a
// comparison fail visibly.
std::string Shown(const VARIANT& v) {
    if (v.vt == (VT_ARRAY | VT_VARIANT)) {
        std::string out = "[";
        // These starting bounds describe an empty range, so the loop does nothing if the bounds
        // can't be read.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            VARIANT e;
            VariantInit(&e);
            SafeArrayGetElement(v.parray, &i, &e);
            out += (i > lower ? " " : "") + Shown(e);
            // SafeArrayGetElement hands out a copy, so each element is cleared after use.
            VariantClear(&e);
        }
        return out + "]";
    }
    if (v.vt == VT_BSTR) return "\"" + gx::WideToAnsi(v.bstrVal ? v.bstrVal : u"") + "\"";
    if (v.vt == VT_UI4) return std::to_string(v.ulVal);
    return "?";
}

int Listener(int code, void*, int argc, DbNotifyRecord* record, int) {
    std::string line = std::to_string(code) + ":";
    // Starts at 1 because argument 0 is the drawing, which is checked separately below.
    for (int i = 1; i < argc; ++i)
        line += " " + Shown(*record->args[i]);
    // The count is tested first, so a notification without arguments doesn't read args[0]; it is
    // recorded as "no drawing" instead.
    const bool drawingFirst = argc > 0 && record->args[0]->vt == VT_UI4 &&
                              I4ToHostHandle(INT32(record->args[0]->ulVal)) == g_drawing;
    g_heard->push_back(drawingFirst ? line : "no drawing " + line);
    return 0;
}

TEST_F(RunnerTest, TheApplicationHearsTheToolsPromptMenuFieldsChosenItemsAndTheAcceleratorTable) {
    std::vector<std::string> heard;
    g_heard = &heard;
    g_drawing = d_;
    // The 8 is the number of codes listed after it and must change with the list.
    const int cookie = NotifyEngineAdviseDbNotify(app_, &Listener, nullptr, 8, 98, 99, 100, 101, 102, 103, 104, 108);
    ASSERT_GT(cookie, 0);
    const std::string line = std::to_string(Id("Draw|Line"));
    ASSERT_EQ(Run("Draw|Line"), S_OK);
    Click(0, 0);
    // Chosen in the host's local menu: 104 first, then the item closes the outline and ends the tool.
    EXPECT_TRUE(HostChooseLocalMenuItem(37001));
    // A table with a single key is enough: the notification expected for it carries only the
    // table's handle value.
    ACCEL keys[] = {{FVIRTKEY, VK_RETURN, 37001}};
    HACCEL table = CreateAcceleratorTableA(keys, 1);
    EXPECT_EQ(HostSendAccelerators(app_, table), 1);
    // The order counts as well as the content. The item 37001 is announced as 100, which is its
    // number 1 raised by 99, and this comes before the two lines ending in 0. Code 103 is listened
    // for too, but none is expected.
    const std::vector<std::string> expected = {
        "102: " + line + " \"First point of the line\"",
        "100: [" + line + " 37001 \"Close\" 0] 1",
        "98: " + line + " 1",
        "102: " + line + " \"Next point of the line\"",
        "104: " + line + " 100",
        "99: " + line + " 0",
        "101: " + line + " 0",
        "108: " + std::to_string(gx::HandleValue(table)),
    };
    EXPECT_EQ(heard, expected);
    EXPECT_FALSE(HostToolRunner::Instance().Running());
    DestroyAcceleratorTable(table);
    // The listener writes through g_heard into a local vector, so it is withdrawn before that
    // vector goes away.
    NotifyEngineUnadviseDbNotify(app_, cookie, nullptr, 0);
    g_heard = nullptr;
}

TEST_F(RunnerTest, ALocalMenuCommandToTheMainWindowReachesTheRunningToolsItem) {
    ASSERT_EQ(Run("Draw|Line"), S_OK);
    Click(0, 0);
    Click(10, 0);
    log_.clear();
    // Ids outside the local menu's range are not the tool's.
    SendMessageA(AppGetWindow(app_), WM_COMMAND, 36999, 0);
    // With 36999 below and 37500 above, both sides of the range are tried; the tool must survive
    // both messages.
    SendMessageA(AppGetWindow(app_), WM_COMMAND, 37500, 0);
    EXPECT_TRUE(HostToolRunner::Instance().Running());
    // 37001 is the menu's item 1, which is the 1 in the callback line looked for below.
    SendMessageA(AppGetWindow(app_), WM_COMMAND, 37001, 0);
    EXPECT_FALSE(HostToolRunner::Instance().Running());
    EXPECT_NE(std::find(log_.begin(), log_.end(), "EDDonLocalMenu(#1, 0, 1, 0, 0) -> 16384"), log_.end());
    // The two clicks give the first line; the item adds the second, from (10, 0) back to the
    // start.
    const std::vector<std::vector<double>> expected = {{0, 0, 10, 0}, {10, 0, 0, 0}};
    EXPECT_EQ(Graphics(), expected);
}

// Points to the running test's local list, because Pretranslate has no parameter through which to
// receive it.
std::vector<std::pair<std::string, int>>* g_typed = nullptr;

int Pretranslate(const char* text, int phase) {
    // Null is recorded as a word of its own, since a std::string can't be built from a null
    // pointer.
    g_typed->emplace_back(text ? text : "(null)", phase);
    return 0;
}

TEST_F(RunnerTest, AToolLibrarysFieldsAreNamedByItsStringsAndTheInspectorBarHandsTheConsoleWhatWasTyped) {
    // Loaded before Run, since "Test|Points" is not among the commands the other tests use and has
    // to come from this library.
    HostToolLibrary::LoadResult loaded = HostToolLibrary::Load(TESTTOOLS_MODULE, app_);
    ASSERT_TRUE(loaded.library) << loaded.message;
    std::vector<std::pair<std::string, int>> typed;
    g_typed = &typed;
    // RegisterWindowMessageA gives the same number for the same name throughout the session, so
    // sender and window agree on the message without a shared constant. The callback's address
    // travels in lParam.
    SendMessageA(AppGetWindow(app_), RegisterWindowMessageA("WM_INPUT_PRETRANSLATE"), 2,
                 reinterpret_cast<LPARAM>(&Pretranslate));
    ASSERT_EQ(Run("Test|Points"), S_OK);
    // A reference to the live list: the text typed further down is read through it without asking
    // again.
    const auto& fields = HostToolRunner::Instance().Fields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "PointX");
    EXPECT_EQ(fields[1].name, "PointY");
    EXPECT_EQ(fields[1].type, 6);
    // No such field: nothing typed.
    EXPECT_FALSE(HostTypeToolField(app_, "PointZ", "1"));
    // The field is found whatever the case of the name, but the callback receives the field's own
    // spelling, "PointY".
    EXPECT_TRUE(HostTypeToolField(app_, "pointy", "7"));
    EXPECT_EQ(fields[1].text, "7");
    // The literal is split because "\x017" would be read as a single character. Each entry is the
    // name, the character 1 and the text, heard once with phase 0 and once with phase 2. The
    // refused "PointZ" leaves no entry.
    const std::vector<std::pair<std::string, int>> expected = {{"PointY\x01" "7", 0}, {"PointY\x01" "7", 2}};
    EXPECT_EQ(typed, expected);
    // Ending the tool takes its fields away, so the name that worked a moment ago is now refused.
    HostToolRunner::Instance().EndAll();
    EXPECT_FALSE(HostTypeToolField(app_, "PointY", "7"));
    g_typed = nullptr;
}

} // namespace
