// The translator as the host meets it: the module's entries, its texts with and without a language
// module, the setup box and the export options dialog with its help.
#include "stlfixture.h"

#include "filterdialog.h"
#include "stlexportdialog.h"

namespace stltest {
namespace {

using namespace translatortest;

const char* const kModule = "StlTranslator.so";

TEST_F(StlTest, ModuleEntriesAndTexts) {
    const auto t = LoadModule(kModule);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Descriptor().text, "ZEMOGX.STL.4,Stereo Lithography,0,100,STL,STL");
    EXPECT_TRUE(t->CanImport());
    EXPECT_TRUE(t->CanExport());
    ExpectChecks(*t, {{"part.stl", 0, 0}, {"PART.Stl", 0, 0}, {"part.STL", 1, -1}, {"part", 0, -1},
                      {"a.stl.bak", 0, -1}, {"dir.stl/part", 0, -1}, {"part.st", 0, -1}});
    ExpectTexts(*t, {{-32755, "No solid objects found"}, {-1, "Unknown Error"}, {-32765, "File not open"}});
    char small[5];
    EXPECT_EQ(STLEXPLAIN(-32755, small, sizeof small), 4);
    EXPECT_STREQ(small, "No s");
}

TEST_F(StlTest, ALanguageModuleWithoutTheTranslatorsOwnTexts) {
    // The language module has two of the framework's texts and none of the translator's: those come
    // from the module's own table.
    HostSetLanguageModule("StlTranslator", FILTERCORE_TEST_LANG);
    const auto t = LoadModule(kModule);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Descriptor().identifier, "ZEMOGX.STL.4");
    ExpectTexts(*t, {{-1, "Unbekannter Fehler"}, {-32755, "No solid objects found"}});
    EXPECT_EQ(t->Check("x.stl", 0), 0);
}

TEST_F(StlTest, ImportSetupIsAMessageBox) {
    gx::SetDialogResponder([](HWND, const std::string&) { ADD_FAILURE() << "no dialog expected"; });
    int boxes = 0;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string& caption, UINT type) {
        ++boxes;
        EXPECT_EQ(caption, "STL File Import");
        EXPECT_EQ(text, "Loading is fully automatic so there is nothing to setup.");
        EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        return IDOK;
    });
    EXPECT_EQ(STLSETUP(app_, 1), 0);
    EXPECT_EQ(boxes, 1);
}

class StlDialogTest : public StlTest {
protected:
    std::string Key(const char* key) const { return IniKey("Stl_Export", key); }
    HelpFrame frame_;
};

TEST_F(StlDialogTest, ChoosingAsciiWritesTheKeys) {
    std::string checks;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "IDD_STL_WRITE");
        for (int id : {1003, 1005, 1004})
            checks += std::to_string(IsDlgButtonChecked(d, id));
        gx::ClickDlgItem(d, 1004);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(STLSETUP(app_, 0), 1);
    EXPECT_EQ(checks, "100"); // no keys: Binary
    EXPECT_EQ(Key("varBin"), "0");
    EXPECT_EQ(Key("varAscii"), "1");
    EXPECT_EQ(Key("varCol"), "0");
    ASSERT_EQ(gx::DialogLog().size(), 1u);
    EXPECT_EQ(gx::DialogLog()[0].caption, "STL File Export");

    // The next export writes ASCII.
    AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(Write(File("a.stl")), 1);
    EXPECT_EQ(ReadFile(File("a.stl")).substr(0, 6), "solid ");
}

TEST_F(StlDialogTest, CancelWritesNothing) {
    gx::SetDialogResponder([](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 1005);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(STLSETUP(app_, 0), 0);
    EXPECT_EQ(Key("varBin"), "absent");
    EXPECT_EQ(Key("varCol"), "absent");
}

TEST_F(StlDialogTest, HelpGoesUpToTheHostsWindow) {
    frame_.answer = 5;
    int helpAnswer = -1;
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 9); // the Help button
        EXPECT_EQ(gx::PressF1(d), 1);
        auto* dialog = dynamic_cast<CFilterDialog*>(CWnd::FromHandlePermanent(d));
        ASSERT_NE(dialog, nullptr);
        helpAnswer = dialog->OnHelp();
        frame_.answer = 0; // nobody answers: 0, and F1 is still handled
        EXPECT_EQ(dialog->OnHelp(), 0);
        EXPECT_EQ(gx::PressF1(d), 1);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(STLSETUP(app_, 0), 0);
    EXPECT_EQ(helpAnswer, 5);
    EXPECT_EQ(frame_.contexts, (std::vector<LPARAM>(5, 149824)));
}

TEST_F(StlDialogTest, EntryButtonsLoadDefaultsAndSave) {
    // varBin 0 and varAscii absent: the dialog shows nothing selected, the export writes ASCII.
    dbWritePrivateProfileString("Stl_Export", "varBin", "0", Ini().c_str());
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        auto* dialog = dynamic_cast<CSTLExportDialog*>(CWnd::FromHandlePermanent(d));
        ASSERT_NE(dialog, nullptr);
        std::string checks;
        for (int id : {1003, 1004, 1005})
            checks += std::to_string(IsDlgButtonChecked(d, id));
        EXPECT_EQ(checks, "000");
        // SetDefault brings back each default (Binary 1), whatever the INI said.
        auto* binary = dynamic_cast<CEntryButton*>(CWnd::FromHandlePermanent(GetDlgItem(d, 1003)));
        ASSERT_NE(binary, nullptr);
        binary->SetDefault(0);
        EXPECT_EQ(IsDlgButtonChecked(d, 1003), 1u);
        binary->Load("noSuchKey", 0);
        EXPECT_EQ(IsDlgButtonChecked(d, 1003), 0u);
        binary->Load("noSuchKey", 1);
        EXPECT_EQ(IsDlgButtonChecked(d, 1003), 1u);
        binary->Save("saved");
        EXPECT_EQ(std::string(GetEntryIniSection()), "Stl_Export");
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(STLSETUP(app_, 0), 0);
    EXPECT_EQ(Key("saved"), "1"); // the entry glue kept its own copies of the file and section
    AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(Write(File("a.stl")), 1);
    EXPECT_EQ(ReadFile(File("a.stl")).substr(0, 6), "solid ");
}

TEST_F(StlTest, EntrySettingsOutliveTheTextsTheyWereGiven) {
    auto file = std::make_unique<std::string>(Ini());
    auto section = std::make_unique<std::string>("Section_A");
    SetEntryIniFile(file->c_str());
    SetEntryIniSection(section->c_str());
    file.reset();
    section.reset();
    EXPECT_EQ(std::string(GetEntryIniFile()), Ini());
    EXPECT_EQ(std::string(GetEntryIniSection()), "Section_A");
    EXPECT_TRUE(WritePrivateProfileInt(GetEntryIniSection(), "n", -12, GetEntryIniFile()));
    EXPECT_EQ(static_cast<int>(dbGetPrivateProfileInt("Section_A", "n", 0, Ini().c_str())), -12);
}

} // namespace
} // namespace stltest
