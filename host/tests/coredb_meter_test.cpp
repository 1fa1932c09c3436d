/*
 * Drives a progress meter through start, steps and kill, and reads back the events these calls
 * leave in a log. A step answers nonzero to carry on and zero when cancelled; HostMeterCancelAt
 * scripts one such zero, counted in steps. The log, the recording switch and the script are
 * reached without an application argument, so a test that turns recording off turns it on again.
 */
#include "coredb_fixture.h"

namespace {

using MeterTest = HostTest;

TEST_F(MeterTest, RecordsStartIncAndKillWithClampedValues) {
    AppStartMeter(app_, 10, "file.igs", 1, 1);
    EXPECT_NE(AppIncMeter(app_, 3, "file.igs"), 0);
    EXPECT_NE(AppIncMeter(app_, 25, "file.igs"), 0); // beyond the range: shown full
    AppKillMeter(app_);
    const auto& ev = HostMeterEvents();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, HostMeterEvent::Start);
    // A start event carries the range, a step event the position reached.
    EXPECT_EQ(ev[0].value, 10u);
    EXPECT_EQ(ev[0].title, "file.igs");
    EXPECT_EQ(ev[1].kind, HostMeterEvent::Inc);
    EXPECT_EQ(ev[1].value, 3u);
    EXPECT_EQ(ev[2].value, 10u);
    EXPECT_EQ(ev[3].kind, HostMeterEvent::Kill);
    HostMeterClearEvents();
    EXPECT_TRUE(HostMeterEvents().empty());
}

TEST_F(MeterTest, KeepsNoRecordUnlessAsked) {
    // A long run outside tests: the calls leave nothing behind, and a scripted cancel still works.
    HostMeterRecordEvents(false);
    AppStartMeter(app_, 1000000, "big.stl", 1, 1);
    for (unsigned i = 1; i <= 100000; ++i)
        ASSERT_NE(AppIncMeter(app_, i, "big.stl"), 0);
    HostMeterCancelAt(1);
    EXPECT_EQ(AppIncMeter(app_, 100001, nullptr), 0);
    AppKillMeter(app_);
    EXPECT_TRUE(HostMeterEvents().empty());
    HostMeterRecordEvents(true);
    AppStartMeter(app_, 5, "t", 1, 1);
    // One event, the start just made, confirms that the long run left none behind.
    ASSERT_EQ(HostMeterEvents().size(), 1u);
    EXPECT_EQ(HostMeterEvents()[0].value, 5u);
}

TEST_F(MeterTest, ScriptedCancelAnswersZeroOnceAtTheNthStep) {
    AppStartMeter(app_, 100, "t", 1, 1);
    HostMeterCancelAt(3);
    EXPECT_NE(AppIncMeter(app_, 1, nullptr), 0);
    EXPECT_NE(AppIncMeter(app_, 2, nullptr), 0);
    EXPECT_EQ(AppIncMeter(app_, 3, nullptr), 0);
    EXPECT_NE(AppIncMeter(app_, 4, nullptr), 0); // the script is spent
    HostMeterCancelAt(1);
    HostMeterCancelAt(0); // cleared again
    EXPECT_NE(AppIncMeter(app_, 5, nullptr), 0);
    AppKillMeter(app_);
}

TEST_F(MeterTest, CancelCountsFromWhenTheScriptIsSet) {
    AppStartMeter(app_, 100, "t", 1, 1);
    AppIncMeter(app_, 1, nullptr);
    AppIncMeter(app_, 2, nullptr);
    HostMeterCancelAt(1);
    // This is the meter's third step but the first since the script was set; a count from the
    // start of the meter would already be past 1.
    EXPECT_EQ(AppIncMeter(app_, 3, nullptr), 0);
    AppKillMeter(app_);
}

} // namespace
