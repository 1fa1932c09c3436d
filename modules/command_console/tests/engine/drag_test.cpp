// Running tools from the command line against a tool runner that writes down its calls: the runner
// made when the tracker starts and again after a stop, typed points as clicks, Enter and Escape with
// and without the Enter accelerator, the point echo, the accelerators, and the drag site's answers
// as the tracker calls them.
#include "enginetest.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlbridge.h"
#include "prompt.h"
#include "recent.h"
#include "runnertest.h"

#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hosttools.h>
#include <kvldragsite.h>
#include <tracelib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drag_test {

using Drag = enginetest::ToolRunTest;

// The drag site as the console window has it.
class TestSite : public CKvlDragSite {};

// VT_ARRAY|VT_VARIANT of numbers.
VARIANT Numbers(std::vector<double> values) {
    VARIANT list;
    VariantInit(&list);
    list.vt = VT_ARRAY | VT_VARIANT;
    list.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
    for (LONG k = 0; k < static_cast<LONG>(values.size()); ++k) {
        VARIANT v = kvlMakeR8(values[static_cast<size_t>(k)]);
        SafeArrayPutElement(list.parray, &k, &v);
    }
    return list;
}

TEST_F(Drag, TheRunnerIsMadeWhenTheTrackerStartsAndAgainAfterEachStop) {
    // The host's runner: "wrapkvapp.dll" registers its class under the user's classes.
    const char* const key = "Software\\Classes\\CLSID\\{6A481816-E531-11CF-A115-00A024158DAF}\\InprocServer32";
    EXPECT_EQ(commandStartSpy(), 0) << "the tracker's command is unknown to this host";
    EXPECT_EQ(commandHasRunner(), 1);
    HKEY found = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &found), ERROR_SUCCESS);
    if (found) RegCloseKey(found);
    commandStopSpy();

    // A class that cannot be made leaves no runner: nothing runs and every runner operation answers 0.
    Register();
    factory_->m_refuse = true;
    commandStartSpy();
    EXPECT_EQ(commandHasRunner(), 0);
    VARIANT points = Numbers({1, 2});
    EXPECT_EQ(commandRunTool("Draw|Line", 0), 0);
    EXPECT_EQ(commandFeedPoints(&points), 0);
    EXPECT_EQ(commandChooseToolOption(137, 0), 0);
    EXPECT_EQ(commandEnter(1), 0);
    EXPECT_EQ(commandCancel(1), 0);
    EXPECT_TRUE(printed_.empty());

    factory_->m_refuse = false;
    factory_->m_made = 0;
    commandStartSpy();
    EXPECT_EQ(commandHasRunner(), 1);
    EXPECT_EQ(factory_->m_made, 1);
    commandStartSpy();
    EXPECT_EQ(factory_->m_made, 1) << "made once while it lives";
    commandStopSpy();
    EXPECT_EQ(commandHasRunner(), 0);
    EXPECT_EQ(commandRunTool("Draw|Line", 0), 0);
    commandStartSpy();
    EXPECT_EQ(factory_->m_made, 2) << "made again after a stop";
    EXPECT_EQ(commandFeedPoints(&points), 1);
    VariantClear(&points);
}

TEST_F(Drag, ToolsRunThroughTheRunnerWithTheOwnerWindowOrNone) {
    StartWithRunner();
    EXPECT_EQ(commandRunTool("Draw|Line", 0), 1);
    EXPECT_EQ(commandRunTool("Draw|Circle|CenterAndPoint", 1), 1);
    EXPECT_EQ(TakeRuns(), (std::vector<std::string>{"run Draw|Line owner", "run Draw|Circle|CenterAndPoint -"}));
}

struct PointRow {
    std::vector<double> numbers;
    std::vector<std::string> runs;
};

