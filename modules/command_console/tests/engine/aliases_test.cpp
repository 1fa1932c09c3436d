// Command aliases: the default table in the engine's resources, the settings file in the profile
// folder, and the alias operations over the host's commands.
#include "aliascheck.h"
#include "kvlapi_appmain.h"
#include "kvlapi_settings.h"

#include <commandtest.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostfixture.h>
#include <shellapi.h>
#include <tracelib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TestCommand {
    const char* path;
    // Left empty, it means the host lists no alias: such a command gets no made name when its
    // defaults are missing or taken.
    const char* hostAliases = "";
};

// The copy is sorted by key, so the caller can compare it line by line with other sorted output,
// whatever order the hash map walks in.
std::map<std::string, std::string> MapOf(CMapStringToString& map) {
    std::map<std::string, std::string> out;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        out[std::string(key)] = std::string(value);
    }
    return out;
}

// Lookup leaves the string as it was for an absent key, so "" means either no entry or an empty
// list. A test that must tell the two apart uses PLookup. The key is matched with case.
std::string ListOf(const char* command) {
    CString list;
    commandAliasLists().Lookup(command, list);
    return std::string(list);
}

// The marker keeps an unknown alias apart from one whose command text is empty.
std::string CommandOf(const char* alias) {
    CString command;
    return commandFindAlias(alias, &command) ? std::string(command) : "<none>";
}

