// The palette commands. `palettes` lists the palette libraries of the module folder and its palette
// folder. `palette`: the module is loaded through the host's palette loader into the host's
// application (made with its COM object and the built-in commands) before the files are opened, so
// that it follows them as it would in a running host; then its answers are printed, the picture
// saved, the palette initialized with the main frame, the window asked for in a palette area as the
// host docks it, the commands sent to it, the lines typed into the frame's input field and the menu
// paths chosen (each with the frame's events), its area saved once the queue is idle, the active
// drawing saved, the palette terminated and the application ended before the module is freed. A run
// that saves without opening a file starts with a new drawing; values typed into the running tool's
// fields (--field) and the tool runner's calls are printed in order with the other inputs.
#include "palettecmd.h"
#include "dialogplay.h"
#include "palettekeys.h"
#include "paletteinput.h"
#include "builderroad.h"
#include "palettetools.h"

#include "commands.h"
#include "palettechoice.h"

#include <afxwin.h>
#include <coredb.h>
#include <gxdispatch.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostpalette.h>
#include <hostpalettetools.h>
#include <hosttools.h>
#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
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

// The pane hint of a palette that docks along the frame's bottom edge, and the height of the area such
// a palette gets.
constexpr LONG kBottomEdgePaneHint = 8;
constexpr unsigned kBottomBandHeight = 160;

// The palette areas and the exports the main window's separate-palette command uses.
struct PaletteRun {
    PltQueryProc query = nullptr;
    PltCreateWindowProc createWindow = nullptr;
    unsigned width = 280;
    unsigned height = 520;
    std::vector<HWND> areas;
    std::vector<HWND> palettes;
    std::ostream* out = nullptr;
    WNDPROC mainProc = nullptr;
};
PaletteRun* g_run = nullptr;

VARIANT Integer(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// A palette area of the run's size, as the host docks a palette; the palette asked for in it fills it.
HWND NewPalette(PaletteRun& run) {
    static const char* kClass = "GxHostPaletteArea";
    WNDCLASSA cls{};
    if (!GetClassInfoA(nullptr, kClass, &cls)) {
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = kClass;
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
        RegisterClassA(&cls);
    }
    HWND area = CreateWindowExA(0, kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, int(run.width), int(run.height), nullptr,
                                nullptr, nullptr, nullptr);
    if (!area) return nullptr;
    run.areas.push_back(area);
    HostRegisterPaletteArea(area);
    HWND palette = run.createWindow(area, 0);
    if (palette) {
        RECT client{};
        GetClientRect(area, &client);
        MoveWindow(palette, 0, 0, client.right, client.bottom, TRUE);
        ShowWindow(palette, SW_SHOW);
        run.palettes.push_back(palette);
    }
    return palette;
}

// Until nothing is due.
void EmptyQueue() {
    for (int i = 0; i < 1000 && gx::PumpMessages() > 0; ++i) {
    }
}

// Whether the palette window knows the command: its class library object has an update handler or a
// command handler of the id. A window that is no such object is taken to know every command.
bool PaletteKnowsCommand(HWND window, UINT command) {
    CWnd* target = CWnd::FromHandlePermanent(window);
    if (!target) return true;
    struct Probe : CCmdUI {
        BOOL enabled = FALSE;
        void Enable(BOOL on) override {
            enabled = on;
            m_bEnableChanged = TRUE;
        }
        void SetCheck(int) override {}
        void SetText(LPCSTR) override {}
    } probe;
    probe.m_nID = command;
    return probe.DoUpdate(target, TRUE) || probe.enabled;
}

// The main window asked for the separate palette of kind k with WM_COMMAND 50001 + k.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PaletteRun* run = g_run;
    if (!run) return DefWindowProcA(window, message, wParam, lParam);
    const UINT id = LOWORD(wParam);
    if (message == WM_COMMAND && id > 50001 && id <= 50001 + 19) {
        const LONG kind = LONG(id - 50001);
        VARIANT answer = run->query(Integer(kind));
        VariantClear(&answer);
        const HWND palette = NewPalette(*run);
        *run->out << "separate palette of kind " << kind << ": " << (palette ? "made" : "none") << "\n";
        return 0;
    }
    return CallWindowProcA(run->mainProc, window, message, wParam, lParam);
}

