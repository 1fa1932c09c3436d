// The test tool module as the host loads it: its exports, the records of ETRegisterTools field by
// field, the button bitmaps, the factory's range, the local-menu images, and the same records from a
// language module.
#include "dragtest.h"

#include <commctrl.h>
#include <langpack.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// Loads the test tool module at run time and calls it through exports looked up by name, as a host
// would. The fixture holds the module handle, and its teardown frees the module before the base
// teardown, so records, draggers and bound procedures have to be finished with inside the test.
// One plain test stays outside the fixture and compares the module's dynamic symbols with the
// export list instead. The remaining tests bind procedures by type, then check registration
// records, button bitmaps, dragger creation and local-menu images, first with the module's own
// resources and then with a language module set.
class LoadedTools : public HostTest {
protected:
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        HostClearLanguageModules();
        HostTest::TearDown();
    }
    void Load() {
        module_ = LoadLibraryA(TESTTOOLS_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    // F is the procedure's pointer type and is not checked against the export, so it has to match
    // by hand. The cast passes through void* to avoid a direct conversion between unrelated
    // function types. A missing export is reported with EXPECT because gtest's ASSERT macros need
    // a void function; the caller therefore gets null back and has to test it before calling.
    template <class F>
    F Bind(const char* name) {
        auto proc = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        EXPECT_NE(proc, nullptr) << name;
        return proc;
    }
    HMODULE module_ = nullptr;
};

// Keeps the text after the last space, so "0000000000001139 T ETGetImageID" becomes
// "ETGetImageID"; a line without a space is kept whole. Being a set, the result does not depend on
// the order in which nm prints.
std::set<std::string> Lines(FILE* in) {
    std::set<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // "nm -D --defined-only" lines: address, kind, name.
        const size_t last = s.find_last_of(' ');
        if (!s.empty()) lines.insert(last == std::string::npos ? s : s.substr(last + 1));
    }
    return lines;
}

// The module exports exactly the list every tool module takes its exports from.
TEST(ToolModuleExports, NmShowsEveryExportOfTheList) {
    // Names are taken whole from the list, one a line, with just the empty lines dropped; a
    // trailing blank or carriage return would become part of the name and break the comparison.
    std::ifstream list(DRAGGERS_EXPORTS_FILE);
    std::set<std::string> expected;
    for (std::string name; std::getline(list, name);)
        if (!name.empty()) expected.insert(name);
    // A list that cannot be opened reads as an empty set, so this stops the test before two empty
    // sets could compare equal. It counts distinct names, and changes whenever an export is added
    // to or removed from the list.
    ASSERT_EQ(expected.size(), 100u);
    FILE* nm = popen("nm -D --defined-only " TESTTOOLS_MODULE, "r");
    ASSERT_NE(nm, nullptr);
    const std::set<std::string> exported = Lines(nm);
    const int status = pclose(nm);
    // popen succeeds as long as the shell starts, so a missing nm shows up in the exit status from
    // pclose. Under CI the test is not skipped but goes on to the comparison.
    if (status != 0 && !std::getenv("CI")) GTEST_SKIP() << "nm is not available";
    EXPECT_EQ(exported, expected);
}

