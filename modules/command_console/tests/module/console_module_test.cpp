// The console module loaded as the host loads a palette: its answers, its start with the main
// frame (the messages in order from the frame's log), its self-reference, and lines typed into the
// host's own input field.
#include <coredb.h>
#include <gxdispatch.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostpalette.h>
#include <hosttools.h>

#include "kvlapi_app.h"
#include "kvlhost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives each test a fresh application with its built-in commands and its frame window. One test
// names a command by its number (32775), so the ids are reset along with the application, before
// and after.
class ConsoleModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostResetApplication();
        HostResetCommandIds();
        // An application with its COM object, as the host makes it.
        app_ = AppNewEx(nullptr, 0, "", 0, "console", 0, nullptr, &object_);
        HostAddBuiltInCommands(app_);
        frame_ = AppGetWindow(app_);
    }
    // The reference AppNewEx handed out belongs to the fixture and goes back before the
    // application is reset.
    void TearDown() override {
        if (object_) object_->Release();
        HostResetApplication();
        HostResetCommandIds();
    }
    // A fatal gtest assertion needs a void function, so a failed load is only recorded here;
    // callers must assert the returned pointer before they use it.
    std::unique_ptr<HostPalette> Load(const std::string& path = COMMANDCONSOLE_MODULE) {
        HostPalette::LoadResult loaded = HostPalette::Load(path);
        EXPECT_EQ(loaded.status, HostPalette::LoadStatus::Loaded) << loaded.message;
        return std::move(loaded.palette);
    }
    AppStruct* app_ = nullptr;
    IUnknown* object_ = nullptr;
    HWND frame_ = nullptr;
};

// Puts value into the union member that vt calls for. VT_BSTR ignores value and allocates a
// string, which VariantClear frees after the call; a type without its own branch, such as VT_R8,
// gets only its lVal part set. The answer is the caller's to clear.
VARIANT Query(const HostPalette& p, VARTYPE vt, LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_I2)
        v.iVal = SHORT(value);
    else if (vt == VT_BOOL)
        v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    else if (vt == VT_BSTR)
        v.bstrVal = SysAllocString(u"question");
    else
        v.lVal = value;
    VARIANT answer = p.query(v);
    VariantClear(&v);
    return answer;
}

TEST_F(ConsoleModuleTest, AnswersThePaletteProtocol) {
    std::unique_ptr<HostPalette> p = Load();
    ASSERT_TRUE(p);
    for (bool bound : {p->getName != nullptr, p->getDescription != nullptr, p->getHelpId != nullptr,
                       p->getPicture != nullptr, p->createWindow != nullptr, p->initialize != nullptr,
                       p->terminate != nullptr, p->queryDragSite != nullptr})
        EXPECT_TRUE(bound);
    // answer holds integers and floats alike as a double and is compared only for VT_I4 and VT_R4;
    // in the VT_EMPTY rows its 0 is a filler. VT_I2 with 0 gives 8 and with 1 gives 4, the same
    // two numbers Describe reports as paneHints.
    struct Row {
        VARTYPE vt;
        LONG value;
        VARTYPE answerType;
        double answer;
    } rows[] = {{VT_I2, 0, VT_I4, 8},   {VT_I2, 1, VT_I4, 4},   {VT_I2, 2, VT_EMPTY, 0}, {VT_I4, 0, VT_R4, 15.0},
                {VT_I4, 1, VT_EMPTY, 0}, {VT_BOOL, 1, VT_EMPTY, 0}, {VT_BSTR, 0, VT_EMPTY, 0}, {VT_R8, 0, VT_EMPTY, 0}};
    for (const Row& r : rows) {
        VARIANT a = Query(*p, r.vt, r.value);
        EXPECT_EQ(a.vt, r.answerType) << r.vt << " " << r.value;
        if (a.vt == VT_I4) {
            EXPECT_EQ(a.lVal, LONG(r.answer));
        }
        if (a.vt == VT_R4) {
            EXPECT_EQ(a.fltVal, float(r.answer));
        }
        VariantClear(&a);
    }
    const HostPaletteInfo info = p->Describe();
    EXPECT_EQ(info.file, "CommandConsole.so");
    EXPECT_EQ(info.name, "Bimerra Console");
    EXPECT_EQ(info.command, "#CMD_KVCONSOLE") << "the name and the command name with no separator";
    EXPECT_EQ(info.description, "Bimerra Command Line Palette");
    EXPECT_EQ(info.helpId, 6000);
    EXPECT_EQ(info.version, "15.0");
    EXPECT_EQ(info.paneHints[0], 8);
    EXPECT_EQ(info.paneHints[1], 4);
    for (BOOL large : {TRUE, FALSE}) {
        IDispatch* picture = p->getPicture(large, FALSE);
        ASSERT_TRUE(picture);
        gx::ole::DispatchResult handle = gx::ole::DispatchGet(picture, u"Handle");
        ASSERT_TRUE(SUCCEEDED(handle.hr));
        BITMAP bitmap{};
        // lVal is signed, so the cast to ULONG comes before the widening: on a 64-bit build a
        // handle like 0x80000010 would otherwise be sign-extended to 0xFFFFFFFF80000010.
        GetObjectA(reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(static_cast<ULONG>(handle.value.lVal))),
                   sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, large ? 32 : 16);
        EXPECT_EQ(bitmap.bmHeight, large ? 30 : 16);
        picture->Release();
    }
    EXPECT_EQ(p->terminate(), 0) << "no self-reference before PltInitialize";
}

