// The palette module's start-up, each in a fresh process (the module keeps itself loaded in a running
// host, so a process starts it once): its texts from the language module the host's language library
// answers, else from its own resources; nothing registered and nothing kept loaded without a current
// application; and its extra load of itself found at a path of any length.
#include "metest.h"

#include <gxole.h>
#include <hostapp.h>
#include <langpack.h>
#include <oleauto.h>
#include <uictrls.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace startuptest {

namespace fs = std::filesystem;

struct Start {
    const char* what;
    bool application;     // a current application at start-up
    std::string language; // the language module installed for the palette ("" none)
    bool longPath;        // loaded from a folder whose path is longer than 260 characters
    const char* name;
    const char* description;
};

// A text the caller frees, in the ANSI code page.
std::string Text(BSTR text) {
    const std::string ansi = gx::BstrToAnsi(text);
    SysFreeString(text);
    return ansi;
}

template <class F>
F Export(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The start-up in this (child) process; answers the exit code, with what differed on stderr.
int StartUp(const Start& c) {
    std::ostringstream failed;
    const auto expect = [&](bool ok, const std::string& what) {
        if (!ok) failed << what << "\n";
    };
    char pattern[] = "/tmp/gx-me-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const fs::path temp = pattern;
    HostSetHomeDir((temp / "home").string());
    HostResetApplication();
    HostSetNoApplication(!c.application);
    if (!c.language.empty()) HostSetLanguageModule("ModelExplorer", c.language);
    std::string path = MODELEXPLORER_MODULE;
    if (c.longPath) {
        // A real folder of a 200-character name holding a link of another 200 characters to the module
        // folder: the path stays as long as it is written.
        const fs::path deep = temp / std::string(200, 'd');
        fs::create_directories(deep);
        const fs::path link = deep / std::string(200, 'l');
        fs::create_directory_symlink(fs::path(MODELEXPLORER_MODULE).parent_path(), link);
        path = (link / "ModelExplorer.so").string();
    }
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        return 3;
    }
    char loadedFrom[4096] = "";
    GetModuleFileNameA(module, loadedFrom, sizeof loadedFrom);
    expect(loadedFrom == path, std::string("loaded from ") + loadedFrom);

    auto query = Export<VARIANT (*)(VARIANT)>(module, "PltQuery");
    auto name = Export<BSTR (*)()>(module, "PltGetName");
    auto description = Export<BSTR (*)()>(module, "PltGetDescription");
    auto picture = Export<IDispatch* (*)(BOOL, BOOL)>(module, "PltGetPicture");
    auto canUnload = Export<HRESULT (*)()>(module, "DllCanUnloadNow");
    if (!query || !name || !description || !picture || !canUnload) return 4;
    const HINSTANCE callers = AfxGetResourceHandle();
    const VARIANT version = query(metest::I4(1));
    expect(version.vt == VT_R4 && version.fltVal == 8.0f, "PltQuery answers no 8.0");
    const std::string shownName = Text(name());
    const std::string shownDescription = Text(description());
    expect(shownName == c.name, "name " + shownName);
    expect(shownDescription == c.description, "description " + shownDescription);
    if (c.language.empty() || c.language != MODELEXPLORER_TEST_LANG) {
        // The module's own pictures.
        IDispatch* large = picture(TRUE, FALSE);
        expect(large != nullptr, "no picture");
        if (large) large->Release();
    }
    expect(AfxGetResourceHandle() == callers, "the caller's resource handle changed");

    const bool connected = c.application;
    expect((canUnload() == S_FALSE) == connected, "DllCanUnloadNow");
    expect((GetNamedObjectTypeInfo(1) != nullptr) == connected, "the kinds' registration");
    expect((g_pNamedObjectsTemplates != nullptr) == connected, "the templates' registration");
    // Connected, the module holds a load of itself, by its own path: the caller's free leaves it.
    FreeLibrary(module);
    expect((GetProcAddress(module, "PltQuery") != nullptr) == connected, "kept loaded after the caller's free");

    std::error_code ignored;
    fs::remove_all(temp, ignored);
    const std::string why = failed.str();
    if (!why.empty()) std::fputs(why.c_str(), stderr);
    return why.empty() ? 0 : 1;
}

TEST(PaletteStartUp, LanguageApplicationAndModulePath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* ownName = "Model Explorer#CMD_PLTMODELEXPLORER";
    const char* ownDescription = "&Model Explorer...";
    const Start cases[] = {
        {"a running host without a language module", true, "", false, ownName, ownDescription},
        {"a language module that does not load", true, "/nonexistent/ModelExplorerDeu.so", false, ownName, ownDescription},
        {"a language module", true, MODELEXPLORER_TEST_LANG, false, "Modell-Explorer#CMD_PLTMODELEXPLORER",
         "&Modell-Explorer..."},
        {"no current application", false, "", false, ownName, ownDescription},
        {"a module path longer than 260 characters", true, "", true, ownName, ownDescription},
    };
    for (const Start& c : cases)
        EXPECT_EXIT(std::_Exit(StartUp(c)), testing::ExitedWithCode(0), "") << c.what;
}

} // namespace startuptest
