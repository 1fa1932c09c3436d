// The tools commands: the tool libraries are loaded as the host loads them (one tool family each,
// command ids from the host's allocator); a tool runs through the host's runner, whose log of protocol
// calls is what the user reads.
#include "toolscmd.h"

#include "addintool.h"
#include "commands.h"
#include "toolconsole.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hosttools.h>

#include <charconv>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>

namespace gxhost {

namespace {

struct ToolArgs {
    std::vector<std::string> toolDirs;
    std::vector<std::string> words;
    // The inputs in command-line order: option name and its value.
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string save;
    bool dump = false;
    bool console = false; // --console: the command console runs beside the tool
};

// Splits the arguments; false (with the reason on err) for an option without its value or one the
// command does not know.
bool ParseArgs(const std::vector<std::string>& args, bool inputs, ToolArgs& parsed, std::ostream& err) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The tools command knows --tools alone; the other valued options count only when inputs
        // is true and otherwise end up as unknown options below.
        const bool valued = a == "--tools" || (inputs && (a == "--point" || a == "--drag" || a == "--option" ||
                                                         a == "--field" || a == "--lock" || a == "--key" ||
                                                         a == "--save" || a == "--snapshot" || a == "--button")) ||
                            (inputs && (a == "--move" || a == "--page"));
        if (valued) {
            // The next argument is taken as the value whatever it looks like, so --point -1,2
            // works although the value begins with a dash. An empty value is refused just like a
            // missing one.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                err << "gxhost: " << a << " needs a value\n";
                return false;
            }
            const std::string& value = args[++i];
            // A repeated --tools adds a folder, while a repeated --save replaces the earlier path.
            // The rest keeps its order in inputs, because the tool must get points, keys and
            // snapshots in the order they were typed.
            if (a == "--tools") parsed.toolDirs.push_back(value);
            else if (a == "--save") parsed.save = value;
            else parsed.inputs.emplace_back(a, value);
        } else if (inputs && a == "--dump") {
            parsed.dump = true;
        } else if (inputs && a == "--console") {
            parsed.console = true;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "gxhost: unknown option '" << a << "' of the " << (inputs ? "tool" : "tools") << " command\n";
            return false;
        } else {
            parsed.words.push_back(a);
        }
    }
    return true;
}

bool ParseInt(const std::string& text, int& value) {
    // from_chars takes no leading blank or plus sign, and the end test refuses whatever is left
    // over: 12 is read, 12x and +12 are not. A number too large for an int gives an error code, so
    // no wrapped value gets through.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// "X,Y" or "X,Y,Z" of finite numbers; `infinite` tells a number that is none (nan, inf, 1e400).
bool ParsePoint(const std::string& text, double (&xyz)[3], bool* infinite = nullptr) {
    // Cleared first so that Z is 0 for a point given as X,Y.
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    if (infinite) *infinite = false;
    size_t start = 0;
    int n = 0;
    for (; n < 3; ++n) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int status = 0;
        xyz[n] = StringToDouble('.', part.c_str(), &status);
        if (!status) {
            // A number beyond the range of doubles ("1e400") is no finite number either.
            double value = 0;
            const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
            if (infinite && end == part.data() + part.size() && ec == std::errc::result_out_of_range) *infinite = true;
            return false;
        }
        if (!std::isfinite(xyz[n])) {
            if (infinite) *infinite = true;
            return false;
        }
        // Leaving here keeps n at the index of the last coordinate, which the return tests: 1,2
        // breaks with n at 1 and 1,2,3 with n at 2. A single number breaks with n at 0, and a
        // fourth coordinate lets the loop run out with n at 3; both are refused.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return n == 1 || n == 2;
}

// The libraries of the module folder, then of each --tools folder; failures said on err.
std::vector<std::unique_ptr<HostToolLibrary>> LoadLibraries(const std::string& moduleDir,
                                                            const std::vector<std::string>& toolDirs,
                                                            std::ostream& err) {
    std::vector<std::unique_ptr<HostToolLibrary>> libraries;
    // The module folder comes first, so in the search made by Tool a name found there wins over
    // the same name in a --tools folder.
    std::vector<std::string> folders{moduleDir};
    folders.insert(folders.end(), toolDirs.begin(), toolDirs.end());
    for (const std::string& folder : folders) {
        ToolLibraryScan scan = ScanToolLibraries(folder);
        for (const ToolLibraryScan::Failure& f : scan.failures)
            err << "gxhost: skipped the tool library " << f.path << ": " << f.message << "\n";
        for (auto& library : scan.libraries)
            libraries.push_back(std::move(library));
    }
    return libraries;
}

// Puts a menu or prompt text on one output line: a line feed becomes a backslash and an n, and
// quotes and backslashes get a backslash before them, so that the end of the text stays
// recognizable.
std::string Quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '\n') q += "\\n";
        else if (c == '"' || c == '\\') q += std::string("\\") + c;
        else q += c;
    }
    return q + "\"";
}

} // namespace

