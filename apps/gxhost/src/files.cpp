#include "files.h"

#include "gxwin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace gxhost {

namespace {

std::string FolderOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

} // namespace

bool RefuseSameFile(const std::string& input, const std::string& output, std::ostream& err, const char* who) {
    if (!SameFile(input, output)) return false;
    err << who << ": IN and OUT are the same file (" << input << ", " << output << ")\n";
    return true;
}

std::string ReadProblem(const std::string& path) {
    const std::string native = gx::ToNativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    // A device or a pipe may never end.
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return ::access(native.c_str(), R_OK) == 0 ? std::string() : std::strerror(errno);
}

std::string WriteProblem(const std::string& path) {
    const std::string native = gx::ToNativePath(path);
    struct stat st {};
    const bool exists = ::stat(native.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return std::strerror(errno);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        if (::access(native.c_str(), W_OK) != 0) return std::strerror(errno);
        if (!S_ISREG(st.st_mode)) return std::string(); // a device or a pipe is written in place
    }
    // The new file is made, beside an existing one until it is complete, in the folder of the name that
    // a link there (if any) leads to.
    std::string file = native;
    char target[4096];
    for (int hops = 0; hops < 40 && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        const ssize_t n = ::readlink(file.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) == sizeof target) break;
        const std::string link(target, static_cast<size_t>(n));
        file = link[0] == '/' ? link : FolderOf(file) + "/" + link;
    }
    const std::string folder = FolderOf(file);
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? "its folder " + folder + " does not exist" : std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    // Whether a file can be made there is asked of the system by making one: the permission bits do
    // not tell it for the superuser, under access lists, or in file systems such as /proc.
    std::string probe = folder + "/.gxhost-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return std::string();
    }
    // An existing file that may be written is replaced from its folder: the folder is what refuses.
    const std::string problem = std::strerror(errno);
    return exists ? "its folder " + folder + " cannot be written: " + problem : problem;
}

} // namespace gxhost
