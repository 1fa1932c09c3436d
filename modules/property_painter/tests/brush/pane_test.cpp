// The brush editor pane as a user meets it: the style list, the working copy and its commit, New,
// Delete, Rename, Add To Defaults, Reset, the scale and zoom, and the codes of the pick tools.
#include "brushfixture.h"

#include <coredb/edits.h>
#include <coredb/notify.h>

#include <cstdio>
#include <fstream>

namespace brushpanetest {

using namespace brushtest;

TEST_F(BrushEditorTest, OpensOnTheFirstStyleAndListsNoHiddenEntries) {
    BrushStyleNew(table_, "\x02hidden", BRUSH_KIND_HATCH);
    OpenPane();
    const auto listed = ListTexts();
    ASSERT_FALSE(listed.empty());
    for (const auto& name : listed)
        EXPECT_NE(name[0], '\x02');
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Bricks"), listed.end());
    EXPECT_EQ(Text(Item(IDC_BS_KIND)), "Hatch Patterns");
}

} // namespace brushpanetest
