/*
 * Checks reading and writing of INI settings through the profile functions, against real files in
 * a temporary folder made anew for each test. A test puts raw bytes in the file, calls the
 * functions under test, then looks at the answer, the last error or the raw bytes left behind. The
 * raw side goes through plain streams, so a mistake shared by the reading and writing functions
 * can't hide itself. The tests go from lookup and parsing through truncation to edits, refused
 * writes, links and folders made on demand.
 */
#include "gxprofile.h"
#include "gxwin.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class Profile : public testing::Test {
protected:
    // mkdtemp writes the chosen name over the X's in place, so it needs a mutable string, and dir_
    // is taken from that string afterwards.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "gxini.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        file_ = dir_ + "/settings.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps "\r\n" and lone "\r" as given. The temporary stream closes at the end of
    // the statement, so the bytes are in the file before the next read.
    void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string Read() const {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The buffer starts full of 0x7F, so a terminator found in it was put there by the call, and
    // it must stand exactly at the returned length. The default "<def>" tells a missing key from
    // one with an empty value.
    std::string Get(const char* section, const char* key, const char* def = "<def>", DWORD size = 256) {
        std::string buf(size, '\x7F');
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file_.c_str());
        EXPECT_EQ(n, std::strlen(buf.c_str()));
        return buf.substr(0, n);
    }
    // A double-NUL-terminated list as "a|b|c", and the returned count.
    std::string List(const char* section, const char* key, DWORD size, DWORD* count = nullptr) {
        // When the list fits, the count takes in each item's NUL but not the closing one:
        // "S\0T\0\0" gives 4. When it is cut, the count is size - 2 and both NULs lie after it.
        std::string buf(size, '\x7F');
        DWORD n = GetPrivateProfileStringA(section, key, "", buf.data(), size, file_.c_str());
        if (count) *count = n;
        // The list ends with two NULs: the last item's and one more (after a cut, both follow it).
        EXPECT_EQ(buf[n], '\0');
        if (size >= 2) {
            // The first half accepts a whole list, whose last counted character is a NUL; the
            // second accepts a cut or empty one, with its second NUL at n + 1.
            EXPECT_TRUE((n > 0 && buf[n - 1] == '\0') || buf[n + 1] == '\0');
        }
        std::string out = buf.substr(0, n);
        // Dropping the last item's NUL keeps a trailing bar out of the result.
        if (!out.empty() && out.back() == '\0') out.pop_back();
        for (char& c : out)
            if (c == '\0') c = '|';
        return out;
    }

    std::string dir_, file_;
};

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(Get("S", "k"), "<def>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The default comes back as unsigned, so -3 is compared after the same conversion.
    EXPECT_EQ(GetPrivateProfileIntA("S", "k", -3, file_.c_str()), static_cast<UINT>(-3));
    EXPECT_EQ(Get("S", "k", nullptr), "");
    // Trailing blanks and tabs are cut from the default too, and a null default counts as an empty
    // string.
    EXPECT_EQ(Get("S", "k", "padded  \t"), "padded");
    EXPECT_EQ(List(nullptr, nullptr, 16), "");

    // From here the file exists, so the defaults come from a missing section and a missing key.
    Write("[S]\nk=1\n");
    EXPECT_EQ(Get("Other", "k"), "<def>");
    EXPECT_EQ(Get("S", "other"), "<def>");
    EXPECT_FALSE(fs::exists(dir_ + "/never.ini"));
}

