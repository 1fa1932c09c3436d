#include "xmlsettings.h"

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