// The main frame as it shows now into a PNG file: the drawing's view windows are painted anew first.
bool TakeSnapshotInput(AppStruct* app, DrawingStruct* drawing, const std::string& path, std::ostream& out,
                       std::ostream& err, bool repaintViews) {
    std::string error;
    if (!SnapshotMainFrame(app, drawing, path, error, repaintViews)) {
        err << "gxhost: " << error << "\n";
        return false;
    }
    out << "snapshot: " << path << "\n";
    return true;
}

bool SnapshotMainFrame(AppStruct* app, DrawingStruct* drawing, const std::string& path, std::string& error,
                       bool repaintViews) {
    // InvalidateRect only marks the view as needing paint; the painting happens when the messages
    // are pumped, so the pump has to stand between it and the snapshot. It runs without
    // repaintViews too, for paints already waiting.
    if (HWND view = HostViewWindowOf(drawing); view && repaintViews) InvalidateRect(view, nullptr, TRUE);
    gx::PumpMessages();
    HWND frame = AppGetWindow(app);
    HBITMAP shot = frame ? gx::WindowSnapshot(frame) : nullptr;
    if (!shot) {
        error = "the main frame cannot be taken";
        return false;
    }
    const bool saved = gx::SavePng(shot, path, &error);
    // The bitmap belongs to this function and is freed whether or not the file was written.
    DeleteObject(shot);
    if (!saved) error = "cannot save " + path + (error.empty() ? "" : ": " + error);
    return saved;
}

void ToolStart::Take() {
    if (!m_drawing) return;
    // Clearing the flag here makes it mean "changed since this call" when Changed reads it; the
    // dump then settles whether the change is a real one.
    DrawingRecSetFlags(m_drawing, DrawingRecFlags(m_drawing) & ~DWORD(DRAWING_FLAG_MODIFIED));
    m_dump = HostDumpDrawing(m_drawing);
}

namespace {

// A dump split into what comes before its variables and its variable lines by id.
struct DumpParts {
    std::string head;
    std::map<std::string, std::string> variables;
};

DumpParts SplitDump(const std::string& dump) {
    DumpParts parts;
    const size_t at = dump.find("\nvariables\n");
    parts.head = dump.substr(0, at);
    if (at == std::string::npos) return parts;
    // 11 is the length of the marker with both its line feeds, so reading starts at the first
    // variable line.
    std::istringstream lines(dump.substr(at + 11));
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        // The id is the first word and the value the whole line, indentation included: a line "
        // AB 5" is kept under AB. When nothing follows the id, find gives npos and substr stops at
        // the end of the line.
        parts.variables[line.substr(start, line.find(' ', start) - start)] = line;
    }
    return parts;
}

} // namespace

bool ToolStart::Changed(const std::string& tool, const std::string& save, std::ostream& err) const {
    // A flag that is not set settles the matter without a second dump. A set flag is only a hint,
    // since it says nothing about whether the content differs in the end.
    bool changed = m_drawing && (DrawingRecFlags(m_drawing) & DRAWING_FLAG_MODIFIED);
    if (changed) {
        // What it holds against the start: a variable the start lacks entered the table when read.
        const DumpParts then = SplitDump(m_dump), now = SplitDump(HostDumpDrawing(m_drawing));
        // A difference of one character outside the variables is enough. The variables are then
        // walked from the start's side only, so one that vanished or has another line counts as a
        // change, while one that is new does not.
        changed = then.head != now.head;
        for (auto it = then.variables.begin(); !changed && it != then.variables.end(); ++it) {
            const auto found = now.variables.find(it->first);
            changed = found == now.variables.end() || found->second != it->second;
        }
    }
    if (changed) return true;
    err << "gxhost: the tool " << tool << " left the drawing as it was"
        << (save.empty() ? "" : ": nothing is saved to " + save) << "\n";
    return false;
}