// The fixture for tests that need a host application and a settings file. The alias maps outlive a
// single test, so they are emptied on both sides of each one; the usual order in a test is
// SetCommands, WriteSettings, then commandLoadAliases.
class Aliases : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // An application with its COM object, which answers IHostApplication and IHostCommands.
        app_ = AppNewEx(nullptr, 0, "", 0, "Korvan SDK", 0, nullptr, &object_);
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_NE(app_, nullptr);
        commandClearAliases();
        HostTraceClear();
        // The path is only composed here; the file comes into being when a test or the engine
        // writes it.
        settings_ = (home_ / "Profiles" / "cmdconsole.txt").string();
    }
    void TearDown() override {
        commandClearAliases();
        // One test points the resource lookup at another module; null puts the default back for
        // the next test.
        appSetResourceModule(nullptr);
        // Null when the application was not made. The reference is given back before the base
        // class takes the host down.
        if (object_) object_->Release();
        HostTest::TearDown();
    }

    // The host's commands, in this order, each a plain command with its own alias list. Their command
    // objects are named "CMD_0", "CMD_1" ... and come first in the merge.
    void SetCommands(const std::vector<TestCommand>& commands) {
        HostToolFamily family;
        family.baseId = 33100;
        for (const TestCommand& c : commands) {
            HostTool t;
            // The number is the family's size before this tool is pushed, so the first command is
            // "CMD_0" and the numbers follow the order of the argument.
            t.commandName = "CMD_" + std::to_string(family.tools.size());
            t.menuText = t.menuPath = c.path;
            t.aliases = c.hostAliases;
            t.plainCommand = 1;
            family.tools.push_back(t);
        }
        HostSetToolFamilies(app_, {family});
    }
    // Replaces the whole file. Binary mode keeps "\r\n", "\n" and NUL bytes exactly as the test
    // spells them, and the temporary stream is closed at the end of the statement, before the
    // engine reads the file.
    void WriteSettings(const std::string& text) {
        fs::create_directories(fs::path(settings_).parent_path());
        std::ofstream(settings_, std::ios::binary) << text;
    }
    // The raw bytes, line ends untouched; an empty string when the file cannot be opened.
    std::string Settings() const {
        std::ifstream in(settings_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A fresh start of the module: the maps empty, loaded again from the file and the defaults.
    void Restart() {
        // Loading does nothing while the maps hold aliases, so without this the file would not be
        // read again.
        commandClearAliases();
        commandLoadAliases();
        EXPECT_EQ(AliasInvariantBreak(), "");
    }
    // Gives each trace as "source(line): text". For a settings problem the source is the file's
    // path and the number is the line in that file.
    std::vector<std::string> TraceTexts() const {
        std::vector<std::string> texts;
        for (const HostTraceLine& line : HostTraceLines())
            texts.push_back(line.source + "(" + std::to_string(line.line) + "): " + line.text);
        return texts;
    }

    std::string settings_;
    IUnknown* object_ = nullptr;
};

// ---- the default table ----------------------------------------------------------------------------

struct TableRow {
    std::string path, aliases;
};

// A second, separate walk over the table, so its content is checked without the engine's own
// lookup. The resource is a run of NUL-terminated pairs, path then alias list, closed by an empty
// path. A null module means the running executable.
std::vector<TableRow> TableRows(HMODULE module = nullptr) {
    std::vector<TableRow> rows;
    HRSRC found = FindResourceA(module, "IDR_KVLCMD_ALIAS", RT_RCDATA);
    if (!found) return rows;
    const char* p = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const char* end = p + SizeofResource(module, found);
    while (p < end && *p) {
        TableRow row;
        row.path = p;
        // One more than the length, to step over the NUL: the path "A|B" moves the pointer by 4
        // bytes.
        p += row.path.size() + 1;
        row.aliases = p;
        p += row.aliases.size() + 1;
        rows.push_back(row);
    }
    return rows;
}

TEST_F(Aliases, TheDefaultTableHoldsItsRowsAndSharedAliases) {
    const std::vector<TableRow> rows = TableRows();
    EXPECT_EQ(rows.size(), 454u);
    std::map<std::string, int> uses;
    std::set<std::string> paths;
    size_t aliases = 0;
    for (const TableRow& row : rows) {
        // The insert reports false for a path already seen, so a repeated row fails with its path
        // in the message.
        EXPECT_TRUE(paths.insert(row.path).second) << row.path;
        std::stringstream list(row.aliases);
        // An empty piece between two commas comes through as an empty alias and fails the check
        // below; a single trailing comma would not show up here.
        for (std::string alias; std::getline(list, alias, ',');) {
            ++aliases;
            ++uses[alias];
            // Lower case only, because aliases are folded to lower case when they are read or
            // made. A comma cannot occur, as it separates the list.
            EXPECT_TRUE(!alias.empty() && alias.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos)
                << alias;
        }
    }
    // Counts uses, not distinct names: with the 19 shared aliases below used twice each, the table
    // holds 735 different ones.
    EXPECT_EQ(aliases, 754u);
    std::set<std::string> shared;
    for (const auto& [alias, count] : uses) {
        // The set below records only names used exactly twice, so a third use has to be caught
        // here.
        EXPECT_LE(count, 2) << alias;
        if (count == 2) shared.insert(alias);
    }
    const std::set<std::string> expected = {"2dadd", "2dbooleanadd", "2dbooleanintersect", "2dint", "2dsub", "b",
                                            "block", "createblock", "el", "ellipse", "grid", "op", "options",
                                            "printstyle", "programsetup", "pstyle", "spaceunits", "un", "units"};
    // An alias shared by two rows goes to whichever command the merge meets first, so a new
    // overlap in the table changes what users get and must be entered here on purpose.
    EXPECT_EQ(shared, expected);
}

TEST_F(Aliases, TellingRowsAreFoundInAnyCase) {
    const struct {
        const char* path;
        const char* aliases;
    } rows[] = {
        {"draw|line", "line,l"},
        {"DRAW|CIRCLE|ELLIPSE", "ellipse,ellip,el"},
        {"Draw|Arc|3Points", "arc3pt,arc,a"},
        {"format|makeblock", "createblock,b,block"},
        {"Edit|Edit Tool", "edittool,change,ch,pe,splineedit,spe"},
        {"Edit|SelectBy|_EditAddToSelectionByOrder",
         "select_the_next_object_in_draw_order_and_add_to_current_selection"},
        {"Tools|Palettes|SelectionInfo", "selectinfo,selectioninfo,selinf,properties,mo,pr,props,list"},
        {"tools|zozozi", "kvlspy"},
        {"View|Zoom|Extents", "zoom_extents"},
        {"Modify|Move", "_move"},
    };
    for (const auto& row : rows) {
        CString list;
        EXPECT_TRUE(commandFindDefaultAliases(row.path, &list)) << row.path;
        EXPECT_EQ(std::string(list), row.aliases) << row.path;
    }
    // Starts with text to show that a failed lookup empties the result instead of leaving the
    // caller's old value.
    CString list = "stale";
    EXPECT_FALSE(commandFindDefaultAliases("Tools|Sample", &list));
    EXPECT_EQ(std::string(list), "");
}

TEST_F(Aliases, AModuleWithoutTheTableGivesOnlyHostOrMadeAliases) {
    // The address of a system function leads to a system module, which has no alias table, so the
    // defaults are out of play.
    appSetResourceModule(gx::ModuleFromAddress(reinterpret_cast<const void*>(&SetLastError)));
    CString list;
    EXPECT_FALSE(commandFindDefaultAliases("Draw|Line", &list));
    SetCommands({{"Tools|Sample", "smp,sample"}, {"Draw|Line", "smp"}, {"View|Redraw", "R"}, {"Edit|Undo"}});
    commandLoadAliases();
    // The command objects first: the first usable alias of their own lists, else a made name.
    EXPECT_EQ(ListOf("CMD_0"), "smp");
    // "smp" already went to CMD_0, so the name is made from the command's own name, in lower case.
    EXPECT_EQ(ListOf("CMD_1"), "cmd_1");
    EXPECT_EQ(ListOf("CMD_2"), "r");
    EXPECT_EQ(ListOf("CMD_3"), "");
    // Then the menu paths, whose own aliases are taken now: names made from the path.
    EXPECT_EQ(ListOf("Tools|Sample"), "sample");
    // Its only host alias is taken too. The made name is the path without its first part:
    // "Draw|Line" gives "line".
    EXPECT_EQ(ListOf("Draw|Line"), "line");
    EXPECT_EQ(ListOf("View|Redraw"), "redraw");
    EXPECT_EQ(ListOf("Edit|Undo"), ""); // no list of its own: no alias
    EXPECT_EQ(AliasInvariantBreak(), "");
}

// A table whose last row or end mark is missing ends where its bytes end.
TEST(AliasTable, AWalkStopsAtTheResourcesEnd) {
    const struct {
        const char* name;
        // Built with an explicit byte count, since a string made from the literal alone would stop
        // at the first NUL. The whole table is 4+4+2+2+1 = 13 bytes; the cut ones drop bytes from
        // its end.
        std::string bytes;
        const char* path;
        bool found;
        const char* aliases;
    } cases[] = {
        {"whole", std::string("A|B\0a,b\0C\0c\0\0", 13), "c", true, "c"},
        {"no end mark", std::string("A|B\0a,b\0C\0c\0", 12), "missing", false, ""},
        {"row cut in its alias list", std::string("A|B\0a,b\0C\0c", 11), "c", false, ""},
        {"row cut in its path", std::string("A|B\0a,b\0Cx", 10), "cx", false, ""},
        {"bytes after the end mark", std::string("A\0a\0\0B\0b\0", 9), "b", false, ""},
        {"empty", std::string(), "a", false, ""},
    };
    for (const auto& c : cases) {
        // A copy of exactly the table's size: a read past it is caught by the address sanitizer.
        std::vector<char> table(c.bytes.begin(), c.bytes.end());
        CString list;
        // For the empty case the size is 0 and data() may be null, so the walk has to test the
        // size before it reads a byte.
        EXPECT_EQ(bool(commandFindAliasRow(table.data(), table.size(), c.path, &list)), c.found) << c.name;
        EXPECT_EQ(std::string(list), c.aliases) << c.name;
    }
}

// ---- the settings file ----------------------------------------------------------------------------

TEST_F(Aliases, TheSectionEndsAtTheFirstLineWithoutEquals) {
    // The wanted section's name differs in case from the one asked for and follows another
    // section. Its blank line is the first without an equals sign, so "after" must not be read.
    WriteSettings("; people edit this file\n"
                  "[Other]\nx=Edit|Undo\n"
                  "[et_aliases]\r\n"
                  "ZZ=View|Redraw\r\n"
                  "=Edit|Undo\r\n"
                  "q=Edit|Redo=again\r\n"
                  "\r\n"
                  "after=Edit|Undo\r\n");
    CStringArray keys, values;
    appReadSettingsSection("ET_Aliases", &keys, &values);
    // The line with an empty key gives no pair but does not end the section either, since it has
    // an equals sign; "q" after it is still read. Keys are folded to lower case, and the value is
    // everything after the first equals sign.
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_EQ(std::string(keys[0]), "zz");
    EXPECT_EQ(std::string(values[0]), "View|Redraw");
    EXPECT_EQ(std::string(keys[1]), "q");
    EXPECT_EQ(std::string(values[1]), "Edit|Redo=again");

    CStringArray none;
    appReadSettingsSection("Missing", &none, &none);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(Aliases, TheSettingsPathHasAnyLength) {
    // Far longer than MAX_PATH, so a fixed buffer of that size would cut the result.
    const std::string deep = home_.string() + "/" + std::string(3000, 'd');
    HostSetHomeDir(deep);
    CString path;
    const int length = appGetSettingsPath(&path, nullptr);
    const std::string expected = deep + "/Profiles/cmdconsole.txt";
    EXPECT_EQ(length, int(expected.size()));
    EXPECT_EQ(std::string(path), expected);
    // "/Profiles/" is 10 characters and "kvlmenucmdinfo.txt" is 18, hence 28 past the home folder.
    // The first call passed null and got the default file name.
    EXPECT_EQ(appGetSettingsPath(&path, "kvlmenucmdinfo.txt"), int(deep.size() + 28));
    // Puts the fixture's own home folder back before the teardown.
    HostSetHomeDir(home_.string());
}

TEST_F(Aliases, LinesAppendAndTheFileOpensWithTheShell) {
    EXPECT_EQ(appAppendSettingsLine("Draw|Line", "l#???#Draws_a_line", "kvlmenucmdinfo.txt"), 1);
    EXPECT_EQ(appAppendSettingsLine("View|Redraw", "r", "kvlmenucmdinfo.txt"), 1);
    std::ifstream in(home_ / "Profiles" / "kvlmenucmdinfo.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "Draw|Line=l#???#Draws_a_line\r\nView|Redraw=r\r\n");
    // Folders named inside the file name are not created; the append reports 0.
    EXPECT_EQ(appAppendSettingsLine("k", "v", "no/such/folder.txt"), 0);

    gx::ClearShellExecuteLog();
    EXPECT_TRUE(appOpenSettingsFile());
    gx::SetShellExecuteFailure(SE_ERR_NOASSOC);
    EXPECT_FALSE(appOpenSettingsFile());
    // The failure setting lives outside the fixture, so it is cleared before the assertions that
    // could leave the test early.
    gx::SetShellExecuteFailure(0);
    const std::vector<gx::ShellExecuteRecord> log = gx::ShellExecuteLog();
    // The failed attempt is logged as well, so both calls appear.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].operation, "open");
    EXPECT_EQ(log[0].file, settings_);
    EXPECT_EQ(log[0].directory, "");
    EXPECT_EQ(log[0].showCommand, SW_SHOWNORMAL);
}

// ---- loading ----------------------------------------------------------------------------------------

TEST_F(Aliases, LoadingReadsTheFileAndMergesTheDefaults) {
    SetCommands({{"Draw|Line"}, {"View|Redraw"}, {"Tools|Sample", "smp,sample"}, {"Edit|Undo"}});
    WriteSettings("[ET_Aliases]\nzz=View|Redraw\nL=Draw|Line\n\nignored=Edit|Undo\n");
    commandLoadAliases();
    EXPECT_EQ(AliasInvariantBreak(), "");
    // The file's alias comes first, then the defaults in the table's order.
    EXPECT_EQ(ListOf("View|Redraw"), "zz,redraw,r");
    // "L" is folded to "l" and leads because the file was read first; the default "l" is not added
    // a second time.
    EXPECT_EQ(ListOf("Draw|Line"), "l,line");
    EXPECT_EQ(ListOf("CMD_2"), "smp");          // host-listed: one alias, its command object first
    EXPECT_EQ(ListOf("Tools|Sample"), "sample");
    EXPECT_EQ(ListOf("Edit|Undo"), "undo,u");
    // The blank line before it ended the section.
    EXPECT_EQ(CommandOf("ignored"), "<none>");

    // Loading again does nothing while the maps hold aliases.
    WriteSettings("[ET_Aliases]\nnew=Edit|Undo\n");
    commandLoadAliases();
    EXPECT_EQ(CommandOf("new"), "<none>");
}

TEST_F(Aliases, AnAliasListedTwiceKeepsItsFirstCommand) {
    SetCommands({{"Draw|Line"}, {"Edit|Undo"}});
    WriteSettings("[ET_Aliases]\nq=Draw|Line\nQ=Edit|Undo\na,b=Edit|Undo\nempty=\n");
    commandLoadAliases();
    EXPECT_EQ(AliasInvariantBreak(), "");
    EXPECT_EQ(CommandOf("q"), "Draw|Line");
    // "q" stayed with Draw|Line, so only the defaults remain here.
    EXPECT_EQ(ListOf("Edit|Undo"), "undo,u");
    const std::vector<std::string> traces = TraceTexts();
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(traces[0], settings_ + "(3): \"q=Edit|Undo\": the alias is listed again: the first pair wins, this one is skipped");
    EXPECT_NE(traces[1].find("(4): \"a,b=Edit|Undo\""), std::string::npos);
    EXPECT_NE(traces[2].find("(5): \"empty=\""), std::string::npos);
}

TEST_F(Aliases, AFileThatIsNotTextIsNamedAndTheDefaultsStillCome) {
    SetCommands({{"Draw|Line"}});
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a NUL byte", std::string("[ET_Aliases]\nzz=Draw|Line\nx\0y=Draw|Line\n", 40), "(3): a NUL byte"},
        {"a long line", "[ET_Aliases]\nzz=Draw|Line\n" + std::string(70000, 'k') + "=Draw|Line\n", "(3): a line is longer"},
        {"a folder", "", "(0): the settings file cannot be opened"},
    };
    for (const auto& c : cases) {
        commandClearAliases();
        HostTraceClear();
        // The path may hold the file of the case before, and a folder cannot be created over a
        // file.
        fs::remove_all(settings_);
        // An empty text marks the folder case: a folder sits where the file should be, so opening
        // it fails.
        if (c.text.empty())
            fs::create_directories(settings_);
        else
            WriteSettings(c.text);
        commandLoadAliases();
        // This pair stands on a good line before the bad one, yet it is not taken: a file with
        // such a line is refused as a whole.
        EXPECT_EQ(CommandOf("zz"), "<none>") << c.name;
        EXPECT_EQ(ListOf("Draw|Line"), "line,l") << c.name;
        // The merge adds its keys; the lines it does not change stay as they were.
        if (!c.text.empty()) {
            // The header and the "zz" line are 13 bytes each, so offset 26 is the start of the bad
            // line; its bytes must survive the merge's writing.
            EXPECT_NE(Settings().find(c.text.substr(26, 20)), std::string::npos) << c.name;
        }
        const std::vector<std::string> traces = TraceTexts();
        ASSERT_EQ(traces.size(), 1u) << c.name;
        // rfind with position 0 finds a match only at the very start, so this is a prefix test.
        EXPECT_EQ(traces[0].rfind(settings_ + c.reason, 0), 0u) << traces[0];
    }
}

// ---- merging ----------------------------------------------------------------------------------------

TEST_F(Aliases, TheCommandListedFirstKeepsASharedAlias) {
    // The first two commands share all three block aliases; the last two share "ellipse" and "el".
    // The order given here therefore decides the results.
    SetCommands({{"Draw|Block|Make"}, {"Format|MakeBlock", "mb"}, {"Draw|Circle|RotatedEllipse"}, {"Draw|Circle|Ellipse"}});
    commandLoadAliases();
    EXPECT_EQ(AliasInvariantBreak(), "");
    EXPECT_EQ(ListOf("Draw|Block|Make"), "createblock,block,b");
    EXPECT_EQ(ListOf("Format|MakeBlock"), "makeblock"); // its defaults and its own taken: a made name
    EXPECT_EQ(ListOf("Draw|Circle|RotatedEllipse"), "ellipse,el");
    // Of its defaults "ellipse,ellip,el" the rotated ellipse already holds the first and the last.
    EXPECT_EQ(ListOf("Draw|Circle|Ellipse"), "ellip");
}

TEST_F(Aliases, ATakenDefaultGivesAMadeName) {
    const struct {
        const char* file;
        const char* hostAliases;
        const char* expected;
    } cases[] = {
        {"arc3pt=Other|A\narc=Other|A\na=Other|A\n", "a", "arc_3points"},
        {"arc3pt=Other|A\narc=Other|A\na=Other|A\narc_3points=Other|B\n", "arc,a", "draw_arc_3points"},
        {"arc3pt=Other|A\narc=Other|A\na=Other|A\n", "", ""}, // nothing of its own: no alias
        {"arc3pt=Other|A\narc=Other|A\na=Other|A\n", "Three (Points)", "arc_3points"}, // its object took three_points
    };
    // The file's pairs are loaded before the merge, so "Other|A" owns all three defaults of the
    // arc command. What is left is a made name: first the path without its first part,
    // "arc_3points", then the whole path, "draw_arc_3points".
    for (const auto& c : cases) {
        commandClearAliases();
        SetCommands({{"Draw|Arc|3Points", c.hostAliases}});
        WriteSettings(std::string("[ET_Aliases]\n") + c.file);
        commandLoadAliases();
        EXPECT_EQ(ListOf("Draw|Arc|3Points"), c.expected) << c.file;
        EXPECT_EQ(AliasInvariantBreak(), "");
    }

    // Every name taken: nothing is added, and a trace says so while tracing is on.
    commandClearAliases();
    HostTraceClear();
    SetCommands({{"Draw|Arc|3Points", "a"}});
    // Takes the three defaults, which include the host's "a", and both names that could be made
    // from the path.
    WriteSettings("[ET_Aliases]\narc3pt=O|A\narc=O|A\na=O|A\narc_3points=O|B\ndraw_arc_3points=O|C\n");
    // The flag is global, so its value is kept and restored right after the load; other tests then
    // run with the tracing they expect.
    const int tracing = g_bKVDebugEnable;
    g_bKVDebugEnable = 1;
    commandLoadAliases();
    g_bKVDebugEnable = tracing;
    EXPECT_EQ(ListOf("Draw|Arc|3Points"), "");
    // Stops the test here on an empty trace, as back() on an empty vector is undefined.
    ASSERT_FALSE(HostTraceLines().empty());
    EXPECT_EQ(TraceTexts().back(), "kvlapi_cmd(1527): Unexpected form of Command Name");
}

TEST_F(Aliases, MakingAnAliasName) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"  Draw|Arc|3Points ", "draw_arc_3points"},
        {"A, B", "a__b"},
        {"Zoom (In)&Out", "zoom_inout"},
        {"a/b\\c+d-e:f*g", "a_b_c_d_e_f_g"},
        {"\t", ""},
    };
    // Outer blanks are trimmed, so a lone tab leaves nothing. Inside, blanks, commas and
    // separators each become one underscore, without merging: "A, B" gives "a__b". Parentheses and
    // the ampersand are dropped.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(commandMakeAliasName(c.text)), c.name) << c.text;
}