// Within a read scope the answers are those of plain reads; a save of this process is seen at once,
// another file read in between is read as itself, and the scope ends with the file read afresh.
TEST_F(Profile, AReadScopeAnswersAsPlainReadsAndSeesSaves) {
    Write("[S]\nk=1\nq=\"two\"\nn=0x10\n[T]\nk=t\n");
    const std::string other = dir_ + "/other.ini";
    std::ofstream(other) << "[S]\nk=other\n";
    {
        const gx::ProfileReadScope reads;
        EXPECT_EQ(Get("S", "k"), "1");
        EXPECT_EQ(Get("s", "Q"), "two");
        EXPECT_EQ(Get("S", "missing"), "<def>");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(GetPrivateProfileIntA("S", "n", 0, file_.c_str()), 16u);
        EXPECT_EQ(List(nullptr, nullptr, 64), "S|T");
        EXPECT_EQ(List("S", nullptr, 64), "k|q|n");
        char buf[32];
        // Reading a second file inside the scope must not answer from the first one, nor spoil the
        // next read of the first, which follows with [T].
        ASSERT_GT(GetPrivateProfileStringA("S", "k", "", buf, sizeof buf, other.c_str()), 0u);
        EXPECT_STREQ(buf, "other");
        EXPECT_EQ(Get("T", "k"), "t");
        ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "written", file_.c_str()));
        EXPECT_EQ(Get("S", "k"), "written");
        ASSERT_TRUE(gx::WritePrivateProfileStrings(file_.c_str(), {{"S", "k", "batch"}}));
        EXPECT_EQ(Get("S", "k"), "batch");
        {
            // The end of a nested scope must leave the outer one working, which the read after
            // this block checks.
            const gx::ProfileReadScope nested;
            EXPECT_EQ(Get("S", "q"), "two");
        }
        EXPECT_EQ(Get("S", "k"), "batch");
    }
    // This change goes through a plain stream and not the profile functions, so it is made after
    // the scope has closed, when reads must go to the file again.
    Write("[S]\nk=after\n");
    EXPECT_EQ(Get("S", "k"), "after");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(Profile, LookupIsCaseInsensitiveAndValuesAreTrimmedAndUnquoted) {
    // The sample gathers the awkward lines: a key before any section, a comment holding '=',
    // blanks around names and values, odd quotes, a line without '=', a repeated key, and a
    // section that comes twice in different case.
    Write("orphan=before any section\r\n"
          "; comment=not a key\r\n"
          "[Drawing_Defaults]\r\n"
          "  $TEXTFONT =  Times New Roman  \r\n"
          "Quoted=\"  spaced  \"\r\n"
          "Single='x'\r\n"
          "Mismatched=\"x'\r\n"
          "Lone=\"\r\n"
          "Empty=\r\n"
          "NoEquals\r\n"
          "dup=first\r\n"
          "dup=second\r\n"
          "[other]\r\n"
          "k=other\r\n"
          "[DRAWING_defaults]\r\n"
          "Later=merged\r\n");
    EXPECT_EQ(Get("drawing_defaults", "$textfont"), "Times New Roman");
    // Blanks outside the quotes go, then one matching pair of quotes, so the blanks inside stay.
    // Quotes that differ, or a single one, are no pair and remain part of the value.
    EXPECT_EQ(Get("Drawing_Defaults", "QUOTED"), "  spaced  ");
    EXPECT_EQ(Get("Drawing_Defaults", "Single"), "x");
    EXPECT_EQ(Get("Drawing_Defaults", "Mismatched"), "\"x'");
    EXPECT_EQ(Get("Drawing_Defaults", "Lone"), "\"");
    // "Empty=" is a key with an empty value and gives "", while "NoEquals" is no key at all and
    // gives the default.
    EXPECT_EQ(Get("Drawing_Defaults", "Empty"), "");
    EXPECT_EQ(Get("Drawing_Defaults", "NoEquals"), "<def>");
    EXPECT_EQ(Get("Drawing_Defaults", "dup"), "first");
    // Both sections named Drawing_Defaults answer as one, though [other] lies between them; the
    // first of two equal keys wins.
    EXPECT_EQ(Get("Drawing_Defaults", "Later"), "merged");
    EXPECT_EQ(Get("Drawing_Defaults", "k"), "<def>");
    EXPECT_EQ(Get("Drawing_Defaults", "; comment"), "<def>");
    EXPECT_EQ(Get("", "orphan"), "<def>");

    // The merged section is listed once, in its first spelling. The key list likewise has dup
    // once, leaves out NoEquals and ends with the key from the second part.
    EXPECT_EQ(List(nullptr, nullptr, 256), "Drawing_Defaults|other");
    EXPECT_EQ(List("drawing_defaults", nullptr, 256),
              "$TEXTFONT|Quoted|Single|Mismatched|Lone|Empty|dup|Later");

    char buf[256];
    // This call returns whole "key=value" lines. "k=other" and its NUL make n = 8, so n + 1
    // characters take in the closing NUL as well.
    DWORD n = GetPrivateProfileSectionA("OTHER", buf, sizeof buf, file_.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("k=other\0\0", 9));
}

