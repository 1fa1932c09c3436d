// SkpTranslator as the host meets it: entries and texts, both option dialogs with their keys and help,
// and the import through the DWG provider.
#include "filterdialog.h"
#include "skpdialogs.h"
#include "skpimp.h"

#include <dwgprovider.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostloader.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

extern "C" {
int SKPREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
int SKPSETUP(AppStruct*, int);
int SKPEXPLAIN(int, char*, int);
}

namespace {

const std::string kModule = std::string(GX_MODULE_DIR) + "/SkpTranslator.so";

// The host's main window: records the help contexts that reach it.
std::vector<LPARAM> g_helpContexts;
LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMANDHELP) {
        g_helpContexts.push_back(lp);
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

class SkpTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxskp_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        HostSetHomeDir(dir_);
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostMeterRecordEvents(true);
        HostMeterClearEvents();
        app_ = AppGetCurrentApp();
        d_ = HostDrawingNew(app_);
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "SkpTestFrame";
        RegisterClassA(&wc);
        frame_ = CreateWindowExA(0, "SkpTestFrame", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        SetActiveWindow(frame_);
        g_helpContexts.clear();
    }
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        HostSetImportFilterHook(nullptr);
        DestroyWindow(frame_);
        UnregisterClassA("SkpTestFrame", nullptr);
        HostDrawingClose(&d_);
        HostResetApplication();
        HostSetHomeDir("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
    std::string Ini() const { return dir_ + "/gxhost.ini"; }
    std::string Key(const char* section, const char* key) {
        char value[16] = "";
        dbGetPrivateProfileString(section, key, "absent", value, sizeof value, Ini().c_str());
        return value;
    }
    int Read(const std::string& path) { return SKPREAD(path.c_str(), 0, 0, d_, app_, nullptr, 0); }

    std::string dir_;
    AppStruct* app_ = nullptr;
    DrawingStruct* d_ = nullptr;
    HWND frame_ = nullptr;
};

TEST_F(SkpTest, ModuleEntriesAndTexts) {
    HostTranslator::LoadResult loaded = HostTranslator::Load(kModule);
    ASSERT_TRUE(loaded.translator) << loaded.message;
    const HostTranslator& t = *loaded.translator;
    EXPECT_EQ(t.Descriptor().text, "ZEMOGX.SKP.13,SketchUp File Format,0,100,SKP,SKP");
    EXPECT_TRUE(t.CanImport());
    EXPECT_FALSE(t.CanExport());
    EXPECT_EQ(t.Check("model.skp", 0), 0);
    EXPECT_EQ(t.Check("MODEL.SKP", 0), 0);
    EXPECT_EQ(t.Check("model.skp", 1), -1);
    EXPECT_EQ(t.Check("model.stl", 0), -1);
    // The translator's own three texts, the framework's for the other codes.
    struct Text {
        int code;
        const char* text;
    } texts[] = {{-32767, "Read Error"},        {-32766, "Write error"},
                 {-32765, "File error"},        {-32762, "Unknown error"},
                 {-32758, "Cancelled by user"}, {-32757, "Unsupported file version"},
                 {-32756, "Unknown Error"},     {-1, "Unknown Error"}};
    for (const Text& x : texts)
        EXPECT_EQ(t.Explain(x.code), x.text) << x.code;
    char small[6];
    EXPECT_EQ(SKPEXPLAIN(-32766, small, sizeof small), 5);
    EXPECT_STREQ(small, "Write");
}

TEST_F(SkpTest, ImportDialogShowsTheBoxClearedAndOkStoresIt) {
    std::string seen;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "IDD_SKP_READ");
        seen = std::to_string(IsDlgButtonChecked(d, 1000));
        gx::ClickDlgItem(d, 9);
        gx::ClickDlgItem(d, 1000);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(SKPSETUP(app_, 1), 1);
    EXPECT_EQ(seen, "0");
    EXPECT_EQ(Key("SKP_Import", "ByLayerColor"), "1");
    ASSERT_EQ(gx::DialogLog().size(), 1u);
    EXPECT_EQ(gx::DialogLog()[0].caption, "SKP File Import");

    // Cancel keeps what was there.
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        seen = std::to_string(IsDlgButtonChecked(d, 1000));
        gx::ClickDlgItem(d, 1000);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(SKPSETUP(app_, 1), 0);
    EXPECT_EQ(seen, "1");
    EXPECT_EQ(Key("SKP_Import", "ByLayerColor"), "1");
}

