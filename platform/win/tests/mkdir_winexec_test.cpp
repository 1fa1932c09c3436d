// _mkdir makes one folder level and answers EEXIST for one that is there; WinExec is recorded and
// answered as ShellExecuteA is.
#include "direct.h"
#include "shellapi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace mkdir_winexec_test {

namespace fs = std::filesystem;

TEST(RunTime, MkdirMakesOneLevel) {
    const fs::path base = fs::temp_directory_path() / ("gxwin_mkdir_" + std::to_string(::getpid()));
    fs::remove_all(base);
    ASSERT_EQ(_mkdir(base.string().c_str()), 0);
    EXPECT_TRUE(fs::is_directory(base));

    errno = 0; // already there: EEXIST, which is 17
    EXPECT_EQ(_mkdir(base.string().c_str()), -1);
    EXPECT_EQ(errno, 17);

    errno = 0; // the parent is missing: nothing made
    EXPECT_EQ(_mkdir((base / "a" / "b").string().c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(base / "a"));

    // A backslash separates too.
    EXPECT_EQ(_mkdir((base.string() + "\\site").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(base / "site"));

    errno = 0; // a file of that name is there too
    std::FILE* file = std::fopen((base / "page.htm").string().c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(_mkdir((base / "page.htm").string().c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(_mkdir(""), -1);
    fs::remove_all(base);
}

TEST(RunTime, WinExecIsRecordedAndAnswered) {
    gx::ClearWinExecLog();
    EXPECT_EQ(WinExec("\"browser\" \"C:\\site\\Model space.htm\"", SW_SHOWDEFAULT), 42u);
    gx::SetWinExecFailure(2);
    EXPECT_EQ(WinExec(nullptr, SW_HIDE), 2u);
    gx::SetWinExecFailure(0);
    EXPECT_EQ(WinExec("x", SW_SHOW), 42u);
    const auto log = gx::WinExecLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].commandLine, "\"browser\" \"C:\\site\\Model space.htm\"");
    EXPECT_EQ(log[0].showCommand, static_cast<UINT>(SW_SHOWDEFAULT));
    EXPECT_EQ(log[1].commandLine, "");
    gx::ClearWinExecLog();
    EXPECT_TRUE(gx::WinExecLog().empty());
}

} // namespace mkdir_winexec_test
