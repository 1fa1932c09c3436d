// gxhost tool's add-in road: registered add-in tools found by their menu paths and run through the
// host's add-in loader and the application's events.
#include "addintool.h"

#include "commands.h"
#include "dialogplay.h"
#include "summary.h"
#include "toolscmd.h"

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

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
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

// Whether a coclass's default interface has GetToolInfo: the mark of an add-in tool.
bool CoclassIsAddInTool(ITypeInfo* coclass) {
    HREFTYPE ref = 0;
    ITypeInfo* itf = nullptr;
    bool tool = false;
    if (SUCCEEDED(coclass->GetRefTypeOfImplType(0, &ref)) && SUCCEEDED(coclass->GetRefTypeInfo(ref, &itf)) && itf) {
        LPOLESTR name = const_cast<LPOLESTR>(u"GetToolInfo");
        MEMBERID id = 0;
        tool = SUCCEEDED(itf->GetIDsOfNames(&name, 1, &id));
        itf->Release();
    }
    return tool;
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
        tool = CoclassIsAddInTool(coclass);
        coclass->Release();
    }
    lib->Release();
    return tool;
}

// The registered add-in tool classes of the module folder.
std::vector<std::string> AddInToolClasses(const std::string& moduleDir) {
    std::vector<std::string> tools;
    for (const std::string& c : ClassesServedFrom(moduleDir))
        if (IsAddInTool(c)) tools.push_back(c);
    return tools;
}

// The modules of the folder whose type libraries hold an add-in tool class that the registry does not
// give a server in this folder (read from the files' type libraries; no module is loaded).
std::vector<std::string> UnregisteredAddInModules(const std::string& moduleDir) {
    std::vector<std::string> registered = ClassesServedFrom(moduleDir);
    for (std::string& c : registered)
        for (char& ch : c)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
    std::vector<std::string> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(moduleDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".so" && it->is_regular_file(ec)) files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const std::string& file : files) {
        ITypeLib* lib = nullptr;
        const std::u16string wide = gx::AnsiToWide(file);
        if (FAILED(LoadTypeLibEx(wide.c_str(), REGKIND_NONE, &lib)) || !lib) continue;
        bool unregistered = false;
        for (UINT i = 0, n = lib->GetTypeInfoCount(); i < n && !unregistered; ++i) {
            TYPEKIND kind{};
            ITypeInfo* info = nullptr;
            if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
                FAILED(lib->GetTypeInfo(i, &info)) || !info)
                continue;
            TYPEATTR* attr = nullptr;
            if (CoclassIsAddInTool(info) && SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
                LPOLESTR text = nullptr;
                if (SUCCEEDED(StringFromCLSID(attr->guid, &text)) && text) {
                    std::string id = gx::WideToAnsi(text);
                    for (char& ch : id)
                        ch = char(std::toupper(static_cast<unsigned char>(ch)));
                    unregistered = std::find(registered.begin(), registered.end(), id) == registered.end();
                    CoTaskMemFree(text);
                }
                info->ReleaseTypeAttr(attr);
            }
            info->Release();
        }
        lib->Release();
        if (unregistered) names.push_back(std::filesystem::path(file).stem().string());
    }
    return names;
}

// The host's application with the automation Application hooked in, and the registered add-in tools
// of the module folder loaded as the host loads them; everything given back at the end.
class AddInSession {
public:
    ~AddInSession() {
        for (HostAddIn*& a : m_loaded)
            HostAddInUnload(&a);
        HostTakeAddInLog();
        m_application.reset();
        if (m_appObject) m_appObject->Release();
        if (m_automation) FreeLibrary(m_automation);
    }
    // False when no add-in tool is registered from the folder or the application cannot be made.
    bool Open(const std::string& moduleDir) {
        const std::vector<std::string> tools = AddInToolClasses(moduleDir);
        if (tools.empty()) return false;
        m_automation = LoadLibraryA((std::filesystem::path(moduleDir) / "GxAutomation.so").c_str());
        m_app = AppNewEx(m_automation, 0, "", 0, "gxhost", 0, nullptr, &m_appObject);
        if (!m_app || !m_appObject) return false;
        IDispatch* raw = nullptr;
        m_appObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&raw));
        m_application.reset(raw);
        for (const std::string& c : tools) {
            std::string message;
            if (HostAddIn* addIn = HostAddInLoad(c, m_application.get(), &message)) {
                m_loaded.push_back(addIn);
                m_classes.push_back(c);
            } else {
                m_failures.emplace_back(c, message);
            }
        }
        return true;
    }
    AppStruct* App() const { return m_app; }
    IDispatch* Application() const { return m_application.get(); }
    const std::vector<HostAddIn*>& Loaded() const { return m_loaded; }
    const std::vector<std::string>& Classes() const { return m_classes; }
    const std::vector<std::pair<std::string, std::string>>& Failures() const { return m_failures; }