// One input of the run, in the order given: a line typed into the frame's input field or a menu path.
struct PaletteInput {
    bool menu;
    std::string text;
    bool key = false; // --key: a key pressed in the input field (palettekeys.h)
    bool field = false; // --field: a value typed into the running tool's field (palettetools.h)
    bool line = false;  // --input / --press: typed or pressed in the palette's own input line (paletteinput.h)
    std::string typed;  // what is typed: the text in the host's ANSI page (the command line's is UTF-8)
};

// What an input types, in the host's ANSI page as a user's keyboard gives it (the command line's
// text is UTF-8); keys and menu paths are names, typed as they are. False, with the reason, for a
// character the page lacks.
bool TypedInHostPage(const std::string& option, PaletteInput& input, std::ostream& err) {
    input.typed = input.text;
    if (option != "--type" && option != "--field" && option != "--input") return true;
    std::string unheld;
    if (HostText(input.text, input.typed, unheld)) return true;
    err << "gxhost: " << option << ": " << unheld << "\n";
    return false;
}

// The frame's events since the last call, one a line.
void PrintFrameEvents(std::ostream& out) {
    for (const std::string& e : HostTakeFrameEvents())
        out << e << "\n";
}

// Case and blanks aside.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// The palette library NAME names: NAME.so in the module folder or its palette folder, else the
// library whose palette name (as `palettes` lists it) is NAME, case and blanks aside.
std::string PalettePath(const std::string& moduleDir, const std::string& name) {
    const std::filesystem::path folder(moduleDir);
    for (const std::filesystem::path& p : {folder / (name + ".so"), folder / kHostPaletteFolder / (name + ".so")})
        if (std::filesystem::exists(p)) return p.string();
    const PaletteScan scan = ScanPalettes(moduleDir);
    for (const auto& palette : scan.palettes) {
        const HostPaletteInfo info = palette->Describe();
        if (Squeezed(info.name) != Squeezed(name)) continue;
        const std::filesystem::path beside = folder / info.file;
        return (std::filesystem::exists(beside) ? beside : folder / kHostPaletteFolder / info.file).string();
    }
    return (folder / (name + ".so")).string();
}

} // namespace

int Palettes(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BuilderOptions builder;
    if (!ParseBuilderOptions(args, builder, err)) return kExitUsage;
    HostSetPlugInDir(moduleDir);
    bool failures = false;
    {
        // The libraries are freed again before the road: a palette it loads starts in its application.
        const PaletteScan scan = ScanPalettes(moduleDir);
        for (const auto& palette : scan.palettes) {
            const HostPaletteInfo info = palette->Describe();
            out << info.file << "\n"
                << "  name: " << info.name << "\n"
                << "  command: " << info.command << "\n"
                << "  description: " << info.description << "\n"
                << "  help id: " << info.helpId << "\n"
                << "  version: " << info.version << "\n"
                << "  pane hints: " << info.paneHints[0] << ", " << info.paneHints[1] << "\n";
        }
        for (const PaletteScan::Failure& f : scan.failures)
            err << "gxhost: " << f.message << "\n";
        failures = !scan.failures.empty();
    }
    const int road = PaletteBuilderRoad(moduleDir, builder, out, err);
    return failures ? kExitFailed : road;
}

bool OpenAnnouncedDrawings(AppStruct* app, const std::vector<std::string>& files, std::ostream& err) {
    for (const std::string& file : files) {
        DrawingStruct* d = AppDrawingNewEx(app, 0);
        char error[1024] = "";
        if (!d || !GraphicFileOpenEx(nullptr, d, app, file.c_str(), 0, error, sizeof error, 35)) {
            err << "gxhost: " << (error[0] ? error : ("cannot open " + file).c_str()) << "\n";
            if (d) HostDrawingClose(&d);
            return false;
        }
        AppRecSetActiveDrawing(app, d);
        HostOpenViewWindow(d);
    }
    return true;
}

void CloseOpenDrawings(AppStruct* app) {
    // A command run meanwhile (File|Close) may have closed some of the drawings opened here, and others
    // made new ones: what closes is what the application holds now.
    std::vector<DrawingStruct*> open;
    HostPosition cookie = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie))
        open.push_back(d);
    for (DrawingStruct*& d : open)
        HostDrawingClose(&d);
}

