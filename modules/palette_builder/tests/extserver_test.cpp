// The registration scan: its log lines byte for byte, the lock of the named event, the walk of a
// folder by server file kind, and the classification of type-library classes.
#include <extserver.h>
#include <gxole.h>
#include <gxwin.h>
#include <registrarfixture.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace extserver_test {

namespace fs = std::filesystem;

// Shared by the registrar, which appends, and the fixture, which clears it in SetUp; the static
// would otherwise carry calls over into the next test.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// The last part of a path of either separator.
std::string FileOf(const std::string& path) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return path.substr(path.find_last_of("/\\") + 1);
}

// StringFromCLSID allocates the text with the COM task allocator, so it is copied first and then
// released with CoTaskMemFree.
std::string ClsidText(REFCLSID clsid) {
    LPOLESTR text = nullptr;
    StringFromCLSID(clsid, &text);
    std::string out = gx::WideToAnsi(text);
    CoTaskMemFree(text);
    return out;
}

// Records what the scan hands it; keeps nothing, so the scan frees it after a class call.
class TestRegistrar : public CExtServer<TestRegistrar> {
public:
    static constexpr GUID kRegistrarIID = {0x3C1E7A01, 0x52D4, 0x4F0B, {0x9C, 0x61, 0x7E, 0x2B, 0x5A, 0x9D, 0x0F, 0x10}};
    // Constructions minus destructions; the fixture's Scan expects 0 afterwards, which catches
    // both a leaked registrar and one deleted twice.
    static inline int alive = 0;
    TestRegistrar() { ++alive; }
    ~TestRegistrar() override { --alive; }
    int Register(TableStruct*, const char* path) override {
        Calls().push_back("library " + FileOf(path));
        // A library call hands the object over, so it must delete itself here. The two class calls
        // below return 0 and leave the deletion to the scan.
        delete this;
        return 1;
    }
    int RegisterInterfaceClass(TableStruct*, REFCLSID clsid) override {
        Calls().push_back("interface " + ClsidText(clsid) + " " + FileOf(Path()));
        return 0;
    }
    int RegisterDispatchClass(TableStruct*, REFCLSID clsid) override {
        Calls().push_back("dispatch " + ClsidText(clsid));
        return 0;
    }
};

// LogLine takes a va_list, so this wrapper turns a plain argument list into one.
std::string Line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = extserver::LogLine(format, args);
    va_end(args);
    return line;
}

