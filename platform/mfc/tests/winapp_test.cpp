// Application objects: a library's runs InitInstance and ExitInstance in its own module state as the
// library loads and unloads, and the program's stays the program's.
#include <afxdisp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WinApp, LibraryApplicationLivesInItsModuleState) {
    CWinApp host("gxhost");
    const std::string log = (std::filesystem::temp_directory_path() / "gxmfc_app_log.txt").string();
    std::remove(log.c_str());
    ::setenv("GXMFC_APP_LOG", log.c_str(), 1);

    HMODULE library = LoadLibraryA(GXMFC_APP_MODULE);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Slurp(log), "init own-app own-state own-instance\n");
    EXPECT_EQ(AfxGetApp(), &host);
    using NameFn = const char* (*)();
    auto libraryName = reinterpret_cast<NameFn>(reinterpret_cast<void*>(GetProcAddress(library, "LibraryAppName")));
    auto callerName = reinterpret_cast<NameFn>(reinterpret_cast<void*>(GetProcAddress(library, "CallerAppName")));
    ASSERT_TRUE(libraryName && callerName);
    EXPECT_STREQ(libraryName(), "library app");
    EXPECT_STREQ(callerName(), "gxhost"); // outside its state the library sees the program's
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(Slurp(log), "init own-app own-state own-instance\nexit own-app\n");
    EXPECT_EQ(AfxGetApp(), &host);
    EXPECT_STREQ(AfxGetAppName(), "gxhost");

    // An InitInstance that fails runs ExitInstance and fails the load.
    std::remove(log.c_str());
    ::setenv("GXMFC_APP_FAIL", "1", 1);
    EXPECT_EQ(LoadLibraryA(GXMFC_APP_MODULE), nullptr);
    ::unsetenv("GXMFC_APP_FAIL");
    EXPECT_EQ(Slurp(log), "init own-app own-state own-instance\nexit own-app\n");
    EXPECT_EQ(AfxGetApp(), &host);
    ::unsetenv("GXMFC_APP_LOG");
    std::remove(log.c_str());
}

// A library reaches the program's state, and its help requests go to the program's application.
TEST(WinApp, LibraryHelpGoesToTheProgramsApplication) {
    CWinApp host("gxhost");
    gx::mfc::TakeWinHelpRequests();
    HMODULE library = LoadLibraryA(GXMFC_APP_MODULE);
    ASSERT_NE(library, nullptr);
    using NameFn = const char* (*)();
    using HelpFn = void (*)(DWORD_PTR);
    auto programName = reinterpret_cast<NameFn>(reinterpret_cast<void*>(GetProcAddress(library, "ProgramAppName")));
    auto help = reinterpret_cast<HelpFn>(reinterpret_cast<void*>(GetProcAddress(library, "LibraryHelp")));
    ASSERT_TRUE(programName && help);
    EXPECT_STREQ(programName(), "gxhost");
    help(6000);
    const std::vector<gx::mfc::WinHelpRequest> requests = gx::mfc::TakeWinHelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].data, 6000u);
    EXPECT_EQ(requests[0].command, UINT(HELP_CONTEXT));
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
