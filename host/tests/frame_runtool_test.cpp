// Message 4522 posted to the main frame: the frame keeps the tool's command name and set-up values
// for the tool runner and frees the sender's record, name and values.
#include "coredb_fixture.h"

#include <gxwin.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hosttools.h>
#include <tooldefs.h>

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <cstring>

namespace runtool_test {

class RunToolTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        HostTakeRunToolRequests();
        HostTakeFrameEvents();
    }
    // A request as the brush editor's pages make it: the name by array new, the values by
    // CoTaskMemAlloc.
    static RunToolRequest* Request(const char* name, std::initializer_list<double> values) {
        auto* r = new RunToolRequest;
        r->name = new char[std::strlen(name) + 1];
        std::strcpy(r->name, name);
        r->count = WORD(values.size());
        if (values.size()) {
            r->values = static_cast<VARIANT*>(CoTaskMemAlloc(sizeof(VARIANT) * values.size()));
            VARIANT* v = r->values;
            for (double d : values) {
                VariantInit(v);
                v->vt = VT_R8;
                v->dblVal = d;
                ++v;
            }
        }
        return r;
    }
    HWND frame_ = nullptr;
};

TEST_F(RunToolTest, PostedRequestsAreKeptAndFreed) {
    ASSERT_TRUE(PostMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("#CMD_PICKDASHES", {0.5}))));
    ASSERT_TRUE(PostMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("#CMD_PICKPOINT", {}))));
    EXPECT_TRUE(HostTakeRunToolRequests().empty()); // posted: nothing until the queue is pumped
    gx::PumpMessages();
    std::vector<HostRunToolRequest> taken = HostTakeRunToolRequests();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].name, "#CMD_PICKDASHES");
    ASSERT_EQ(taken[0].values.size(), 1u);
    EXPECT_EQ(taken[0].values[0].vt, VT_R8);
    EXPECT_EQ(taken[0].values[0].dblVal, 0.5);
    EXPECT_EQ(taken[1].name, "#CMD_PICKPOINT");
    EXPECT_TRUE(taken[1].values.empty());
    const HostRunToolRequest copy = taken[0];
    EXPECT_EQ(copy.values[0].dblVal, 0.5);
    EXPECT_EQ(HostTakeFrameEvents(), (std::vector<std::string>{"run tool #CMD_PICKDASHES 1", "run tool #CMD_PICKPOINT 0"}));
    EXPECT_EQ(SendMessageA(frame_, TOOL_MSG_RUNTOOL, 0, 0), 0); // no record
    EXPECT_TRUE(HostTakeRunToolRequests().empty());
}

