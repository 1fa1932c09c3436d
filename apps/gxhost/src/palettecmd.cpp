// The palette command: the module is loaded into the host's application before the files are opened,
// so that it follows them as it would in a running host; then the exports are bound by name, their
// answers printed, the picture saved, the window asked for, the active drawing saved, and the
// application ended before the module is freed.
#include "palettecmd.h"

#include "commands.h"

#include <coredb.h>
#include <gxdispatch.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostapp.h>
#include <oleauto.h>
#include <windows.h>

#include <filesystem>
#include <ostream>

namespace gxhost {

namespace {

std::string Ansi(BSTR text) {
    std::string out;
    for (const OLECHAR* p = text; p && *p; ++p)
        out.push_back(*p < 0x100 ? char(*p) : '?');
    SysFreeString(text);
    return out;
}

// An export bound by name.
template <class F>
F Bind(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

int Palette(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string name;
    std::vector<std::string> files;
    std::string pictureKind;
    std::string picturePath;
    std::string saveAs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size() && !args[i + 1].empty();
        if (a == "--open" || a == "--save-as") {
            if (!hasValue) {
                err << "gxhost: " << a << " needs a FILE\n";
                return kExitUsage;
            }
            (a == "--open" ? files.emplace_back() : saveAs) = args[++i];
        } else if (a == "--picture") {
            if (i + 2 >= args.size() || (args[i + 1] != "large" && args[i + 1] != "small") || args[i + 2].empty()) {
                err << "gxhost: --picture needs large or small and a FILE.png\n";
                return kExitUsage;
            }
            pictureKind = args[i + 1];
            picturePath = args[i + 2];
            i += 2;
        } else if (!a.empty() && a[0] == '-') {
            err << "gxhost: unknown option '" << a << "' of the palette command\n";
            return kExitUsage;
        } else if (name.empty()) {
            name = a;
        } else {
            err << "gxhost: palette takes one NAME\n";
            return kExitUsage;
        }
    }
    if (name.empty()) {
        err << "gxhost: palette needs a NAME\n";
        return kExitUsage;
    }
    const std::string path = (std::filesystem::path(moduleDir) / (name + ".so")).string();
    // The translators of the module folder read and write the files other than the host's own.
    HostSetPlugInDir(moduleDir);
    AppStruct* app = AppGetCurrentApp();
    if (!app) {
        err << "gxhost: the host made no application\n";
        return kExitFailed;
    }
    // Boxes answer their default button; they are reported at the end.
    gx::MessageBoxResponder previousBoxes = gx::SetMessageBoxResponder(
        [](HWND, const std::string&, const std::string&, UINT type) { return gx::MessageBoxDefaultAnswer(type); });
    gx::ClearMessageBoxLog();
    int result = kExitOk;
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        err << "gxhost: cannot load the palette " << path << "\n";
        gx::SetMessageBoxResponder(previousBoxes);
        return kExitFailed;
    }
    std::vector<DrawingStruct*> drawings;
    for (const std::string& file : files) {
        // A drawing the application announces (as a new one is), so that the palette follows it
        // whatever reads it.
        DrawingStruct* d = AppDrawingNewEx(app, 0);
        char error[1024] = "";
        if (!d || !GraphicFileOpenEx(nullptr, d, app, file.c_str(), 0, error, sizeof error, 35)) {
            err << "gxhost: " << (error[0] ? error : ("cannot open " + file).c_str()) << "\n";
            if (d) HostDrawingClose(&d);
            result = kExitFailed;
            break;
        }
        drawings.push_back(d);
        AppRecSetActiveDrawing(app, d);
    }
    auto query = Bind<VARIANT (*)(VARIANT)>(module, "PltQuery");
    auto getName = Bind<BSTR (*)()>(module, "PltGetName");
    auto getDescription = Bind<BSTR (*)()>(module, "PltGetDescription");
    auto getHelpId = Bind<LONG (*)()>(module, "PltGetHelpID");
    auto getPicture = Bind<IDispatch* (*)(BOOL)>(module, "PltGetPicture");
    auto createWindow = Bind<HWND (*)(HWND)>(module, "PltCreateWindow");
    if (result == kExitOk && !(query && getName && getDescription && getHelpId && getPicture && createWindow)) {
        err << "gxhost: " << path << " does not export the palette protocol\n";
        result = kExitFailed;
    }
    if (result == kExitOk) {
        VARIANT asked;
        VariantInit(&asked);
        asked.vt = VT_I4;
        asked.lVal = 0;
        VARIANT version = query(asked);
        VARIANT shown;
        VariantInit(&shown);
        if (SUCCEEDED(VariantChangeType(&shown, &version, 0, VT_BSTR))) out << "version: " << Ansi(shown.bstrVal) << "\n";
        VariantClear(&version);
        out << "name: " << Ansi(getName()) << "\n";
        out << "description: " << Ansi(getDescription()) << "\n";
        out << "help id: " << getHelpId() << "\n";
        if (!pictureKind.empty()) {
            IDispatch* picture = getPicture(pictureKind == "large" ? TRUE : FALSE);
            gx::ole::DispatchResult handle;
            if (picture) handle = gx::ole::DispatchGet(picture, u"Handle");
            std::string error = "the palette answered no picture";
            const auto bitmap = picture && SUCCEEDED(handle.hr)
                                    ? reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(static_cast<ULONG>(handle.value.lVal)))
                                    : nullptr;
            if (bitmap && gx::SavePng(bitmap, picturePath, &error)) {
                BITMAP info{};
                GetObjectA(bitmap, sizeof info, &info);
                out << "picture: " << info.bmWidth << " x " << info.bmHeight << " written to " << picturePath << "\n";
            } else {
                err << "gxhost: cannot write " << picturePath << ": " << error << "\n";
                result = kExitFailed;
            }
            if (picture) picture->Release();
        }
        const HWND window = createWindow(nullptr);
        out << "window: " << (window ? "made" : "none (the palette's window is not part of the module yet)") << "\n";
    }
    if (result == kExitOk && !saveAs.empty()) {
        DrawingStruct* active = AppRecActiveDrawing(app);
        char error[1024] = "";
        if (!active) {
            err << "gxhost: --save-as needs an open drawing\n";
            result = kExitUsage;
        } else if (!GraphicFileSaveEx(nullptr, active, app, saveAs.c_str(), 0, error, sizeof error, 33, 0, nullptr)) {
            err << "gxhost: " << error << "\n";
            result = kExitFailed;
        } else {
            out << "saved: " << saveAs << "\n";
        }
    }
    // The application ends: its drawings close (10 each), then 7, and the palette disconnects.
    for (DrawingStruct*& d : drawings)
        HostDrawingClose(&d);
    HostResetApplication();
    FreeLibrary(module);
    gx::SetMessageBoxResponder(previousBoxes);
    for (const gx::MessageBoxRecord& box : gx::MessageBoxLog())
        out << "message box [" << box.caption << "]: " << box.text << "\n";
    return result;
}

} // namespace gxhost