TEST_F(Profile, IntegersParseALeadingDecimalOrHexNumber) {
    // Parsing stops at the first character that doesn't fit: "12abc" gives 12 and a bare "0x"
    // gives 0. Text with no leading number, or an empty value, gives the default 99. Quotes are
    // taken off first, so "9" in quotes is 9.
    Write("[N]\na=42\nb=-7\nc=0x1F\nd=12abc\ne=abc\nf=\ng=\"9\"\nh=0x\ni=+5\n");
    struct Case {
        const char* key;
        UINT want;
    } cases[] = {{"a", 42}, {"b", static_cast<UINT>(-7)},
                 {"c", 31}, {"d", 12},
                 {"e", 99}, {"f", 99},
                 {"g", 9},  {"h", 0},
                 {"i", 5},  {"missing", 99}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("n", c.key, 99, file_.c_str()), c.want) << c.key;
}

TEST_F(Profile, TruncationFollowsWindows) {
    Write("[S]\nvalue=abcdef\n[Second]\n[Third]\n");
    // One place of the size is kept for the NUL, so size 4 leaves three characters. "abcdef" needs
    // 7, and a default is cut in the same way.
    EXPECT_EQ(Get("S", "value", "", 4), "abc"); // size - 1 characters, returns size - 1
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(Get("S", "value", "", 7), "abcdef");
    EXPECT_EQ(Get("S", "missing", "default", 4), "def");

    DWORD n = 0;
    EXPECT_EQ(List(nullptr, nullptr, 10, &n), "S|Second"); // "S\0Second\0Third\0\0" cut to size - 2
    EXPECT_EQ(n, 8u);
    // The whole list takes 2 + 7 + 6 characters and the closing NUL, 16 in all.
    EXPECT_EQ(List(nullptr, nullptr, 16, &n), "S|Second|Third"); // fits exactly
    EXPECT_EQ(n, 15u);
    // With one place less, the cut falls at 15 - 2 = 13: nine characters for "S" and "Second" with
    // their NULs, then "Thir".
    EXPECT_EQ(List(nullptr, nullptr, 15, &n), "S|Second|Thir");
    EXPECT_EQ(n, 13u);
    char one[1] = {'x'};
    // A buffer of one character has room for the terminator alone.
    EXPECT_EQ(GetPrivateProfileSectionNamesA(one, 1, file_.c_str()), 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(Profile, AnEmptySectionIsToldApartFromAMissingOne) {
    Write("[Empty]\n\n[Full]\nk=v\n");
    // GetPrivateProfileSectionA returns 0 for an empty section and for a missing one, so a caller
    // who must know which it is needs IniSectionExists.
    EXPECT_TRUE(gx::IniSectionExists(file_, "EMPTY"));
    EXPECT_FALSE(gx::IniSectionExists(file_, "Missing"));
    EXPECT_FALSE(gx::IniSectionExists(dir_ + "/none.ini", "Empty"));
    EXPECT_EQ(List(nullptr, nullptr, 256), "Empty|Full");
    char buf[64];
    EXPECT_EQ(GetPrivateProfileSectionA("Empty", buf, sizeof buf, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileSectionA("Missing", buf, sizeof buf, file_.c_str()), 0u);
    EXPECT_EQ(List("Empty", nullptr, 64), "");
}

TEST_F(Profile, WritingCreatesTheFileAndKeepsEverythingElse) {
    std::string path = dir_ + "\\new.ini"; // either separator
    ASSERT_TRUE(WritePrivateProfileStringA("Stl_Export", "Binary", "1", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "k", "v", path.c_str()));
    // Reading back under the '/' name proves that the backslash was taken as a separator and not
    // as part of a file name. A new file gets "\n" line ends and a blank line between its
    // sections.
    file_ = dir_ + "/new.ini";
    EXPECT_EQ(Read(), "[Stl_Export]\nBinary=1\n\n[Other]\nk=v\n");

    // file_ still names new.ini, so this overwrites the file made above, and the folder holds a
    // single entry at the end.
    Write("; header comment\r\n"
          "[A]\r\n"
          "One = 1\r\n"
          "; about two\r\n"
          "Two=2\r\n"
          "\r\n"
          "; about B\r\n"
          "[B]\r\n"
          "x=y");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "ONE", "uno", file_.c_str())); // the key keeps its spelling
    // The new key goes right after "Two=2", ahead of the blank line and the comment, which belong
    // to the next section.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "Three", "3", file_.c_str())); // after the last key
    // "x=y" has no line end, so one must be added first or the two keys would run together on one
    // line. It follows the file's own "\r\n".
    ASSERT_TRUE(WritePrivateProfileStringA("B", "z", "after unterminated", file_.c_str()));
    EXPECT_EQ(Read(), "; header comment\r\n"
                      "[A]\r\n"
                      "One=uno\r\n"
                      "; about two\r\n"
                      "Two=2\r\n"
                      "Three=3\r\n"
                      "\r\n"
                      "; about B\r\n"
                      "[B]\r\n"
                      "x=y\r\n"
                      "z=after unterminated\r\n");
    EXPECT_EQ(Get("A", "one"), "uno");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1); // no temporary left
}

