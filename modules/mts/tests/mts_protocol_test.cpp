// The translator as the host meets it: the module's entries and texts, the setup boxes, and the
// command-line host converting through it.
#include "mtsfixture.h"

#include <fstream>

namespace mtstest {
namespace {

using namespace translatortest;

TEST_F(MtsTest, ModuleEntriesAndTexts) {
    const auto t = LoadModule("MtsTranslator.so");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Descriptor().text, "ZEMOGX.MTS.4,MetaStream,0,100,MTS,MTX");
    EXPECT_TRUE(t->CanImport());
    EXPECT_TRUE(t->CanExport());
    ExpectChecks(*t, {{"part.mtx", 0, 0}, {"PART.MTX", 0, 0}, {"part.mts", 0, -1}, {"part.mtx", 1, -1},
                      {"mtx", 0, -1}});
    ExpectTexts(*t, {{-32755, "Unknown Error"},
                     {-32766, "Write Error"},
                     {-32765, "File not open"},
                     {-32762, "Illegal Format"}});
}

TEST_F(MtsTest, SetupIsAlwaysABoxAndAnswersZero) {
    gx::SetDialogResponder([](HWND, const std::string&) { ADD_FAILURE() << "no dialog expected"; });
    std::vector<std::string> seen;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string& caption, UINT type) {
        seen.push_back(caption + ": " + text);
        EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        return IDOK;
    });
    EXPECT_EQ(MTSSETUP(app_, 1), 0);
    EXPECT_EQ(MTSSETUP(app_, 0), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "MTX File Import: Loading is fully automatic so there is nothing to setup.",
                        "MTX File Export: Writing is fully automatic so there is nothing to setup."}));
}

TEST_F(MtsTest, TheCommandLineHostConvertsThroughIt) {
    if (!std::filesystem::exists(std::string(GX_BIN_DIR) + "/gxhost")) GTEST_SKIP() << "gxhost is not built";
    std::string out;
    ASSERT_EQ(RunHost("formats", out), 0) << out;
    EXPECT_NE(out.find("MTX  MetaStream"), std::string::npos) << out;
    const std::string stl = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
    ASSERT_EQ(RunHost("convert " + stl + " " + File("part.mtx"), out), 0) << out;
    ASSERT_EQ(RunHost("convert " + File("part.mtx") + " " + File("part.stl"), out), 0) << out;
    ASSERT_EQ(RunHost("info " + File("part.mtx"), out), 0) << out;
    EXPECT_NE(out.find("ZEMOGX.MTS.4"), std::string::npos) << out;
    std::ofstream(File("bad.mtx")) << "no";
    EXPECT_EQ(RunHost("info " + File("bad.mtx"), out), 1);
    EXPECT_NE(out.find(File("bad.mtx") + ": not an MTS file: it does not begin with the MTS mark (-32762)"),
              std::string::npos)
        << out;
}

} // namespace
} // namespace mtstest
