// The process's current folder.
#include "gxwin.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" {

// Reads and changes the process's folder through getcwd and chdir, and turns relative paths into
// absolute ones. GetCurrentDirectoryA has two kinds of result: the length without the terminator
// once the text is copied, or the size needed with it when the buffer is null or too small.
// _fullpath depends on that difference, asking for the size first and then fetching the text,
// before it resolves the path purely as text.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string folder(256, '\0');
    while (!getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        // ERANGE means only that the buffer was too short, so it doubles, 256 to 512 and so on,
        // until the path fits.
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

#include <cstdlib>
#include <vector>

extern "C" char* _fullpath(char* absPath, const char* relPath, size_t maxLength) {
    if (!relPath || !*relPath) return nullptr;
    std::string path = gx::ToNativePath(relPath);
    if (path[0] != '/') {
        const DWORD needed = GetCurrentDirectoryA(0, nullptr);
        if (needed == 0) return nullptr;
        std::string folder(needed, '\0');
        const DWORD length = GetCurrentDirectoryA(needed, folder.data());
        // A length of needed or more means the folder grew between the two calls and nothing was
        // copied.
        if (length == 0 || length >= needed) return nullptr;
        folder.resize(length);
        path = folder + "/" + path;
    }
    // The parts without "." and empty ones, each ".." taking the part before it away.
    std::vector<std::string> parts;
    size_t at = 0;
    // With folder /a/b, the path ../c/./d/ gives the parts a, c, d and the result /a/c/d/. A ".."
    // at the root is dropped.
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string full;
    for (const std::string& part : parts)
        full += "/" + part;
    if (full.empty()) full = "/";
    // A trailing separator of the given path stays.
    if (full.size() > 1 && (path.back() == '/')) full += '/';
    // Without a caller's buffer the result is malloc'd, maxLength is ignored, and the caller must
    // free it.
    if (!absPath) {
        auto* block = static_cast<char*>(std::malloc(full.size() + 1));
        if (!block) return nullptr;
        std::memcpy(block, full.c_str(), full.size() + 1);
        return block;
    }
    if (full.size() + 1 > maxLength) return nullptr;
    std::memcpy(absPath, full.c_str(), full.size() + 1);
    return absPath;
}
