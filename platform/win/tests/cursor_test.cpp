// Cursors from a module's CURSOR resources: loaded by number with their hot spot and size, each load a
// handle of its own, freed with DestroyCursor; the system cursors stay.
#include "gxwin.h"

#include <gtest/gtest.h>

namespace cursor_test {

// Only the address counts: ModuleFromAddress turns it into the handle of the module holding this
// test, and cursor 77 is loaded from there.
int g_anchor;

TEST(Cursors, ModuleCursorKeepsItsHotSpotAndIsDestroyedOnce) {
    HINSTANCE tests = gx::ModuleFromAddress(&g_anchor);
    HCURSOR cursor = LoadCursorA(tests, MAKEINTRESOURCEA(77));
    ASSERT_NE(cursor, nullptr);
    POINT hot{};
    SIZE size{};
    ASSERT_TRUE(gx::CursorShape(cursor, &hot, &size));
    EXPECT_EQ(hot.x, 8);
    EXPECT_EQ(hot.y, 11);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 32);
    // The first handle is still open here, yet the second load must not return it. That is why
    // destroying cursor below leaves again alive, to be destroyed by itself.
    HCURSOR again = LoadCursorA(tests, MAKEINTRESOURCEA(77));
    EXPECT_NE(again, cursor);
    // Made the current cursor first, so that destroying it must also clear the current one:
    // GetCursor then gives null, not a dead handle.
    SetCursor(cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_FALSE(gx::CursorShape(cursor, &hot, &size));
    EXPECT_TRUE(DestroyCursor(again));
    EXPECT_EQ(LoadCursorA(tests, MAKEINTRESOURCEA(78)), nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Destroying a system cursor reports success but frees nothing, so the next load finds the
    // same handle.
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_FALSE(gx::CursorShape(arrow, &hot, &size));
}

TEST(Cursors, FurtherSystemCursorsAreOneHandleEachAndStay) {
    const LPCSTR names[] = {IDC_NO, IDC_SIZENS, IDC_SIZEWE};
    HCURSOR seen[3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        seen[i] = LoadCursorA(nullptr, names[i]);
        ASSERT_NE(seen[i], nullptr);
        EXPECT_EQ(LoadCursorA(nullptr, names[i]), seen[i]);
        EXPECT_NE(seen[i], LoadCursorA(nullptr, IDC_ARROW));
        // Compares with the earlier rounds only: at i = 2 it checks against 0 and 1.
        for (int j = 0; j < i; ++j) EXPECT_NE(seen[i], seen[j]);
        SetCursor(seen[i]);
        EXPECT_EQ(GetCursor(), seen[i]);
        EXPECT_TRUE(DestroyCursor(seen[i]));
        EXPECT_EQ(GetCursor(), seen[i]); // a system cursor is never freed
        EXPECT_FALSE(gx::CursorShape(seen[i], nullptr, nullptr));
    }
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)), nullptr);
    // The current cursor outlives the test, so it is reset.
    SetCursor(nullptr);
}

} // namespace cursor_test
