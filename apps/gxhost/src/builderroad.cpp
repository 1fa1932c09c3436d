// The palette builder's road of gxhost palettes: the builder is an add-in tool of the host, created by
// its program id in an application whose automation Application hands each call its Tool.
#include "builderroad.h"
#include "dialogplay.h"

#include "commands.h"
#include "palettecmd.h"

#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostpalette.h>
#include <hostpalettetools.h>
#include <hosttools.h>
#include <objbase.h>
#include <olectl.h>
#include <tracelib.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <iostream>
#include <ostream>

namespace gxhost {

namespace {

constexpr const char* kBuilderProgId = "KvTool.Palettes.1";

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A picture's bitmap saved as PNG.
bool SavePicture(IDispatch* picture, const std::string& path, std::string& error) {
    IPicture* p = nullptr;
    if (!picture || FAILED(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&p)))) {
        error = "no picture";
        return false;
    }
    OLE_HANDLE handle = 0;
    const bool saved = SUCCEEDED(p->get_Handle(&handle)) && handle &&
                       gx::SavePng(reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle)), path, &error);
    p->Release();
    return saved;
}

// Until nothing is due (the idle messages too).
void PumpIdle() {
    for (int i = 0; i < 1000 && gx::PumpMessages() > 0; ++i) {
    }
}

// A second of the virtual clock, as a user waits after a command: the timers a pane sets when it is
// shown (a palette attaching to the drawing a moment later) fire before the pane is reported.
void LetASecondPass() {
    for (int step = 0; step < 10; ++step) {
        gx::AdvanceClock(100);
        PumpIdle();
    }
}

// A palette of the module folder itself (not of the builder's Palettes folder) whose name before "#"
// is `name` (any case): the host loads it and docks its pane as the builder docks its own, with the
// size its window asks for (its minimum tracking size, else 150 x 150) and its pane hints. Null when
// the folder has no such palette; false in *docked when it has one whose window could not be made.
std::unique_ptr<HostPalette> DockHostPalette(const std::string& moduleDir, const std::string& name, HWND frame,
                                             bool* docked) {
    *docked = false;
    std::string path;
    for (const std::filesystem::path& file : std::filesystem::directory_iterator(moduleDir)) {
        if (file.extension() != ".so" || file.filename().string().rfind("lib", 0) == 0) continue;
        HostPalette::LoadResult probe = HostPalette::Load(file.string());
        if (probe.status == HostPalette::LoadStatus::Loaded && SameText(probe.palette->Describe().name, name)) {
            path = file.string();
            break;
        }
    }
    if (path.empty()) return nullptr;
    HostPalette::LoadResult loaded = HostPalette::Load(path);
    if (loaded.status != HostPalette::LoadStatus::Loaded) return nullptr;
    std::unique_ptr<HostPalette> palette = std::move(loaded.palette);
    const HostPaletteInfo info = palette->Describe();
    const LONG commandId = HostAllocateCommandIds(1);
    if (palette->initialize) palette->initialize(nullptr, frame);
    const HWND window = palette->createWindow ? palette->createWindow(frame, commandId) : nullptr;
    if (!window) return palette;
    DockPaneRecord record{};
    std::strncpy(record.title, info.name.c_str(), sizeof record.title - 1);
    record.style = 0x1012;
    record.valueA = record.valueB = 30;
    MINMAXINFO limits{};
    limits.ptMinTrackSize = POINT{-1, -1};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    record.width = limits.ptMinTrackSize.x > 0 ? limits.ptMinTrackSize.x : 150;
    record.height = limits.ptMinTrackSize.y > 0 ? limits.ptMinTrackSize.y : 150;
    record.window = HostWindowToDword(window);
    record.commandId = commandId;
    record.hint1 = info.paneHints[0];
    record.hint2 = info.paneHints[1];
    *docked = SendMessageA(frame, HOST_MSG_DOCK_PANE, 0, reinterpret_cast<LPARAM>(&record)) != 0;
    return palette;
}

} // namespace

bool ParseBuilderOptions(const std::vector<std::string>& args, BuilderOptions& options, std::ostream& err) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            err << "gxhost: palettes takes no arguments\n";
            return false;
        }
        if (a != "--plugins" && a != "--run" && a != "--snapshot" && a != "--open") {
            err << "gxhost: unknown option '" << a << "' of the palettes command\n";
            return false;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            err << "gxhost: " << a << " needs a value\n";
            return false;
        }
        const std::string& value = args[++i];
        if (a == "--plugins") options.plugins = value;
        else if (a == "--run") options.runs.push_back(value);
        else if (a == "--snapshot") options.snapshot = value;
        else options.opens.push_back(value);
    }
    return true;
}

