// Temporary files and file deletion over the Linux file system.
#include "gxwin.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void SetErrorFromErrno() {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
}

} // namespace

extern "C" {

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    const char* env = std::getenv("TMPDIR");
    std::string folder = env && *env ? gx::ToNativePath(env) : "/tmp";
    if (folder.back() != '/') folder += '/';
    if (folder.size() + 1 > size || !buffer) return static_cast<DWORD>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR path) {
    if (!folder || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = gx::ToNativePath(folder);
    if (!base.empty() && base.back() != '/') base += '/';
    base.append(prefix ? prefix : "", prefix ? std::min<size_t>(std::strlen(prefix), 3) : 0);
    auto name = [&](UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X.tmp", n);
        return base + hex;
    };
    auto put = [&](const std::string& p) {
        if (p.size() + 1 > MAX_PATH) return false;
        std::memcpy(path, p.c_str(), p.size() + 1);
        return true;
    };
    if (unique != 0) return put(name(unique & 0xFFFF)) ? unique & 0xFFFF : 0;
    // Numbers from the process and a counter, as many as the 16 bits allow, until one names a new file.
    static std::atomic<UINT> counter{0};
    const UINT start = static_cast<UINT>(getpid()) + counter.fetch_add(1);
    for (UINT i = 0; i < 0x10000; ++i) {
        const UINT n = ((start + i) & 0xFFFF) ? (start + i) & 0xFFFF : 1;
        const std::string p = name(n);
        if (p.size() + 1 > MAX_PATH) break;
        const int fd = open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd >= 0) {
            close(fd);
            counter.fetch_add(i);
            put(p);
            return n;
        }
        if (errno != EEXIST) break;
    }
    SetErrorFromErrno();
    return 0;
}

BOOL DeleteFileA(LPCSTR path) {
    if (path && unlink(gx::ToNativePath(path).c_str()) == 0) return TRUE;
    SetErrorFromErrno();
    return FALSE;
}

} // extern "C"

namespace gx {

std::FILE* OpenFile(std::string_view path, const char* mode) {
    return std::fopen(ToNativePath(path).c_str(), mode);
}

int OpenFileDescriptor(std::string_view path, int flags, unsigned mode) {
    return ::open(ToNativePath(path).c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

} // namespace gx
