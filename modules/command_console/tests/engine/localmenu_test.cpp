// Local-menu options: the host's descriptions registered or refused, names for the prompt (bit 2
// keeps an option out of it), options found by name across tools, records removed, and an option
// chosen in the menu echoed and recorded.
#include "enginetest.h"
#include "kvlapi_appmain.h"
#include "kvlapi_cmd_lm.h"
#include "kvlbridge.h"
#include "prompt.h"
#include "recent.h"
#include "runnertest.h"

#include <hostcommands.h>
#include <hosttools.h>
#include <tracelib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace localmenu_test {

std::vector<std::string> g_printed;
void RecordLine(const char* text) {
    g_printed.push_back(text ? text : "");
}

// The host's element types: command ids as VT_UI4 or as a number, names as VT_BSTR.
VARIANT Ui4(ULONG value) {
    return kvlMakeUi4(value);
}
VARIANT Number(double value) {
    return kvlMakeR8(value);
}
VARIANT Text(const char* text) {
    return kvlMakeBstr(text);
}

// A description as the host sends it: the elements in a one-dimensional array of VARIANTs (the
// elements are taken over).
struct Menu {
    VARIANT v;
    explicit Menu(std::vector<VARIANT> elements) {
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_VARIANT;
        v.parray = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(elements.size()));
        for (LONG i = 0; i < LONG(elements.size()); ++i) {
            SafeArrayPutElement(v.parray, &i, &elements[size_t(i)]);
            VariantClear(&elements[size_t(i)]);
        }
    }
    ~Menu() { VariantClear(&v); }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
};

// The line tool: Close (listed), Undo (bit 2: chosen by name, not listed); the circle tool: Diameter.
std::vector<VARIANT> LineTool() {
    return {Ui4(32800), Ui4(37010), Text("Close"), Ui4(0), Ui4(37011), Text("Undo"), Ui4(4)};
}
std::vector<VARIANT> CircleTool() {
    return {Number(32801), Number(37020), Text("Diameter"), Number(1)};
}

class LocalMenus : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        commandLocalMenus().RemoveAll();
        recentClear();
        bridgeTable() = KVLCallbackTable{};
        bridgeTable().PrintLine = RecordLine;
        promptShow("", 1);
        g_printed.clear();
        tracing_ = g_bKVDebugEnable;
        g_bKVDebugEnable = 1;
        HostTraceClear();
    }
    void TearDown() override {
        g_bKVDebugEnable = tracing_;
        bridgeTable() = KVLCallbackTable{};
        commandLocalMenus().RemoveAll();
        recentClear();
        EngineTest::TearDown();
    }
    void AddBoth() {
        Menu line(LineTool()), circle(CircleTool());
        commandLocalMenuAdd(&line.v);
        commandLocalMenuAdd(&circle.v);
        ASSERT_EQ(commandLocalMenus().GetCount(), 2);
    }
    static std::vector<std::string> Traces() {
        std::vector<std::string> out;
        for (const HostTraceLine& line : HostTraceLines()) out.push_back(line.source + ": " + line.text);
        return out;
    }
    static std::string Names(UINT tool, int* result = nullptr) {
        CString out;
        const int r = commandLocalMenuGetNames(tool, &out);
        if (result) *result = r;
        return std::string(out);
    }
    int tracing_ = 0;
};

TEST_F(LocalMenus, ADescriptionIsRegisteredInTheHostsOrder) {
    AddBoth();
    const CKvlLocalMenuInfo& line = commandLocalMenus().GetAt(0);
    EXPECT_EQ(line.m_toolId, 32800u);
    ASSERT_EQ(line.m_optionIds.GetSize(), 2);
    EXPECT_EQ(line.m_optionIds[1], 37011u);
    EXPECT_EQ(line.m_states[1], 4u);
    EXPECT_STREQ(line.m_names.GetAt(0), "Close");
    EXPECT_EQ(commandLocalMenus().GetAt(1).m_toolId, 32801u) << "ids of any number type convert";
    // Set again, the tool's record is replaced, not added.
    Menu again({Ui4(32800), Ui4(37012), Text("Exit"), Ui4(0)});
    commandLocalMenuAdd(&again.v);
    ASSERT_EQ(commandLocalMenus().GetCount(), 2);
    EXPECT_EQ(Names(32800), "Exit");
    EXPECT_TRUE(Traces().empty());
}

