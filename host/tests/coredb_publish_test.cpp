// What the web publisher asks of the host: print spaces found by name, the space mode in its long
// form and the active paper space, the application's last publishing folder kept in the settings,
// and filter-table entries of the tests' own making.
#include "coredb_fixture.h"

#include "coredb.h"
#include "coredb/layouts.h"

#include <fstream>
#include <sstream>
#include <string>

namespace coredb_publish_test {

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(DrawingTest, PrintSpacesAreFoundByNameAndTheSpaceModeTakesItsLongForm) {
    const LONG sheet2 = DrawingNewPrintSpace(d_, "Sheet 2");
    const LONG sheet3 = DrawingNewPrintSpace(d_, "Sheet 3");
    const struct {
        const char* name;
        LONG id;
    } cases[] = {{"Sheet 2", sheet2}, {"sheet 3", sheet3}, {"Sheet", 0}, {"Sheet 22", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawingGetPrintSpaceID(d_, c.name), c.id) << (c.name ? c.name : "(null)");
    EXPECT_EQ(DrawingGetPrintSpaceID(nullptr, "Sheet 2"), 0);
    // Print space 1 has no name until it is given one.
    DrawingSetPrintSpaceName(d_, 1, "Layout1");
    EXPECT_EQ(DrawingGetPrintSpaceID(d_, "Layout1"), 1);

    // Paper space showing Sheet 3, then model space, each through the four-argument call.
    DrawingSetActivePaperSpace(d_, sheet3);
    DrawingSetSpaceMode(d_, 0, 0, 0);
    EXPECT_EQ(DrawingGetSpaceMode(d_), 0);
    EXPECT_EQ(DrawingGetActivePaperSpace(d_), sheet3);
    DrawingSetSpaceMode(d_, 1, 0, 0);
    EXPECT_NE(DrawingGetSpaceMode(d_), 0);
    EXPECT_EQ(DrawingGetActivePaperSpace(d_), sheet3);
}

TEST_F(HostTest, TheLastPublishingFolderIsEmptyFirstAndOutlivesTheApplication) {
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(TableEntryGetIDFirst(vars, nullptr, "$PUBLISHTOHTML"), APP_VAR_PUBLISH_TO_HTML);
    char text[64] = "x";
    EXPECT_TRUE(TableGetStringVar(vars, APP_VAR_PUBLISH_TO_HTML, text, sizeof text));
    EXPECT_STREQ(text, "");
    // Reading the settings in wrote nothing.
    EXPECT_EQ(FileText(IniPath()).find("PUBLISHTOHTML"), std::string::npos);

    // A folder longer than any fixed buffer, kept whole.
    const std::string folder = "/srv/web/" + std::string(300, 'p') + "/site";
    EXPECT_TRUE(TableSetStringVar(vars, APP_VAR_PUBLISH_TO_HTML, folder.c_str()));
    EXPECT_NE(FileText(IniPath()).find("$PUBLISHTOHTML=" + folder), std::string::npos);
    HostResetApplication();
    app_ = AppGetCurrentApp();
    vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    std::string back(1024, '\0');
    ASSERT_TRUE(TableGetStringVar(vars, APP_VAR_PUBLISH_TO_HTML, back.data(), static_cast<int>(back.size())));
    EXPECT_EQ(std::string(back.c_str()), folder);

    // Emptied, it stays empty after the next start; a drawing's own variable of that id is not kept.
    EXPECT_TRUE(TableSetStringVar(vars, APP_VAR_PUBLISH_TO_HTML, ""));
    DrawingStruct* d = HostDrawingNew(app_);
    TableSetStringVar(DrawingGetTableEx(d, DRAWING_TABLE_VARIABLES), APP_VAR_PUBLISH_TO_HTML, "/elsewhere");
    HostDrawingClose(&d);
    HostResetApplication();
    app_ = AppGetCurrentApp();
    vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    EXPECT_TRUE(TableGetStringVar(vars, APP_VAR_PUBLISH_TO_HTML, text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST_F(HostTest, TestsAddFilterEntriesWithTheirOwnFilterStrings) {
    HostSetPlugInDir(home_); // a folder without translators
    const struct {
        const char* id;
        const char* ext;
        const char* text; // null: the usual form
        const char* expected;
    } cases[] = {
        {"GX.SLW", "SLW", nullptr, "Slides (*.SLW)|*.SLW|"},
        {"GX.TMP", "TMP", nullptr, "Slides (*.TMP)|*.TMP|"},
        {"GX.ASV", "ASV", nullptr, "Slides (*.ASV)|*.ASV|"},
        {"GX.JPG2", "JPG", "Another JPEG (*.JPG)|*.JPG|", "Another JPEG (*.JPG)|*.JPG|"},
        {"GX.NOSTAR", "PNG", "Pictures PNG", "Pictures PNG"},
        {"GX.OPEN", "DWF", "Web (*.DWF", "Web (*.DWF"},
    };
    TableStruct* filters = AppGetTableEx(app_, APP_TABLE_FILTERS);
    ASSERT_NE(filters, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TableEntry e = HostAddFilter(app_, c.id, FILTER_FLAG_WRITE, c.ext, "Slides", c.text);
        ASSERT_NE(e, 0);
        EXPECT_STREQ(FilterGetFilterString(app_, e), c.expected);
        const auto* r = static_cast<const HostFilterRecord*>(TableEntryGetData(filters, e));
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->extension, c.ext);
        EXPECT_EQ(r->flags, FILTER_FLAG_WRITE);
    }
    EXPECT_EQ(TableCount(filters), 6);
    // An identifier in use is refused.
    EXPECT_EQ(HostAddFilter(app_, "GX.SLW", FILTER_FLAG_WRITE, "X", "X"), 0);
    EXPECT_EQ(HostAddFilter(nullptr, "GX.NEW", FILTER_FLAG_WRITE, "X", "X"), 0);
    HostSetPlugInDir("");
}

} // namespace coredb_publish_test