int PaletteBuilderRoad(const std::string& moduleDir, const BuilderOptions& options, std::ostream& out,
                       std::ostream& err) {
    CLSID clsid{};
    BSTR progId = gx::BstrFromAnsi(kBuilderProgId);
    const bool registered = SUCCEEDED(CLSIDFromProgID(progId, &clsid));
    SysFreeString(progId);
    if (!registered) {
        err << kBuilderProgId << " is not registered: gxhost register PaletteBuilder\n";
        return options.Any() ? kExitFailed : kExitOk;
    }
    const std::string plugins = options.plugins.empty() ? moduleDir : options.plugins;
    // The host's application with the automation Application hooked in, its built-in commands first.
    HMODULE automation = LoadLibraryA((std::filesystem::path(moduleDir) / "GxAutomation.so").c_str());
    IUnknown* appObject = nullptr;
    AppStruct* app = AppNewEx(automation, 0, "", 0, "gxhost", 0, nullptr, &appObject);
    if (!app || !appObject) {
        err << "gxhost: the host made no application\n";
        if (automation) FreeLibrary(automation);
        return kExitFailed;
    }
    HostSetPlugInDir(plugins);
    HostAddBuiltInCommands(app);
    IDispatch* application = nullptr;
    appObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&application));
    HWND frame = AppGetWindow(app);
    ShowWindow(frame, SW_SHOW);
    int result = kExitOk;

    if (!OpenAnnouncedDrawings(app, options.opens, err)) result = kExitFailed;

    HostAddIn* builder = nullptr;
    if (result == kExitOk) {
        // The scan writes its log lines to standard output itself: what is printed before goes first.
        out.flush();
        std::cout.flush();
        const size_t firstTrace = HostTraceLines().size();
        std::string message;
        builder = HostAddInLoad(kBuilderProgId, application, &message);
        std::fflush(stdout);
        if (!builder) {
            err << "gxhost: " << message << "\n";
            result = kExitFailed;
        }
        const std::vector<HostAddInCommand>& commands = HostAddInCommands(builder);
        for (size_t i = 0; i < commands.size(); ++i) {
            const HostAddInCommand& c = commands[i];
            out << "builder " << i << "  " << c.path << "  \"" << c.caption << "\"  tip \"" << c.tooltip << "\"  help "
                << c.help << "\n";
        }
        const std::vector<HostTraceLine> traces = HostTraceLines();
        for (size_t i = firstTrace; i < traces.size(); ++i)
            if (traces[i].text.rfind("not taken: ", 0) == 0) out << "builder: " << traces[i].text << "\n";
    }

    // The drawing toolbars a tools palette shows, after the builder's own commands.
    HostAddDrawingToolbars(app);
    // The palettes of the module folder that the host docks itself.
    std::vector<std::unique_ptr<HostPalette>> hostPalettes;
    for (const std::string& name : options.runs) {
        if (!builder) break;
        const HostAddInCommand* chosen = nullptr;
        for (const HostAddInCommand& c : HostAddInCommands(builder))
            if (SameText(c.tooltip, name)) chosen = &c;
        if (!chosen) {
            bool docked = false;
            if (auto own = DockHostPalette(moduleDir, name, frame, &docked)) {
                if (!docked) {
                    err << "gxhost: palettes: " << name << " made no window to dock\n";
                    result = kExitFailed;
                }
                hostPalettes.push_back(std::move(own));
                continue;
            }
            err << "gxhost: palettes: no palette named " << name
                << " (neither the builder's nor one of the module folder)\n";
            result = kExitFailed;
            continue;
        }
        bool answer = false;
        const HRESULT hr = HostAddInRun(builder, chosen->commandId, &answer);
        if (FAILED(hr)) {
            err << "gxhost: palettes: running " << name << " failed (" << std::hex << std::uppercase << "0x" << hr
                << std::dec << std::nouppercase << ")\n";
            result = kExitFailed;
        }
    }
    if (builder) {
        PumpIdle();
        LetASecondPass();
        for (const HostDockedPane& pane : HostDockedPanes(frame))
            if (pane.visible)
                out << "docked: \"" << pane.title << "\" " << pane.width << " x " << pane.height << ", command "
                    << pane.commandId << "\n";
    }

    if (builder && !options.snapshot.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.snapshot, ec);
        PumpIdle();
        for (const HostDockedPane& pane : HostDockedPanes(frame)) {
            if (!pane.visible) continue;
            UpdateWindow(pane.window);
            const std::string path = (std::filesystem::path(options.snapshot) / (pane.title + ".png")).string();
            std::string error = "no picture of the pane";
            if (SaveWindowPicture(pane.window, path, error)) {
                out << "snapshot: " << path << "\n";
            } else {
                err << "gxhost: cannot write " << path << ": " << error << "\n";
                result = kExitFailed;
            }
        }
        for (const bool large : {false, true}) {
            const std::string path =
                (std::filesystem::path(options.snapshot) / (large ? "buttons-24.png" : "buttons-16.png")).string();
            IDispatch* strip = HostAddInPicture(builder, large);
            std::string error;
            if (SavePicture(strip, path, error)) {
                out << "snapshot: " << path << "\n";
            } else {
                err << "gxhost: cannot write " << path << ": " << error << "\n";
                result = kExitFailed;
            }
            if (strip) strip->Release();
        }
    }

    HostAddInUnload(&builder);
    CloseOpenDrawings(app);
    for (const auto& palette : hostPalettes)
        if (palette->terminate) palette->terminate();
    // The Application ends with the object's last release, before the host's record goes.
    if (application) application->Release();
    appObject->Release();
    HostResetApplication();
    if (automation) FreeLibrary(automation);
    // The servers no one holds any more are unloaded, as the host does when its application ends.
    CoFreeUnusedLibraries();
    return result;
}

} // namespace gxhost
