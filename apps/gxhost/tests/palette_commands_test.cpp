// The palette's commands through gxhost as a user runs them, each run in a process of its own: a new
// layer named in the name dialog, a layer's template file written, and a new layer made from that
// file with the list of layers shown.
#include "commands.h"
#include "test_util.h"

#include <commandtest.h>
#include <coredb.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace palettecommandstest {

using gxhost_test::TempDir;

struct Result {
    int exit;
    std::string out; // standard output and error
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class PaletteCommandRuns : public testing::Test {
protected:
    void SetUp() override {
        // A plan with the layers Walls and Doors, written by the host itself.
        plan_ = work_.File("plan.gxd");
        AppStruct* app = AppGetCurrentApp();
        DrawingStruct* d = AppDrawingNewEx(app, 1);
        ASSERT_NE(d, nullptr);
        LayerNew(d, "Walls", 1, 0, 0, 3, 1, 0, 0.0, 0, -1);
        LayerNew(d, "Doors", 1, 0, 0, 5, 1, 0, 0.0, 0, -1);
        char error[512] = "";
        const int saved = GraphicFileSaveEx(nullptr, d, app, plan_.c_str(), 0, error, sizeof error, 33, 0, nullptr);
        HostDrawingClose(&d);
        ASSERT_TRUE(saved) << error;
    }
    Result Gxhost(const std::vector<std::string>& args) {
        std::string command = "GX_HOME=" + home_.Path() + " " GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR;
        for (const std::string& a : args)
            command += " '" + a + "'";
        Result r;
        r.exit = translatortest::RunCommand(command, r.out);
        return r;
    }

    TempDir home_;
    TempDir work_;
    std::string plan_;
};

TEST_F(PaletteCommandRuns, TheUsersThreeCommands) {
    const std::string plan2 = work_.File("plan2.gxd");
    const std::string plan3 = work_.File("plan3.gxd");
    const std::string walls = work_.File("walls.lr");

    // A new layer on the layers' node: the name dialog proposes a name from the layer template.
    Result r = Gxhost({"palette", "ModelExplorer", "--open", plan_, "--command", "32839", "--command", "1000",
                       "--save-as", plan2});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "command 1000\ndialog [Layer :] \"_3\": ok\n")) << r.out;
    Result info = Gxhost({"info", plan2});
    ASSERT_EQ(info.exit, 0) << info.out;
    EXPECT_TRUE(Has(info.out, "_3")) << info.out;

    // The template file of the layer Walls.
    r = Gxhost({"palette", "ModelExplorer", "--open", plan2, "--select", "Walls", "--command", "1005", "--file", walls});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "save dialog [Save To File]: " + walls + "\n")) << r.out;
    const std::string text = gxhost_test::ReadFile(walls);
    EXPECT_TRUE(Has(text, "[Layers]")) << text;
    EXPECT_TRUE(Has(text, "Name=Walls")) << text;

    // A new layer from that file: its title is taken, so the template's next name is proposed.
    r = Gxhost({"palette", "ModelExplorer", "--open", plan2, "--command", "32839", "--command", "1004", "--file", walls,
                "--save-as", plan3});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "open dialog [Create New From File]: " + walls + "\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog [Layer :] \"")) << r.out;
    info = Gxhost({"info", plan3});
    ASSERT_EQ(info.exit, 0) << info.out;
    EXPECT_TRUE(Has(info.out, "Walls")) << info.out;

    // Without --file the dialogs are cancelled and nothing is written.
    r = Gxhost({"palette", "ModelExplorer", "--open", plan2, "--select", "Doors", "--command", "1005"});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "save dialog [Save To File]: cancel\n")) << r.out;
}

TEST_F(PaletteCommandRuns, ChoicesThatCannotBeMade) {
    const struct {
        std::vector<std::string> args;
        int exit;
        const char* message;
    } rows[] = {
        {{"--select"}, int(gxhost::kExitUsage), "--select needs a TEXT"},
        {{"--file"}, int(gxhost::kExitUsage), "--file needs a PATH"},
        {{"--open", "", "--select", "Stairs"}, int(gxhost::kExitFailed), "no item of the palette shows 'Stairs'"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args{"palette", "ModelExplorer"};
        for (const std::string& a : row.args)
            args.push_back(a.empty() ? plan_ : a);
        const Result r = Gxhost(args);
        EXPECT_EQ(r.exit, row.exit) << row.message;
        EXPECT_TRUE(Has(r.out, row.message)) << r.out;
    }
}

} // namespace palettecommandstest
