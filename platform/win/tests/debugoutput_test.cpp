// The debugger's output: kept for tests in order, on standard error only while GX_TRACE is 1.
#include <gxwin.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(DebugOutput, TextIsKeptInOrderAndReachesStandardErrorOnlyWithTrace) {
    // Drops what earlier tests may have left, so the first round starts from an empty store.
    gx::TakeDebugOutput();
    struct Case {
        const char* trace; // GX_TRACE, null: unset
        bool printed;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.trace ? c.trace : "unset");
        if (c.trace)
            setenv("GX_TRACE", c.trace, 1);
        else
            unsetenv("GX_TRACE");
        testing::internal::CaptureStderr();
        OutputDebugStringA("first\n");
        // A null text adds nothing to either output and does not disturb the texts around it.
        OutputDebugStringA(nullptr);
        OutputDebugStringA("second: 1f\n");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.printed ? "first\nsecond: 1f\n" : "");
        EXPECT_EQ(gx::TakeDebugOutput(), "first\nsecond: 1f\n");
        // Taking the text also empties the store, so each round begins afresh.
        EXPECT_EQ(gx::TakeDebugOutput(), "");
    }
    // The last round left the variable at 1, which later tests would inherit.
    unsetenv("GX_TRACE");
}

} // namespace
