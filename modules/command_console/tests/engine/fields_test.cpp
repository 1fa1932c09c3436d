// Inspector-bar values against the host's running line tool (its Length and Angle fields) and the
// circle tool's named properties, with a tool runner that writes down its calls: registering, names
// and abbreviations in any case, a typed value locked for one point, the host's bar marking the
// field, an unavailable field, and records removed while a field entry is open.
#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "runnertest.h"

#include <coredb/notify.h>
#include <gxwin.h>
#include <kvldragsite.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fields_test {

// Lets the tests call SetPrevTool, LockField and NextPoint directly, in the tracker's place.
class TestSite : public CKvlDragSite {};

// The host's bar marks: "name state" of each notification 109.
std::vector<std::string> g_marks;
int RecordMark(int code, void*, int argc, DbNotifyRecord* record, int) {
    // The field name is args[1] and the state args[2], so a record with fewer than three arguments
    // is skipped rather than read past its end.
    if (code == 109 && argc >= 3) {
        VARIANT name, state;
        VariantInit(&name);
        VariantInit(&state);
        // Converting into local variants leaves the notification's own arguments untouched. Only
        // name needs clearing afterwards, because a VT_I4 owns no memory.
        VariantChangeType(&name, record->args[1], 0, VT_BSTR);
        VariantChangeType(&state, record->args[2], 0, VT_I4);
        g_marks.push_back(gx::BstrToAnsi(name.bstrVal) + " " + std::to_string(state.lVal));
        VariantClear(&name);
    }
    return 0;
}

std::vector<std::string> g_inputs;
void RecordInput(const char* text) {
    // A null text is stored as an empty string, so the call still counts in g_inputs.size().
    g_inputs.push_back(text ? text : "");
}

// Runs each test against a started line tool with empty logs. Tests drive the console functions,
// then compare printed_, TakeRuns(), g_marks and the registered records.
class Fields : public enginetest::ToolRunTest {
protected:
    void SetUp() override {
        ToolRunTest::SetUp();
        StartWithRunner();
        line_ = static_cast<UINT>(Id("Draw|Line"));
        circle_ = static_cast<UINT>(Id("Draw|Circle|CenterAndPoint"));
        ASSERT_TRUE(HostRunCommand(app_, static_cast<LONG>(line_)));
        // The tracker announces the tool it wraps.
        TestSite().SetPrevTool(line_);
        // Starting the tool may leave recent actions, printed lines and prompt state behind; they
        // are dropped so that a test compares only what it caused itself.
        recentClear();
        printed_.clear();
        commandPrompt() = CCommandPrompt{};
        // Only this entry of the table is replaced; the line printing that fills printed_ stays as
        // it was set up.
        bridgeTable().SetInput = RecordInput;
        g_inputs.clear();
        g_marks.clear();
        // The cookie is kept because TearDown must hand it back, with the same code 109, to end
        // the subscription.
        cookie_ = NotifyEngineAdviseDbNotify(nullptr, RecordMark, nullptr, 1, 109);
        // The result is discarded on purpose: it empties the log of runner calls made while the
        // tool started.
        TakeRuns();
    }
    void TearDown() override {
        int reserved = 0;
        // Unsubscribing comes before EndAll, so marks sent while the tools end no longer reach
        // RecordMark.
        NotifyEngineUnadviseDbNotify(nullptr, cookie_, &reserved, 1, 109);
        HostToolRunner::Instance().EndAll();
        ToolRunTest::TearDown();
    }
    // The circle tool's named properties: a number and one that cannot be set.
    void CircleProperties() {
        HostCommandInfo info;
        ASSERT_TRUE(HostFindCommand(app_, static_cast<LONG>(circle_), &info));
        IHostApplication* app = kvlGetHostApplication();
        ASSERT_NE(app, nullptr);
        LONG index = 0;
        VARIANT radius = kvlMakeR8(5);
        BSTR name = gx::BstrFromAnsi("Radius");
        EXPECT_EQ(app->AddToolProperty(info.family, info.tool, name, 501, &radius, &index), S_OK);
        SysFreeString(name);
        VARIANT count = kvlMakeR8(3);
        // This second string is not freed by SysFreeString: key takes it over below, and
        // VariantClear(&key) releases it.
        name = gx::BstrFromAnsi("Segment Count");
        EXPECT_EQ(app->AddToolProperty(info.family, info.tool, name, 502, &count, &index), S_OK);
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_BSTR;
        key.bstrVal = name;
        // Flag 4 makes the property read-only. The console then registers it with field flags 0,
        // where a settable field has 4.
        EXPECT_EQ(app->SetToolPropertyFlags(info.family, info.tool, &key, 4), S_OK);
        VariantClear(&key);
        app->Release();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        // Lists names record by record in the order of registration, then field by field, so one
        // comparison checks both orders.
        for (const auto& r : commandInspectorBars().records)
            for (int k = 0; k < r->names.GetCount(); ++k)
                out.push_back(r->names.GetAt(k));
        return out;
    }
    // The host's text of the line tool's field n (from 1).
    std::string FieldText(size_t n) {
        const auto& fields = HostToolRunner::Instance().Fields();
        // A number outside 1 to size() gives "?", so a missing field fails the comparison instead
        // of indexing out of range.
        return n >= 1 && n <= fields.size() ? fields[n - 1].text : "?";
    }

