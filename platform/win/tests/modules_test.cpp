/*
 * Exercises loading of shared objects through the Windows module calls: how names resolve to
 * files, how references are counted, when DllMain is told, and which module an address belongs to.
 * The test library's DllMain forwards to a function exported by this program, which records the
 * call in g_calls and answers an attach with g_attachResult. The fixture resets both before each
 * of its tests. Tests must give back the references they take, because a library left loaded would
 * not attach again for the next test. Whether a library is really mapped is asked of the dynamic
 * loader, not of the calls under test.
 */
#include "gxwin.h"
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One DllMain call as the program heard it; the order in g_calls is the order of the calls.
struct DllMainCall {
    HINSTANCE instance;
    DWORD reason;
    HMODULE caller; // the module ModuleFromAddress finds for code of the calling library
};
std::vector<DllMainCall> g_calls;
// Consulted for a process attach alone; FALSE there makes the load fail. Other reasons are
// answered TRUE.
BOOL g_attachResult = TRUE;

} // namespace

// GxWinTestMod's DllMain forwards here.
extern "C" GX_API BOOL GxWinTestDllMain(HINSTANCE instance, DWORD reason, LPVOID, const void* ownCode) {
    // The address is looked up during the call, so an attach shows whether the module can already
    // be found before its load has finished.
    g_calls.push_back({instance, reason, gx::ModuleFromAddress(ownCode)});
    return reason == DLL_PROCESS_ATTACH ? g_attachResult : TRUE;
}

namespace {

class Modules : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The search folders outlast a test run within the process, so the flag keeps a repeated
        // suite from adding the folder twice.
        static bool added = false;
        if (!added) gx::AddModuleSearchDir(GXWIN_TEST_MODULE_DIR);
        added = true;
    }
    void SetUp() override {
        g_calls.clear();
        g_attachResult = TRUE;
    }
    static bool Loaded(const char* file) {
        std::string path = std::string(GXWIN_TEST_MODULE_DIR) + "/" + file;
        // RTLD_NOLOAD only asks: it gives null for a library that is not mapped. A handle it does
        // give counts as a reference, so it is closed at once, or the check itself would keep the
        // library loaded.
        void* dl = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (dl) dlclose(dl);
        return dl != nullptr;
    }
    static std::string FileName(HMODULE module) {
        char buf[MAX_PATH];
        DWORD n = GetModuleFileNameA(module, buf, sizeof buf);
        // The returned length excludes the NUL and bounds the string.
        return std::string(buf, n);
    }
};