private:
    HMODULE m_automation = nullptr;
    AppStruct* m_app = nullptr;
    IUnknown* m_appObject = nullptr;
    HeldDispatch m_application;
    std::vector<HostAddIn*> m_loaded;
    std::vector<std::string> m_classes;
    std::vector<std::pair<std::string, std::string>> m_failures;
};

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

// The view shows the drawing's page box (its variables 20574 and 20575), whole and centred in the
// view window, when it has one.
void ShowPage(DrawingStruct* d, IDispatch* view) {
    TableStruct* variables = DrawingGetTableEx(d, DRAWING_TABLE_VARIABLES);
    VertexStruct* low = VertexNewEx();
    VertexStruct* high = VertexNewEx();
    RECT window{};
    const HWND shown = HostViewWindowOf(d);
    if (shown && GetClientRect(shown, &window) && window.right > 0 && window.bottom > 0 &&
        TableGetVertexVar(variables, DRAWING_VAR_PAGE_MIN, low) && TableGetVertexVar(variables, DRAWING_VAR_PAGE_MAX, high)) {
        const double x1 = VertexGetX(low), y1 = VertexGetY(low), x2 = VertexGetX(high), y2 = VertexGetY(high);
        const double aspect = double(window.right) / double(window.bottom);
        if (x2 > x1 && y2 > y1) {
            const double width = std::max(x2 - x1, (y2 - y1) * aspect), height = width / aspect;
            const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
            // The size first, then where it stands.
            const std::pair<const char16_t*, double> rect[] = {{u"ViewWidth", width},
                                                               {u"ViewHeight", height},
                                                               {u"ViewLeft", cx - width / 2},
                                                               {u"ViewTop", cy + height / 2}};
            for (const auto& [name, value] : rect) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_R8;
                v.dblVal = value;
                gx::ole::DispatchCall(view, name, DISPATCH_PROPERTYPUT, {v});
            }
        }
    }
    VertexDispose(&low);
    VertexDispose(&high);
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
              const std::vector<std::pair<std::string, std::string>>& inputs, const std::string& save, bool dump,
              std::ostream& out, std::ostream& err) {
    AddInSession session;
    if (!session.Open(moduleDir)) return -1;
    AppStruct* app = session.App();
    HostAddIn* chosen = nullptr;
    const HostAddInCommand* command = nullptr;
    for (HostAddIn* addIn : session.Loaded())
        for (const HostAddInCommand& cmd : HostAddInCommands(addIn))
            if (!chosen && (cmd.path.substr(0, cmd.path.find('#')) == wanted || CommandNameIs(cmd.path, wanted))) {
                chosen = addIn;
                command = &cmd;
            }
    if (!chosen) return -1;

    DrawingStruct* d = nullptr;
    Held view;
    auto finish = [&](int code) {
        view.reset();
        if (d) HostDrawingClose(&d);
        return code;
    };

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
    // A drawing with nothing to zoom to shows its page, where a user places the first graphics.
    if (view && GraphicCount(DrawingGetModelRoot(d)) == 0) ShowPage(d, view.get());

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
    // A run that leaves the drawing as it was did nothing (the tool refused the picks, discarded its
    // work, or the user ended it).
    ToolStart start(d);
    bool answer = false;
    const HRESULT hr = HostAddInRun(chosen, command->commandId, &answer);
    beeps();
    const bool pageCancelled = PrintAutoPages(out);
    if (pageCancelled && SUCCEEDED(hr) && HostAppEventSinkCount(app) == 0) out << "the tool ended\n";
    if (FAILED(hr) || (HostAppEventSinkCount(app) == 0 && !pageCancelled)) {
        err << "gxhost: the tool " << wanted << " cannot start\n";
        result = kExitFailed;
    }
    // What a tool sets up before it waits for the user (a graphic it holds outside the drawing, made
    // and taken out again), or sets up and discards when its page is cancelled, is no work on the
    // drawing.
    if (HostAppEventSinkCount(app) > 0 || pageCancelled) start.Take();
    double lastX = 0, lastY = 0;
    bool moved = false; // the last pointer input was a move
    for (const auto& [option, value] : inputs) {
        if (result != kExitOk) break;
        if (option == "--page") continue; // taken before the run: the answer of the automatic pages
        out << "> " << option << " " << value << "\n";
        // Snapshots are taken whether or not the tool still runs; other inputs after its end are
        // said to go nowhere.
        if (option == "--snapshot") {
            // The view painted anew shows the drawing as the tool left it; while the pointer drags
            // (the last input a move, the tool still running) the view is taken as it shows, with the
            // outline the tool draws into it.
            const bool dragging = moved && HostAppEventSinkCount(app) > 0;
            if (!TakeSnapshotInput(app, d, value, out, err, !dragging)) result = kExitFailed;
            continue;
        }
        moved = option == "--move";
        if (HostAppEventSinkCount(app) == 0) {
            out << "not taken: the tool has ended\n";
            continue;
        }
        if (option == "--point" || option == "--button") {
            short button = 1;
            if (option == "--point") ParseXY(value, lastX, lastY);
            else button = short(std::stoi(value));
            const HostAddInClickResult click = HostAddInClick(d, lastX, lastY, button);
            if (!click.cancelled) out << "the host handles the click\n";
        } else if (option == "--move") {
            ParseXY(value, lastX, lastY);
            HostAddInMove(d, lastX, lastY);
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
        HostAddInBeforeExit(app, session.Application());
        out << "the run ended\n";
    }
    beeps();
    const bool ran = result == kExitOk;
    if (ran && !start.Changed(wanted, save, err)) result = kExitFailed;
    HostSetToolEventsListener(nullptr);
    gx::SetMessageBoxResponder(previousBoxes);
    gx::SetDialogResponder(previousDialogs);
    if (result == kExitOk && !save.empty()) {
        char error[1024] = "";
        if (!GraphicFileSaveEx(nullptr, d, app, save.c_str(), 0, error, sizeof error, 33, 0, nullptr)) {
            err << "gxhost: " << (error[0] ? error : ("cannot save " + save).c_str()) << "\n";
            result = kExitFailed;
        } else {
            out << "saved: " << save << "\n";
        }
    }
    if (dump && ran) {
        PrintDrawingSummary(d, out);
        out << TerminalText(HostDumpDrawing(d));
    }
    return finish(result);
}

int ListAddInTools(const std::string& moduleDir, std::ostream& out) {
    AddInSession session;
    if (session.Open(moduleDir)) {
        for (size_t i = 0; i < session.Loaded().size(); ++i) {
            const std::vector<HostAddInCommand>& commands = HostAddInCommands(session.Loaded()[i]);
            out << "add-in " << session.Classes()[i] << ": " << commands.size() << " commands\n";
            for (const HostAddInCommand& c : commands)
                out << "  " << c.commandId << " " << c.path << "\n"
                    << "    menu caption: \"" << c.caption << "\"\n"
                    << "    prompt: \"" << c.prompt << "\"\n";
        }
        for (const auto& [classId, message] : session.Failures())
            out << "add-in " << classId << " cannot be loaded: " << message << "\n";
    }
    if (session.Loaded().empty() && session.Failures().empty()) out << "no add-in tools registered\n";
    out << AddInRegisterHint(moduleDir);
    return int(session.Loaded().size());
}

std::string AddInRegisterHint(const std::string& moduleDir) {
    const std::vector<std::string> names = UnregisteredAddInModules(moduleDir);
    if (names.empty()) return {};
    std::string text = "add-in tools not registered:";
    for (const std::string& n : names)
        text += " " + n;
    return text + " (gxhost register NAME registers them)\n";
}

} // namespace gxhost
