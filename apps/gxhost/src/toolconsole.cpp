/*
 * Loads the console palette from its shared library, gives it a window inside a popup area of
 * fixed size, and later reads back the text of that window's history control. Open must come
 * first: it fills the members that PrintHistory and the destructor work from, and a step that
 * fails leaves its member null, which they test before use. Queued messages are pumped between the
 * stages, so that the window work of one is handled before the next.
 */
#include "toolconsole.h"

#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>

#include <filesystem>

namespace gxhost {

namespace {

constexpr int kConsoleHistoryId = 6000; // the history control of the console's window
constexpr int kAreaWidth = 480;
constexpr int kAreaHeight = 320;

void EmptyQueue() {
    // The limit of 1000 rounds keeps windows that go on posting messages from holding the program
    // here forever.
    for (int i = 0; i < 1000 && gx::PumpMessages() > 0; ++i) {
    }
}

} // namespace

AppStruct* ToolConsole::NewApplication(IUnknown** object) {
    *object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "gxhost", 0, nullptr, object);
    if (app && !*object) {
        HostResetApplication();
        return nullptr;
    }
    return app;
}

void ToolConsole::EndApplication(IUnknown* object) {
    HostResetApplication();
    object->Release();
}

bool ToolConsole::Open(const std::string& moduleDir, AppStruct* app, std::ostream& out, std::ostream& err) {
    std::string path = (std::filesystem::path(moduleDir) / "CommandConsole.so").string();
    if (!std::filesystem::exists(path)) path = (std::filesystem::path(moduleDir) / kHostPaletteFolder / "CommandConsole.so").string();
    HostPalette::LoadResult loaded = HostPalette::Load(path);
    if (loaded.status != HostPalette::LoadStatus::Loaded || !loaded.palette->createWindow) {
        err << "gxhost: cannot load the console " << path << "\n";
        return false;
    }
    palette_ = std::move(loaded.palette);
    static const char* kClass = "GxHostToolConsoleArea";
    WNDCLASSA cls{};
    if (!GetClassInfoA(nullptr, kClass, &cls)) {
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = kClass;
        RegisterClassA(&cls);
    }
    area_ = CreateWindowExA(0, kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kAreaWidth, kAreaHeight, nullptr, nullptr,
                            nullptr, nullptr);
    // Without an area there is no window either, yet Open goes on and returns true; it returns
    // false only for a library that cannot be used.
    if (area_) {
        HostRegisterPaletteArea(area_);
        window_ = palette_->createWindow(area_, 0);
    }
    if (window_) {
        MoveWindow(window_, 0, 0, kAreaWidth, kAreaHeight, TRUE);
        ShowWindow(window_, SW_SHOW);
    }
    out << "console window: " << (window_ ? "made" : "none") << "\n";
    EmptyQueue();
    // Started once its window is there, the console finds the running tool and starts its tracker,
    // which then finds the window's drag site.
    if (palette_->initialize) {
        const int started = palette_->initialize(nullptr, AppGetWindow(app));
        out << "console initialize: " << started << "\n";
    }
    EmptyQueue();
    return true;
}

void ToolConsole::PrintHistory(std::ostream& out) const {
    EmptyQueue();
    out << "console history:\n";
    const HWND history = window_ && IsWindow(window_) ? GetDlgItem(window_, kConsoleHistoryId) : nullptr;
    if (!history) return;
    const int length = GetWindowTextLengthA(history);
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    // The extra byte above made room for the terminating null; this cuts the text to the
    // characters really copied.
    text.resize(size_t(GetWindowTextA(history, text.data(), length + 1)));
    size_t start = 0;
    while (start < text.size()) {
        // A CR LF pair leaves an empty piece between its two characters, which the length test
        // below drops, as it does blank lines.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out << "  " << text.substr(start, end - start) << "\n";
        start = end + 1;
    }
}

ToolConsole::~ToolConsole() {
    if (!palette_) return;
    // Terminated before its area is destroyed; the palette itself is let go last, once the
    // messages of that destruction are pumped.
    if (palette_->terminate) palette_->terminate();
    if (area_ && IsWindow(area_)) DestroyWindow(area_);
    EmptyQueue();
    palette_.reset();
}

} // namespace gxhost
