// What `gxhost palette` adds for running tools from a palette: the runner's calls and notifications
// printed as they happen, and a value typed into the host's inspector bar (--field NAME=VALUE).
#pragma once

#include <coredb.h>
#include <hosttools.h>

#include <memory>
#include <ostream>
#include <string>

// Whether the text is NAME=VALUE with a name.
bool IsPaletteFieldAssignment(const std::string& text);

// Types the value into the running tool's field of that name, as a user does in the host's inspector
// bar (HostTypeToolField): prints "field NAME=VALUE"; false, with the reason on err, when no tool runs
// or it has no such field.
bool TypePaletteField(AppStruct* app, const std::string& assignment, std::ostream& out, std::ostream& err);

// While it lives, the runner's lines for its callers ("runner ...": the tool-runner object's calls)
// and the notifications it sends ("notify ...") are printed as they happen.
class PaletteToolLog {
public:
    explicit PaletteToolLog(std::ostream& out);
    ~PaletteToolLog();
    PaletteToolLog(const PaletteToolLog&) = delete;
    PaletteToolLog& operator=(const PaletteToolLog&) = delete;
};

// The command console hears what the user does with the running tool through its tracker, a tool
// library of the module folder that a host with the console has loaded: for the console's palette
// library the tracker is loaded into the application (after its built-in commands). Null for other
// palettes, or when the module folder has no tracker (said on err).
std::unique_ptr<HostToolLibrary> LoadConsoleTracker(const std::string& palettePath, const std::string& moduleDir,
                                                    AppStruct* app, std::ostream& err);
