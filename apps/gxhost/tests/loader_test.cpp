/*
 * Loads translator libraries one at a time, by whole folder and on demand, and checks what the
 * host learns from each: its descriptor, its entries, or the reason it was refused. A loaded
 * translator keeps its library in memory until it is destroyed, so several tests watch module
 * handles to see when loading and unloading happen. The folder tests compare choices made lazily
 * with those made over a full scan. The last test drives the same translators through the
 * external-reference loader into a drawing. Message box responder, fixture mode and reference
 * loader are shared by the process, so tests that change them set them back.
 */
#include "hostloader.h"
#include "test_util.h"

#include "coredb/blocks.h"
#include "gxwin.h"
#include "hostapp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gxhost_test::kLanguagePath;
using gxhost_test::kModuleDir;
using gxhost_test::kXroPath;
using gxhost_test::kXyzPath;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;

TEST(Loader, BindsEveryEntryOfAFullTranslator) {
    HostTranslator::LoadResult r = HostTranslator::Load(kXyzPath);
    ASSERT_EQ(r.status, HostTranslator::LoadStatus::Loaded) << r.message;
    const HostTranslator& t = *r.translator;
    EXPECT_EQ(t.Path(), kXyzPath);
    EXPECT_NE(t.Module(), nullptr);
    EXPECT_EQ(t.Descriptor().text, "GXTEST.XYZ.1,Test point lists,1,100,XYZ,XYZ");
    EXPECT_EQ(t.Descriptor().stem, "XYZ");
    EXPECT_EQ(t.Descriptor().extension, "XYZ");
    // The bound entry must be the very function exported as the stem followed by CHECK, here
    // XYZCHECK.
    EXPECT_EQ(t.CheckEntry(), reinterpret_cast<FilterCheckProc>(
                                  reinterpret_cast<void (*)()>(GetProcAddress(t.Module(), "XYZCHECK"))));
    EXPECT_NE(t.SetupEntry(), nullptr);
    EXPECT_NE(t.ExplainEntry(), nullptr);
    EXPECT_TRUE(t.CanImport());
    EXPECT_TRUE(t.CanExport());

    // Check answers 0 for a file the translator takes and -1 otherwise. The extension is what
    // follows the last dot of the file name, in any letter case: the dot in "dir.v2" does not
    // count, "xyz2" is not a match, and a bare "xyz" has no extension.
    EXPECT_EQ(t.Check("dir.v2/a.xyz", 0), 0);
    EXPECT_EQ(t.Check("A.XyZ", 0), 0);
    EXPECT_EQ(t.Check("a.xyz", 1), -1);
    EXPECT_EQ(t.Check("a.xyz2", 0), -1);
    EXPECT_EQ(t.Check("xyz", 0), -1);
    EXPECT_EQ(t.Explain(-32762), "Illegal Format");
    // A code the translator does not know still gets a text.
    EXPECT_EQ(t.Explain(5), "Unknown Error");

    gx::ClearMessageBoxLog();
    // The responder answers the setup box in place of a user: Cancel makes Setup return 0, OK
    // makes it return 1. The previous responder is put back before the ASSERT below, which could
    // leave the test early.
    gx::MessageBoxResponder previous = gx::SetMessageBoxResponder(
        [](HWND, const std::string&, const std::string&, UINT) { return IDCANCEL; });
    EXPECT_EQ(t.Setup(AppGetCurrentApp(), 1), 0);
    gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    EXPECT_EQ(t.Setup(AppGetCurrentApp(), 0), 1);
    gx::SetMessageBoxResponder(previous);
    ASSERT_EQ(gx::MessageBoxLog().size(), 2u);
    EXPECT_EQ(gx::MessageBoxLog()[0].text, "The point-list import has no options.");
}

TEST(Loader, RecordsMissingEntriesOfAnImportOnlyTranslator) {
    HostTranslator::LoadResult r = HostTranslator::Load(kXroPath);
    ASSERT_EQ(r.status, HostTranslator::LoadStatus::Loaded) << r.message;
    const HostTranslator& t = *r.translator;
    EXPECT_EQ(t.Descriptor().stem, "XRO");
    EXPECT_NE(t.CheckEntry(), nullptr);
    EXPECT_TRUE(t.CanImport());
    EXPECT_FALSE(t.CanExport());
    // Entries the library lacks stay null, and the calls through them still return: Setup gives 0,
    // Write gives kNoEntry and Explain gives an empty string.
    EXPECT_EQ(t.SetupEntry(), nullptr);
    EXPECT_EQ(t.ExplainEntry(), nullptr);
    EXPECT_EQ(t.Check("a.xro", 0), 0);
    EXPECT_EQ(t.Setup(nullptr, 1), 0);
    EXPECT_EQ(t.Write("a.xro", 0, nullptr, nullptr, nullptr, 0), HostTranslator::kNoEntry);
    EXPECT_EQ(t.Explain(-32762), "");
}

