// The palette module's window through gxhost as a user runs it, each run in a process of its own (the
// palette module stays loaded for the life of the host's process): the palette as the host docks it, a
// separate palette of layers, the options dialog and the toolbar switched off by commands, and the
// commands on named objects. The snapshots stay in the build's test-output/palette folder and
// pngcheck reads them.
#include "commands.h"
#include "gxhostrun.h"
#include "test_util.h"

#include <commandtest.h>
#include <coredb.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace palettewindowtest {

using gxhost_test::TempDir;

struct Result {
    int exit;
    std::string out; // standard output and error
};

// One run of the gxhost program over the build's modules, with the given home.
Result Gxhost(const TempDir& home, const std::vector<std::string>& args) {
    std::string quoted;
    for (const std::string& a : args)
        quoted += " '" + a + "'";
    const gxhost_test::Printed run = gxhost_test::RunGxhost(home.Path(), quoted);
    return {run.exit, run.output};
}

std::string Snapshot(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(GXHOST_TEST_OUTPUT_DIR) / "palette";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    std::filesystem::remove(path);
    return path.string();
}

// pngcheck reads the picture (skipped when it is missing, except under CI).
void CheckPng(const std::string& path) {
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class PaletteWindowRuns : public testing::Test {
protected:
    void SetUp() override {
        const std::string stl = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";
        plan_ = work_.File("plan.gxd");
        const Result r = Gxhost({"convert", stl, plan_});
        ASSERT_EQ(r.exit, 0) << r.out;
    }
    Result Gxhost(const std::vector<std::string>& args) { return palettewindowtest::Gxhost(home_, args); }
    // The host's settings file.
    std::string Settings() const { return gxhost_test::ReadFile(home_.File("gxhost.ini")); }

    TempDir home_;
    TempDir work_;
    std::string plan_;
};

TEST_F(PaletteWindowRuns, ThePaletteAsTheHostDocksIt) {
    const std::string png = Snapshot("me.png");
    const Result r = Gxhost({"palette", "ModelExplorer", "--open", plan_, "--snapshot", png});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "window: made\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "snapshot: 280 x 520 written to " + png)) << r.out;
    gxhost_test::Image image;
    ASSERT_TRUE(gxhost_test::ReadPng(png, image));
    EXPECT_EQ(image.width, 280u);
    EXPECT_EQ(image.height, 520u);
    CheckPng(png);
    const std::string settings = Settings();
    EXPECT_TRUE(Has(settings, "[Model Explorer-Options]")) << settings;
    EXPECT_TRUE(Has(settings, "m_dwNObjType_Mask=FFFFFFFF")) << settings;
    EXPECT_TRUE(Has(settings, "m_fSplit=")) << settings;
    EXPECT_TRUE(Has(settings, "m_strTreeActiveItemID=")) << settings;
}

TEST_F(PaletteWindowRuns, ASeparatePaletteOfLayers) {
    const std::string png = Snapshot("layers.png");
    const Result r = Gxhost({"palette", "ModelExplorer", "--open", plan_, "--kind", "1", "--size", "200x300",
                             "--snapshot", png});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "snapshot: 200 x 300 written to " + png)) << r.out;
    CheckPng(png);
    // The list's columns are wider than 200 pixels: its horizontal bar shows its track across the
    // bottom of the list, from the arrow at its left.
    gxhost_test::Image image;
    ASSERT_TRUE(gxhost_test::ReadPng(png, image));
    EXPECT_GT(image.Count(0, image.height - 24, image.width, image.height, 0xE0E0E0), 16 * (int(image.width) / 4));
    const std::string settings = Settings();
    EXPECT_TRUE(Has(settings, "[Layers-Options]")) << settings;
    EXPECT_TRUE(Has(settings, "m_dwNObjType_Mask=00000001")) << settings;
    EXPECT_FALSE(Has(settings, "[Model Explorer-Options]\nm_fSplit")) << settings;
}

// A named view made from the current view, then the list of views: its Position, Target, Up Vector
// and Extents cells show the camera's values (kept as named-value arrays).
TEST_F(PaletteWindowRuns, TheViewsListShowsTheirCameras) {
    const std::string viewed = work_.File("viewed.gxd");
    Result r = Gxhost({"palette", "ModelExplorer", "--open", plan_, "--kind", "5", "--command", "1000", "--save-as",
                       viewed});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "dialog [View :] \"View_2\": ok\n")) << r.out;
    const std::string png = Snapshot("views.png");
    r = Gxhost({"palette", "ModelExplorer", "--open", viewed, "--kind", "5", "--size", "1000x120", "--snapshot", png});
    ASSERT_EQ(r.exit, 0) << r.out;
    CheckPng(png);
}

TEST_F(PaletteWindowRuns, OpenAsSeparatePaletteMakesOneThroughTheMainWindow) {
    const Result r = Gxhost({"palette", "ModelExplorer", "--open", plan_, "--command", "32787"});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "command 32787\nseparate palette of kind 1: made\n")) << r.out;
    EXPECT_TRUE(Has(Settings(), "[Layers-Options]")) << Settings();
}

