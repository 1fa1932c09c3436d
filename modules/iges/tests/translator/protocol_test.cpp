// The translator as the host meets it: the module's entries, its texts with and without a language
// module, the setup box, the import options dialog with its help, and `gxhost formats`.
#include "igestranslatortest.h"

#include "commands.h"
#include "filterdialog.h"
#include "igesimportdialog.h"

#include <hostloader.h>
#include <langpack.h>

namespace igestest {
namespace {

// Exercises the translator from the host's side, partly through the module loaded by
// HostTranslator or gxhost and partly by calling its entries directly. The setup tests install a
// responder first, because it runs inside IGESSETUP and plays the user while the box or dialog is
// up. They then judge the run by the returned value and by the ini file, which is where the import
// option is kept. The second argument of IGESSETUP picks the direction: 0 gives the export message
// box, 1 the import dialog.
TEST_F(TranslatorTest, ModuleEntriesAndTexts) {
    HostTranslator::LoadResult loaded = HostTranslator::Load(ModulePath());
    ASSERT_TRUE(loaded.translator) << loaded.message;
    const HostTranslator& t = *loaded.translator;
    EXPECT_EQ(t.Descriptor().text, "KV14.IGES.5.3,IGES Drawing,0,100,IGES,IGS");
    EXPECT_EQ(t.Descriptor().stem, "IGES");
    EXPECT_NE(t.CheckEntry(), nullptr);
    EXPECT_NE(t.SetupEntry(), nullptr);
    EXPECT_NE(t.ExplainEntry(), nullptr);
    // Acceptance depends on the last extension alone, in any letter case, and only in mode 0. A
    // longer extension, none at all, a match in a directory name or one followed by another
    // extension is refused with -1.
    struct Check {
        const char* path;
        int mode;
        int result;
    } checks[] = {{"part.IGS", 0, 0},  {"part.igs", 0, 0},   {"part.iGs", 0, 0},     {"part.igs", 1, -1},
                  {"part.iges", 0, -1}, {"part", 0, -1},     {"dir.igs/part", 0, -1}, {"a.igs.bak", 0, -1}};
    for (const Check& c : checks)
        EXPECT_EQ(t.Check(c.path, c.mode), c.result) << c.path << " mode " << c.mode;
    // The module's own table carries the framework's texts: no language module is installed.
    EXPECT_EQ(t.Explain(-32758), "Cancelled by user");
    EXPECT_EQ(t.Explain(-32767), "Read Error");
    EXPECT_EQ(t.Explain(-32756), "Unknown Error");
    // Codes without a text of their own, positive or negative, fall back to the unknown-error
    // text.
    EXPECT_EQ(t.Explain(17), "Unknown Error");
    EXPECT_EQ(t.Explain(-32768), "Unknown Error");
    char small[4];
    // The text is cut to fit with its terminator, and the result counts the characters without it:
    // 4 bytes of room give 3.
    EXPECT_EQ(IGESEXPLAIN(-32758, small, sizeof small), 3);
    EXPECT_STREQ(small, "Can");
}

TEST_F(TranslatorTest, ALanguageModuleWinsWhereItHasTheText) {
    // Registered before the load, so the module's texts are looked up with the language module
    // already in place.
    HostSetLanguageModule("IgesTranslator", FILTERCORE_TEST_LANG);
    HostTranslator::LoadResult loaded = HostTranslator::Load(ModulePath());
    ASSERT_TRUE(loaded.translator) << loaded.message;
    EXPECT_EQ(loaded.translator->Descriptor().identifier, "KV14.IGES.5.3");
    EXPECT_EQ(loaded.translator->Explain(-32758), "Abgebrochen");
    // The fallback for unknown codes is translated as well, not just the codes that have a text.
    EXPECT_EQ(loaded.translator->Explain(17), "Unbekannter Fehler");
    EXPECT_EQ(loaded.translator->Explain(-32765), "File not open"); // not in the language module
    // The translator is released while the language module is still registered; clearing the
    // registration afterwards keeps it from reaching later tests.
    loaded.translator.reset();
    HostClearLanguageModules();
}

TEST_F(TranslatorTest, FormatsListsIges) {
    std::ostringstream out, err;
    ASSERT_EQ(gxhost::Run({"--modules", GX_MODULE_DIR, "formats"}, GX_MODULE_DIR, out, err), gxhost::kExitOk)
        << err.str();
    // One line: extension, description, identifier, both directions' columns and the file.
    std::istringstream lines(out.str());
    std::string line, found;
    while (std::getline(lines, line))
        if (line.find("IgesTranslator.so") != std::string::npos) found = line;
    // Skips the padding on the left and compares four characters, so the trailing blank proves
    // that the extension column is exactly IGS and not the start of something longer.
    EXPECT_EQ(found.substr(found.find_first_not_of(' '), 4), "IGS ") << out.str();
    EXPECT_NE(found.find("IGES Drawing"), std::string::npos) << found;
    EXPECT_NE(found.find("KV14.IGES.5.3"), std::string::npos) << found;
}

TEST_F(TranslatorTest, ExportSetupIsAMessageBox) {
    gx::SetDialogResponder([](HWND, const std::string&) { ADD_FAILURE() << "no dialog expected"; });
    const std::string before = LoadFile(Ini());
    int boxes = 0;
    gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string& caption, UINT type) {
        ++boxes;
        EXPECT_EQ(caption, "IGS Supported File Export");
        EXPECT_EQ(text, "Saving is fully automatic so there is nothing to setup.");
        // Masks out everything but the button set, so the icon bits are left open.
        EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        return IDOK;
    });
    EXPECT_EQ(IGESSETUP(app_, 0), 0);
    EXPECT_EQ(boxes, 1);
    // Export setup must leave no trace in the settings.
    EXPECT_EQ(LoadFile(Ini()), before);
}

