// gxhost tool's add-in road: registered add-in tools found by their menu paths and run through the
// host's add-in loader and the application's events.
#include "addintool.h"

#include "commands.h"
#include "dialogplay.h"
#include "summary.h"

#include <coredb.h>
#include <coredb/autopage.h>
#include <gxdispatch.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostaddin.h>
#include <hostapp.h>
#include <hosttools.h>
#include <hosttoolevents.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <ostream>

namespace gxhost {

namespace {

// The classes registered with an in-process server in `folder`, as "{...}" texts.
std::vector<std::string> ClassesServedFrom(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path want = std::filesystem::weakly_canonical(folder, ec);
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
        char name[128];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(classes, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY server = nullptr;
        if (RegOpenKeyExA(classes, (std::string(name) + "\\InprocServer32").c_str(), 0, KEY_READ, &server) !=
            ERROR_SUCCESS)
            continue;
        char path[4096] = "";
        DWORD size = sizeof path - 1;
        DWORD type = 0;
        const bool read = RegQueryValueExA(server, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size) ==
                          ERROR_SUCCESS;
        RegCloseKey(server);
        if (!read) continue;
        path[std::min<DWORD>(size, sizeof path - 1)] = '\0';
        const std::filesystem::path module = std::filesystem::weakly_canonical(path, ec);
        if (!ec && module.parent_path() == want) out.push_back(name);
    }
    RegCloseKey(classes);
    return out;
}

// Whether the class's type information (from its server's type library) gives it GetToolInfo.
bool IsAddInTool(const std::string& classId) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + classId + "\\InprocServer32").c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    char path[4096] = "";
    DWORD size = sizeof path - 1, type = 0;
    const bool read = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!read) return false;
    path[std::min<DWORD>(size, sizeof path - 1)] = '\0';
    BSTR wide = gx::BstrFromAnsi(classId);
    CLSID clsid{};
    const bool parsed = SUCCEEDED(CLSIDFromString(wide, &clsid));
    SysFreeString(wide);
    const std::u16string file = gx::AnsiToWide(path);
    ITypeLib* lib = nullptr;
    if (!parsed || FAILED(LoadTypeLibEx(file.c_str(), REGKIND_NONE, &lib)) || !lib) return false;
    bool tool = false;
    ITypeInfo* coclass = nullptr;
    if (SUCCEEDED(lib->GetTypeInfoOfGuid(clsid, &coclass)) && coclass) {
        HREFTYPE ref = 0;
        ITypeInfo* itf = nullptr;
        if (SUCCEEDED(coclass->GetRefTypeOfImplType(0, &ref)) && SUCCEEDED(coclass->GetRefTypeInfo(ref, &itf)) && itf) {
            LPOLESTR name = const_cast<LPOLESTR>(u"GetToolInfo");
            MEMBERID id = 0;
            tool = SUCCEEDED(itf->GetIDsOfNames(&name, 1, &id));
            itf->Release();
        }
        coclass->Release();
    }
    lib->Release();
    return tool;
}

using Held = HeldDispatch;

bool ParseXY(const std::string& text, double& x, double& y) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    int a = 0, b = 0;
    x = StringToDouble('.', text.substr(0, comma).c_str(), &a);
    const size_t second = text.find(',', comma + 1);
    y = StringToDouble('.', text.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1).c_str(),
                       &b);
    return a && b;
}

// Whether the command's host command name (after the '#' of its path) is `wanted`.
bool CommandNameIs(const std::string& path, const std::string& wanted) {
    const size_t hash = path.find('#');
    return hash != std::string::npos && path.compare(hash + 1, std::string::npos, wanted) == 0;
}

// The answer --page gives the regen methods' automatic pages (the last one given): OK unless "cancel".
bool PageAnswersOk(const std::vector<std::pair<std::string, std::string>>& inputs) {
    bool ok = true;
    for (const auto& [option, value] : inputs)
        if (option == "--page") ok = value != "cancel";
    return ok;
}

// The automatic pages shown since the last look, one line each; true when one was cancelled.
bool PrintAutoPages(std::ostream& out) {
    bool cancelled = false;
    for (const HostAutoPageCall& call : HostTakeAutoPageCalls()) {
        out << "page: " << call.method << " answered " << (call.answer ? "OK" : "Cancel") << "\n";
        cancelled = cancelled || !call.answer;
    }
    return cancelled;
}

} // namespace

