// The host's INI access: the platform's private-profile engine, with the host INI file standing in
// for a missing file name.
#include "records.h"

#include "hostapp.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<unsigned> g_writeFailures{0};

// The file to use: the caller's, or the host INI file when none is named.
std::string FileOr(const char* iniFile) {
    if (iniFile && *iniFile) return iniFile;
    char path[MAX_PATH * 4];
    AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
    return path;
}

} // namespace

extern "C" {

DWORD dbGetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buf,
                                DWORD size, const char* iniFile) {
    return GetPrivateProfileStringA(section, key, defaultValue, buf, size, FileOr(iniFile).c_str());
}

UINT dbGetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* iniFile) {
    return GetPrivateProfileIntA(section, key, defaultValue, FileOr(iniFile).c_str());
}

BOOL dbWritePrivateProfileString(const char* section, const char* key, const char* value,
                                 const char* iniFile) {
    const BOOL written = WritePrivateProfileStringA(section, key, value, FileOr(iniFile).c_str());
    if (!written) ++g_writeFailures;
    return written;
}

} // extern "C"

unsigned HostIniWriteFailures() {
    return g_writeFailures.load();
}
