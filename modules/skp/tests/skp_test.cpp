// SkpTranslator as the host meets it: entries and texts, both option dialogs with their keys and help,
// and the import through the DWG provider.
#include "filterdialog.h"
#include "skpdialogs.h"
#include "skpimp.h"
#include "translatorfixture.h"

#include <dwgprovider.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>

#include <fstream>

extern "C" {
// Declared by hand, with C linkage: parameter types are not part of the symbol, so these must be
// kept in step with skptranslator.cpp, as the linker would not notice a difference.
int SKPREAD(const char*, int, int, DrawingStruct*, AppStruct*, MatrixStruct*, int);
int SKPSETUP(AppStruct*, int);
int SKPEXPLAIN(int, char*, int);
}

namespace {

using namespace translatortest;

// The translators' shared host, with the host's main window answering help requests.
class SkpTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        frame_.answer = 1;
    }
    void TearDown() override {
        // The hook is host-wide and its lambda holds references to locals of the test body, so it
        // must go before another test can import.
        HostSetImportFilterHook(nullptr);
        TranslatorHostTest::TearDown();
    }
    // The zeros and the null transform stand for arguments that SKPREAD accepts but that have no
    // effect on the import.
    int Read(const std::string& path) { return SKPREAD(path.c_str(), 0, 0, d_, app_, nullptr, 0); }

    // Collects in contexts the help context of each request, in the order of the clicks.
    HelpFrame frame_;
};

TEST_F(SkpTest, ModuleEntriesAndTexts) {
    const auto t = LoadModule("SkpTranslator.so");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Descriptor().text, "ZEMOGX.SKP.13,SketchUp File Format,0,100,SKP,SKP");
    EXPECT_TRUE(t->CanImport());
    EXPECT_FALSE(t->CanExport());
    // Each row is a path, a mode and the expected answer: the extension matches in either case,
    // and mode 1 is refused even for .skp because the module only imports.
    ExpectChecks(*t, {{"model.skp", 0, 0}, {"MODEL.SKP", 0, 0}, {"model.skp", 1, -1}, {"model.stl", 0, -1}});
    // The translator's own three texts, the framework's for the other codes.
    ExpectTexts(*t, {{-32767, "Read Error"},
                     {-32766, "Write error"},
                     {-32765, "File error"},
                     {-32762, "Unknown error"},
                     {-32758, "Cancelled by user"},
                     {-32757, "Unsupported file version"},
                     {-32756, "Unknown Error"},
                     {-1, "Unknown Error"}});
    // Six bytes hold five characters and the terminator, so "Write error" is cut to "Write" and
    // the answer is the 5 characters written.
    char small[6];
    EXPECT_EQ(SKPEXPLAIN(-32766, small, sizeof small), 5);
    EXPECT_STREQ(small, "Write");
}

TEST_F(SkpTest, ImportDialogShowsTheBoxClearedAndOkStoresIt) {
    std::string seen;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "IDD_SKP_READ");
        seen = std::to_string(IsDlgButtonChecked(d, 1000));
        // Item 9 is the help button. It leaves the dialog open, so the clicks after it still reach
        // the box and OK.
        gx::ClickDlgItem(d, 9);
        gx::ClickDlgItem(d, 1000);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(SKPSETUP(app_, 1), 1);
    EXPECT_EQ(seen, "0");
    EXPECT_EQ(IniKey("SKP_Import", "ByLayerColor"), "1");
    ASSERT_EQ(gx::DialogLog().size(), 1u);
    EXPECT_EQ(gx::DialogLog()[0].caption, "SKP File Import");

    // Cancel keeps what was there.
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        // The second dialog starts from the stored "1". The click clears the box, but Cancel
        // answers 0 and the key stays "1".
        seen = std::to_string(IsDlgButtonChecked(d, 1000));
        gx::ClickDlgItem(d, 1000);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(SKPSETUP(app_, 1), 0);
    EXPECT_EQ(seen, "1");
    EXPECT_EQ(IniKey("SKP_Import", "ByLayerColor"), "1");
}

