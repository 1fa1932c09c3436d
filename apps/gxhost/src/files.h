// What gxhost does with the user's files around a conversion: it tells whether IN and OUT are one
// file, says in the system's words why a file cannot be read or written before any translator runs,
// and keeps an existing OUT until its writer has succeeded. Paths are taken as the translators take
// them: '\\' separates folders as '/' does.
#pragma once

#include <gxwin.h>
#include <hostoutput.h>

#include <iosfwd>
#include <string>

namespace gxhost {

// Whether two paths name one file (the platform's answer).
using gx::SameFile;
// Writing the file that is being read would destroy it: true, with the message "<who>: IN and OUT are
// the same file (IN, OUT)", when they are one file.
bool RefuseSameFile(const std::string& input, const std::string& output, std::ostream& err,
                    const char* who = "gxhost");

// Why a file cannot be read or written, before any translator runs: the host's checks, which its own
// open and save roads make too.
inline std::string ReadProblem(const std::string& path) {
    return HostReadProblem(path);
}
inline std::string WriteProblem(const std::string& path) {
    return HostWriteProblem(path);
}

// Keeps OUT as it was unless its writer succeeds: the host's guard, shared with its save road.
using OutputGuard = ::HostOutputGuard;

} // namespace gxhost
