/*
 * Sets an error code on the test's thread and shows that a new thread still reads success.
 */
#include "windows.h"
#include <gtest/gtest.h>
#include <thread>

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