// The requests start their tools through the runner: an application with the host's built-in tools
// and a drawing.
class RunToolStartTest : public RunToolTest {
protected:
    void SetUp() override {
        RunToolTest::SetUp();
        app_ = AppNewEx(nullptr, 0, "", 0, "runtool", 0, nullptr, &object_);
        ASSERT_TRUE(app_);
        d_ = HostDrawingNew(app_);
        HostResetCommandIds();
        base_ = HostAddBuiltInCommands(app_);
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        HostToolRunner::Instance().SetLogSink([this](const std::string& line) {
            log_.push_back(line);
            if (onLine_) onLine_(line);
        });
    }
    void TearDown() override {
        HostToolRunner::Instance().EndAll();
        HostToolRunner::Instance().SetLogSink(nullptr);
        HostResetCommandIds();
        if (d_) HostDrawingClose(&d_);
        if (object_) object_->Release();
        RunToolTest::TearDown();
    }
    bool Logged(const std::string& text) const {
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    LONG Command(const char* name) {
        HostToolLibrary* builtIn = HostToolLibrary::BuiltIn(app_);
        const int index = builtIn ? builtIn->FindTool(name) : -1;
        return index >= 0 ? builtIn->Tools()[size_t(index)].commandId : 0;
    }
    LONG base_ = 0;
    IUnknown* object_ = nullptr;
    DrawingStruct* d_ = nullptr;
    std::vector<std::string> log_;
    std::function<void(const std::string&)> onLine_;
};

TEST_F(RunToolStartTest, ARequestStartsItsToolWithTheValuesAndInterruptsTheRunningOne) {
    HostToolRunner& runner = HostToolRunner::Instance();
    const LONG line = Command("CMD_DRAW_LINE");
    const LONG circle = Command("CMD_DRAW_CIRCLE_CP");
    ASSERT_TRUE(line && circle);
    ASSERT_TRUE(runner.StartCommand(line, d_));
    ASSERT_TRUE(PostMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("#cmd_draw_circle_cp", {0.5, 2.0}))));
    gx::PumpMessages();
    EXPECT_EQ(runner.RunningCommand(), circle);
    EXPECT_EQ(runner.Depth(), 2u); // the line tool sleeps under it
    EXPECT_TRUE(Logged("run tool #cmd_draw_circle_cp (2 values)"));
    EXPECT_TRUE(Logged("EDDsleep(#1)"));
    EXPECT_TRUE(Logged("EDDSetup(#2, 2, values) -> 0"));
    EXPECT_TRUE(Logged("EDDreset(#2, "));
    ASSERT_EQ(HostTakeRunToolRequests().size(), 1u); // still kept for the frame's record
    // The tool ends: the interrupted one wakes.
    ASSERT_TRUE(runner.End());
    EXPECT_EQ(runner.RunningCommand(), line);

    // An unknown name starts nothing, and the record is freed all the same.
    log_.clear();
    EXPECT_EQ(SendMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("#CMD_NONE", {1.0}))), 1);
    EXPECT_TRUE(Logged("run tool #CMD_NONE: no such tool"));
    EXPECT_EQ(runner.RunningCommand(), line);
    EXPECT_EQ(runner.Depth(), 1u);
}

// A tool library handed one of the host's tools finds it with its exports, ids and drawing while it
// lives, and nothing for any other pointer.
TEST_F(RunToolStartTest, TheHostsOwnToolsAreFoundWhileTheyLive) {
    HostToolLibrary* builtIn = HostToolLibrary::BuiltIn(app_);
    ASSERT_NE(builtIn, nullptr);
    const LONG circle = Command("CMD_DRAW_CIRCLE_CP");
    const HostToolExports& e = builtIn->Exports();
    EDBaseDragger* tool = e.EDDCDragger(int(builtIn->BaseId()), int(circle), nullptr);
    ASSERT_NE(tool, nullptr);
    HostOwnTool found;
    ASSERT_TRUE(HostFindOwnTool(tool, &found));
    EXPECT_EQ(found.exports, &e);
    EXPECT_EQ(found.firstCommandId, builtIn->BaseId());
    EXPECT_EQ(found.commandId, circle);
    EXPECT_EQ(found.drawing, nullptr);
    e.EDDreset(tool, d_);
    ASSERT_TRUE(HostFindOwnTool(tool, &found));
    EXPECT_EQ(found.drawing, d_);
    int other = 0;
    EXPECT_FALSE(HostFindOwnTool(reinterpret_cast<EDBaseDragger*>(&other), &found));
    EXPECT_FALSE(HostFindOwnTool(nullptr, &found));
    e.EDDDDragger(tool, 0);
    EXPECT_FALSE(HostFindOwnTool(tool, nullptr));
}

TEST_F(RunToolStartTest, WithNoToolRunningTheActiveDrawingTakesIt) {
    HostToolRunner& runner = HostToolRunner::Instance();
    AppRecSetActiveDrawing(AppGetCurrentApp(), d_); // the current application's active drawing
    EXPECT_EQ(SendMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("CMD_DRAW_LINE", {}))), 1);
    EXPECT_EQ(runner.RunningCommand(), Command("CMD_DRAW_LINE"));
    EXPECT_TRUE(Logged("EDDSetup(#1, 0, null) -> 0"));
}