TEST_F(LocalMenus, AMalformedDescriptionRegistersNothingAndIsTraced) {
    VARIANT notArray = Ui4(32800);
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    VARIANT twoDims;
    VariantInit(&twoDims);
    twoDims.vt = VT_ARRAY | VT_VARIANT;
    twoDims.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    Menu empty({});
    Menu toolNotNumber({Text("line"), Ui4(37010), Text("Close"), Ui4(0)});
    Menu idNotNumber({Ui4(32800), Text("first"), Text("Close"), Ui4(0)});
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN; // no text
    object.punkVal = nullptr;
    Menu nameNotText({Ui4(32800), Ui4(37010), object, Ui4(0)});
    Menu stateNotNumber({Ui4(32800), Ui4(37010), Text("Close"), Text("on")});
    Menu cutTriple({Ui4(32800), Ui4(37010), Text("Close"), Ui4(0), Ui4(37011), Text("Undo")});
    const struct {
        const char* what;
        VARIANT* menu;
    } rows[] = {
        {"null", nullptr},
        {"no array", &notArray},
        {"two dimensions", &twoDims},
        {"no element", &empty.v},
        {"tool id", &toolNotNumber.v},
        {"option id", &idNotNumber.v},
        {"name", &nameNotText.v},
        {"state", &stateNotNumber.v},
        {"cut triple", &cutTriple.v},
    };
    for (const auto& r : rows) {
        HostTraceClear();
        commandLocalMenus().RemoveAll();
        commandLocalMenuAdd(r.menu);
        EXPECT_EQ(commandLocalMenus().GetCount(), 0) << r.what;
        EXPECT_EQ(Traces(), std::vector<std::string>{"kvlapi_cmd_lm: Wrong Local Menu Info"}) << r.what;
    }
    VariantClear(&twoDims);
}

TEST_F(LocalMenus, NamesForThePromptLeaveOutBit2) {
    int result = -1;
    EXPECT_EQ(Names(0, &result), "");
    EXPECT_EQ(result, 0);
    AddBoth();
    const struct {
        UINT tool;
        const char* names;
        int result;
    } rows[] = {
        {32800, "Close", 1},                // Undo has bit 2 (value 4)
        {37011, "Close", 1},                // the tool found by one of its option ids
        {32801, "Diameter", 1},             // state 1 (bit 0) is listed
        {0, "Close\r\nDiameter", 1},        // every tool's list, one a line
        {32802, "", 0},                     // no such tool
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Names(r.tool, &result), r.names) << r.tool;
        EXPECT_EQ(result, r.result) << r.tool;
    }
    // A tool whose every option is unlisted adds no line.
    Menu hidden({Ui4(32803), Ui4(37030), Text("Secret"), Ui4(4 | 1)});
    commandLocalMenuAdd(&hidden.v);
    EXPECT_EQ(Names(0), "Close\r\nDiameter");
    EXPECT_EQ(Names(32803, &result), "");
    EXPECT_EQ(result, 0);
    // Three lines: the prompt, then the options the tool lists.
    promptSetToolPrompt(reinterpret_cast<void*>(uintptr_t{32800}), "Next point");
    ASSERT_FALSE(g_printed.empty());
    EXPECT_EQ(g_printed.back(), "Next point\r\n  or choose [Close]");
}

