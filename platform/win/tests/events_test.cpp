// Named events of the process: a name finds the event while a handle is open; waits answer at once
// for a signalled event, time out otherwise, and wake when another thread signals.
#include "windows.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Events, ANameFindsTheSameEventWhileAHandleIsOpen) {
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "gx-test-event"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    HANDLE created = CreateEventA(nullptr, TRUE, FALSE, "gx-test-event");
    ASSERT_NE(created, nullptr);
    HANDLE opened = OpenEventA(EVENT_ALL_ACCESS, FALSE, "gx-test-event");
    ASSERT_NE(opened, nullptr);
    // Creating under a name in use succeeds with a further handle to the same event. Only the last
    // error tells it from a new one, so it is read before any other call.
    HANDLE again = CreateEventA(nullptr, TRUE, FALSE, "gx-test-event");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_TIMEOUT);
    // Set through one handle and seen through the other two, as all three share one state.
    EXPECT_TRUE(SetEvent(created));
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0) << "manual reset: stays signalled";
    EXPECT_TRUE(ResetEvent(again));
    EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_TIMEOUT);
    // The name lives until the last of the three is closed; one left open would let the OpenEventA
    // below succeed.
    for (HANDLE h : {created, opened, again})
        EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(created));
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "gx-test-event"), nullptr) << "gone with the last handle";
    EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_FAILED);
}

TEST(Events, AutoResetEventsWakeOneWaitAndResetThemselves) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The signal may come before or after the wait starts. Both work, since the event stays
    // signalled until a wait takes it.
    std::thread signaller([event] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    signaller.join();
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT) << "reset by the wait";
    EXPECT_TRUE(CloseHandle(event));
}
