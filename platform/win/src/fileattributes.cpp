// The attributes of a file or folder over the Linux file system.
#include "gxwin.h"

#include <windows.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {

DWORD GetFileAttributesA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string native = gx::ToNativePath(path);
    struct stat info {};
    // stat follows symbolic links: a link to a folder counts as a folder, and a dangling link as a
    // missing file.
    if (stat(native.c_str(), &info) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // access asks for this process's real user, not just the mode bits. A file system mounted
    // read-only (EROFS) does not make the file read-only here.
    if (access(native.c_str(), W_OK) != 0 && errno != EROFS) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

} // extern "C"
