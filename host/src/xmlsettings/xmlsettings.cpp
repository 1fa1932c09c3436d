/*
 * Builds profile folder paths under the host's home directory; the copy into the caller's buffer
 * is cut to fit and terminated, while the full length is returned.
 */
#include "xmlsettings.h"

#include "gxwin.h"
#include "hostapp.h"

#include <cstring>
#include <string>

int kvMakeCurrentProfilesPath(const char* name, char* buf, int size) {
    std::string path = HostGetHomeDir() + "/Profiles";
    if (name && *name) path += std::string("/") + name;
    if (buf && size > 0) {
        const size_t n = std::min(path.size(), size_t(size) - 1);
        std::memcpy(buf, path.data(), n);
        buf[n] = '\0';
    }
    return int(path.size());
}

int kvGetCurrentProfilePath(char* buf, int size) {
    // The first call has no buffer and only measures; the second passes length + 1 so that the
    // terminator does not cost the last character.
    const int length = kvMakeCurrentProfilesPath(nullptr, nullptr, 0);
    std::string path(size_t(length), '\0');
    kvMakeCurrentProfilesPath(nullptr, path.data(), length + 1);
    gx::CreateFolderOnWrite(path);
    path += '/';
    if (buf && size > 0) {
        const size_t n = std::min(path.size(), size_t(size) - 1);
        std::memcpy(buf, path.data(), n);
        buf[n] = '\0';
    }
    return int(path.size());
}
