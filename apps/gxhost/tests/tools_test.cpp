// The host's tool libraries, its runner's refusals and the tools' frame message: libraries loaded
// and refused, the exports a library lacks answered by the host's defaults, command ids taken and
// given back, and what the main window does with message 4525.
#include "commands.h"
#include "test_util.h"

#include <hostapp.h>
#include <hosttools.h>
#include <objbase.h>
#include <tracelib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tools_test {

using gxhost_test::kModuleDir;

const std::string kRecordsDir = kModuleDir + "/toolrecords";
const std::string kGood = kRecordsDir + "/ToolRecords0.so";
const std::string kNoName = kRecordsDir + "/ToolRecords1.so";
const std::string kRepeated = kRecordsDir + "/ToolRecords2.so";

class ToolLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostResetApplication();
        HostResetCommandIds();
        HostTraceClear();
        app_ = AppGetCurrentApp();
    }
    void TearDown() override {
        HostToolRunner::Instance().EndAll();
        HostToolRunner::Instance().SetLogSink(nullptr);
        HostResetApplication();
        HostResetCommandIds();
    }
    static bool Traced(const std::string& text) {
        for (const HostTraceLine& line : HostTraceLines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
    AppStruct* app_ = nullptr;
};

TEST_F(ToolLibraryTest, LibrariesThatCannotServeAreRefusedWithTheReason) {
    using Status = HostToolLibrary::LoadStatus;
    struct Case {
        std::string path;
        Status status;
        std::string message;
    } cases[] = {
        {kRecordsDir + "/None.so", Status::LoadFailed, "cannot load"},
        {gxhost_test::kLanguagePath, Status::NotToolLibrary, "no ETRegisterTools"},
        {kNoName, Status::BadRecords, "tool 1 has no command name"},
        {kRepeated, Status::BadRecords, "tool 1 repeats the command name cmd_first"},
    };
    for (const Case& c : cases) {
        HostToolLibrary::LoadResult r = HostToolLibrary::Load(c.path, app_);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.library, nullptr) << c.path;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
    // A skipped library says so in the trace; it took no command ids.
    EXPECT_TRUE(Traced("ToolRecords1.so: skipped, tool 1 has no command name"));
    EXPECT_TRUE(Traced("ToolRecords2.so: skipped"));
    EXPECT_EQ(HostAllocateCommandIds(1), kHostCommandIdFirst);
}

TEST_F(ToolLibraryTest, RecordsBecomeAToolFamilyAndMissingExportsTheHostsDefaults) {
    HostToolLibrary::LoadResult r = HostToolLibrary::Load(kGood, app_);
    ASSERT_EQ(r.status, HostToolLibrary::LoadStatus::Loaded) << r.message;
    HostToolLibrary& library = *r.library;
    ASSERT_EQ(library.Tools().size(), 2u);
    EXPECT_EQ(library.BaseId(), kHostCommandIdFirst);
    const HostToolInfo& first = library.Tools()[0];
    const HostToolInfo& second = library.Tools()[1];
    EXPECT_EQ(first.commandId, kHostCommandIdFirst);
    EXPECT_EQ(second.commandId, kHostCommandIdFirst + 1);
    EXPECT_EQ(first.MenuPath(), "Fixture|First");
    EXPECT_EQ(first.commandName, "CMD_FIRST");
    EXPECT_EQ(first.menuText, "&First");
    EXPECT_EQ(first.prompt, "Pick a point");
    EXPECT_EQ(first.toolTip, "First");
    EXPECT_EQ(first.option, 20);
    EXPECT_EQ(first.flagB, 1);
    EXPECT_EQ(second.flagC, 1);
    EXPECT_EQ(first.flagD, 1);
    EXPECT_EQ(second.helpId, 101);
    EXPECT_EQ(second.extraFlags, TOOL_EXTRA_LOCAL_TREE);
    // Found by menu path or command name, with or without "#", in any case.
    EXPECT_EQ(library.FindTool("fixture|second"), 1);
    EXPECT_EQ(library.FindTool("#CMD_SECOND"), 1);
    EXPECT_EQ(library.FindTool("cmd_first"), 0);
    EXPECT_EQ(library.FindTool("CMD_NONE"), -1);
    EXPECT_EQ(library.FindTool(kHostCommandIdFirst + 1), 1);

    // Every export but ETRegisterTools is missing: each answers the host's default and is traced.
    const std::vector<std::string>& missing = library.Defaulted();
    EXPECT_EQ(missing.size(), 98u);
    EXPECT_EQ(missing.front(), "ETGetImageID");
    EXPECT_TRUE(Traced("ToolRecords0.so: EDDCDragger missing, the host's default answers"));
    const HostToolExports& e = library.Exports();
    struct Answer {
        const char* name;
        INT_PTR answer;
        INT_PTR expected;
    } answers[] = {
        {"ETGetImageID", e.ETGetImageID(0), 0},
        {"EDDwantsnextpointfiltered", e.EDDwantsnextpointfiltered(nullptr), 1},
        {"EDDcurrentcursor", e.EDDcurrentcursor(nullptr), 32515},
        {"EDDCanYou", e.EDDCanYou(nullptr, 0, 0), 0x8000},
        {"EDDMyCanYou", e.EDDMyCanYou(nullptr, 0, nullptr), 0x400},
        {"EDDwakeup", e.EDDwakeup(nullptr, 0, 0), 0x10000},
        {"EDDcancancel", e.EDDcancancel(nullptr), 0},
        {"EDDCDragger", INT_PTR(e.EDDCDragger(1, 1, nullptr)), 0},
        {"EDDbyebye", INT_PTR(e.EDDbyebye(nullptr)), 0},
    };
    for (const Answer& a : answers)
        EXPECT_EQ(a.answer, a.expected) << a.name;

    // A second library takes the next ids; the first one's go back when it unloads.
    HostToolLibrary::LoadResult again = HostToolLibrary::Load(kGood, app_);
    ASSERT_TRUE(again.library);
    EXPECT_EQ(again.library->BaseId(), kHostCommandIdFirst + 2);
    r.library.reset();
    EXPECT_EQ(HostRemoveToolFamily(app_, kHostCommandIdFirst), 0) << "the family went with the library";
    EXPECT_EQ(HostAllocateCommandIds(2), kHostCommandIdFirst);
}

TEST_F(ToolLibraryTest, AScanTakesTheToolLibrariesOfAFolderAndListsTheRefused) {
    ToolLibraryScan scan = ScanToolLibraries(kRecordsDir, app_);
    ASSERT_EQ(scan.libraries.size(), 1u);
    EXPECT_EQ(scan.libraries[0]->Path(), kGood);
    ASSERT_EQ(scan.failures.size(), 2u);
    EXPECT_EQ(scan.failures[0].path, kNoName);
    EXPECT_EQ(scan.failures[1].path, kRepeated);
    // Translators and other modules are no tool libraries and are not listed.
    EXPECT_TRUE(ScanToolLibraries(kModuleDir, app_).failures.empty());
    EXPECT_TRUE(ScanToolLibraries(kModuleDir + "/none", app_).libraries.empty());
}

TEST_F(ToolLibraryTest, ALibraryThatMakesNoDraggerRefusesToStart) {
    HostToolLibrary::LoadResult r = HostToolLibrary::Load(kGood, app_);
    ASSERT_TRUE(r.library);
    std::vector<std::string> log;
    HostToolRunner& runner = HostToolRunner::Instance();
    runner.SetLogSink([&log](const std::string& line) { log.push_back(line); });
    DrawingStruct* d = HostDrawingNew(app_);
    EXPECT_FALSE(runner.Start(*r.library, 0, d));
    EXPECT_FALSE(runner.Start(*r.library, 2, d)) << "no such tool";
    EXPECT_FALSE(runner.Running());
    EXPECT_EQ(log, (std::vector<std::string>{"EDDCDragger(32773, 32773, 0) -> null: refused"}));
    // Input without a running tool goes nowhere.
    EXPECT_FALSE(runner.Point(0, 0, 0, true));
    EXPECT_FALSE(runner.Enter());
    EXPECT_FALSE(runner.Escape());
    EXPECT_FALSE(runner.End());
    HostDrawingClose(&d);
}

TEST_F(ToolLibraryTest, TheMainWindowAnswersTheToolsFrameMessage) {
    HWND frame = AppGetWindow(app_);
    ASSERT_NE(frame, nullptr);
    HostTakeMainWindowLog();
    DrawingStruct* d = HostDrawingNew(app_);
    // The pick-scene value, 1 until the host sets another.
    EXPECT_EQ(SendMessageA(frame, HOST_MSG_TOOL, HOST_TOOL_PICK_SCENE, 0), 1);
    HostSetPickSceneValue(7);
    EXPECT_EQ(SendMessageA(frame, HOST_MSG_TOOL, HOST_TOOL_PICK_SCENE, 0), 7);
    HostSetPickSceneValue(1);
    // Point records (made with new) and command requests (CoTaskMemAlloc) are the window's to free:
    // the sanitizer build finds one left.
    for (WPARAM kind : {HOST_TOOL_VIEWPORT_POINT, HOST_TOOL_WORLD_POINT}) {
        auto* point = new ToolPointRecord;
        point->drawing = d;
        point->x = 1.5;
        SendMessageA(frame, HOST_MSG_TOOL, kind, reinterpret_cast<LPARAM>(point));
    }
    auto request = [](DWORD word, LONG id) {
        auto* r = static_cast<ToolCommandRequest*>(CoTaskMemAlloc(sizeof(ToolCommandRequest)));
        *r = {word, id, 1};
        return reinterpret_cast<LPARAM>(r);
    };
    SendMessageA(frame, HOST_MSG_TOOL, HOST_TOOL_COMMAND_REQUEST, request(16, 33000));
    // Posted, as tools post it: it arrives with the pump.
    PostMessageA(frame, HOST_MSG_TOOL, HOST_TOOL_COMMAND_REQUEST, request(0x6000, 0));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    SendMessageA(frame, HOST_MSG_TOOL, HOST_TOOL_FIELDS_CHANGED, 0);
    std::vector<std::pair<WPARAM, std::vector<INT32>>> seen;
    for (const HostWindowMessage& m : HostTakeMainWindowLog())
        if (m.message == HOST_MSG_TOOL) seen.emplace_back(m.wParam, m.fields);
    const INT32 drawing = HostHandleToI4(d);
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, std::vector<INT32>>>{
                        {21, {}},
                        {21, {}},
                        {0, {drawing}},
                        {1, {drawing}},
                        {20, {16, 33000, 1}},
                        {20, {0x6000, 0, 1}},
                        {8, {}},
                    }));
    HostDrawingClose(&d);
}

