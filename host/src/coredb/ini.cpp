// The host's INI access: the platform's private-profile engine, with the default profile (or the host
// INI file) standing in for a missing file name, and the defaults of a loaded settings document for
// keys the file does not hold.
#include "records.h"
#include "settings.h"

#include "hostapp.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

std::atomic<unsigned> g_writeFailures{0};

// The file to use: the caller's, else the default profile, else the host INI file.
std::string FileOr(const char* iniFile) {
    if (iniFile && *iniFile) return iniFile;
    std::string profile = hostdb::DefaultProfile();
    if (!profile.empty()) return profile;
    char path[MAX_PATH * 4];
    AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
    return path;
}

// Whether the file holds the key (the engine tells a missing key by its last error).
bool FileHoldsKey(const char* section, const char* key, const std::string& file) {
    char probe[2];
    GetPrivateProfileStringA(section, key, "", probe, sizeof probe, file.c_str());
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

} // namespace

extern "C" {

DWORD dbGetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buf,
                                DWORD size, const char* iniFile) {
    const std::string file = FileOr(iniFile);
    const DWORD n = GetPrivateProfileStringA(section, key, defaultValue, buf, size, file.c_str());
    std::string loaded;
    if (section && key && GetLastError() == ERROR_FILE_NOT_FOUND && hostdb::SettingsDefault(file, section, key, loaded))
        return size ? DWORD(hostdb::CopyText(loaded, buf, int(std::min<DWORD>(size, 0x7FFFFFFF)))) : 0;
    return n;
}

UINT dbGetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* iniFile) {
    const std::string file = FileOr(iniFile);
    std::string loaded;
    if (section && key && !FileHoldsKey(section, key, file) && hostdb::SettingsDefault(file, section, key, loaded)) {
        // The engine's reading of a number: decimal or 0x hex after an optional sign, else the default.
        char* end = nullptr;
        const long long v = std::strtoll(loaded.c_str(), &end, 0);
        return end == loaded.c_str() ? UINT(defaultValue) : UINT(v);
    }
    return GetPrivateProfileIntA(section, key, defaultValue, file.c_str());
}

BOOL dbWritePrivateProfileString(const char* section, const char* key, const char* value,
                                 const char* iniFile) {
    const BOOL written = WritePrivateProfileStringA(section, key, value, FileOr(iniFile).c_str());
    if (!written) ++g_writeFailures;
    return written;
}

} // extern "C"

namespace hostdb {

std::string ProfileText(const char* section, const char* key, const char* defaultValue, const char* iniFile) {
    constexpr DWORD kLimit = 1u << 24;
    std::string buffer;
    for (DWORD size = 256;; size *= 2) {
        buffer.assign(size, '\0');
        const DWORD n = dbGetPrivateProfileString(section, key, defaultValue, buffer.data(), size, iniFile);
        if (n + 1 < size || size >= kLimit) {
            buffer.resize(std::min(n, size));
            return buffer;
        }
    }
}

} // namespace hostdb

unsigned HostIniWriteFailures() {
    return g_writeFailures.load();
}