TEST(Loader, TellsNonTranslatorsFromLibrariesThatDoNotLoad) {
    // The language module is a sound library that loads but is no translator, which is a different
    // status from a library that cannot be loaded.
    HostTranslator::LoadResult notTranslator = HostTranslator::Load(kLanguagePath);
    EXPECT_EQ(notTranslator.status, HostTranslator::LoadStatus::NotTranslator);
    EXPECT_EQ(notTranslator.translator, nullptr);

    TempDir dir;
    gxhost_test::WriteFile(dir.File("Broken.so"), "not a shared library");
    // A file with the wrong content and a file that does not exist end in the same status, each
    // with a message.
    for (const std::string& path : {dir.File("Broken.so"), dir.File("Missing.so")}) {
        HostTranslator::LoadResult r = HostTranslator::Load(path);
        EXPECT_EQ(r.status, HostTranslator::LoadStatus::LoadFailed) << path;
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(r.translator, nullptr);
    }
}

// FilterInit variants that give no usable descriptor. The module is loaded (and so kept) by the
// test first, to switch the fixture's FilterInit before the loader calls it. Leak detection checks
// that the loader destroys every array it is given.
struct InitCase {
    // Handed to XyzFixtureSetInit to pick how FilterInit answers. Mode 0 uses the descriptor
    // below, and mode 0 with null puts the fixture back to normal.
    int mode;
    // Null for modes 1 to 5, whose results do not depend on a text.
    const char* descriptor;
    HostTranslator::LoadStatus status;
    const char* description; // when loaded
};

class LoaderInit : public testing::TestWithParam<InitCase> {};

TEST_P(LoaderInit, OwnsAndChecksTheDescriptorArray) {
    const InitCase& c = GetParam();
    HMODULE pin = LoadLibraryA(kXyzPath.c_str());
    ASSERT_NE(pin, nullptr);
    auto setInit = reinterpret_cast<void (*)(int, const char*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(pin, "XyzFixtureSetInit")));
    ASSERT_NE(setInit, nullptr);
    setInit(c.mode, c.descriptor);
    HostTranslator::LoadResult r = HostTranslator::Load(kXyzPath);
    // The reset has to come before the pin is released: after a failed load the pin may be the
    // last reference, and setInit would then point into an unloaded library. It also comes before
    // the checks, so a failing case cannot spoil the next one.
    setInit(0, nullptr);
    FreeLibrary(pin);
    EXPECT_EQ(r.status, c.status) << r.message;
    if (c.status == HostTranslator::LoadStatus::Loaded) {
        ASSERT_NE(r.translator, nullptr);
        EXPECT_EQ(r.translator->Descriptor().description, c.description);
    } else {
        EXPECT_EQ(r.translator, nullptr);
        EXPECT_FALSE(r.message.empty());
    }
}

// The first case has a comma inside its description, seven pieces in all. The identifier is taken
// from the front and the last four fields from the back, so what remains between them is "Points,
// lines and more". "ID,only three,XYZ" has too few fields for that and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderInit,
    testing::Values(InitCase{0, "ID,Points, lines and more,1,100,XYZ,XYZ", HostTranslator::LoadStatus::Loaded,
                             "Points, lines and more"},
                    InitCase{0, "ID,only three,XYZ", HostTranslator::LoadStatus::BadDescriptor, ""},
                    InitCase{1, nullptr, HostTranslator::LoadStatus::BadDescriptor, ""}, // no array
                    InitCase{2, nullptr, HostTranslator::LoadStatus::BadDescriptor, ""}, // result 0
                    InitCase{3, nullptr, HostTranslator::LoadStatus::BadDescriptor, ""}, // UTF-16 text
                    InitCase{4, nullptr, HostTranslator::LoadStatus::BadDescriptor, ""}, // VT_I4 array
                    InitCase{5, nullptr, HostTranslator::LoadStatus::BadDescriptor, ""}  // no element
                    ));

TEST(Loader, UnloadsTheModuleWithTheTranslator) {
    // The test only means something if nobody else holds the module, so this is checked first.
    ASSERT_EQ(GetModuleHandleA(kXyzPath.c_str()), nullptr);
    {
        // The inner block ends the life of the result, and with it the translator that holds the
        // module.
        HostTranslator::LoadResult r = HostTranslator::Load(kXyzPath);
        ASSERT_EQ(r.status, HostTranslator::LoadStatus::Loaded);
        EXPECT_EQ(GetModuleHandleA(kXyzPath.c_str()), r.translator->Module());
    }
    EXPECT_EQ(GetModuleHandleA(kXyzPath.c_str()), nullptr);
}

