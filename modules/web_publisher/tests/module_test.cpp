// WebPublisher.so loads (its application object starts) and the colour request message is one
// registered message of the process.
#include "colorbutton.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(WebPublisherModule, LoadsWithThePickColorMessage) {
    HMODULE module = LoadLibraryA(WEB_PUBLISHER_MODULE);
    ASSERT_NE(module, nullptr);
    const UINT message = WebPublisherPickColorMessage();
    EXPECT_GE(message, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("WM_PICKCOLOR"), message);
    FreeLibrary(module);
}