TEST_F(SkpTest, ExportDialogShowsVersionSixAndOkStoresTheKeys) {
    std::string seen;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "IDD_SKP_WRITE");
        // Reads the three radios in the order of their versions, so "010" means that only version
        // 6 is set.
        for (int id : {1010, 1011, 1012})
            seen += std::to_string(IsDlgButtonChecked(d, id));
        gx::ClickDlgItem(d, 9);
        // Choosing the third radio must also clear the second: OK then stores 0, 0, 1 rather than
        // leaving the default 1 of "SketchUp60" in place.
        gx::ClickDlgItem(d, 1012);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(SKPSETUP(app_, 0), 1);
    EXPECT_EQ(seen, "010");
    EXPECT_EQ(IniKey("SKP_Export", "SketchUp50"), "0");
    EXPECT_EQ(IniKey("SKP_Export", "SketchUp60"), "0");
    EXPECT_EQ(IniKey("SKP_Export", "SketchUp70"), "1");
    EXPECT_EQ(gx::DialogLog().back().caption, "SKP File Export");
}

TEST_F(SkpTest, HelpContextsOfTheTwoDialogs) {
    gx::SetDialogResponder([](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 9);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(SKPSETUP(app_, 1), 0);
    EXPECT_EQ(SKPSETUP(app_, 0), 0);
    // One context for each dialog, import first, equal to the two constants in skptranslator.cpp.
    EXPECT_EQ(frame_.contexts, (std::vector<LPARAM>{149776, 149792}));
}

TEST_F(SkpTest, ReadHandsTheFileOptionAndMeterToTheProviderAndItsAnswerBack) {
    const std::string model = File("model.skp");
    std::ofstream(model) << "not a model";
    // Without a reader: the provider's own answers, and nothing made.
    EXPECT_EQ(Read(model), -32757);
    EXPECT_EQ(Read(File("missing.skp")), -32765);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d_)), 0);

    std::vector<int> options;
    // Captured by reference, so each later assignment changes what the same hook answers on the
    // next read.
    int answer = 1;
    HostSetImportFilterHook([&](const HostImportFilterCall& call) {
        EXPECT_EQ(call.path, model);
        EXPECT_EQ(call.drawing, d_);
        EXPECT_EQ(call.app, app_);
        options.push_back(*call.byLayerColor);
        EXPECT_EQ(call.meter->GetRange(), 100u);
        // 3 is SMARTMETER_CANCEL and SMARTMETER_PERCENT combined.
        EXPECT_EQ(call.meter->GetFlags(), 3);
        call.meter->SetPos(50);
        GraphicAdd(DrawingGetModelRoot(call.drawing), GraphicNewEx(nullptr, -1, GRAPHIC_KIND_SURFACE));
        return answer;
    });
    EXPECT_EQ(Read(model), 1);
    // Any non-zero key must arrive as 1, so the 7 written here shows up as 1 in options, for this
    // read and the next.
    dbWritePrivateProfileString("SKP_Import", "ByLayerColor", "7", Ini().c_str());
    answer = -32760;
    EXPECT_EQ(Read(model), -32760);
    answer = 12345;
    // A number that is no known code comes back as it is, which shows that the importer does not
    // translate answers.
    EXPECT_EQ(Read(model), 12345);
    EXPECT_EQ(options, (std::vector<int>{0, 1, 1}));
    // One surface per hooked call, including the call that answered -32760: the import does not
    // take back what the provider made.
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(d_)), 3);
    // Each import: a meter started, moved by the provider, and killed.
    std::string kinds;
    for (const HostMeterEvent& e : HostMeterEvents())
        kinds += e.kind == HostMeterEvent::Start ? 'S' : e.kind == HostMeterEvent::Inc ? 'I' : 'K';
    EXPECT_EQ(kinds, "SKSKSIKSIKSIK");
}

TEST_F(SkpTest, TheCommandLineHostCannotImportSkp) {
    if (!std::filesystem::exists(std::string(GX_BIN_DIR) + "/gxhost")) GTEST_SKIP() << "gxhost is not built";
    std::ofstream(File("model.skp")) << "not a model";
    std::string out;
    // Without a reader in the command-line host, the convert run must end with 1 and print the
    // explained text together with its code.
    EXPECT_EQ(RunHost("convert " + File("model.skp") + " " + File("model.stl"), out), 1) << out;
    EXPECT_NE(out.find("Unsupported file version (-32757)"), std::string::npos) << out;
}

} // namespace
