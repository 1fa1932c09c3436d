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

// Empty when `path` names a regular file that may be read, else why not: the system's text for its
// error ("No such file or directory", "Is a directory" ...).
std::string ReadProblem(const std::string& path);

// Empty when a translator may write `path` (an existing file that may be written, in a folder where
// a file can be made so that the new one can be written beside it, or a new name in such a folder: a
// file is made there and removed to tell), else why not, in the system's words ("its folder DIR does
// not exist" for a missing folder).
std::string WriteProblem(const std::string& path);

// Keeps OUT as it was unless its writer succeeds: the host's guard, shared with its save road.
using OutputGuard = ::HostOutputGuard;

} // namespace gxhost