TEST_F(SkpTest, ExportDialogShowsVersionSixAndOkStoresTheKeys) {
    std::string seen;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "IDD_SKP_WRITE");
        for (int id : {1010, 1011, 1012})
            seen += std::to_string(IsDlgButtonChecked(d, id));
        gx::ClickDlgItem(d, 9);
        gx::ClickDlgItem(d, 1012);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(SKPSETUP(app_, 0), 1);
    EXPECT_EQ(seen, "010");
    EXPECT_EQ(Key("SKP_Export", "SketchUp50"), "0");
    EXPECT_EQ(Key("SKP_Export", "SketchUp60"), "0");
    EXPECT_EQ(Key("SKP_Export", "SketchUp70"), "1");
    EXPECT_EQ(gx::DialogLog().back().caption, "SKP File Export");
}

TEST_F(SkpTest, HelpContextsOfTheTwoDialogs) {
    gx::SetDialogResponder([](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 9);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(SKPSETUP(app_, 1), 0);
    EXPECT_EQ(SKPSETUP(app_, 0), 0);
    EXPECT_EQ(g_helpContexts, (std::vector<LPARAM>{149776, 149792}));
}

TEST_F(SkpTest, ReadHandsTheFileOptionAndMeterToTheProviderAndItsAnswerBack) {
    const std::string model = File("model.skp");
    std::ofstream(model) << "not a model";
    // Without a reader: the provider's own answers, and nothing made.
    EXPECT_EQ(Read(model), -32757);
    EXPECT_EQ(Read(File("missing.skp")), -32765);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d_)), 0);

    std::vector<int> options;
    int answer = 1;
    HostSetImportFilterHook([&](const HostImportFilterCall& call) {
        EXPECT_EQ(call.path, model);
        EXPECT_EQ(call.drawing, d_);
        EXPECT_EQ(call.app, app_);
        options.push_back(*call.byLayerColor);
        EXPECT_EQ(call.meter->GetRange(), 100u);
        EXPECT_EQ(call.meter->GetFlags(), 3);
        call.meter->SetPos(50);
        GraphicAdd(DrawingGetModelRoot(call.drawing), GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE));
        return answer;
    });
    EXPECT_EQ(Read(model), 1);
    dbWritePrivateProfileString("SKP_Import", "ByLayerColor", "7", Ini().c_str());
    answer = -32760;
    EXPECT_EQ(Read(model), -32760);
    answer = 12345;
    EXPECT_EQ(Read(model), 12345);
    EXPECT_EQ(options, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d_)), 3);
    // Each import: a meter started, moved by the provider, and killed.
    std::string kinds;
    for (const HostMeterEvent& e : HostMeterEvents())
        kinds += e.kind == HostMeterEvent::Start ? 'S' : e.kind == HostMeterEvent::Inc ? 'I' : 'K';
    EXPECT_EQ(kinds, "SKSKSIKSIKSIK");
}

TEST_F(SkpTest, TheCommandLineHostCannotImportSkp) {
    const std::string gxhost = std::string(GX_BIN_DIR) + "/gxhost";
    if (!std::filesystem::exists(gxhost)) GTEST_SKIP() << "gxhost is not built";
    std::ofstream(File("model.skp")) << "not a model";
    const std::string command = gxhost + " --modules " + GX_MODULE_DIR + " convert " + File("model.skp") +
                                " " + File("model.stl") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[1024];
    std::string out;
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("Unsupported file version (-32757)"), std::string::npos) << out;
}

} // namespace