// ---- editing ----------------------------------------------------------------------------------------

TEST_F(Aliases, SetRemoveAndUnassign) {
    SetCommands({{"Draw|Line"}, {"View|Redraw"}});
    commandLoadAliases();
    const struct {
        const char* op;
        const char* path;
        const char* list;
        const char* lineList;
        const char* redrawList;
        const char* l;
    } steps[] = {
        {"set", "Draw|Line", "", "line,l", "redraw,r", "Draw|Line"},            // no alias: nothing
        {"set", "Draw|Line", "r,dl,,l", "line,l,dl", "redraw,r", "Draw|Line"},  // r is View|Redraw's
        {"set", "draw|line", "l", "line,l,dl", "redraw,r", "draw|line"},        // held for the path without case
        {"remove", nullptr, "l,absent", "line,l,dl", "redraw,r", "<none>"},     // the list keeps l
        {"unassign", "Draw|Line", "l,DL", "line,dl", "redraw,r", "<none>"},     // exact comparison
        {"unassign", "View|Redraw", "redraw,r", "line,dl", "", "<none>"},       // emptied: the key goes
        {"set", "View|Redraw", "l", "line,dl", "l", "View|Redraw"},             // l was free again
    };
    // Each step works on the maps left by the one before, so the rows cannot be reordered. For
    // example, the last step can give "l" to View|Redraw only because the remove step freed it
    // from Draw|Line.
    for (const auto& s : steps) {
        if (std::strcmp(s.op, "set") == 0) commandSetAliases(s.path, s.list);
        // Takes the alias out of the alias map only; the command's list still shows it until it is
        // unassigned.
        if (std::strcmp(s.op, "remove") == 0) commandRemoveAliases(s.list);
        if (std::strcmp(s.op, "unassign") == 0) {
            EXPECT_EQ(commandUnassignAliases(s.path, s.list), 1);
        }
        EXPECT_EQ(ListOf("Draw|Line"), s.lineList) << s.op << " " << s.list;
        EXPECT_EQ(ListOf("View|Redraw"), s.redrawList) << s.op << " " << s.list;
        EXPECT_EQ(CommandOf("l"), s.l) << s.op << " " << s.list;
    }
    // PLookup is needed here because ListOf gives "" both for a missing key and for an empty list.
    EXPECT_EQ(commandAliasLists().PLookup("View|Redraw") != nullptr, true);
    commandUnassignAliases("View|Redraw", "l");
    EXPECT_EQ(commandAliasLists().PLookup("View|Redraw"), nullptr);
    // The command's line has to leave the settings file together with its key in the map.
    EXPECT_EQ(Settings().find("View|Redraw=l"), std::string::npos);
}