TEST_F(ConsoleModuleTest, InitializeRegistersWithTheFrameInOrderAndTakesASelfReference) {
    std::unique_ptr<HostPalette> p = Load();
    ASSERT_TRUE(p);
    // Drops what the frame logged so far, so the exact comparison below sees only the messages
    // initialize sends.
    HostTakeMainWindowLog();
    p->initialize(nullptr, frame_);
    const UINT pretranslate = RegisterWindowMessageA(HOST_MSG_INPUT_PRETRANSLATE);
    const UINT external = RegisterWindowMessageA(HOST_MSG_EXTERNAL_UI);
    std::vector<std::pair<UINT, WPARAM>> sent;
    for (const HostWindowMessage& m : HostTakeMainWindowLog()) {
        sent.emplace_back(m.message, m.wParam);
        EXPECT_NE(m.lParam, 0) << "each carries a callback";
    }
    // The low word is 2 or 12 and the high word 0xFFFF, so MAKEWPARAM(12, 0xFFFF) is 0xFFFF000C.
    // The last two entries are equal here; that they stand for different callbacks is checked
    // through menuProviders below.
    EXPECT_EQ(sent, (std::vector<std::pair<UINT, WPARAM>>{{pretranslate, 2},
                                                           {external, MAKEWPARAM(2, 0xFFFF)},
                                                           {external, MAKEWPARAM(12, 0xFFFF)},
                                                           {external, MAKEWPARAM(12, 0xFFFF)}}));
    const HostFrameCallbacks callbacks = HostGetFrameCallbacks(app_);
    EXPECT_TRUE(callbacks.pretranslate);
    EXPECT_TRUE(callbacks.aliasPage);
    ASSERT_EQ(callbacks.menuProviders.size(), 2u);
    EXPECT_NE(callbacks.menuProviders[0], callbacks.menuProviders[1]) << "history, then repeat";
    EXPECT_NE(p->terminate(), 0) << "the self-reference is freed";
    EXPECT_EQ(p->terminate(), 0) << "and only once";
}

// A module whose own path is longer than any fixed buffer still takes its self-reference.
TEST_F(ConsoleModuleTest, InitializeReadsItsOwnPathOfAnyLength) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "gxconsole_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::path deep = tmpl;
    // Six names of 200 letters stay below the usual 255-byte limit for one name, while with their
    // separators they add 1206 characters, enough for the check on 1200 whatever the temporary
    // directory is.
    for (int i = 0; i < 6; ++i)
        deep /= std::string(200, char('a' + i));
    fs::create_directories(deep);
    const fs::path copy = deep / "CommandConsole.so";
    fs::copy_file(COMMANDCONSOLE_MODULE, copy);
    ASSERT_GT(copy.string().size(), 1200u);
    {
        // The inner scope gives the palette up before the directory holding its file is removed.
        std::unique_ptr<HostPalette> p = Load(copy.string());
        ASSERT_TRUE(p);
        p->initialize(nullptr, frame_);
        EXPECT_NE(p->terminate(), 0) << "the module loaded itself again by its full path";
    }
    std::error_code ec;
    fs::remove_all(tmpl, ec);
}

TEST_F(ConsoleModuleTest, LinesTypedIntoTheHostsFieldRunThroughTheConsole) {
    std::unique_ptr<HostPalette> p = Load();
    ASSERT_TRUE(p);
    p->initialize(nullptr, frame_);
    const HWND field = HostFrameInputField(app_);
    ASSERT_TRUE(field);
    // Plain values: a word is no point for the running tool.
    IHostApplication* host = kvlGetHostApplication();
    ASSERT_NE(host, nullptr);
    host->SetModeWord(KVL_MODE_PLAIN_VALUES);
    host->Release();
    HostTakeFrameEvents();
    // events are the host's in order: the command runs before the line counts as handled. left is
    // what stays in the field: a line not handled is kept, a handled one is cleared. The third
    // line is typed in lower case and still finds View|Redraw.
    struct Row {
        const char* line;
        std::vector<std::string> events;
        const char* left;
    } rows[] = {{"nothing here", {"not handled"}, "nothing here"},
                {"a=2+3", {"handled"}, ""},
                {"view|redraw", {"run 32775 View|Redraw", "handled"}, ""}};
    for (const Row& r : rows) {
        SetWindowTextA(field, "");
        // Typed keys go to the window with the focus, so the field takes it again for each line.
        SetFocus(field);
        gx::TypeText(r.line);
        gx::PressKey(VK_RETURN);
        gx::PumpMessages();
        EXPECT_EQ(HostTakeFrameEvents(), r.events) << r.line;
        char text[64] = "";
        GetWindowTextA(field, text, sizeof text);
        EXPECT_STREQ(text, r.left);
    }
    p->terminate();
}

// The module makes the console window in the palette area; once it attached itself the drag site is
// the window, and with the window gone the module answers no site.
TEST_F(ConsoleModuleTest, MakesTheConsoleWindowWhichHandsOutTheDragSite) {
    std::unique_ptr<HostPalette> p = Load();
    ASSERT_TRUE(p);
    p->initialize(nullptr, frame_);
    const HWND area = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 280, 520, nullptr, nullptr, nullptr, nullptr);
    const HWND window = p->createWindow(area, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), area);
    EXPECT_EQ(p->queryDragSite(), nullptr); // attached by the command it posted to itself
    // Until the posted command is dispatched the window exists but has not attached itself, which
    // is why the site is null before this call and set after it.
    gx::PumpMessages();
    CZOZOziDrag* site = p->queryDragSite();
    EXPECT_NE(site, nullptr);
    // Destroying the area takes its child, the console window, with it; the module must then stop
    // handing out a site that went with that window.
    DestroyWindow(area);
    EXPECT_EQ(p->queryDragSite(), nullptr);
    p->terminate();
}

} // namespace
