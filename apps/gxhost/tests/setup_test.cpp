// gxhost setup as a user runs it on the build's translators: the responder's presses, OK or Cancel,
// the snapshot of the dialog, the message boxes and the entry's answer; and its usage errors.
#include "commands.h"
#include "test_util.h"

#include "coredb.h"
#include "hostapp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace setup_test {

using gxhost_test::TempDir;

using gxhost_test::Image;
using gxhost_test::ReadPng;

// Runs gxhost's setup command in the test's own process and checks what a user would get from it.
// Each test passes its arguments to Gxhost, which leaves the printed text in out_ and err_, then
// compares the exit code, the answer line, the settings read back through Key and, where a
// snapshot was asked for, its pixels. The settings live in gxhost.ini under home_, a new folder
// for each test, so no test sees what another stored.
class SetupRuns : public testing::Test {
protected:
    void SetUp() override {
        HostSetHomeDir(home_.Path());
        HostResetApplication();
        HostMeterSetQuiet(true);
    }
    // The home is state of the whole process and home_ is deleted after this runs, so a path left
    // set would name a removed folder.
    void TearDown() override {
        HostResetApplication();
        HostSetHomeDir("");
    }
    int Gxhost(std::vector<std::string> args) {
        args.insert(args.begin(), {"--modules", GX_MODULE_DIR});
        // Emptied before each run, so a test that runs twice compares the second output alone;
        // check the first run's text before calling again.
        out_.str("");
        err_.str("");
        return gxhost::Run(args, GX_MODULE_DIR, out_, err_);
    }
    std::string Key(const char* section, const char* key) const {
        char value[512] = "";
        // The fallback text tells a key that was never written from one stored empty.
        dbGetPrivateProfileString(section, key, "(absent)", value, sizeof value, (home_.Path() + "/gxhost.ini").c_str());
        return value;
    }

    TempDir home_;
    TempDir work_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(SetupRuns, DgnImportSetDefaultsOkWritesTheDefaultsAndTheSnapshotShowsBothGrids) {
    const std::string png = work_.File("dgn.png");
    ASSERT_EQ(Gxhost({"setup", "DGN", "import", "--press", "1098", "--ok", "--snapshot", png}), gxhost::kExitOk)
        << err_.str();
    EXPECT_EQ(out_.str(), "DGNSETUP import answered 1\n");
    EXPECT_EQ(Key("DGN_Import", "Font_127"), "romans.shx");
    EXPECT_EQ(Key("DGN_Import", "DefaultFont"), "Times New Roman");
    EXPECT_EQ(Key("DGN_Import", "ViewNumber"), "0");
    // Three widths of seven characters, each with its space, make the 24 compared; the rest of the
    // list is left open.
    EXPECT_EQ(Key("DGN_Import", "LineWidths").substr(0, 24), "0.00400 0.00800 0.02000 ");

    // 367 x 151 dialog units: the grids sit at x 15-121 and 133-288, y 52-138. Each row of a grid is
    // drawn with a white line across it; the dialog's face around them has none, nor has the space
    // between them.
    Image image;
    ASSERT_TRUE(ReadPng(png, image));
    ASSERT_GT(image.width, 367u);
    const double sx = image.width / 367.0;
    const double sy = image.height / 151.0;
    // Counts pixel rows, not grid lines: a line two pixels thick counts twice. A row counts when
    // nine tenths of it is pure white. In a picture 734 wide sx is 2, so 17 to 119 becomes 34 to
    // 238, and 183 of the 204 pixels must be white.
    auto whiteLines = [&](double left, double right) {
        const auto x0 = static_cast<uint32_t>(left * sx), x1 = static_cast<uint32_t>(right * sx);
        int lines = 0;
        // Rows 60 to 135 lie inside the grids' 52 to 138, which keeps their top and bottom edges
        // out of the count.
        for (auto y = static_cast<uint32_t>(60 * sy); y < static_cast<uint32_t>(135 * sy); ++y)
            lines += image.Count(x0, y, x1, y + 1, 0xFFFFFF) >= static_cast<int>(x1 - x0) * 9 / 10;
        return lines;
    };
    // Each span starts and ends two units inside its grid, clear of the side borders.
    EXPECT_GE(whiteLines(17, 119), 3);
    EXPECT_GE(whiteLines(135, 286), 3);
    EXPECT_EQ(whiteLines(123, 131), 0);
    EXPECT_EQ(whiteLines(290, 296), 0);
    EXPECT_EQ(image.Count(0, 0, 1, image.height, 0xFFFFFF), 0);
}

TEST_F(SetupRuns, StlExportOkWritesItsKeys) {
    ASSERT_EQ(Gxhost({"setup", "stl", "export", "--ok"}), gxhost::kExitOk) << err_.str();
    EXPECT_EQ(out_.str(), "STLSETUP export answered 1\n");
    EXPECT_EQ(Key("Stl_Export", "varBin"), "1");
    EXPECT_EQ(Key("Stl_Export", "varAscii"), "0");
    EXPECT_EQ(Key("Stl_Export", "varCol"), "0");
}

TEST_F(SetupRuns, SkpExportSnapshotPaintsItsTemplate) {
    const std::string png = work_.File("skp.png");
    ASSERT_EQ(Gxhost({"setup", "SKP", "export", "--snapshot", png}), gxhost::kExitOk) << err_.str();
    EXPECT_EQ(out_.str(), "SKPSETUP export answered 0\n");
    // Without --ok the dialog is cancelled: nothing is stored, yet the run succeeds and the
    // snapshot is written.
    EXPECT_EQ(Key("SKP_Export", "SketchUp60"), "(absent)"); // Cancel
    Image image;
    ASSERT_TRUE(ReadPng(png, image));
    // 182 x 95 dialog units in the template's font, with its captions drawn in black.
    EXPECT_GT(image.width, 182u);
    EXPECT_GT(image.height, 95u);
    EXPECT_GT(image.Count(0, 0, image.width, image.height, 0x000000), 100);
}

TEST_F(SetupRuns, MtsImportPrintsTheNothingToSetUpBox) {
    // The run fails only because a snapshot was asked for and there is no dialog to picture; the
    // same command without it succeeds below, though the answer is 0.
    ASSERT_EQ(Gxhost({"setup", "MTS", "import", "--snapshot", work_.File("none.png")}), gxhost::kExitFailed);
    EXPECT_EQ(out_.str(), "message box [MTX File Import]: Loading is fully automatic so there is nothing to setup.\n"
                          "MTSSETUP import answered 0\n");
    EXPECT_NE(err_.str().find("no dialog was shown"), std::string::npos);
    ASSERT_EQ(Gxhost({"setup", "MTS", "import"}), gxhost::kExitOk) << err_.str();
}

TEST_F(SetupRuns, HelpAndUsageErrors) {
    ASSERT_EQ(Gxhost({"--help"}), gxhost::kExitOk);
    EXPECT_NE(out_.str().find("setup STEM import|export [--press ID]... [--ok] [--snapshot FILE.png]"),
              std::string::npos);
    // In order: no direction, an unknown direction, an ID that is no number, a missing ID, a setup
    // option given to info, and an unknown translator.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"setup", "DGN"},
                                               {"setup", "DGN", "both"},
                                               {"setup", "DGN", "import", "--press", "x1"},
                                               {"setup", "DGN", "import", "--press"},
                                               {"info", "--ok", "a.dgn"},
                                               {"setup", "NOPE", "import"}})
        EXPECT_EQ(Gxhost(args), gxhost::kExitUsage) << testing::PrintToString(args);
}

} // namespace setup_test
