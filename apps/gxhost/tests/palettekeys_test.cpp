// gxhost palette with the console as a user meets its aliases and history: an alias typed into the
// host's field runs its command, a key is pressed there, the command dump lands in the profile folder, a person's edit of the settings file counts at the next start, and a settings file that
// cannot be read is named by the run's trace lines.
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using gxhost_test::TempDir;

using KeyRun = gxhost_test::Printed;

KeyRun RunConsole(const TempDir& home, const std::string& args) {
    return gxhost_test::RunGxhost(home.Path(), "palette CommandConsole " + args);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The built-in commands take the first ids: Draw|Line 32773, View|Redraw 32775. Draw|Line is a tool,
// which the console hands to the host's tool runner; a plain command runs through its alias at once.
TEST(PaletteKeys, AnAliasRunsAKeyIsPressedAndTheDumpIsWritten) {
    TempDir home;
    const KeyRun r = RunConsole(home, "--type r --type \"a=2+3\" --key Up --type kvlsavecmdinfo");
    ASSERT_EQ(r.exit, 0) << r.output;
    // The run starts a drawing for what is typed; the console starts its tracker in front of the command.
    EXPECT_NE(r.output.find("> r\nrun 32832 Tools|ZOZOzi\nrun 32775 View|Redraw\nhandled\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("> a=2+3\nhandled\nkey Up: a=2+3\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("> kvlsavecmdinfo\nhandled\n"), std::string::npos) << r.output;
    const std::string dump = ReadText(home.File("Profiles/kvlmenucmdinfo.txt"));
    EXPECT_NE(dump.find("Draw|Line=l#???#Draws_a_line\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("View|Redraw=r#???#Redraws_the_views\r\n"), std::string::npos) << dump;
}

// Up and Down in the host's field walk the inputs typed there, around the ends; commands are not
// recalled; Escape empties the field.
TEST(PaletteKeys, UpAndDownRecallTheInputsTypedInTheField) {
    TempDir home;
    const KeyRun r = RunConsole(home, "--key Up --type \"a=2+3\" --type r --type \"b=1\" --key Up --key Up --key Up "
                                      "--key Down --key Escape");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("window: made\nkey Up: \n"), std::string::npos) << "nothing to recall\n" << r.output;
    EXPECT_NE(r.output.find("key Up: b=1\nkey Up: a=2+3\nkey Up: b=1\nkey Down: a=2+3\nkey Escape: \n"),
              std::string::npos)
        << r.output;
}

TEST(PaletteKeys, AnAliasAddedToTheFileRunsAtTheNextStart) {
    TempDir home;
    ASSERT_EQ(RunConsole(home, "").exit, 0);
    const std::string settings = home.File("Profiles/cmdconsole.txt");
    std::string text = ReadText(settings);
    ASSERT_EQ(text.rfind("[ET_Aliases]\n", 0), 0u) << text;
    text.insert(13, "zz=View|Redraw\n");
    std::ofstream(settings, std::ios::binary) << text;
    const KeyRun r = RunConsole(home, "--type zz");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("> zz\nrun 32832 Tools|ZOZOzi\nrun 32775 View|Redraw\n"), std::string::npos) << r.output;
}

TEST(PaletteKeys, ASettingsFileThatIsNotTextIsNamed) {
    TempDir home;
    std::filesystem::create_directories(home.File("Profiles"));
    const std::string settings = home.File("Profiles/cmdconsole.txt");
    std::ofstream(settings, std::ios::binary) << std::string("[ET_Aliases]\nzz\0=View|Redraw\n", 29);
    const KeyRun r = RunConsole(home, "--type r");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("trace " + settings + "(2): a NUL byte: the settings file is not read\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("run 32775 View|Redraw"), std::string::npos) << r.output; // the defaults came
}

TEST(PaletteKeys, AKeyMustBeNamed) {
    TempDir home;
    for (const char* args : {"--key", "--key NoSuchKey"}) {
        const KeyRun r = RunConsole(home, args);
        EXPECT_EQ(r.exit, 2) << args;
        EXPECT_NE(r.output.find("gxhost: --key needs a KEY"), std::string::npos) << r.output;
    }
}

} // namespace
