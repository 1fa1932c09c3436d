/*
 * Connects a palette run to the host's tool runner: it types NAME=VALUE into the running tool's
 * field, copies selected runner log lines to the output, and loads the tracker library that
 * accompanies the console palette. The log object installs a sink on the shared runner when built
 * and removes it when destroyed, so only tools run in between are logged.
 */
#include "palettetools.h"

#include "dialogplay.h"

#include <filesystem>

#include <hosttools.h>

bool IsPaletteFieldAssignment(const std::string& text) {
    const size_t equals = text.find('=');
    // An empty value passes, an empty name does not: "x=" is accepted and "=5" is refused.
    return equals != std::string::npos && equals > 0;
}

bool TypePaletteField(AppStruct* app, const std::string& assignment, std::ostream& out, std::ostream& err) {
    // Splits at the first equals sign, so "a=b=c" sets field "a" to "b=c".
    const size_t equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals), value = assignment.substr(equals + 1);
    out << "field " << gxhost::TerminalText(name) << "=" << gxhost::TerminalText(value) << "\n";
    if (HostTypeToolField(app, name, value)) return true;
    err << "gxhost: " << (HostToolRunner::Instance().Running() ? "the running tool has no field " + gxhost::TerminalText(name)
                                                                   : std::string("no tool runs for --field"))
        << "\n";
    return false;
}

PaletteToolLog::PaletteToolLog(std::ostream& out) {
    HostToolRunner::Instance().SetLogSink([&out](const std::string& line) {
        if (line.rfind("runner ", 0) == 0 || line.rfind("notify ", 0) == 0) out << line << "\n";
    });
}

PaletteToolLog::~PaletteToolLog() {
    // The sink refers to the caller's stream, so it must not stay behind on the shared runner.
    HostToolRunner::Instance().SetLogSink(nullptr);
}

std::unique_ptr<HostToolLibrary> LoadConsoleTracker(const std::string& palettePath, const std::string& moduleDir,
                                                    AppStruct* app, std::ostream& err) {
    // Null without a message means there is nothing to load; only a failed load writes to err.
    if (std::filesystem::path(palettePath).filename() != "CommandConsole.so") return nullptr;
    const std::string path = (std::filesystem::path(moduleDir) / "ConsoleTracker.so").string();
    if (!std::filesystem::exists(path)) return nullptr;
    HostToolLibrary::LoadResult loaded = HostToolLibrary::Load(path, app);
    if (loaded.status != HostToolLibrary::LoadStatus::Loaded) {
        err << "gxhost: skipped the tool library " << path << ": " << loaded.message << "\n";
        return nullptr;
    }
    return std::move(loaded.library);
}
