// `gxhost tools` over the build's module folder lists the property painter module's fourteen tools
// with their texts, flags and pictures.
#include "commands.h"
#include "test_util.h"

#include <hostapp.h>
#include <hosttools.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(PainterToolsListing, GxhostToolsListsTheFourteenTools) {
    HostResetApplication();
    HostResetCommandIds();
    std::ostringstream out, err;
    ASSERT_EQ(gxhost::Run({"tools"}, GX_MODULE_DIR, out, err), 0) << err.str();
    const std::string listing = out.str();
    const size_t at = listing.find("/PropertyPainter.so: 14 tools from command id ");
    ASSERT_NE(at, std::string::npos) << listing;
    const std::string painter = listing.substr(at);
    size_t from = 0;
    // In tool order, each with what its record holds.
    for (const char* expected :
         {"CMD_COPYPROPERTIES\n", "    menu path: Format|Painter\n", "    menu text: \"For&mat Painter\"\n",
          "    prompt: \"Copy properties from one object to another\"\n", "    tool tip: \"Format Painter\"\n",
          "    option 20, flags B 1 C 1 D 1, help id 100695, local tree 1\n", "    images: 46 47 48 49\n",
          "CMD_BRUSHEDITOR\n", "    menu path: Tools|BrushStyles\n", "    menu text: \"&Brush Styles\"\n",
          "    option 20, flags B 1 C 0 D 1, help id 100697, local tree 0\n", "CMD_PICKPOINT\n", "CMD_PICKANGLE\n",
          "CMD_PICKOFFSET\n", "CMD_PICKANGLEOFFSET\n", "    menu path: Modify|Pick|AngleAndOffset\n",
          "    menu text: \"\"\n", "    option 0, flags B 0 C 0 D 1, help id 0, local tree 0\n", "CMD_PICKLENGTH\n",
          "CMD_PICKSPACELENGTH\n", "CMD_PICKLINE\n", "CMD_PICKCIRCLE\n", "CMD_PICKCPL\n", "CMD_PICKDASHES\n",
          "CMD_PICKFENCE\n", "    menu path: \n", "CMD_GBPATHEDIT\n",
          "    menu path: Tools|BrushStyles|GradientFillPathEdit\n"}) {
        const size_t next = painter.find(expected, from);
        ASSERT_NE(next, std::string::npos) << expected << "\n" << painter;
        from = next + 1;
    }
    EXPECT_TRUE(err.str().empty()) << err.str();
    HostResetApplication();
    HostResetCommandIds();
}

} // namespace