TEST_F(LocalMenus, OptionsAreFoundByNameAcrossTools) {
    AddBoth();
    const struct {
        const char* typed;
        int option;
    } rows[] = {
        {"Close", 1}, {"close", 1}, {"C", 1},  {"undo", 1}, // bit 2 does not hide an option from typing
        {"Diameter", 1}, {"d", 1},                          // the second tool's option
        {"Clos", 0}, {"", 0}, {"Line", 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(commandLocalMenuIsOption(r.typed), r.option) << r.typed;
    int option = -1;
    EXPECT_EQ(commandLocalMenus().FindOption("diameter", &option), 1);
    EXPECT_EQ(option, 0);
    // Without a runner no option reaches a tool.
    EXPECT_EQ(commandLocalMenuChoose("Close"), 0);
    EXPECT_EQ(commandLocalMenuChoose("Clos"), 0);
    // An option id of -1 is no option.
    Menu none({Ui4(32805), Ui4(0xFFFFFFFFu), Text("Nothing"), Ui4(0)});
    commandLocalMenuAdd(&none.v);
    EXPECT_EQ(commandLocalMenuIsOption("Nothing"), 0);
}

TEST_F(LocalMenus, RemovalRows) {
    VARIANT line = Ui4(32800), byOption = Number(37020), unknown = Ui4(32900), text = Text("x");
    EXPECT_EQ(commandLocalMenuRemove(&unknown), 1) << "no records: nothing to remove";
    EXPECT_EQ(commandLocalMenuRemove(nullptr), 0);
    AddBoth();
    const struct {
        VARIANT* tool;
        int result;
        int left;
    } rows[] = {
        {&unknown, 0, 2}, {&text, 0, 2}, {&line, 1, 1}, {&line, 0, 1}, {&byOption, 1, 0}, {&unknown, 1, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(commandLocalMenuRemove(r.tool), r.result);
        EXPECT_EQ(commandLocalMenus().GetCount(), r.left);
    }
    VariantClear(&text);
    // Through the update: add, then drop.
    Menu circle(CircleTool());
    commandLocalMenuUpdate(&circle.v, 1);
    EXPECT_EQ(commandLocalMenus().GetCount(), 1);
    VARIANT circleId = Number(32801);
    commandLocalMenuUpdate(&circleId, 0);
    EXPECT_EQ(commandLocalMenus().GetCount(), 0);
}

TEST_F(LocalMenus, AnOptionChosenInTheMenuIsEchoedAndRecorded) {
    AddBoth();
    commandLocalMenuCommand(37020);
    EXPECT_EQ(g_printed, std::vector<std::string>{"Diameter"});
    POSITION head = recentFirst(0);
    int kind = 0, id = -1;
    CString text;
    ASSERT_TRUE(recentNext(&head, &kind, &id, &text, 0));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(std::string(text), "Diameter");
    EXPECT_TRUE(Traces().empty());
    // The tool's own id and an unknown id name no option: traced, nothing echoed or recorded.
    for (UINT unknown : {32800u, 37400u}) {
        HostTraceClear();
        commandLocalMenuCommand(unknown);
        EXPECT_EQ(Traces(), std::vector<std::string>{"kvlapi_cmd_lm: Wrong Local Menu Info"}) << unknown;
    }
    EXPECT_EQ(g_printed.size(), 1u);
    EXPECT_EQ(recentCount(1), 1);
}

// The host's line tool tells the console of its menu while it runs: its option is offered by name
// and listed; chosen in the host's menu it is echoed; the tool's end drops the record.
TEST_F(LocalMenus, TheHostsLineToolOffersCloseWhileItRuns) {
    ASSERT_NE(HostAddBuiltInCommands(app_), 0);
    HostCommandInfo line;
    ASSERT_TRUE(HostFindCommandByPath(app_, "Draw|Line", &line));
    ASSERT_GT(appAdviseDbNotify(1), 0);
    ASSERT_TRUE(HostToolRunner::Instance().StartCommand(line.id, drawing_));
    ASSERT_EQ(commandLocalMenus().GetCount(), 1);
    EXPECT_EQ(Names(UINT(line.id)), "Close");
    EXPECT_EQ(commandLocalMenuIsOption("close"), 1);
    g_printed.clear();
    EXPECT_TRUE(HostChooseLocalMenuItem(37001)); // 104, then the item ends the tool
    EXPECT_EQ(g_printed, std::vector<std::string>{"Close"});
    EXPECT_FALSE(HostToolRunner::Instance().Running());
    EXPECT_EQ(commandLocalMenus().GetCount(), 0) << "the tool's end dropped its menu";
    EXPECT_TRUE(Traces().empty());
    appAdviseDbNotify(0);
    HostToolRunner::Instance().EndAll();
}

// Choosing goes to the running tool through the runner: ids of the host's local-menu range
// (37000-37499) less 36901, other ids as they are, the state as given.
class LocalMenuChoices : public enginetest::ToolRunTest {
protected:
    void TearDown() override {
        commandLocalMenus().RemoveAll();
        ToolRunTest::TearDown();
    }
};

TEST_F(LocalMenuChoices, TypedOptionsReachTheToolWithTheirIds) {
    StartWithRunner();
    TakeRuns();
    commandLocalMenus().RemoveAll();
    Menu line(LineTool());
    Menu edges({Ui4(32801), Ui4(36999), Text("Below"), Ui4(0), Ui4(37000), Text("First"), Ui4(0), Ui4(37499),
                Text("Last"), Ui4(0), Ui4(37500), Text("Above"), Ui4(0), Ui4(120), Text("Own"), Ui4(2)});
    commandLocalMenuAdd(&line.v);
    commandLocalMenuAdd(&edges.v);
    const struct {
        const char* typed;
        const char* run;
    } rows[] = {
        {"close", "option 109 0"}, // 37010 reaches the tool as 109
        {"Undo", "option 110 4"},  // bit 2: chosen although not listed
        {"Below", "option 36999 0"}, {"First", "option 99 0"}, {"Last", "option 598 0"},
        {"Above", "option 37500 0"}, {"own", "option 120 2"}, // the second tool's options
    };
    for (const auto& r : rows) {
        EXPECT_EQ(commandLocalMenuChoose(r.typed), 1) << r.typed;
        EXPECT_EQ(TakeRuns(), std::vector<std::string>{r.run}) << r.typed;
    }
    EXPECT_EQ(commandLocalMenuChoose("Nothing"), 0);
    EXPECT_TRUE(TakeRuns().empty());
    // A typed line that names an option is run as one.
    EXPECT_EQ(commandRunText("C", nullptr, 1, -1, 0), 1);
    EXPECT_EQ(TakeRuns(), std::vector<std::string>{"option 109 0"});
}

TEST_F(LocalMenuChoices, AnIdWithAnAcceleratorIsNoWrongInfo) {
    Menu line(LineTool());
    commandLocalMenuAdd(&line.v);
    ACCEL entry{FVIRTKEY, VK_F1, 37050};
    HACCEL table = CreateAcceleratorTableA(&entry, 1);
    commandSetAccelerators(table);
    HostTraceClear();
    const int tracing = g_bKVDebugEnable;
    g_bKVDebugEnable = 1;
    commandLocalMenuCommand(37050);
    commandLocalMenuCommand(37051);
    g_bKVDebugEnable = tracing;
    EXPECT_EQ(Traces("kvlapi_cmd_lm"), std::vector<std::string>{"Wrong Local Menu Info"}) << "37051 only";
    EXPECT_TRUE(printed_.empty());
    commandSetAccelerators(nullptr);
    DestroyAcceleratorTable(table);
}

} // namespace localmenu_test