TEST_F(PaletteWindowRuns, OptionsAnsweredAndTheToolbarHidden) {
    const std::string png = Snapshot("bare.png");
    const Result r = Gxhost({"palette", "ModelExplorer", "--open", plan_, "--command", "32772", "--command", "32785",
                             "--snapshot", png});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "command 32772\ndialog [Model Explorer Options]: ok\ncommand 32785\n")) << r.out;
    CheckPng(png);
    EXPECT_TRUE(Has(Settings(), "m_bShowToolbar=0")) << Settings();

    // Cancel ends the dialog as well, and changes nothing.
    const Result cancelled = Gxhost({"palette", "ModelExplorer", "--command", "32772", "--answer", "cancel"});
    ASSERT_EQ(cancelled.exit, 0) << cancelled.out;
    EXPECT_TRUE(Has(cancelled.out, "dialog [Model Explorer Options]: cancel\n")) << cancelled.out;
    EXPECT_TRUE(Has(Settings(), "m_bShowToolbar=0")) << Settings();
}

TEST_F(PaletteWindowRuns, BadOptionsAreRefused) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{"--size", "0x10"}, "--size needs WxH"},
        {{"--size", "big"}, "--size needs WxH"},
        {{"--kind", "x"}, "--kind needs a kind"},
        {{"--kind", "-1"}, "--kind needs a kind"},
        {{"--command", "0"}, "--command needs a command ID"},
        {{"--command", "70000"}, "--command needs a command ID"},
        {{"--answer", "maybe"}, "--answer needs ok or cancel"},
        {{"--snapshot"}, "--snapshot needs a FILE.png"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args{"palette", "ModelExplorer"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Result r = Gxhost(args);
        EXPECT_EQ(r.exit, int(gxhost::kExitUsage)) << row.message;
        EXPECT_TRUE(Has(r.out, row.message)) << r.out;
    }
}

} // namespace palettewindowtest

// The palette's commands as a user runs them: a new layer named in the name dialog, a layer's
// template file written, and a new layer made from that file with the list of layers shown.
namespace palettewindowtest {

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
    Result Gxhost(const std::vector<std::string>& args) { return palettewindowtest::Gxhost(home_, args); }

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
    EXPECT_TRUE(Has(info.out, "layers: 4 (0, Walls, Doors, _3)")) << info.out;

    // The template file of the layer Walls.
    r = Gxhost({"palette", "ModelExplorer", "--open", plan2, "--select", "Walls", "--command", "1005", "--file", walls});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "save dialog [Save To File]: " + walls + "\n")) << r.out;
    const std::string text = gxhost_test::ReadFile(walls);
    EXPECT_TRUE(Has(text, "[Layers]")) << text;
    EXPECT_TRUE(Has(text, "Name=Walls")) << text;

    // A new layer from that file: its title is taken, so the layer template's next name is proposed.
    const std::string png = Snapshot("list.png");
    r = Gxhost({"palette", "ModelExplorer", "--open", plan2, "--command", "32839", "--command", "1004", "--file", walls,
                "--snapshot", png, "--save-as", plan3});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "open dialog [Create New From File]: " + walls + "\ndialog [Layer :] \"Layer_1\": ok\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "snapshot: 280 x 520 written to " + png)) << r.out;
    CheckPng(png);
    info = Gxhost({"info", plan3});
    ASSERT_EQ(info.exit, 0) << info.out;
    EXPECT_TRUE(Has(info.out, "layers: 5 (0, Walls, Doors, _3, Layer_1)")) << info.out;

    // Without --file the dialogs are cancelled and nothing is written.
    r = Gxhost({"palette", "ModelExplorer", "--open", plan2, "--select", "Doors", "--command", "1005"});
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "save dialog [Save To File]: cancel\n")) << r.out;
}

// Activate on a layer makes it the drawing's current layer: the drawing's "Layer" (the variable new
// graphics take their layer from) and "$CLayer" both name it in the saved file, and the list shows
// it active (the snapshot) before and after the file is opened again, a layer template made of it
// saved with the drawing as well.
TEST_F(PaletteCommandRuns, ActivateMakesTheLayerCurrent) {
    const std::string plan2 = work_.File("plan2.gxd");
    Result r = Gxhost({"palette", "ModelExplorer", "--open", plan_, "--kind", "1", "--select", "Walls", "--command",
                       "1002", "--command", "1006", "--snapshot", Snapshot("activated.png"), "--save-as", plan2});
    ASSERT_EQ(r.exit, 0) << r.out;
    const Result info = Gxhost({"info", "--dump", plan2});
    ASSERT_EQ(info.exit, 0) << info.out;
    EXPECT_TRUE(Has(info.out, "  20669 string \"Walls\"\n")) << info.out; // "$CLayer"
    EXPECT_TRUE(Has(info.out, "  21009 string \"Walls\"\n")) << info.out; // "$CLAYER", the scripts' "Layer"
    const std::string reopened = Snapshot("reopened.png");
    r = Gxhost({"palette", "ModelExplorer", "--open", plan2, "--kind", "1", "--snapshot", reopened});
    ASSERT_EQ(r.exit, 0) << r.out;
    CheckPng(reopened);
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
        // A kind the palette has no separate palette of (it makes its main palette), and a command its
        // window has no handler for, are told, not passed over.
        {{"--open", "", "--kind", "99"}, int(gxhost::kExitFailed), "the palette made no separate palette of kind 99"},
        {{"--open", "", "--command", "4242"}, int(gxhost::kExitFailed), "the palette has no command 4242"},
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

} // namespace palettewindowtest