TEST_F(Profile, NullValueDeletesTheKeyAndNullKeyTheSection) {
    Write("[A]\nk=1\nkeep=2\n[B]\nb=1\n[a]\nK=3\n");
    // The key goes from both [A] and [a], as they count as one section, but their headers stay.
    // Otherwise K=3 would turn up as the value of k after the delete.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "k", nullptr, file_.c_str()));
    EXPECT_EQ(Read(), "[A]\nkeep=2\n[B]\nb=1\n[a]\n");
    EXPECT_EQ(Get("A", "k"), "<def>");
    // Deleting the section likewise removes both headers and what lies under them.
    ASSERT_TRUE(WritePrivateProfileStringA("a", nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(Read(), "[B]\nb=1\n");
    EXPECT_FALSE(gx::IniSectionExists(file_, "A"));

    // Deleting what is not there writes nothing, and creates no file.
    std::string none = dir_ + "/none.ini";
    EXPECT_TRUE(WritePrivateProfileStringA("A", "k", nullptr, none.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, none.c_str()));
    EXPECT_FALSE(fs::exists(none));
}

TEST_F(Profile, WritesThatCannotReadBackOrCannotLandFail) {
    Write("[S]\nk=v\n");
    // Each pair would break the line format: a line break splits the value or key, '=' in a key
    // hides where it ends, as in "a=b=v", and a leading '[' looks like a section header.
    const char* bad[][2] = {{"k", "two\nlines"}, {"a=b", "v"}, {"[x", "v"}, {"k\r", "v"}};
    for (auto& b : bad) {
        EXPECT_FALSE(WritePrivateProfileStringA("S", b[0], b[1], file_.c_str())) << b[0];
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(WritePrivateProfileStringA("S]", "k", "v", file_.c_str()));
    EXPECT_EQ(Read(), "[S]\nk=v\n");

    std::string missingDir = dir_ + "/no/such/dir/x.ini";
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", missingDir.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // The file keeps its permissions.
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "w", file_.c_str()));
    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A settings file is written as every file for the user is: through a link to its target, keeping its
// other names; one without write bits, or that is a folder, is refused and left as it was.
TEST_F(Profile, AWriteFollowsLinksKeepsOtherNamesAndRefusesReadOnlyFiles) {
    Write("[S]\nk=v\n");
    const std::string link = dir_ + "/link.ini", other = dir_ + "/other.ini";
    fs::create_symlink(file_, link);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "linked", link.c_str()));
    // The link must still be a link: putting a new file at its path would have left the target
    // with the old text.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get("S", "k"), "linked");

    // A second hard link shows whether the same file was written. Had a new file been renamed over
    // the first name, this one would still read "linked".
    fs::create_hard_link(file_, other);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "both", file_.c_str()));
    std::ifstream in(other, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "[S]\nk=both\n");

    // Mode 0444 takes away writing but not reading, so Read can still confirm that the content is
    // untouched.
    ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "denied", file_.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Read(), "[S]\nk=both\n");

    const std::string folder = dir_ + "/folder.ini";
    fs::create_directory(folder);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", folder.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::is_directory(folder));
    // Nothing is left beside the files.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++entries;
    // The four are settings.ini, link.ini, other.ini and folder.ini; a leftover temporary would
    // make it five.
    EXPECT_EQ(entries, 4u);
}