TEST_F(Modules, DataFileLoadsWithoutDllMainAndReusesALoadedModule) {
    // Three references are taken in this test: data file, real load, data file again. Two
    // FreeLibrary calls therefore leave the library mapped, and the third unmaps it and brings the
    // detach.
    HMODULE data = LoadLibraryExA("GxWinTestMod.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(g_calls.empty());
    HMODULE h = LoadLibraryA("GxWinTestMod.dll"); // a real load still tells DllMain
    EXPECT_EQ(h, data);
    ASSERT_EQ(g_calls.size(), 1u);
    // Asking for a data file when the module is already loaded gives the same handle and one more
    // reference, without another DllMain call.
    EXPECT_EQ(LoadLibraryExA("GxWinTestMod.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), h);
    EXPECT_EQ(g_calls.size(), 1u);
    FreeLibrary(h);
    FreeLibrary(h);
    EXPECT_TRUE(Loaded("GxWinTestMod.so"));
    FreeLibrary(data);
    EXPECT_FALSE(Loaded("GxWinTestMod.so"));
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
}

TEST_F(Modules, LoadByNameCountsReferencesAndTellsDllMain) {
    HMODULE h = LoadLibraryA("gxwintestmod.DLL"); // the file is GxWinTestMod.so
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].reason, static_cast<DWORD>(DLL_PROCESS_ATTACH));
    EXPECT_EQ(g_calls[0].instance, h);
    EXPECT_EQ(g_calls[0].caller, h); // the module finds its own instance while attaching
    // Case, a missing extension and a path with a backslash all lead to the same file, so each
    // call adds a reference to one module instead of loading another.
    EXPECT_EQ(LoadLibraryA("GXWINTESTMOD"), h);
    std::string viaPath = std::string(GXWIN_TEST_MODULE_DIR) + "\\GxWinTestMod.dll";
    EXPECT_EQ(LoadLibraryA(viaPath.c_str()), h);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(GetModuleHandleA("GxWinTestMod.dll"), h);

    auto value = reinterpret_cast<int (*)()>(GetProcAddress(h, "GxWinTestModValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 42);
    EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(h, "dlsym"), nullptr); // a symbol of a library it uses is not its export
    EXPECT_EQ(gx::ModuleFromAddress(reinterpret_cast<const void*>(value)), h);
    // The loader's own record of the function gives the base address to compare with.
    Dl_info info;
    ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(value), &info));
    EXPECT_EQ(gx::ModuleBaseAddress(h), info.dli_fbase);
    EXPECT_EQ(FileName(h), std::string(GXWIN_TEST_MODULE_DIR) + "/GxWinTestMod.so");

    // Three LoadLibraryA calls succeeded, and GetModuleHandleA added no reference. After two
    // releases the module must stay, with no detach sent.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(Loaded("GxWinTestMod.so"));
    EXPECT_TRUE(FreeLibrary(h)); // the last reference
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].reason, static_cast<DWORD>(DLL_PROCESS_DETACH));
    EXPECT_EQ(g_calls[1].instance, h);
    EXPECT_FALSE(Loaded("GxWinTestMod.so"));
    EXPECT_EQ(GetModuleHandleA("GxWinTestMod.dll"), nullptr);
    // The handle died with the last reference, so releasing it again fails and it no longer has a
    // base address.
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(gx::ModuleBaseAddress(h), nullptr);

    HMODULE again = LoadLibraryA("GxWinTestMod.dll"); // a fresh load attaches again
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(Modules, FailedAttachUnloads) {
    g_attachResult = FALSE;
    EXPECT_EQ(LoadLibraryA("GxWinTestMod.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // Only the attach is recorded: a library that refuses to attach is unloaded without a detach
    // call.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_FALSE(Loaded("GxWinTestMod.so"));
    EXPECT_EQ(GetModuleHandleA("GxWinTestMod.dll"), nullptr);
}

TEST_F(Modules, LibraryWithoutDllMainAndMappedNames) {
    HMODULE h = LoadLibraryA("GxWinPlainMod.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(GetProcAddress(h, "DllMain"), nullptr);
    EXPECT_NE(GetProcAddress(h, "GxWinTestModValue"), nullptr);

    // The mapping matches without regard to case, and also when the extension is left out, as
    // "ALIAS" shows.
    gx::MapModuleName("Alias.DLL", "GxWinPlainMod.so");
    EXPECT_EQ(LoadLibraryA("alias.dll"), h);
    EXPECT_EQ(GetModuleHandleA("ALIAS"), h);
    // The DWG modules' names map as ".dll" names do.
    EXPECT_EQ(LoadLibraryA("GxWinPlainMod.drx"), h);
    EXPECT_EQ(GetModuleHandleA("gxwinplainmod.KRX"), h);
    gx::MapModuleName("Shell.krx", "GxWinPlainMod.so");
    // Only paths are compared here, so no reference is added to those released below.
    EXPECT_EQ(gx::ResolveModulePath("SHELL.krx"), gx::ResolveModulePath("GxWinPlainMod.so"));
    // Three releases match the three loads: by file name, by alias and as ".drx". The
    // GetModuleHandleA lookups took none.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_FALSE(Loaded("GxWinPlainMod.so"));

    EXPECT_EQ(LoadLibraryA("NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA("/no/such/dir/Module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleA("NeverLoaded.dll"), nullptr);
}

TEST_F(Modules, HostLibraryNamesMapToTheHostStandIn) {
    // A stand-in file in a folder searched first.
    std::string dir = testing::TempDir() + "gxwin_hostlib_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // An empty file will do, since the names are only resolved to a path and nothing is loaded.
    // The temporary stream closes at the end of the statement, so the file exists before the
    // lookups.
    std::ofstream(dir + "/libgxhostapi.so") << "";
    gx::AddModuleSearchDir(dir);
    std::string want = dir + "/libgxhostapi.so";
    for (const char* name : {"langpack.dll", "CoreDB.DLL", "tracelib", "appapi.dll", "GeomLib.dll"})
        EXPECT_EQ(gx::ResolveModulePath(name), want) << name;
    EXPECT_EQ(gx::ResolveModulePath("NoSuchTranslator.dll"), "");
    std::filesystem::remove_all(dir);
}

TEST_F(Modules, TheProgramAndLinkedLibrariesAreModulesToo) {
    HMODULE exe = GetModuleHandleA(nullptr);
    ASSERT_NE(exe, nullptr);
    auto inExe = reinterpret_cast<const void*>(&GxWinTestDllMain);
    EXPECT_EQ(gx::ModuleFromAddress(inExe), exe);
    Dl_info info;
    ASSERT_TRUE(dladdr(inExe, &info));
    EXPECT_EQ(gx::ModuleBaseAddress(exe), info.dli_fbase);
    // A null module stands for the program itself, here and in the file name lookup.
    EXPECT_EQ(gx::ModuleBaseAddress(nullptr), info.dli_fbase);
    EXPECT_EQ(FileName(nullptr), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(exe, "GxWinTestDllMain")), inExe);

    // GetLastError lives in a library linked to the program, so its address leads to a module that
    // no LoadLibraryA call brought in.
    HMODULE gxwin = gx::ModuleFromAddress(reinterpret_cast<const void*>(&GetLastError));
    ASSERT_NE(gxwin, nullptr);
    EXPECT_NE(gxwin, exe);
    EXPECT_EQ(GetModuleHandleA("libgxwin.so"), gxwin);
    EXPECT_TRUE(FreeLibrary(gxwin)); // not held by LoadLibraryA: stays
    EXPECT_EQ(gx::ModuleFromAddress(reinterpret_cast<const void*>(&GetLastError)), gxwin);

    int onStack = 0;
    // A stack address lies in no module's image, so there is nothing to find.
    EXPECT_EQ(gx::ModuleFromAddress(&onStack), nullptr);
    EXPECT_EQ(gx::ModuleFromAddress(nullptr), nullptr);

    char small[5];
    // Five bytes hold four characters and the NUL. The result equals the buffer size, which marks
    // truncation; a path that fits returns its length without the NUL.
    EXPECT_EQ(GetModuleFileNameA(exe, small, sizeof small), 5u); // truncated: size - 1 and the NUL
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), FileName(exe).substr(0, 4));

    // The wide name is the same path, truncated the same way.
    char16_t wide[4096];
    const DWORD n = GetModuleFileNameW(exe, wide, 4096);
    EXPECT_EQ(gx::WideToUtf8(std::u16string_view(wide, n)), FileName(exe));
    char16_t shortWide[5];
    EXPECT_EQ(GetModuleFileNameW(exe, shortWide, 5), 5u);
    EXPECT_EQ(shortWide[4], 0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 0), 0u);
}

} // namespace

// A library cut short is refused before the loader maps it (the loader would fault on its pages).
TEST(ModuleLoading, LibraryCutShortIsRefused) {
    const std::string whole = GXWIN_TEST_MODULE_DIR "/GxWinPlainMod.so";
    const std::string cut = std::string(::testing::TempDir()) + "gxwin_cut_short.so";
    std::ifstream in(whole, std::ios::binary);
    // The first 4096 bytes keep the start of the file, so it still looks like a library while the
    // rest is gone. This needs a library longer than that.
    std::string head(4096, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    std::ofstream(cut, std::ios::binary) << head;
    // Loading as a data file must not get round the check, since that path maps the library too.
    EXPECT_EQ(LoadLibraryExA(cut.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    std::remove(cut.c_str());
}
