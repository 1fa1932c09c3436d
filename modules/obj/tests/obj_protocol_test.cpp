// The translator as the host meets it: the module's entries, its texts with and without a language
// module, the setup box for import and the export options dialog with its help.
#include "objfixture.h"

#include "filterdialog.h"
#include "objexportdialog.h"

namespace objtest {
namespace {

using namespace translatortest;

const char* const kModule = "ObjTranslator.so";

TEST_F(ObjTest, ModuleEntriesAndTexts) {
    const auto t = LoadModule(kModule);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Descriptor().text, "KV14.OBJ.5.3,OBJ Drawing,0,100,OBJ,OBJ");
    EXPECT_TRUE(t->CanImport());
    EXPECT_TRUE(t->CanExport());
    ExpectChecks(*t, {{"part.Obj", 0, 0}, {"part.obj", 1, -1}, {"part.objx", 0, -1}, {"part", 0, -1},
                      {"a.b/part", 0, -1}});
    ExpectTexts(*t, {{-32765, "File not open"},
                     {-32762, "Illegal Format"},
                     {-32766, "Write Error"},
                     {-1, "Unknown Error"}});
    char small[5];
    EXPECT_EQ(OBJEXPLAIN(-32765, small, sizeof small), 4);
    EXPECT_STREQ(small, "File");
}

TEST_F(ObjTest, ALanguageModuleWithoutTheErrorTexts) {
    // The language module has two of the framework's texts: the others come from the module's own
    // table, so a failure is still explained.
    HostSetLanguageModule("ObjTranslator", FILTERCORE_TEST_LANG);
    const auto t = LoadModule(kModule);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Descriptor().identifier, "KV14.OBJ.5.3");
    ExpectTexts(*t, {{-1, "Unbekannter Fehler"},
                     {-32765, "File not open"},
                     {-32758, "Abgebrochen"},
                     {-32762, "Illegal Format"}});
}

TEST_F(ObjTest, ImportSetupIsAMessageBox) {
    gx::SetDialogResponder([](HWND, const std::string&) { ADD_FAILURE() << "no dialog expected"; });
    int boxes = 0;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string& caption, UINT type) {
        ++boxes;
        EXPECT_EQ(caption, "OBJ Supported File Import");
        EXPECT_EQ(text, "Loading is fully automatic so there is nothing to setup.");
        EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        return IDOK;
    });
    EXPECT_EQ(OBJSETUP(app_, 1), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(std::filesystem::exists(Ini())); // the options were not read, nor written
}

class ObjDialogTest : public ObjTest {
protected:
    void SetUp() override {
        ObjTest::SetUp();
        frame_.answer = 1;
    }
    std::string Key(const char* key) const { return IniKey("OBJ_Export", key); }
    HelpFrame frame_;
};

TEST_F(ObjDialogTest, BothBoxesAndOk) {
    std::string checks;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "IDD_OBJ_WRITE");
        for (int id : {1004, 1005})
            checks += std::to_string(IsDlgButtonChecked(d, id));
        gx::ClickDlgItem(d, 1004);
        gx::ClickDlgItem(d, 1005);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(OBJSETUP(app_, 0), 1);
    EXPECT_EQ(checks, "00"); // no keys: both off
    EXPECT_EQ(Key("PolygonMesh"), "1");
    EXPECT_EQ(Key("Polyline"), "1");
    ASSERT_EQ(gx::DialogLog().size(), 1u);
    EXPECT_EQ(gx::DialogLog()[0].caption, "OBJ File Export");
    // The next dialog shows what was stored, and the export follows it.
    checks.clear();
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        for (int id : {1004, 1005})
            checks += std::to_string(IsDlgButtonChecked(d, id));
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(OBJSETUP(app_, 0), 0);
    EXPECT_EQ(checks, "11");
    CObjExp exporter(app_, Model(), d_, CHMatrix(), 1, File("x.obj").c_str());
    EXPECT_EQ(exporter.GetPolygonMeshOption(), 1);
    EXPECT_EQ(exporter.GetPolylineOption(), 1);
}

TEST_F(ObjDialogTest, CancelLeavesTheIniFileAsItWas) {
    dbWritePrivateProfileString("OBJ_Export", "Polyline", "1", Ini().c_str());
    const std::string before = ReadFile(Ini());
    gx::SetDialogResponder([](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 1004);
        gx::ClickDlgItem(d, 1005);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(OBJSETUP(app_, 0), 0);
    EXPECT_EQ(ReadFile(Ini()), before);
}

TEST_F(ObjDialogTest, HelpGoesUpToTheHostsWindow) {
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 9); // the Help button
        EXPECT_EQ(gx::PressF1(d), 1);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(OBJSETUP(app_, 0), 0);
    EXPECT_EQ(frame_.contexts, (std::vector<LPARAM>(2, 150112)));
}

} // namespace
} // namespace objtest
