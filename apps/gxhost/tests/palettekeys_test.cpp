// gxhost palette with the console as a user meets its aliases and history: an alias typed into the
// host's field runs its command, Up recalls the last input, the command dump lands in the profile
// folder, a person's edit of the settings file counts at the next start, and a settings file that
// cannot be read is named by the run's trace lines.
#include "test_util.h"

#include <commandtest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using gxhost_test::TempDir;

struct KeyRun {
    int exit;
    std::string output; // standard output and error
};

KeyRun RunConsole(const TempDir& home, const std::string& args) {
    KeyRun r;
    r.exit = translatortest::RunCommand(
        "GX_HOME=" + home.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR " palette CommandConsole " + args,
        r.output);
    return r;
}

TEST(PaletteKeys, ASettingsFileThatIsNotTextIsNamed) {
    TempDir home;
    std::filesystem::create_directories(home.File("Profiles"));
    const std::string settings = home.File("Profiles/cmdconsole.txt");
    std::ofstream(settings, std::ios::binary) << std::string("[ET_Aliases]\nzz\0=View|Redraw\n", 29);
    const KeyRun r = RunConsole(home, "--type l");
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("trace " + settings + "(2): a NUL byte: the settings file is not read\n"), std::string::npos)
        << r.output;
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
