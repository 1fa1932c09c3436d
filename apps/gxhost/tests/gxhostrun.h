// gxhost run in the test's process as a user runs it, on the build's module folder.
#pragma once

#include "commands.h"

#include <sstream>
#include <string>
#include <vector>

namespace gxhost_test {

struct Result {
    int exit;
    std::string out, err;
};

inline Result Gxhost(std::vector<std::string> args) {
    args.insert(args.begin(), {"--modules", GX_MODULE_DIR});
    std::ostringstream out, err;
    const int exit = gxhost::Run(args, "", out, err);
    return {exit, out.str(), err.str()};
}

} // namespace gxhost_test
