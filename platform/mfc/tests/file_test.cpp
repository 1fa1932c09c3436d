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
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file of the given size with the given modification time.
    std::string Make(const std::string& name, size_t size, time_t mtime) {
        std::string path = dir_ + "/" + name;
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
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_attribute, CFile::readOnly);
    EXPECT_EQ(status.m_mtime.GetTime(), 2000000000);
}

TEST_F(FileStatus, AMissingFileIsNotFoundAndLeavesTheOtherFieldsAlone) {
    CFileStatus status;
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
    std::strcpy(status.m_szFullName, "stale");
    EXPECT_FALSE(CFile::GetStatus(nullptr, status));
    EXPECT_STREQ(status.m_szFullName, "");
    std::string longName = dir_ + "/" + std::string(_MAX_PATH, 'a');
    EXPECT_FALSE(CFile::GetStatus(longName.c_str(), status));
    EXPECT_STREQ(status.m_szFullName, "");
}

} // namespace
