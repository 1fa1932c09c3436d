// The system's version and the user's locale as modules ask for them, and the thread notifications a
// module may decline.
#include "gxwin.h"

#include <atomic>
#include <cstdlib>

namespace {

// Windows 8's answer (6.2, build 9200), what the NT family gives a program that names no later
// version: top bit clear.
constexpr DWORD kDefaultVersion = 0x23F00206;
std::atomic<DWORD> g_version{kDefaultVersion};

constexpr LCID kDefaultLocale = 0x0409;

} // namespace

namespace gx {
void SetVersion(DWORD version) {
    g_version = version ? version : kDefaultVersion;
}
} // namespace gx

extern "C" {

DWORD GetVersion() {
    return g_version;
}

namespace {
thread_local LANGID g_threadUILanguage = 0;
}

LANGID GetUserDefaultUILanguage() { return LANGID(GetUserDefaultLCID() & 0xFFFF); }

LANGID GetThreadUILanguage() { return g_threadUILanguage ? g_threadUILanguage : GetUserDefaultUILanguage(); }

LANGID SetThreadUILanguage(LANGID language) {
    g_threadUILanguage = language;
    return GetThreadUILanguage();
}

LCID GetUserDefaultLCID() {
    // The one locale override, GetLocaleInfoA's: its LOCALE_ILANGUAGE item in hex.
    const DWORD error = GetLastError();
    char text[16];
    LCID locale = kDefaultLocale;
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, text, sizeof text) > 1) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 16);
        if (end && *end == '\0' && value > 0 && value <= 0xFFFFFFFFul) locale = LCID(value);
    }
    SetLastError(error);
    return locale;
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
    if (!module || !gx::ModuleBaseAddress(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