TEST_F(Drag, PointListsAreFedAsClicksInTriples) {
    StartWithRunner();
    const PointRow rows[] = {
        {{10, 20}, {"move 10 20 0 0", "button 10 20 0 1", "button 10 20 0 0"}},
        {{1, 2, 3, 4},
         {"move 1 2 3 0", "button 1 2 3 1", "button 1 2 3 0", "move 4 0 0 0", "button 4 0 0 1", "button 4 0 0 0"}},
        {{}, {}},
    };
    for (const PointRow& row : rows) {
        VARIANT points = Numbers(row.numbers);
        EXPECT_EQ(commandFeedPoints(&points), 1);
        EXPECT_EQ(TakeRuns(), row.runs);
        VariantClear(&points);
    }
    // A typed line of points takes the same road.
    EXPECT_EQ(commandRunText("5,6", nullptr, 1, -1, 0), 1);
    EXPECT_EQ(TakeRuns(), (std::vector<std::string>{"move 5 6 0 0", "button 5 6 0 1", "button 5 6 0 0"}));
}

TEST_F(Drag, OnlyAOneDimensionalListOfVariantsIsFed) {
    StartWithRunner();
    g_bKVDebugEnable = 1;
    VARIANT number = kvlMakeR8(1);
    EXPECT_EQ(commandFeedPoints(&number), 0);
    EXPECT_EQ(commandFeedPoints(nullptr), 0);
    // A two-dimensional array is no point list either.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
    VARIANT grid;
    VariantInit(&grid);
    grid.vt = VT_ARRAY | VT_VARIANT;
    grid.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    ASSERT_NE(grid.parray, nullptr);
    EXPECT_EQ(commandFeedPoints(&grid), 0);
    g_bKVDebugEnable = 0;
    EXPECT_TRUE(TakeRuns().empty());
    EXPECT_EQ(Traces(), (std::vector<std::string>(3, "Invalid Input Type")));
    VariantClear(&grid);
}

TEST_F(Drag, OptionsAndFieldLocksGoToTheRunner) {
    StartWithRunner();
    EXPECT_EQ(commandChooseToolOption(137, 4), 1);
    const UINT line = static_cast<UINT>(Id("Draw|Line"));
    EXPECT_EQ(commandSetToolFieldLock(line, 0, 1), 1);
    EXPECT_EQ(commandSetToolFieldLock(0, 0, 1), 0) << "no command object";
    EXPECT_EQ(TakeRuns(), (std::vector<std::string>{"option 137 4", "lock 1 1"}));
}

// An accelerator table with one entry.
HACCEL OneAccelerator(BYTE flags, WORD key, WORD command) {
    ACCEL entry{flags, key, command};
    return CreateAcceleratorTableA(&entry, 1);
}

struct KeyRow {
    const char* key;          // "*Enter*" or "*Cancel*"
    int fromConsole;
    HACCEL accelerators;      // null: none
    int result;
    std::vector<std::string> runs;
    std::vector<std::string> events;  // the frame's events
    std::vector<std::string> printed;
    std::vector<std::string> actions; // recorded actions
    UINT posted;                      // the WM_COMMAND posted to the main window, 0 for none
};

