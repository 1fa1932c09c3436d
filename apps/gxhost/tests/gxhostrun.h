// gxhost run as a user runs it, on the build's module folder: in the test's process, or as a program
// of its own started by the shell in a home of the test's.
#pragma once

#include "commands.h"

#include <commandtest.h>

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

// The shell command that starts the built gxhost in the folder `home`, which is also its profile
// folder (GX_HOME), with `args` after the module folder. `settings` are more environment settings
// ("NAME=value ..."); they follow GX_HOME and so may name another profile folder.
inline std::string GxhostCommand(const std::string& home, const std::string& args,
                                 const std::string& settings = "") {
    return "cd " + home + " && GX_HOME=" + home + " " + (settings.empty() ? "" : settings + " ") +
           GX_BIN_DIR "/gxhost --modules " GX_MODULE_DIR " " + args;
}

// A program run: its exit code and what it printed, standard error joined.
struct Printed {
    int exit;
    std::string output;
};

inline Printed RunGxhost(const std::string& home, const std::string& args, const std::string& settings = "") {
    Printed r;
    r.exit = translatortest::RunCommand(GxhostCommand(home, args, settings), r.output);
    return r;
}

} // namespace gxhost_test
