#include "files.h"

#include "gxwin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace gxhost {

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b) {
    const fs::path pa = gx::ToNativePath(a), pb = gx::ToNativePath(b);
    std::error_code ec;
    if (fs::equivalent(pa, pb, ec)) return true;
    // One of them does not exist (yet): its folder may still be the other's folder, through a link.
    const fs::path ca = fs::weakly_canonical(pa, ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(pb, ec);
    return !ec && ca == cb;
}

bool RefuseSameFile(const std::string& input, const std::string& output, std::ostream& err, const char* who) {
    if (!SameFile(input, output)) return false;
    err << who << ": IN and OUT are the same file (" << input << ", " << output << ")\n";
    return true;
}

} // namespace gxhost