// Read and write agree on what a value may hold: a carriage return ends a line as a line feed does, so
// no value read holds one, as none can be written.
TEST_F(Profile, ACarriageReturnEndsALineAsWritesExpect) {
    struct Case {
        const char* file;
        const char* key;
        const char* value; // what a read gives
    };
    // In "k=a\r\r\n" the extra return just ends an empty line. In "k=one\rtwo" the rest is a line
    // of its own without '=', so "two" is no key. The quoted value is cut at the return, and its
    // opening quote stays for want of a partner.
    const Case cases[] = {
        {"[S]\rk=a\rb=c\r", "k", "a"},         {"[S]\rk=a\rb=c\r", "b", "c"},
        {"[S]\r\nk=a\r\r\n", "k", "a"},       {"[S]\nk=one\rtwo\n", "k", "one"},
        {"[S]\nk=one\rtwo\n", "two", "<def>"}, {"[S]\nk=\"a\rb\"\n", "k", "\"a"},
    };
    for (const Case& c : cases) {
        Write(c.file);
        EXPECT_EQ(Get("S", c.key), c.value) << c.file << " " << c.key;
        // What was read writes back, and reads back the same.
        const std::string value = Get("S", c.key, "");
        // For the missing key "two" this writes an empty value, which reads back as the same ""
        // the default gave.
        EXPECT_TRUE(WritePrivateProfileStringA("S", c.key, value.c_str(), file_.c_str())) << c.file;
        EXPECT_EQ(Get("S", c.key, ""), value) << c.file;
    }
    // Lines added to a file of carriage returns alone read as lines of their own.
    Write("[S]\rk=a\r");
    // If a lone return were not seen as a line end, the new key could be joined to the value of k
    // or put in the wrong place.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "n", "b", file_.c_str()));
    EXPECT_EQ(Get("S", "k"), "a");
    EXPECT_EQ(Get("S", "n"), "b");
    EXPECT_EQ(List("S", nullptr, 64), "k|n");
}

TEST_F(Profile, ARegisteredFolderIsMadeByTheFirstWriteOnly) {
    const std::string home = dir_ + "/home/.app";
    const std::string file = home + "/app.ini";
    // Neither the folder nor its parent "home" exists yet, so the first write has to make both
    // levels.
    gx::CreateFolderOnWrite(home + "\\"); // either separator, a trailing one ignored
    char buf[16];
    // The length is 1 here for the default "d" and 1 again below for the stored "v", so it takes
    // the comparison of buf to tell them apart.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", buf, sizeof buf, file.c_str()), 1u);
    EXPECT_FALSE(fs::exists(dir_ + "/home")); // reading makes nothing
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", file.c_str()));
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", buf, sizeof buf, file.c_str()), 1u);
    EXPECT_STREQ(buf, "v");
    // Only the registered folder itself: one below it stays missing, and the write fails.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (home + "/sub/x.ini").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

} // namespace