TEST(Scan, LoadsTranslatorsInNameOrderAndSkipsOtherLibraries) {
    TranslatorScan scan = ScanTranslators(kModuleDir);
    // XRO comes before XYZ because the libraries are taken in name order.
    ASSERT_EQ(scan.translators.size(), 2u);
    EXPECT_EQ(scan.translators[0]->Descriptor().stem, "XRO");
    EXPECT_EQ(scan.translators[1]->Descriptor().stem, "XYZ");
    // The libraries that are no translators: the test tool module and the language module.
    EXPECT_EQ(scan.skipped, (std::vector<std::string>{kModuleDir + "/TestTools.so", kLanguagePath}));
    EXPECT_TRUE(scan.failures.empty());
}

TEST(Scan, ReportsALibraryThatFailsToLoadAndGoesOn) {
    TempDir dir;
    std::filesystem::copy_file(kXyzPath, dir.File("Xyz.so"));
    gxhost_test::WriteFile(dir.File("Broken.so"), "not a shared library");
    // The text file, the library with the "lib" prefix and the folder named like a library are
    // passed over in silence: they show up neither as failures nor as skipped.
    gxhost_test::WriteFile(dir.File("notes.txt"), "not a library at all");
    gxhost_test::WriteFile(dir.File("libhelper.so"), "a library the modules use, not loaded as one");
    std::filesystem::create_directory(dir.File("Folder.so"));
    TranslatorScan scan = ScanTranslators(dir.Path());
    ASSERT_EQ(scan.translators.size(), 1u);
    EXPECT_EQ(scan.translators[0]->Path(), dir.File("Xyz.so"));
    ASSERT_EQ(scan.failures.size(), 1u);
    EXPECT_EQ(scan.failures[0].path, dir.File("Broken.so"));
    EXPECT_TRUE(scan.skipped.empty());

    // A folder that does not exist gives an empty scan, not a failure.
    TranslatorScan none = ScanTranslators(dir.File("does-not-exist"));
    EXPECT_TRUE(none.translators.empty());
    EXPECT_TRUE(none.failures.empty());
}

// A folder's translators are loaded as requests reach them: a library that exports no FilterInit is
// never loaded, a choice loads the translators in file-name order only up to the one it takes, and
// every choice is the one ChooseTranslator makes over the whole scan. Copies in a folder of their own
// are new files to the dynamic linker, whatever other tests hold loaded.
TEST(Scan, LoadsOnlyTheTranslatorsARequestReaches) {
    TempDir dir;
    const std::string xro = dir.File("A.so"), xyz = dir.File("B.so"), language = dir.File("C.so");
    std::filesystem::copy_file(kXroPath, xro);
    std::filesystem::copy_file(kXyzPath, xyz);
    std::filesystem::copy_file(kLanguagePath, language);
    // GetModuleHandleA looks a module up without loading it or adding a reference, so asking does
    // not disturb what is measured.
    auto loaded = [](const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; };

    // Making the folder object loads nothing yet.
    TranslatorFolder folder(dir.Path());
    EXPECT_FALSE(loaded(xro) || loaded(xyz) || loaded(language));
    // A.so takes the file, so the search stops before B.so.
    const TranslatorChoice first = folder.Choose("a.xro", true);
    ASSERT_NE(first.translator, nullptr);
    EXPECT_EQ(first.translator->Path(), xro);
    EXPECT_TRUE(loaded(xro));
    EXPECT_FALSE(loaded(xyz) || loaded(language));
    EXPECT_TRUE(folder.TakeNewFailures().empty());

    // The full scan loads both translators and keeps them, so from here on only the language
    // library can still show that it was left alone.
    const TranslatorScan whole = ScanTranslators(dir.Path());
    EXPECT_EQ(whole.skipped, std::vector<std::string>{language});
    struct Case {
        const char* file;
        bool import;
    };
    // The cases cover a file whose translator can only import asked for export, a match in another
    // letter case, an export that works, an extension nobody claims and a name without one.
    for (const Case& c : {Case{"a.xro", false}, Case{"a.XYZ", true}, Case{"a.xyz", false}, Case{"a.txt", true},
                          Case{"noextension", false}}) {
        SCOPED_TRACE(c.file);
        const TranslatorChoice lazy = folder.Choose(c.file, c.import), full = ChooseTranslator(whole, c.file, c.import);
        // The folder and the scan hold separate translator objects, so paths are compared, not
        // pointers. An empty string stands for no translator.
        EXPECT_EQ(lazy.translator ? lazy.translator->Path() : "", full.translator ? full.translator->Path() : "");
        EXPECT_EQ(lazy.claimant ? lazy.claimant->Path() : "", full.claimant ? full.claimant->Path() : "");
    }
    EXPECT_EQ(folder.All().translators.size(), 2u);
    EXPECT_EQ(folder.All().skipped, std::vector<std::string>{language});
    // The library that is no translator was never loaded: its symbols were read from the file.
    EXPECT_FALSE(loaded(language));

    // A library that does not load is told once, when a request reaches it.
    gxhost_test::WriteFile(dir.File("0Broken.so"), "not a shared library");
    // "0Broken.so" sorts before "A.so", so a choice meets it first. A fresh folder object is made
    // after the file is written; it has no failure to tell until Choose runs, and the broken
    // library does not stop the search from reaching B.so.
    TranslatorFolder broken(dir.Path());
    EXPECT_TRUE(broken.TakeNewFailures().empty());
    EXPECT_NE(broken.Choose("a.xyz", true).translator, nullptr);
    const std::vector<TranslatorScan::Failure> failures = broken.TakeNewFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, dir.File("0Broken.so"));
    // Taking the failures empties the list, so a second call has nothing to tell.
    EXPECT_TRUE(broken.TakeNewFailures().empty());
}