int Tools(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ToolArgs parsed;
    if (!ParseArgs(args, false, parsed, err)) return kExitUsage;
    if (!parsed.words.empty()) {
        err << "gxhost: tools takes no arguments\n";
        return kExitUsage;
    }
    auto libraries = LoadLibraries(moduleDir, parsed.toolDirs, err);
    // Having no libraries is no error: the add-in tools are still listed below and the exit code
    // stays the same.
    if (libraries.empty()) out << "no tool libraries\n";
    for (const auto& library : libraries) {
        const HostToolExports& e = library->Exports();
        out << library->Path() << ": " << library->Tools().size() << " tools from command id " << library->BaseId();
        if (!library->Defaulted().empty()) out << ", " << library->Defaulted().size() << " exports missing";
        out << "\n";
        for (const HostToolInfo& t : library->Tools()) {
            out << "  " << t.commandId << " " << t.commandName << "\n"
                << "    menu path: " << t.MenuPath() << "\n"
                << "    menu text: " << Quoted(t.menuText) << "\n"
                << "    prompt: " << Quoted(t.prompt) << "\n"
                << "    tool tip: " << Quoted(t.toolTip) << "\n"
                << "    option " << int(t.option) << ", flags B " << t.flagB << " C " << t.flagC << " D "
                << int(t.flagD) << ", help id " << t.helpId << ", local tree "
                << ((t.extraFlags & TOOL_EXTRA_LOCAL_TREE) ? 1 : 0) << "\n"
                << "    images:";
            for (int kind = 0; kind < 4; ++kind)
                out << " " << e.ETGetImageID(kind);
            out << "\n";
        }
    }
    // The registered add-in tools of the module folder, and those its modules hold unregistered.
    ListAddInTools(moduleDir, out);
    return kExitOk;
}

