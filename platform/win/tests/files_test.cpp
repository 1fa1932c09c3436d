/*
 * Works on real files below the temporary directory: making temporary names, creating, writing,
 * closing and deleting files, and asking for attributes. Every test makes a folder of its own and
 * removes it at the end. The first also points TMPDIR at its folder for a while, which affects the
 * whole process until it is unset. Where the reason of a failure matters, GetLastError is read
 * right after the failing call, before another call can replace it.
 */
#include "windows.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <unistd.h>

TEST(TempFiles, UniqueNewFilesInTheTemporaryFolderAndTheirDeletion) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "gxwin_tempfiles";
    std::filesystem::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    char dir[MAX_PATH] = "";
    const DWORD length = GetTempPathA(sizeof dir, dir);
    EXPECT_EQ(std::string(dir), folder.string() + "/");
    EXPECT_EQ(length, std::string(dir).size());
    char small[4] = "";
    // A buffer too small yields the size with the closing zero, one more than the length returned
    // on success.
    EXPECT_EQ(GetTempPathA(sizeof small, small), length + 1); // the size it needs
    unsetenv("TMPDIR");

    char a[MAX_PATH] = "", b[MAX_PATH] = "", named[MAX_PATH] = "";
    // Number 0 asks for a free name and also creates the file, which is what keeps the second call
    // from returning the same name.
    EXPECT_NE(GetTempFileNameA(dir, "igsx", 0, a), 0u);
    EXPECT_NE(GetTempFileNameA(dir, "igsx", 0, b), 0u);
    EXPECT_NE(std::string(a), std::string(b));
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the name: igsx is cut to igs.
    EXPECT_EQ(std::string(a).rfind(std::string(dir) + "igs", 0), 0u) << a; // three characters of the prefix
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    // A number given: the name only.
    EXPECT_EQ(GetTempFileNameA(dir, "t", 0x1A, named), 0x1Au);
    // The number appears in upper-case hexadecimal without padding, 0x1A as 1A.
    EXPECT_EQ(std::string(named), std::string(dir) + "t1A.tmp");
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_EQ(GetTempFileNameA((folder / "missing").c_str(), "t", 0, named), 0u);

    EXPECT_TRUE(DeleteFileA(a));
    EXPECT_TRUE(DeleteFileA(b));
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(DeleteFileA(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::filesystem::remove_all(folder);
}

TEST(TempFiles, CreateNewWriteAndClose) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("gxwin-create-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "new.bin").string();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file)); // closed once only
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));

    // A second CREATE_NEW meets the file and leaves it as it was.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Still the three bytes of abc, so the refused call did not empty the file.
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    EXPECT_EQ(CreateFileA((dir / "no/such/dir").string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    std::filesystem::remove_all(dir);
}

namespace fileattributes_test {

// A folder, a file, nothing at all and no name.
TEST(FileAttributes, FolderFileAndMissing) {
    char tmp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, tmp), 0u);
    const std::string folder = std::string(tmp) + "gx_attributes_" + std::to_string(::getpid());
    const std::string file = folder + "/a.txt";
    ::mkdir(folder.c_str(), 0755);
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    EXPECT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD attributes = GetFileAttributesA(file.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Cleared so that the code read below must come from the failing query.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA((folder + "/none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Here a file stands where a folder is needed, which is a path error; above, the folder
    // existed and only the last name was missing.
    EXPECT_EQ(GetFileAttributesA((file + "/below").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(""), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(file.c_str());
    ::rmdir(folder.c_str());
}

} // namespace fileattributes_test