TEST_F(RunToolStartTest, ARequestDuringAToolCallStartsWhenTheCallHasReturned) {
    HostToolRunner& runner = HostToolRunner::Instance();
    const LONG line = Command("CMD_DRAW_LINE");
    const LONG circle = Command("CMD_DRAW_CIRCLE_CP");
    bool sent = false;
    size_t sentAt = 0;
    onLine_ = [&](const std::string& l) {
        // Logged while the line tool's set-up call is still in progress.
        if (sent || l.find("EDDyourfirstIDis(#1") == std::string::npos) return;
        sent = true;
        sentAt = log_.size();
        SendMessageA(frame_, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(Request("CMD_DRAW_CIRCLE_CP", {3.0})));
    };
    ASSERT_TRUE(runner.StartCommand(line, d_));
    ASSERT_TRUE(sent);
    EXPECT_EQ(runner.RunningCommand(), circle);
    EXPECT_EQ(runner.Depth(), 2u);
    // The circle's start comes after the line tool's reset.
    const auto reset = std::find_if(log_.begin(), log_.end(), [](const std::string& l) { return l.rfind("EDDreset(#1", 0) == 0; });
    const auto setup = std::find(log_.begin(), log_.end(), "EDDSetup(#2, 1, values) -> 0");
    ASSERT_NE(reset, log_.end());
    ASSERT_NE(setup, log_.end());
    EXPECT_LT(reset, setup);
    EXPECT_GE(size_t(reset - log_.begin()), sentAt);
    onLine_ = nullptr;
}

// A start asked during a call and not yet run is dropped with its copied values when its drawing
// closes or every tool ends; nothing starts from it afterwards.
TEST_F(RunToolStartTest, AStartAskedDuringACallGoesWithItsDrawingOrWithEndAll) {
    HostToolRunner& runner = HostToolRunner::Instance();
    const LONG line = Command("CMD_DRAW_LINE");
    ASSERT_TRUE(line);
    DrawingStruct* other = HostDrawingNew(app_);
    ASSERT_TRUE(other);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"copied");
    // Asked while the line tool's set-up call runs, for a drawing that closes before the call returns.
    bool asked = false;
    onLine_ = [&](const std::string& l) {
        if (asked || l.find("EDDyourfirstIDis(#1") == std::string::npos) return;
        asked = true;
        EXPECT_TRUE(runner.StartNamed("CMD_DRAW_CIRCLE_CP", 1, &value, other));
        runner.DrawingClosing(other);
    };
    ASSERT_TRUE(runner.StartCommand(line, d_));
    ASSERT_TRUE(asked);
    EXPECT_EQ(runner.RunningCommand(), line);
    EXPECT_EQ(runner.Depth(), 1u);
    HostDrawingClose(&other);

    // Asked while EndAll wakes the line tool under a circle: EndAll drops it, and the next start runs
    // alone.
    const LONG circle = Command("CMD_DRAW_CIRCLE_CP");
    ASSERT_TRUE(circle);
    ASSERT_TRUE(runner.StartCommand(circle, d_));
    ASSERT_EQ(runner.Depth(), 2u);
    asked = false;
    onLine_ = [&](const std::string& l) {
        if (asked || l.rfind("EDDwakeup(", 0) != 0) return;
        asked = true;
        EXPECT_TRUE(runner.StartNamed("CMD_DRAW_CIRCLE_CP", 1, &value, d_));
    };
    runner.EndAll();
    ASSERT_TRUE(asked);
    onLine_ = nullptr;
    EXPECT_EQ(runner.Depth(), 0u);
    ASSERT_TRUE(runner.StartCommand(line, d_));
    EXPECT_EQ(runner.RunningCommand(), line);
    EXPECT_EQ(runner.Depth(), 1u);
    VariantClear(&value);
}

} // namespace runtool_test
