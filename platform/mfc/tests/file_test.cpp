/*
 * Exercises file status queries, wildcard folder searches, and rename and remove against real
 * files in a scratch directory. The fixture makes a fresh directory before a test body runs and
 * deletes it with its contents afterwards, so tests can reuse file names. Files of known size and
 * time are created there first, and the expectations then compare those values with what the CFile
 * and CFileFind calls report. Failure shows in two ways: status and search calls return FALSE,
 * while rename and remove throw a CFileException.
 */
#include <afx.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileStatus : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "gxfile.XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so it needs writable storage, and
        // dir_ can be set only after it has run.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file of the given size with the given modification time.
    std::string Make(const std::string& name, size_t size, time_t mtime) {
        std::string path = dir_ + "/" + name;
        // The unnamed stream closes at the end of this statement, so the bytes are on file before
        // utime runs. A stream still open could write later and overwrite the chosen modification
        // time.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        utimbuf times{mtime, mtime};
        EXPECT_EQ(utime(path.c_str(), &times), 0);
        return path;
    }

    std::string dir_;
};

TEST_F(FileStatus, ReportsAnExistingFile) {
    std::string path = Make("brush.bmp", 1234, 1000000000);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, 1234u);
    EXPECT_EQ(status.m_mtime, CTime(1000000000));
    EXPECT_EQ(status.m_atime.GetTime(), 1000000000);
    // utime sets only the access and modification times, so the third time has no predictable
    // value and is just checked to be non-zero.
    EXPECT_NE(status.m_ctime.GetTime(), 0);
    EXPECT_EQ(status.m_attribute, CFile::normal);
    EXPECT_STREQ(status.m_szFullName, path.c_str());

    // Windows separators, a relative name and dot segments reach the same file.
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    CFileStatus again;
    ASSERT_TRUE(CFile::GetStatus(windowsPath.c_str(), again));
    EXPECT_STREQ(again.m_szFullName, path.c_str());

    fs::path saved = fs::current_path();
    fs::current_path(dir_);
    CFileStatus relative;
    // No folder named sub exists, so the sub\.. pair has to be folded within the name; the file
    // system would fail to walk through it.
    BOOL found = CFile::GetStatus(".\\sub\\..\\brush.bmp", relative);
    fs::current_path(saved);
    EXPECT_TRUE(found);
    EXPECT_STREQ(relative.m_szFullName, path.c_str());
    EXPECT_EQ(relative.m_size, 1234u);
}

TEST_F(FileStatus, ReportsFoldersAndReadOnlyFiles) {
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(dir_.c_str(), status));
    EXPECT_EQ(status.m_attribute, CFile::directory);
    EXPECT_EQ(status.m_size, 0u);

    std::string path = Make("locked.bmp", 10, 2000000000);
    // Write permission goes for owner, group and others, and the attribute then changes from
    // normal to readOnly.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_attribute, CFile::readOnly);
    EXPECT_EQ(status.m_mtime.GetTime(), 2000000000);
}

TEST_F(FileStatus, AMissingFileIsNotFoundAndLeavesTheOtherFieldsAlone) {
    CFileStatus status;
    // Marker values that a successful query would overwrite; finding them intact shows the failed
    // call wrote only the name.
    status.m_size = 77;
    status.m_attribute = CFile::archive;
    std::string path = dir_ + "/missing.bmp";
    EXPECT_FALSE(CFile::GetStatus(path.c_str(), status));
    EXPECT_STREQ(status.m_szFullName, path.c_str());
    EXPECT_EQ(status.m_size, 77u);
    EXPECT_EQ(status.m_attribute, CFile::archive);

    // Names are literal: a wildcard matches nothing.
    Make("brush.bmp", 1, 1);
    EXPECT_FALSE(CFile::GetStatus((dir_ + "/*.bmp").c_str(), status));
    EXPECT_FALSE(CFile::GetStatus((dir_ + "/brush.bm?").c_str(), status));

    // No name, or one whose full form does not fit, is not found and leaves no name behind.
    EXPECT_FALSE(CFile::GetStatus("", status));
    EXPECT_STREQ(status.m_szFullName, "");
    // The call before already emptied the name, so it is filled again to show that a null name
    // clears it too.
    std::strcpy(status.m_szFullName, "stale");
    EXPECT_FALSE(CFile::GetStatus(nullptr, status));
    EXPECT_STREQ(status.m_szFullName, "");
    // The last component alone has _MAX_PATH characters, so the full path is over the limit
    // whatever the scratch directory is called.
    std::string longName = dir_ + "/" + std::string(_MAX_PATH, 'a');
    EXPECT_FALSE(CFile::GetStatus(longName.c_str(), status));
    EXPECT_STREQ(status.m_szFullName, "");
}

