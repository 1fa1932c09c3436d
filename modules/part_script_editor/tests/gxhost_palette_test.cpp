// The editor as the host shows it: gxhost's palette builder docks it beside an opened drawing and
// writes the pane as a picture (kept in the build's test-output/part_script_editor folder), which
// pngcheck reads.
#include <commandtest.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace psm_gxhost_test {

using translatortest::RunCommand;

TEST(GxhostPalette, TheBuilderDocksTheEditorAndWritesItsPicture) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("gx-psm-gxhost-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::filesystem::path out = std::filesystem::path(PSM_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(out);
    const std::filesystem::path png = out / "Parametric Part Script Editor.png";
    std::filesystem::remove(png);
    const std::string gxhost = "cd " + home.string() + " && GX_HOME=" + home.string() + " " GX_BIN_DIR
                               "/gxhost --modules " GX_MODULE_DIR " ";
    std::string output;
    ASSERT_EQ(RunCommand(gxhost + "register PaletteBuilder", output), 0) << output;
    const int exit = RunCommand(gxhost + "palettes --open " GX_SAMPLES_DIR "/stl/sphereWithHole.stl"
                                         " --run \"Parametric Part Script Editor\" --snapshot " + out.string(),
                                output);
    std::filesystem::remove_all(home);
    ASSERT_EQ(exit, 0) << output;
    EXPECT_NE(output.find("PartScriptEditor.so\n"
                          "  name: Parametric Part Script Editor\n"
                          "  command: #CMD_PLTPARTSCRIPTEDITOR\n"
                          "  description: Parametric Part Script Editor Palette...\n"
                          "  help id: 3\n"
                          "  version: 7.1\n"),
              std::string::npos)
        << output;
    // Asked for at 150 x 150, the pane docks at the size its controls need, the status row's "Ln:" and
    // "Col:" clear of its toolbar.
    EXPECT_NE(output.find("docked: \"Parametric Part Script Editor\" 390 x 360, command "), std::string::npos)
        << output;
    ASSERT_TRUE(std::filesystem::exists(png)) << output;
    // A 390 x 360 picture: the width and height of its header.
    std::ifstream in(png, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19], 390);
    EXPECT_EQ((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23], 360);
    if (translatortest::HaveTool("pngcheck")) {
        EXPECT_EQ(RunCommand("pngcheck -q \"" + png.string() + "\"", output), 0) << output;
    }
}

} // namespace psm_gxhost_test