    UINT line_ = 0, circle_ = 0;
    int cookie_ = 0;
};

// Adding the same tool twice must leave one record. The second argument of the update call selects
// adding (1) or removing (0), and the space in "Segment Count" is gone from the registered name.
TEST_F(Fields, AToolsFieldsAreRegisteredOnceWithTheNewerFields) {
    commandInspectorBarAdd(line_);
    commandInspectorBarAdd(line_);
    ASSERT_EQ(commandInspectorBars().records.size(), 1u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Length", "Angle"}));
    const auto& line = *commandInspectorBars().records[0];
    EXPECT_EQ(line.flags[0], 4u) << "available";
    CircleProperties();
    commandInspectorBarUpdate(circle_, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Length", "Angle", "Radius", "SegmentCount"}));
    EXPECT_EQ(commandInspectorBars().records[1]->flags[1], 0u) << "a read-only property is not available";
    // Every add and remove is dumped to the debugger output.
    gx::TakeDebugOutput();
    commandInspectorBarUpdate(circle_, 0);
    char expected[128];
    // The dump is written after the removal, so it counts one record, the line tool, with its id
    // in lowercase hexadecimal.
    std::snprintf(expected, sizeof expected, "commandInspectorBarRemove\nCKvlInspectorBars: 1\nCMD_DRAW_LINE: %x\n", line_);
    EXPECT_EQ(gx::TakeDebugOutput(), expected);
    // A command without properties, or none, registers nothing.
    g_bKVDebugEnable = 1;
    // Tracing is switched on for this call alone, so the trace read below can only come from the
    // refused id.
    commandInspectorBarAdd(40000);
    g_bKVDebugEnable = 0;
    EXPECT_EQ(Traces("kvlapi_cmd_ib"), (std::vector<std::string>{"Wrong Inspector Bar Info"}));
    EXPECT_EQ(commandInspectorBars().records.size(), 1u);
}

struct NameRow {
    const char* typed;
    const char* field;
};

// Each row clears the output, the recent actions and the prompt first, since every spelling has to
// give the same result from the same starting state.
TEST_F(Fields, NamesAndAbbreviationsInAnyCaseTakeTheHostsValue) {
    commandInspectorBarAdd(line_);
    const NameRow rows[] = {{"Length", "Length"}, {"length", "Length"}, {"LENGTH", "Length"}, {"L", "Length"},
                            {"l", "Length"},      {"angle", "Angle"},   {"A", "Angle"}};
    for (const NameRow& row : rows) {
        SCOPED_TRACE(row.typed);
        printed_.clear();
        recentClear();
        commandPrompt() = CCommandPrompt{};
        // The host set the value in its bar and hands it over (phase 2 locks it).
        ASSERT_EQ(commandSetToolFieldText(line_, row.field[0] == 'L' ? commandInspectorBars().records[0]->propertyIds[0]
                                                                     : commandInspectorBars().records[0]->propertyIds[1],
                                          "30"),
                  1);
        EXPECT_EQ(commandInspectorBarInput(row.typed, "30", 2), 1);
        const std::string prompt = std::string("Specify ") + row.field + " value:\r\npress <Ctrl+L> to lock value";
        // For the row "l" the lines are ">l", the prompt naming Length in full, ">30" and "30":
        // the echo keeps what was typed, while the prompt uses the registered name.
        EXPECT_EQ(printed_, (std::vector<std::string>{std::string(">") + row.typed, prompt, ">30", "30"}));
        const std::string tool = std::to_string(line_);
        // The newest action comes first: the value, kind 5, stands before the field name, kind 3,
        // although the name was entered earlier.
        EXPECT_EQ(Actions(), (std::vector<std::string>{"5 " + tool + " 30", "3 " + tool + " " + row.field}));
        // The runner counts fields from 1, so Length (propertyIds[0]) is "lock 1 1" and Angle is
        // "lock 2 1"; the last number is the lock state.
        EXPECT_EQ(TakeRuns(), (std::vector<std::string>{row.field[0] == 'L' ? "lock 1 1" : "lock 2 1"}));
        EXPECT_EQ(commandInspectorBarIsActive(), 0);
        // Ends the row's point before the next spelling. No runner call results here, as the next
        // row finds only its own lock in TakeRuns().
        commandInspectorBarEndPoint();
    }
}

// Follows one value through the whole cycle: the name opens the entry, the value closes it and
// locks the field, and the next point unlocks it. Cancel and Enter are then tried on a fresh
// entry.
TEST_F(Fields, ATypedValueIsSetAndLockedForOnePoint) {
    commandInspectorBarAdd(line_);
    TestSite site;
    const UINT length = commandInspectorBars().records[0]->propertyIds[0];
    // The tracker reports each lock the host makes.
    enginetest::FakeToolRunner::s_onLock = [&](int field, int state) {
        // Closes the loop from host to console: the runner's field 1 becomes propertyIds[0], and
        // LockField passes the new state on to the record.
        site.LockField(line_, static_cast<int>(commandInspectorBars().records[0]->propertyIds[field - 1]), state);
    };
    const HWND console = CreateWindowExA(0, "Edit", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    KVLCallbackTable handlers = bridgeTable();
    appAttachConsoleWindow(reinterpret_cast<CConsoleDlg*>(&site), console, &handlers);
    // The entry stays in the console only while its window has the focus; otherwise the request
    // goes to the host's bar and no entry becomes active.
    SetFocus(console);
    EXPECT_EQ(commandRunText("length", console, 1, -1, 0), 1);
    EXPECT_EQ(commandInspectorBarIsActive(), 1);
    EXPECT_EQ(commandInspectorBarIsActiveField("LENGTH"), 1);
    EXPECT_EQ(printed_, (std::vector<std::string>{"Specify Length value:\r\npress <Ctrl+L> to lock value"}));
    EXPECT_EQ(g_inputs.size(), 1u) << "the input box shows the field's value";

    printed_.clear();
    EXPECT_EQ(commandRunText("30", console, 1, -1, 0), 1);
    EXPECT_EQ(FieldText(1), "30");
    EXPECT_EQ(commandInspectorBarIsActive(), 0);
    EXPECT_EQ(TakeRuns(), (std::vector<std::string>{"lock 1 1"}));
    EXPECT_EQ(g_marks, (std::vector<std::string>{"Length 1"}));
    // Locking adds 2 and 0x400 to the available bit 4, giving 0x406; the next point removes both
    // and leaves 4.
    EXPECT_EQ(commandInspectorBars().records[0]->flags[0], 4u | 2u | 0x400u);

    // The next point unlocks it and the mark goes.
    EXPECT_EQ(site.NextPoint(nullptr, 0, 7), 7);
    EXPECT_EQ(TakeRuns(), (std::vector<std::string>{"lock 1 0"}));
    EXPECT_EQ(g_marks, (std::vector<std::string>{"Length 1", "Length 0"}));
    EXPECT_EQ(commandInspectorBars().records[0]->flags[0], 4u);
    (void)length;

    // Ctrl+L without a field entry does nothing.
    EXPECT_EQ(commandInspectorBarLock(-1, -1, 0, 0), 0);
    // Escape with a field entry only ends it.
    commandRunText("Angle", console, 1, -1, 0);
    // Drops the prompt printed for Angle, leaving only the cancel line to compare.
    printed_.clear();
    EXPECT_EQ(commandCancel(1), 1);
    EXPECT_EQ(commandInspectorBarIsActive(), 0);
    EXPECT_EQ(printed_, (std::vector<std::string>{"*Cancel*"}));
    EXPECT_EQ(TakeRuns(), std::vector<std::string>{}) << "the tool is not cancelled";
    // Enter with a field entry ends it and reaches the tool.
    commandRunText("Angle", console, 1, -1, 0);
    EXPECT_EQ(commandEnter(1), 1);
    EXPECT_EQ(commandInspectorBarIsActive(), 0);
    // Unlike cancelling, which stopped at the field entry, Enter is also passed on to the runner.
    EXPECT_EQ(TakeRuns(), std::vector<std::string>{"enter"});
    // The console is detached before its window is destroyed, so the engine is not left holding a
    // dead handle.
    appAttachConsoleWindow(nullptr, nullptr, nullptr);
    DestroyWindow(console);
}

TEST_F(Fields, WithTheFocusElsewhereTheHostsBarTakesTheField) {
    commandInspectorBarAdd(line_);
    const UINT angle = commandInspectorBars().records[0]->propertyIds[1];
    // Empties the message log, so the requests collected below come from this input alone.
    HostTakeMainWindowLog();
    // The result is 1 although no entry opens, because handing the field to the host's bar counts
    // as handled.
    EXPECT_EQ(commandInspectorBarInput("Angle", nullptr, -1), 1);
    EXPECT_EQ(commandInspectorBarIsActive(), 0);
    gx::PumpMessages();
    std::vector<LPARAM> requests;
    for (const HostWindowMessage& m : HostTakeMainWindowLog())
        if (m.message == appMsgExternalUi() && m.wParam == 23) requests.push_back(m.lParam);
    // The low word carries the property id plus 1 and the high word is 1; an id of 8 would be sent
    // as MAKELONG(9, 1).
    EXPECT_EQ(requests, (std::vector<LPARAM>{MAKELONG(angle + 1, 1)}));
}

TEST_F(Fields, AnUnavailableFieldIsNotOfferedYetCanBeTyped) {
    CircleProperties();
    commandInspectorBarAdd(circle_);
    CString names;
    EXPECT_EQ(commandInspectorBarGetNames(circle_, &names), 1);
    EXPECT_STREQ(names, "Radius");
    commandInspectorBarAdd(line_);
    names.Empty();
    EXPECT_EQ(commandInspectorBarGetNames(0, &names), 1);
    // Tool 0 asks for all records: one line for each in order of registration, with a record's
    // fields joined by a slash.
    EXPECT_STREQ(names, "Radius\r\nLength/Angle");
    printed_.clear();
    EXPECT_EQ(commandInspectorBarInput("segmentcount", "4", 1), 1);
    EXPECT_EQ(printed_.at(1), "Specify SegmentCount value:\r\n");
}

// Removing a record before the active one keeps the entry on its record; removing the active one
// ends it.
TEST_F(Fields, RemovingRecordsKeepsTheFieldEntryOnItsRecord) {
    CircleProperties();
    commandInspectorBarAdd(circle_);
    // The line tool is added second on purpose: its record has index 1, so removing the circle's
    // record must shift it.
    commandInspectorBarAdd(line_);
    const HWND console = CreateWindowExA(0, "Edit", "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    KVLCallbackTable handlers = bridgeTable();
    TestSite site;
    appAttachConsoleWindow(reinterpret_cast<CConsoleDlg*>(&site), console, &handlers);
    SetFocus(console);
    ASSERT_EQ(commandInspectorBarInput("Length", nullptr, -1), 1);
    ASSERT_EQ(commandInspectorBars().activeInfo, 1);
    commandInspectorBarRemove(circle_);
    // activeInfo is an index, not an id. It has to drop from 1 to 0 with the shifted record, or
    // the entry would point past the end of the list.
    EXPECT_EQ(commandInspectorBars().activeInfo, 0);
    EXPECT_EQ(commandInspectorBarIsActiveField("Length"), 1);
    EXPECT_EQ(commandInspectorBarGetFieldType(), 6);
    commandInspectorBarRemove(line_);
    EXPECT_EQ(commandInspectorBarIsActive(), 0);
    // With the active record gone the index returns to -1 and the field type from 6 to 0, the
    // values for no entry.
    EXPECT_EQ(commandInspectorBars().activeInfo, -1);
    EXPECT_EQ(commandInspectorBarGetFieldType(), 0);
    appAttachConsoleWindow(nullptr, nullptr, nullptr);
    DestroyWindow(console);
}

} // namespace fields_test
