// The host's language library. A module asks it for its language resource module at start-up:
// LoadLibraryA("langpack.dll"), GetProcAddress("LoadResExtDLL"), call, FreeLibrary. Without an
// installed language module the answer is null and the module uses its own resources.
#pragma once

#include "windows.h"
#include "wintypes.h"

#include <string>

extern "C" {
// The language resource module installed for the module's file stem (its file name without folder
// and extension, matched case-insensitively), loaded with LoadLibraryA; the caller frees it. Null
// when none is installed, when the module is unknown, or when the installed library fails to load.
// The argument (0 from most modules, 1 from the file translators) does not change the answer.
GX_API HINSTANCE LoadResExtDLL(HINSTANCE module, int argument);
}

// A module's side of that request: the language resource module of `module`, or `module` itself
// when the library, its entry or a language module is missing. The library is freed again at once.
inline HINSTANCE LanguageResourceModule(HINSTANCE module, int argument) {
    HINSTANCE resources = nullptr;
    if (HMODULE langpack = LoadLibraryA("langpack.dll")) {
        using LoadResExtDLLProc = HINSTANCE (*)(HINSTANCE, int);
        if (FARPROC proc = GetProcAddress(langpack, "LoadResExtDLL"))
            resources = reinterpret_cast<LoadResExtDLLProc>(reinterpret_cast<void*>(proc))(module, argument);
        FreeLibrary(langpack);
    }
    return resources ? resources : module;
}

// ---- the stand-in host's own controls -----------------------------------------------------------
// Installs the library at languageLibraryPath as the language module of the modules whose file stem
// is moduleStem ("DgnTranslator"). An empty path removes the installation.
GX_API void HostSetLanguageModule(const std::string& moduleStem, const std::string& languageLibraryPath);
// Removes every installed language module.
GX_API void HostClearLanguageModules();

// ---- texts of the language library --------------------------------------------------------------
#include "oleauto.h"

extern "C" {
// The text `id` of the module named `moduleName` (an ANSI file name, "RegionBoolean.dll") in the
// thread's UI language, as a VARIANT (VT_BSTR) the caller clears; VT_EMPTY when the library has none.
// The third argument is reserved (0).
GX_API VARIANT LoadLangBSTRString(const char* moduleName, int32_t id, int32_t reserved);
}
