// The console's drag site as the tracker tool calls it, slot by slot through the interface: the tool
// followed and shown, the end of tracking, the click's point behind its 32-bit handle, the answers
// the tracker passes on, the echoes of Cancel and Enter, and the mark of a sleeping tool.
#include "enginetest.h"
#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlbridge.h"
#include "prompt.h"
#include "recent.h"
#include "runnertest.h"

#include <hostcommands.h>
#include <kvldragsite.h>
#include <tracelib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tracker_site_test {

using TrackerSite = enginetest::ToolRunTest;

class Site : public CKvlDragSite {};

TEST_F(TrackerSite, EachSlotDoesWhatTheTrackerReliesOn) {
    StartWithRunner();
    Site site;
    CZOZOziDrag& drag = site;
    const UINT line = static_cast<UINT>(Id("Draw|Line"));
    recentClear();
    printed_.clear();
    // 1: a command that exists is followed, shown and added to the recent actions; another is not.
    drag.SetPrevTool(line);
    EXPECT_EQ(commandGetCurrentTool(), line);
    EXPECT_EQ(printed_, std::vector<std::string>{"Draw|Line"});
    EXPECT_EQ(Actions(), std::vector<std::string>{"1 " + std::to_string(line) + " Draw|Line"});
    drag.SetPrevTool(33990);
    EXPECT_EQ(commandGetCurrentTool(), line);
    EXPECT_EQ(printed_.size(), 1u);
    // 3: the click's point behind its handle, echoed; no record shows nothing.
    ToolMousePoint point;
    point.x = 2;
    point.y = 3;
    printed_.clear();
    EXPECT_EQ(drag.ToolNotify(HostHandleToI4(&point), 513), 0);
    HostHandleRelease(&point);
    EXPECT_EQ(printed_, std::vector<std::string>{"2,3,0"});
    EXPECT_EQ(drag.ToolNotify(0, 513), 0);
    EXPECT_EQ(printed_.size(), 1u);
    // 4: the tracker's answer comes back unchanged.
    for (int answer : {0, 0x4000, 0x480007, -1})
        EXPECT_EQ(drag.NextPoint(nullptr, 3, answer), answer);
    // 5, 7, 8: the echoes.
    printed_.clear();
    drag.Enter();
    drag.Cancel();
    drag.CtrlEnter();
    drag.Cancel();
    EXPECT_EQ(printed_, (std::vector<std::string>{"*Enter*", "*Cancel*", "*Enter*", "*Cancel*"}));
    // 6, 12, 14, 15, 17 answer 1, null texts counting as empty; 9, 10, 13 do nothing.
    EXPECT_EQ(drag.LocalMenuCommand(0, 37001, 0), 1);
    EXPECT_EQ(drag.PromptText(nullptr), 1);
    EXPECT_EQ(drag.EditFieldText(1000, nullptr), 1);
    EXPECT_EQ(drag.PropertyText(nullptr, "x"), 1);
    EXPECT_EQ(drag.PropertyState("Length", 2, 4), 1);
    printed_.clear();
    drag.DoubleClick();
    drag.LocalMenuInfo(0, nullptr);
    drag.Char('a', 1, 0, 0);
    EXPECT_TRUE(printed_.empty());
    // 18, 19: the mark of the followed tool's sleep; another tool's id leaves a trace line.
    g_bKVDebugEnable = 1;
    drag.Sleep(line);
    drag.WakeUp(line);
    EXPECT_TRUE(Traces().empty());
    drag.Sleep(line + 1);
    g_bKVDebugEnable = 0;
    EXPECT_EQ(Traces().size(), 1u);
    drag.WakeUp(line);
    // 2: tracking ends: the runner goes, and the next tool starts a new tracker.
    drag.SpyEnd();
    EXPECT_EQ(commandHasRunner(), 0);
}

// 3 and 11: a click first ends the inspector-bar entry under way; the title names the bar whose edits
// take the tool's fields, until tracking ends.
TEST_F(TrackerSite, AClickEndsTheFieldEntryAndTheTitleNamesTheBar) {
    StartWithRunner();
    const UINT line = static_cast<UINT>(Id("Draw|Line"));
    ASSERT_TRUE(HostRunCommand(app_, static_cast<LONG>(line)));
    Site site;
    CZOZOziDrag& drag = site;
    drag.SetPrevTool(line);
    HWND bar = CreateWindowExA(0, "ToolBarWindow32", "Line Bar", WS_CHILD, 0, 0, 100, 20, AppGetWindow(app_),
                               nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, bar, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(commandIsInspectorEdit(edit), 0);
    drag.SetBarTitle("Line Bar");
    EXPECT_EQ(commandIsInspectorEdit(edit), 1);

    commandInspectorBarAdd(line);
    const HWND console = CreateWindowExA(0, "Edit", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    KVLCallbackTable handlers = bridgeTable();
    appAttachConsoleWindow(reinterpret_cast<CConsoleDlg*>(&site), console, &handlers);
    SetFocus(console);
    ASSERT_EQ(commandInspectorBarInput("Length", nullptr, -1), 1);
    ASSERT_EQ(commandInspectorBarIsActive(), 1);
    ToolMousePoint point;
    point.x = 1;
    drag.ToolNotify(HostHandleToI4(&point), 513);
    HostHandleRelease(&point);
    EXPECT_EQ(commandInspectorBarIsActive(), 0);
    appAttachConsoleWindow(nullptr, nullptr, nullptr);
    DestroyWindow(console);

    drag.SpyEnd();
    EXPECT_EQ(commandIsInspectorEdit(edit), 0) << "tracking ended: the title is forgotten";
    DestroyWindow(bar);
}

} // namespace tracker_site_test
