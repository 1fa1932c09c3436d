// Critical sections are recursive and exclude other threads; IsValidCodePage names the pages the
// conversions handle.
#include "windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(CriticalSection, TheHolderEntersAgainAndOtherThreadsWaitUntilItLeavesAsOften) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section); // recursive: no deadlock
    // Atomic because the main thread reads it while the other thread may be writing it.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    LeaveCriticalSection(&section);
    // Gives the other thread time to get in if the section let it. A thread that starts late
    // leaves the flag false too, so slowness cannot fail the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered); // still held once
    LeaveCriticalSection(&section);
    // After the join the other thread has left the section, so it can be deleted.
    other.join();
    EXPECT_TRUE(entered);
    DeleteCriticalSection(&section);
}

TEST(CodePage, ValidPagesAreTheOnesTheConversionsHandle) {
    EXPECT_TRUE(IsValidCodePage(1252));
    EXPECT_TRUE(IsValidCodePage(CP_UTF8));
    for (UINT page : {0u, 932u, 1251u, 437u}) {
        EXPECT_FALSE(IsValidCodePage(page)) << page;
        char16_t wide[4];
        SetLastError(0);
        // Page 0 is CP_ACP, which the conversion accepts as an alias although IsValidCodePage
        // refuses it. The explicit length 3 means no NUL is counted.
        EXPECT_EQ(MultiByteToWideChar(page, 0, "abc", 3, wide, 4), page == 0 ? 3 : 0) << page;
        if (page != 0) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << page;
        }
    }
}
