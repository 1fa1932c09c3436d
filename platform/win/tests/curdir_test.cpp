// The process's current folder: read back after a change, the size asked for by a short buffer, and a
// missing folder refused without a change.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace curdir_test {

TEST(CurrentDirectory, ChangesReadsBackAndRefusesMissingFolders) {
    char before[4096];
    const DWORD length = GetCurrentDirectoryA(sizeof before, before);
    ASSERT_GT(length, 0u);
    std::string made = (std::filesystem::temp_directory_path() / "gxcurdir_XXXXXX").string();
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    const std::string real = std::filesystem::canonical(made).string();

    ASSERT_TRUE(SetCurrentDirectoryA(made.c_str()));
    char now[4096];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof now, now), real.size());
    EXPECT_EQ(std::string(now), real);
    char small[2] = {'x', 0};
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), real.size() + 1);
    EXPECT_EQ(small[0], 'x');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), real.size() + 1);

    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryA((made + "/missing").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA(""));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof now, now), real.size());

    ASSERT_TRUE(SetCurrentDirectoryA(before));
    std::filesystem::remove(made);
}

} // namespace curdir_test