TEST_F(ToolLibraryTest, GxhostListsToolsAndRefusesAToolThatCannotStart) {
    std::ostringstream out, err;
    EXPECT_EQ(gxhost::Run({"--tools", kRecordsDir, "tools"}, kRecordsDir + "/none", out, err), 0) << err.str();
    const std::string listing = out.str();
    for (const char* expected :
         {"ToolRecords0.so: 2 tools from command id 32773, 98 exports missing", "  32773 CMD_FIRST\n",
          "    menu path: Fixture|First\n", "    menu text: \"&First\"\n", "    prompt: \"Pick a point\"\n",
          "    tool tip: \"Second\"\n", "    option 20, flags B 1 C 0 D 1, help id 100, local tree 0\n",
          "    option 0, flags B 0 C 1 D 1, help id 101, local tree 1\n", "    images: 0 0 0 0\n"})
        EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
    EXPECT_NE(err.str().find("skipped the tool library " + kNoName + ": tool 1 has no command name"),
              std::string::npos)
        << err.str();

    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;
    } cases[] = {
        {{"--tools", kRecordsDir, "tool", "Fixture|First"}, 1, "the tool Fixture|First cannot start"},
        {{"--tools", kRecordsDir, "tool", "CMD_NONE"}, 2, "no tool CMD_NONE"},
        {{"tool"}, 2, "tool needs [IN] MENUPATH|NAME"},
        {{"--tools", kRecordsDir, "tool", "CMD_FIRST", "--point", "1"}, 2, "--point 1 is not X,Y[,Z]"},
        {{"--tools", kRecordsDir, "tool", "CMD_FIRST", "--key", "Tab"}, 2, "--key Tab is not Enter or Escape"},
        {{"--tools", kRecordsDir, "tool", "CMD_FIRST", "--field", "x"}, 2, "--field x is not N=TEXT"},
        {{"--tools", kRecordsDir, "tool", "CMD_FIRST", "--option", "0"}, 2, "--option 0 is not a number from 1"},
        {{"--tools"}, 2, "--tools needs a DIR"},
        {{"tools", "extra"}, 2, "tools takes no arguments"},
    };
    for (const Case& c : cases) {
        std::ostringstream o, e;
        EXPECT_EQ(gxhost::Run(c.args, kRecordsDir + "/none", o, e), c.exit) << e.str();
        EXPECT_NE(e.str().find(c.err), std::string::npos) << e.str();
    }
}

} // namespace tools_test