int Palette(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string name;
    std::vector<std::string> files;
    std::string pictureKind;
    std::string picturePath;
    std::string saveAs;
    PaletteRun run;
    bool sizeGiven = false;
    LONG kind = 0;
    std::vector<UINT> commands;
    int answer = IDOK;
    std::string snapshot;
    PaletteChoices choices;
    std::vector<PaletteInput> inputs;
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
        } else if (a == "--size") {
            sizeGiven = true;
            if (!hasValue || !ParseSize(args[i + 1], run.width, run.height) || run.width > 10000 || run.height > 10000) {
                err << "gxhost: --size needs WxH, two whole numbers from 1 to 10000\n";
                return kExitUsage;
            }
            ++i;
        } else if (a == "--kind" || a == "--command") {
            char* end = nullptr;
            errno = 0;
            const long value = hasValue ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
            const bool isKind = a == "--kind";
            if (!hasValue || *end != '\0' || errno != 0 || value < (isKind ? 0 : 1) || value > (isKind ? 0x7FFFFFFF : 0xFFFF)) {
                err << "gxhost: " << a << (isKind ? " needs a kind, a whole number from 0\n" : " needs a command ID from 1 to 65535\n");
                return kExitUsage;
            }
            if (isKind)
                kind = LONG(value);
            else
                commands.push_back(UINT(value));
            ++i;
        } else if (a == "--answer") {
            if (!hasValue || (args[i + 1] != "ok" && args[i + 1] != "cancel")) {
                err << "gxhost: --answer needs ok or cancel\n";
                return kExitUsage;
            }
            answer = args[++i] == "ok" ? IDOK : IDCANCEL;
        } else if (a == "--type" || a == "--menu" || a == "--key" || a == "--field") {
            if (a == "--field" && !(hasValue && IsPaletteFieldAssignment(args[i + 1]))) {
                err << "gxhost: --field needs NAME=VALUE\n";
                return kExitUsage;
            }
            if (!hasValue || (a == "--key" && !PaletteKeyCode(args[i + 1]))) {
                err << "gxhost: " << a << (a == "--type" ? " needs a LINE\n" : a == "--key" ? " needs a KEY (Up, Down, Escape ...)\n" : " needs a menu PATH\n");
                return kExitUsage;
            }
            inputs.push_back({a == "--menu", args[++i], a == "--key", a == "--field", false, {}});
            if (!TypedInHostPage(a, inputs.back(), err)) return kExitUsage;
        } else if (a == "--input" || a == "--press") {
            if (!hasValue || (a == "--press" && !PaletteKeyCode(args[i + 1]))) {
                err << "gxhost: " << a << (a == "--input" ? " needs a TEXT\n" : " needs a KEY (Enter, Escape, Tab ...)\n");
                return kExitUsage;
            }
            inputs.push_back({false, args[++i], a == "--press", false, true, {}});
            if (!TypedInHostPage(a, inputs.back(), err)) return kExitUsage;
        } else if (a == "--snapshot") {
            if (!hasValue) {
                err << "gxhost: --snapshot needs a FILE.png\n";
                return kExitUsage;
            }
            snapshot = args[++i];
        } else if (const int taken = TakePaletteChoice(args, i, choices, err)) {
            if (taken < 0) return kExitUsage;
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
    // Every file the run writes is checked before the palette runs, not after all its input.
    if (!saveAs.empty())
        if (const int problem = SaveProblem(moduleDir, saveAs, err); problem != kExitOk) return problem;
    if (const int problem = OutputsProblem({{saveAs, false}, {picturePath, true}, {snapshot, true}}, err);
        problem != kExitOk)
        return problem;
    const std::string path = PalettePath(moduleDir, name);
    // The translators of the module folder read and write the files other than the host's own.
    HostSetPlugInDir(moduleDir);
    // The host's application with its automation Application and its COM object, its built-in
    // commands and drawing toolbars first, as a palette finds them in a running host.
    HMODULE automation = LoadLibraryA((std::filesystem::path(moduleDir) / "GxAutomation.so").c_str());
    IUnknown* appObject = nullptr;
    AppStruct* app = AppNewEx(automation, 0, "", 0, "gxhost", 0, nullptr, &appObject);
    if (!app || !appObject) {
        err << "gxhost: the host made no application\n";
        if (automation) FreeLibrary(automation);
        return kExitFailed;
    }
    HostAddBuiltInCommands(app);
    HostAddDrawingToolbars(app);
    std::unique_ptr<HostToolLibrary> tracker = LoadConsoleTracker(path, moduleDir, app, err);
    const PaletteTraces traces(out); // the run's trace lines, printed at its end
    // Boxes answer their default button; they are reported at the end.
    gx::MessageBoxResponder previousBoxes = gx::SetMessageBoxResponder(
        [](HWND, const std::string&, const std::string&, UINT type) { return gx::MessageBoxDefaultAnswer(type); });
    gx::ClearMessageBoxLog();
    int result = kExitOk;
    HostPalette::LoadResult loaded = HostPalette::Load(path);
    if (loaded.status != HostPalette::LoadStatus::Loaded) {
        err << "gxhost: " << (loaded.status == HostPalette::LoadStatus::NotPalette ? path + " does not export the palette protocol"
                                                                                    : "cannot load the palette " + path)
            << "\n";
        gx::SetMessageBoxResponder(previousBoxes);
        tracker.reset();
        HostResetApplication();
        appObject->Release();
        if (automation) FreeLibrary(automation);
        return kExitFailed;
    }
    const HostPalette& palette = *loaded.palette;
    if (!OpenAnnouncedDrawings(app, files, err)) result = kExitFailed;
    // Tools need a drawing: a run that saves, or types into the host's field or the palette's line,
    // without opening a file starts with a new drawing, in its view.
    if (files.empty() && (!saveAs.empty() || !inputs.empty())) {
        DrawingStruct* d = AppDrawingNewEx(app, 0);
        if (d) {
            AppRecSetActiveDrawing(app, d);
            HostOpenViewWindow(d);
        }
    }
    const PltQueryProc query = palette.query;
    const PltGetNameProc getName = palette.getName;
    const PltGetDescriptionProc getDescription = palette.getDescription;
    const PltGetHelpIDProc getHelpId = palette.getHelpId;
    const PltGetPictureProc getPicture = palette.getPicture;
    const PltCreateWindowProc createWindow = palette.createWindow;
    if (result == kExitOk && !(query && getName && getDescription && getHelpId && getPicture && createWindow)) {
        err << "gxhost: " << path << " does not export the palette protocol\n";
        result = kExitFailed;
    }
    if (result == kExitOk) {
        // Asked before the kind: the palette keeps the last number it was asked about for its window.
        const bool bottomBand = palette.Describe().paneHints[0] == kBottomEdgePaneHint;
        VARIANT asked;
        VariantInit(&asked);
        asked.vt = VT_I4;
        asked.lVal = kind;
        VARIANT version = query(asked);
        VARIANT shown;
        VariantInit(&shown);
        if (SUCCEEDED(VariantChangeType(&shown, &version, 0, VT_BSTR))) out << "version: " << Ansi(shown.bstrVal) << "\n";
        VariantClear(&version);
        out << "name: " << Ansi(getName()) << "\n";
        out << "description: " << Ansi(getDescription()) << "\n";
        out << "help id: " << getHelpId() << "\n";
        if (!pictureKind.empty()) {
            IDispatch* picture = getPicture(pictureKind == "large" ? TRUE : FALSE, FALSE);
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
        // A palette that docks along the frame's bottom edge (its first pane hint 8, as the console's)
        // gets the area the host's bottom band gives it: the frame's width, a band's height.
        if (!sizeGiven && bottomBand) {
            RECT frame{};
            GetClientRect(AppGetWindow(app), &frame);
            run.width = unsigned(std::max<LONG>(frame.right, 1));
            run.height = kBottomBandHeight;
        }
        run.query = query;
        run.createWindow = createWindow;
        run.out = &out;
        g_run = &run;
        // The main window makes a separate palette when a palette asks for one.
        const HWND mainWindow = AppGetWindow(app);
        if (mainWindow)
            run.mainProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindowProc)));
        // Modal dialogs end as asked, each printed.
        gx::DialogResponder previousDialogs = gx::SetDialogResponder([&](HWND dialog, const std::string&) {
            char caption[256] = "";
            GetWindowTextA(dialog, caption, sizeof caption);
            out << "dialog [" << caption << "]" << DialogEditTexts(dialog) << ": " << (answer == IDOK ? "ok" : "cancel") << "\n";
            if (!gx::ClickDlgItem(dialog, answer)) EndDialog(dialog, answer);
        });
        // The palette starts with the main frame before its window is made.
        if (palette.initialize) out << "initialize: " << palette.initialize(nullptr, mainWindow) << "\n";
        const HWND window = NewPalette(run);
        out << "window: " << (window ? "made" : "none") << "\n";
        EmptyQueue();
        // A second passes, as a user waits after opening a palette: the timers its window sets when it
        // is shown (attaching to the active drawing a moment later) fire before it is used.
        for (int step = 0; step < 10; ++step) {
            gx::AdvanceClock(100);
            EmptyQueue();
        }
        const PaletteFileAnswers files(choices, out);
        if (window && choices.select && !SelectPaletteItem(window, *choices.select)) {
            err << "gxhost: no item of the palette shows '" << *choices.select << "'\n";
            result = kExitFailed;
        }
        // A separate palette of the kind asked for carries the command id the host opens it with.
        if (window && kind != 0 && GetDlgCtrlID(window) != int(50001 + kind)) {
            err << "gxhost: the palette made no separate palette of kind " << kind << "\n";
            result = kExitFailed;
        }
        for (UINT command : commands) {
            if (!window || result != kExitOk) break;
            if (!PaletteKnowsCommand(window, command)) {
                err << "gxhost: the palette has no command " << command << "\n";
                result = kExitFailed;
                break;
            }
            out << "command " << command << "\n";
            SendMessageA(window, WM_COMMAND, command, 0);
            EmptyQueue();
        }
        // Lines typed into the frame's input field (Enter runs each) and menu paths chosen, as a user
        // does, each with the frame's events.
        const HWND field = HostFrameInputField(app);
        const PaletteToolLog toolLog(out);
        for (const PaletteInput& input : inputs) {
            if (input.line) {
                const HWND line = PaletteInputLine(window);
                if (!line) {
                    err << "gxhost: the palette has no input line\n";
                    result = kExitFailed;
                    continue;
                }
                if (input.key)
                    PressPaletteInputKey(line, input.text, out);
                else
                    TypePaletteInput(line, input.typed, out);
            } else if (input.field) {
                if (!TypePaletteField(app, input.typed, out, err)) result = kExitFailed;
            } else if (input.key) {
                PressPaletteKey(field, input.text, out);
            } else if (input.menu) {
                HostCommandInfo command;
                if (!HostFindCommandByPath(app, input.text, &command)) {
                    err << "gxhost: no command has the menu path " << input.text << "\n";
                    result = kExitFailed;
                    continue;
                }
                out << "menu " << input.text << "\n";
                PostMessageA(mainWindow, WM_COMMAND, WPARAM(command.id & 0xFFFF), 0);
            } else {
                out << "> " << input.text << "\n";
                SetWindowTextA(field, "");
                SetFocus(field);
                gx::TypeText(input.typed);
                gx::PressKey(VK_RETURN);
            }
            EmptyQueue();
            PrintFrameEvents(out);
        }
        if (!snapshot.empty()) {
            std::string error = "the palette answered no window";
            EmptyQueue();
            if (window) UpdateWindow(run.areas.front());
            if (window && SaveWindowPicture(run.areas.front(), snapshot, error)) {
                out << "snapshot: " << run.width << " x " << run.height << " written to " << snapshot << "\n";
            } else {
                err << "gxhost: cannot write " << snapshot << ": " << error << "\n";
                result = kExitFailed;
            }
        }
        gx::SetDialogResponder(previousDialogs);
        if (mainWindow && run.mainProc) SetWindowLongPtrA(mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(run.mainProc));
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
    // The palette lets go of its reference to itself before the application ends.
    if (palette.terminate) palette.terminate();
    // The application ends: its drawings close (10 each), then 7, and the palette disconnects.
    CloseOpenDrawings(app);
    tracker.reset();
    HostResetApplication();
    appObject->Release();
    // Palettes the module left are closed with their areas before it goes.
    for (HWND area : run.areas)
        if (IsWindow(area)) DestroyWindow(area);
    g_run = nullptr;
    loaded.palette.reset();
    if (automation) FreeLibrary(automation);
    gx::SetMessageBoxResponder(previousBoxes);
    for (const gx::MessageBoxRecord& box : gx::MessageBoxLog())
        out << "message box [" << box.caption << "]: " << box.text << "\n";
    return result;
}

} // namespace gxhost