TEST_F(Drag, EnterAndEscapeByWhereTheyCameFrom) {
    const UINT line = static_cast<UINT>(Id("Draw|Line"));
    TestSite site;
    site.SetPrevTool(line);
    const std::string tool = std::to_string(line);
    const KeyRow rows[] = {
        // From the console with no field entry: the Enter accelerator of the tool's range, else the
        // selection tool.
        {"*Enter*", 1, nullptr, 1, {}, {"run 38075 Edit|ACSelect"}, {"*Enter*"}, {}, 0},
        {"*Enter*", 1, OneAccelerator(FVIRTKEY, VK_RETURN, 37005), 1, {}, {}, {"*Enter*"}, {}, 37005},
        {"*Enter*", 1, OneAccelerator(FVIRTKEY | FCONTROL, VK_RETURN, 37005), 1, {}, {"run 38075 Edit|ACSelect"},
         {"*Enter*"}, {}, 0},
        {"*Enter*", 1, OneAccelerator(FVIRTKEY, VK_RETURN, 32800), 1, {}, {"run 38075 Edit|ACSelect"}, {"*Enter*"}, {}, 0},
        // From the tool: recorded against the running tool.
        {"*Enter*", 0, nullptr, 1, {}, {}, {"*Enter*"}, {"1 " + tool + " *Enter*"}, 0},
        {"*Cancel*", 1, nullptr, 1, {"cancel"}, {}, {"*Cancel*"}, {}, 0},
        {"*Cancel*", 0, nullptr, 0, {}, {}, {"*Cancel*"}, {"1 " + tool + " *Cancel*"}, 0},
    };
    StartWithRunner();
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " from " + (row.fromConsole ? "console" : "tool"));
        commandSetAccelerators(row.accelerators);
        commandPrompt() = CCommandPrompt{};
        recentClear();
        printed_.clear();
        HostTakeMainWindowLog();
        EXPECT_EQ(commandRunText(row.key, nullptr, row.fromConsole, -1, 0), row.result);
        EXPECT_EQ(TakeRuns(), row.runs);
        EXPECT_EQ(HostTakeFrameEvents(), row.events);
        EXPECT_EQ(printed_, row.printed);
        EXPECT_EQ(Actions(), row.actions);
        gx::PumpMessages();
        UINT posted = 0; // a local-menu command
        for (const HostWindowMessage& m : HostTakeMainWindowLog())
            if (m.message == WM_COMMAND && LOWORD(m.wParam) >= 37000 && LOWORD(m.wParam) <= 37499) posted = LOWORD(m.wParam);
        EXPECT_EQ(posted, row.posted);
        if (row.accelerators) DestroyAcceleratorTable(row.accelerators);
    }
    EXPECT_EQ(GetFocus(), AppGetWindow(app_)) << "Escape from the console hands the focus to the main window";
}

TEST_F(Drag, TheAcceleratorCopyIsTheHostsTable) {
    ACCEL entries[] = {{FVIRTKEY, VK_RETURN, 37001}, {FVIRTKEY, 'A', 37002}, {0, 'b', 32900}};
    HACCEL table = CreateAcceleratorTableA(entries, 3);
    commandSetAccelerators(table);
    DestroyAcceleratorTable(table);
    for (UINT id : {37001u, 37002u, 32900u})
        EXPECT_EQ(commandHasAccelerator(id), 1) << id;
    EXPECT_EQ(commandHasAccelerator(37003), 0);
    EXPECT_EQ(commandPostAccelerator('b', 0, 1), 0) << "outside the tool's range";
    EXPECT_EQ(commandPostAccelerator('b', 0, 0), 1);
    EXPECT_EQ(commandPostAccelerator('A', FVIRTKEY | FSHIFT, 0), 0) << "flags must match exactly";
    commandSetAccelerators(nullptr);
    EXPECT_EQ(commandHasAccelerator(37001), 0);
}

TEST_F(Drag, APointReportedByTheToolIsEchoedAndRecorded) {
    const UINT line = static_cast<UINT>(Id("Draw|Line"));
    TestSite site;
    site.SetPrevTool(line);
    recentClear();
    printed_.clear();
    ZOZOziPointRecord point;
    point.x = 1.25;
    point.y = -2;
    point.z = 1.0 / 3;
    EXPECT_EQ(site.ToolNotify(HostHandleToI4(&point), 513), 0);
    ASSERT_EQ(printed_.size(), 1u);
    EXPECT_EQ(printed_[0].substr(0, 10), "1.25,-2,0.") << printed_[0];
    EXPECT_EQ(Actions(), (std::vector<std::string>{"7 " + std::to_string(line) + " 1.25,-2,0.333333333333333"}));
    // A report without its record shows nothing.
    EXPECT_EQ(site.ToolNotify(0, 514), 0);
    // Nor does a handle whose record is gone.
    const INT32 gone = HostHandleToI4(&point);
    HostHandleRelease(&point);
    EXPECT_EQ(site.ToolNotify(gone, 514), 0);
    EXPECT_EQ(printed_.size(), 1u);
    EXPECT_EQ(Actions().size(), 1u);
}

