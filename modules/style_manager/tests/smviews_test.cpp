// The preview's view table and the module's menu texts.
#include "resource.h"
#include "smpreview.h"
#include "smviews.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace smviews_test {

// Reads from the test executable's own resources (null module). An id with no string leaves the
// zeroed buffer, so the comparison fails on an empty text.
std::string ModuleString(UINT id) {
    char buf[256] = {};
    LoadStringA(nullptr, id, buf, sizeof buf);
    return buf;
}

TEST(SmViews, MenuListsThirteenRowsWithTheirTextsInTableOrder) {
    int count = 0;
    const SmViewMenuRow* rows = SmViewMenuRows(&count);
    const char* texts[] = {"World Plan",   "Left",         "Front",        "Right",        "Bottom",
                           "Back",         "Isometric SW", "Isometric SE", "Isometric NE", "Isometric NW",
                           "Draft Render", "Hidden Line Render", "Wireframe Render"};
    ASSERT_EQ(count, 13);
    for (int i = 0; i < count; ++i) EXPECT_EQ(ModuleString(static_cast<UINT>(rows[i].text)), texts[i]) << i;
    // The quality render has a text but no row, so the row count alone would not show it slipping
    // in.
    for (int i = 0; i < count; ++i) EXPECT_NE(rows[i].command, SM_RENDER_QUALITY);
    EXPECT_EQ(ModuleString(IDS_SM_RENDER_QUALITY), "Quality Render");
    EXPECT_EQ(ModuleString(IDS_SM_PALETTE_DESCRIPTION), "Style Manager Palette...");
}

TEST(SmViews, UnknownCommandsGiveTheWorldPlan) {
    // Numbers that are not view commands, a negative one included, must fall back to position z 1
    // with up y 1.
    for (int command : {1, 2, 3, 13, 22, 27, -1}) {
        const SmStandardView& v = SmStandardViewOf(command);
        EXPECT_EQ(v.position[2], 1.0) << command;
        EXPECT_EQ(v.up[1], 1.0) << command;
    }
    // Two real views, so that a lookup answering the fallback for everything would fail.
    EXPECT_EQ(SmStandardViewOf(SM_VIEW_BOTTOM).up[1], -1.0);
    EXPECT_EQ(SmStandardViewOf(SM_VIEW_ISO_NW).position[0], -1.0);
}

} // namespace smviews_test
