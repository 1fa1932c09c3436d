/*
 * Registers a table, then clears the caller's own entry: the toolkit's stored copy must still
 * answer 7, and registering null must drop the set flag.
 */
#include "dwgdb/hooks.h"

#include "../src/state.h"

#include <gtest/gtest.h>

namespace {

int Started() {
    return 7;
}

TEST(DwgdbHooks, TheRegisteredTableIsKeptAsACopy) {
    TkHooks hooks{};
    hooks.memory.startupCheck = &Started;
    TkSetHooks(&hooks);
    hooks.memory.startupCheck = nullptr;
    ASSERT_TRUE(dwgdb::GetState().hooksSet);
    ASSERT_NE(dwgdb::GetState().hooks.memory.startupCheck, nullptr);
    EXPECT_EQ(dwgdb::GetState().hooks.memory.startupCheck(), 7);
    TkSetHooks(nullptr);
    EXPECT_FALSE(dwgdb::GetState().hooksSet);
}

} // namespace