TEST_F(Drag, TheSiteAnswersAsTheTrackerExpects) {
    TestSite site;
    CZOZOziDrag& drag = site;
    const UINT line = static_cast<UINT>(Id("Draw|Line"));
    // The ends of the tracked range are not tools.
    drag.SetPrevTool(32772);
    drag.SetPrevTool(33999);
    EXPECT_EQ(commandGetCurrentTool(), 0u);
    drag.SetPrevTool(line);
    EXPECT_EQ(commandGetCurrentTool(), line);

    EXPECT_EQ(drag.NextPoint(nullptr, 0, 0x4000), 0x4000);
    EXPECT_EQ(drag.NextPoint(nullptr, 7, -3), -3);
    EXPECT_EQ(drag.LocalMenuCommand(0, 37010, 0), 1);
    EXPECT_EQ(drag.PromptText("Next point"), 1);
    EXPECT_EQ(drag.EditFieldText(1, "30"), 1);
    EXPECT_EQ(drag.PropertyText("Length", "30"), 1);
    EXPECT_EQ(drag.PropertyState("Length", 1, 0), 1);
    EXPECT_EQ(drag.DoubleClick(), 0);
    EXPECT_EQ(drag.LocalMenuInfo(1, "Close"), 0);
    EXPECT_EQ(drag.Char('a', 1, 0, 0), 0);
    // Null texts count as empty.
    EXPECT_EQ(drag.PromptText(nullptr), 1);
    EXPECT_EQ(drag.EditFieldText(1, nullptr), 1);
    EXPECT_EQ(drag.PropertyText(nullptr, nullptr), 1);
    EXPECT_EQ(drag.PropertyState(nullptr, 0, 0), 1);
    EXPECT_EQ(drag.LocalMenuInfo(0, nullptr), 0);
    EXPECT_EQ(drag.SetBarTitle(nullptr), 0);
    EXPECT_EQ(commandIsInspectorEdit(nullptr), 0);

    // Cancel and Enter from the tool run the keywords: without a runner they do nothing.
    printed_.clear();
    EXPECT_EQ(drag.Cancel(), 0);
    EXPECT_EQ(drag.Enter(), 0);
    EXPECT_EQ(drag.CtrlEnter(), 0);
    EXPECT_TRUE(printed_.empty());
    StartWithRunner();
    EXPECT_EQ(drag.Cancel(), 0);
    EXPECT_EQ(drag.CtrlEnter(), 0);
    EXPECT_EQ(printed_, (std::vector<std::string>{"*Cancel*", "*Enter*"}));
    // The tracker's end stops the spy: the runner goes.
    drag.SpyEnd();
    EXPECT_EQ(commandHasRunner(), 0);
}

TEST_F(Drag, WhileTheToolSleepsActionsCarryTheInterruptingCommand) {
    // A command of an add-in family interrupts the line tool.
    HostToolFamily addins;
    addins.baseId = HostAllocateCommandIds(1);
    ASSERT_NE(addins.baseId, 0);
    HostTool addin;
    addin.commandName = "CMD_ADDIN_MEASURE";
    addin.menuPath = "Addins|Measure";
    addin.type = 2;
    addins.tools.push_back(addin);
    HostAddToolFamily(app_, addins);
    const UINT line = static_cast<UINT>(Id("Draw|Line"));
    const UINT measure = static_cast<UINT>(addins.baseId);
    EXPECT_EQ(commandIsDrawingTool(line), 1);
    EXPECT_EQ(commandIsDrawingTool(measure), 0);

    TestSite site;
    site.SetPrevTool(line);
    site.SetPrevTool(measure);
    EXPECT_EQ(commandGetCurrentTool(), line) << "not asleep yet";
    site.Sleep(line);
    EXPECT_EQ(commandGetCurrentTool(), measure);
    recentClear();
    ZOZOziPointRecord point;
    site.ToolNotify(HostHandleToI4(&point), 513);
    site.WakeUp(line);
    site.ToolNotify(HostHandleToI4(&point), 513);
    HostHandleRelease(&point);
    EXPECT_EQ(Actions(), (std::vector<std::string>{"7 " + std::to_string(line) + " 0,0,0",
                                                   "7 " + std::to_string(measure) + " 0,0,0"}));
    // A drawing tool announced wakes the state too.
    site.Sleep(line);
    site.SetPrevTool(line);
    EXPECT_EQ(commandGetCurrentTool(), line);
    HostRemoveToolFamily(app_, addins.baseId);
    HostFreeCommandIds(addins.baseId);
}

} // namespace drag_test
