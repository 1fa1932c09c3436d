// Path helpers: Windows paths use '\\', ours '/', and both arrive.
#include "gxwin.h"

#include <filesystem>

namespace gx {

size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

std::string ToNativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool SameFile(std::string_view a, std::string_view b) {
    namespace fs = std::filesystem;
    const fs::path pa = ToNativePath(a), pb = ToNativePath(b);
    std::error_code ec;
    if (fs::equivalent(pa, pb, ec)) return true;
    // One of them does not exist (yet): its folder may still be the other's folder, through a link.
    const fs::path ca = fs::weakly_canonical(pa, ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(pb, ec);
    return !ec && ca == cb;
}

} // namespace gx