TEST_F(Aliases, MergingOneCommandAndTheNextStart) {
    SetCommands({{"Draw|Line"}, {"View|Redraw"}});
    commandLoadAliases();
    // The alias page takes l and line from Draw|Line.
    commandRemoveAliases("l,line");
    // Both calls are needed: the first frees the aliases for other commands, the second clears
    // them from this command's list.
    commandUnassignAliases("Draw|Line", "l,line");
    EXPECT_EQ(ListOf("Draw|Line"), "");
    commandMergeDefaultAliases("draw|line"); // compared with case: no command
    EXPECT_EQ(ListOf("Draw|Line"), "");
    commandMergeDefaultAliases("Draw|Line");
    EXPECT_EQ(ListOf("Draw|Line"), "line,l");

    // A removed default comes back at the next start when no other command took it.
    commandRemoveAliases("l");
    commandUnassignAliases("Draw|Line", "l");
    Restart();
    EXPECT_EQ(ListOf("Draw|Line"), "line,l");
    EXPECT_EQ(CommandOf("l"), "Draw|Line");

    // "zz=View|Redraw" added by a person under [ET_Aliases] runs View|Redraw at the next start.
    std::string text = Settings();
    // The header is 12 characters and its line feed one more, so the new pair becomes the
    // section's first line, ahead of any line that would end the section.
    text.insert(text.find("[ET_Aliases]") + 13, "zz=View|Redraw\n");
    WriteSettings(text);
    Restart();
    EXPECT_EQ(CommandOf("zz"), "View|Redraw");
}

