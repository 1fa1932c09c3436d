// CFile and CStdioFile on open files: lines of any length, text-mode line ends, appending, failures
// as exceptions; and CMenu::LoadMenu from this program's resources.
#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the file classes against real files in a temporary directory made afresh for each test.
// Write and Contents go through binary standard streams, so the bytes on disk are seen without
// line-end translation, while Lines reads through CStdioFile itself. Tests of failing opens cover
// both ways of reporting: a return value with a filled-in exception object, and a thrown
// exception. A last test, outside the fixture, loads a menu from the program's resources.
class StdioFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable string, which
        // afterwards holds the directory's real name.
        std::string tmpl = (fs::temp_directory_path() / "gxstdio.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> Lines(const std::string& path, UINT type = CFile::typeText) {
        CStdioFile file(path.c_str(), CFile::modeRead | type);
        std::vector<std::string> lines;
        CString line;
        // ReadString returns FALSE at the end of the file. Each line is copied with its explicit
        // length, so an embedded NUL does not cut it short.
        while (file.ReadString(line))
            lines.emplace_back(line.GetString(), static_cast<size_t>(line.GetLength()));
        return lines;
    }

    std::string dir_;
};

TEST_F(StdioFile, ReadsLinesOfAnyLength) {
    const std::string longLine(200000, 'k');
    // The length 10 keeps the NUL inside the literal, where a plain C string would end. The first
    // "\n" ends the long line and the second yields the empty line; "last" has no line end and
    // still counts as a line.
    const std::string path = Write("a.txt", "[ET_Aliases]\r\nl=Draw|Line\n" + longLine + std::string("\n\nx\0y\nlast", 10));
    const std::vector<std::string> lines = Lines(path);
    const std::vector<std::string> expected = {"[ET_Aliases]", "l=Draw|Line", longLine, "", std::string("x\0y", 3), "last"};
    EXPECT_EQ(lines, expected);
    // Binary mode keeps the "\r".
    EXPECT_EQ(Lines(path, CFile::typeBinary)[0], "[ET_Aliases]\r");
    EXPECT_TRUE(Lines(Write("empty.txt", "")).empty());

    CStdioFile file(path.c_str(), CFile::modeRead);
    char buf[8];
    ASSERT_NE(file.ReadString(buf, sizeof buf), nullptr);
    // The size includes the terminator, so a buffer of 8 receives 7 characters.
    EXPECT_STREQ(buf, "[ET_Ali");
}

TEST_F(StdioFile, AppendsWithoutTruncating) {
    const std::string path = Write("log.txt", "a=1\n");
    for (const char* pair : {"b=2\n", "c=3\n"}) {
        CStdioFile file(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText);
        // SeekToEnd returns the new offset, which is the file size: 4 on the first pass, then 9
        // once "b=2" and its CR LF are added.
        EXPECT_EQ(file.SeekToEnd(), Contents(path).size());
        file.WriteString(pair);
        file.Flush();
        file.Close();
    }
    EXPECT_EQ(Contents(path), "a=1\nb=2\r\nc=3\r\n"); // text mode writes CR LF

    CFile plain;
    ASSERT_TRUE(plain.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)); // truncates
    plain.Write("z", 1);
    EXPECT_EQ(plain.GetLength(), 1u);
    plain.Close();
    EXPECT_EQ(Contents(path), "z");
}