// The host's loader of external references reads a referenced file through the translator that
// claims it into a drawing of its own and copies that model space into the reference's block.
TEST(XRefLoader, ReadsAReferencedFileThroughItsTranslatorIntoTheBlock) {
    TempDir dir;
    WriteFile(dir.File("site.xyz"), "1 1 2 3 4 5 6\n1 7 8 9\n");
    WriteFile(dir.File("bad.xyz"), "x\n");
    WriteFile(dir.File("throws.xyz"), "!std\n");
    WriteFile(dir.File("site.abc"), "1 1 2 3\n");
    InstallTranslatorXRefLoader(kModuleDir);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = HostDrawingNew(app);
    TableStruct* blocks = BlocksFromDrawing(drawing);
    // Makes an empty reference block, enters it in the block table and then has ReadXRef fill it
    // by name. The entry must come before the read, which is given only the name. Each call adds a
    // block, so the table's count gives the next call a new name. Returns the block's root, or
    // null when a step fails.
    auto read = [&](const std::string& file, std::string& message) -> GraphicStruct* {
        GraphicStruct* root = nullptr;
        const std::string name = "B" + std::to_string(TableCount(blocks));
        if (!CreateXRef(&root, drawing, file.c_str(), name.c_str())) return nullptr;
        BlocksAddBlock(blocks, name.c_str(), root);
        // ReadXRef is given a writable, null-terminated path, so the constant string is copied
        // first.
        std::vector<char> path(file.begin(), file.end());
        path.push_back('\0');
        // Starts as "?" so that an empty message after a good read proves that ReadXRef wrote to
        // the buffer.
        char text[256] = "?";
        const int ok = ReadXRef(name.c_str(), drawing, app, path.data(), 0, 0, text, sizeof text, 37, 0, 0);
        message = text;
        return ok ? root : nullptr;
    };

    std::string message;
    GraphicStruct* root = read(dir.File("site.xyz"), message);
    ASSERT_NE(root, nullptr) << message;
    EXPECT_EQ(message, "");
    // Each line of site.xyz became one graphic. After the leading 1 the numbers are read in
    // threes, so the first line gives the points (1, 2, 3) and (4, 5, 6) and the second gives (7,
    // 8, 9).
    ASSERT_EQ(GraphicCount(root), 2);
    // The position is the cursor of the walk: GraphicFirst sets it, and GraphicNext moves on from
    // it.
    HostPosition position = 0;
    GraphicStruct* first = GraphicFirst(root, &position);
    ASSERT_EQ(GraphicVertexCount(first), 2);
    EXPECT_EQ(VertexGetZ(GraphicVertexAt(first, 1)), 6);
    EXPECT_EQ(VertexGetX(GraphicVertexAt(GraphicNext(root, &position), 0)), 7);

    // Three ways to fail, each with its own message: no translator claims the extension, the
    // translator returns an error code that is put into words with the code behind it, and a read
    // that ends with the translator's own text.
    EXPECT_EQ(read(dir.File("site.abc"), message), nullptr);
    EXPECT_EQ(message, "no translator reads " + dir.File("site.abc"));
    EXPECT_EQ(read(dir.File("bad.xyz"), message), nullptr);
    EXPECT_EQ(message, dir.File("bad.xyz") + ": Illegal Format (-32762)");
    EXPECT_EQ(read(dir.File("throws.xyz"), message), nullptr);
    EXPECT_NE(message.find("point list too long"), std::string::npos) << message;
    HostDrawingClose(&drawing);
    // The loader was installed for the whole process, so it is removed for the tests that follow.
    XRefSetLoader(nullptr, nullptr);
}

} // namespace
