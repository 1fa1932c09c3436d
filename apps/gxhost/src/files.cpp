/*
 * Refuses a run whose IN and OUT are one file, leaving the exit code to the caller.
 */
#include "files.h"

#include <ostream>

namespace gxhost {

bool RefuseSameFile(const std::string& input, const std::string& output, std::ostream& err, const char* who) {
    if (!SameFile(input, output)) return false;
    err << who << ": IN and OUT are the same file (" << input << ", " << output << ")\n";
    return true;
}

} // namespace gxhost
