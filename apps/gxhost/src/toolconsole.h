// gxhost tool --console: the command console loaded beside the running tool, with its window in a
// palette area as the host docks it, and its history printed when the run ends.
#pragma once

#include <coredb.h>
#include <hostpalette.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>

namespace gxhost {

class ToolConsole {
public:
    ToolConsole() = default;
    // Terminates the console and frees it, its window gone first.
    ~ToolConsole();
    ToolConsole(const ToolConsole&) = delete;
    ToolConsole& operator=(const ToolConsole&) = delete;

    // A new current application with its automation object, and its end (the object released).
    static AppStruct* NewApplication(IUnknown** object);
    static void EndApplication(IUnknown* object);

    // Loads CommandConsole of the module folder (or of its palette folder), starts it with the
    // application's main window and makes its window; false with the reason on err.
    bool Open(const std::string& moduleDir, AppStruct* app, std::ostream& out, std::ostream& err);
    // "console history:" and then each line of the window's history, indented.
    void PrintHistory(std::ostream& out) const;

private:
    std::unique_ptr<HostPalette> palette_;
    HWND area_ = nullptr;
    HWND window_ = nullptr;
};

} // namespace gxhost