// A format with at least one "%s" is followed by the format itself in fstr tags and one arg tag
// per text; numbers get no tag. The line feed ends up last, and one is added when the format has
// none.
TEST(ExtServerLog, LinesCarryTheFormatAndEachTextArgumentTagged) {
    struct Case {
        std::string line;
        std::string expected;
    } cases[] = {
        {Line("Korvan starts to register %s ...", "_ExternalPalettes_"),
         "Korvan starts to register _ExternalPalettes_ ...<fstr>Korvan starts to register %s ...</fstr>"
         "<arg>_ExternalPalettes_</arg>\n"},
        {Line("Korvan starts to register %s  from %s ...", "a", "b"),
         "Korvan starts to register a  from b ...<fstr>Korvan starts to register %s  from %s ...</fstr>"
         "<arg>a</arg><arg>b</arg>\n"},
        {Line("no texts here"), "no texts here\n"},
        {Line("ends with a line feed\n"), "ends with a line feed\n"},
        {Line("%s\n", "x"), "x\n<fstr>%s\n</fstr><arg>x</arg>\n"},
        {Line("100%% sure %d", 5), "100% sure 5\n"},
        // "%%s" counts as a "%s": its argument is read and tagged although the text shows "%s".
        {Line("%%s and %s", "a", "b"), "%s and a<fstr>%%s and %s</fstr><arg>a</arg><arg>b</arg>\n"},
        {Line("%s", ""), "<fstr>%s</fstr><arg></arg>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

// Two lengths are tried: with 5000 characters the tags alone exceed the buffer, with 3000 they fit
// and only the message has to give way.
TEST(ExtServerLog, ATextTooLongForTheBufferIsCutSoTheTagsAndLineFeedFit) {
    const std::string long_(5000, 'a');
    const std::string line = Line("%s", long_.c_str());
    EXPECT_LE(line.size(), extserver::kLogBuffer - 1);
    EXPECT_EQ(line.back(), '\n');
    // Even the tags alone overflow here: they are cut, the line feed stays.
    EXPECT_EQ(line.substr(0, 11), "<fstr>%s</f");
    const std::string shorter(3000, 'b');
    const std::string fits = Line("%s", shorter.c_str());
    // The tags take 20 + 3000 + 7 = 3027 characters here, line feed included, so the message keeps
    // kLogBuffer - 1 - 3027 of its 3000 characters.
    const std::string tags = "<fstr>%s</fstr><arg>" + shorter + "</arg>\n";
    ASSERT_EQ(fits.size(), extserver::kLogBuffer - 1);
    EXPECT_EQ(fits.substr(fits.size() - tags.size()), tags) << "the tags whole, the message cut";
    EXPECT_EQ(fits.substr(0, fits.size() - tags.size()), std::string(fits.size() - tags.size(), 'b'));
}

// Covers three states of the event: not existing, free, and held by someone else. The line is
// written in each of them, the last time only after a wait.
TEST(ExtServerLog, WritesUnderTheNamedEventAndGivesUpOnOneLeftSignalled) {
    testing::internal::CaptureStdout();
    TestRegistrar::Log("without the event %s", "a");
    // A manual-reset event, at first not signalled. Being manual-reset, it keeps its state through
    // the zero-timeout waits below, which therefore only look at it.
    HANDLE lock = CreateEventA(nullptr, TRUE, FALSE, "_LOCK_REDIRECT_INPUT_");
    ASSERT_NE(lock, nullptr);
    TestRegistrar::Log("with the event %s", "b");
    EXPECT_EQ(WaitForSingleObject(lock, 0), DWORD(WAIT_TIMEOUT)) << "reset after the write";
    SetEvent(lock); // left signalled by a writer that died
    HostTraceClear();
    const auto start = std::chrono::steady_clock::now();
    TestRegistrar::Log("stuck %s", "c");
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the writer really waited for the event, the generous upper one
    // that it gave up, even on a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(WaitForSingleObject(lock, 0), DWORD(WAIT_OBJECT_0)) << "a writer without the lock leaves it as it was";
    CloseHandle(lock);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "without the event a<fstr>without the event %s</fstr><arg>a</arg>\n"
                   "with the event b<fstr>with the event %s</fstr><arg>b</arg>\n"
                   "stuck c<fstr>stuck %s</fstr><arg>c</arg>\n");
    // The line written without the lock must also leave a note in the host trace; its exact
    // wording beyond "unlocked" is left open.
    bool traced = false;
    for (const HostTraceLine& l : HostTraceLines())
        traced |= l.text.find("unlocked") != std::string::npos;
    EXPECT_TRUE(traced);
}

class ExtServerScan : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs this writable string, and
        // the finished path is read back from it.
        std::string tmpl = (fs::temp_directory_path() / "gxscan_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Calls().clear();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Folder() const { return dir_.string() + "\\"; }
    // The log goes to standard output, so it is captured around the scan and handed out on
    // request. The result is a copy of the recorded calls, in the order in which the scan made
    // them.
    std::vector<std::string> Scan(std::string* log = nullptr) {
        testing::internal::CaptureStdout();
        TableStruct* table = TestRegistrar::Scan("_ScanTest_", Folder().c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        if (log) *log = out;
        EXPECT_NE(table, nullptr);
        // The table belongs to the caller of Scan, so it is disposed of here, after which no
        // registrar may be left alive.
        if (table) TableDispose(&table);
        EXPECT_EQ(TestRegistrar::alive, 0) << "registrars that keep nothing are freed";
        return Calls();
    }
    fs::path dir_;
};

TEST_F(ExtServerScan, AnEmptyFolderGetsItsTableAndTheFirstAndLastLine) {
    std::string log;
    EXPECT_TRUE(Scan(&log).empty());
    EXPECT_EQ(log, "Korvan starts to register _ScanTest_ ...<fstr>Korvan starts to register %s ...</fstr>"
                   "<arg>_ScanTest_</arg>\n"
                   "Korvan finished registration of _ScanTest_ ...<fstr>Korvan finished registration of %s ...</fstr>"
                   "<arg>_ScanTest_</arg>\n");
}

// One folder holds a good library, a file that only looks like one, a type library, an unrelated
// text file and a directory with a library's ending. The list of calls shows what reached the
// registrar, the log which files were tried.
TEST_F(ExtServerScan, LibrariesGoToRegisterAndTypeLibraryClassesAreClassifiedLastToFirst) {
    fs::copy_file(std::string(PALETTE_FIXTURE_DIR) + "/probe.so", dir_ / "b.so");
    fs::copy_file(std::string(PALETTE_FIXTURE_DIR) + "/text.so", dir_ / "a.so"); // no library: skipped silently
    fs::copy_file(REGISTRAR_FIXTURE_TLB, dir_ / "classes.gxtlb");
    std::ofstream(dir_ / "readme.txt") << "matches no kind";
    fs::create_directory(dir_ / "folder.so");
    std::string log;
    const std::vector<std::string> calls = Scan(&log);
    const std::string other = ClsidText(CLSID_OtherClass), own = ClsidText(CLSID_OwnClass);
    // The library comes first although "classes.gxtlb" would sort between the two kinds' names
    // only by chance: the walk goes by file kind, and within the type library from the last class
    // to the first.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "library b.so",
                         "interface " + ClsidText(CLSID_MixedClass) + " classes.gxtlb", // walk ends at the own one
                         "dispatch " + ClsidText(CLSID_EventsClass),                    // a plain dispinterface
                         // PlainClass: a custom interface only, skipped
                         "dispatch " + other,
                         "interface " + ClsidText(CLSID_DerivedClass) + " classes.gxtlb", // through its vtable view
                         "interface " + own + " classes.gxtlb",
                     }));
    // a.so is announced in the log although it never reaches Register, so the announcement comes
    // before the attempt to load. The text file and the directory are not even announced.
    EXPECT_NE(log.find("Korvan starts to register _ScanTest_  from a.so ..."), std::string::npos);
    EXPECT_NE(log.find("Korvan finished registration of _ScanTest_  from classes.gxtlb ..."), std::string::npos);
    EXPECT_EQ(log.find("readme.txt"), std::string::npos);
    EXPECT_EQ(log.find("folder.so"), std::string::npos);
}

} // namespace extserver_test