TEST_F(StdioFile, TextModeWritesCrLfAndBinaryModeBytes) {
    // Each case writes the same 8 bytes. Text mode turns the three "\n" into CR LF, giving 11
    // bytes on disk; binary mode leaves 8.
    const struct {
        const char* name;
        bool stdio;
        UINT type;
        const char* expected;
    } kCases[] = {
        {"stdio text", true, CFile::typeText, "<p>\r\n\r\nA\r\nB"},
        {"stdio binary", true, CFile::typeBinary, "<p>\n\nA\nB"},
        {"file text", false, CFile::typeText, "<p>\r\n\r\nA\r\nB"},
        {"file binary", false, 0, "<p>\n\nA\nB"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/page.htm";
        const UINT flags = CFile::modeCreate | CFile::modeWrite | c.type;
        if (c.stdio) {
            CStdioFile file(path.c_str(), flags);
            file.WriteString("<p>\n");
            // Write must translate line ends in text mode just as WriteString does, so the content
            // is split between the two.
            file.Write("\nA\nB", 4);
            file.Close();
        } else {
            CFile file(path.c_str(), flags);
            file.Write("<p>\n\nA\nB", 8);
            file.Close();
        }
        EXPECT_EQ(Contents(path), c.expected);
        if (c.type == CFile::typeText) { // read back in text mode: the lines as written
            CStdioFile in(path.c_str(), CFile::modeRead | CFile::typeText);
            CString line;
            std::vector<std::string> lines;
            while (in.ReadString(line))
                lines.emplace_back(line);
            EXPECT_EQ(lines, (std::vector<std::string>{"<p>", "", "A", "B"}));
        }
    }
}

TEST_F(StdioFile, FileErrorIsReportedThroughTheMessageBox) {
    std::vector<std::string> texts;
    // The responder answers in place of a message box, so ReportError returns without waiting for
    // a user. It captures texts by reference, so the previous responder has to be put back before
    // this test returns.
    auto previous = gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string&, UINT) {
        texts.push_back(text);
        return IDOK;
    });
    // The folder "no" does not exist, so even modeCreate cannot make the file.
    const std::string path = dir_ + "/no/page.htm";
    int answer = 0, cause = 0;
    try {
        CStdioFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    } catch (CFileException* e) {
        // The cause is copied out because Delete ends the exception object's life.
        cause = e->m_cause;
        answer = e->ReportError();
        e->Delete();
    }
    gx::SetMessageBoxResponder(previous);
    EXPECT_EQ(cause, CFileException::fileNotFound);
    EXPECT_EQ(answer, IDOK);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(path), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(std::strerror(ENOENT)), std::string::npos) << texts[0];
}

TEST_F(StdioFile, FailuresAreReportedAsTheirCause) {
    CFileException error;
    CStdioFile file;
    // Open reports a failure by returning FALSE and filling in the exception object, whereas the
    // constructor used further down throws.
    EXPECT_FALSE(file.Open((dir_ + "/missing.txt").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.Open(dir_.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::invalidFile);
    EXPECT_FALSE(file.Open((dir_ + "/no/folder.txt").c_str(), CFile::modeCreate | CFile::modeWrite, &error));

    int cause = -1;
    try {
        CStdioFile thrown((dir_ + "/missing.txt").c_str(), CFile::modeRead);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST_F(StdioFile, CreatesARegisteredFolderOnTheFirstWrite) {
    const std::string folder = dir_ + "/Profiles";
    // The folder is only registered here; opening the file for creation is what has to bring it
    // into being. In an unregistered missing folder such an open fails, as the previous test
    // shows.
    gx::CreateFolderOnWrite(folder);
    CFile file;
    ASSERT_TRUE(file.Open((folder + "/kvlmenucmdinfo.txt").c_str(), CFile::modeCreate | CFile::modeWrite));
    file.Close();
    EXPECT_TRUE(fs::is_regular_file(folder + "/kvlmenucmdinfo.txt"));
}

TEST(MenuResource, LoadMenuReadsTheResourceHandle) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(7300));
    EXPECT_EQ(gx::DescribeMenu(menu), ">History\n  7301 Recent Commands...\n  7302 Recent Input... (grayed)\n");
    EXPECT_FALSE(menu.LoadMenu(7300)); // a menu is held
    CMenu none;
    // A fresh object is used so that the failure comes from the id 7399 and not from a menu
    // already held.
    EXPECT_FALSE(none.LoadMenu(7399));
}

} // namespace
