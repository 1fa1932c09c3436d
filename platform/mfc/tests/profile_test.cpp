// The application's profile: "<application name>.ini" in the home folder, read back as written; an
// application without a name answers the defaults.
#include <afxwin.h>

#include <gtest/gtest.h>
#include <gxwin.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Saves and reads application settings through CWinApp and checks the .ini file they end up in.
// The fixture names a home folder that does not exist yet and wipes its parent before and after a
// test, so the tests can tell whether a write created anything. A named application reads its
// values back from its file, while one without a name falls back to the defaults and refuses to
// write.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A home that does not exist yet: the first setting saved makes it.
        home_ = std::filesystem::temp_directory_path() / ("gxmfc-profile-" + std::to_string(::getpid())) / "home";
        std::filesystem::remove_all(home_.parent_path());
        gx::SetUserProfileFolder(home_.string());
    }
    void TearDown() override {
        gx::SetUserProfileFolder("");
        std::filesystem::remove_all(home_.parent_path());
    }
    std::filesystem::path home_;
};

TEST_F(ProfileTest, ValuesLiveInTheApplicationsFileInTheHome) {
    CWinApp app("Dims App");
    EXPECT_EQ(app.GetProfileInt("FlyBars", "m_nDynDimCount", 2), 2u);
    EXPECT_EQ(app.GetProfileString("FlyBars", "Name", "none"), CString("none"));
    ASSERT_TRUE(app.WriteProfileInt("FlyBars", "m_nDynDimCount", -1));
    // The section is spelled differently on purpose: names are matched without regard to case, so
    // the value can be read back as "FLYBARS".
    ASSERT_TRUE(app.WriteProfileInt("flybars", "m_bShowDynDim", 0));
    // GetProfileInt returns an unsigned value, so the saved -1 has to be cast back to int.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("FlyBars", "m_nDynDimCount", 2)), -1);
    // The saved 0 must win over the default of 1.
    EXPECT_EQ(app.GetProfileInt("FLYBARS", "M_BSHOWDYNDIM", 1), 0u);
    EXPECT_EQ(app.GetProfileString("FlyBars", "m_nDynDimCount"), CString("-1"));
    std::ifstream in(home_ / "Dims App.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[FlyBars]"), std::string::npos);
    EXPECT_NE(text.str().find("m_nDynDimCount=-1"), std::string::npos);

    // A long value comes back whole.
    const std::string longValue(1000, 'x');
    // Written straight to the file, so only the reading side is tested; a fixed buffer shorter
    // than 1000 characters would cut the value.
    ASSERT_TRUE(WritePrivateProfileStringA("FlyBars", "Long", longValue.c_str(), (home_ / "Dims App.ini").c_str()));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(app.GetProfileString("FlyBars", "Long"))), longValue);
}

TEST_F(ProfileTest, AnApplicationWithoutANameAnswersTheDefaultsAndWritesNothing) {
    CWinApp app;
    EXPECT_EQ(app.GetProfileInt("FlyBars", "m_bShowDynDim", 1), 1u);
    EXPECT_EQ(app.GetProfileString("FlyBars", "m_bShowDynDim", "d"), CString("d"));
    EXPECT_FALSE(app.WriteProfileInt("FlyBars", "m_bShowDynDim", 0));
    // Even the home folder must not appear, since the refused write may leave nothing on disk.
    EXPECT_FALSE(std::filesystem::exists(home_));
}

} // namespace
