/*
 * Checks the toolkit's process-wide state: what initialisation needs, what the counters, switches
 * and error numbers give, and what is left after a hook throws. The tests of initialisation
 * register hooks and shut the toolkit down by hand, because that state outlasts a single test. The
 * last two tests use a fixture that does this for them, and set a countdown in the counting hooks
 * so that a chosen allocation throws.
 */
#include "toolkit_fixture.h"

#include "dwgdb/dwgdb.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dwgtest::AdinitPath;
using dwgtest::StdioHooks;

// The count is a global because the hook is a plain function pointer with no context argument.
int g_shutdowns = 0;
int CountShutdown() {
    ++g_shutdowns;
    return 1;
}

TEST(DwgdbLifeCycle, InitialisationNeedsHooksAndAnExistingAdinitFile) {
    // Shutting down and dropping the hooks first removes whatever an earlier test left, so the
    // refusal below comes from the missing hooks.
    TkShutdown();
    TkSetHooks(nullptr);
    int16_t error = -1;
    EXPECT_FALSE(TkInitialize(AdinitPath().c_str(), &error));
    EXPECT_EQ(error, TK_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(TkIsInitialized());

    TkHooks hooks = StdioHooks();
    TkSetHooks(&hooks);
    // Presetting -1, a value no check here expects, shows that the call itself writes the error.
    error = -1;
    EXPECT_FALSE(TkInitialize("/nonexistent/folder/adinit.dat", &error));
    EXPECT_EQ(error, TK_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(TkLastError(), TK_ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(TkIsInitialized());

    EXPECT_TRUE(TkInitialize(AdinitPath().c_str(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(TkIsInitialized());
    TkShutdown();
}

TEST(DwgdbLifeCycle, CountersFollowInitialisationsShutDownsAndDatabases) {
    TkHooks hooks = StdioHooks();
    hooks.memory.shutdown = &CountShutdown;
    TkSetHooks(&hooks);
    // The order matters: this shut-down may end an earlier test's initialisation and call
    // CountShutdown, so both the toolkit's counters and g_shutdowns are cleared after it.
    TkShutdown();
    TkResetCounters();
    g_shutdowns = 0;

    int16_t error;
    ASSERT_TRUE(TkInitialize(AdinitPath().c_str(), &error));
    TkDatabase* a = TkNewDatabase(nullptr, nullptr, 0, 7);
    TkDatabase* b = TkNewDatabase(nullptr, nullptr, 0, 7);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(TkGetCounters().liveDatabases, 2);
    TkCloseDatabase(a);
    EXPECT_EQ(TkGetCounters().liveDatabases, 1);
    TkShutdown();
    TkShutdown();  // a second shut-down without initialisation counts nothing
    EXPECT_EQ(TkGetCounters().initialisations, 1);
    EXPECT_EQ(TkGetCounters().shutdowns, 1);
    EXPECT_EQ(g_shutdowns, 1);

    // A database outlives the shut-down until it is closed.
    ASSERT_TRUE(TkInitialize(AdinitPath().c_str(), &error));
    // This database was made under the first initialisation and is closed under the second, taking
    // the live count from 1 to 0.
    TkCloseDatabase(b);
    EXPECT_EQ(TkGetCounters().liveDatabases, 0);
    EXPECT_EQ(TkGetCounters().initialisations, 2);
    TkShutdown();
}

TEST(DwgdbLifeCycle, NothingWorksBeforeInitialisation) {
    TkHooks hooks = StdioHooks();
    TkSetHooks(&hooks);
    // The hooks stay registered, so the failures below are due to the missing initialisation
    // alone.
    TkShutdown();
    TkClearError();
    EXPECT_EQ(TkNewDatabase(nullptr, nullptr, 0, 7), nullptr);
    EXPECT_EQ(TkLastError(), TK_ERR_NOT_INITIALISED);
    // Without clearing again, the second check could pass on the error left by the first call.
    TkClearError();
    EXPECT_EQ(TkNewDataBuffer(4096), nullptr);
    EXPECT_EQ(TkLastError(), TK_ERR_NOT_INITIALISED);
}

TEST(DwgdbLifeCycle, SwitchesAndOptionsAreProcessState) {
    TkAcceptAllVersions();
    EXPECT_TRUE(TkAcceptsAllVersions());
    // The call without an argument turns the switch on and 0 turns it off. The switch and the
    // option word are both put back, since later tests in the process would see them.
    TkAcceptAllVersions(0);
    EXPECT_FALSE(TkAcceptsAllVersions());
    TkSetOptionWord(0x55);
    EXPECT_EQ(TkOptionWord(), 0x55u);
    TkSetOptionWord(0);
    TkInstallStandardLoadCallbacks();
    EXPECT_TRUE(TkStandardLoadCallbacksInstalled());
    EXPECT_EQ(TkClearError(), 1);
    EXPECT_EQ(TkLastError(), 0);
    EXPECT_EQ(TkErrorLine(), 0);
}

TEST(DwgdbLifeCycle, ErrorNumbersAreTheListedOnes) {
    // The drivers and the bridge map these numbers; they must not move.
    const struct {
        int16_t value, expected;
    } cases[] = {{TK_OK, 0},
                 {TK_ERR_READ, 1},
                 {TK_ERR_NO_MEMORY, 2},
                 {TK_ERR_FILE_NOT_FOUND, 182},
                 {TK_ERR_VERSION_REFUSED, 286},
                 {TK_ERR_NOT_INITIALISED, 300},
                 {TK_ERR_BAD_ARGUMENT, 301},
                 {TK_ERR_NOT_A_DRAWING, 302},
                 {TK_ERR_BINARY_INPUT, 303},
                 {TK_ERR_DXF_SYNTAX, 304},
                 {TK_ERR_WRITE, 305},
                 {TK_ERR_DUPLICATE_NAME, 306},
                 {TK_ERR_HANDLE_NOT_FOUND, 307},
                 {TK_ERR_INCONSISTENT, 308},
                 {TK_ERR_BUFFER_MISUSE, 309}};
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected);
}

class DwgdbHookFailures : public dwgtest::Toolkit {};

TEST_F(DwgdbHookFailures, AnAllocationHookExceptionPassesThroughAndNothingLeaks) {
    // The next allocation throws. The countdown is then at 0, which also turns it off, so later
    // calls work again.
    dwgtest::Counted().failAllocationAt = 1;
    long live = TkGetCounters().liveDatabases;
    try {
        TkNewDatabase(nullptr, nullptr, 0, 7);
        ADD_FAILURE() << "the hook's exception did not pass";
    } catch (dwgtest::HookException* e) {
        EXPECT_EQ(e->code, -31753);
        // The exception is thrown by pointer, so whoever catches it must delete it.
        delete e;
    }
    EXPECT_EQ(TkGetCounters().liveDatabases, live);

    // Each allocation of the skeleton in turn, of either hook: the half-built database is released
    // and everything it took goes back (the fixture's end checks the hooks' counts).
    const dwgtest::Counts before = dwgtest::Counted();
    // One undisturbed creation and closing measures how many allocations of each hook there are to
    // fail, so the loop needs no fixed numbers.
    TkCloseDatabase(TkNewDatabase(nullptr, nullptr, 0, 7));
    const long allocations = dwgtest::Counted().allocations - before.allocations;
    const long buffers = dwgtest::Counted().bufferAllocations - before.bufferAllocations;
    for (const bool buffer : {false, true})
        for (long n = 1; n <= (buffer ? buffers : allocations); ++n) {
            SCOPED_TRACE((buffer ? "buffer allocation " : "allocation ") + std::to_string(n));
            (buffer ? dwgtest::Counted().failBufferAllocationAt : dwgtest::Counted().failAllocationAt) = n;
            try {
                TkNewDatabase(nullptr, nullptr, 0, 7);
                ADD_FAILURE() << "the hook's exception did not pass";
            } catch (dwgtest::HookException* e) {
                delete e;
            }
            EXPECT_EQ(TkGetCounters().liveDatabases, live);
            // The blocks still held are compared, not the totals: each failed attempt raises both
            // allocations and frees, but their difference must stay the same.
            EXPECT_EQ(dwgtest::Counted().allocations - dwgtest::Counted().frees,
                      before.allocations - before.frees);
            EXPECT_EQ(dwgtest::Counted().bufferAllocations - dwgtest::Counted().bufferFrees,
                      before.bufferAllocations - before.bufferFrees);
        }
}

TEST_F(DwgdbHookFailures, ABufferHookExceptionLeavesTheBufferUsable) {
    TkDataBuffer* buffer = TkNewDataBuffer(64);
    TkDataWriter* w = TkOpenDataBuffer(buffer);
    double values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(TkWriteData(w, values, sizeof values));
    // The first write put 8 doubles, 64 bytes, into a buffer made for 64. The next one needs more
    // room, so the countdown is set only now to hit that allocation.
    dwgtest::Counted().failBufferAllocationAt = 1;
    try {
        TkWriteData(w, values, sizeof values);
        ADD_FAILURE() << "the hook's exception did not pass";
    } catch (dwgtest::HookException* e) {
        delete e;
    }
    // The failed write must add nothing: the size is still 64. The same write then succeeds
    // through the same writer and brings it to 128.
    EXPECT_EQ(TkDataBufferSize(buffer), sizeof values);
    ASSERT_TRUE(TkWriteData(w, values, sizeof values));
    TkCloseDataBuffer(w);
    EXPECT_EQ(TkDataBufferSize(buffer), 2 * sizeof values);
    EXPECT_TRUE(TkFreeDataBuffer(buffer));
}

} // namespace