// Python's configparser reads the file the engine keeps: its two sections hold what the maps hold.
TEST_F(Aliases, ConfigparserReadsTheSettingsFile) {
    if (!translatortest::HaveTool("python3")) GTEST_SKIP() << "python3 is missing";
    SetCommands({{"Draw|Line"}, {"View|Redraw"}, {"Tools|Sample", "smp,sample"}, {"Draw|Block|Make"}, {"Format|MakeBlock"}});
    WriteSettings("[ET_Aliases]\nzz=View|Redraw\n");
    commandLoadAliases();
    // This and the next three calls make the engine add, delete and add back entries, so the file
    // compared below has been edited and not just written once.
    commandSetAliases("Tools|Sample", "ts");
    commandRemoveAliases("r");
    commandUnassignAliases("View|Redraw", "r");
    commandMergeDefaultAliases("View|Redraw");

    // The parser's defaults would change the data: it would also split at a colon, lower the case
    // of command paths and give percent signs a meaning. Repeated keys are tolerated.
    const std::string script =
        "import configparser, sys\n"
        "p = configparser.ConfigParser(strict=False, interpolation=None, delimiters=('=',))\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1])\n"
        "for s in ('ET_Aliases', 'ET_Command_Aliases'):\n"
        "    for k, v in sorted(p.items(s)):\n"
        "        print(s + ' ' + k + '=' + v)\n";
    const std::string scriptPath = (home_ / "read.py").string();
    std::ofstream(scriptPath) << script;
    std::string out;
    // The script's exit status must be 0; otherwise its output is shown in the failure message.
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 " + scriptPath + " '" + settings_ + "'", out), 0) << out;

    std::string expected;
    // Built in the script's order, alias section first and keys sorted within each, so the two
    // texts can be compared whole.
    for (const auto& [alias, command] : MapOf(commandAliasMap()))
        expected += "ET_Aliases " + alias + "=" + command + "\n";
    for (const auto& [command, list] : MapOf(commandAliasLists()))
        expected += "ET_Command_Aliases " + command + "=" + list + "\n";
    // Equality works both ways: an entry left over in the file fails just like one that was never
    // written.
    EXPECT_EQ(out, expected);
}

} // namespace