int AddInTool(const std::string& moduleDir, const std::string& input, const std::string& wanted,
              const std::vector<std::pair<std::string, std::string>>& inputs, bool dump, std::ostream& out,
              std::ostream& err) {
    std::vector<std::string> tools;
    for (const std::string& c : ClassesServedFrom(moduleDir))
        if (IsAddInTool(c)) tools.push_back(c);
    if (tools.empty()) return -1;

    // The host's application with the automation Application hooked in.
    HMODULE automation = LoadLibraryA((std::filesystem::path(moduleDir) / "GxAutomation.so").c_str());
    IUnknown* appObject = nullptr;
    AppStruct* app = AppNewEx(automation, 0, "", 0, "gxhost", 0, nullptr, &appObject);
    if (!app || !appObject) {
        if (automation) FreeLibrary(automation);
        return -1;
    }
    IDispatch* raw = nullptr;
    appObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&raw));
    Held application(raw);
    HostAddIn* chosen = nullptr;
    const HostAddInCommand* command = nullptr;
    std::vector<HostAddIn*> loaded;
    for (const std::string& c : tools) {
        std::string message;
        HostAddIn* addIn = HostAddInLoad(c, application.get(), &message);
        if (!addIn) continue;
        loaded.push_back(addIn);
        for (const HostAddInCommand& cmd : HostAddInCommands(addIn))
            if (!chosen && (cmd.path.substr(0, cmd.path.find('#')) == wanted || CommandNameIs(cmd.path, wanted))) {
                chosen = addIn;
                command = &cmd;
            }
    }
    DrawingStruct* d = nullptr;
    Held view;
    auto finish = [&](int code) {
        view.reset();
        if (d) HostDrawingClose(&d);
        for (HostAddIn*& a : loaded)
            HostAddInUnload(&a);
        HostTakeAddInLog();
        application.reset();
        appObject->Release();
        if (automation) FreeLibrary(automation);
        return code;
    };
    if (!chosen) return finish(-1);

    int result = kExitOk;
    // The drawing, active, shown in a view window of the main frame through a viewport of its own
    // that shows all of it.
    d = AppDrawingNewEx(app, 0);
    if (d && !input.empty()) {
        char error[1024] = "";
        if (!GraphicFileOpenEx(nullptr, d, app, input.c_str(), 0, error, sizeof error, 35)) {
            err << "gxhost: " << (error[0] ? error : ("cannot open " + input).c_str()) << "\n";
            return finish(kExitFailed);
        }
    }
    if (!d) {
        err << "gxhost: cannot make a drawing\n";
        return finish(kExitFailed);
    }
    AppRecSetActiveDrawing(app, d);
    ViewportStruct* settings = ViewportNewEx();
    HostDrawingSetActiveViewport(d, settings);
    ViewportDispose(&settings);
    HostOpenViewWindow(d);
    if (IUnknown* object = HostViewportComObject(DrawingGetActiveViewport(d))) {
        IDispatch* v = nullptr;
        object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&v));
        view.reset(v);
    }
    if (view) gx::ole::DispatchCall(view.get(), u"ZoomToExtents", DISPATCH_METHOD);

    // Boxes answer their default button; boxes, beeps, prompts and menus are reported as they come.
    gx::MessageBoxResponder previousBoxes =
        gx::SetMessageBoxResponder([&out](HWND, const std::string& text, const std::string& caption, UINT type) {
            out << "message box [" << caption << "]: " << text << "\n";
            return gx::MessageBoxDefaultAnswer(type);
        });
    HostClearToolEvents();
    HostSetToolEventsListener([&out](const std::string& line) { out << line << "\n"; });
    gx::ClearBeepLog();
    auto beeps = [&out] {
        for (size_t i = 0; i < gx::BeepLog().size(); ++i)
            out << "beep\n";
        gx::ClearBeepLog();
    };

    // The automatic pages of regen methods are answered as --page says.
    HostTakeAutoPageCalls();
    const bool pageOk = PageAnswersOk(inputs);
    gx::DialogResponder previousDialogs = gx::SetDialogResponder(
        [pageOk](HWND dialog, const std::string&) { gx::ClickDlgItem(dialog, pageOk ? IDOK : IDCANCEL); });

    out << "tool " << command->commandId << " " << command->path << " (add-in " << command->caption << ")\n";
    bool answer = false;
    const HRESULT hr = HostAddInRun(chosen, command->commandId, &answer);
    beeps();
    const bool pageCancelled = PrintAutoPages(out);
    if (pageCancelled && SUCCEEDED(hr) && HostAppEventSinkCount(app) == 0) out << "the tool ended\n";
    if (FAILED(hr) || (HostAppEventSinkCount(app) == 0 && !pageCancelled)) {
        err << "gxhost: the tool " << wanted << " cannot start\n";
        result = kExitFailed;
    }
    double lastX = 0, lastY = 0;
    for (const auto& [option, value] : inputs) {
        if (result != kExitOk) break;
        // Inputs after the tool's end go nowhere.
        if (HostAppEventSinkCount(app) == 0) continue;
        out << "> " << option << " " << value << "\n";
        if (option == "--point" || option == "--button") {
            short button = 1;
            if (option == "--point") ParseXY(value, lastX, lastY);
            else button = short(std::stoi(value));
            const HostAddInClickResult click = HostAddInClick(d, lastX, lastY, button);
            if (!click.cancelled) out << "the host handles the click\n";
        } else if (option == "--move") {
            ParseXY(value, lastX, lastY);
            HostAddInMove(d, lastX, lastY);
        } else if (option == "--page") {
            // Taken before the run: the answer of the automatic pages.
        } else if (option == "--key" && value == "Escape") {
            HostAddInCancel(app);
        } else if (option == "--option") {
            // Entry N of the local menu, counted from 1.
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = std::stoi(value) - 1;
            gx::ole::DispatchCall(HostAddInObject(chosen), u"DoLMCommand", DISPATCH_METHOD, {index});
        } else {
            out << "the tool takes no " << option << " " << value << "\n";
        }
        beeps();
        PrintAutoPages(out);
        if (HostAppEventSinkCount(app) == 0) out << "the tool ended\n";
    }
    // The end of the run.
    if (HostAppEventSinkCount(app) > 0) {
        HostAddInBeforeExit(app, application.get());
        out << "the run ended\n";
    }
    beeps();
    HostSetToolEventsListener(nullptr);
    gx::SetMessageBoxResponder(previousBoxes);
    gx::SetDialogResponder(previousDialogs);
    if (dump && result == kExitOk) {
        PrintDrawingSummary(d, out);
        out << HostDumpDrawing(d);
    }
    return finish(result);
}

} // namespace gxhost