// Each record field by field, as the host receives them.
TEST_F(LoadedTools, RegisteredRecordsFieldByField) {
    Load();
    auto reg = Bind<ETRegisterToolsProc>("ETRegisterTools");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg(nullptr, nullptr), 6); // the count alone, nothing built
    // A non-null junk value, so the check below proves that the call stored an array rather than
    // leaving the pointer alone.
    ToolRecord* records = reinterpret_cast<ToolRecord*>(1);
    int word = 0;
    ASSERT_EQ(reg(&records, &word), 6);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(word, 1);
    // Holds the fields that differ between the tools; those with the same value in all six records
    // are compared with literals in the loop. A new tool needs a row here, in registration order,
    // and the counts of 6 raised.
    struct Row {
        const char *name, *command, *menu, *prompt, *tip;
        BYTE option;
        LONG valueA, flagB, flagC, helpId;
        WORD extraFlags;
        LONG treeKind, treeCount;
        WORD treeNumber, treeValue;
    };
    const Row rows[] = {
        {"Test\nPoints", "CMD_TESTPOINTS", "&Points", "Pick points for a polyline", "Test Points", 20, 0, 1, 1,
         kTestPointsHelpId, TOOL_EXTRA_LOCAL_TREE, 1, 1, 4055, 3},
        {"Lines", "CMD_TESTLINES", "Two &Lines", "Draw two lines", "Two Lines", 0, 7, 0, 0, 0, TOOL_EXTRA_MARKED, 0, 0,
         0, 0},
        {"", "CMD_TESTBARE", "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"Test\nZoom", "CMD_TESTZOOM", "&Zoom", "Zoom about a point", "Test Zoom", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"Test\nLine", "CMD_TESTLINE", "&Line", "Draw a line by its length and angle", "Test Line", 0, 0, 0, 0, 0, 0,
         0, 0, 0, 0},
        {"Test\nTripod", "CMD_TESTTRIPOD", "T&ripod", "Pick points in space", "Test Tripod", 0, 0, 0, 0, 0, 0, 0, 0,
         0, 0},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ToolRecord& r = records[i];
        const Row& row = rows[i];
        EXPECT_EQ(r.reserved0, 0u);
        EXPECT_STREQ(r.name, row.name);
        EXPECT_STREQ(r.commandName, row.command);
        EXPECT_STREQ(r.menuText, row.menu);
        EXPECT_STREQ(r.prompt, row.prompt);
        EXPECT_STREQ(r.toolTip, row.tip);
        EXPECT_EQ(r.option, row.option);
        // Or-ing the reserved words gives 0 only if all four are 0, so one check covers them.
        EXPECT_EQ(r.reserved28[0] | r.reserved28[1] | r.reserved28[2] | r.reserved28[3], 0u);
        EXPECT_EQ(r.valueA, row.valueA);
        EXPECT_EQ(r.reserved48, 0u);
        EXPECT_EQ(r.reserved52, 0);
        EXPECT_EQ(r.flagB, row.flagB);
        EXPECT_EQ(r.reserved60, 0u);
        EXPECT_EQ(r.reserved64, -1);
        EXPECT_EQ(r.reserved68, 0);
        EXPECT_EQ(r.flagC, row.flagC);
        EXPECT_EQ(r.reserved76, 0u);
        EXPECT_EQ(r.flagD, 1);
        EXPECT_EQ(r.helpId, row.helpId);
        EXPECT_EQ(r.reserved92[0] | r.reserved92[1], 0u);
        EXPECT_EQ(r.object, nullptr);
        // Fatal, because the lines below read through this pointer; the bare tool has extra
        // information as well.
        ASSERT_NE(r.extra, nullptr);
        EXPECT_EQ(r.extra->reserved, 0u);
        EXPECT_EQ(r.extra->flags, row.extraFlags);
        const LocalTreeInfo& t = r.extra->localTree;
        EXPECT_EQ(t.kind, row.treeKind);
        EXPECT_EQ(t.count, row.treeCount);
        EXPECT_EQ(t.treeNumber, row.treeNumber);
        EXPECT_EQ(t.value, row.treeValue);
        // The two lists start differently: the property ids hold a single 0, while the node types
        // are empty.
        EXPECT_EQ(t.propertyIds.GetCount(), 1);
        EXPECT_EQ(t.propertyIds.GetHead(), 0u);
        EXPECT_EQ(t.nodeTypes.GetCount(), 0);
        EXPECT_EQ(t.word1 | t.word2, 0u);
    }
    delete[] records; // the host frees the array, its texts and its extra information
    // A new local tree before the extra information clears it.
    LocalTreeInfo fresh;
    EXPECT_EQ(fresh.treeNumber, 215);
    EXPECT_EQ(fresh.value, 3);
}

