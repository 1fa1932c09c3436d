#include "filtererror.h"
#include "hostfixture.h"
#include "progressmeter.h"

#include <tracelib.h>

#include <vector>

namespace {

using Kind = HostMeterEvent::Kind;

struct Event {
    Kind kind;
    unsigned value;
    std::string title;
};

// The host's recorded events in a comparable form (a Kill carries no value or title).
std::vector<Event> Events() {
    std::vector<Event> out;
    for (const HostMeterEvent& e : HostMeterEvents())
        out.push_back({e.kind, e.kind == HostMeterEvent::Kill ? 0u : e.value,
                       e.kind == HostMeterEvent::Kill ? std::string() : e.title});
    return out;
}

void ExpectEvents(const std::vector<Event>& expected) {
    std::vector<Event> actual = Events();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << "event " << i;
        EXPECT_EQ(actual[i].value, expected[i].value) << "event " << i;
        EXPECT_EQ(actual[i].title, expected[i].title) << "event " << i;
    }
}

int UtilTraces() {
    int n = 0;
    for (const HostTraceLine& line : HostTraceLines())
        if (line.source == "util" && line.line == 161 && line.text.empty()) ++n;
    return n;
}

class MeterTest : public HostTest {};

TEST_F(MeterTest, IdleUntilStartedThenShowsAndStops) {
    {
        CProgressMeter meter(app_, "a.dgn");
        EXPECT_EQ(meter.GetRange(), 100u);
        EXPECT_EQ(meter.GetPos(), 0u);
        EXPECT_EQ(meter.GetTitle(), CString("a.dgn"));
        meter.Kill(); // not running: the host hears nothing
        EXPECT_TRUE(HostMeterEvents().empty());

        meter.Start(50);
        meter.SetPos(10);
        meter.Advance(5);
        EXPECT_EQ(meter.GetPos(), 15u);
        meter.Kill();
        meter.Kill();
    }
    ExpectEvents({{Kind::Start, 50, "a.dgn"},
                  {Kind::Inc, 10, "a.dgn"},
                  {Kind::Inc, 15, "a.dgn"},
                  {Kind::Kill, 0, ""}});
}

TEST_F(MeterTest, DestructorStopsARunningMeter) {
    {
        CProgressMeter meter(app_, "t");
        meter.Start(10);
    }
    ExpectEvents({{Kind::Start, 10, "t"}, {Kind::Kill, 0, ""}});
}

TEST_F(MeterTest, StartReplacesTitleOnlyWhenGiven) {
    CProgressMeter meter(app_, "first");
    meter.Start(10, "second");
    meter.SetPos(4);
    meter.Start(20, nullptr); // restarts at 0 with the kept title
    EXPECT_EQ(meter.GetTitle(), CString("second"));
    EXPECT_EQ(meter.GetPos(), 0u);
    EXPECT_EQ(meter.GetRange(), 20u);
    meter.Kill();
    ExpectEvents({{Kind::Start, 10, "second"},
                  {Kind::Inc, 4, "second"},
                  {Kind::Kill, 0, ""},
                  {Kind::Start, 20, "second"},
                  {Kind::Kill, 0, ""}});
}

TEST_F(MeterTest, RestartShowsTheKeptPositionAgain) {
    CProgressMeter meter(app_, "t");
    meter.Start(10);
    meter.Restart(); // position 0: no initial step
    meter.SetPos(7);
    meter.Restart();
    meter.Kill();
    ExpectEvents({{Kind::Start, 10, "t"},
                  {Kind::Kill, 0, ""},
                  {Kind::Start, 10, "t"},
                  {Kind::Inc, 7, "t"},
                  {Kind::Kill, 0, ""},
                  {Kind::Start, 10, "t"},
                  {Kind::Inc, 7, "t"},
                  {Kind::Kill, 0, ""}});
}

TEST_F(MeterTest, SuspendedPositionsAreNeitherStoredNorShown) {
    CProgressMeter meter(app_, "t");
    meter.Start(10);
    meter.SetPos(2);
    meter.Suspend();
    meter.Suspend();
    meter.SetPos(5);
    meter.Advance(1);
    EXPECT_EQ(meter.GetPos(), 2u);
    meter.Resume();
    meter.SetPos(6); // still suspended once
    meter.Resume();
    meter.Advance(1);
    EXPECT_EQ(meter.GetPos(), 3u);
    meter.Kill();
    ExpectEvents({{Kind::Start, 10, "t"}, {Kind::Inc, 2, "t"}, {Kind::Inc, 3, "t"}, {Kind::Kill, 0, ""}});
}

TEST_F(MeterTest, NoTraceWhileTracingIsOff) {
    int saved = g_bKVDebugEnable;
    g_bKVDebugEnable = 0;
    int before = UtilTraces();
    CProgressMeter meter(app_, "t");
    meter.Start(1);
    meter.SetPos(2);
    g_bKVDebugEnable = saved;
    EXPECT_EQ(UtilTraces(), before);
}

TEST_F(MeterTest, PositionBeyondRangeShowsFullMeterAndTracesOncePerProcess) {
    int saved = g_bKVDebugEnable;
    g_bKVDebugEnable = 1;
    int before = UtilTraces();
    CProgressMeter meter(app_, "t");
    meter.Start(10);
    meter.SetPos(10); // equal to the range: shown as is, no trace
    EXPECT_EQ(UtilTraces(), before);
    meter.SetPos(11);
    meter.SetPos(0xFFFFFFFFu);
    EXPECT_EQ(meter.GetPos(), 0xFFFFFFFFu);
    meter.Kill();
    g_bKVDebugEnable = saved;
    // No other test overruns a range with tracing on, so this test wrote the process's one line.
    EXPECT_EQ(UtilTraces(), before + 1);
    ExpectEvents({{Kind::Start, 10, "t"},
                  {Kind::Inc, 10, "t"},
                  {Kind::Inc, 10, "t"},
                  {Kind::Inc, 10, "t"},
                  {Kind::Kill, 0, ""}});
}

TEST_F(MeterTest, ShownValueIsClampedToTheMetersOwnRange) {
    CProgressMeter meter(app_, "t");
    meter.Start(10);
    meter.SetRange(5); // the host meter keeps range 10 until a restart
    meter.SetPos(7);
    EXPECT_EQ(meter.GetPos(), 7u);
    meter.Kill();
    ExpectEvents({{Kind::Start, 10, "t"}, {Kind::Inc, 5, "t"}, {Kind::Kill, 0, ""}});
}

TEST_F(MeterTest, CancelRaisesCancelledAndLeavesTheMeterStopped) {
    {
        CProgressMeter meter(app_, "t");
        meter.Start(10);
        HostMeterCancelAt(2);
        meter.SetPos(1);
        int code = 0;
        try {
            meter.SetPos(2);
        } catch (CException* e) {
            ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CExceptionKvw)));
            code = static_cast<CExceptionKvw*>(e)->GetCode();
            e->Delete();
        }
        EXPECT_EQ(code, FILTER_ERR_CANCELLED);
        EXPECT_EQ(meter.GetPos(), 2u);
        meter.Kill(); // already stopped: no second Kill
    }
    // The destructor found the meter stopped as well.
    ExpectEvents({{Kind::Start, 10, "t"}, {Kind::Inc, 1, "t"}, {Kind::Inc, 2, "t"}, {Kind::Kill, 0, ""}});
}

} // namespace