int Tool(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ToolArgs parsed;
    if (!ParseArgs(args, true, parsed, err)) return kExitUsage;
    if (parsed.words.empty() || parsed.words.size() > 2) {
        err << "gxhost: tool needs [IN] MENUPATH|NAME\n";
        return kExitUsage;
    }
    // The inputs are checked before anything runs.
    for (const auto& [option, value] : parsed.inputs) {
        // The add-in road's pointer moves and automatic-page answers.
        double xyz[3];
        bool infinite = false;
        if (option == "--move" || option == "--page") {
            if (option == "--move" ? !ParsePoint(value, xyz, &infinite) : value != "ok" && value != "cancel") {
                err << "gxhost: " << option << " " << value
                    << (infinite ? ": a coordinate is no finite number" : option == "--move" ? " is not X,Y" : " is not ok or cancel")
                    << "\n";
                return kExitUsage;
            }
            continue;
        }
        int n = 0;
        const size_t eq = value.find('=');
        // For --field the part before the first = must be a number from 1: 2=abc passes, =abc
        // fails on its empty number, and abc has no = at all. The last case is --key, because
        // --move and --page have already gone on to the next input.
        const bool ok = option == "--point" || option == "--drag" ? ParsePoint(value, xyz, &infinite)
                        : option == "--option" || option == "--lock" ? ParseInt(value, n) && n >= 1
                        : option == "--button"                       ? ParseInt(value, n) && n >= 1 && n <= 3
                        : option == "--field" ? eq != std::string::npos && ParseInt(value.substr(0, eq), n) && n >= 1
                        : option == "--snapshot" ? true
                                                 : value == "Enter" || value == "Escape";
        if (!ok && infinite) {
            err << "gxhost: " << option << " " << value << ": a coordinate is no finite number\n";
            return kExitUsage;
        }
        if (!ok) {
            err << "gxhost: " << option << " " << value << " is not "
                << (option == "--point" || option == "--drag" ? "X,Y[,Z]"
                    : option == "--field"                    ? "N=TEXT"
                    : option == "--key"                      ? "Enter or Escape"
                                                             : "a number from 1")
                << "\n";
            return kExitUsage;
        }
    }
    // A name OUT cannot be written as is told before the tool runs, not after its work.
    if (!parsed.save.empty())
        if (const int problem = SaveProblem(moduleDir, parsed.save, err); problem != kExitOk) return problem;
    {
        std::vector<CommandOutput> outputs{{parsed.save, false}};
        for (const auto& [option, value] : parsed.inputs)
            if (option == "--snapshot") outputs.push_back({value, true});
        if (const int problem = OutputsProblem(outputs, err); problem != kExitOk) return problem;
    }
    const std::string input = parsed.words.size() == 2 ? parsed.words[0] : std::string();
    // The tool is the last word in both forms; with a single word input stays empty and no file is
    // opened into the new drawing.
    const std::string wanted = parsed.words.back();
    HostSetPlugInDir(moduleDir);
    // The console follows drawings through the application's automation object: it needs one.
    IUnknown* appObject = nullptr;
    AppStruct* app = parsed.console ? ToolConsole::NewApplication(&appObject) : AppGetCurrentApp();
    if (!app) {
        err << "gxhost: the host made no application\n";
        return kExitFailed;
    }
    auto libraries = LoadLibraries(moduleDir, parsed.toolDirs, err);
    HostToolLibrary* library = nullptr;
    int index = -1;
    // The search stops at the first match so that index belongs to the library kept beside it;
    // going on would overwrite it with the result of the next library.
    for (const auto& l : libraries)
        if ((index = l->FindTool(wanted)) >= 0) {
            library = l.get();
            break;
        }
    if (!library) {
        // The registered add-in tools of the module folder, by their menu paths.
        const int addIn = AddInTool(moduleDir, input, wanted, parsed.inputs, parsed.save, parsed.dump, out, err);
        // A negative result means that no add-in tool took the name, and the search goes on.
        // Another result is the exit code of the whole command, and the runner below is not used.
        if (addIn >= 0) return addIn;
        // The look made an application of its own; the console follows the one made for it.
        if (parsed.console) HostSetCurrentApp(app);
    }
    if (!library) {
        // The host's own tools ("Draw|Line", "Draw|Circle|CenterAndPoint").
        HostAddBuiltInCommands(app);
        // BuiltIn hands back a plain pointer that is not put into libraries, so clearing them at
        // the end does not touch it. A name it does not know sets library back to null, which
        // leads to the error below.
        library = HostToolLibrary::BuiltIn(app);
        if (library && (index = library->FindTool(wanted)) < 0) library = nullptr;
    }
    if (!library) {
        err << "gxhost: no tool " << wanted << "\n";
        if (const std::string hint = AddInRegisterHint(moduleDir); !hint.empty()) err << "gxhost: " << hint;
        return kExitUsage;
    }
    // Boxes answer their default button; they are reported as they come.
    gx::MessageBoxResponder previousBoxes =
        gx::SetMessageBoxResponder([&out](HWND, const std::string& text, const std::string& caption, UINT type) {
            out << "message box [" << caption << "]: " << text << "\n";
            return gx::MessageBoxDefaultAnswer(type);
        });
    // From here on a failure is noted in result instead of returned at once, so that the drawing,
    // the libraries and the message box responder are still put away at the end.
    int result = kExitOk;
    DrawingStruct* d = AppDrawingNewEx(app, 0);
    if (d && !input.empty()) {
        char error[1024] = "";
        if (!GraphicFileOpenEx(nullptr, d, app, input.c_str(), 0, error, sizeof error, 35)) {
            err << "gxhost: " << (error[0] ? error : ("cannot open " + input).c_str()) << "\n";
            result = kExitFailed;
        }
    }
    if (result == kExitOk && d) {
        AppRecSetActiveDrawing(app, d);
        // The tool looks at the drawing through a viewport of its own.
        ViewportStruct* settings = ViewportNewEx();
        HostDrawingSetActiveViewport(d, settings);
        ViewportDispose(&settings);
        // ... shown in a view window of the main frame.
        HostOpenViewWindow(d);
        HostToolRunner& runner = HostToolRunner::Instance();
        runner.SetLogSink([&out](const std::string& line) { out << line << "\n"; });
        const HostToolInfo& info = library->Tools()[size_t(index)];
        out << "tool " << info.commandId << " " << info.commandName << " (" << info.MenuPath() << ")\n";
        const ToolStart start(d);
        // A start that returns true but leaves no tool running counts as a failure too.
        if (!runner.Start(*library, index, d) || !runner.Running()) {
            err << "gxhost: the tool " << wanted << " cannot start\n";
            result = kExitFailed;
        } else {
            out << "prompt: " << runner.Prompt() << "\n";
        }
        // The console sees the running tool and starts its tracker in front of it.
        std::unique_ptr<ToolConsole> console;
        if (result == kExitOk && parsed.console) {
            console = std::make_unique<ToolConsole>();
            if (!console->Open(moduleDir, app, out, err)) result = kExitFailed;
        }
        // A failure stops the remaining inputs, but the tool is still ended below and the history
        // of an existing console still printed.
        for (size_t i = 0; result == kExitOk && i < parsed.inputs.size(); ++i) {
            const auto& [option, value] = parsed.inputs[i];
            out << "> " << option << " " << value << "\n";
            // Inputs after the tool's end go nowhere, which is said; snapshots are still taken.
            if (!runner.Running() && option != "--snapshot") {
                out << "not taken: the tool has ended\n";
                continue;
            }
            if (option == "--snapshot") {
                if (!TakeSnapshotInput(app, d, value, out, err)) result = kExitFailed;
                continue;
            }
            if (option == "--point" || option == "--drag") {
                double xyz[3];
                // The result needs no look, as the same text passed ParsePoint before the run. The
                // last argument of Point is true for --point and false for --drag.
                ParsePoint(value, xyz);
                runner.Point(xyz[0], xyz[1], xyz[2], option == "--point");
            } else if (option == "--option") {
                // stoi cannot throw here, because ParseInt has accepted the same text; this holds
                // for --lock and the number of --field as well.
                runner.Option(std::stoi(value));
            } else if (option == "--lock") {
                runner.Lock(std::stoi(value), true);
            } else if (option == "--field") {
                const size_t eq = value.find('=');
                // Only the first = splits, so 3=a=b passes a=b for field 3, and 3= passes an empty
                // text.
                runner.Field(std::stoi(value.substr(0, eq)), value.substr(eq + 1));
            } else if (value == "Enter") {
                runner.Enter();
            } else {
                runner.Escape();
            }
            if (runner.Running()) out << "prompt: " << runner.Prompt() << "\n";
            else out << "the tool ended\n";
        }
        // Ends a tool that the inputs left running. The log sink is still set, so what the runner
        // logs meanwhile still reaches out.
        runner.EndAll();
        if (console) {
            // The history is read while the console still exists; reset then takes the console
            // down before the drawing and the application go.
            console->PrintHistory(out);
            console.reset();
        }
        // The sink holds a reference to out, and the runner is a shared instance that outlives
        // this call.
        runner.SetLogSink(nullptr);
        // Asked only after a run without failure, and with or without --save: a tool that changes
        // nothing makes the command fail, and no file is written.
        if (result == kExitOk && !start.Changed(wanted, parsed.save, err)) result = kExitFailed;
        if (result == kExitOk && !parsed.save.empty()) {
            char error[1024] = "";
            if (!GraphicFileSaveEx(nullptr, d, app, parsed.save.c_str(), 0, error, sizeof error, 33, 0, nullptr)) {
                err << "gxhost: " << (error[0] ? error : ("cannot save " + parsed.save).c_str()) << "\n";
                result = kExitFailed;
            } else {
                out << "saved: " << parsed.save << "\n";
            }
        }
    }
    if (d) HostDrawingClose(&d);
    // Let go only after the tool has ended and the drawing it worked on is closed.
    libraries.clear();
    if (appObject) ToolConsole::EndApplication(appObject);
    // The responder set above captured out by reference, so it must not stay in place after the
    // return.
    gx::SetMessageBoxResponder(previousBoxes);
    return result;
}

} // namespace gxhost
