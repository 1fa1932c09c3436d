// The process's current folder.
#include "gxwin.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" {

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string folder(256, '\0');
    while (!getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    if (!buffer || folder.size() + 1 > size) return static_cast<DWORD>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (chdir(gx::ToNativePath(path).c_str()) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
