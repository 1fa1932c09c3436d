// _mkdir over the file system's mkdir.
#include "direct.h"

#include "gxwin.h"

#include <cerrno>
#include <sys/stat.h>

extern "C" int _mkdir(const char* path) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    return ::mkdir(gx::ToNativePath(path).c_str(), 0777) == 0 ? 0 : -1;
}
