// Path helpers: Windows paths use '\\', ours '/', and both arrive.
#include "gxwin.h"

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

} // namespace gx
