/*
 * Runs the gxhost commands inside the test process and compares their exit codes and the text they
 * print. Most tests hand an argument list to the fixture's Run, while the conversion tests mostly
 * call gxhost::Convert directly with a module folder. Small point lists are written to a work
 * folder, taken through the test translators in kModuleDir, and read back as files, summaries or
 * error text. SetUp gives the host a temporary home first, and the registry test looks for its
 * file there.
 */
#include "commands.h"
#include "test_util.h"

#include "coredb/blocks.h"
#include "gxwin.h"
#include "hostapp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using gxhost_test::kModuleDir;
using gxhost_test::ReadFile;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

// GoogleTest builds a new fixture for each test, so the folders and streams start fresh. Home,
// modules and work files have separate folders, which lets a test check one of them without
// finding what belongs to another.
class Commands : public testing::Test {
protected:
    void SetUp() override {
        HostSetHomeDir(home_.Path());
        HostMeterSetQuiet(true);
    }

    // Runs gxhost with the arguments; the default module folder is an empty one.
    int Run(std::vector<std::string> args) {
        // Both streams are emptied first, so after Run they hold that run's text alone. Direct
        // calls of gxhost::Convert and gxhost::Formats append instead, which is why tests clear a
        // stream by hand between such calls. A test that needs the text of an earlier run must
        // copy it before the next Run.
        out_.str("");
        err_.str("");
        return gxhost::Run(args, emptyModules_.Path(), out_, err_);
    }