class ImportDialogTest : public TranslatorTest {
protected:
    // The default "absent" separates a key that was never written from a stored "0".
    std::string Key() {
        char value[16] = "";
        dbGetPrivateProfileString("IGES_Import", "LinePatternScale", "absent", value, sizeof value, Ini().c_str());
        return value;
    }
    // Stands in for the owner that receives help requests: it records their contexts and returns
    // the answer a test sets.
    HelpFrame frame_;
};

TEST_F(ImportDialogTest, OkWithTheBoxSetKeepsTheSetting) {
    std::string shown;
    gx::SetDialogResponder([&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "IDD_IGES_READ");
        // Collects the state of the box before each click. The first run finds it clear and the
        // second finds it set, hence "01" at the end.
        shown += std::to_string(IsDlgButtonChecked(d, 1000));
        gx::ClickDlgItem(d, 1000);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(IGESSETUP(app_, 1), 1);
    EXPECT_EQ(Key(), "1");
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(gx::DialogLog().size(), 1u);
    EXPECT_EQ(gx::DialogLog()[0].caption, "IGES File Import");
    // The next run shows the kept value; clearing it writes 0.
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        shown += std::to_string(IsDlgButtonChecked(d, 1000));
        gx::ClickDlgItem(d, 1000);
        gx::ClickDlgItem(d, IDOK);
    });
    EXPECT_EQ(IGESSETUP(app_, 1), 1);
    EXPECT_EQ(shown, "01");
    EXPECT_EQ(Key(), "0");
}

TEST_F(ImportDialogTest, CancelLeavesTheIniFileAsItWas) {
    // Gives the file some content first, so the comparison covers existing settings and not just
    // an empty file.
    dbWritePrivateProfileString("Other", "Key", "value", Ini().c_str());
    const std::string before = LoadFile(Ini());
    gx::SetDialogResponder([](HWND d, const std::string&) {
        // Changes the box so that Cancel has something to discard.
        gx::ClickDlgItem(d, 1000);
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(IGESSETUP(app_, 1), 0);
    EXPECT_EQ(LoadFile(Ini()), before);
    EXPECT_EQ(Key(), "absent");
}

TEST_F(ImportDialogTest, HelpGoesUpToTheOwnerWithTheImportContext) {
    frame_.answer = 7;
    int helpAnswer = -1;
    gx::SetDialogResponder([&](HWND d, const std::string&) {
        gx::ClickDlgItem(d, 9); // the Help button
        EXPECT_EQ(gx::PressF1(d), 1);
        // The dialog object exists only while IGESSETUP is running, so it has to be fetched and
        // called from within the responder. The permanent map yields the object attached to the
        // window, which the cast needs.
        auto* dialog = dynamic_cast<CIGESImportDialog*>(CWnd::FromHandlePermanent(d));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->IsImport(), 1);
        helpAnswer = dialog->OnHelp();
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(IGESSETUP(app_, 1), 0);
    EXPECT_EQ(helpAnswer, 7);
    // Three requests with the same context: the Help button, F1 and the direct OnHelp call. The
    // parentheses matter, as braces would make a list of two different values.
    EXPECT_EQ(frame_.contexts, (std::vector<LPARAM>(3, 280642)));
}

} // namespace
} // namespace igestest
