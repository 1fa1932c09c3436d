// The tool texts: line extraction, the record loaders in both name forms, the string exports with the
// local-menu shift, and the resource module.
#include "testtools.h"
#include "testtools_res.h"

#include "draggers/toolstrings.h"

#include <gtest/gtest.h>
#include <hostfixture.h>
#include <langpack.h>

#include <string>

namespace {

TEST(ExtractTextLine, LinesFromTheStartAndFromTheEnd) {
    struct Row {
        const char* source;
        int line;
        int fromEnd;
        int size;
        int answer;
        std::string text;
    };
    const std::string longLine(300, 'x');
    const Row rows[] = {
        {"first\nsecond", 0, 1, 64, 1, "second"},
        {"first\nsecond", 1, 1, 64, 1, "first"},
        {"first\nsecond", 2, 1, 64, 0, "untouched"},
        {"first\nsecond", 0, 0, 64, 1, "first"},
        {"first\nsecond", 1, 0, 64, 1, "second"},
        {"first\nsecond", 2, 0, 64, 0, "untouched"},
        {"prompt\ntip\n\n", 0, 0, 64, 1, "prompt"},
        {"prompt\ntip\n\n", 1, 0, 64, 1, "tip"},
        {"prompt\ntip\n\n", 0, 1, 64, 1, ""}, // prompt strings end in two newlines
        {"one line", 0, 1, 64, 1, "one line"},
        {"one line", 1, 1, 64, 0, "untouched"},
        {"", 0, 0, 64, 1, ""},
        {"first\nsecond", 0, 0, 1, 1, ""},
        {"first\nsecond", 0, 0, 3, 1, "fi"},
        {"first\nsecond", 0, 0, 0, 1, "untouched"}, // nothing is written into no room
        {longLine.c_str(), 0, 0, 256, 1, std::string(255, 'x')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.source).substr(0, 20) + " line " + std::to_string(row.line) + " size " +
                     std::to_string(row.size));
        char buffer[512] = "untouched";
        EXPECT_EQ(ExtractTextLine(buffer, row.source, row.size, row.line, row.fromEnd), row.answer);
        EXPECT_EQ(std::string(buffer), row.text);
    }
    char buffer[8];
    EXPECT_EQ(ExtractTextLine(nullptr, "a", 8, 0, 0), 0);
    EXPECT_EQ(ExtractTextLine(buffer, nullptr, 8, 0, 0), 0);
}

// The record texts of the test module's tools, as the loaders give them (each tool once with a roomy
// buffer, the size edges with a small one).
TEST(ToolTexts, RecordTextsOfEachTool) {
    struct Row {
        int tool;
        std::string name, command, menu, prompt, tip;
    };
    const Row rows[] = {
        {0, "Test\nPoints", "CMD_TESTPOINTS", "&Points", "Pick points for a polyline", "Test Points"},
        {1, "Lines", "CMD_TESTLINES", "Two &Lines", "Draw two lines", "Two Lines"}, // no string 5001
        {2, "", "CMD_TESTBARE", "", "", ""},                                          // no strings at all
        {3, "Test\nZoom", "CMD_TESTZOOM", "&Zoom", "Zoom about a point", "Test Zoom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool);
        char text[255];
        LoadToolName(row.tool, text, sizeof text);
        EXPECT_EQ(std::string(text), row.name);
        LoadToolCommandName(row.tool, text, sizeof text);
        EXPECT_EQ(std::string(text), row.command);
        LoadToolMenuText(row.tool, text, sizeof text);
        EXPECT_EQ(std::string(text), row.menu);
        LoadToolPrompt(row.tool, text, sizeof text);
        EXPECT_EQ(std::string(text), row.prompt);
        LoadToolTip(row.tool, text, sizeof text);
        EXPECT_EQ(std::string(text), row.tip);
    }
    char small[5] = "xxxx";
    LoadToolName(0, small, 5);
    EXPECT_EQ(std::string(small), "Test");
    LoadToolName(0, small, 1);
    EXPECT_EQ(std::string(small), "");
    LoadToolCommandName(0, small, 0); // no room: nothing written
    EXPECT_EQ(std::string(small), "");
}

// The string exports in both forms: by the library's resources (no dragger) and by a dragger that
// answers itself; a local-menu id of the host is the module's id lowered by 99.
TEST(ToolTexts, StringExportsShiftLocalMenuIds) {
    struct Row {
        const char* name;
        INT_PTR (*load)(EDBaseDragger*, char*, int, int);
        int id;
        INT_PTR answer;
        std::string text;
    };
    const Row rows[] = {
        {"menu item of host id 1", EDDLoadLMString, 1, 1, "Clear all"},
        {"its prompt", EDDLoadLMPromptString, 1, 1, "Clear the points"},
        {"host id 2", EDDLoadLMString, 2, 1, "Finish"},
        {"host id 3: no string", EDDLoadLMString, 3, 0, ""},
        {"title", EDDLoadTitleString, IDS_TITLE_POLYLINE, 1, "Add Polyline"},
        {"prompt", EDDLoadPromptString, IDS_PROMPT_FIRST, 1, "Pick the first point"},
        {"prompt missing", EDDLoadPromptString, 4711, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char buffer[64] = "stale";
        EXPECT_EQ(row.load(nullptr, buffer, row.id, sizeof buffer), row.answer);
        EXPECT_EQ(std::string(buffer), row.text);
    }
    // A dragger's own answer comes first; the shift reaches it as the module's id.
    struct Own : EDBaseDragger {
        int LoadLMString(char* buffer, int moduleId, int size) override {
            seen = moduleId;
            return ExtractTextLine(buffer, "own", size, 0, 0);
        }
        int seen = 0;
    } own;
    char buffer[16];
    EXPECT_EQ(EDDLoadLMString(&own, buffer, 1, sizeof buffer), 1);
    EXPECT_EQ(own.seen, IDM_POINTS_CLEAR);
    EXPECT_EQ(std::string(buffer), "own");
    // Buffers above 255 bytes are clamped; a title buffer of 32 cuts the text.
    char title[8];
    EXPECT_EQ(EDDLoadTitleString(nullptr, title, IDS_TITLE_POLYLINE, sizeof title), 1);
    EXPECT_EQ(std::string(title), "Add Pol");
}

class ResourceModuleTest : public HostTest {
protected:
    void TearDown() override {
        HostClearLanguageModules();
        HostTest::TearDown();
    }
};

// Without a language module the library uses its own module; with one, the language module.
TEST_F(ResourceModuleTest, LanguageModuleOrOwnResources) {
    HINSTANCE own = DraggersOwnInstance();
    EXPECT_EQ(LoadToolResourceModule(own, 0), own);
    HostSetLanguageModule("TestTools", TESTTOOLS_LANG);
    HMODULE module = LoadLibraryA(TESTTOOLS_MODULE);
    ASSERT_NE(module, nullptr);
    HINSTANCE lang = LoadToolResourceModule(module, 0);
    EXPECT_NE(lang, module);
    char text[64] = {};
    EXPECT_GT(LoadStringA(lang, IDS_NAME_POINTS, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "#Probe\nPunkte");
    FreeLibrary(lang);
    FreeLibrary(module);
}

} // namespace