    TempDir home_;
    // Stands in for the default module folder, so a run without --modules finds no translator.
    // GX_MODULE_DIR in the environment takes precedence over it, so tests that rely on the empty
    // folder need that variable unset or empty.
    TempDir emptyModules_;
    TempDir work_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// The comment and the blank line yield nothing; the other three lines each become one graphic. The
// first number is the kind and the rest are coordinates in threes: kind 1 has three points here,
// kind 2 has one and kind 6 has none. Several tests depend on these values, among them the count
// of 3 and the extents in the info test.
const char* const kDrawing = "# three graphics\n"
                             "1 0 0 0 10 0 0 10 5 0\n"
                             "\n"
                             "2 -1.5 2.25 3\n"
                             "6\n";

TEST_F(Commands, FormatsListsTheTranslatorsWithTheirDirections) {
    ASSERT_EQ(Run({"--modules", kModuleDir, "formats"}), gxhost::kExitOk) << err_.str();
    std::string text = out_.str();
    EXPECT_NE(text.find("2 translators in " + kModuleDir), std::string::npos) << text;
    EXPECT_NE(text.find("XYZ  Test point lists  GXTEST.XYZ.1  yes     yes     XyzTranslator.so"),
              std::string::npos)
        << text;
    // The same columns as for XYZ, but with "no" for export: this translator can only read, which
    // the conversion tests use to provoke the refusal to write.
    EXPECT_NE(text.find("XRO  Test point lists  GXTEST.XRO.1  yes     no      XroTranslator.so"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("XyzLanguage"), std::string::npos);
}

TEST_F(Commands, FormatsSaysWhenNoTranslatorIsInstalled) {
    ASSERT_EQ(Run({"formats"}), gxhost::kExitOk);
    EXPECT_EQ(out_.str(), "no translator is installed in " + emptyModules_.Path() + "\n");
    out_.str("");
    // Called directly because Run would refuse the folder: a missing folder is only reported here
    // and the exit code stays kExitOk, whereas the same folder given with --modules is a usage
    // error.
    ASSERT_EQ(gxhost::Formats(work_.File("absent"), out_, err_), gxhost::kExitOk);
    EXPECT_EQ(out_.str(),
              "no translator is installed in " + work_.File("absent") + " (the folder does not exist)\n");
    // A folder named on the command line must hold translators.
    ASSERT_EQ(Run({"--modules", work_.File("absent"), "formats"}), gxhost::kExitUsage);
    EXPECT_EQ(err_.str(), "gxhost: --modules " + work_.File("absent") + ": No such file or directory\n");
}

TEST_F(Commands, ListingAndConvertingWriteNothingIntoTheHome) {
    const std::string home = home_.File("not-yet");
    // Replaces the home from SetUp, which exists already, with a path that does not. Anything the
    // two commands wrote there would have to create the folder, and the last check would see it.
    HostSetHomeDir(home);
    WriteFile(work_.File("in.xyz"), kDrawing);
    ASSERT_EQ(Run({"--modules", kModuleDir, "formats"}), gxhost::kExitOk) << err_.str();
    ASSERT_EQ(gxhost::Convert(kModuleDir, work_.File("in.xyz"), work_.File("out.xyz"), out_, err_),
              gxhost::kExitOk)
        << err_.str();
    EXPECT_FALSE(std::filesystem::exists(home));
}

TEST_F(Commands, ExternalReferencesAreReadThroughTheModuleFolder) {
    // Clears the loader first, so that the reference can only be read through what the formats run
    // below sets up. The same call at the end keeps that loader from reaching later tests.
    XRefSetLoader(nullptr, nullptr);
    ASSERT_EQ(Run({"--modules", kModuleDir, "formats"}), gxhost::kExitOk) << err_.str();
    // A reference to a point list made after the run fills its block through XYZREAD.
    WriteFile(work_.File("site.xyz"), kDrawing);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    GraphicStruct* root = nullptr;
    ASSERT_TRUE(CreateXRef(&root, drawing, work_.File("site.xyz").c_str(), "Site"));
    // The block must carry the name that ReadXRef is given below. The graphics arrive under root,
    // the same pointer that CreateXRef filled in, so the count is taken there.
    BlocksAddBlock(BlocksFromDrawing(drawing), "Site", root);
    // A non-const copy, because ReadXRef is passed path.data() as a writable buffer.
    std::string path = work_.File("site.xyz");
    char message[256] = "";
    EXPECT_TRUE(ReadXRef("Site", drawing, app, path.data(), 0, 0, message, sizeof message, 37, 0, 0)) << message;
    EXPECT_EQ(GraphicCount(root), 3);
    HostDrawingClose(&drawing);
    XRefSetLoader(nullptr, nullptr);
}

TEST_F(Commands, ConvertRoundTripsThroughTheTranslators) {
    WriteFile(work_.File("in.xyz"), kDrawing);
    // The upper-case extension of the output shows that a translator is found whatever the case of
    // the extension.
    ASSERT_EQ(gxhost::Convert(kModuleDir, work_.File("in.xyz"), work_.File("out.XYZ"), out_, err_),
              gxhost::kExitOk)
        << err_.str();
    // The text is the translator's own and not a copy of the input: its own heading replaces the
    // comment "# three graphics", and the blank line is gone.
    EXPECT_EQ(ReadFile(work_.File("out.XYZ")), "# XYZ point lists\n"
                                               "1 0 0 0 10 0 0 10 5 0\n"
                                               "2 -1.5 2.25 3\n"
                                               "6\n");
    // The written file reads back to the same text.
    ASSERT_EQ(gxhost::Convert(kModuleDir, work_.File("out.XYZ"), work_.File("again.xyz"), out_, err_),
              gxhost::kExitOk);
    EXPECT_EQ(ReadFile(work_.File("again.xyz")), ReadFile(work_.File("out.XYZ")));
    // An import-only translator reads; the full one writes.
    WriteFile(work_.File("in.xro"), kDrawing);
    ASSERT_EQ(gxhost::Convert(kModuleDir, work_.File("in.xro"), work_.File("x.xyz"), out_, err_),
              gxhost::kExitOk);
    // The same three graphics came in through the other translator, so the writer must produce the
    // same text as before.
    EXPECT_EQ(ReadFile(work_.File("x.xyz")), ReadFile(work_.File("out.XYZ")));
}

TEST_F(Commands, ConvertReportsTheTranslatorsErrorText) {
    // The first record is valid and the second has a word where a number belongs. One bad record
    // fails the whole conversion, and no output file may be left with the good one.
    WriteFile(work_.File("bad.xyz"), "1 0 0 0\n1 0 0 zero\n");
    EXPECT_EQ(gxhost::Convert(kModuleDir, work_.File("bad.xyz"), work_.File("out.xyz"), out_, err_),
              gxhost::kExitFailed);
    EXPECT_EQ(err_.str(), work_.File("bad.xyz") + ": Illegal Format (-32762)\n");
    EXPECT_FALSE(std::filesystem::exists(work_.File("out.xyz")));

    err_.str("");
    WriteFile(work_.File("good.xyz"), kDrawing);
    EXPECT_EQ(
        gxhost::Convert(kModuleDir, work_.File("good.xyz"), work_.File("no/such/folder/out.xyz"), out_, err_),
        gxhost::kExitFailed);
    // The message names the missing folder and not just the file, and the folder is not created.
    EXPECT_EQ(err_.str(), "gxhost: cannot write " + work_.File("no/such/folder/out.xyz") + ": its folder " +
                              work_.File("no/such/folder") + " does not exist\n");

    err_.str("");
    EXPECT_EQ(gxhost::Convert(kModuleDir, work_.File("missing.xyz"), work_.File("out.xyz"), out_, err_),
              gxhost::kExitFailed);
    EXPECT_EQ(err_.str(),
              "gxhost: cannot read " + work_.File("missing.xyz") + ": No such file or directory\n");
}

TEST_F(Commands, ConvertReportsExceptionsThatLeaveATranslator) {
    // A line starting with "!" makes the test translator throw. In the first case a valid record
    // comes before it, so the exception leaves in the middle of a read. Convert must turn both
    // into a message after the input's path and the exit code kExitFailed.
    const std::pair<const char*, const char*> cases[] = {
        {"1 0 0 0\n!memory\n", ": the translator failed with an exception: Out of memory.\n"},
        {"!std\n", ": the translator failed with an exception: point list too long\n"},
    };
    for (const auto& [content, message] : cases) {
        err_.str("");
        WriteFile(work_.File("in.xyz"), content);
        EXPECT_EQ(gxhost::Convert(kModuleDir, work_.File("in.xyz"), work_.File("out.xyz"), out_, err_),
                  gxhost::kExitFailed);
        EXPECT_EQ(err_.str(), work_.File("in.xyz") + message);
    }
}

TEST_F(Commands, ConvertSaysWhenNoTranslatorTakesAFile) {
    WriteFile(work_.File("in.xyz"), kDrawing);
    // x.abc was never written, yet the answer is a usage error about its extension and not a
    // failure to read. The translator is therefore chosen before the file is opened; missing.xyz
    // in the test above, whose extension is known, gives kExitFailed.
    EXPECT_EQ(gxhost::Convert(kModuleDir, work_.File("x.abc"), work_.File("out.xyz"), out_, err_),
              gxhost::kExitUsage);
    EXPECT_EQ(err_.str(), "gxhost: no translator claims '" + work_.File("x.abc") +
                              "' (extension ABC); installed: XRO, XYZ\n");

    err_.str("");
    EXPECT_EQ(gxhost::Convert(kModuleDir, work_.File("in.xyz"), work_.File("README"), out_, err_),
              gxhost::kExitUsage);
    EXPECT_NE(err_.str().find("(no extension)"), std::string::npos) << err_.str();

    err_.str("");
    // Here a translator does claim the extension but only imports, so the message names it instead
    // of listing what is installed.
    EXPECT_EQ(gxhost::Convert(kModuleDir, work_.File("in.xyz"), work_.File("out.xro"), out_, err_),
              gxhost::kExitUsage);
    EXPECT_EQ(err_.str(), "gxhost: translator GXTEST.XRO.1 claims '" + work_.File("out.xro") +
                              "' but cannot export it\n");

    err_.str("");
    EXPECT_EQ(gxhost::Convert(emptyModules_.Path(), work_.File("in.xyz"), work_.File("o.xyz"), out_, err_),
              gxhost::kExitUsage);
    EXPECT_NE(err_.str().find("installed: none in " + emptyModules_.Path()), std::string::npos);
}

TEST_F(Commands, InfoSummarisesTheDrawing) {
    WriteFile(work_.File("in.xyz"), kDrawing);
    ASSERT_EQ(Run({"--modules", kModuleDir, "info", work_.File("in.xyz")}), gxhost::kExitOk) << err_.str();
    // A copy, since the next Run empties out_ and the dump is compared with this summary.
    std::string text = out_.str();
    EXPECT_NE(text.find("model space: 3 graphics\n  plain: 1\n  arc: 1\n  text: 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("paper space: 0 graphics\n"), std::string::npos) << text;
    // Taken over all the points of kDrawing: x runs from -1.5 in the second record to 10 in the
    // first, y from 0 to 5, and z from 0 to the 3 of the second record.
    EXPECT_NE(text.find("extents: (-1.5, 0, 0) - (10, 5, 3)\n"), std::string::npos) << text;

    ASSERT_EQ(Run({"--modules", kModuleDir, "info", "--dump", work_.File("in.xyz")}), gxhost::kExitOk);
    // The dump must contain the plain summary unbroken and add to it.
    EXPECT_NE(out_.str().find(text), std::string::npos);
    EXPECT_GT(out_.str().size(), text.size());

    // An empty file is a valid drawing without graphics, so it has no extents to print and the run
    // still succeeds.
    WriteFile(work_.File("empty.xyz"), "");
    ASSERT_EQ(Run({"--modules", kModuleDir, "info", work_.File("empty.xyz")}), gxhost::kExitOk);
    EXPECT_NE(out_.str().find("extents: none"), std::string::npos);
}

TEST_F(Commands, UsageErrorsExitWithTwo) {
    // In order: no command, an unknown command, an argument too many, a missing output, a missing
    // input, an option of another command, an unknown option, and --modules without its value.
    const std::vector<std::vector<std::string>> bad = {
        {},       {"frobnicate"},        {"formats", "extra"},   {"convert", "a.xyz"},
        {"info"}, {"--dump", "formats"}, {"--bogus", "formats"}, {"formats", "--modules"},
    };
    for (const auto& args : bad) {
        EXPECT_EQ(Run(args), gxhost::kExitUsage) << testing::PrintToString(args);
        EXPECT_FALSE(err_.str().empty());
    }
    EXPECT_EQ(Run({"--help"}), gxhost::kExitOk);
    EXPECT_NE(out_.str().find("usage: gxhost"), std::string::npos);
    EXPECT_NE(out_.str().find("$GX_MODULE_DIR"), std::string::npos);
}

TEST_F(Commands, ModuleFolderPrecedence) {
    const char* saved = std::getenv("GX_MODULE_DIR");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    std::string savedValue = saved != nullptr ? saved : "";
    setenv("GX_MODULE_DIR", kModuleDir.c_str(), 1);
    EXPECT_EQ(gxhost::ResolveModuleDir("opt", "default"), "opt");
    EXPECT_EQ(gxhost::ResolveModuleDir("", "default"), kModuleDir);
    // The default folder of Run is empty, so two translators can only come from the variable.
    ASSERT_EQ(Run({"formats"}), gxhost::kExitOk);
    EXPECT_NE(out_.str().find("2 translators"), std::string::npos);
    // The variable still names the folder with translators, so this refusal shows that the option
    // wins, here in its "--modules=" form.
    ASSERT_EQ(Run({"--modules=" + emptyModules_.Path(), "formats"}), gxhost::kExitUsage);
    EXPECT_EQ(err_.str(), "gxhost: --modules " + emptyModules_.Path() + ": no translator in this folder\n");
    // An empty variable counts as unset and the default applies.
    setenv("GX_MODULE_DIR", "", 1);
    EXPECT_EQ(gxhost::ResolveModuleDir("", "default"), "default");
    unsetenv("GX_MODULE_DIR");
    EXPECT_EQ(gxhost::ResolveModuleDir("", "default"), "default");
    if (saved != nullptr) setenv("GX_MODULE_DIR", savedValue.c_str(), 1);
}

TEST_F(Commands, OptionsLeaveTheIniFileAsItWas) {
    char path[4096] = "";
    AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
    const std::string ini = path;
    // (INI text before the run, or none for no file; the options of the run)
    const struct {
        // Null means that no file exists before the run and none may exist after it. An empty
        // string means an empty file, which must still be there and still be empty.
        const char* before;
        std::vector<std::string> options;
    } cases[] = {
        {nullptr, {"Stl_Export.varBin=0"}},
        {"[Other]\r\na=1\r\n", {"Stl_Export.varBin=0", "Stl_Export.varAscii=1"}},
        {"[Stl_Export]\r\nvarBin=1\r\n[Other]\r\na=1\r\n", {"Stl_Export.varBin=0", "Stl_Export.varCol=1"}},
        {"[Stl_Export]\r\n[Other]\r\na=1\r\n", {"--option=Stl_Export.varBin=0"}},
        {"", {"A.b=1", "A.b=2"}},
    };
    for (const auto& c : cases) {
        // Removes what the previous case left, so that a case with null really starts without a
        // file; a missing file is no error here.
        std::filesystem::remove(ini);
        if (c.before) WriteFile(ini, c.before);
        std::vector<std::string> args;
        for (const std::string& option : c.options) {
            // A bare "Section.key=value" gets a separate "--option" before it, while an entry that
            // already starts with "--" is passed on as it is, so both spellings are covered.
            if (option.rfind("--", 0) != 0) args.push_back("--option");
            args.push_back(option);
        }
        args.push_back("formats");
        ASSERT_EQ(Run(args), gxhost::kExitOk) << err_.str();
        if (c.before) {
            EXPECT_EQ(ReadFile(ini), c.before);
        } else {
            EXPECT_FALSE(std::filesystem::exists(ini)) << ReadFile(ini);
        }
    }
}

TEST_F(Commands, RegistryPrintsTheHomesRegistry) {
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Gx.Test\\CLSID", REG_SZ, "{1}", 0), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(home_.File("registry.reg")));
    // The key was written as "Gx.Test" and is asked for in lower case: the lookup ignores case,
    // and the output repeats the path as typed, followed by the subkey as stored.
    ASSERT_EQ(Run({"registry", "hkcr\\gx.test"}), gxhost::kExitOk) << err_.str();
    EXPECT_EQ(out_.str(), "GXREG 1\n[hkcr\\gx.test\\CLSID]\n@=\"{1}\"\n");
    ASSERT_EQ(Run({"registry"}), gxhost::kExitOk);
    // Without a path the whole registry is printed, and what was set under HKEY_CLASSES_ROOT
    // appears under HKEY_LOCAL_MACHINE\Software\Classes.
    EXPECT_NE(out_.str().find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\Gx.Test\\CLSID]\n@=\"{1}\"\n"),
              std::string::npos)
        << out_.str();
    EXPECT_EQ(Run({"registry", "HKCR\\Gx.Absent"}), gxhost::kExitFailed);
    EXPECT_EQ(err_.str(), "gxhost: registry: there is no key HKCR\\Gx.Absent\n");
    EXPECT_EQ(Run({"registry", "a", "b"}), gxhost::kExitUsage);
}

TEST_F(Commands, RegisterWritesAndRemovesAServersKeys) {
    const std::string dir = GXOLE_TEST_MODULE_DIR;
    // The line that ends the output of each successful register run, whether it adds or removes
    // keys.
    const std::string registry = "registry: " + home_.File("registry.reg") + "\n";
    ASSERT_EQ(Run({"register", dir + "/GxOleTestServer.so"}), gxhost::kExitOk) << err_.str();
    EXPECT_EQ(out_.str(), "registered GxOleTestServer.so\n" + registry);
    ASSERT_EQ(Run({"registry", "HKCR\\GxTest.Thing.1"}), gxhost::kExitOk);
    EXPECT_EQ(out_.str(),
              "GXREG 1\n[HKCR\\GxTest.Thing.1\\CLSID]\n@=\"{6F1D0001-5A3B-4C2D-9E8F-0A1B2C3D4E5F}\"\n");
    // By name in the module folder.
    ASSERT_EQ(Run({"--modules", dir, "register", "--unregister", "GxOleTestServer"}), gxhost::kExitOk)
        << err_.str();
    EXPECT_EQ(out_.str(), "unregistered GxOleTestServer.so\n" + registry);
    // The key printed a moment ago is gone, so looking it up fails.
    EXPECT_EQ(Run({"registry", "HKCR\\GxTest.Thing.1"}), gxhost::kExitFailed);
    // Every module of the folder that registers itself.
    ASSERT_EQ(Run({"--modules", dir, "register"}), gxhost::kExitOk) << err_.str();
    EXPECT_EQ(out_.str(), "registered GxOleNoClassObject.so\nregistered GxOleTestServer.so\n" + registry);
    EXPECT_EQ(Run({"register", "NoSuchModule"}), gxhost::kExitUsage);
    // The option --unregister belongs to register and is a usage error with another command.
    EXPECT_EQ(Run({"--unregister", "formats"}), gxhost::kExitUsage);
}

TEST_F(Commands, TypelibPrintsALibraryAsIdl) {
    const std::string dir = GXOLE_TEST_MODULE_DIR;
    // The number after the slash selects one of the module's type libraries, here the one named
    // GXTESTTL2. The file given further down is a library by itself and needs no number.
    ASSERT_EQ(Run({"--modules", dir, "typelib", "GxOleTestServer/2"}), gxhost::kExitOk) << err_.str();
    EXPECT_NE(out_.str().find("library GXTESTTL2\n"), std::string::npos) << out_.str();
    ASSERT_EQ(Run({"typelib", GXTESTLIB_FILE}), gxhost::kExitOk) << err_.str();
    EXPECT_NE(out_.str().find("interface IGxMore : IGxCalls {"), std::string::npos) << out_.str();
    // The module exists but has no library 7, which is a failed run; leaving out the argument
    // altogether is a usage error.
    EXPECT_EQ(Run({"typelib", dir + "/GxOleTestServer.so/7"}), gxhost::kExitFailed);
    EXPECT_EQ(Run({"typelib"}), gxhost::kExitUsage);
}

} // namespace