TEST_F(FileStatus, FindFileMatchesOneFolderInNameOrder) {
    // Created out of order, so that sorted results cannot come from creation order.
    for (const char* name : {"Inst1.mtx", "Inst0.MTS", "Inst10.mtx", "inst2.mt", "other.txt"})
        Make(name, 1, 1);
    std::filesystem::create_directory(dir_ + "/Inst3.mtd");
    CFileFind find;
    auto names = [&](const std::string& pattern) {
        std::string out;
        if (!find.FindFile(pattern.c_str())) return out;
        // FindNextFile loads an entry and returns whether another follows. The entry is therefore
        // read after the call, and the last one is still added when the result is FALSE.
        for (BOOL more = TRUE; more;) {
            more = find.FindNextFile();
            out += std::string(find.GetFileName()) + (find.IsDirectory() ? "/ " : " ");
        }
        return out;
    };
    // A question mark takes exactly one character here: Inst10.mtx has a digit too many and
    // inst2.mt a letter too few. Inst0.MTS matches because case is ignored.
    EXPECT_EQ(names(dir_ + "/Inst?.mt?"), "Inst0.MTS Inst1.mtx Inst3.mtd/ ");
    EXPECT_EQ(names(dir_ + "\\inst*.MTX"), "Inst1.mtx Inst10.mtx ");
    EXPECT_EQ(names(dir_ + "/*.txt"), "other.txt ");
    EXPECT_EQ(names(dir_ + "/Inst4.mt?"), "");
    EXPECT_EQ(names(dir_ + "/no/such/folder/*"), "");
    ASSERT_TRUE(find.FindFile((dir_ + "/other.*").c_str()));
    EXPECT_FALSE(find.FindNextFile()); // the last match, still readable
    EXPECT_EQ(std::string(find.GetFilePath()), dir_ + "/other.txt");
    EXPECT_EQ(std::string(find.GetFileTitle()), "other");
    EXPECT_FALSE(find.IsDots());
    find.Close();
    EXPECT_EQ(std::string(find.GetFileName()), "");
}

TEST_F(FileStatus, RenameAndRemoveThrowFileExceptions) {
    const std::string a = Make("a.mtx", 3, 1), b = dir_ + "/b.mtx";
    CFile::Rename(a.c_str(), b.c_str());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    // A taken name is not replaced, as on Windows; a missing file cannot be renamed.
    Make("a.mtx", 5, 1);
    // Runs a call and returns the cause of the CFileException it throws, or -1 if it throws
    // nothing. The cause is copied first because Delete ends the life of the exception object.
    auto cause = [](auto call) {
        try {
            call();
        } catch (CFileException* e) {
            const int c = e->m_cause;
            char text[256];
            EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
            e->Delete();
            return c;
        }
        return -1;
    };
    EXPECT_EQ(cause([&] { CFile::Rename(a.c_str(), b.c_str()); }), CFileException::accessDenied);
    // Three bytes means b.mtx still holds the first file; the refused rename would have brought
    // five.
    EXPECT_EQ(fs::file_size(b), 3u);
    EXPECT_EQ(cause([&] { CFile::Rename((dir_ + "/none").c_str(), (dir_ + "/c").c_str()); }),
              CFileException::fileNotFound);
    CFile::Remove(b.c_str());
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(cause([&] { CFile::Remove(b.c_str()); }), CFileException::fileNotFound);
    EXPECT_EQ(cause([&] { CFile::Remove(dir_.c_str()); }), CFileException::accessDenied);
}

} // namespace