TEST_F(LoadedTools, ImagesFactoryAndLocalMenuImages) {
    Load();
    auto image = Bind<ETGetImageIDProc>("ETGetImageID");
    ASSERT_NE(image, nullptr);
    const int expected[] = {46, 47, 48, 0, 0}; // no bitmap 49; kind 4 is none
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(image(kind), expected[kind]) << kind;
    EXPECT_EQ(image(-1), 0);

    auto make = Bind<EDDCDraggerProc>("EDDCDragger");
    auto destroy = Bind<EDDDDraggerProc>("EDDDDragger");
    auto count = Bind<EDDGetDraggersCountProc>("EDDGetDraggersCount");
    ASSERT_TRUE(make && destroy && count);
    EXPECT_EQ(count(), 6);
    // Six draggers counted from 1000 take the ids 1000 to 1005, so 999 and 1006 lie just outside
    // on either side, and 1003 is inside.
    EXPECT_EQ(make(1000, 999, nullptr), nullptr);
    EXPECT_EQ(make(1000, 1006, nullptr), nullptr);
    EDBaseDragger* d = make(1000, 1003, nullptr);
    ASSERT_NE(d, nullptr);
    auto command = Bind<EDDGetCommandIDProc>("EDDGetCommandID");
    EXPECT_EQ(command(d), 1003);

    auto images = Bind<EDDLoadLMImagesProc>("EDDLoadLMImages");
    // A null list asks the call to create one. The index comes back one below the number asked
    // for: 2 gives 1 here, and 1 gives 0 further down. The 99 shows that it was really written.
    HIMAGELIST list = nullptr;
    int index = 99;
    EXPECT_EQ(images(d, &list, &index, 2), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 15);
    HIMAGELIST kept = list;
    EXPECT_EQ(images(nullptr, &list, &index, 1), 1); // a list given is used as it is
    EXPECT_EQ(list, kept);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(images(d, nullptr, &index, 1), 0);
    // The list belongs to the caller. It is destroyed once, since the second call handed back the
    // same handle.
    ImageList_Destroy(list);
    // The dragger goes back through the module's own export while the module is still loaded;
    // teardown frees the module afterwards.
    destroy(d, 0);
}

// With a language module the texts, the images and the local-menu bitmap come from it (it has no
// bitmaps).
TEST_F(LoadedTools, RecordsFromTheLanguageModule) {
    // Set before the tool module loads, so the language module is in place at whatever point the
    // texts are looked up.
    HostSetLanguageModule("TestTools", TESTTOOLS_LANG);
    Load();
    auto reg = Bind<ETRegisterToolsProc>("ETRegisterTools");
    ToolRecord* records = nullptr;
    ASSERT_EQ(reg(&records, nullptr), 6);
    EXPECT_STREQ(records[0].name, "Probe\nPunkte");
    EXPECT_STREQ(records[0].menuText, "&Punkte");
    EXPECT_STREQ(records[0].prompt, "Punkte einer Polylinie waehlen");
    // The command name stays the same as without a language module; the texts shown to the user
    // change.
    EXPECT_STREQ(records[0].commandName, "CMD_TESTPOINTS");
    EXPECT_STREQ(records[3].name, ""); // a string the language module lacks is missing
    delete[] records;
    // The same kind gives 46 from the module's own resources, so there is no falling back to them
    // here.
    EXPECT_EQ(Bind<ETGetImageIDProc>("ETGetImageID")(0), 0);
    HIMAGELIST list = nullptr;
    int index = 5;
    EXPECT_EQ(Bind<EDDLoadLMImagesProc>("EDDLoadLMImages")(nullptr, &list, &index, 1), 0);
    // A failed load overwrites the index with -1 instead of leaving the 5.
    EXPECT_EQ(index, -1);
    char text[64];
    EXPECT_EQ(Bind<EDDLoadLMStringProc>("EDDLoadLMString")(nullptr, text, 1, sizeof text), 1);
    EXPECT_STREQ(text, "Alle loeschen");
}

} // namespace
